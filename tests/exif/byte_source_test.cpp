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
#include "tests/exif/vector_source.h"

namespace velquist {
namespace {

using testing::ByteOrder;
using testing::Bytes;
using testing::JpegSpec;
using testing::VectorSource;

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
