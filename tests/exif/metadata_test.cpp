// SPDX-License-Identifier: MIT
// The three directory walks and the record they fill: tag tables, accepted types, the GPS
// position with its sign rule, and the pointers between the directories.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "exif/exif.h"
#include "tests/exif/exif_fixtures.h"

namespace velquist {
namespace {

using testing::ByteOrder;
using testing::Bytes;
using testing::EntrySpec;
using testing::ExifBlockSpec;
using testing::IfdSpec;
using testing::JpegSpec;

const ByteOrder kOrders[] = {ByteOrder::Little, ByteOrder::Big};

const char* OrderName(ByteOrder order) { return order == ByteOrder::Little ? "LE" : "BE"; }

ExifStatus ParseSpec(const ExifBlockSpec& exif, ExifInfo& info) {
  JpegSpec jpeg;
  jpeg.exif = exif;
  const Bytes bytes = testing::BuildJpeg(jpeg);
  return ParseJpegExif(bytes.data(), static_cast<std::uint32_t>(bytes.size()), info);
}

ExifBlockSpec GpsOnly(ByteOrder order, std::vector<EntrySpec> entries) {
  ExifBlockSpec desc;
  desc.order = order;
  desc.gpsIfd = IfdSpec{std::move(entries), {}, 0};
  return desc;
}

TEST(Walks, FullPhotoFillsEveryFieldInBothByteOrders) {
  for (ByteOrder order : kOrders) {
    SCOPED_TRACE(OrderName(order));
    const Bytes photo = testing::FullPhoto(order);
    ExifInfo info;
    ASSERT_EQ(ParseJpegExif(photo.data(), static_cast<std::uint32_t>(photo.size()), info), ExifOk);
    EXPECT_EQ(testing::Describe(info), testing::Describe(testing::FullPhotoRecord(order)));
  }
}

TEST(Walks, WorkedCoordinatesAreExact) {
  // The sums are formed in extended precision from unrounded quotients and rounded once.
  for (ByteOrder order : kOrders) {
    SCOPED_TRACE(OrderName(order));
    ExifInfo info;
    ASSERT_EQ(
        ParseSpec(
            GpsOnly(order,
                    {testing::Ascii(testing::kGpsLatitudeRef, "N"),
                     testing::Rationals(testing::kGpsLatitude, {{48, 1}, {51, 1}, {24, 1}}),
                     testing::Ascii(testing::kGpsLongitudeRef, "E"),
                     testing::Rationals(testing::kGpsLongitude, {{2, 1}, {17, 1}, {4032, 100}})}),
            info),
        ExifOk);
    EXPECT_EQ(info.gpsLatitude, 48.85666666666667);
    EXPECT_EQ(info.gpsLongitude, 2.2945333333333333);
    EXPECT_EQ(info.gpsLatRef, 'N');
    EXPECT_EQ(info.gpsLonRef, 'E');
    EXPECT_EQ(info.gpsLatDegrees, 48);
    EXPECT_EQ(info.gpsLatMinutes, 51);
    EXPECT_EQ(info.gpsLatSeconds, 24);
    EXPECT_EQ(info.gpsLonSeconds, 40.32);

    ASSERT_EQ(ParseSpec(GpsOnly(order, {testing::Rationals(testing::kGpsLatitude,
                                                           {{48, 1}, {51, 1}, {2958, 100}})}),
                        info),
              ExifOk);
    EXPECT_EQ(info.gpsLatitude, 48.858216666666664);
    EXPECT_EQ(info.gpsLatSeconds, 29.58);
  }
}

struct GpsCase {
  const char* name;
  std::vector<EntrySpec> entries;
  double latitude;
  double longitude;
  char latRef;
  char lonRef;
  double altitude = 0;
  std::uint8_t altitudeRef = 0;
  double dop = 0;
};

// Rows show their name in test output instead of their bytes.
void PrintTo(const GpsCase& row, std::ostream* out) { *out << row.name; }

EntrySpec Lat(std::vector<testing::RationalValue> v) {
  return testing::Rationals(testing::kGpsLatitude, std::move(v));
}
EntrySpec Lon(std::vector<testing::RationalValue> v) {
  return testing::Rationals(testing::kGpsLongitude, std::move(v));
}
EntrySpec LatRef(const char* letter) { return testing::Ascii(testing::kGpsLatitudeRef, letter); }
EntrySpec LonRef(const char* letter) { return testing::Ascii(testing::kGpsLongitudeRef, letter); }
EntrySpec WithCount(EntrySpec entry, std::uint32_t count) {
  entry.count = count;
  return entry;
}
EntrySpec WithType(EntrySpec entry, std::uint16_t type) {
  entry.type = type;
  return entry;
}

const double kParisLat = 48.85666666666667;
const double kParisLon = 2.2945333333333333;
const std::vector<testing::RationalValue> kLat = {{48, 1}, {51, 1}, {24, 1}};
const std::vector<testing::RationalValue> kLon = {{2, 1}, {17, 1}, {4032, 100}};

const GpsCase kGpsCases[] = {
    {"RefsBeforeCoordinates",
     {LatRef("S"), Lat(kLat), LonRef("W"), Lon(kLon)},
     -kParisLat,
     -kParisLon,
     'S',
     'W'},
    {"RefsAfterCoordinates",
     {Lat(kLat), Lon(kLon), LatRef("S"), LonRef("W")},
     -kParisLat,
     -kParisLon,
     'S',
     'W'},
    {"TwoSouthRefsCancel", {LatRef("S"), Lat(kLat), LatRef("S")}, kParisLat, 0, 'S', '?'},
    {"SouthThenNorthStaysNegative", {LatRef("S"), Lat(kLat), LatRef("N")}, -kParisLat, 0, 'N', '?'},
    // A reference without coordinate negates 0.
    {"RefWithoutCoordinate", {LatRef("S"), LonRef("W")}, -0.0, -0.0, 'S', 'W'},
    {"NoGpsEntries", {}, 0, 0, '?', '?'},
    {"SignedRationalsReadAsUnsigned",
     {testing::SignedRationals(testing::kGpsLatitude, {{48, 1}, {51, 1}, {24, 1}}),
      testing::SignedRationals(testing::kGpsLongitude, {{-1, 1}, {0, 1}, {0, 1}})},
     kParisLat,
     4294967295.0,
     '?',
     '?'},
    {"LatitudeCountTwoIgnored", {WithCount(Lat(kLat), 2)}, 0, 0, '?', '?'},
    {"LatitudeTypeShortIgnored", {WithType(Lat(kLat), testing::kTypeShort)}, 0, 0, '?', '?'},
    {"LatitudeTypeLongIgnored", {WithType(Lat(kLat), testing::kTypeLong)}, 0, 0, '?', '?'},
    {"ZeroDenominatorsGiveZero",
     {Lat({{48, 0}, {30, 1}, {36, 0}}), Lon({{0, 0}, {0, 0}, {0, 0}})},
     0.5,
     0,
     '?',
     '?'},
    {"MinutesAndSecondsAbove60", {Lat({{10, 1}, {90, 1}, {7200, 1}})}, 13.5, 0, '?', '?'},
    {"RefZeroByteIsQuestionMark",
     {testing::FieldEntry(testing::kGpsLatitudeRef, 2, 2, 0)},
     0,
     0,
     '?',
     '?'},
    // The letter is the first byte of the value field whatever type and count say.
    {"RefOfAnyTypeAndCount",
     {testing::RawEntry(testing::kGpsLatitudeRef, testing::kTypeLong, 7, {'S', 0, 0, 0}),
      Lat(kLat)},
     -kParisLat,
     0,
     'S',
     '?'},
    {"LatitudeValuesOutsideBlock",
     {testing::FieldEntry(testing::kGpsLatitude, testing::kTypeRational, 3, 0xFFFFFF00)},
     0,
     0,
     '?',
     '?'},
    {"LatitudeValueOffsetWrapsTo0",
     {testing::FieldEntry(testing::kGpsLatitude, testing::kTypeRational, 3, 0xFFFFFFFA)},
     0,
     0,
     '?',
     '?'},
    {"AltitudeBelowSeaLevelRefFirst",
     {testing::ByteValues(testing::kGpsAltitudeRef, {1}),
      testing::Rationals(testing::kGpsAltitude, {{25, 2}})},
     0,
     0,
     '?',
     '?',
     -12.5,
     1},
    {"AltitudeBelowSeaLevelRefAfter",
     {testing::Rationals(testing::kGpsAltitude, {{25, 2}}),
      testing::ByteValues(testing::kGpsAltitudeRef, {1})},
     0,
     0,
     '?',
     '?',
     -12.5,
     1},
    {"AltitudeAnyCountSignedType",
     {WithCount(testing::SignedRationals(testing::kGpsAltitude, {{25, 2}}), 0),
      testing::ByteValues(testing::kGpsAltitudeRef, {2})},
     0,
     0,
     '?',
     '?',
     12.5,
     2},
    {"AltitudeTypeShortIgnored", {testing::Shorts(testing::kGpsAltitude, {7})}, 0, 0, '?', '?'},
    {"AltitudeValuesOutsideBlock",
     {testing::FieldEntry(testing::kGpsAltitude, testing::kTypeRational, 1, 0xFFFFFFFE)},
     0,
     0,
     '?',
     '?'},
    {"Dop", {testing::Rationals(testing::kGpsDop, {{12, 10}})}, 0, 0, '?', '?', 0, 0, 1.2},
    {"DopZeroDenominator", {testing::Rationals(testing::kGpsDop, {{12, 0}})}, 0, 0, '?', '?'},
    {"OtherTagsPassedOver",
     {testing::Rationals(0, {{1, 1}, {2, 1}, {3, 1}}), testing::Rationals(7, {{1, 1}}),
      testing::Rationals(12, {{1, 1}}), testing::Ascii(27, "GPS")},
     0,
     0,
     '?',
     '?'},
};

class GpsTest : public ::testing::TestWithParam<std::tuple<GpsCase, ByteOrder>> {};

// EXPECT_EQ on doubles, with the sign of zero.
void ExpectSame(double actual, double expected, const char* what) {
  EXPECT_EQ(actual, expected) << what;
  EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what;
}

TEST_P(GpsTest, FillsThePosition) {
  const auto& [row, order] = GetParam();
  ExifInfo info;
  ASSERT_EQ(ParseSpec(GpsOnly(order, row.entries), info), ExifOk);
  ExpectSame(info.gpsLatitude, row.latitude, "latitude");
  ExpectSame(info.gpsLongitude, row.longitude, "longitude");
  EXPECT_EQ(info.gpsLatRef, row.latRef);
  EXPECT_EQ(info.gpsLonRef, row.lonRef);
  ExpectSame(info.gpsAltitude, row.altitude, "altitude");
  EXPECT_EQ(info.gpsAltitudeRef, row.altitudeRef);
  EXPECT_EQ(info.gpsDop, row.dop);
}

INSTANTIATE_TEST_SUITE_P(GpsTable, GpsTest,
                         ::testing::Combine(::testing::ValuesIn(kGpsCases),
                                            ::testing::ValuesIn(kOrders)),
                         [](const ::testing::TestParamInfo<GpsTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" +
                                  OrderName(std::get<1>(p.param));
                         });

// The direction the camera faced, and its north.
struct DirectionCase {
  const char* name;
  std::vector<EntrySpec> entries;
  std::optional<double> direction;
  char ref;
};

EntrySpec Direction(std::uint32_t numerator, std::uint32_t denominator) {
  return testing::Rationals(testing::kGpsImgDirection, {{numerator, denominator}});
}
EntrySpec DirectionRef(const char* letter) {
  return testing::Ascii(testing::kGpsImgDirectionRef, letter);
}

const DirectionCase kDirectionCases[] = {
    {"TrueNorth", {DirectionRef("T"), Direction(12345, 100)}, 123.45, 'T'},
    {"MagneticRefAfter", {Direction(90, 1), DirectionRef("M")}, 90, 'M'},
    {"NoRef", {Direction(270, 1)}, 270, '?'},
    {"RefWithoutDirection", {DirectionRef("T")}, std::nullopt, 'T'},
    {"None", {}, std::nullopt, '?'},
    {"ZeroDenominator", {DirectionRef("T"), Direction(90, 0)}, std::nullopt, 'T'},
    {"ZeroOverZero", {Direction(0, 0)}, std::nullopt, '?'},
    {"Zero", {Direction(0, 1)}, 0, '?'},
    {"FullCircleIsNorth", {Direction(360, 1)}, 0, '?'},
    {"AboveFullCircleTakenModulo", {Direction(72050, 100)}, 0.5, '?'},
    {"LargestRational", {Direction(0xFFFFFFFF, 1)}, std::fmod(4294967295.0, 360), '?'},
    {"JustBelowFullCircle", {Direction(35999, 100)}, 359.99, '?'},
    {"LaterZeroDenominatorClears", {Direction(90, 1), Direction(90, 0)}, std::nullopt, '?'},
    {"SignedRationalIgnored",
     {testing::SignedRationals(testing::kGpsImgDirection, {{-90, 1}})},
     std::nullopt,
     '?'},
    {"ShortIgnored", {testing::Shorts(testing::kGpsImgDirection, {90})}, std::nullopt, '?'},
    {"CountZeroIgnored", {WithCount(Direction(90, 1), 0)}, std::nullopt, '?'},
    {"ValuesOutsideBlock",
     {testing::FieldEntry(testing::kGpsImgDirection, testing::kTypeRational, 1, 0xFFFFFFF0)},
     std::nullopt,
     '?'},
};

void PrintTo(const DirectionCase& row, std::ostream* out) { *out << row.name; }

class DirectionTest : public ::testing::TestWithParam<std::tuple<DirectionCase, ByteOrder>> {};

TEST_P(DirectionTest, FillsTheDirectionAndLeavesThePositionAlone) {
  const auto& [row, order] = GetParam();
  ExifInfo info;
  ASSERT_EQ(ParseSpec(GpsOnly(order, row.entries), info), ExifOk);
  EXPECT_EQ(info.gpsImgDirection, row.direction);
  EXPECT_EQ(info.gpsImgDirectionRef, row.ref);

  // The same tags beside a whole position change none of the position's values.
  std::vector<EntrySpec> position = {LatRef("S"),
                                     Lat(kLat),
                                     LonRef("W"),
                                     Lon(kLon),
                                     testing::ByteValues(testing::kGpsAltitudeRef, {1}),
                                     testing::Rationals(testing::kGpsAltitude, {{25, 2}}),
                                     testing::Rationals(testing::kGpsDop, {{12, 10}})};
  ExifInfo plain;
  ASSERT_EQ(ParseSpec(GpsOnly(order, position), plain), ExifOk);
  position.insert(position.begin() + 2, row.entries.begin(), row.entries.end());
  ExifInfo both;
  ASSERT_EQ(ParseSpec(GpsOnly(order, position), both), ExifOk);
  both.gpsImgDirection = plain.gpsImgDirection;
  both.gpsImgDirectionRef = plain.gpsImgDirectionRef;
  EXPECT_EQ(testing::Describe(both), testing::Describe(plain));
}

INSTANTIATE_TEST_SUITE_P(DirectionTable, DirectionTest,
                         ::testing::Combine(::testing::ValuesIn(kDirectionCases),
                                            ::testing::ValuesIn(kOrders)),
                         [](const ::testing::TestParamInfo<DirectionTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" +
                                  OrderName(std::get<1>(p.param));
                         });

// GPSTimeStamp and GPSDateStamp, in UTC, for a photo's instant.
struct GpsTimeCase {
  const char* name;
  std::vector<EntrySpec> entries;
  bool timeSet;
  double seconds;  // of the time stamp, when set
  const char* date;
};

const GpsTimeCase kGpsTimeCases[] = {
    {"Whole",
     {testing::Rationals(testing::kGpsTimeStamp, {{7, 1}, {59, 1}, {5725, 100}}),
      testing::Ascii(testing::kGpsDateStamp, "2021:06:01")},
     true,
     57.25,
     "2021:06:01"},
    {"ZeroDenominatorIsNoTime",
     {testing::Rationals(testing::kGpsTimeStamp, {{7, 1}, {59, 1}, {5725, 0}})},
     false,
     0,
     ""},
    {"TwoValuesAreNoTime",
     {testing::Rationals(testing::kGpsTimeStamp, {{7, 1}, {59, 1}})},
     false,
     0,
     ""},
    {"TimeOutsideBlock",
     {testing::FieldEntry(testing::kGpsTimeStamp, testing::kTypeRational, 3, 0xFFFFFFF0)},
     false,
     0,
     ""},
    {"ShortDateInline", {testing::Ascii(testing::kGpsDateStamp, "x:1")}, false, 0, "x:1"},
    {"DateOfAnotherTypeIgnored", {testing::Shorts(testing::kGpsDateStamp, {2021})}, false, 0, ""},
    {"LongTextIsNoDate",
     {testing::Ascii(testing::kGpsDateStamp, "2021:06:01 and more")},
     false,
     0,
     ""},
    {"DateOutsideBlock",
     {testing::FieldEntry(testing::kGpsDateStamp, testing::kTypeAscii, 11, 0xFFFFFFF0)},
     false,
     0,
     ""},
};

class GpsTimeTest : public ::testing::TestWithParam<std::tuple<GpsTimeCase, ByteOrder>> {};

TEST_P(GpsTimeTest, FillsTheStamps) {
  const auto& [row, order] = GetParam();
  ExifInfo info;
  ASSERT_EQ(ParseSpec(GpsOnly(order, row.entries), info), ExifOk);
  EXPECT_EQ(info.gpsTimeStampSet, row.timeSet);
  EXPECT_EQ(info.gpsTimeSeconds, row.seconds);
  if (row.timeSet) {
    EXPECT_EQ(info.gpsTimeHours, 7);
    EXPECT_EQ(info.gpsTimeMinutes, 59);
  }
  EXPECT_EQ(info.gpsDateStamp, row.date);
}

INSTANTIATE_TEST_SUITE_P(GpsTimeTable, GpsTimeTest,
                         ::testing::Combine(::testing::ValuesIn(kGpsTimeCases),
                                            ::testing::ValuesIn(kOrders)),
                         [](const ::testing::TestParamInfo<GpsTimeTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" +
                                  OrderName(std::get<1>(p.param));
                         });

struct FieldCase {
  const char* name;
  std::vector<EntrySpec> ifd0;
  std::vector<EntrySpec> exif;
  std::function<void(const ExifInfo&)> check;
};

// Rows show their name in test output instead of their bytes.
void PrintTo(const FieldCase& row, std::ostream* out) { *out << row.name; }

const FieldCase kFieldCases[] = {
    {"Flash25",
     {},
     {testing::Shorts(testing::kTagFlash, {25})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.flashFired, 1);
       EXPECT_EQ(i.flashReturn, 0);
       EXPECT_EQ(i.flashMode, 3);
     }},
    {"FlashAllBits",
     {},
     {testing::Shorts(testing::kTagFlash, {0xFFFF})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.flashFired, 1);
       EXPECT_EQ(i.flashReturn, 3);
       EXPECT_EQ(i.flashMode, 3);
     }},
    {"PixelDimensionsShortAndLong",
     {},
     {testing::Shorts(testing::kTagPixelXDimension, {4000}),
      testing::Longs(testing::kTagPixelYDimension, {70000})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.pixelWidth, 4000u);
       EXPECT_EQ(i.pixelHeight, 70000u);
     }},
    {"PixelDimensionRationalIgnored",
     {},
     {testing::Rationals(testing::kTagPixelXDimension, {{4000, 1}})},
     [](const ExifInfo& i) { EXPECT_EQ(i.pixelWidth, 0u); }},
    {"LensSpecificationTwoValues",
     {},
     {testing::Rationals(testing::kTagLensSpecification, {{18, 1}, {55, 1}})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.lensMinFocalLength, 18);
       EXPECT_EQ(i.lensMaxFocalLength, 55);
       EXPECT_EQ(i.lensFNumberAtMinFocal, 0);
       EXPECT_EQ(i.lensFNumberAtMaxFocal, 0);
     }},
    {"LensSpecificationThreeValues",
     {},
     {testing::Rationals(testing::kTagLensSpecification, {{18, 1}, {55, 1}, {35, 10}})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.lensFNumberAtMinFocal, 3.5);
       EXPECT_EQ(i.lensFNumberAtMaxFocal, 0);
     }},
    {"RationalCountZeroIgnored",
     {},
     {testing::Rationals(testing::kTagFocalPlaneXResolution, {})},
     [](const ExifInfo& i) { EXPECT_EQ(i.focalPlaneXResolution, 0); }},
    {"ShortCountZeroIgnored",
     {},
     {testing::Shorts(testing::kTagIsoSpeed, {})},
     [](const ExifInfo& i) { EXPECT_EQ(i.isoSpeed, 0); }},
    {"SignedShutterSpeedAndBiasIgnored",
     {},
     {testing::SignedRationals(testing::kTagShutterSpeedValue, {{797, 100}}),
      testing::SignedRationals(testing::kTagExposureBias, {{-1, 3}})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.shutterSpeedValue, 0);
       EXPECT_EQ(i.exposureBias, 0);
     }},
    {"ZeroDenominator",
     {},
     {testing::Rationals(testing::kTagExposureTime, {{1, 0}}),
      testing::Rationals(testing::kTagFNumber, {{0, 0}})},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.exposureTime, 0);
       EXPECT_FALSE(std::signbit(i.exposureTime));
       EXPECT_EQ(i.fNumber, 0);
     }},
    {"SecondDateTimeOriginalWins",
     {},
     {testing::Ascii(testing::kTagDateTimeOriginal, "2001:01:01 00:00:00"),
      testing::Ascii(testing::kTagDateTimeOriginal, "2002:02:02 00:00:00")},
     [](const ExifInfo& i) { EXPECT_EQ(i.dateTimeOriginal, "2002:02:02 00:00:00"); }},
    {"DateTimeOriginalWithTwoZerosKeepsOne",
     {},
     {testing::AsciiBytes(testing::kTagDateTimeOriginal,
                          std::string("2002:02:02 00:00:00\0\0", 21))},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.dateTimeOriginal, std::string("2002:02:02 00:00:00\0", 20));
     }},
    {"DateTimeOriginalAsBytesIgnored",
     {},
     {testing::ByteValues(testing::kTagDateTimeOriginal, {'2', '0', '0', '1', 0})},
     [](const ExifInfo& i) { EXPECT_EQ(i.dateTimeOriginal, ""); }},
    {"TextsOfEachTag",
     {testing::Ascii(testing::kTagMake, "first"), testing::Ascii(testing::kTagMake, "Mk"),
      testing::ByteValues(testing::kTagModel, {'M', 0}),
      testing::Ascii(testing::kTagCopyright, "")},
     {testing::Ascii(testing::kTagSubSecTimeOriginal, "7"),
      testing::Ascii(testing::kTagLensModel, "L")},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.make, "Mk");
       EXPECT_EQ(i.model, "");
       EXPECT_EQ(i.copyright, "");
       EXPECT_EQ(i.subSecTimeOriginal, "7");
       EXPECT_EQ(i.lensModel, "L");
     }},
    {"ShortsOfIfd0FirstValueOnly",
     {testing::Shorts(testing::kTagBitsPerSample, {12, 8, 8}),
      testing::Longs(testing::kTagOrientation, {3})},
     {},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.bitsPerSample, 12);
       EXPECT_EQ(i.orientation, 0);
     }},
    // Tags of one directory mean nothing in the other.
    {"TagsInTheWrongDirectoryIgnored",
     {testing::Ascii(testing::kTagDateTimeOriginal, "2001:01:01 00:00:00")},
     {testing::Ascii(testing::kTagMake, "Mk")},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.dateTimeOriginal, "");
       EXPECT_EQ(i.make, "");
     }},
    // A walk goes on after an entry that failed to decode.
    {"FailedEntriesPassedOver",
     {testing::FieldEntry(testing::kTagMake, testing::kTypeAscii, 100, 0xFFFFFF00),
      testing::Ascii(testing::kTagModel, "after")},
     {testing::FieldEntry(testing::kTagDateTimeOriginal, 13, 20, 8),
      testing::Ascii(testing::kTagDateTimeDigitized, "after")},
     [](const ExifInfo& i) {
       EXPECT_EQ(i.make, "");
       EXPECT_EQ(i.model, "after");
       EXPECT_EQ(i.dateTimeOriginal, "");
       EXPECT_EQ(i.dateTimeDigitized, "after");
     }},
};

class FieldTest : public ::testing::TestWithParam<std::tuple<FieldCase, ByteOrder>> {};

TEST_P(FieldTest, FillsTheField) {
  const auto& [row, order] = GetParam();
  ExifBlockSpec desc;
  desc.order = order;
  desc.ifd0.entries = row.ifd0;
  desc.exifIfd = IfdSpec{row.exif, {}, 0};
  ExifInfo info;
  ASSERT_EQ(ParseSpec(desc, info), ExifOk);
  row.check(info);
}

INSTANTIATE_TEST_SUITE_P(TagTables, FieldTest,
                         ::testing::Combine(::testing::ValuesIn(kFieldCases),
                                            ::testing::ValuesIn(kOrders)),
                         [](const ::testing::TestParamInfo<FieldTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" +
                                  OrderName(std::get<1>(p.param));
                         });

// The block offset of the GPS IFD that `desc` lays out, as a stored (TIFF) offset.
std::uint32_t GpsIfdOffset(const ExifBlockSpec& desc) {
  return *testing::BuildExifBlockWithLayout(desc).layout.gpsIfd;
}

ExifBlockSpec ParisWithMake(ByteOrder order) {
  ExifBlockSpec desc = testing::GpsExif(48.5, 2.25, "2021:06:01 10:00:00", order);
  desc.ifd0.entries = {testing::Ascii(testing::kTagMake, "Maker")};
  return desc;
}

TEST(Pointers, OnlyIfd0PointersWithADecodedEntryAreFollowed) {
  for (ByteOrder order : kOrders) {
    SCOPED_TRACE(OrderName(order));
    struct Row {
      const char* name;
      std::function<void(ExifBlockSpec&)> change;
      ExifStatus status;
      bool gpsRead;
      bool exifRead;
    };
    const Row rows[] = {
        {"Valid", [](ExifBlockSpec&) {}, ExifOk, true, true},
        {"ExifPointerPastBlock", [](ExifBlockSpec& s) { s.exifIfdPointer = 0xFFFFFF00; }, ExifOk,
         true, false},
        {"ExifPointerWrapsTo0", [](ExifBlockSpec& s) { s.exifIfdPointer = 0xFFFFFFFA; }, ExifOk,
         true, false},
        {"GpsPointerPastBlock", [](ExifBlockSpec& s) { s.gpsIfdPointer = 0xFFFFFFFF; }, ExifOk,
         false, true},
        {"ExifTableTooLongStopsBeforeGps", [](ExifBlockSpec& s) { s.exifIfd->entryCount = 0xFFFF; },
         ExifMalformed, false, false},
        {"GpsTableTooLong", [](ExifBlockSpec& s) { s.gpsIfd->entryCount = 0xFFFF; }, ExifMalformed,
         false, true},
        // Any type that decoded: an inline ASCII value field is taken as the offset.
        {"GpsPointerAsAscii",
         [](ExifBlockSpec& s) {
           const std::uint32_t gps = GpsIfdOffset(s);
           s.ifd0.entries.push_back(
               testing::FieldEntry(testing::kTagGpsIfdPointer, testing::kTypeAscii, 4, gps));
         },
         ExifOk, true, true},
        {"GpsPointerOfRejectedType",
         [](ExifBlockSpec& s) {
           const std::uint32_t gps = GpsIfdOffset(s);
           s.ifd0.entries.push_back(testing::FieldEntry(testing::kTagGpsIfdPointer, 13, 1, gps));
         },
         ExifOk, false, true},
        {"GpsPointerWhoseValuesLieOutside",
         [](ExifBlockSpec& s) {
           const std::uint32_t gps = GpsIfdOffset(s);
           s.ifd0.entries.push_back(testing::FieldEntry(testing::kTagGpsIfdPointer,
                                                        testing::kTypeLong, 0x40000000, gps));
         },
         ExifOk, false, true},
        // Pointers elsewhere and the link to the next directory are not followed.
        {"GpsPointerInsideExifIfd",
         [](ExifBlockSpec& s) {
           // Entries first, offsets after: the new EXIF entry moves the GPS IFD.
           s.ifd0.entries.push_back(testing::FieldEntry(testing::kTagGpsIfdPointer, 13, 1, 0));
           s.exifIfd->entries.push_back(testing::Longs(testing::kTagGpsIfdPointer, {0}));
           const std::uint32_t gps = GpsIfdOffset(s);
           s.ifd0.entries.back().valueField = gps;
           s.exifIfd->entries.back() = testing::Longs(testing::kTagGpsIfdPointer, {gps});
         },
         ExifOk, false, true},
        {"GpsIfdOnlyAsNextIfdLink",
         [](ExifBlockSpec& s) {
           const std::uint32_t gps = GpsIfdOffset(s);
           s.ifd0.entries.push_back(testing::FieldEntry(testing::kTagGpsIfdPointer, 13, 1, gps));
           s.ifd0.nextIfd = gps;
         },
         ExifOk, false, true},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      ExifBlockSpec desc = ParisWithMake(order);
      row.change(desc);
      ExifInfo info;
      EXPECT_EQ(ParseSpec(desc, info), row.status);
      EXPECT_EQ(info.make, "Maker");  // IFD0 fields stay whatever fails later
      EXPECT_EQ(info.gpsLatitude, row.gpsRead ? 48.5 : 0);
      EXPECT_EQ(info.dateTimeOriginal, row.exifRead ? "2021:06:01 10:00:00" : "");
    }
  }
}

TEST(Pointers, SubIfdWhoseFirstFourBytesLeaveTheBlockIsSkipped) {
  for (ByteOrder order : kOrders) {
    ExifBlockSpec desc = ParisWithMake(order);
    desc.exifIfd.reset();
    const std::uint32_t blockLength =
        static_cast<std::uint32_t>(testing::BuildExifBlock(desc).size() + 2);
    // Block offset Q = pointer + 6; Q + 4 = blockLength + 1 is skipped, Q + 4 = blockLength
    // is walked, and then no table with its link fits in the 4 bytes left.
    desc.gpsIfdPointer = blockLength - 6 - 3;
    ExifInfo info;
    EXPECT_EQ(ParseSpec(desc, info), ExifOk);
    desc.gpsIfdPointer = blockLength - 6 - 4;
    EXPECT_EQ(ParseSpec(desc, info), ExifMalformed);
  }
}

TEST(Walks, CalledDirectly) {
  const Bytes block = testing::BuildExifBlock(ParisWithMake(ByteOrder::Big));
  const auto length = static_cast<std::uint32_t>(block.size());
  ExifInfo info;
  Ifd0Links links;
  ASSERT_EQ(ReadIfd0(block.data(), length, false, 14, info, links), ExifOk);
  EXPECT_EQ(info.make, "Maker");
  ASSERT_TRUE(links.exifIfd && links.gpsIfd);
  const testing::ExifLayout layout =
      testing::BuildExifBlockWithLayout(ParisWithMake(ByteOrder::Big)).layout;
  EXPECT_EQ(*links.exifIfd, *layout.exifIfd + 6u);
  EXPECT_EQ(*links.gpsIfd, *layout.gpsIfd + 6u);

  // Absent or unreachable sub-IFDs leave the record alone.
  ExifInfo untouched;
  untouched.gpsLatitude = 7;
  EXPECT_EQ(ReadGpsIfd(block.data(), length, false, std::nullopt, untouched), ExifOk);
  EXPECT_EQ(ReadGpsIfd(block.data(), length, false, length - 3, untouched), ExifOk);
  EXPECT_EQ(ReadExifIfd(block.data(), length, false, std::uint64_t{0xFFFFFFFF} + 6, untouched),
            ExifOk);
  EXPECT_EQ(untouched.gpsLatitude, 7);

  EXPECT_EQ(ReadExifIfd(block.data(), length, false, links.exifIfd, info), ExifOk);
  EXPECT_EQ(ReadGpsIfd(block.data(), length, false, links.gpsIfd, info), ExifOk);
  EXPECT_EQ(info.dateTimeOriginal, "2021:06:01 10:00:00");
  EXPECT_EQ(info.gpsLatitude, 48.5);
  EXPECT_EQ(info.gpsLongitude, 2.25);

  // An IFD0 whose count lies past the block fails instead of reading outside it.
  EXPECT_EQ(ReadIfd0(block.data(), length, false, length - 1, info, links), ExifMalformed);
}

TEST(Clear, SetsEveryFieldToItsDefault) {
  ExifInfo info = testing::FullPhotoRecord(ByteOrder::Little);
  Clear(info);
  EXPECT_EQ(testing::Describe(info), testing::Describe(ExifInfo{}));
  EXPECT_EQ(info.gpsLatRef, '?');
  EXPECT_EQ(info.gpsLonRef, '?');
  EXPECT_FALSE(info.littleEndian);
  EXPECT_TRUE(info.make.empty());
}

// The thumbnail behind IFD1: taken only when it lies inside the block and runs from a JPEG
// start marker to an end marker; never a reason for the parse to fail.
struct ThumbnailCase {
  const char* name;
  std::function<void(ExifBlockSpec&)> change;
  bool kept;
};

std::ostream& operator<<(std::ostream& out, const ThumbnailCase& c) { return out << c.name; }

class ThumbnailTest : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(ThumbnailTest, TakesOnlyAWholeJpegInsideTheBlock) {
  for (ByteOrder order : kOrders) {
    SCOPED_TRACE(OrderName(order));
    ExifBlockSpec exif = testing::FullExif(order);
    exif.thumbnail = testing::MinimalJpeg();
    GetParam().change(exif);
    ExifInfo info;
    ASSERT_EQ(ParseSpec(exif, info), ExifOk);
    const std::string expected(testing::MinimalJpeg().begin(), testing::MinimalJpeg().end());
    EXPECT_EQ(info.thumbnail, GetParam().kept ? expected : "");
    // The rest of the record is what it is without any IFD1.
    ExifInfo plain;
    ASSERT_EQ(ParseSpec(testing::FullExif(order), plain), ExifOk);
    info.thumbnail.clear();
    info.thumbnailOffset = info.thumbnailLength = 0;
    EXPECT_EQ(testing::Describe(info), testing::Describe(plain));
  }
}

const auto kMinimalSize = static_cast<std::uint32_t>(testing::MinimalJpeg().size());

INSTANTIATE_TEST_SUITE_P(
    Ifd1, ThumbnailTest,
    ::testing::Values(
        ThumbnailCase{"whole_jpeg", [](ExifBlockSpec&) {}, true},
        ThumbnailCase{"no_ifd1",
                      [](ExifBlockSpec& e) {
                        e.thumbnail.clear();
                        e.ifd1.reset();
                      },
                      false},
        ThumbnailCase{
            "length_one_short",
            [](ExifBlockSpec& e) {
              e.ifd1 = IfdSpec{
                  {testing::Longs(testing::kTagThumbnailLength, {kMinimalSize - 1})}, {}, 0};
            },
            false},
        ThumbnailCase{"no_start_marker", [](ExifBlockSpec& e) { e.thumbnail[1] = 0xD9; }, false},
        ThumbnailCase{"no_end_marker", [](ExifBlockSpec& e) { e.thumbnail.back() = 0x00; }, false},
        ThumbnailCase{
            "offset_past_block",
            [](ExifBlockSpec& e) {
              e.ifd1 = IfdSpec{{testing::Longs(testing::kTagThumbnailOffset, {0xFFFFFFF8})}, {}, 0};
            },
            false},
        ThumbnailCase{
            "length_past_block",
            [](ExifBlockSpec& e) {
              e.ifd1 = IfdSpec{{testing::Longs(testing::kTagThumbnailLength, {0xFFFFFFFF})}, {}, 0};
            },
            false},
        ThumbnailCase{"ifd1_link_past_block", [](ExifBlockSpec& e) { e.ifd0.nextIfd = 0xFFFFFFF0; },
                      false},
        ThumbnailCase{"ifd1_table_too_long",
                      [](ExifBlockSpec& e) {
                        e.ifd1 = IfdSpec{};
                        e.ifd1->entryCount = 0xFFFF;
                      },
                      false}),
    [](const ::testing::TestParamInfo<ThumbnailCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velquist
