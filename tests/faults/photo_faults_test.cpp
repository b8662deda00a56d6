// SPDX-License-Identifier: MIT
// Photos that fail in the ways a file system lets them fail. Through velquist-cli each one is
// the second of three photos in a folder: it gets its log line, the run goes on with the
// next photo, and the page holds the good ones. Faults that need a race (a photo that
// vanishes or shrinks between being listed and being read) are injected on cue by the
// fault library. Below that, the reader itself on the same kinds of paths.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "album/photo_file.h"
#include "album/photo_reader.h"
#include "exif/exif.h"
#include "tests/faults/fault_support.h"
#include "tests/support/exif_builder.h"

namespace velquist::testing {
namespace {

constexpr char kOpenFailed[] = "Open file failed. failed code=-1";
constexpr char kReadFailed[] = "Read file failed. failed code=-2";
constexpr char kParseFailed[] = "Parsing exif failed. failed code=-3";

// The photo between the two good ones when it is a good photo itself.
Bytes MiddlePhoto() { return GpsPhoto(-33.45, -70.65, "2021:05:21 12:00:00"); }

// Lays out the middle photo at `photo`; returns a reason to skip when this machine lacks what
// the case needs.
using Setup = std::function<std::optional<std::string>(const fs::path& photo)>;

std::optional<std::string> RealPhoto(const fs::path& photo) {
  WriteBytes(photo, MiddlePhoto());
  return std::nullopt;
}

Setup LinkTo(const std::string& target) {
  return [target](const fs::path& photo) -> std::optional<std::string> {
    fs::create_symlink(target, photo);
    return std::nullopt;
  };
}

struct PhotoFault {
  std::string name;
  Setup setup;
  std::string faults;   // for the fault library, with the middle photo named b.jpg
  std::string logLine;  // empty: the photo is read as a good one
};

// A sysfs attribute claims a size of a page but holds a few bytes: fewer bytes than the size
// arrive, for root too.
std::optional<std::string> SysfsAttribute(const fs::path& photo) {
  const fs::path attribute = "/sys/kernel/address_bits";
  struct stat status {};
  if (::stat(attribute.c_str(), &status) != 0 || status.st_size <= 64) {
    return attribute.string() + " is not here or has no page-sized claim";
  }
  fs::create_symlink(attribute, photo);
  return std::nullopt;
}

const std::vector<PhotoFault>& PhotoFaults() {
  static const std::vector<PhotoFault> faults{
      {"VanishesBetweenListingAndReading", RealPhoto, "vanish:b.jpg", kOpenFailed},
      {"BecomesAFolderBetweenListingAndReading", RealPhoto, "folder:b.jpg", kOpenFailed},
      {"ShrinksAfterItsSizeWasTaken", RealPhoto, "shrink:b.jpg", kReadFailed},
      {"ReadsFailWithEio", RealPhoto, "eio:b.jpg", kReadFailed},
      {"ReadsAreInterruptedAndShort", RealPhoto, "slow:b.jpg", ""},
      {"IsAFifo",
       [](const fs::path& photo) -> std::optional<std::string> {
         if (::mkfifo(photo.c_str(), 0644) != 0) return "mkfifo failed";
         return std::nullopt;
       },
       "", kOpenFailed},
      {"IsDevZero", LinkTo("/dev/zero"), "", kOpenFailed},
      {"IsDevNull", LinkTo("/dev/null"), "", kOpenFailed},
      // Reading it fails with EIO, but the kernel reports a size of 0: an empty file.
      {"IsProcSelfMem", LinkTo("/proc/self/mem"), "", kParseFailed},
      {"IsShorterThanItsSize", SysfsAttribute, "", kReadFailed},
      {"IsADanglingLink", LinkTo("gone.jpg"), "", kOpenFailed},
      {"IsBehindAFile", LinkTo("a.jpg/inner.jpg"), "", kOpenFailed},
      {"IsCutInsideItsExifBlock",
       [](const fs::path& photo) -> std::optional<std::string> {
         const Bytes whole = MiddlePhoto();
         WriteBytes(photo, Bytes(whole.begin(), whole.begin() + 60));
         return std::nullopt;
       },
       "", kParseFailed},
      {"IsEmpty",
       [](const fs::path& photo) -> std::optional<std::string> {
         WriteBytes(photo, Bytes{});
         return std::nullopt;
       },
       "", kParseFailed},
  };
  return faults;
}

// Test listings name the case; the default would print the row's raw bytes.
void PrintTo(const PhotoFault& fault, std::ostream* out) { *out << fault.name; }

class PhotoFaultTest : public ::testing::TestWithParam<PhotoFault> {};

TEST_P(PhotoFaultTest, GetsItsLogLineAndTheRunGoesOn) {
  const PhotoFault& fault = GetParam();
  TempFolder folder;
  const fs::path pictures = folder.path() / "pictures";
  fs::create_directories(pictures);
  WriteBytes(pictures / "a.jpg", GpsPhoto(41.9, 12.5, "2021:05:20 09:30:00"));
  WriteBytes(pictures / "c.jpg", GpsPhoto(48.85, 2.3, "2021:05:22 08:00:00"));
  if (const auto skip = fault.setup(pictures / "b.jpg")) GTEST_SKIP() << *skip;

  const CliOutcome outcome = RunAlbum(folder.path(), {"pictures"}, TestTemplate(), fault.faults);

  ASSERT_FALSE(outcome.timedOut) << "velquist-cli hung on the photo";
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  const bool accepted = fault.logLine.empty();
  const fs::path page = pictures / "my_album.html";
  EXPECT_EQ(outcome.out,
            LogHeader() + AcceptedLines(1, "a.jpg", "41.9", "12.5", "2021:05:20 09:30:00") +
                (accepted ? AcceptedLines(2, "b.jpg", "-33.45", "-70.65", "2021:05:21 12:00:00")
                          : FailedLines(2, "b.jpg", fault.logLine)) +
                AcceptedLines(3, "c.jpg", "48.85", "2.3", "2021:05:22 08:00:00") +
                ClosingLines(accepted ? 3 : 2, page));
  EXPECT_EQ(PageValue(ReadBytes(page), "names"),
            accepted ? "\"a.jpg\",\"b.jpg\",\"c.jpg\"" : "\"a.jpg\",\"c.jpg\"");
  // Nothing but the photos and the page: no temporary page left behind.
  for (const std::string& name : FolderNames(pictures)) {
    EXPECT_TRUE(name == "a.jpg" || name == "b.jpg" || name == "c.jpg" || name == "my_album.html")
        << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PhotoFaultTest, ::testing::ValuesIn(PhotoFaults()),
                         [](const ::testing::TestParamInfo<PhotoFault>& row) {
                           return row.param.name;
                         });

// The reader on paths that name no photo file it could read: -1, at once (no wait for a
// pipe's writer, no endless device), and the texts as they were.
TEST(PhotoReaderFaultTest, PathsThatAreNoRegularFileCannotBeOpened) {
  TempFolder folder;
  const fs::path fifo = folder.path() / "fifo.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  WriteBytes(folder.path() / "file.jpg", GpsPhoto(41.9, 12.5, "2021:05:20 09:30:00"));
  const std::vector<fs::path> paths{folder.path(),
                                    fifo,
                                    "/dev/zero",
                                    "/dev/null",
                                    folder.path() / "missing.jpg",
                                    folder.path() / "file.jpg" / "inner.jpg",
                                    ""};
  for (const fs::path& path : paths) {
    SCOPED_TRACE(path);
    PhotoTexts texts{"lat", "lon", "time", "thumbnail", {}};
    EXPECT_EQ(PhotoReader(path, texts), PhotoOpenFailed);
    EXPECT_EQ(texts.latitudeText, "lat");
    EXPECT_EQ(texts.longitudeText, "lon");
    EXPECT_EQ(texts.captureTimeText, "time");
  }
}

// A photo whose EXIF block lies beyond the first 64 KiB, so that the parse reads from the
// middle of the file after it was opened: two large comment segments come first.
Bytes PhotoWithExifDeepInside() {
  JpegSpec desc;
  desc.before = {Segment(0xFE, Bytes(65533, 0x20)), Segment(0xFE, Bytes(65533, 0x20))};
  desc.exif = GpsExif(41.9, 12.5, "2021:05:20 09:30:00");
  desc.after = {Segment(0xFE, Bytes(65533, 0x20))};
  desc.body = MinimalJpegBody();
  return BuildJpeg(desc);
}

TEST(PhotoReaderFaultTest, AFileThatShrinksDuringTheParseIsAReadFailure) {
  TempFolder folder;
  const fs::path path = folder.path() / "deep.jpg";
  const Bytes photo = PhotoWithExifDeepInside();
  WriteBytes(path, photo);
  {
    // The same file left alone parses, so what follows fails for the shrinking only.
    PhotoTexts texts;
    ASSERT_EQ(PhotoReader(path, texts), PhotoReadOk);
    EXPECT_EQ(texts.latitudeText, "41.9");
  }

  PhotoFile file;
  ASSERT_EQ(file.Open(path), PhotoReadOk);
  fs::resize_file(path, 100000);
  ExifInfo info;
  EXPECT_NE(ParseJpegExif(file, info), ExifOk);
  EXPECT_TRUE(file.ReadFailed());
}

}  // namespace
}  // namespace velquist::testing
