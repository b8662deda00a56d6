// SPDX-License-Identifier: MIT
#include "album/album_page.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/utf8.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/test_dirs.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;

// Checks WriteAlbumPage by giving it a photo table and a template and comparing the page it writes
// byte for byte. Each test gets a new temporary folder; it puts a template there or points
// templatePath_ at the golden one, calls Write, then reads albumPath_ back. A recording host
// stands in for the user interface, so the log lines and the opened documents can be checked as
// well. The failure tests also check that an earlier page survives. One test runs the page's lists
// through node to prove that awkward texts come back unchanged.
const std::string Separator(39, '-');
const std::string NoPhotosLine = "No photos added, so we have not create html for you.";

std::string ReadBytes(const fs::path& path) { return testing::ReadFileBytes(path); }
void WriteBytes(const fs::path& path, const std::string& bytes) {
  testing::WriteFileBytes(path, bytes);
}
std::vector<std::string> FolderEntries(const fs::path& folder) {
  return testing::FolderNames(folder);
}
using testing::SourceDir;

// Keeps what the page writer tells its host, in call order, instead of showing it. PickFiles
// answers false and leaves the list of files untouched.
class RecordingHost : public ImportHost {
 public:
  void ClearLog() override { log.clear(); }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  bool PickFiles(const OpenDialogSettings&, std::vector<fs::path>&) override { return false; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void OpenDocument(const fs::path& path) override { opened.push_back(path); }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  std::vector<fs::path> opened;
};

// Builds an entry by position, so the order here must follow PhotoEntry's members. Tests that need
// a thumbnail, an orientation, a direction or a track position set it on the returned entry by
// name.
PhotoEntry Photo(std::string name, std::string time, std::string lat, std::string latShort,
                 std::string lng, std::string lngShort) {
  return {std::move(name),
          std::move(time),
          std::move(lat),
          std::move(latShort),
          std::move(lng),
          std::move(lngShort),
          {},
          std::nullopt,
          0,
          false};
}

// Three photos as the import run leaves them: in capture-time order, the third one spread
// away from the second. One name holds a quote and a non-ASCII letter, one spells a
// placeholder.
std::vector<PhotoEntry> ThreePhotos() {
  // The second and third photos share their full position; only the short one differs, by two
  // units of the fifth decimal (-33.85678 to -33.85676, 151.21530 to 151.21532). Output that mixes
  // up full and short coordinates therefore shows.
  return {
      Photo("IMG_0001.jpg", "2023:05:01 09:15:02", "48.8583701", "48.85837", "2.2944813",
            "2.29448"),
      Photo("caf\xC3\xA9 \"2\".jpg", "2023:05:01 09:20:00", "-33.8567844", "-33.85678",
            "151.2152967", "151.21530"),
      Photo("{velq_datetimes}.jpg", "2023:05:01 09:20:00", "-33.8567844", "-33.85676",
            "151.2152967", "151.21532"),
  };
}

class AlbumPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() / ("album_page_test." + std::to_string(random()));
    fs::create_directories(folder_);
    albumPath_ = folder_ / "my_album.html";
    templatePath_ = folder_ / "template.html";
  }
  void TearDown() override {
    std::error_code ignored;
    // The error_code overload does not throw for a file system error, so a folder that cannot be
    // removed does not fail a test that has passed.
    fs::remove_all(folder_, ignored);
  }

  // Leaves out the track argument, so tests that go through here also cover its default. The
  // template must be in place before the call unless its absence is the point.
  bool Write(const std::vector<PhotoEntry>& table, std::size_t count) {
    return WriteAlbumPage(table, count, albumPath_, templatePath_, host_);
  }

  // The whole log of a successful run. A run that fails on the template or the page leaves only
  // the first two lines, which is how the failure tests tell how far it got.
  std::vector<std::string> ClosingLines(std::size_t count) const {
    return {Separator, "", "Total added " + std::to_string(count) + " photos in this album.",
            "The album html file was saved as " + albumPath_.string()};
  }

  fs::path folder_;
  fs::path albumPath_;
  fs::path templatePath_;
  // Log and opened documents add up over several Write calls in one test, so the tests that
  // compare them call Write once.
  RecordingHost host_;
};

TEST_F(AlbumPageTest, ThreePhotosMatchTheGoldenPage) {
  const fs::path golden = SourceDir() / "tests/album/golden";
  templatePath_ = golden / "page_template.html";
  ASSERT_TRUE(Write(ThreePhotos(), 3));
  // The template comes from the source tree but the page goes to the temporary folder, so the
  // golden files are only read. A deliberate change of the page format needs a new
  // page_expected.html.
  EXPECT_EQ(ReadBytes(albumPath_), ReadBytes(golden / "page_expected.html"));
  EXPECT_EQ(host_.log, ClosingLines(3));
  EXPECT_EQ(host_.opened, std::vector<fs::path>{albumPath_});
}

// Only the entries below the count take part; a single one has no separating comma.
TEST_F(AlbumPageTest, OnePhotoGivesOneElementPerList) {
  WriteBytes(templatePath_,
             "{velq_filenames}|{velq_datetimes}|{velq_latlngs}|{velq_latlngs_short}|"
             "{velq_lat_long_photo_1}|{velq_file_count}");
  // The table holds three photos but the count is 1, so a writer that went by the table's size
  // would fail here. The expected page also shows that the photo 1 placeholder takes the short
  // coordinates without brackets, and that a last line without a break gains CR LF.
  ASSERT_TRUE(Write(ThreePhotos(), 1));
  EXPECT_EQ(ReadBytes(albumPath_),
            "\"IMG_0001.jpg\"|\"2023:05:01 09:15:02\"|[48.8583701,2.2944813]|"
            "[48.85837,2.29448]|48.85837,2.29448|1\r\n");
  EXPECT_EQ(host_.log, ClosingLines(1));
}

// The track's lists: the route as the caller gives it, and per photo in page order where its
// position came from; without a track the route is empty and every photo's own.
TEST_F(AlbumPageTest, TrackListsFillTheirPlaceholders) {
  WriteBytes(templatePath_, "track: [{velq_track}]; sources: [{velq_position_sources}]");
  std::vector<PhotoEntry> table = ThreePhotos();
  table[1].positionFromTrack = true;
  // The route is pasted as it is given, inside the template's own brackets; that is why the
  // expected page has three opening brackets in a row.
  ASSERT_TRUE(WriteAlbumPage(table, 3, albumPath_, templatePath_, host_,
                             "[[48.000000,2.000000,1717200000]]"));
  EXPECT_EQ(ReadBytes(albumPath_),
            "track: [[[48.000000,2.000000,1717200000]]]; sources: [\"\",\"track\",\"\"]\r\n");
  // Writes over the first page without a route. The new table has no track flag, so both sources
  // are empty strings.
  ASSERT_TRUE(Write(ThreePhotos(), 2));
  EXPECT_EQ(ReadBytes(albumPath_), "track: []; sources: [\"\",\"\"]\r\n");
}

// The placeholders are matched exactly, everywhere, and only in the template's own text.
TEST_F(AlbumPageTest, PlaceholdersReplacedOnceEverywhereAndCaseSensitively) {
  // The photo's own texts spell placeholders. If replacement ran again over inserted text, the
  // name would turn into a time list and a count.
  std::vector<PhotoEntry> table = {Photo("{velq_datetimes}{velq_file_count}", "{velq_filenames}",
                                         "1", "1.00000", "2", "2.00000")};
  // Holds near misses beside real placeholders: a capital V and a missing closing brace must stay
  // as they are, while {{velq_file_count}} loses only the inner braces and becomes {1}.
  WriteBytes(templatePath_,
             "{velq_file_count} {velq_file_count} {Velq_file_count} {velq_file_count\n"
             "[{velq_filenames}] [{velq_datetimes}] {{velq_file_count}}");
  ASSERT_TRUE(Write(table, 1));
  EXPECT_EQ(ReadBytes(albumPath_),
            "1 1 {Velq_file_count} {velq_file_count\r\n"
            "[\"{velq_datetimes}{velq_file_count}\"] [\"{velq_filenames}\"] {1}\r\n");
}

TEST_F(AlbumPageTest, CoordinateThatIsNoNumberTextBecomesNaN) {
  // One latitude has a decimal comma, which would split into two array elements; the other would
  // close the array and run as script. Writing NaN keeps each pair at two elements, and the valid
  // longitude beside it is kept as spelled.
  std::vector<PhotoEntry> table = {Photo("a.jpg", "t", "48,5", "1];alert(1);//", "2.5", "2.50000")};
  WriteBytes(templatePath_, "{velq_latlngs}|{velq_latlngs_short}|{velq_lat_long_photo_1}");
  ASSERT_TRUE(Write(table, 1));
  EXPECT_EQ(ReadBytes(albumPath_), "[NaN,2.5]|[NaN,2.50000]|NaN,2.50000\r\n");
}

PhotoEntry WithThumbnail(PhotoEntry entry, std::string_view thumbnail) {
  // The store is static so that it outlives every entry returned from here.
  static ThumbnailStore thumbnails;
  entry.thumbnail = thumbnails.Keep(thumbnail);
  return entry;
}

// The thumbnail list: one data: address per photo in table order, "" for a photo without
// one, base64 with its padding for every length; bytes of any value, quotes and NULs
// included, come out as plain base64 digits, and the last photo's 48 bytes spell all 64
// digits in order.
TEST_F(AlbumPageTest, ThumbnailListHoldsOneDataAddressPerPhoto) {
  // The lengths 4, 0, 1, 2, 3, 6 and 48 cover every remainder of a division by three, which
  // decides the padding: "a" gives YQ==, "ab" gives YWI= and "abc" gives YWJj. Texts with NUL
  // bytes need an explicit length, or they would end at the first one.
  const std::vector<PhotoEntry> table = {
      WithThumbnail(Photo("a.jpg", "1", "1", "1.00000", "2", "2.00000"), "\xFF\xD8\xFF\xD9"),
      WithThumbnail(Photo("b.jpg", "2", "1", "1.00000", "2", "2.00000"), ""),
      WithThumbnail(Photo("c.jpg", "3", "1", "1.00000", "2", "2.00000"), "a"),
      WithThumbnail(Photo("d.jpg", "4", "1", "1.00000", "2", "2.00000"), "ab"),
      WithThumbnail(Photo("e.jpg", "5", "1", "1.00000", "2", "2.00000"), "abc"),
      WithThumbnail(Photo("f.jpg", "6", "1", "1.00000", "2", "2.00000"),
                    std::string("\"</\0\xFB\xFF", 6)),
      WithThumbnail(Photo("g.jpg", "7", "1", "1.00000", "2", "2.00000"),
                    std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8B\x30\xD3\x8F\x41\x14\x93\x51"
                                "\x55\x97\x61\x96\x9B\x71\xD7\x9F\x82\x18\xA3\x92\x59\xA7\xA2\x9A"
                                "\xAB\xB2\xDB\xAF\xC3\x1C\xB3\xD3\x5D\xB7\xE3\x9E\xBB\xF3\xDF\xBF",
                                48)),
  };
  // Names the list twice, on two lines, so the page must hold the same complete list in both
  // places.
  WriteBytes(templatePath_, "[{velq_thumbnails}]\n{velq_thumbnails}|{velq_file_count}");
  ASSERT_TRUE(Write(table, table.size()));
  const std::string list =
      "\"data:image/jpeg;base64,/9j/2Q==\",\"\",\"data:image/jpeg;base64,YQ==\","
      "\"data:image/jpeg;base64,YWI=\",\"data:image/jpeg;base64,YWJj\","
      "\"data:image/jpeg;base64,IjwvAPv/\","
      "\"data:image/jpeg;base64,"
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/\"";
  EXPECT_EQ(ReadBytes(albumPath_), "[" + list + "]\r\n" + list + "|7\r\n");
}

// A template that does not name the thumbnail list gets the page it always got, whatever
// the thumbnails hold.
TEST_F(AlbumPageTest, ThumbnailsLeaveTemplatesWithoutTheirPlaceholderAlone) {
  const fs::path golden = SourceDir() / "tests/album/golden";
  templatePath_ = golden / "page_template.html";
  std::vector<PhotoEntry> three = ThreePhotos();
  // The bytes contain the list's own placeholder, so any leak of a thumbnail into the page would
  // show. A literal lives as long as the program, so no store is needed here.
  for (PhotoEntry& entry : three) entry.thumbnail = "\xFF\xD8{velq_thumbnails}\xFF\xD9";
  ASSERT_TRUE(Write(three, 3));
  EXPECT_EQ(ReadBytes(albumPath_), ReadBytes(golden / "page_expected.html"));
}

// Each photo's orientation and direction, in table order; a template that does not name
// their lists gets the page it always got.
TEST_F(AlbumPageTest, OrientationAndDirectionListsHoldOneElementPerPhoto) {
  std::vector<PhotoEntry> three = ThreePhotos();
  // The second photo is left alone on purpose: it must appear as orientation 1 and direction null,
  // which keeps the later elements lined up with their photos.
  three[0].orientation = 6;
  three[0].directionDegrees = "123.45";
  three[0].directionNorth = 'T';
  three[2].orientation = 8;
  three[2].directionDegrees = "0";
  three[2].directionNorth = 'M';
  // Never written by the reader; the list keeps its shape all the same.
  std::vector<PhotoEntry> odd = ThreePhotos();
  // Degrees that are no number become NaN and keep their letter. A quote as the reference would
  // break out of its string, so that whole direction becomes null.
  odd[0].directionDegrees = "1];alert(1);//";
  odd[0].directionNorth = 'T';
  odd[1].directionDegrees = "90";
  odd[1].directionNorth = '"';
  WriteBytes(templatePath_, "[{velq_orientations}]|[{velq_directions}]|{velq_file_count}");
  ASSERT_TRUE(Write(three, 3));
  EXPECT_EQ(ReadBytes(albumPath_), "[6,1,8]|[[123.45,\"T\"],null,[0,\"M\"]]|3\r\n");
  ASSERT_TRUE(Write(three, 1));
  EXPECT_EQ(ReadBytes(albumPath_), "[6]|[[123.45,\"T\"]]|1\r\n");
  ASSERT_TRUE(Write(odd, 2));
  EXPECT_EQ(ReadBytes(albumPath_), "[1,1]|[[NaN,\"T\"],null]|2\r\n");

  const fs::path golden = SourceDir() / "tests/album/golden";
  templatePath_ = golden / "page_template.html";
  // Uses the entries with orientations and directions set, so the golden page proves that these
  // values stay out unless asked for.
  ASSERT_TRUE(Write(three, 3));
  EXPECT_EQ(ReadBytes(albumPath_), ReadBytes(golden / "page_expected.html"));
}

struct EncodingCase {
  const char* name;
  // A std::string with an explicit length, because UTF-16 text is full of zero bytes: the 46 bytes
  // are a two-byte mark and 22 code units. The literals are split before letters such as e, c and
  // d and before the digit 2, which a preceding \x escape would otherwise take in as further hex
  // digits.
  std::string templateBytes;
  std::string pageBytes;
};

// Every template below holds "é" and the count, with LF or CR breaks and none at the end;
// the page comes out in the template's encoding with CR LF after every line.
const EncodingCase EncodingCases[] = {
    {"NoMarkLfOnly", "\xC3\xA9{velq_file_count}\n\nend",
     "\xC3\xA9"
     "2\r\n\r\nend\r\n"},
    {"NoMarkMixedBreaks", "a\rb\r\nc\n", "a\r\nb\r\nc\r\n"},
    {"Utf8Mark", "\xEF\xBB\xBF\xC3\xA9{velq_file_count}\nend",
     "\xEF\xBB\xBF\xC3\xA9"
     "2\r\nend\r\n"},
    {"Utf16Le",
     std::string("\xFF\xFE\xE9\x00{\x00v\x00"
                 "e\x00l\x00q\x00_\x00"
                 "f\x00i\x00l\x00"
                 "e\x00_\x00"
                 "c\x00o\x00u\x00n\x00t\x00}\x00\n\x00"
                 "e\x00n\x00"
                 "d\x00",
                 46),
     std::string("\xFF\xFE\xE9\x00"
                 "2\x00\r\x00\n\x00"
                 "e\x00n\x00"
                 "d\x00\r\x00\n\x00",
                 20)},
    {"Utf16Be",
     std::string("\xFE\xFF\x00\xE9\x00{\x00v\x00"
                 "e\x00l\x00q\x00_\x00"
                 "f\x00i\x00l\x00"
                 "e\x00_"
                 "\x00"
                 "c\x00o\x00u\x00n\x00t\x00}\x00\r\x00"
                 "e\x00n\x00"
                 "d",
                 46),
     std::string("\xFE\xFF\x00\xE9\x00"
                 "2\x00\r\x00\n\x00"
                 "e\x00n\x00"
                 "d\x00\r\x00\n",
                 20)},
};

// Names the case in failure output; without it googletest would dump the struct's bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

// Combines the folder, paths and host of AlbumPageTest with one EncodingCase per run.
class AlbumPageEncodingTest : public AlbumPageTest,
                              public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(AlbumPageEncodingTest, PageKeepsTemplateEncodingWithCrLfBreaks) {
  WriteBytes(templatePath_, GetParam().templateBytes);
  ASSERT_TRUE(Write(ThreePhotos(), 2));
  EXPECT_EQ(ReadBytes(albumPath_), GetParam().pageBytes);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AlbumPageEncodingTest, ::testing::ValuesIn(EncodingCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(AlbumPageTest, NoPhotoWritesNothingAndKeepsEarlierPage) {
  WriteBytes(albumPath_, "earlier page");
  // No template exists: with no photo it is not even read.
  EXPECT_FALSE(Write(ThreePhotos(), 0));
  // The separator and the empty line come first even here; the no-photos line then takes the place
  // of the two closing lines.
  EXPECT_EQ(host_.log, (std::vector<std::string>{Separator, "", NoPhotosLine}));
  EXPECT_EQ(ReadBytes(albumPath_), "earlier page");
  EXPECT_TRUE(host_.opened.empty());
}

TEST_F(AlbumPageTest, EarlierPageIsReplaced) {
  // The earlier page is far longer than the new three-byte one, so leftover bytes would show if
  // the file were overwritten without being cut.
  WriteBytes(albumPath_, std::string(5000, 'x'));
  WriteBytes(templatePath_, "{velq_file_count}");
  ASSERT_TRUE(Write(ThreePhotos(), 3));
  EXPECT_EQ(ReadBytes(albumPath_), "3\r\n");
  // The exact folder listing also proves that no temporary file remains after success.
  EXPECT_EQ(FolderEntries(folder_), (std::vector<std::string>{"my_album.html", "template.html"}));
}

TEST_F(AlbumPageTest, MissingTemplateRaisesAfterSeparatorAndWritesNothing) {
  WriteBytes(albumPath_, "earlier page");
  EXPECT_EQ(testing::FileErrorMessage([&] { Write(ThreePhotos(), 3); }),
            "Cannot open file \"" + templatePath_.string() + "\". " + testing::NoSuchFile());
  // The separator is logged before the template is read, so it stays after the failure, and no
  // closing line claims a saved album.
  EXPECT_EQ(host_.log, (std::vector<std::string>{Separator, ""}));
  EXPECT_EQ(ReadBytes(albumPath_), "earlier page");
  EXPECT_TRUE(host_.opened.empty());
}

TEST_F(AlbumPageTest, PageInMissingFolderRaisesWithPathAndReason) {
  WriteBytes(templatePath_, "{velq_file_count}");
  // Only the page's folder is missing; the template can be read, so the error must come from
  // creating the page. The message has to name the album path itself, not a temporary file.
  albumPath_ = folder_ / "gone" / "my_album.html";
  EXPECT_EQ(testing::FileErrorMessage([&] { Write(ThreePhotos(), 3); }),
            "Cannot create file \"" + albumPath_.string() + "\". " + testing::NoSuchFolder());
  EXPECT_EQ(host_.log, (std::vector<std::string>{Separator, ""}));
  EXPECT_TRUE(host_.opened.empty());
}

// A write that fails part-way (the file size limit binds root too) leaves the earlier page
// whole and no partial page beside it.
TEST_F(AlbumPageTest, FailedWriteKeepsEarlierPageAndLeavesNoTemporaryFile) {
#ifdef _WIN32
  GTEST_SKIP() << "the file size limit is POSIX's; Windows' read-only and locked pages have "
                  "tests of their own";
#else
  WriteBytes(albumPath_, "earlier page");
  // 20000 bytes are well over the 8192-byte limit set below, so the write must fail.
  WriteBytes(templatePath_, std::string(20000, 'x') + "{velq_file_count}");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process. Ignoring it turns the oversized write into an ordinary
  // error, so it must be in place before the limit drops.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered; a process without privileges may raise that again up to the
  // hard limit, but not the hard limit itself.
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(Write(ThreePhotos(), 3), FileError);
  // Restored before the checks that follow, because limit and signal handler belong to the whole
  // process and would affect later tests. EXPECT_THROW lets the test go on to this line even when
  // it fails.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(ReadBytes(albumPath_), "earlier page");
  EXPECT_EQ(FolderEntries(folder_), (std::vector<std::string>{"my_album.html", "template.html"}));
  EXPECT_EQ(host_.log, (std::vector<std::string>{Separator, ""}));
  EXPECT_TRUE(host_.opened.empty());
#endif
}

// The UTF-16 code units a script string should hold for `text`: its characters, and each
// byte that is not well-formed UTF-8 as U+DC00 plus the byte.
std::vector<unsigned> ExpectedCodeUnits(const std::string& text) {
  std::vector<unsigned> units;
  for (std::size_t pos = 0; pos < text.size();) {
    // NextUtf8CodePoint moves pos, so the start is kept to find the byte that did not decode.
    const std::size_t start = pos;
    const char32_t c = NextUtf8CodePoint(text, pos);
    if (c == InvalidUtf8) {
      // A byte 0xFF becomes 0xDCFF. Well-formed UTF-8 never yields a surrogate, so such a unit
      // cannot be confused with real text. The unsigned char cast stops a negative char from
      // lowering the value below 0xDC00.
      units.push_back(0xDC00u + static_cast<unsigned char>(text[start]));
    } else if (c >= 0x10000) {
      // Splits a code point into a surrogate pair. For U+1F600 the offset is 0xF600: its upper
      // bits 0x3D give 0xD83D, and its lower ten bits 0x200 give 0xDE00.
      units.push_back(0xD800u + ((c - 0x10000u) >> 10));
      units.push_back(0xDC00u + ((c - 0x10000u) & 0x3FFu));
    } else {
      units.push_back(c);
    }
  }
  return units;
}

// Each kind of text here could upset a script string or the page around it: quotes, backslashes,
// line breaks, script tags, placeholders, template literals, broken UTF-8 and control characters.
// Entries end at their first NUL, so the text with a NUL inside is added in the test itself.
const char* const HostileTexts[] = {
    "plain.jpg",
    "quote\" and 'apostrophe'.jpg",
    "back\\slash\\.jpg",
    "trailing backslash\\",
    "line\nbreak\rand\r\ncrlf\ttab.jpg",
    "</script><script>globalThis.ran=1</script>.jpg",
    "<!--<script>.jpg",
    "&amp; &lt;.jpg",
    "\xE2\x80\xA8line separator\xE2\x80\xA9paragraph separator",
    "{velq_datetimes}{velq_latlngs}.jpg",
    "${globalThis.ran=1}`.jpg",
    "caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F \xF0\x9F\x98\x80.jpg",
    "bad \xFF\xFE bytes \xC3( \xED\xA0\x80 \xF0\x9F\x98.jpg",
    "\x7F\x1B[31m\x01",
    "",
};

// The lists are script: evaluated by a real engine they give back every text exactly, and
// nothing in them runs.
TEST_F(AlbumPageTest, HostileTextsComeBackIntactFromTheScript) {
#ifdef _WIN32
  GTEST_SKIP() << "node is the build machine's Linux program, which a Windows test cannot "
                  "start; the Linux pass runs the page's script over the same bytes";
#endif
  const std::string node = VELQUIST_NODE;
  if (node.empty()) GTEST_SKIP() << "node not found at configure time";
  std::vector<PhotoEntry> table;
  std::vector<std::string> originals;
  for (const char* text : HostileTexts) originals.emplace_back(text);
  // The length of 10 carries the text past its NUL; without it only "nul" would be tested.
  originals.emplace_back("nul\0inside", 10);
  for (std::size_t i = 0; i < originals.size(); ++i) {
    // Each text is a file name once and a capture time once, in the other photo.
    const std::string& time = originals[(i + 1) % originals.size()];
    // The exponent form 1E-5 checks that a number text the script can read is accepted as it
    // stands.
    table.push_back(Photo(originals[i], time, "-12.5", "-12.50000", "1E-5", "0.00001"));
  }
  // The template is bare script without HTML, so node can evaluate the written page directly.
  WriteBytes(templatePath_,
             "const names = [{velq_filenames}];\n"
             "const times = [{velq_datetimes}];\n"
             "const positions = [{velq_latlngs}];\n"
             "const count = {velq_file_count};\n");
  ASSERT_TRUE(Write(table, table.size()));

  const fs::path script = folder_ / "check.js";
  // Runs the page in a context of its own and appends an object expression to hand the lists back,
  // since top-level const names do not become properties of the context. Texts are printed as code
  // units, one text per line, so line breaks and lone surrogates survive the output. A text that
  // ran would leave "ran" in the context.
  WriteBytes(script,
             "const vm = require('vm');\n"
             "const text = require('fs').readFileSync(process.argv[2], 'utf8');\n"
             "const context = {};\n"
             "const r = vm.runInNewContext(text + ';({names, times, positions, count})', "
             "context);\n"
             "const units = (s) => Array.from({length: s.length}, (_, i) => s.charCodeAt(i));\n"
             "for (const list of [r.names, r.times])\n"
             "  for (const s of list) console.log(units(s).join(' '));\n"
             "console.log(r.count, r.positions.length, r.positions[0][0], r.positions[0][1],\n"
             "            'ran' in context);\n");
  const fs::path output = folder_ / "out.txt";
  // Error output goes to the same file, so a script that fails to parse shows node's message in
  // the assertion below.
  const std::string command = "'" + node + "' '" + script.string() + "' '" + albumPath_.string() +
                              "' > '" + output.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(output);

  std::istringstream lines(ReadBytes(output));
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < originals.size(); ++i) {
    std::ostringstream units;
    // The separator is left out while nothing has been written yet, which matches join(' ') in the
    // script. An empty text gives an empty line and still counts as one.
    for (unsigned u : ExpectedCodeUnits(originals[i])) units << (units.tellp() ? " " : "") << u;
    expected.push_back(units.str());
  }
  for (std::size_t list = 0; list < 2; ++list) {
    for (std::size_t i = 0; i < originals.size(); ++i) {
      std::string line;
      std::getline(lines, line);
      // The script prints all names and then all times. Times were shifted by one photo, so line i
      // of the second list belongs to text i + 1, and the last wraps round to the first.
      const std::size_t original = list == 0 ? i : (i + 1) % originals.size();
      EXPECT_EQ(line, expected[original]) << (list == 0 ? "name " : "time ") << i;
    }
  }
  std::string last;
  std::getline(lines, last);
  // Both counts must equal the number of texts. JavaScript prints 1E-5 as 0.00001, and the final
  // false means that no inserted text ran.
  EXPECT_EQ(last, std::to_string(originals.size()) + " " + std::to_string(originals.size()) +
                      " -12.5 0.00001 false");

  // Inserted texts are plain printable ASCII that cannot end the script element.
  const std::string page = ReadBytes(albumPath_);
  const std::size_t from = page.find("const names");
  const std::size_t to = page.find("const positions");
  // Covers the names and times lists only. CR and LF are allowed because they end the template's
  // own lines; a break inside a text would already have failed the comparison above.
  for (std::size_t i = from; i < to; ++i) {
    const char c = page[i];
    EXPECT_TRUE((c >= 0x20 && c < 0x7F && c != '<' && c != '>' && c != '&') || c == '\r' ||
                c == '\n')
        << "byte " << i << " is " << static_cast<int>(static_cast<unsigned char>(c));
  }
}

TEST_F(AlbumPageTest, CountBeyondTheTableIsRefused) {
  try {
    Write(ThreePhotos(), 4);
    ADD_FAILURE() << "no ListIndexError";
  } catch (const ListIndexError& error) {
    // The message carries the first index that does not exist: a table of three ends at index 2,
    // so a count of 4 reports 3.
    EXPECT_STREQ(error.what(), "List index out of bounds (3)");
  }
  // An empty log shows that the count is checked before the separator is written, unlike the file
  // errors above.
  EXPECT_TRUE(host_.log.empty());
}

}  // namespace
}  // namespace velquist
