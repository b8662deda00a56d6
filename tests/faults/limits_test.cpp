// SPDX-License-Identifier: MIT
// The limits of one run, end to end through velquist-cli: the largest number of photos and one
// more, photos all on one spot, files of several gigabytes, and capture-time texts of 64 KiB.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "album/photo_file.h"
#include "album/photo_reader.h"
#include "exif/exif.h"
#include "tests/faults/fault_support.h"
#include "tests/fuzz/page_script.h"
#include "tests/support/exif_builder.h"

namespace velquist::testing {
namespace {

constexpr char kEarlierPage[] = "<p>The page of an earlier run.</p>\r\n";

// `count` photos taken a second apart on the same spot in Belem, named in taking order.
void MakePhotosOnOneSpot(const fs::path& folder, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    char taken[32];
    std::snprintf(name, sizeof name, "photo-%04d.jpg", i + 1);
    std::snprintf(taken, sizeof taken, "2021:05:20 %02d:%02d:%02d", 9 + i / 3600, i / 60 % 60,
                  i % 60);
    WriteBytes(folder / name, GpsPhoto(38.69, -9.215, taken));
  }
}

TEST(PhotoCountLimitTest, AThousandPhotosOnOneSpotAllGoOnThePageApart) {
  TempFolder folder;
  MakePhotosOnOneSpot(folder.path() / "pictures", 1000);

  const CliOutcome outcome = RunAlbum(folder.path(), {"pictures"});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find(
                AcceptedLines(1000, "photo-1000.jpg", "38.69", "-9.215", "2021:05:20 09:16:39")),
            std::string::npos);
  EXPECT_TRUE(outcome.out.ends_with(ClosingLines(1000, folder.path() / "pictures/my_album.html")));

  const std::string page = ReadBytes(folder.path() / "pictures/my_album.html");
  EXPECT_EQ(PageValue(page, "count"), "1000");
  EXPECT_EQ(PageValue(page, "first"), "38.69000,-9.21500");
  const auto positions = ReadPairList(PageValue(page, "positions").value_or(""));
  const auto shorts = ReadPairList(PageValue(page, "short").value_or(""));
  ASSERT_TRUE(positions && shorts);
  ASSERT_EQ(positions->size(), 1000u);
  ASSERT_EQ(shorts->size(), 1000u);
  std::set<std::pair<std::string, std::string>> distinct;
  for (std::size_t i = 0; i < 1000; ++i) {
    EXPECT_EQ((*positions)[i], std::make_pair(std::string("38.69"), std::string("-9.215")));
    distinct.insert((*shorts)[i]);
  }
  EXPECT_EQ(distinct.size(), 1000u) << "photos on the page still share a place";
}

TEST(PhotoCountLimitTest, OnePhotoMoreIsRefusedBeforeAnyIsRead) {
  TempFolder folder;
  const fs::path pictures = folder.path() / "pictures";
  MakePhotosOnOneSpot(pictures, 1001);
  WriteBytes(pictures / "my_album.html", std::string_view(kEarlierPage));

  const CliOutcome outcome = RunAlbum(folder.path(), {"pictures"});

  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, LogHeader());
  EXPECT_EQ(outcome.err, "You select too many files! The max files count is 1000.\n");
  EXPECT_EQ(ReadBytes(pictures / "my_album.html"), kEarlierPage);
}

// A photo of `size` bytes, nearly all of it a hole: the photo at the start and its
// end-of-image marker as the file's last two bytes, as a very large photo has it.
// Returns false when this file system cannot hold such a file.
bool MakeSparsePhoto(const fs::path& path, std::uintmax_t size) {
  WriteBytes(path, GpsPhoto(41.9, 12.5, "2021:05:20 09:30:00"));
  std::error_code error;
  fs::resize_file(path, size - 2, error);
  if (error) return false;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write("\xFF\xD9", 2);
  return static_cast<bool>(out.flush());
}

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

TEST(LargeFileTest, APhotoOfThreeGigabytesIsReadAtItsEndsOnly) {
  TempFolder folder;
  const fs::path path = folder.path() / "huge.jpg";
  if (!MakeSparsePhoto(path, 3 * kGiB)) GTEST_SKIP() << "no sparse files of 3 GiB here";

  PhotoFile file;
  ASSERT_EQ(file.Open(path), PhotoReadOk);
  ExifInfo info;
  EXPECT_EQ(ParseJpegExif(file, info), ExifOk);
  EXPECT_FALSE(file.ReadFailed());
  EXPECT_LT(file.BytesRead(), std::uint64_t{1} << 20);

  const CliOutcome outcome = RunAlbum(folder.path(), {"huge.jpg"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, LogHeader() +
                             AcceptedLines(1, "huge.jpg", "41.9", "12.5", "2021:05:20 09:30:00") +
                             ClosingLines(1, folder.path() / "my_album.html"));
}

// Beyond what the format's 32-bit offsets address: refused without a byte read, and the run
// goes on.
TEST(LargeFileTest, APhotoOverFourGigabytesIsAReadFailureWithoutReadingIt) {
  TempFolder folder;
  const fs::path path = folder.path() / "huge.jpg";
  if (!MakeSparsePhoto(path, 5 * kGiB)) GTEST_SKIP() << "no sparse files of 5 GiB here";
  WriteBytes(folder.path() / "small.jpg", GpsPhoto(41.9, 12.5, "2021:05:20 09:30:00"));

  PhotoFile file;
  EXPECT_EQ(file.Open(path), PhotoReadFailed);
  EXPECT_EQ(file.BytesRead(), 0u);

  const CliOutcome outcome = RunAlbum(folder.path(), {"huge.jpg", "small.jpg"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, LogHeader() +
                             FailedLines(1, "huge.jpg", "Read file failed. failed code=-2") +
                             AcceptedLines(2, "small.jpg", "41.9", "12.5", "2021:05:20 09:30:00") +
                             ClosingLines(1, folder.path() / "my_album.html"));
}

// 65535 bytes of text with characters that the page must escape, cut inside a two-byte
// character at the end, so that the last byte is no well-formed UTF-8.
std::string LongCaptureTime() {
  const std::string pattern = "2021:05:20 09:30:00 \"quoted\" back\\slash </script> caf\xC3\xA9 ";
  std::string text;
  while (text.size() < 65535) text += pattern;
  text.resize(65535);
  if (static_cast<unsigned char>(text.back()) != 0xC3) text.back() = '\xC3';
  return text;
}

// A capture time of 65535 bytes does not fit in the APP1 segment; its value lies after the
// segment, where the block still reaches (up to the end-of-image marker).
Bytes PhotoWithCaptureTime(const std::string& text) {
  ExifBlockSpec exif = GpsExif(41.9, 12.5, "placeholder");
  for (EntrySpec& entry : exif.exifIfd->entries) {
    if (entry.tag == kTagDateTimeOriginal) entry = AsciiBytes(kTagDateTimeOriginal, text);
  }
  JpegSpec desc;
  desc.exif = exif;
  desc.app1Length = 0xFFFF;
  desc.body = MinimalJpegBody();
  return BuildJpeg(desc);
}

TEST(LongTextTest, ACaptureTimeOf64KiBReachesTheLogAndThePageWhole) {
  TempFolder folder;
  const std::string taken = LongCaptureTime();
  WriteBytes(folder.path() / "long.jpg", PhotoWithCaptureTime(taken));

  const CliOutcome outcome = RunAlbum(folder.path(), {"long.jpg"});

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, LogHeader() + AcceptedLines(1, "long.jpg", "41.9", "12.5", taken) +
                             ClosingLines(1, folder.path() / "my_album.html"));
  const std::string page = ReadBytes(folder.path() / "my_album.html");
  const auto times = ReadStringList(PageValue(page, "times").value_or(""));
  ASSERT_TRUE(times.has_value());
  ASSERT_EQ(times->size(), 1u);
  EXPECT_TRUE((*times)[0] == ExpectedScriptUnits(taken));
  EXPECT_EQ((*times)[0].back(), u'\xDCC3');
}

}  // namespace
}  // namespace velquist::testing
