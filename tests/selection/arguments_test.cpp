// SPDX-License-Identifier: MIT
#include "app/selection/arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/paths.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

// What a command line comes to, in a line: the options that differ from the defaults, or the
// usage error's message.
std::string Outcome(const std::vector<std::string_view>& arguments, bool photosRequired = true) {
  // Starts from the defaults, so every part added below stands for something the arguments
  // changed.
  Options options;
  try {
    // Only a UsageError becomes text here. Another exception, such as that of a list file which
    // cannot be opened, passes through to the caller.
    options = ParseArguments(arguments, photosRequired);
  } catch (const UsageError& error) {
    return std::string("usage error: ") + error.what();
  }
  // The parts come in a fixed order, whatever the order of the arguments; only photos and tracks
  // keep the order they were given in.
  std::string outcome = "photos:";
  for (const std::string& photo : options.photos) outcome += " [" + photo + "]";
  if (!options.open) outcome += "; no open";
  if (options.templatePath) outcome += "; template: " + PathBytes(*options.templatePath);
  if (options.help) outcome += "; help";
  if (options.version) outcome += "; version";
  for (const std::string& track : options.tracks) outcome += "; track: " + track;
  // Tested for being set, not for being other than zero, so a camera zone of +00:00 would show as
  // "; zone: 0". A shift of 0 looks the same as none.
  if (options.cameraZoneMinutes) outcome += "; zone: " + std::to_string(*options.cameraZoneMinutes);
  if (options.timeShiftMs != 0) outcome += "; shift ms: " + std::to_string(options.timeShiftMs);
  // 1800 repeats the default gap held in Options. If the two differed, "; gap:" would turn up in
  // every row that gives no gap.
  if (options.maxGapSeconds != 1800) outcome += "; gap: " + std::to_string(options.maxGapSeconds);
  return outcome;
}

// The views point into string literals, which live as long as the program, so the table may keep
// them. Text built at run time would have to be owned elsewhere.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string_view> arguments;
  const char* outcome;
};

// Keeps GoogleTest's messages to the row's name.
void PrintTo(const ArgumentsCase& row, std::ostream* out) { *out << row.name; }

class ArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ArgumentsTest, ComeToTheseOptionsOrThisUsageError) {
  EXPECT_EQ(Outcome(GetParam().arguments), GetParam().outcome);
}

// An option that needs a value takes the next argument even if it looks like an option, so
// "--template", "--no-open" names a file. The numbers are worked out as follows: +05:45 is 5 * 60
// + 45 = 345 minutes; +2:00 is two minutes, or 120,000 ms; -1:00:30 is 3,630 seconds back, or
// -3,630,000 ms. The year of --max-gap has 366 days, 31,622,400 seconds, so the row with 31622401
// is the first value refused.
const ArgumentsCase kArgumentsCases[] = {
    {"photos_in_order", {"b.jpg", "a.jpg", "Lisbon"}, "photos: [b.jpg] [a.jpg] [Lisbon]"},
    {"no_open_anywhere", {"a.jpg", "--no-open"}, "photos: [a.jpg]; no open"},
    {"template_as_next_argument",
     {"--template", "t.html", "a.jpg"},
     "photos: [a.jpg]; template: t.html"},
    {"template_after_equals", {"--template=t.html", "a.jpg"}, "photos: [a.jpg]; template: t.html"},
    {"template_named_like_an_option",
     {"--template", "--no-open", "a.jpg"},
     "photos: [a.jpg]; template: --no-open"},
    {"last_template_counts",
     {"--template=1.html", "--template", "2.html", "a"},
     "photos: [a]; template: 2.html"},
    {"lone_dash_is_a_photo", {"-"}, "photos: [-]"},
    {"after_dash_dash_all_are_photos",
     {"--no-open", "--", "--help", "-x"},
     "photos: [--help] [-x]; no open"},
    {"help_needs_no_photo", {"--help"}, "photos:; help"},
    {"short_help", {"-h"}, "photos:; help"},
    {"version_needs_no_photo", {"--version"}, "photos:; version"},
    {"no_photo", {"--no-open"}, "usage error: no PHOTO given"},
    {"nothing_at_all", {}, "usage error: no PHOTO given"},
    {"only_dash_dash", {"--"}, "usage error: no PHOTO given"},
    {"empty_photo", {"a.jpg", ""}, "usage error: a PHOTO is an empty text"},
    {"empty_photo_after_dash_dash", {"--", ""}, "usage error: a PHOTO is an empty text"},
    {"template_without_file", {"a.jpg", "--template"}, "usage error: --template needs a FILE"},
    {"template_with_empty_file", {"--template=", "a.jpg"}, "usage error: --template needs a FILE"},
    {"unknown_option", {"-x", "a.jpg"}, "usage error: unknown option -x"},
    {"option_written_with_one_dash", {"-no-open", "a.jpg"}, "usage error: unknown option -no-open"},
    {"tracks_in_order",
     {"--track", "b.gpx", "a.jpg", "--track=a.kml"},
     "photos: [a.jpg]; track: b.gpx; track: a.kml"},
    {"track_named_like_an_option", {"--track", "--no-open", "a"}, "photos: [a]; track: --no-open"},
    {"track_without_file", {"a", "--track"}, "usage error: --track needs a FILE"},
    {"track_with_empty_file", {"a", "--track="}, "usage error: --track needs a FILE"},
    {"camera_zone_east", {"--camera-zone", "+05:45", "a"}, "photos: [a]; zone: 345"},
    {"camera_zone_west", {"--camera-zone=-12:00", "a"}, "photos: [a]; zone: -720"},
    {"camera_zone_beyond_the_worlds",
     {"--camera-zone", "+14:15", "a"},
     "usage error: --camera-zone takes a zone as +HH:MM or -HH:MM (-12:00 to +14:00), not "
     "+14:15"},
    {"camera_zone_without_sign",
     {"--camera-zone", "02:00", "a"},
     "usage error: --camera-zone takes a zone as +HH:MM or -HH:MM (-12:00 to +14:00), not 02:00"},
    {"camera_zone_missing", {"a", "--camera-zone"}, "usage error: --camera-zone needs a zone"},
    {"time_shift_minutes", {"--time-shift", "+2:00", "a"}, "photos: [a]; shift ms: 120000"},
    {"time_shift_back_with_hours",
     {"--time-shift", "-1:00:30", "a"},
     "photos: [a]; shift ms: -3630000"},
    {"time_shift_malformed",
     {"--time-shift", "+2", "a"},
     "usage error: --time-shift takes a shift as +[HH:]MM:SS or -[HH:]MM:SS, not +2"},
    {"max_gap", {"--max-gap", "60", "a"}, "photos: [a]; gap: 60"},
    {"max_gap_zero", {"--max-gap=0", "a"}, "photos: [a]; gap: 0"},
    {"max_gap_negative",
     {"--max-gap", "-5", "a"},
     "usage error: --max-gap takes a whole number of seconds up to a year, not -5"},
    {"max_gap_beyond_a_year",
     {"--max-gap", "31622401", "a"},
     "usage error: --max-gap takes a whole number of seconds up to a year, not 31622401"},
    {"option_and_value_joined_wrongly",
     {"--no-open=yes", "a"},
     "usage error: unknown option --no-open=yes"},
};

// The names end up in the names of the tests, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentsTest, ::testing::ValuesIn(kArgumentsCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The window's command line: its options alone are a whole one, and the rest holds as for
// velquist-cli.
TEST(ArgumentsTest, WindowNeedsNoPhoto) {
  // With false for photosRequired an empty command line is accepted, where the table expects "no
  // PHOTO given". The last two calls show that the other usage errors stay.
  EXPECT_EQ(Outcome({}, false), "photos:");
  EXPECT_EQ(Outcome({"--no-open"}, false), "photos:; no open");
  EXPECT_EQ(Outcome({"--template", "t.html"}, false), "photos:; template: t.html");
  EXPECT_EQ(Outcome({"a.jpg"}, false), "photos: [a.jpg]");
  EXPECT_EQ(Outcome({"-x"}, false), "usage error: unknown option -x");
  EXPECT_EQ(Outcome({"--template"}, false), "usage error: --template needs a FILE");
}

// @LIST: the PHOTOs of a UTF-8 file, one a line, in their place among the other arguments;
// names in any script, spaces and a final line break or none; CR LF as well as LF.
TEST(ArgumentsListTest, ListFileStandsForItsLines) {
  testing::TempFolder dir;
  const std::filesystem::path list = dir.path() / "photos.txt";
  // The literal is split after the mark because a hex escape takes in every hex digit that
  // follows: "\xBFa" would be read as one escape. The file mixes CR LF with LF, has an empty line
  // in the middle and ends without a break.
  testing::WriteFileBytes(list,
                          "\xEF\xBB\xBF"
                          "a.jpg\r\n"
                          "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 1.jpg\n"
                          "\n"
                          "\xF0\x9F\x93\xB7 @ #.jpg");
  // Appended, not "@" + text, which GCC 12 wrongly warns of (-Wrestrict).
  std::string listArgument(1, '@');
  listArgument += PathBytes(list);
  // The mark must not become part of the first name, the empty line gives no photo, and an "@" or
  // "#" inside a line is plain text. The four names stand between first.jpg and last.jpg, just
  // where the argument was.
  EXPECT_EQ(Outcome({"--no-open", "first.jpg", listArgument, "last.jpg"}),
            "photos: [first.jpg] [a.jpg] [\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 "
            "1.jpg] [\xF0\x9F\x93\xB7 @ #.jpg] [last.jpg]; no open");
  // After "--" it is a PHOTO's name, and a lone "@" is one too.
  EXPECT_EQ(Outcome({"--", listArgument}), "photos: [" + listArgument + "]");
  EXPECT_EQ(Outcome({"@"}), "photos: [@]");

  // The same path now holds only empty lines. That a photo is required is judged by what the list
  // yields, so naming a list is not enough.
  testing::WriteFileBytes(list, "\n\n");
  EXPECT_EQ(Outcome({listArgument}), "usage error: no PHOTO given");

  const std::filesystem::path missing = dir.path() / "missing.txt";
  std::string missingArgument(1, '@');
  missingArgument += PathBytes(missing);
  // Called directly and not through Outcome, because a list that cannot be opened is reported as a
  // file error with path and reason, not as a usage error.
  EXPECT_EQ(testing::FileErrorMessage([&] { ParseArguments({missingArgument}); }),
            "Cannot open file \"" + PathText(missing) + "\". " + testing::NoSuchFile());
}

}  // namespace
}  // namespace velquist
