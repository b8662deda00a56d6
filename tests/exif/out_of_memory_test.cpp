// SPDX-License-Identifier: MIT
// A value too large for memory ends the parse with a status, never an exception. This test
// runs in an executable of its own: it replaces the global allocator with one that refuses
// any single request above a limit, as a machine out of memory would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "exif/exif.h"
#include "tests/exif/exif_fixtures.h"
#include "tests/support/heif_builder.h"

namespace {

constexpr std::size_t kLargestAllocation = 256 * 1024;
// Only the code under test runs with the limit; building the photos needs more.
bool limited = false;

struct MemoryLimit {
  MemoryLimit() { limited = true; }
  ~MemoryLimit() { limited = false; }
  MemoryLimit(const MemoryLimit&) = delete;
  MemoryLimit& operator=(const MemoryLimit&) = delete;
};

}  // namespace

void* operator new(std::size_t size) {
  if (limited && size > kLargestAllocation) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace velquist {
namespace {

using testing::ByteOrder;

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(const testing::Bytes& bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  const std::uint8_t* Bytes(std::uint64_t offset, std::uint64_t /*length*/) override {
    return bytes_.data() + offset;
  }
  void OutOfMemory() override { ++outOfMemory; }
  int outOfMemory = 0;

 private:
  const testing::Bytes& bytes_;
};

// A photo whose camera model (or lens model) is a text of `length` bytes. An APP1 segment
// holds at most 64 KiB, but the block runs on to the end marker, so the text is aimed at the
// start of the TIFF header and the image body makes the block long enough to hold it.
testing::Bytes PhotoWithLongText(ByteOrder order, std::uint32_t length, bool inExifIfd) {
  testing::ExifBlockSpec exif = testing::GpsExif(48.5, 2.25, "2019:05:01 12:00:00", order);
  const testing::EntrySpec text = testing::FieldEntry(inExifIfd ? 0xA434 : 0x0110, 2, length, 0);
  (inExifIfd ? exif.exifIfd->entries : exif.ifd0.entries).push_back(text);
  testing::JpegSpec jpeg;
  jpeg.exif = exif;
  jpeg.body.assign(length, 'x');
  return testing::BuildJpeg(jpeg);
}

TEST(OutOfMemory, AValueThatCannotBeHeldEndsTheParseAndTellsTheSource) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    for (bool inExifIfd : {false, true}) {
      SCOPED_TRACE(std::string(order == ByteOrder::Little ? "II" : "MM") +
                   (inExifIfd ? " EXIF sub-IFD" : " IFD0"));
      const testing::Bytes photo = PhotoWithLongText(order, 2 * kLargestAllocation, inExifIfd);
      MemorySource source(photo);
      ExifInfo info;
      ExifInfo fromBuffer;
      ExifStatus fromSource = ExifOk;
      ExifStatus fromMemory = ExifOk;
      {
        const MemoryLimit limit;
        fromSource = ParseJpegExif(source, info);
        fromMemory =
            ParseJpegExif(photo.data(), static_cast<std::uint32_t>(photo.size()), fromBuffer);
      }
      EXPECT_EQ(fromSource, ExifMalformed);
      EXPECT_EQ(source.outOfMemory, 1);
      EXPECT_EQ(fromMemory, ExifMalformed);
    }
  }
}

TEST(OutOfMemory, AValueBelowTheLimitParsesAsUsual) {
  const testing::Bytes photo = PhotoWithLongText(ByteOrder::Little, kLargestAllocation / 2, false);
  MemorySource source(photo);
  ExifInfo info;
  ExifStatus status = ExifOk;
  {
    const MemoryLimit limit;
    status = ParseJpegExif(source, info);
  }
  ASSERT_EQ(status, ExifOk);
  EXPECT_EQ(source.outOfMemory, 0);
  EXPECT_EQ(info.model.size(), kLargestAllocation / 2);
  EXPECT_EQ(info.gpsLatitude, 48.5);
  EXPECT_EQ(info.dateTimeOriginal, "2019:05:01 12:00:00");
}

// The same long text in the Exif item of a HEIF file, read in place.
TEST(OutOfMemory, AValueInAHeifItemThatCannotBeHeldTellsTheSource) {
  testing::ExifBlockSpec exif = testing::GpsExif(48.5, 2.25, "2019:05:01 12:00:00", ByteOrder::Big);
  exif.ifd0.entries.push_back(testing::Ascii(0x0110, std::string(2 * kLargestAllocation, 'x')));
  const testing::Bytes photo = testing::HeifPhoto(exif);
  MemorySource source(photo);
  ExifInfo info;
  ExifStatus status = ExifOk;
  {
    const MemoryLimit limit;
    status = ParsePhotoExif(source, info);
  }
  EXPECT_EQ(status, ExifMalformed);
  EXPECT_EQ(source.outOfMemory, 1);
}

// An item of several extents is copied into one block first; when that block cannot be had,
// the parse ends and the source is told, from memory or from a source alike.
TEST(OutOfMemory, AHeifItemOfSeveralExtentsThatCannotBeGatheredTellsTheSource) {
  for (const std::size_t size : {kLargestAllocation / 2, 2 * kLargestAllocation}) {
    SCOPED_TRACE(size);
    testing::HeifSpec heif =
        testing::HeifPhotoSpec(testing::GpsExif(48.5, 2.25, "2019:05:01 12:00:00"));
    heif.items[1].data.resize(size, 0);
    heif.items[1].cuts = {10, size / 2};
    const testing::Bytes photo = testing::BuildHeif(heif);
    MemorySource source(photo);
    ExifInfo info;
    ExifInfo fromBuffer;
    ExifStatus fromSource = ExifOk;
    ExifStatus fromMemory = ExifOk;
    {
      const MemoryLimit limit;
      fromSource = ParsePhotoExif(source, info);
      fromMemory =
          ParsePhotoExif(photo.data(), static_cast<std::uint32_t>(photo.size()), fromBuffer);
    }
    const bool fits = size < kLargestAllocation;
    EXPECT_EQ(fromSource, fits ? ExifOk : ExifMalformed);
    EXPECT_EQ(source.outOfMemory, fits ? 0 : 1);
    EXPECT_EQ(fromMemory, fromSource);
    if (fits) {
      EXPECT_EQ(info.gpsLatitude, 48.5);
    }
  }
}

TEST(OutOfMemory, TheEntryDecoderMarksTheEntryFailed) {
  testing::ExifBlockSpec exif = testing::GpsExif(48.5, 2.25, "", ByteOrder::Big);
  exif.ifd0.entries.insert(exif.ifd0.entries.begin(),
                           testing::Ascii(0x0110, std::string(2 * kLargestAllocation, 'x')));
  const testing::BuiltBlock block = testing::BuildExifBlockWithLayout(exif);
  IfdEntry entry;
  {
    const MemoryLimit limit;
    DecodeIfdEntry(block.bytes.data(), block.layout.ifd0 + 6 + 2, false,
                   static_cast<std::uint32_t>(block.bytes.size()), entry);
  }
  EXPECT_EQ(entry.tag, 255);
  EXPECT_FALSE(entry.values.has_value());
}

}  // namespace
}  // namespace velquist
