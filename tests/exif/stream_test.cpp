// SPDX-License-Identifier: MIT
// The JPEG stream and the block header: markers, the APP1 search, the TIFF header, and the
// status of every failure in the order in which the tests run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "exif/exif.h"
#include "tests/exif/exif_fixtures.h"

namespace velquist {
namespace {

using testing::ByteOrder;
using testing::Bytes;
using testing::ExifBlockSpec;
using testing::JpegSpec;

ExifStatus Parse(const Bytes& bytes, ExifInfo& info) {
  // An allocation of exactly the input's size, so that AddressSanitizer sees any read past it.
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return ParseJpegExif(copy.get(), static_cast<std::uint32_t>(bytes.size()), info);
}

// Block length of a photo built without body or trailing bytes: identifier to end marker.
std::uint32_t BlockLength(const JpegSpec& desc) {
  return static_cast<std::uint32_t>(testing::BuildExifBlock(*desc.exif).size() + 2);
}

JpegSpec BarePhoto(ByteOrder order) {
  JpegSpec desc = testing::FullPhotoSpec(order);
  desc.body.clear();
  return desc;
}

struct StatusCase {
  const char* name;
  std::function<Bytes(ByteOrder)> make;
  ExifStatus expected;
};

// Rows show their name in test output instead of their bytes.
void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

JpegSpec With(ByteOrder order, const std::function<void(JpegSpec&)>& change) {
  JpegSpec desc = BarePhoto(order);
  change(desc);
  return desc;
}

Bytes Build(ByteOrder order, const std::function<void(JpegSpec&)>& change) {
  return testing::BuildJpeg(With(order, change));
}

// In the order of the failure table; each row is a valid photo with one change.
const StatusCase kStatusCases[] = {
    {"ThreeBytes",
     [](ByteOrder) {
       return Bytes{0xFF, 0xD8, 0xFF};
     },
     ExifNotJpeg},
    {"TiffFile",
     [](ByteOrder order) {
       return order == ByteOrder::Little ? Bytes{0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00}
                                         : Bytes{0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08};
     },
     ExifNotJpeg},
    {"NoStartMarker",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.startMarker = false; }); }, ExifNotJpeg},
    {"NoEndMarker", [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.endMarker = false; }); },
     ExifNotJpeg},
    {"EndMarkerOnlyInsideStartMarker",
     [](ByteOrder) {
       return Bytes{0xFF, 0xD8, 0xD9, 0x00};
     },
     ExifNotJpeg},
    {"StartAndEndMarkerOnly",
     [](ByteOrder) {
       return Bytes{0xFF, 0xD8, 0xFF, 0xD9};
     },
     ExifNoExifBlock},
    {"NoApp1", [](ByteOrder) { return testing::MinimalJpeg(); }, ExifNoExifBlock},
    {"ExifApp1OnlyAfterTheLastEndMarker",
     [](ByteOrder o) {
       JpegSpec desc;
       desc.body = testing::MinimalJpegBody();
       desc.trailing = testing::Segment(0xE1, testing::BuildExifBlock(testing::FullExif(o)));
       return testing::BuildJpeg(desc);
     },
     ExifNoExifBlock},
    {"XmpApp1Only",
     [](ByteOrder) {
       JpegSpec desc;
       desc.before = {testing::XmpSegment()};
       desc.body = testing::MinimalJpegBody();
       return testing::BuildJpeg(desc);
     },
     ExifNoExifBlock},
    {"App1IdentifierWrongFillByte",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->identifier.back() = 0x01; }); },
     ExifNoExifBlock},
    {"App1Length15", [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.app1Length = 15; }); },
     ExifMalformed},
    {"App1Length16", [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.app1Length = 16; }); },
     ExifOk},
    {"App1LengthReachesEndMarker",
     [](ByteOrder o) {
       return Build(
           o, [](JpegSpec& s) { s.app1Length = static_cast<std::uint16_t>(BlockLength(s) + 2); });
     },
     ExifOk},
    {"App1LengthOnePastEndMarker",
     [](ByteOrder o) {
       return Build(
           o, [](JpegSpec& s) { s.app1Length = static_cast<std::uint16_t>(BlockLength(s) + 3); });
     },
     ExifMalformed},
    {"App1LengthMaximum",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.app1Length = 0xFFFF; }); },
     ExifMalformed},
    {"ByteOrderMark49_4D",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) { s.exif->byteOrderMark = {{0x49, 0x4D}}; });
     },
     ExifBadByteOrder},
    {"ByteOrderMark4D_49",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) { s.exif->byteOrderMark = {{0x4D, 0x49}}; });
     },
     ExifBadByteOrder},
    {"ByteOrderMark00_00",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) { s.exif->byteOrderMark = {{0x00, 0x00}}; });
     },
     ExifBadByteOrder},
    {"Magic43", [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->magic = 43; }); },
     ExifMalformed},
    {"MagicInTheOtherByteOrder",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->magic = 0x2A00; }); },
     ExifMalformed},
    {"Ifd0OffsetAtBlockEnd",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) { s.exif->ifd0Offset = BlockLength(s) - 6; });
     },
     ExifMalformed},
    {"Ifd0CountOneBytePastBlock",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) { s.exif->ifd0Offset = BlockLength(s) - 7; });
     },
     ExifMalformed},
    // Each of these wraps past 2^32 when 6 or 8 is added in 32 bits.
    {"Ifd0OffsetFFFFFFFA",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->ifd0Offset = 0xFFFFFFFA; }); },
     ExifMalformed},
    {"Ifd0OffsetFFFFFFF8",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->ifd0Offset = 0xFFFFFFF8; }); },
     ExifMalformed},
    {"Ifd0OffsetFFFFFFFF",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->ifd0Offset = 0xFFFFFFFF; }); },
     ExifMalformed},
    {"Ifd0TableOneBytePastBlock",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) {
         s.exif->exifIfd.reset();
         s.exif->gpsIfd.reset();
         s.exif->ifd0.entries = {testing::Shorts(testing::kTagOrientation, {1})};
         // The block ends after the FF D9, two bytes past the link: cut three.
         s.exif->truncateTo = testing::BuildExifBlock(*s.exif).size() - 3;
       });
     },
     ExifMalformed},
    {"Ifd0TableEndsAtBlockEnd",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) {
         s.exif->exifIfd.reset();
         s.exif->gpsIfd.reset();
         s.exif->ifd0.entries = {testing::Shorts(testing::kTagOrientation, {1})};
         s.exif->truncateTo = testing::BuildExifBlock(*s.exif).size() - 2;
       });
     },
     ExifOk},
    {"Ifd0CountTooLarge",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->ifd0.entryCount = 0xFFFF; }); },
     ExifMalformed},
    {"ExifTableTooLong",
     [](ByteOrder o) {
       return Build(o, [](JpegSpec& s) { s.exif->exifIfd->entryCount = 0xFFFF; });
     },
     ExifMalformed},
    {"GpsTableTooLong",
     [](ByteOrder o) { return Build(o, [](JpegSpec& s) { s.exif->gpsIfd->entryCount = 40; }); },
     ExifMalformed},
    {"ValidPhoto", [](ByteOrder o) { return testing::FullPhoto(o); }, ExifOk},
};

class StatusTest : public ::testing::TestWithParam<std::tuple<StatusCase, ByteOrder>> {};

TEST_P(StatusTest, ReturnsTheStatusOfTheFirstFailingTest) {
  const auto& [row, order] = GetParam();
  ExifInfo info;
  EXPECT_EQ(Parse(row.make(order), info), row.expected);
}

INSTANTIATE_TEST_SUITE_P(FailureTable, StatusTest,
                         ::testing::Combine(::testing::ValuesIn(kStatusCases),
                                            ::testing::Values(ByteOrder::Little, ByteOrder::Big)),
                         [](const ::testing::TestParamInfo<StatusTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) == ByteOrder::Little ? "_LE" : "_BE");
                         });

TEST(ParseJpegExif, AbsentBufferIsNotJpegAndLeavesTheRecordUntouched) {
  ExifInfo info;
  info.make = "kept";
  info.gpsLatitude = 1.5;
  EXPECT_EQ(ParseJpegExif(nullptr, 100, info), ExifNotJpeg);
  EXPECT_EQ(info.make, "kept");
  EXPECT_EQ(info.gpsLatitude, 1.5);
}

TEST(ParseJpegExif, NotJpegLeavesTheRecordUntouchedAndOtherFailuresClearIt) {
  // Values that no fixture holds, so that any of them left behind shows a missing reset.
  ExifInfo sentinel;
  sentinel.make = "sentinel";
  sentinel.dateTimeOriginal = "sentinel";
  sentinel.gpsLatitude = 99;
  sentinel.gpsLatRef = 'X';
  sentinel.focalLength35mm = 999;
  sentinel.littleEndian = true;
  for (const StatusCase& row : kStatusCases) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      SCOPED_TRACE(row.name);
      ExifInfo info = sentinel;
      const ExifStatus status = Parse(row.make(order), info);
      if (status == ExifNotJpeg) {
        EXPECT_EQ(testing::Describe(info), testing::Describe(sentinel));
        continue;
      }
      EXPECT_NE(info.make, "sentinel");
      EXPECT_NE(info.dateTimeOriginal, "sentinel");
      EXPECT_NE(info.gpsLatitude, 99);
      EXPECT_NE(info.gpsLatRef, 'X');
      EXPECT_NE(info.focalLength35mm, 999);
      if (status == ExifNoExifBlock) {
        EXPECT_EQ(testing::Describe(info), testing::Describe(ExifInfo{}));
      }
    }
  }
}

TEST(ParseJpegExif, XmpApp1BeforeTheExifApp1IsPassedOver) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    JpegSpec desc = testing::FullPhotoSpec(order);
    desc.before = {testing::JfifSegment(), testing::XmpSegment(), testing::XmpSegment("<x/>")};
    ExifInfo info;
    ASSERT_EQ(Parse(testing::BuildJpeg(desc), info), ExifOk);
    EXPECT_EQ(testing::Describe(info), testing::Describe(testing::FullPhotoRecord(order)));
  }
}

TEST(ParseJpegExif, App1SearchLooksAtEveryByteAndJudgesTheSegmentItFinds) {
  const ExifBlockSpec exif = testing::FullExif(ByteOrder::Little);
  struct Row {
    const char* name;
    std::vector<Bytes> before;
    ExifStatus expected;
  };
  // A comment segment whose payload holds an FF E1 pair followed by a length and `tail`.
  const auto comment = [](const Bytes& tail) {
    Bytes payload(tail.size() + 5);
    const std::uint8_t head[] = {'x', 0xFF, 0xE1, 0x00, 0x20};
    std::copy(std::begin(head), std::end(head), payload.begin());
    std::copy(tail.begin(), tail.end(), payload.begin() + 5);
    return testing::Segment(0xFE, payload);
  };
  const Row rows[] = {
      {"PairInsideCommentWithoutIdentifier", {comment({'n', 'o', 't', 'e', 0, 0})}, ExifOk},
      // Taken as the APP1 marker: its length 0x20 then decides, and the block that follows
      // it does not hold a byte-order mark.
      {"PairInsideCommentWithIdentifier",
       {comment({'E', 'x', 'i', 'f', 0, 0, 'I', 'M'})},
       ExifBadByteOrder},
      {"App1WithTruncatedIdentifier", {testing::Segment(0xE1, {'E', 'x', 'i', 'f', 0})}, ExifOk},
      {"App1WithIdentifierAndLength15",
       {Bytes{0xFF, 0xE1, 0x00, 0x0F, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0}},
       ExifMalformed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JpegSpec desc;
    desc.before = row.before;
    desc.exif = exif;
    desc.body = testing::MinimalJpegBody();
    ExifInfo info;
    EXPECT_EQ(Parse(testing::BuildJpeg(desc), info), row.expected);
    if (row.expected == ExifOk) {
      EXPECT_EQ(info.make, "Maker");
    }
  }
  // An identifier that would end past the end marker is no identifier.
  ExifInfo info;
  EXPECT_EQ(Parse({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0xFF, 0xD9, 0}, info),
            ExifNoExifBlock);
}

TEST(ParseJpegExif, BytesAfterTheLastEndMarkerTakeNoPart) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    JpegSpec desc = BarePhoto(order);
    ExifInfo plain;
    ASSERT_EQ(Parse(testing::BuildJpeg(desc), plain), ExifOk);

    // Appended data does not change the record.
    desc.trailing = Bytes(64, 0xAB);
    ExifInfo appended;
    ASSERT_EQ(Parse(testing::BuildJpeg(desc), appended), ExifOk);
    EXPECT_EQ(testing::Describe(appended), testing::Describe(plain));

    // Bytes after the end marker are outside the block: a GPS table that runs just past the
    // marker into them does not fit.
    const testing::BuiltBlock built = testing::BuildExifBlockWithLayout(*desc.exif);
    const std::size_t blockLength = built.bytes.size() + 2;
    const std::size_t gpsTable = *built.layout.gpsIfd + 6 + 2 + 4;
    desc.exif->gpsIfd->entryCount = static_cast<std::uint16_t>((blockLength - gpsTable) / 12 + 1);
    EXPECT_EQ(Parse(testing::BuildJpeg(desc), appended), ExifMalformed);

    // A later end marker extends the block, so the same table now fits.
    desc.trailing.push_back(0xFF);
    desc.trailing.push_back(0xD9);
    EXPECT_EQ(Parse(testing::BuildJpeg(desc), appended), ExifOk);
  }
}

TEST(ParseJpegExif, BothByteOrdersGiveTheSameRecordApartFromTheFlag) {
  const auto photos = testing::SamplePhotos();
  int pairs = 0;
  for (const auto& little : photos) {
    if (!little.name.ends_with("_le")) continue;
    const std::string stem = little.name.substr(0, little.name.size() - 3);
    for (const auto& big : photos) {
      if (big.name != stem + "_be") continue;
      SCOPED_TRACE(stem);
      ExifInfo fromLittle;
      ExifInfo fromBig;
      const ExifStatus status = Parse(little.bytes, fromLittle);
      EXPECT_EQ(Parse(big.bytes, fromBig), status);
      if (status == ExifOk) {
        EXPECT_TRUE(fromLittle.littleEndian);
        EXPECT_FALSE(fromBig.littleEndian);
      }
      fromBig.littleEndian = fromLittle.littleEndian;
      EXPECT_EQ(testing::Describe(fromLittle), testing::Describe(fromBig));
      ++pairs;
    }
  }
  EXPECT_GT(pairs, 0);
}

TEST(ParseExifBlock, HeaderTestsInOrder) {
  const Bytes valid = testing::BuildExifBlock(testing::FullExif(ByteOrder::Little));
  ExifInfo info;
  EXPECT_EQ(ParseExifBlock(nullptr, 100, info), ExifNoExifBlock);
  EXPECT_EQ(ParseExifBlock(valid.data(), 5, info), ExifNoExifBlock);
  // Every byte of the identifier is tested.
  for (std::size_t k = 0; k < 6; ++k) {
    Bytes changed = valid;
    changed[k] ^= 0x20;
    EXPECT_EQ(ParseExifBlock(changed.data(), 6, info), ExifNoExifBlock) << k;
  }
  EXPECT_EQ(ParseExifBlock(valid.data(), 6, info), ExifMalformed);
  EXPECT_EQ(ParseExifBlock(valid.data(), 13, info), ExifMalformed);
  // A 14-byte block holds the header but no IFD0.
  EXPECT_EQ(ParseExifBlock(valid.data(), 14, info), ExifMalformed);
  // IFD0 right after the header: its entry count then lies in bytes 14 and 15, and its
  // table and link must fit too.
  EXPECT_EQ(ParseExifBlock(valid.data(), 16, info), ExifMalformed);
  EXPECT_EQ(ParseExifBlock(valid.data(), static_cast<std::uint32_t>(valid.size()), info), ExifOk);
}

TEST(ParseJpegExif, EveryPrefixOfAPhotoReturnsAStatus) {
  // Each prefix lives in an allocation of its own size; any read past it fails under
  // AddressSanitizer. Prefixes lack the end marker, except the whole photo.
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    const Bytes photo = testing::FullPhoto(order);
    for (std::size_t n = 0; n < photo.size(); ++n) {
      ExifInfo info;
      info.make = "kept";
      const ExifStatus status =
          Parse(Bytes(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(n)), info);
      ASSERT_EQ(status, ExifNotJpeg) << n;
      ASSERT_EQ(info.make, "kept");
    }
  }
}

TEST(ParseJpegExif, EveryCutOfTheBlockBeforeTheEndMarkerReturnsAStatus) {
  // The shortest APP1 length lets the parse reach every test of the block and the walks,
  // whose bounds then come from the end marker right after the cut.
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    JpegSpec desc = BarePhoto(order);
    desc.app1Length = 16;
    const std::size_t full = testing::BuildExifBlock(*desc.exif).size();
    for (std::size_t cut = 0; cut <= full; ++cut) {
      desc.exif->truncateTo = cut;
      ExifInfo info;
      const ExifStatus status = Parse(testing::BuildJpeg(desc), info);
      ASSERT_TRUE(status == ExifOk || status == ExifNoExifBlock || status == ExifMalformed)
          << cut << ": " << status;
      if (cut == full) {
        EXPECT_EQ(status, ExifOk);
        EXPECT_EQ(testing::Describe(info), testing::Describe(testing::FullPhotoRecord(order)));
      }
    }
  }
}

}  // namespace
}  // namespace velquist
