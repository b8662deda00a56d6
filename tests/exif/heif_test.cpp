// SPDX-License-Identifier: MIT
// The HEIF container: files built from one description around the EXIF block of the JPEG
// tests read as a JPEG carrying the same block reads, from memory and through a ByteSource;
// a damaged container or item ends with its status; JPEG streams read as they always did.
#include "exif/heif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "exif/exif.h"
#include "tests/exif/exif_fixtures.h"
#include "tests/exif/heif_fixtures.h"
#include "tests/exif/vector_source.h"
#include "tests/support/heif_builder.h"

namespace velquist {
namespace testing {

// Rows show their name in test output instead of their bytes.
void PrintTo(const HeifCase& row, std::ostream* out) { *out << row.name; }

}  // namespace testing

namespace {

using testing::BuiltHeif;
using testing::ByteOrder;
using testing::Bytes;
using testing::ExifBlockSpec;
using testing::ExifItemForm;
using testing::HeifCase;
using testing::HeifSpec;
using testing::JpegSpec;
using testing::VectorSource;

// An allocation of exactly the input's size, so that AddressSanitizer sees any read past it.
ExifStatus Parse(const Bytes& bytes, ExifInfo& info) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return ParsePhotoExif(copy.get(), static_cast<std::uint32_t>(bytes.size()), info);
}

std::string OrderName(ByteOrder order) { return order == ByteOrder::Little ? "LE" : "BE"; }

// --- The case table ----------------------------------------------------------------------------

class HeifCaseTest : public ::testing::TestWithParam<std::tuple<HeifCase, ByteOrder>> {};

TEST_P(HeifCaseTest, GivesTheStatusAndTheRecordOfAJpegWithTheSameBlock) {
  const auto& [row, order] = GetParam();
  const Bytes heif = row.make(order);
  ExifInfo fromBuffer;
  fromBuffer.make = "sentinel";
  const ExifStatus status = Parse(heif, fromBuffer);
  EXPECT_EQ(status, row.expected);

  VectorSource source(heif);
  ExifInfo fromSource;
  fromSource.make = "sentinel";
  EXPECT_EQ(ParsePhotoExif(source, fromSource), status);
  EXPECT_EQ(testing::Describe(fromSource), testing::Describe(fromBuffer));
  EXPECT_EQ(source.OutOfMemoryCount(), 0);

  if (row.expected == ExifOk) {
    EXPECT_EQ(testing::Describe(fromBuffer), testing::Describe(testing::HeifCaseRecord(order)));
    // The three values the album takes, spelled out.
    EXPECT_EQ(fromBuffer.gpsLatitude, 48.858216666666664);
    EXPECT_EQ(fromBuffer.gpsLongitude, 2.2945333333333333);
    EXPECT_EQ(fromBuffer.dateTimeOriginal, "2021:06:01 09:59:58");
    EXPECT_EQ(fromBuffer.thumbnail.size(), testing::MinimalJpeg().size());
  } else if (row.expected != ExifBadByteOrder) {
    // The container failed before the block was read: the record is cleared.
    EXPECT_EQ(testing::Describe(fromBuffer), testing::Describe(ExifInfo{}));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HeifCaseTest,
                         ::testing::Combine(::testing::ValuesIn(testing::HeifCases()),
                                            ::testing::Values(ByteOrder::Little, ByteOrder::Big)),
                         [](const ::testing::TestParamInfo<HeifCaseTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" +
                                  OrderName(std::get<1>(p.param));
                         });

// --- The block's own statuses ------------------------------------------------------------------

// Each row changes the block; the HEIF in every item form must give the status and the record
// of a JPEG whose block ends right after it (no image body to reach into).
TEST(HeifBlock, EveryItemFormGivesTheStatusAndRecordOfTheJpeg) {
  struct Row {
    const char* name;
    std::function<void(ExifBlockSpec&)> change;
  };
  const Row rows[] = {
      {"Valid", [](ExifBlockSpec&) {}},
      {"ByteOrderMark00_00",
       [](ExifBlockSpec& e) {
         e.byteOrderMark = {{0x00, 0x00}};
       }},
      {"ByteOrderMark49_4D",
       [](ExifBlockSpec& e) {
         e.byteOrderMark = {{0x49, 0x4D}};
       }},
      {"Magic43", [](ExifBlockSpec& e) { e.magic = 43; }},
      {"Ifd0OffsetFFFFFFFA", [](ExifBlockSpec& e) { e.ifd0Offset = 0xFFFFFFFA; }},
      {"Ifd0CountTooLarge", [](ExifBlockSpec& e) { e.ifd0.entryCount = 0xFFFF; }},
      {"ExifTableTooLong", [](ExifBlockSpec& e) { e.exifIfd->entryCount = 0xFFFF; }},
      {"GpsTableTooLong", [](ExifBlockSpec& e) { e.gpsIfd->entryCount = 200; }},
      {"GpsIfdPointerPastTheBlock", [](ExifBlockSpec& e) { e.gpsIfdPointer = 0x7FFFFFFF; }},
      {"ThumbnailPastTheBlock",
       [](ExifBlockSpec& e) {
         e.thumbnail.clear();
         e.ifd1 = testing::IfdSpec{};
         e.ifd1->entries = {testing::Longs(testing::kTagThumbnailOffset, {0xFFFFFFF0}),
                            testing::Longs(testing::kTagThumbnailLength, {6000})};
       }},
      {"NoGpsIfd", [](ExifBlockSpec& e) { e.gpsIfd.reset(); }},
  };
  for (const Row& row : rows) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      ExifBlockSpec exif = testing::HeifCaseBlock(order);
      row.change(exif);
      JpegSpec jpeg;
      jpeg.exif = exif;
      ExifInfo fromJpeg;
      const ExifStatus expected = Parse(testing::BuildJpeg(jpeg), fromJpeg);
      for (ExifItemForm form : {ExifItemForm::Identifier, ExifItemForm::Bare, ExifItemForm::App1,
                                ExifItemForm::NoOffset}) {
        SCOPED_TRACE(std::string(row.name) + " " + OrderName(order) + " form " +
                     std::to_string(static_cast<int>(form)));
        ExifInfo fromHeif;
        EXPECT_EQ(Parse(testing::HeifPhoto(exif, form), fromHeif), expected);
        EXPECT_EQ(testing::Describe(fromHeif), testing::Describe(fromJpeg));
      }
    }
  }
}

// --- Telling the containers apart --------------------------------------------------------------

TEST(ParsePhotoExif, GivesEveryJpegWhatTheJpegParseGives) {
  std::vector<testing::NamedPhoto> photos = testing::SamplePhotos();
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    JpegSpec desc = testing::FullPhotoSpec(order);
    desc.body.clear();
    desc.app1Length = 16;
    const std::size_t full = testing::BuildExifBlock(*desc.exif).size();
    for (std::size_t cut = 0; cut <= full; cut += 5) {
      desc.exif->truncateTo = cut;
      photos.push_back({"cut_" + std::to_string(cut), testing::BuildJpeg(desc)});
    }
  }
  // A JPEG whose first segment happens to spell "ftyp" and a HEIF brand where a HEIF file
  // has them is still a JPEG.
  photos.push_back(
      {"jpeg_spelling_ftyp",
       {0xFF, 0xD8, 0xFF, 0xE0, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 0xFF, 0xD9}});
  photos.push_back({"empty", {}});
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.name);
    ExifInfo jpeg;
    jpeg.make = "sentinel";
    ExifInfo either = jpeg;
    const ExifStatus expected =
        ParseJpegExif(photo.bytes.data(), static_cast<std::uint32_t>(photo.bytes.size()), jpeg);
    EXPECT_EQ(Parse(photo.bytes, either), expected);
    EXPECT_EQ(testing::Describe(either), testing::Describe(jpeg));

    ExifInfo fromSource;
    fromSource.make = "sentinel";
    VectorSource source(photo.bytes);
    EXPECT_EQ(ParsePhotoExif(source, fromSource), expected);
    EXPECT_EQ(testing::Describe(fromSource), testing::Describe(jpeg));
  }
  ExifInfo info;
  info.make = "kept";
  EXPECT_EQ(ParsePhotoExif(nullptr, 100, info), ExifNotJpeg);
  EXPECT_EQ(info.make, "kept");
}

Bytes WithBrands(std::string major, std::vector<std::string> compatible) {
  HeifSpec heif = testing::HeifPhotoSpec(testing::HeifCaseBlock(ByteOrder::Little));
  heif.majorBrand = std::move(major);
  heif.compatibleBrands = std::move(compatible);
  return testing::BuildHeif(heif);
}

TEST(ParsePhotoExif, EachHeifBrandIsTakenAsMajorOrCompatibleBrand) {
  for (const char* brand :
       {"heic", "heix", "hevc", "heim", "heis", "mif1", "msf1", "avif", "avis"}) {
    SCOPED_TRACE(brand);
    ExifInfo info;
    EXPECT_EQ(Parse(WithBrands(brand, {}), info), ExifOk);
    EXPECT_EQ(Parse(WithBrands("isom", {"iso8", brand}), info), ExifOk);
  }
}

TEST(ParsePhotoExif, FilesOfOtherBrandsAreNotJpegAndLeaveTheRecordUntouched) {
  std::vector<std::string> many(64, "isom");
  many.push_back("heic");
  const Bytes photo = testing::HeifPhoto(testing::HeifCaseBlock(ByteOrder::Big));
  Bytes shortFtyp = testing::IsoBox("ftyp", {'h', 'e', 'i', 'c'});
  const Bytes rest(photo.begin() + 24, photo.end());  // meta and mdat after a 24-byte ftyp
  shortFtyp.insert(shortFtyp.end(), rest.begin(), rest.end());
  const struct {
    const char* name;
    Bytes bytes;
  } rows[] = {
      {"Mp4", WithBrands("isom", {"isom", "avc1", "mp41"})},
      {"QuickTime", WithBrands("qt  ", {"qt  "})},
      {"AnotherImageFormatInTheSameBoxes", WithBrands("crx ", {"crx ", "isom"})},
      {"BrandNamedInAnotherLetterCase", WithBrands("HEIC", {"MIF1"})},
      {"KnownBrandPastTheBrandsLookedAt", WithBrands("isom", many)},
      {"FtypWithoutMinorVersion", shortFtyp},
      {"FirstFifteenBytes", Bytes(photo.begin(), photo.begin() + 15)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExifInfo info;
    info.make = "kept";
    EXPECT_EQ(Parse(row.bytes, info), ExifNotJpeg);
    EXPECT_EQ(info.make, "kept");
  }
}

TEST(ParsePhotoExif, EveryPrefixOfAHeifFileReturnsAStatus) {
  // Each prefix lives in an allocation of its own size; any read past it fails under
  // AddressSanitizer. The item is the last thing in each file, so only the whole file parses.
  const std::function<void(HeifSpec&)> layouts[] = {
      [](HeifSpec&) {},
      [](HeifSpec& s) {
        s.items[1].cuts = {7, 50};
      },
      [](HeifSpec& s) {
        s.mdatBeforeMeta = true;
        s.items[1].inIdat = true;
        s.ilocLast = true;
      },
  };
  for (const auto& layout : layouts) {
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      HeifSpec heif = testing::HeifPhotoSpec(testing::HeifCaseBlock(order));
      layout(heif);
      const Bytes photo = testing::BuildHeif(heif);
      for (std::size_t n = 0; n <= photo.size(); ++n) {
        ExifInfo info;
        const ExifStatus status =
            Parse(Bytes(photo.begin(), photo.begin() + static_cast<std::ptrdiff_t>(n)), info);
        if (n < 16) {
          ASSERT_EQ(status, ExifNotJpeg) << n;
        } else if (n < photo.size()) {
          ASSERT_TRUE(status == ExifNoExifBlock || status == ExifMalformed) << n << ": " << status;
        } else {
          ASSERT_EQ(status, ExifOk);
          EXPECT_EQ(testing::Describe(info), testing::Describe(testing::HeifCaseRecord(order)));
        }
      }
    }
  }
}

// --- Through a ByteSource ------------------------------------------------------------------------

TEST(HeifByteSource, ReadsTheBoxesAndTheItemButNotTheImageData) {
  HeifSpec heif = testing::HeifPhotoSpec(testing::HeifCaseBlock(ByteOrder::Little));
  heif.imageData.assign(8 << 20, 0x5A);
  const BuiltHeif built = testing::BuildHeifWithLayout(heif);
  VectorSource source(built.bytes);
  ExifInfo info;
  ASSERT_EQ(ParsePhotoExif(source, info), ExifOk);
  EXPECT_EQ(testing::Describe(info), testing::Describe(testing::HeifCaseRecord(ByteOrder::Little)));
  // ftyp and meta, a few hundred bytes, and the item with its thumbnail: a few KiB of 8 MiB.
  EXPECT_LT(source.TouchedCount(), 4096u);
  EXPECT_LT(source.Calls(), 200u);
  EXPECT_FALSE(source.Touched(built.boxes.at("mdat") + (4 << 20)));
}

TEST(HeifByteSource, ASourceThatFailsEndsTheParseWithAFailure) {
  // Fail from each call on in turn: until the source has served every call of a good parse,
  // the parse fails and the record is cleared of the sentinel. An item of one extent is read
  // in place, one of several is gathered first.
  for (const bool gathered : {false, true}) {
    HeifSpec heif = testing::HeifPhotoSpec(testing::HeifCaseBlock(ByteOrder::Big));
    if (gathered) heif.items[1].cuts = {7, 50};
    const Bytes photo = testing::BuildHeif(heif);
    VectorSource counting(photo);
    ExifInfo reference;
    ASSERT_EQ(ParsePhotoExif(counting, reference), ExifOk);
    for (std::uint64_t failAt = 1; failAt <= counting.Calls(); ++failAt) {
      SCOPED_TRACE(std::to_string(failAt) + (gathered ? " gathered" : " in place"));
      VectorSource source(photo);
      source.FailFromCall(failAt);
      ExifInfo info;
      info.make = "sentinel";
      EXPECT_EQ(ParsePhotoExif(source, info), ExifMalformed);
      EXPECT_NE(info.make, "sentinel");
    }
  }
}

// An item of several extents is copied into one block, up to a bound; past it the parse ends
// and the source is told that memory ran out, as for a value too large. An item of one extent
// is read in place whatever its size.
TEST(HeifByteSource, ItemGatheredPastItsBoundIsOutOfMemory) {
  const Bytes data = testing::ExifItemData(
      testing::BuildExifBlock(testing::HeifCaseBlock(ByteOrder::Little)), ExifItemForm::Identifier);
  const std::uint64_t bound = exif_detail::kLargestGatheredItem;
  const struct {
    const char* name;
    std::uint64_t size;
    bool cut;
    ExifStatus status;
    int outOfMemory;
  } rows[] = {
      {"at the bound", bound, true, ExifOk, 0},
      {"a byte past it", bound + 1, true, ExifMalformed, 1},
      {"one extent past it", bound + 1, false, ExifOk, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HeifSpec heif = testing::HeifPhotoSpec(testing::HeifCaseBlock(ByteOrder::Little));
    heif.items[1].data = data;
    heif.items[1].data.resize(row.size, 0);
    if (row.cut) heif.items[1].cuts = {100};
    const Bytes photo = testing::BuildHeif(heif);
    VectorSource source(photo);
    ExifInfo info;
    EXPECT_EQ(ParsePhotoExif(source, info), row.status);
    EXPECT_EQ(source.OutOfMemoryCount(), row.outOfMemory);
    ExifInfo fromBuffer;
    EXPECT_EQ(Parse(photo, fromBuffer), row.status);
    if (row.status == ExifOk) {
      EXPECT_EQ(info.gpsLatitude, 48.858216666666664);
    }
  }
}

}  // namespace
}  // namespace velquist
