// SPDX-License-Identifier: MIT
// The fixture writer that other suites, the example photos and the benchmarks build on:
// what it writes must read back as described.
#include <gtest/gtest.h>

#include <cmath>

#include "exif/exif.h"
#include "tests/support/exif_builder.h"

namespace velquist {
namespace {

using testing::ByteOrder;
using testing::Bytes;

ExifStatus Parse(const Bytes& bytes, ExifInfo& info) {
  return ParseJpegExif(bytes.data(), static_cast<std::uint32_t>(bytes.size()), info);
}

TEST(ExifBuilder, DegreesToDmsRoundsSecondsToHundredthsWithCarry) {
  struct Row {
    double degrees;
    std::uint32_t d, m, s100;
  };
  const Row rows[] = {
      {48.858222, 48, 51, 2960},  // 29.5992 seconds
      {-33.856784, 33, 51, 2442},
      {10.5, 10, 30, 0},
      {10.99999999, 11, 0, 0},  // 59.99996 seconds round up into minutes and degrees
      {0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.degrees);
    const auto dms = testing::DegreesToDms(row.degrees);
    EXPECT_EQ(dms[0].numerator, row.d);
    EXPECT_EQ(dms[1].numerator, row.m);
    EXPECT_EQ(dms[2].numerator, row.s100);
    EXPECT_EQ(dms[2].denominator, 100u);
  }
}

TEST(ExifBuilder, GpsPhotoReadsBackItsPositionAndTime) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    for (const auto& [lat, lon] : {std::pair{48.858222, 2.2945}, std::pair{-33.856784, -151.2153},
                                   std::pair{0.0, 179.999}}) {
      ExifInfo info;
      ASSERT_EQ(Parse(testing::GpsPhoto(lat, lon, "2021:06:01 10:00:00", order), info), ExifOk);
      // Hundredths of a second of arc: within 1.4e-6 degrees.
      EXPECT_NEAR(info.gpsLatitude, lat, 1.4e-6);
      EXPECT_NEAR(info.gpsLongitude, lon, 1.4e-6);
      EXPECT_EQ(info.gpsLatRef, lat < 0 ? 'S' : 'N');
      EXPECT_EQ(info.gpsLonRef, lon < 0 ? 'W' : 'E');
      EXPECT_EQ(info.dateTimeOriginal, "2021:06:01 10:00:00");
      EXPECT_EQ(info.littleEndian, order == ByteOrder::Little);
    }
  }
}

TEST(ExifBuilder, InsertExifReplacesAnExistingBlockAndKeepsTheImage) {
  const Bytes first = testing::InsertExif(
      testing::MinimalJpeg(), testing::GpsExif(1, 2, "2001:01:01 00:00:00", ByteOrder::Big));
  const Bytes second =
      testing::InsertExif(first, testing::GpsExif(3, 4, "2002:02:02 00:00:00", ByteOrder::Little));
  ExifInfo info;
  ASSERT_EQ(Parse(second, info), ExifOk);
  EXPECT_EQ(info.gpsLatitude, 3);
  EXPECT_EQ(info.dateTimeOriginal, "2002:02:02 00:00:00");
  // SOI, the new APP1, then the original image from its APP0 on, untouched.
  const Bytes& image = testing::MinimalJpeg();
  ASSERT_GT(second.size(), image.size());
  EXPECT_TRUE(std::equal(image.begin() + 2, image.end(),
                         second.end() - static_cast<std::ptrdiff_t>(image.size() - 2)));
  EXPECT_EQ(second[2], 0xFF);
  EXPECT_EQ(second[3], 0xE1);
  const std::size_t app1Length = std::size_t{second[4]} << 8 | second[5];
  EXPECT_EQ(second.size(), 2 + 2 + app1Length + image.size() - 2);
}

TEST(ExifBuilder, LayoutPlacesLargeValuesAfterTheDirectories) {
  testing::ExifBlockSpec desc;
  desc.order = ByteOrder::Big;
  desc.ifd0.entries = {testing::Ascii(testing::kTagMake, "abc"),
                       testing::Ascii(testing::kTagModel, "longer text")};
  desc.gpsIfd = testing::IfdSpec{};
  const testing::BuiltBlock built = testing::BuildExifBlockWithLayout(desc);
  EXPECT_EQ(built.layout.ifd0, 8u);
  ASSERT_TRUE(built.layout.gpsIfd.has_value());
  // IFD0: 2 + 3 entries (two texts and the GPS pointer) * 12 + 4.
  EXPECT_EQ(*built.layout.gpsIfd, 8u + 2 + 3 * 12 + 4);
  EXPECT_EQ(built.layout.dataStart, *built.layout.gpsIfd + 2 + 4);
  EXPECT_EQ(built.layout.end, built.layout.dataStart + 12);  // "longer text" and its zero
  EXPECT_EQ(built.bytes.size(), 6 + built.layout.end);
}

}  // namespace
}  // namespace velquist
