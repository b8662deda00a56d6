// SPDX-License-Identifier: MIT
// Photos placed on tracks: each case goes from the photo's EXIF times through its instant to
// the position, and every expected position was worked out by hand from the fixes below.
#include "album/track_match.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "album/photo_instant.h"

namespace velquist {
namespace {

// 2024-06-01T00:00:00Z.
constexpr std::int64_t kJuneFirst = 1717200000;

// Gives milliseconds since the Unix epoch. kJuneFirst is 64-bit, so the sum and the multiplication
// by 1000 are done in 64 bits: Utc(10, 0, 0) is (1717200000 + 36000) * 1000 = 1717236000000, which
// no 32-bit int could hold.
std::int64_t Utc(int hour, int minute, int second) {
  return (kJuneFirst + (hour * 60 + minute) * 60 + second) * 1000;
}

TrackFix Fix(int hour, int minute, int second, double latitude, double longitude) {
  return {Utc(hour, minute, second), latitude, longitude};
}

// Every file gets the same path, so in the rows with two files only their order in the list tells
// them apart.
TrackFile File(std::vector<TrackSegment> segments) {
  TrackFile file;
  file.path = "track.gpx";
  file.segments = std::move(segments);
  return file;
}

// The main track: fixes 10 min apart, then exactly 30 min, then 30 min and 1 s.
TrackSegment Main() {
  // The spacing is tied to a default max-gap of 30 minutes: the second gap just reaches it and the
  // third just passes it. Moving a fix means working out again the rows of Cases(),
  // WhyAPhotoIsNotPlaced and HowFarFromAFix.
  return {Fix(10, 0, 0, 48.0, 2.0), Fix(10, 10, 0, 48.1, 2.2), Fix(10, 40, 0, 48.4, 2.5),
          Fix(11, 10, 1, 48.5, 2.6)};
}

// The time is the camera's local time as EXIF writes it, not UTC. With the offset left empty the
// zone has to come from somewhere else: the settings, another photo's GPS stamp or the computer.
PhotoClock Photo(std::string taken, std::string offset = "", std::string model = "Cam A",
                 std::string subSecond = "") {
  PhotoClock clock;
  clock.model = std::move(model);
  clock.dateTimeOriginal = std::move(taken);
  clock.offsetTimeOriginal = std::move(offset);
  clock.subSecTimeOriginal = std::move(subSecond);
  return clock;
}

// The clock is taken by value, so the stamp goes on a copy. Its hour, minute and second are UTC,
// while the photo's own time stays local; the difference between the two is what shows the
// camera's zone.
PhotoClock WithGpsStamp(PhotoClock clock, int hour, int minute, int second) {
  clock.gpsUtcMs = Utc(hour, minute, second);
  return clock;
}

struct Place {
  double latitude;
  double longitude;
};

// The rows in Cases() fill these fields by position, so a new field belongs at the end with a
// default; put anywhere else it would shift the values of every row.
struct MatchCase {
  const char* name;
  std::vector<TrackFile> tracks;
  // The first photo is the one placed; the others are the album around it.
  std::vector<PhotoClock> photos;
  std::optional<std::string> cameraZone;
  // Empty for no shift. The shift is added to the camera's time: "+2:00" is two minutes and takes
  // 12:03:00 to 12:05:00, "-01:02:00" takes 13:07:00 back to the same time.
  std::string timeShift;
  std::int64_t maxGapSeconds = DefaultMaxGapSeconds;
  // Empty when the photo must get no position at all.
  std::optional<Place> expected;
  bool needsComputerZone = false;
};

// The computer's zone in these cases: New York, four hours behind UTC in June.
constexpr char kComputerZone[] = "America/New_York";

// Whether the computer's zone is New York's: on Linux TZ makes it so here; Windows keeps its
// zone in the system, which a test cannot change, so the rows that need it run only where the
// system is in New York's zone (under wine: started with TZ=America/New_York).
bool UseComputerZone() {
#ifndef _WIN32
  // The 1 replaces a TZ already set. The change holds for the whole process and stays after the
  // test that made it.
  setenv("TZ", kComputerZone, 1);
  // Has the C library take up the new TZ now, as not every local-time function rereads it by
  // itself.
  tzset();
  return true;
#else
  // 2024-01-15 07:00:00 in New York is 12:00:00 UTC.
  return ComputerZoneToUtc({2024, 1, 15, 7, 0, 0}) == 1705320000;
#endif
}

// Many rows lead to 10:05:00 UTC, halfway between the first two fixes at 48.05, 2.1, each by
// another way: 06:35 at -03:30, 15:50 at +05:45, 06:05 in New York. A wrong zone or shift thus
// shows as a wrong place.
std::vector<MatchCase> Cases() {
  const std::vector<TrackFile> main = {File({Main()})};
  // Some rows worked through: half a second more is 300.5 s of 600, so 0.1 * 300.5 / 600 =
  // 0.0500833 degrees of latitude. 10:55:00 is 15 min after one fix and 15 min 1 s before the
  // next, so the earlier is nearer. At the meridian 10:07:30 is three quarters of the way from 179
  // to 181, which is 180.5, written -179.5. The GPS stamp differs from its photo by 3 h and 7 s,
  // yet the place expected needs a zone of exactly three hours.
  return {
      {"inside, halfway between two fixes",
       main,
       {Photo("2024:06:01 12:05:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"a fraction of a second from SubSecTimeOriginal",
       main,
       {Photo("2024:06:01 12:05:00", "+02:00", "Cam A", "5")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.0500833333333333, 2.1001666666666667}},
      {"at a fix",
       main,
       {Photo("2024:06:01 12:10:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.1, 2.2}},
      {"at the last fix",
       main,
       {Photo("2024:06:01 13:10:01", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.5, 2.6}},
      {"fixes exactly max-gap apart are joined",
       main,
       {Photo("2024:06:01 12:25:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.25, 2.35}},
      {"fixes a second over max-gap apart: the nearest fix",
       main,
       {Photo("2024:06:01 12:55:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.4, 2.5}},
      {"in a gap, no fix within a shorter max-gap",
       main,
       {Photo("2024:06:01 12:25:00", "+02:00")},
       std::nullopt,
       "",
       600,
       std::nullopt},
      {"before the track, within max-gap",
       main,
       {Photo("2024:06:01 11:45:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.0, 2.0}},
      {"before the track, beyond max-gap",
       main,
       {Photo("2024:06:01 11:29:59", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       std::nullopt},
      {"after the track, within max-gap",
       main,
       {Photo("2024:06:01 13:40:01", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.5, 2.6}},
      {"after the track, beyond max-gap",
       main,
       {Photo("2024:06:01 13:40:02", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       std::nullopt},
      {"two files overlapping: the fixes closer in time win",
       {File({Main()}), File({{Fix(10, 4, 0, 50.0, 3.0), Fix(10, 6, 0, 50.2, 3.4)}})},
       {Photo("2024:06:01 12:05:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{50.1, 3.2}},
      {"two files overlapping as closely: the file given first wins",
       {File({Main()}), File({{Fix(10, 0, 0, 50.0, 3.0), Fix(10, 10, 0, 51.0, 4.0)}})},
       {Photo("2024:06:01 12:05:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"separate segments are not joined: the earlier of two equally near fixes",
       {File({{Fix(10, 0, 0, 48.0, 2.0), Fix(10, 10, 0, 48.1, 2.2)},
              {Fix(10, 20, 0, 49.0, 3.0), Fix(10, 30, 0, 49.1, 3.1)}})},
       {Photo("2024:06:01 12:15:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.1, 2.2}},
      {"separate segments: the nearer fix",
       {File({{Fix(10, 0, 0, 48.0, 2.0), Fix(10, 10, 0, 48.1, 2.2)},
              {Fix(10, 20, 0, 49.0, 3.0), Fix(10, 30, 0, 49.1, 3.1)}})},
       {Photo("2024:06:01 12:16:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{49.0, 3.0}},
      {"across the 180th meridian, the short way",
       {File({{Fix(10, 0, 0, -17.0, 179.0), Fix(10, 10, 0, -17.2, -179.0)}})},
       {Photo("2024:06:01 22:07:30", "+12:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{-17.15, -179.5}},
      {"across the 180th meridian westwards",
       {File({{Fix(10, 0, 0, -17.0, -179.0), Fix(10, 10, 0, -17.2, 179.0)}})},
       {Photo("2024:06:01 22:07:30", "+12:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{-17.15, 179.5}},
      {"zone west of UTC from OffsetTimeOriginal",
       main,
       {Photo("2024:06:01 06:35:00", "-03:30")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"OffsetTimeOriginal before --camera-zone",
       main,
       {Photo("2024:06:01 12:05:00", "+02:00")},
       "+05:45",
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"zone from --camera-zone",
       main,
       {Photo("2024:06:01 15:50:00")},
       "+05:45",
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"zone from the album's GPS time stamps of the same model",
       main,
       {Photo("2024:06:01 13:05:00"), WithGpsStamp(Photo("2024:06:01 15:00:07"), 12, 0, 0)},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"not from another model's GPS time stamps: the computer's zone",
       main,
       {Photo("2024:06:01 06:05:00", "", "Cam A"),
        WithGpsStamp(Photo("2024:06:01 15:00:00", "", "Phone B"), 12, 0, 0)},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1},
       true},
      {"zone from the computer (TZ)",
       main,
       {Photo("2024:06:01 06:05:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1},
       true},
      {"the camera two minutes slow",
       main,
       {Photo("2024:06:01 12:03:00", "+02:00")},
       std::nullopt,
       "+2:00",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"the camera an hour and two minutes fast",
       main,
       {Photo("2024:06:01 13:07:00", "+02:00")},
       std::nullopt,
       "-01:02:00",
       DefaultMaxGapSeconds,
       Place{48.05, 2.1}},
      {"no capture time",
       main,
       {Photo("0000:00:00 00:00:00", "+02:00")},
       std::nullopt,
       "",
       DefaultMaxGapSeconds,
       std::nullopt},
  };
}

TEST(TrackMatch, PhotosPlacedAsWorkedOutByHand) {
  // Has to come before the first PhotoInstants call, since the rows with needsComputerZone depend
  // on the zone set here.
  const bool newYork = UseComputerZone();
  // Gathers the names of rows that cannot run here, so the other rows still run and the skip at
  // the end can list these.
  std::string leftOut;
  for (const MatchCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    if (c.needsComputerZone && !newYork) {
      leftOut += std::string(leftOut.empty() ? "" : "; ") + c.name;
      continue;
    }
    ClockSettings settings;
    if (c.cameraZone) settings.cameraZoneMinutes = ParseZoneOffset(*c.cameraZone);
    // value() throws if the text gave no shift, so a mistyped row fails instead of running
    // unshifted.
    if (!c.timeShift.empty()) settings.timeShiftMs = ParseTimeShift(c.timeShift).value();
    // All the row's photos go in together, because the GPS stamp of one can settle the zone of
    // another; the instant of the photo to place is at index 0.
    const std::vector<PhotoInstant> instants = PhotoInstants(c.photos, settings);
    const TrackMatcher matcher(c.tracks, c.maxGapSeconds);
    // A photo without an instant, such as one dated all zeros, never reaches the matcher and
    // counts as not placed.
    const std::optional<TrackPosition> position =
        instants[0].unixMs ? matcher.Match(*instants[0].unixMs) : std::nullopt;
    // Ends the whole test at the first row that differs here, which also keeps the lines below
    // from reading an empty expected place.
    ASSERT_EQ(position.has_value(), c.expected.has_value());
    if (!position) continue;
    // The tolerance leaves room for rounding only: one millisecond between the first two fixes
    // already moves the latitude by about 1.7e-7 degrees.
    EXPECT_NEAR(position->latitude, c.expected->latitude, 1e-12);
    EXPECT_NEAR(position->longitude, c.expected->longitude, 1e-12);
  }
  // Reached only after the other rows have run, so their failures are already recorded and still
  // count.
  if (!leftOut.empty()) GTEST_SKIP() << "the system's zone is not New York's: left out " << leftOut;
}

TEST(TrackMatch, WhyAPhotoIsNotPlaced) {
  const std::vector<TrackFile> tracks = {File({Main()})};
  const TrackMatcher matcher(tracks, DefaultMaxGapSeconds);
  struct Row {
    const char* name;
    std::int64_t unixMs;
    TrackMiss::Reason reason;
    std::int64_t distanceMs;
  };
  // Distances run to the nearest fix: 07:54:59 is 2 h 5 min 1 s before 10:00:00, 11:40:02 is 30
  // min 1 s after 11:10:01, and 10:25:00 is 15 min from the fixes on both sides.
  const Row rows[] = {
      {"before", Utc(7, 54, 59), TrackMiss::Reason::BeforeTrack, (2 * 3600 + 5 * 60 + 1) * 1000},
      {"after", Utc(11, 40, 2), TrackMiss::Reason::AfterTrack, (30 * 60 + 1) * 1000},
      {"between", Utc(10, 25, 0), TrackMiss::Reason::FixesTooFar, 15 * 60 * 1000},
  };
  // The "between" row needs this shorter max-gap of 10 minutes; with the default, the fixes at
  // 10:10 and 10:40 would be joined and the photo placed.
  const TrackMatcher narrow(tracks, 600);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TrackMiss miss = narrow.Miss(row.unixMs);
    EXPECT_EQ(miss.reason, row.reason);
    EXPECT_EQ(miss.distanceMs, row.distanceMs);
  }
  // With no fix there is nothing to measure from, so only the reason is checked.
  EXPECT_EQ(TrackMatcher({}, DefaultMaxGapSeconds).Miss(Utc(10, 0, 0)).reason,
            TrackMiss::Reason::NoFix);
  // One second past the default max-gap after the last fix, so Match too gives nothing.
  EXPECT_FALSE(matcher.Match(Utc(11, 40, 2)).has_value());
}

TEST(TrackMatch, HowFarFromAFix) {
  const std::vector<TrackFile> tracks = {File({Main()})};
  const TrackMatcher matcher(tracks, DefaultMaxGapSeconds);
  // 10:08:48 is 528 s after one fix and 72 s before the next; fromFixMs is the smaller of the two.
  const std::optional<TrackPosition> between = matcher.Match(Utc(10, 8, 48));
  ASSERT_TRUE(between.has_value());
  EXPECT_TRUE(between->between);
  EXPECT_EQ(between->fromFixMs, 72000);
  // Ten minutes after the last fix there is no second fix to join, so the position is that fix's
  // own and between is false.
  const std::optional<TrackPosition> nearest = matcher.Match(Utc(11, 20, 1));
  ASSERT_TRUE(nearest.has_value());
  EXPECT_FALSE(nearest->between);
  EXPECT_EQ(nearest->fromFixMs, 600000);
}

// A fraction shows as three digits, and whole minutes drop their seconds. Smaller units after a
// larger one are padded to two digits: 245000 ms is 4 * 60 + 5 s, hence "4 min 05 s".
TEST(TrackMatch, SpanTexts) {
  EXPECT_EQ(SpanText(12000), "12 s");
  EXPECT_EQ(SpanText(1500), "1.500 s");
  EXPECT_EQ(SpanText(1800000), "30 min");
  EXPECT_EQ(SpanText(245000), "4 min 05 s");
  // From an hour up the seconds are cut off, not rounded: 59 s more still reads 05 min.
  EXPECT_EQ(SpanText((2 * 3600 + 5 * 60 + 59) * 1000), "2 h 05 min");
}

}  // namespace
}  // namespace velquist
