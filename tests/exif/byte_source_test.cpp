// SPDX-License-Identifier: MIT
// The parse over a ByteSource: the same outcome as the buffer form, only the bytes it looks
// at fetched, and a source that cannot deliver ends the parse with a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "exif/exif.h"
#include "tests/exif/exif_fixtures.h"

namespace velquist {
namespace {

using testing::ByteOrder;
using testing::Bytes;
using testing::JpegSpec;

// Serves a vector. Each answer is a fresh allocation that is freed on the next call, so that
// AddressSanitizer catches a pointer kept beyond its life; it records which bytes were asked
// for and can fail from a chosen call on.
class VectorSource : public ByteSource {
 public:
  explicit VectorSource(const testing::Bytes& bytes,
                        std::optional<std::uint64_t> size = std::nullopt)
      : bytes_(bytes), size_(size.value_or(bytes.size())), touched_(bytes.size(), false) {}

  std::uint64_t Size() const override { return size_; }

  const std::uint8_t* Bytes(std::uint64_t offset, std::uint64_t length) override {
    ++calls_;
    last_.reset();
    if (offset > size_ || length > size_ - offset || length == 0) {
      ADD_FAILURE() << "request outside the source: " << offset << " + " << length;
      return nullptr;
    }
    if (failFromCall_ && calls_ >= *failFromCall_) return nullptr;
    last_ = std::make_unique<std::uint8_t[]>(length);
    for (std::uint64_t k = 0; k < length; ++k) {
      last_[k] = bytes_[offset + k];
      touched_[offset + k] = true;
    }
    return last_.get();
  }

  void FailFromCall(std::uint64_t call) { failFromCall_ = call; }
  std::uint64_t Calls() const { return calls_; }
  std::uint64_t TouchedCount() const {
    return static_cast<std::uint64_t>(std::count(touched_.begin(), touched_.end(), true));
  }
  bool Touched(std::uint64_t offset) const { return touched_[offset]; }

 private:
  const testing::Bytes& bytes_;
  std::uint64_t size_;
  std::vector<bool> touched_;
  std::unique_ptr<std::uint8_t[]> last_;
  std::uint64_t calls_ = 0;
  std::optional<std::uint64_t> failFromCall_;
};

// Photos for the comparison: the shared samples plus every cut of a block.
std::vector<testing::NamedPhoto> ComparisonPhotos() {
  std::vector<testing::NamedPhoto> photos = testing::SamplePhotos();
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    JpegSpec desc = testing::FullPhotoSpec(order);
    desc.body.clear();
    desc.app1Length = 16;
    const std::size_t full = testing::BuildExifBlock(*desc.exif).size();
    for (std::size_t cut = 0; cut <= full; cut += 3) {
      desc.exif->truncateTo = cut;
      photos.push_back({"cut_" + std::to_string(cut), testing::BuildJpeg(desc)});
    }
  }
  return photos;
}

TEST(ByteSourceParse, GivesTheSameStatusAndRecordAsTheBufferForm) {
  for (const auto& photo : ComparisonPhotos()) {
    SCOPED_TRACE(photo.name);
    ExifInfo fromBuffer;
    fromBuffer.make = "sentinel";
    ExifInfo fromSource = fromBuffer;
    const ExifStatus bufferStatus = ParseJpegExif(
        photo.bytes.data(), static_cast<std::uint32_t>(photo.bytes.size()), fromBuffer);
    VectorSource source(photo.bytes);
    EXPECT_EQ(ParseJpegExif(source, fromSource), bufferStatus);
    EXPECT_EQ(testing::Describe(fromSource), testing::Describe(fromBuffer));
  }
}

TEST(ByteSourceParse, LeavesALargeImageBodyUntouched) {
  JpegSpec desc = testing::FullPhotoSpec(ByteOrder::Little);
  const std::size_t bodySize = 8 << 20;
  desc.body.assign(bodySize, 0x5A);
  const testing::BuiltJpeg photo = testing::BuildJpegWithLayout(desc);
  VectorSource source(photo.bytes);
  ExifInfo info;
  ASSERT_EQ(ParseJpegExif(source, info), ExifOk);
  EXPECT_EQ(testing::Describe(info),
            testing::Describe(testing::FullPhotoRecord(ByteOrder::Little)));
  // One search window at the start, one at the end, and the block: a few KiB of 8 MiB.
  EXPECT_LT(source.TouchedCount(), 3u * 4096 + 1024);
  EXPECT_LT(source.Calls(), 200u);
  EXPECT_FALSE(source.Touched(photo.bytes.size() / 2));
}

TEST(ByteSourceParse, ASourceThatFailsEndsTheParseWithAFailure) {
  // Fail from each call on in turn: until the source has served every call of a good
  // parse, the parse must fail, and the record is then either untouched (ExifNotJpeg
  // cannot come from a failing source) or cleared of the sentinel.
  const Bytes photo = testing::FullPhoto(ByteOrder::Big);
  VectorSource counting(photo);
  ExifInfo reference;
  ASSERT_EQ(ParseJpegExif(counting, reference), ExifOk);
  const std::uint64_t callsOfAGoodParse = counting.Calls();
  ASSERT_GT(callsOfAGoodParse, 3u);
  for (std::uint64_t failAt = 1; failAt <= callsOfAGoodParse; ++failAt) {
    SCOPED_TRACE(failAt);
    VectorSource source(photo);
    source.FailFromCall(failAt);
    ExifInfo info;
    info.make = "sentinel";
    EXPECT_EQ(ParseJpegExif(source, info), ExifMalformed);
    EXPECT_NE(info.make, "sentinel");
  }
}

TEST(ByteSourceParse, SourcesAbove32BitsAreRefusedUnread) {
  const Bytes photo = testing::FullPhoto(ByteOrder::Little);
  VectorSource source(photo, std::uint64_t{0xFFFFFFFF} + 1);
  ExifInfo info;
  info.make = "kept";
  EXPECT_EQ(ParseJpegExif(source, info), ExifNotJpeg);
  EXPECT_EQ(source.Calls(), 0u);
  EXPECT_EQ(info.make, "kept");
}

}  // namespace
}  // namespace velquist
