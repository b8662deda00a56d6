// SPDX-License-Identifier: MIT
// The import run through a recording host: what it asks, what it logs, what it keeps and
// where the page goes. The photos are the command-line tests' sample files plus a few built
// here for the acceptance rule.
#include "album/import_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "album/photo_table.h"
#include "base/errors.h"
#include "platform/paths.h"
#include "tests/support/exif_builder.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using velquist::testing::TempFolder;

// Drives ImportRun through a host that records what it is asked, then checks the log, the
// messages, the opened documents, the page on disk and PhotoTable. A test puts the picked paths
// into toPick, runs the import with a small template and reads the results back from the host.
// PhotoTable is shared by the tests and outlives a run, so its rows are checked right after the
// run that filled them. The page lands in the folder of the first picked file, which is why picks
// lie in a temporary folder.
class RecordingHost : public ImportHost {
 public:
  std::optional<std::vector<fs::path>> toPick;  // none: the user cancels the dialog
  // Takes only "clear", "pick", "message" and "open", in the order they come. AppendLog and
  // FlushLog add nothing here, so the flow of dialogs can be compared without the log lines in
  // between.
  std::vector<std::string> calls;
  std::vector<std::string> log;
  std::vector<std::string> flushedAfter;  // the last line logged at each FlushLog
  std::vector<std::string> messages;
  std::vector<fs::path> opened;
  // Stored before the cancel check in PickFiles, so a cancelled dialog's title and filter can
  // still be inspected.
  OpenDialogSettings settings;

  // Empties log only. The other records pile up over all runs made with the same host, so a test
  // that runs twice has to clear them itself.
  void ClearLog() override {
    calls.push_back("clear");
    log.clear();
  }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  // Calling back() on an empty vector is undefined, so a flush before the first line is recorded
  // with a marker of its own.
  void FlushLog() override { flushedAfter.push_back(log.empty() ? "<no line>" : log.back()); }
  bool PickFiles(const OpenDialogSettings& dialog, std::vector<fs::path>& picked) override {
    calls.push_back("pick");
    settings = dialog;
    if (!toPick) return false;
    picked = *toPick;
    return true;
  }
  void ShowMessage(const std::string& text) override {
    calls.push_back("message");
    messages.push_back(text);
  }
  void OpenDocument(const fs::path& path) override {
    calls.push_back("open");
    opened.push_back(path);
  }
};

using velquist::testing::SourceDir;

fs::path SamplePhoto(const std::string& name) { return SourceDir() / "tests/cli/photos" / name; }

fs::path TestTemplate() { return SourceDir() / "tests/cli/template.html"; }

// The page's lines; every line of a page ends with CR LF, the last one too.
std::vector<std::string> PageLines(const fs::path& page) {
  // Binary mode keeps the CR LF pairs as they are in the file. Text mode on Windows would turn
  // them into LF, and the search below would find no line end.
  std::ifstream in(page, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      // The marker keeps an unfinished last line from matching an expected one and shows the
      // reason in the failure: "a", CR LF, "b" gives "a" and "b<no CR LF at the end>".
      lines.push_back(text.substr(at) + "<no CR LF at the end>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    // Steps over both characters of the line end. After a closing CR LF, at equals the size and
    // the loop stops, so no empty line is added at the end.
    at = end + 2;
  }
  return lines;
}

// The template's first line is a comment; the placeholders follow.
std::vector<std::string> PagePlaceholderLines(const fs::path& page) {
  std::vector<std::string> lines = PageLines(page);
  // erase on an empty vector's begin() is undefined, so an empty or unreadable page is passed on
  // as an empty list and fails in the comparison instead.
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// The three lines that open the log of a run whose dialog was not cancelled. Without track logs
// the first photo's block therefore starts at log[3], an index several tests use.
const std::vector<std::string> kHeader = {"Beginning to parse exif information of photos...",
                                          std::string(64, '-'), ""};

// Joins the groups in order, so that an expected log can be written with one braced group per
// photo.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// GoogleTest builds a new fixture object for each test, so the folder and the host's records start
// empty. PhotoTable is not part of the fixture and keeps its rows from one test to the next.
class ImportRunTest : public ::testing::Test {
 protected:
  // Returns the target so that a copy can stand directly in a pick list. copy_file does not create
  // folders, so the parent is made first; overwriting lets a name be used again.
  fs::path Copy(const std::string& sample, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(SamplePhoto(sample), to, fs::copy_options::overwrite_existing);
    return to;
  }

  TempFolder folder_;
  RecordingHost host_;
};

TEST_F(ImportRunTest, CancelledDialog_ClearsTheLogFirstAndChangesNothing) {
  // Marks the first row, so that a cancelled run that reset or refilled the table would be noticed
  // at the end of the test.
  PhotoTable[0].fileName = "from an earlier run";
  // With a line already present, the empty log checked below proves that it was cleared, not
  // merely that nothing was written.
  host_.log = {"[log window]"};

  EXPECT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::Cancelled);

  EXPECT_EQ(host_.calls, (std::vector<std::string>{"clear", "pick"}));
  EXPECT_EQ(host_.settings.title, "Open photos files:");
  EXPECT_EQ(host_.settings.filter,
            "Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)"
            "|*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif");
  EXPECT_EQ(host_.settings.filterIndex, 1);
  EXPECT_TRUE(host_.log.empty());
  EXPECT_EQ(PhotoTable[0].fileName, "from an earlier run");
}

// The paths name files that do not exist: a thousand picks then need no files on disk, and the run
// that passes the limit ends with NoPhotoAccepted because each read fails.
TEST_F(ImportRunTest, FileLimit_1000PassAnd1001AreRefusedWithTheMessage) {
  struct Case {
    const char* name;
    std::size_t files;
    ImportOutcome outcome;
  };
  for (const Case& c : {Case{"exactly the limit", 1000, ImportOutcome::NoPhotoAccepted},
                        Case{"one too many", 1001, ImportOutcome::TooManyFiles}}) {
    SCOPED_TRACE(c.name);
    // A host of its own for each case keeps the log lines and messages of the first out of the
    // second.
    RecordingHost host;
    // Makes toPick hold an empty list. Without this it would mean a cancelled dialog, and the
    // push_back below would go through an empty optional.
    host.toPick.emplace();
    for (std::size_t i = 0; i < c.files; ++i) {
      host.toPick->push_back(folder_.path() / ("missing-" + std::to_string(i) + ".jpg"));
    }

    EXPECT_EQ(ImportRun(host, TestTemplate()), c.outcome);

    ASSERT_GE(host.log.size(), kHeader.size());
    EXPECT_EQ(std::vector<std::string>(host.log.begin(), host.log.begin() + 3), kHeader);
    if (c.outcome == ImportOutcome::TooManyFiles) {
      // Nothing follows the header, so a refused selection has no photo block in the log, not even
      // for the first 1000 files.
      EXPECT_EQ(host.log.size(), kHeader.size());
      EXPECT_EQ(host.messages, std::vector<std::string>{
                                   "You select too many files! The max files count is 1000."});
    } else {
      EXPECT_TRUE(host.messages.empty());
      // Three lines per failed file, then the closing lines of the page stage.
      ASSERT_EQ(host.log.size(), kHeader.size() + 3 * c.files + 3);
      // Blocks of three lines start after the header, so the last one begins at 3 + 3 * 999 =
      // 3000. The log counts files from 1 while the names made above count from 0, hence file_1000
      // for missing-999.jpg.
      EXPECT_EQ(host.log[3 + 3 * 999], "file_1000: missing-999.jpg");
      EXPECT_EQ(host.log[3 + 3 * 999 + 1], "Open file failed. failed code=-1");
      EXPECT_EQ(host.log.back(), "No photos added, so we have not create html for you.");
    }
    EXPECT_FALSE(fs::exists(folder_.path() / "my_album.html"));
  }
}

// The picks are not in capture order, so the log, which follows the pick, and the page, which
// follows the capture time, must come out in different orders. They cover a missing file, a photo
// without a position, a file that is no JPEG and five accepted photos.
TEST_F(ImportRunTest, MixedRun_LogsEveryOutcome_OrdersSpreadsAndWritesBesideTheFirstPick) {
  // Only the folder is made; gone.jpg itself is never written.
  const fs::path first = folder_.path() / "first";
  fs::create_directories(first);
  const fs::path photos = folder_.path() / "photos";
  host_.toPick = std::vector<fs::path>{
      first / "gone.jpg",  // missing, yet it decides where the page goes
      Copy("eiffel.jpg", photos / "eiffel.jpg"),
      Copy("no-gps.jpg", photos / "no-gps.jpg"),
      Copy("not-a-jpeg.jpg", photos / "not-a-jpeg.jpg"),
      Copy("twin-2.jpg", photos / "twin-2.jpg"),
      Copy("rome.jpg", photos / "rome.jpg"),
      Copy("equator.jpg", photos / "equator.jpg"),
      Copy("twin-1.jpg", photos / "twin-1.jpg"),
  };

  EXPECT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::PageWritten);

  const fs::path page = first / "my_album.html";
  // Comparing the whole log at once also catches a surplus line. The numbers count picks, not
  // accepted photos: rome.jpg is file_6 although it is only the third photo added.
  EXPECT_EQ(
      host_.log,
      Concat(
          {kHeader,
           {"file_1: gone.jpg", "Open file failed. failed code=-1", ""},
           {"file_2: eiffel.jpg",
            "latitude=48.8566666666667, longitude=2.29453333333333, "
            "OriginalDateTime=2021:06:01 10:00:00",
            "Added OK!", ""},
           {"file_3: no-gps.jpg", "latitude=0, longitude=0, OriginalDateTime=2021:06:02 08:00:00",
            "No latitude and lonitude information found! Not added.", ""},
           {"file_4: not-a-jpeg.jpg", "Parsing exif failed. failed code=-3", ""},
           {"file_5: twin-2.jpg",
            "latitude=41.9, longitude=12.5, OriginalDateTime=2021:05:20 09:32:00", "Added OK!", ""},
           {"file_6: rome.jpg",
            "latitude=41.9, longitude=12.5, OriginalDateTime=2021:05:20 09:30:00", "Added OK!", ""},
           {"file_7: equator.jpg",
            "latitude=0, longitude=36.8166666666667, OriginalDateTime=2021:08:15 12:00:00",
            "Added OK!", ""},
           {"file_8: twin-1.jpg",
            "latitude=41.9, longitude=12.5, OriginalDateTime=2021:05:20 09:31:00", "Added OK!", ""},
           {std::string(39, '-'), "", "Total added 5 photos in this album.",
            "The album html file was saved as " + PathText(page)}}));
  EXPECT_EQ(host_.opened, std::vector<fs::path>{page});
  // Seven of the eight picks lie in this folder, two of them rejected and five accepted, and still
  // no page may appear here.
  EXPECT_FALSE(fs::exists(photos / "my_album.html"));
  // Capture-time order; the two photos at rome's place moved one and two steps north-east.
  EXPECT_EQ(PagePlaceholderLines(page),
            (std::vector<std::string>{
                "first=41.90000,12.50000",
                R"(names="rome.jpg","twin-1.jpg","twin-2.jpg","eiffel.jpg","equator.jpg")",
                R"(times="2021:05:20 09:30:00","2021:05:20 09:31:00","2021:05:20 09:32:00",)"
                R"("2021:06:01 10:00:00","2021:08:15 12:00:00")",
                "positions=[41.9,12.5],[41.9,12.5],[41.9,12.5],"
                "[48.8566666666667,2.29453333333333],[0,36.8166666666667]",
                "short=[41.90000,12.50000],[41.90002,12.50002],[41.90004,12.50004],"
                "[48.85667,2.29453],[0.00000,36.81667]",
                "count=5"}));
  // Full texts stay as the reader gave them; only the short ones were spread.
  EXPECT_EQ(PhotoTable[1].latitude, "41.9");
  // Row 1 is twin-1.jpg after sorting: rome.jpg was taken at 09:30 and keeps its place in row 0,
  // twin-1.jpg at 09:31 moves by 0.00002 degrees and twin-2.jpg at 09:32 by 0.00004.
  EXPECT_EQ(PhotoTable[1].latitudeShort, "41.90002");
}

// A host that holds lines back (a terminal's buffer) shows them where the run is about to
// wait: after the rule of each stage, and after each photo's name, before it is read.
TEST_F(ImportRunTest, SaysWhereTheLogIsWorthShowingAtOnce) {
  // One pick fails and one is added, so the flush after the name is checked for both ways a block
  // can end.
  host_.toPick = std::vector<fs::path>{folder_.path() / "gone.jpg",
                                       Copy("rome.jpg", folder_.path() / "rome.jpg")};

  EXPECT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::PageWritten);

  // Each entry is the line that was last at the moment of a flush. In the log an empty line
  // follows the 64 dashes, so the rule showing up here means that the flush comes before that
  // empty line.
  EXPECT_EQ(host_.flushedAfter,
            (std::vector<std::string>{std::string(64, '-'), "file_1: gone.jpg", "file_2: rome.jpg",
                                      std::string(39, '-')}));
}

// A single zero is a real place on the equator or the prime meridian and is accepted; only two
// zeros count as no position. Negative zero has to be written as "0", not "-0", and is refused in
// the same way.
TEST_F(ImportRunTest, AcceptsAPhotoUnlessBothTextsAreExactlyZero) {
  struct Case {
    const char* name;
    double latitude;
    double longitude;
    const char* positionLine;
    bool accepted;
  };
  const Case cases[] = {
      {"on the equator", 0.0, 36.8, "latitude=0, longitude=36.8, OriginalDateTime=x", true},
      {"on the prime meridian", 51.5, 0.0, "latitude=51.5, longitude=0, OriginalDateTime=x", true},
      {"at zero, zero", 0.0, 0.0, "latitude=0, longitude=0, OriginalDateTime=x", false},
      {"south-west of zero, zero", -0.0, -0.0, "latitude=0, longitude=0, OriginalDateTime=x",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path photo = folder_.path() / "photo.jpg";
    const testing::Bytes bytes = testing::GpsPhoto(c.latitude, c.longitude, "x");
    // The stream is a temporary, so it is destroyed at the end of this statement. That closes the
    // file and writes out its bytes before ImportRun opens it. Each case overwrites the photo of
    // the one before.
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    RecordingHost host;
    host.toPick = std::vector<fs::path>{photo};

    const ImportOutcome outcome = ImportRun(host, TestTemplate());

    // Three header lines are followed by the name, the position and the verdict. With fewer than
    // six lines, reading log[4] and log[5] would go past the end.
    ASSERT_GE(host.log.size(), 6u);
    EXPECT_EQ(host.log[4], c.positionLine);
    EXPECT_EQ(host.log[5],
              c.accepted ? "Added OK!" : "No latitude and lonitude information found! Not added.");
    EXPECT_EQ(outcome, c.accepted ? ImportOutcome::PageWritten : ImportOutcome::NoPhotoAccepted);
    // Leaves no page behind for the next case. For a refused photo there is none, and fs::remove
    // then returns false without throwing.
    fs::remove(folder_.path() / "my_album.html");
  }
}

// With a track: the host's track logs are read and named before the first block, a camera's
// zone comes from a later photo of the same model with a GPS time stamp (12:00:00 on its
// clock at 10:00:00 UTC: +02:00), a photo's own position wins over the track, and the photo
// placed says so. cam-a.jpg was taken at 12:05:00 on the camera, 10:05:00 UTC, half way
// between the fixes of 10:00 (48.0, 2.0) and 10:10 (48.1, 2.2); late.jpg at 13:00:00, 11:00:00
// UTC, 50 min after the track's end.
TEST_F(ImportRunTest, Tracks_PlaceThePhotosWithoutAPositionAndSayHow) {
  const auto write = [&](const char* name, const testing::ExifBlockSpec& exif) {
    const fs::path photo = folder_.path() / name;
    const testing::Bytes bytes = testing::InsertExif(testing::MinimalJpeg(), exif);
    std::ofstream(photo, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return photo;
  };
  // The model goes to the front because a TIFF directory lists its entries in ascending tag order,
  // and Model (0x0110) comes before Orientation (0x0112), which is appended later. All four photos
  // share the model, so the zone found from one of them applies to the others.
  const auto camera = [](double latitude, double longitude, const char* taken) {
    testing::ExifBlockSpec exif = testing::GpsExif(latitude, longitude, taken);
    exif.ifd0.entries.insert(exif.ifd0.entries.begin(), testing::Ascii(testing::kTagModel, "Cam"));
    return exif;
  };
  testing::ExifBlockSpec stamped = camera(30.0, 40.0, "2024:06:01 12:00:00");
  // EXIF keeps the GPS time as three fractions for hour, minute and second, here 10/1, 0/1 and
  // 0/1, and the date as text in a tag of its own. Both are added, as a time without its date
  // gives no instant.
  stamped.gpsIfd->entries.push_back(
      testing::Rationals(testing::kGpsTimeStamp, {{10, 1}, {0, 1}, {0, 1}}));
  stamped.gpsIfd->entries.push_back(testing::Ascii(testing::kGpsDateStamp, "2024:06:01"));
  // Turned and facing somewhere, both with a position of their own and placed from the track.
  testing::ExifBlockSpec turned = camera(0, 0, "2024:06:01 12:05:00");
  turned.ifd0.entries.push_back(testing::Shorts(testing::kTagOrientation, {6}));
  testing::ExifBlockSpec facing = camera(10.0, 20.0, "2024:06:01 12:06:00");
  facing.ifd0.entries.push_back(testing::Shorts(testing::kTagOrientation, {8}));
  // The reference "M" says that the direction counts from magnetic north. The fraction 90/1
  // reaches the table as the text "90" and the reference as a single character.
  facing.gpsIfd->entries.push_back(testing::Ascii(testing::kGpsImgDirectionRef, "M"));
  facing.gpsIfd->entries.push_back(testing::Rationals(testing::kGpsImgDirection, {{90, 1}}));
  const fs::path camA = write("cam-a.jpg", turned);
  const fs::path own = write("own.jpg", facing);
  // A position of 0, 0 counts as none, so this photo and cam-a.jpg are the two that need the
  // track.
  const fs::path late = write("late.jpg", camera(0, 0, "2024:06:01 13:00:00"));
  const fs::path clock = write("clock.jpg", stamped);
  const fs::path track = folder_.path() / "walk.gpx";
  // Half way between the fixes is (48.0 + 48.1) / 2 = 48.05 and (2.0 + 2.2) / 2 = 2.1, the
  // position the log must show for cam-a.jpg.
  testing::WriteFileBytes(
      track,
      "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk><trkseg>"
      "<trkpt lat=\"48.0\" lon=\"2.0\"><time>2024-06-01T10:00:00Z</time></trkpt>"
      "<trkpt lat=\"48.1\" lon=\"2.2\"><time>2024-06-01T10:10:00Z</time></trkpt>"
      "</trkseg></trk></gpx>");
  // RecordingHost does not override TrackFiles, so the other tests run with the base class's
  // answer and their logs hold no track or camera lines.
  struct TrackHost : RecordingHost {
    std::vector<fs::path> tracks;
    std::vector<fs::path> TrackFiles() override { return tracks; }
  } host;
  host.toPick = std::vector<fs::path>{camA, own, late, clock};
  host.tracks = {track};

  EXPECT_EQ(ImportRun(host, TestTemplate()), ImportOutcome::PageWritten);

  // own.jpg was taken at 10:06 UTC, within the track's time, yet its line has no remark about the
  // track. late.jpg misses the limit of 30 min, which adds a line with the reason after the
  // refusal, so its block has five lines where the others have four.
  const std::vector<std::string> expected = Concat(
      {kHeader,
       {"Track \"walk.gpx\": 2 fixes in 1 segment, 2024-06-01 10:00:00 to 2024-06-01 10:10:00 UTC",
        "Camera \"Cam\": zone +02:00 from the album's GPS time stamps of this model (2 photos); "
        "time shift +00:00:00",
        "",
        "file_1: cam-a.jpg",
        "latitude=48.05, longitude=2.1, OriginalDateTime=2024:06:01 12:05:00",
        "Added OK! (position from the track, 5 min from a fix)",
        "",
        "file_2: own.jpg",
        "latitude=10, longitude=20, OriginalDateTime=2024:06:01 12:06:00",
        "Added OK!",
        "",
        "file_3: late.jpg",
        "latitude=0, longitude=0, OriginalDateTime=2024:06:01 13:00:00",
        "No latitude and lonitude information found! Not added.",
        "no fix within 30 min: the track ends 50 min before",
        "",
        "file_4: clock.jpg",
        "latitude=30, longitude=40, OriginalDateTime=2024:06:01 12:00:00",
        "Added OK!",
        ""}});
  // Only the front of the log is compared; the closing lines are left out. The size is asserted
  // first because the range built below must not reach past the end.
  ASSERT_GE(host.log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(
                host.log.begin(), host.log.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  EXPECT_TRUE(PageLines(folder_.path() / "my_album.html").size() > 0);
  // Sorted by capture time, the rows are clock.jpg (12:00), cam-a.jpg (12:05) and own.jpg (12:06).
  // late.jpg was refused and has no row.
  EXPECT_TRUE(PhotoTable[1].positionFromTrack);  // cam-a, after clock.jpg by capture time
  EXPECT_FALSE(PhotoTable[0].positionFromTrack);
  EXPECT_EQ(PhotoTable[1].orientation, 6);
  EXPECT_EQ(PhotoTable[2].orientation, 8);  // own.jpg
  EXPECT_EQ(PhotoTable[2].directionDegrees, "90");
  EXPECT_EQ(PhotoTable[2].directionNorth, 'M');
  // clock.jpg was written without an orientation tag, and the table then holds 1, the EXIF value
  // for an upright picture.
  EXPECT_EQ(PhotoTable[0].orientation, 1);
}

TEST_F(ImportRunTest, FileNameIsTheLastComponent_ColonAndBackslashAreOrdinaryCharacters) {
#ifdef _WIN32
  GTEST_SKIP() << "on Windows a backslash separates folders and a colon names a drive or a "
                  "stream: neither can be part of a name";
#endif
  // Off Windows only the slash separates folders, so this is a single folder whose name holds a
  // colon and a backslash. Splitting the photo's name at either character would shorten it to
  // "rome.jpg" or "day 1\rome.jpg".
  const fs::path folder = folder_.path() / "C:\\Users";
  const fs::path photo = Copy("rome.jpg", folder / "trip:day 1\\rome.jpg");
  host_.toPick = std::vector<fs::path>{photo};

  EXPECT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::PageWritten);

  EXPECT_EQ(host_.log[3], "file_1: trip:day 1\\rome.jpg");
  EXPECT_EQ(PhotoTable[0].fileName, "trip:day 1\\rome.jpg");
  EXPECT_TRUE(fs::exists(folder / "my_album.html"));
}

TEST_F(ImportRunTest, NameThatIsNotUtf8_TableKeepsItsBytesAndTheLogShowsItReadably) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows name is UTF-16, never a run of 8-bit bytes (names in any script "
                  "are tested in photo_reader_test and by the command-line cases)";
#endif
  // A hex escape takes in as many hex digits as follow it; the dot ends this one after E9.
  const std::string latin1Name = "caf\xE9.jpg";  // an old 8-bit name: not UTF-8
  const fs::path photo = Copy("rome.jpg", folder_.path() / latin1Name);
  host_.toPick = std::vector<fs::path>{photo};

  EXPECT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::PageWritten);

  // Byte E9 is é in Latin-1, and C3 A9 is the same letter in UTF-8. The table row has to keep the
  // single byte, since the converted name would no longer match the file on disk.
  EXPECT_EQ(host_.log[3], "file_1: caf\xC3\xA9.jpg");
  EXPECT_EQ(PhotoTable[0].fileName, latin1Name);
}

TEST_F(ImportRunTest, SecondSmallerRun_StartsAfreshAndLeavesNothingOfTheFirst) {
  host_.toPick = std::vector<fs::path>{Copy("eiffel.jpg", folder_.path() / "eiffel.jpg"),
                                       Copy("rome.jpg", folder_.path() / "rome.jpg"),
                                       Copy("equator.jpg", folder_.path() / "equator.jpg")};
  ASSERT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::PageWritten);

  // Only the calls are cleared here. The log still holds the lines of the first run, so the checks
  // below depend on ImportRun clearing it.
  host_.calls.clear();
  host_.toPick = std::vector<fs::path>{folder_.path() / "eiffel.jpg"};
  ASSERT_EQ(ImportRun(host_, TestTemplate()), ImportOutcome::PageWritten);

  EXPECT_EQ(host_.calls.front(), "clear");
  EXPECT_EQ(std::vector<std::string>(host_.log.begin(), host_.log.begin() + 4),
            Concat({kHeader, {"file_1: eiffel.jpg"}}));
  EXPECT_EQ(host_.log.end()[-2], "Total added 1 photos in this album.");
  // Rows left over from the first run would show up as further names or as a count of 3.
  EXPECT_EQ(
      PagePlaceholderLines(folder_.path() / "my_album.html"),
      (std::vector<std::string>{
          "first=48.85667,2.29453", R"(names="eiffel.jpg")", R"(times="2021:06:01 10:00:00")",
          "positions=[48.8566666666667,2.29453333333333]", "short=[48.85667,2.29453]", "count=1"}));
}

TEST_F(ImportRunTest, MissingTemplate_RaisesAfterTheClosingRuleAndWritesNoPage) {
  host_.toPick = std::vector<fs::path>{Copy("rome.jpg", folder_.path() / "rome.jpg")};
  const fs::path missing = folder_.path() / "no-such-template.html";

  // The photo can be read and has a position, so the missing template is the only reason for the
  // exception.
  EXPECT_THROW(ImportRun(host_, missing), FileError);

  ASSERT_GE(host_.log.size(), 2u);
  // The log ends with the rule and its empty line: the run reached the page stage, but neither a
  // total nor the name of a page was written.
  EXPECT_EQ(host_.log.end()[-2], std::string(39, '-'));
  EXPECT_EQ(host_.log.back(), "");
  EXPECT_FALSE(fs::exists(folder_.path() / "my_album.html"));
  EXPECT_TRUE(host_.opened.empty());
}

// Photos are read ahead of the run on reader threads. Whatever the depth, and whatever
// order the reads finish in, the run must report exactly what it reports reading one photo
// after another: the same log in the picked order, the same page, the same outcome.
TEST_F(ImportRunTest, ReadAhead_SameLogPageAndOutcomeWhateverTheDepthAndTheOrderReadsFinishIn) {
  const char* samples[] = {"eiffel.jpg",  "no-gps.jpg", "not-a-jpeg.jpg", "twin-2.jpg", "rome.jpg",
                           "equator.jpg", "twin-1.jpg", "santiago.jpg",   "no-exif.jpg"};
  std::vector<fs::path> picks;
  // Five rounds of nine samples, a missing file and a folder make 55 picks, more than three
  // windows of 16. The round number in front keeps the copies' names apart.
  for (int round = 0; round < 5; ++round) {
    for (const char* sample : samples) {
      picks.push_back(
          Copy(sample, folder_.path() / "photos" / (std::to_string(round) + "-" + sample)));
    }
    picks.push_back(folder_.path() / "photos" / ("missing-" + std::to_string(round) + ".jpg"));
    picks.push_back(folder_.path() / "photos");  // a folder, not a photo
  }
  const fs::path page = folder_.path() / "photos" / "my_album.html";

  struct Run {
    std::vector<std::string> log;
    std::string page;
    ImportOutcome outcome{};
  };
  // Each run gets a new host and has its page removed after reading, so a page found by the next
  // run cannot be left over from this one.
  const auto run = [&](const ReadAheadSettings& settings) {
    RecordingHost host;
    host.toPick = picks;
    Run result;
    result.outcome = ImportRun(host, TestTemplate(), settings);
    result.log = host.log;
    result.page = velquist::testing::ReadFileBytes(page);
    fs::remove(page);
    return result;
  };

  // Depth 0 with no threads reads one photo after another and gives the result the other runs are
  // measured against.
  const Run oneByOne = run({0, 0, {}, {}});
  ASSERT_EQ(oneByOne.outcome, ImportOutcome::PageWritten);
  // Eleven picks a round, three or four lines each, and the closing lines.
  ASSERT_GT(oneByOne.log.size(), kHeader.size() + 5 * 11 * 3 + 4);

  struct Setting {
    const char* name;
    ReadAheadSettings settings;
  };
  // Each photo of a window of 16 sleeps less than the one before it, so later reads finish
  // first.
  const auto scrambled = [](std::size_t index) {
    // Index 0 sleeps 300 * 16 = 4800 microseconds, index 15 only 300, and index 16 starts again at
    // 4800.
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (16 - index % 16)));
  };
  // The first number is how many photos are read ahead, the second the number of threads. A depth
  // of 1000 exceeds the 55 picks, so there the window never holds a read back.
  const Setting settings[] = {
      {"one ahead", {1, 1, {}, {}}},
      {"sixteen ahead", {16, 16, {}, {}}},
      {"sixteen ahead on two threads", {16, 2, {}, {}}},
      {"sixteen ahead, finishing in a scrambled order", {16, 16, scrambled, {}}},
      {"everything ahead, finishing in a scrambled order", {1000, 16, scrambled, {}}},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    const Run ahead = run(setting.settings);
    EXPECT_EQ(ahead.outcome, oneByOne.outcome);
    EXPECT_EQ(ahead.log, oneByOne.log);
    EXPECT_EQ(ahead.page, oneByOne.page);
  }
}

}  // namespace
}  // namespace velquist
