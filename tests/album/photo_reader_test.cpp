// SPDX-License-Identifier: MIT
#include "album/photo_reader.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "album/photo_file.h"
#include "exif/exif.h"
#include "platform/paths.h"
#include "tests/support/exif_builder.h"
#include "tests/support/heif_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"

namespace velquist {
namespace {

using testing::Ascii;
using testing::AsciiBytes;
using testing::ByteOrder;
using testing::Bytes;
using testing::ExifBlockSpec;
using testing::IfdSpec;
using testing::JpegSpec;
using testing::Rationals;
using testing::RationalValue;

namespace fs = std::filesystem;
using velquist::testing::TempFolder;

// The text has 19 characters, and the array's closing zero makes 20 bytes, the count EXIF gives a
// date. Two capture-time cases below pass the array with a length of 20 to put that zero into the
// stored value.
constexpr char kTaken[] = "2019:05:01 12:00:00";

// Truncates whatever the path held, so tests that write several photos to one path get exactly the
// new bytes each time. ASSERT_TRUE returns from this helper alone: the calling test records the
// failure and goes on.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

IfdSpec Ifd(std::vector<testing::EntrySpec> entries) {
  IfdSpec ifd;
  ifd.entries = std::move(entries);
  return ifd;
}

// A camera's EXIF block: make and model, capture time, and a position given as the rationals
// the GPS IFD stores.
ExifBlockSpec CameraExif(std::string_view latitudeRef, std::vector<RationalValue> latitude,
                         std::string_view longitudeRef, std::vector<RationalValue> longitude,
                         ByteOrder order = ByteOrder::Little) {
  ExifBlockSpec exif;
  exif.order = order;
  exif.ifd0.entries = {Ascii(testing::kTagMake, "Maker"), Ascii(testing::kTagModel, "Model 7")};
  exif.exifIfd = Ifd({Ascii(testing::kTagDateTimeOriginal, kTaken)});
  // Rationals in the GPS IFD are unsigned, so the hemisphere is carried by the reference letter:
  // the same numbers with "S" and "W" must come out negative. PhotoFacing appends its direction
  // entries to these four.
  exif.gpsIfd =
      Ifd({Ascii(testing::kGpsLatitudeRef, latitudeRef), Rationals(testing::kGpsLatitude, latitude),
           Ascii(testing::kGpsLongitudeRef, longitudeRef),
           Rationals(testing::kGpsLongitude, longitude)});
  return exif;
}

// Degrees, minutes and seconds as numerator and denominator. 48 + 51/60 + 24/3600 is
// 48.8566666666667, the latitude text most cases expect.
const std::vector<RationalValue> kEiffelLatitude = {{48, 1}, {51, 1}, {24, 1}};
// The seconds are 4032/100 = 40.32, so a denominator other than 1 has to be honoured: 2 + 17/60 +
// 40.32/3600 is 2.29453333333333.
const std::vector<RationalValue> kEiffelLongitude = {{2, 1}, {17, 1}, {4032, 100}};

Bytes Photo(const ExifBlockSpec& exif) {
  JpegSpec jpeg;
  jpeg.exif = exif;
  jpeg.body = testing::MinimalJpegBody();
  return testing::BuildJpeg(jpeg);
}

Bytes EiffelPhoto(ByteOrder order = ByteOrder::Little) {
  return Photo(CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude, order));
}

// Replaces the whole Exif IFD with the one entry given, so the capture time can be stored with odd
// zero bytes or lengths while make, model and position stay those of EiffelPhoto.
Bytes PhotoTakenAt(testing::EntrySpec dateTimeOriginal) {
  ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
  exif.exifIfd = Ifd({std::move(dateTimeOriginal)});
  return Photo(exif);
}

// A pseudo-random scan body of `size` bytes in which every FF is stuffed (FF 00), so that it
// holds no marker.
Bytes ScanBody(std::size_t size, std::uint32_t seed) {
  Bytes body;
  body.reserve(size);
  std::uint32_t state = seed;
  // A linear congruential generator that wraps modulo 2^32, so one seed gives the same bytes on
  // every run and platform. The size must be at least 1, because the last byte is looked at after
  // the loop.
  while (body.size() < size) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator with a power-of-two modulus repeat
    // after very few steps.
    const auto byte = static_cast<std::uint8_t>(state >> 24);
    body.push_back(byte);
    // The second test keeps the body at exactly the size asked for: when FF lands on the last
    // position there is no room left for its zero.
    if (byte == 0xFF && body.size() < size) {
      body.push_back(0x00);
    }
  }
  // An FF left unstuffed at the end would join with the byte that follows the body, such as the FF
  // of an end marker, and could be taken for a marker itself. It becomes zero instead.
  if (body.back() == 0xFF) {
    body.back() = 0x00;
  }
  return body;
}

// --- Result codes and texts ------------------------------------------------------------------

struct ReaderCase {
  const char* name;
  // A function rather than the bytes, so that each photo is built when its own test runs and not
  // while the table is initialised.
  std::function<Bytes()> photo;
  int code;
  // The three expected texts count for rows with PhotoReadOk. Failing rows leave them empty, and
  // the test then checks that the caller's texts were not touched.
  const char* latitude;
  const char* longitude;
  const char* captureTime;
};

// GoogleTest finds this overload by the argument's type and prints the row's name; without it, a
// failing row would be shown as a dump of the struct's bytes.
void PrintTo(const ReaderCase& row, std::ostream* out) { *out << row.name; }

class PhotoReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(PhotoReaderCases, GivesCodeAndTexts) {
  const ReaderCase& row = GetParam();
  TempFolder dir;
  // The HEIF, AVIF and TIFF rows are written under this .jpg name too, so the format has to be
  // told from the content and not from the extension.
  const fs::path path = dir.path() / "photo.jpg";
  WriteFile(path, row.photo());

  // The four texts start with a value no photo here gives. A successful read must replace the
  // position and time, and a failed read must leave all four as they were, with nothing half
  // filled in.
  PhotoTexts texts{"before", "before", "before", "before"};
  EXPECT_EQ(PhotoReader(path, texts), row.code);
  if (row.code == PhotoReadOk) {
    EXPECT_EQ(texts.latitudeText, row.latitude);
    EXPECT_EQ(texts.longitudeText, row.longitude);
    EXPECT_EQ(texts.captureTimeText, row.captureTime);
  } else {
    EXPECT_EQ(texts.latitudeText, "before");
    EXPECT_EQ(texts.longitudeText, "before");
    EXPECT_EQ(texts.captureTimeText, "before");
    EXPECT_EQ(texts.thumbnail, "before");
  }
}

const ReaderCase kReaderCases[] = {
    {"EmptyFile", [] { return Bytes{}; }, PhotoParseFailed, "", "", ""},
    {"LittleEndianTiff",
     [] {
       // A TIFF structure with no JPEG or HEIF container around it is a parse failure, although
       // the same kind of structure is what an EXIF block holds. The next row says the same for
       // the other byte order.
       return Bytes{0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9};
     },
     PhotoParseFailed, "", "", ""},
    {"BigEndianTiff",
     [] {
       return Bytes{0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9};
     },
     PhotoParseFailed, "", "", ""},
    {"JpegWithoutExif", [] { return testing::MinimalJpeg(); }, PhotoParseFailed, "", "", ""},
    {"App1LengthBelowSixteen",
     [] {
       JpegSpec jpeg;
       jpeg.exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
       // The length of an APP1 segment counts its own 2 bytes, then come 6 bytes of Exif
       // identifier and 8 of TIFF header: 16 in all. With 15 declared, the header does not fit,
       // even though its bytes are present in the file.
       jpeg.app1Length = 15;
       jpeg.body = testing::MinimalJpegBody();
       return testing::BuildJpeg(jpeg);
     },
     PhotoParseFailed, "", "", ""},
    {"NoGpsIfd",
     [] {
       ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
       // A photo without a position is still a successful read. Its texts are "0" and "0", the
       // same as for a photo taken at zero degrees, so a caller cannot tell the two apart by these
       // texts.
       exif.gpsIfd.reset();
       return Photo(exif);
     },
     PhotoReadOk, "0", "0", kTaken},
    {"NorthEast", [] { return EiffelPhoto(); }, PhotoReadOk, "48.8566666666667", "2.29453333333333",
     kTaken},
    {"NorthEastBigEndian", [] { return EiffelPhoto(ByteOrder::Big); }, PhotoReadOk,
     "48.8566666666667", "2.29453333333333", kTaken},
    {"SouthWest", [] { return Photo(CameraExif("S", kEiffelLatitude, "W", kEiffelLongitude)); },
     PhotoReadOk, "-48.8566666666667", "-2.29453333333333", kTaken},
    {"ThreeHundredthsOfASecondNorth",
     [] {
       // 3/100 of a second is 0.03/3600 = 0.00000833 degrees. This fixes the form of very small
       // numbers: 15 significant digits, a capital E and an exponent without padding. The
       // longitude of exactly zero is plain "0".
       return Photo(CameraExif("N", {{0, 1}, {0, 1}, {3, 100}}, "E", {{0, 1}, {0, 1}, {0, 1}}));
     },
     PhotoReadOk, "8.33333333333333E-6", "0", kTaken},
    {"CaptureTimeWithOneZeroByte",
     [] {
       // The braces build a string from a pointer and a length, which keeps the closing zero: 19
       // characters and one zero byte.
       return PhotoTakenAt(AsciiBytes(testing::kTagDateTimeOriginal, {kTaken, 20}));
     },
     PhotoReadOk, "48.8566666666667", "2.29453333333333", kTaken},
    {"CaptureTimeWithTwoZeroBytes",
     [] {
       // One zero byte more than the usual count, 21 in all. The text must be the same 19
       // characters, with no zero byte left at its end.
       return PhotoTakenAt(
           AsciiBytes(testing::kTagDateTimeOriginal, std::string(kTaken, 20) + '\0'));
     },
     PhotoReadOk, "48.8566666666667", "2.29453333333333", kTaken},
    {"CaptureTimeWithBytesAfterAZero",
     [] {
       // 7 characters, a zero and 4 more characters make the 12 bytes. The text ends at the first
       // zero, so "junk" is dropped and the shortened date is passed on without being checked as a
       // date.
       return PhotoTakenAt(AsciiBytes(testing::kTagDateTimeOriginal, {"2019:05\0junk", 12}));
     },
     PhotoReadOk, "48.8566666666667", "2.29453333333333", "2019:05"},
    {"NoCaptureTime",
     [] {
       ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
       // Without an Exif IFD there is no capture time. The read still succeeds and gives an empty
       // text, which replaces the "before" the test put there.
       exif.exifIfd.reset();
       return Photo(exif);
     },
     PhotoReadOk, "48.8566666666667", "2.29453333333333", ""},
    // HEIF and AVIF files carrying the same block read as the JPEG does.
    {"Heif",
     [] { return testing::HeifPhoto(CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude)); },
     PhotoReadOk, "48.8566666666667", "2.29453333333333", kTaken},
    {"AvifBigEndianInIdat",
     [] {
       // One row joins several variations on the plain HEIF case: big-endian values, southern and
       // western signs, the other form of the Exif item, AVIF brands, and the item's bytes kept in
       // the idat box.
       testing::HeifSpec heif = testing::HeifPhotoSpec(
           CameraExif("S", kEiffelLatitude, "W", kEiffelLongitude, ByteOrder::Big),
           testing::ExifItemForm::Bare);
       heif.majorBrand = "avif";
       heif.compatibleBrands = {"avif", "mif1"};
       heif.items[1].inIdat = true;
       return testing::BuildHeif(heif);
     },
     PhotoReadOk, "-48.8566666666667", "-2.29453333333333", kTaken},
    {"HeifWithoutExifItem",
     [] {
       testing::HeifSpec heif =
           testing::HeifPhotoSpec(CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude));
       // The Exif item is the last of the spec's items, after the image. The references are
       // cleared with it so that none is left naming an item that is gone.
       heif.items.pop_back();
       heif.references.clear();
       return testing::BuildHeif(heif);
     },
     PhotoParseFailed, "", "", ""},
    {"HeifWithExtentPastTheFileEnd",
     [] {
       testing::HeifSpec heif =
           testing::HeifPhotoSpec(CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude));
       // The declared extent of 1 MiB is far longer than the file. That is a fault in the file's
       // structure, so the code is PhotoParseFailed and not PhotoReadFailed, which stands for
       // reads that fail or cost too much memory.
       heif.items[1].extentLength = 1 << 20;
       return testing::BuildHeif(heif);
     },
     PhotoParseFailed, "", "", ""},
};

// The row names become parts of the test names, so they must be unique and made of letters, digits
// and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Photos, PhotoReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const auto& row) { return std::string(row.param.name); });

// --- How the page is to turn the photo's thumbnail --------------------------------------------

Bytes PhotoWithIfd0(std::vector<testing::EntrySpec> entries) {
  // The entries go behind make and model. The orientation tag has a higher number than both, so
  // the IFD keeps the ascending tag order TIFF asks for.
  ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
  for (auto& entry : entries) exif.ifd0.entries.push_back(std::move(entry));
  return Photo(exif);
}

TEST(PhotoReaderOrientation, EachOrientationTheTagNamesIsKept) {
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    // A SHORT lies in the first two bytes of the entry's four-byte value field, in the block's
    // byte order. Read in the wrong order, orientation 1 would come out as 256, so both orders are
    // tried for each value.
    for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
      SCOPED_TRACE(orientation);
      ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude, order);
      exif.ifd0.entries.push_back(testing::Shorts(testing::kTagOrientation, {orientation}));
      TempFolder dir;
      WriteFile(dir.path() / "photo.jpg", Photo(exif));
      PhotoTexts texts;
      ASSERT_EQ(PhotoReader(dir.path() / "photo.jpg", texts), PhotoReadOk);
      EXPECT_EQ(texts.orientation, orientation);
    }
  }
}

// Zero, nine and 65535 lie outside the range 1 to 8 that EXIF defines, and must give 1 just as a
// missing tag does, without failing the read.
TEST(PhotoReaderOrientation, NoneThatCanBeUsedIsUpright) {
  const struct {
    const char* name;
    std::function<Bytes()> photo;
  } rows[] = {
      {"NoTag", [] { return EiffelPhoto(); }},
      {"Zero", [] { return PhotoWithIfd0({testing::Shorts(testing::kTagOrientation, {0})}); }},
      {"Nine", [] { return PhotoWithIfd0({testing::Shorts(testing::kTagOrientation, {9})}); }},
      {"Largest",
       [] { return PhotoWithIfd0({testing::Shorts(testing::kTagOrientation, {0xFFFF})}); }},
      // The tag is a SHORT; a LONG of the same number is not read.
      {"Long", [] { return PhotoWithIfd0({testing::Longs(testing::kTagOrientation, {6})}); }},
      // A HEIF photo's thumbnail is made upright from its image's own turn, and browsers turn
      // the photo itself by that turn, never by the EXIF tag.
      {"HeifWithTheTag",
       [] {
         ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
         exif.ifd0.entries.push_back(testing::Shorts(testing::kTagOrientation, {6}));
         return testing::HeifPhoto(exif);
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    WriteFile(dir.path() / "photo", row.photo());
    PhotoTexts texts;
    // Starts at a valid value other than 1, so the test shows that the reader writes 1 itself.
    // With a fresh PhotoTexts, a reader that left the field alone could pass.
    texts.orientation = 7;
    ASSERT_EQ(PhotoReader(dir.path() / "photo", texts), PhotoReadOk);
    EXPECT_EQ(texts.orientation, 1);
  }
}

// --- The direction the camera faced, as the page gets it ---------------------------------------

Bytes PhotoFacing(std::vector<testing::EntrySpec> entries) {
  ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
  // The gpsIfd is optional and is dereferenced here without a check, which relies on CameraExif
  // having filled it.
  for (auto& entry : entries) exif.gpsIfd->entries.push_back(std::move(entry));
  return Photo(exif);
}

TEST(PhotoReaderDirection, DegreesAndNorthOrNothing) {
  const auto ref = [](const char* letter) { return Ascii(testing::kGpsImgDirectionRef, letter); };
  const auto degrees = [](std::uint32_t numerator, std::uint32_t denominator) {
    return Rationals(testing::kGpsImgDirection, {{numerator, denominator}});
  };
  // An empty degrees text goes together with north 0 and means no direction. 12345/100 gives
  // "123.45"; 725 is brought below a full circle by taking off 2 × 360, which leaves "5". A
  // reference letter other than T or M drops the direction, as does a zero denominator.
  const struct {
    const char* name;
    std::vector<testing::EntrySpec> entries;
    const char* degrees;
    char north;
  } rows[] = {
      {"TrueNorth", {ref("T"), degrees(12345, 100)}, "123.45", 'T'},
      {"MagneticNorth", {ref("M"), degrees(90, 1)}, "90", 'M'},
      // EXIF's default reference is true north.
      {"NoReference", {degrees(270, 1)}, "270", 'T'},
      {"FullCircleAndMore", {ref("T"), degrees(725, 1)}, "5", 'T'},
      {"UnknownReference", {ref("X"), degrees(90, 1)}, "", 0},
      {"ZeroDenominator", {ref("T"), degrees(90, 0)}, "", 0},
      {"ReferenceOnly", {ref("M")}, "", 0},
      {"None", {}, "", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    WriteFile(dir.path() / "photo.jpg", PhotoFacing(row.entries));
    PhotoTexts texts;
    // Both fields start with values that no row expects, so rows without a direction show that the
    // reader clears them. A caller reusing one PhotoTexts therefore does not carry a direction
    // over from the photo before.
    texts.directionDegrees = "before";
    texts.directionNorth = 'Q';
    ASSERT_EQ(PhotoReader(dir.path() / "photo.jpg", texts), PhotoReadOk);
    EXPECT_EQ(texts.directionDegrees, row.degrees);
    EXPECT_EQ(texts.directionNorth, row.north);
    // The position is read as it always was.
    EXPECT_EQ(texts.latitudeText, "48.8566666666667");
    EXPECT_EQ(texts.longitudeText, "2.29453333333333");
  }
}

// The samples of tests/exif/samples, made by heif-enc from a JPEG with the fixture writer's
// EXIF block (tests/support/make_heif_samples.cpp): real files, with the boxes, grids and
// thumbnails an encoder writes.
TEST(PhotoReaderHeifSamples, GiveTheTextsOfTheirExifBlocks) {
  const struct {
    const char* file;
    const char* latitude;
    const char* longitude;
    const char* captureTime;
    bool thumbnail;  // a thumbnail image, made into a JPEG where the system decodes it
  } rows[] = {
      {"harbour.heic", "38.70775", "-9.13651944444444", "2023:05:14 09:12:05", false},
      {"harbour-big-endian.avif", "-33.8567833333333", "151.215297222222", "2019:12:31 23:59:59",
       false},
      {"with-thumbnail.heic", "48.8582222222222", "2.2945", "2021:06:01 10:00:00", true},
      {"no-position.heic", "0", "0", "2023:05:14 13:05:00", false},
      {"with-thumbnail.avif", "35.6585805555556", "139.745433333333", "2020:03:21 06:30:00", true},
      {"turned-right.heic", "41.3858305555556", "2.17693888888889", "2022:08:02 18:30:00", true},
      {"mirrored.heic", "41.3858305555556", "2.17693888888889", "2022:08:02 18:31:00", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    PhotoTexts texts;
    // The samples are read in place from the source tree, so this test needs the sources at run
    // time and must not write to these paths.
    ASSERT_EQ(PhotoReader(testing::SourceDir() / "tests" / "exif" / "samples" / row.file, texts),
              PhotoReadOk);
    EXPECT_EQ(texts.latitudeText, row.latitude);
    EXPECT_EQ(texts.longitudeText, row.longitude);
    EXPECT_EQ(texts.captureTimeText, row.captureTime);
    // WIC decodes HEIF only with the system's HEIF extension, which wine has not.
#ifdef _WIN32
    const bool decoded = false;
#else
    const bool decoded = row.thumbnail;
#endif
    if (decoded) {
      // FF D8 is the start-of-image marker of a JPEG. On an empty thumbnail, substr gives an empty
      // string and the comparison fails with a message instead of throwing.
      EXPECT_EQ(texts.thumbnail.substr(0, 2), "\xFF\xD8");
    } else {
      EXPECT_EQ(texts.thumbnail, "");
    }
    // A second read of the same file with thumbnails switched off: position and time must be
    // unaffected, and the thumbnail must be empty on every platform, including those that can
    // decode it.
    PhotoReadSettings noThumbnails;
    noThumbnails.heifThumbnails = false;
    PhotoTexts withoutThumbnail;
    ASSERT_EQ(PhotoReader(testing::SourceDir() / "tests" / "exif" / "samples" / row.file,
                          withoutThumbnail, noThumbnails),
              PhotoReadOk);
    EXPECT_EQ(withoutThumbnail.latitudeText, row.latitude);
    EXPECT_EQ(withoutThumbnail.captureTimeText, row.captureTime);
    EXPECT_EQ(withoutThumbnail.thumbnail, "");
  }
}

// A thumbnail image that cannot be decoded costs the photo its thumbnail, never its texts.
TEST(PhotoReaderHeifSamples, DamagedThumbnailImageLeavesTheTexts) {
  std::ifstream in(testing::SourceDir() / "tests" / "exif" / "samples" / "turned-right.heic",
                   std::ios::binary);
  // A sample that cannot be opened leaves this string empty. The searches below then find nothing,
  // and their assertions stop the test before any byte is changed.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // mdat holds the coded images, then the Exif item (its offset field, then the TIFF header):
  // every coded byte is zeroed, the boxes and the Exif item are left.
  const std::size_t mdat = bytes.find("mdat");
  // The length of 4 keeps the zero byte that a plain literal would lose. The search runs from the
  // end because the Exif item lies behind the coded images, where the same bytes might turn up by
  // chance.
  const std::size_t exif = bytes.rfind(std::string("II*\0", 4));
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_NE(exif, std::string::npos);
  // Guards the fill below, which runs from mdat + 4 (behind the box's four letters) to exif - 4
  // (before the item's offset field). Only when exif is greater than mdat + 8 is that range not
  // empty and not reversed.
  ASSERT_GT(exif, mdat + 8);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(mdat + 4),
            bytes.begin() + static_cast<std::ptrdiff_t>(exif - 4), '\0');
  TempFolder dir;
  const fs::path path = dir.path() / "damaged.heic";
  WriteFile(path, Bytes(bytes.begin(), bytes.end()));
  PhotoTexts texts;
  ASSERT_EQ(PhotoReader(path, texts), PhotoReadOk);
  EXPECT_EQ(texts.latitudeText, "41.3858305555556");
  EXPECT_EQ(texts.longitudeText, "2.17693888888889");
  EXPECT_EQ(texts.captureTimeText, "2022:08:02 18:30:00");
  EXPECT_EQ(texts.thumbnail, "");
}

// An Exif item of several extents is copied into one block of bounded size; one past the bound
// is reported as a value too large for memory is, as a read failure.
TEST(PhotoReaderHeifSamples, ItemTooLargeToGatherIsAReadFailure) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "two extents" : "one extent");
    testing::HeifSpec heif =
        testing::HeifPhotoSpec(CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude));
    // The block is padded with zeros to 16 MiB plus one byte, 16777217. The padding lies behind
    // the TIFF structure, so the values still read correctly and the size is the one thing that
    // differs from a normal photo.
    heif.items[1].data.resize((16u << 20) + 1, 0);
    // A cut at byte 100 stores the same item as two extents. The row without a cut shows that size
    // alone is no failure: an item in one piece need not be gathered into a block.
    if (cut) heif.items[1].cuts = {100};
    TempFolder dir;
    const fs::path path = dir.path() / "large.heic";
    WriteFile(path, testing::BuildHeif(heif));
    PhotoTexts texts;
    EXPECT_EQ(PhotoReader(path, texts), cut ? PhotoReadFailed : PhotoReadOk);
  }
}

// --- What the path names ---------------------------------------------------------------------

TEST(PhotoReaderPaths, NothingThatIsNotARegularFileIsOpened) {
  // Each row must be refused before its content is read. The endless device would otherwise supply
  // bytes without end, and the empty one would look like an empty file and give PhotoParseFailed
  // instead.
  TempFolder dir;
  fs::create_directory(dir.path() / "folder.jpg");
  const struct {
    const char* name;
    fs::path path;
  } rows[] = {
      {"missing file", dir.path() / "missing.jpg"},
      {"empty path", fs::path()},
      {"folder", dir.path() / "folder.jpg"},
#ifdef _WIN32
      // Device names, in any folder and with any extension.
      {"null device", "NUL"},
      {"console", dir.path() / "CON"},
      {"console with an extension", dir.path() / "con.jpg"},
      {"serial port", dir.path() / "COM1.jpg"},
      {"printer port", "LPT1"},
#else
      {"endless device", "/dev/zero"},
      {"empty device", "/dev/null"},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PhotoTexts texts;
    EXPECT_EQ(PhotoReader(row.path, texts), PhotoOpenFailed);
    EXPECT_TRUE(texts.latitudeText.empty() && texts.longitudeText.empty() &&
                texts.captureTimeText.empty());
  }
}

#ifdef _WIN32
// A serial port or the console given as a photo fails at once: the device is never opened.
TEST(PhotoReaderPaths, DeviceNameIsRejectedWithoutWaiting) {
  TempFolder dir;
  // The reads run on a second thread so that a blocked open shows up as a timeout. The task
  // gathers each path that was not refused into one string, so a single failure names them all.
  auto result = std::async(std::launch::async, [&] {
    std::string notRefused;
    for (const fs::path& path : {fs::path("COM1"), dir.path() / "COM2", fs::path("CONIN$"),
                                 fs::path("AUX.jpg"), fs::path("\\\\.\\COM1")}) {
      PhotoTexts texts;
      const int code = PhotoReader(path, texts);
      if (code != PhotoOpenFailed) notRefused += PathText(path) + " " + std::to_string(code) + "; ";
    }
    return notRefused;
  });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "the reader waited for a device";
  EXPECT_EQ(result.get(), "");
}

// Every script, emoji included: the name reaches the system as UTF-16, whole.
TEST(PhotoReaderPaths, NameInAnyScriptIsOpened) {
  TempFolder dir;
  // The names are given as UTF-8 and turned into a path by PathFromText. The last one holds a
  // four-byte character, which takes two UTF-16 units, so a conversion that handles one unit per
  // character would break it.
  for (const char* name : {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0.jpg",
                           "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.jpg",
                           "\xE6\x9D\xB1\xE4\xBA\xAC \xE5\x86\x99\xE7\x9C\x9F.jpg",
                           "caf\xC3\xA9 \xF0\x9F\x93\xB7.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path path = dir.path() / PathFromText(name);
    WriteFile(path, EiffelPhoto());
    PhotoTexts texts;
    ASSERT_EQ(PhotoReader(path, texts), PhotoReadOk);
    EXPECT_EQ(texts.latitudeText, "48.8566666666667");
  }
}
#else
TEST(PhotoReaderPaths, PipeIsRejectedWithoutWaitingForAWriter) {
  TempFolder dir;
  const fs::path fifo = dir.path() / "pipe.jpg";
  // Opening a pipe for reading blocks until some process opens it for writing, and here none does.
  // The reader has to find out that this is no regular file without waiting in open.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  auto result = std::async(std::launch::async, [&] {
    PhotoTexts texts;
    return PhotoReader(fifo, texts);
  });
  // The destructor of a future from std::async waits for its task, so returning with the reader
  // still blocked would hang the test run. Opening the writing end frees it first; O_NONBLOCK
  // makes that open fail at once if no reader is there.
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Release the reader stuck in open() so that the test ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ADD_FAILURE() << "the reader waited for a writer on a pipe";
    result.wait();
    if (writer >= 0) ::close(writer);
    return;
  }
  EXPECT_EQ(result.get(), PhotoOpenFailed);
}

TEST(PhotoReaderPaths, NameThatIsNotUtf8IsOpenedAsItsBytes) {
  TempFolder dir;
  // Latin-1 bytes, an invalid UTF-8 sequence and a valid multi-byte character side by side.
  const fs::path path = dir.path() / std::string("Caf\xE9-\xFF\xFE-\xC3\xA9t\xC3\xA9.jpg");
  WriteFile(path, EiffelPhoto());
  // Checks that the file system kept the name as given, so that a failure below is the reader's
  // and not the fixture's.
  ASSERT_TRUE(fs::exists(path));

  PhotoTexts texts;
  ASSERT_EQ(PhotoReader(path, texts), PhotoReadOk);
  EXPECT_EQ(texts.latitudeText, "48.8566666666667");

  // A name one byte away names no file.
  const fs::path near = dir.path() / std::string("Caf\xE9-\xFF\xFF-\xC3\xA9t\xC3\xA9.jpg");
  // The two names differ in one byte, and both variants are invalid UTF-8. A conversion that put
  // the same replacement character for each invalid byte would make them equal and open the wrong
  // file.
  EXPECT_EQ(PhotoReader(near, texts), PhotoOpenFailed);
}
#endif

// --- Large files -----------------------------------------------------------------------------

// A sparse file of `size` bytes: the photo at the start, zeros (taking no disk space), and an
// end-of-image marker in the last two bytes. False when the file system cannot hold it.
bool WriteSparsePhoto(const fs::path& path, const Bytes& photo, std::uint64_t size) {
#ifdef _WIN32
  WriteFile(path, photo);
  std::error_code error;
  fs::resize_file(path, size, error);
  if (error) return false;
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  // The marker goes into the last two bytes, after the file has its full length. The size must
  // therefore be larger than the photo, or the resize and this write would damage it.
  file.seekp(static_cast<std::streamoff>(size - 2));
  file.write("\xFF\xD9", 2);
  return static_cast<bool>(file);
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::uint8_t eoi[] = {0xFF, 0xD9};
  // The steps stop at the first that fails: the photo, then the length, then the marker at the far
  // end. The file is closed on either outcome, and the caller skips its test when this gives
  // false.
  const bool ok =
      ::pwrite(fd, photo.data(), photo.size(), 0) == static_cast<ssize_t>(photo.size()) &&
      ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
      ::pwrite(fd, eoi, 2, static_cast<off_t>(size - 2)) == 2;
  ::close(fd);
  return ok;
#endif
}

// Parses the photo at `path` through a PhotoFile, as PhotoReader does; what the parse cost in
// bytes read.
std::uint64_t BytesReadByParse(const fs::path& path) {
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns one. A failed open is recorded and the parse goes on.
  PhotoFile file;
  EXPECT_EQ(file.Open(path), PhotoReadOk);
  ExifInfo info;
  EXPECT_EQ(ParseJpegExif(file, info), ExifOk);
  return file.BytesRead();
}

TEST(PhotoReaderLargeFiles, ThreeGigabytePhotoIsReadFromItsEnds) {
  TempFolder dir;
  const fs::path path = dir.path() / "huge.jpg";
  // 3221225472 bytes: more than a signed 32-bit offset can hold, but within an unsigned 32-bit
  // length. The next test goes past that second bound.
  const std::uint64_t size = 3ull << 30;
  if (!WriteSparsePhoto(path, EiffelPhoto(), size)) {
    GTEST_SKIP() << "no sparse file of " << size << " bytes here";
  }
  PhotoTexts texts;
  ASSERT_EQ(PhotoReader(path, texts), PhotoReadOk);
  EXPECT_EQ(texts.latitudeText, "48.8566666666667");
  EXPECT_EQ(texts.longitudeText, "2.29453333333333");
  EXPECT_EQ(texts.captureTimeText, kTaken);
  // PhotoReader does not tell what it read, so the photo is parsed once more through a PhotoFile
  // to count the bytes. The zeros in between must cost nothing.
  EXPECT_LE(BytesReadByParse(path), PhotoFile::HeadBytes + PhotoFile::TailBytes);
}

TEST(PhotoReaderLargeFiles, FileBeyondThe32BitLengthCannotBeReadWhole) {
  TempFolder dir;
  const fs::path path = dir.path() / "too-big.jpg";
  // Cut down to 32 bits this length would be 4096, which would look like a small, ordinary file.
  // The reader must refuse it instead, although the EXIF block at its start is complete.
  const std::uint64_t size = (4ull << 30) + 4096;
  if (!WriteSparsePhoto(path, EiffelPhoto(), size)) {
    GTEST_SKIP() << "no sparse file of " << size << " bytes here";
  }
  PhotoTexts texts;
  EXPECT_EQ(PhotoReader(path, texts), PhotoReadFailed);
  EXPECT_TRUE(texts.latitudeText.empty());
}

// A crafted photo can declare one value of up to 4 GiB anywhere in a large file; reading it
// whole would take as much memory. Past PhotoFile::MemoryLimit the photo is a read failure;
// below it, it reads as any other photo.
TEST(PhotoReaderLargeFiles, ValueNeedingMoreThanTheMemoryLimitIsAReadFailure) {
  constexpr std::uint32_t ValueOffset = 1u << 20;  // past the head: read with the window
  const struct {
    const char* name;
    std::uint64_t count;
    int code;
  } rows[] = {
      {"32 MiB", 32u << 20, PhotoReadOk},
      {"just below the limit with head and tail", PhotoFile::MemoryLimit - (128u << 10),
       PhotoReadOk},
      {"the limit itself", PhotoFile::MemoryLimit, PhotoReadFailed},
      {"1 GiB", 1u << 30, PhotoReadFailed},
  };
  TempFolder dir;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
    // The make entry is written with its count and offset as given, with no value stored by the
    // builder. It replaces the other entries of the first IFD, so this is the one large value
    // there.
    exif.ifd0.entries = {testing::FieldEntry(testing::kTagMake, testing::kTypeAscii,
                                             static_cast<std::uint32_t>(row.count), ValueOffset)};
    const fs::path path = dir.path() / "crafted.jpg";
    // The file is made 1 MiB longer than the end of the value. Offsets count from the TIFF header,
    // a few bytes into the file, so the value lies wholly inside it and a failure comes from the
    // memory limit, not from a range past the end.
    if (!WriteSparsePhoto(path, Photo(exif), ValueOffset + row.count + (1u << 20))) {
      GTEST_SKIP() << "no sparse file of " << row.count << " bytes here";
    }
    PhotoTexts texts;
    ASSERT_EQ(PhotoReader(path, texts), row.code);
    if (row.code == PhotoReadOk) {
      EXPECT_EQ(texts.latitudeText, "48.8566666666667");
      // Without this a reader that skipped large values would pass the rows below the limit too.
      EXPECT_GE(BytesReadByParse(path), row.count) << "the value was read";
    }
  }
}

// --- The file source against the whole file in memory ----------------------------------------

std::string Describe(const ExifInfo& i) {
  // Puts every compared field into one string, so that two parses are checked by one comparison
  // and a difference shows with its name. A field added to ExifInfo has to be added here as well,
  // or differences in it go unnoticed.
  std::ostringstream out;
  // Hexadecimal output shows each floating-point value exactly; the default six digits would hide
  // small differences. Comparing text also lets two NaN values match, which == would not.
  out << std::hexfloat;
  // The int{} conversions make reference and flash fields print as numbers. A missing image
  // direction is shown as -1, which an unsigned EXIF rational cannot give.
  out << "littleEndian=" << i.littleEndian << " imageDescription=" << i.imageDescription
      << " make=" << i.make << " model=" << i.model << " orientation=" << i.orientation
      << " bitsPerSample=" << i.bitsPerSample << " software=" << i.software
      << " dateTime=" << i.dateTime << " dateTimeOriginal=" << i.dateTimeOriginal
      << " dateTimeDigitized=" << i.dateTimeDigitized
      << " subSecTimeOriginal=" << i.subSecTimeOriginal << " copyright=" << i.copyright
      << " exposureTime=" << i.exposureTime << " fNumber=" << i.fNumber
      << " exposureProgram=" << i.exposureProgram << " isoSpeed=" << i.isoSpeed
      << " shutterSpeedValue=" << i.shutterSpeedValue << " exposureBias=" << i.exposureBias
      << " subjectDistance=" << i.subjectDistance << " focalLength=" << i.focalLength
      << " focalLength35mm=" << i.focalLength35mm << " flashFired=" << int{i.flashFired}
      << " flashReturn=" << i.flashReturn << " flashMode=" << i.flashMode
      << " meteringMode=" << i.meteringMode << " pixelWidth=" << i.pixelWidth
      << " pixelHeight=" << i.pixelHeight << " gpsLatitude=" << i.gpsLatitude
      << " gpsLongitude=" << i.gpsLongitude << " gpsAltitude=" << i.gpsAltitude
      << " gpsAltitudeRef=" << int{i.gpsAltitudeRef} << " gpsDop=" << i.gpsDop
      << " gpsLat=" << i.gpsLatDegrees << "," << i.gpsLatMinutes << "," << i.gpsLatSeconds << ","
      << int{i.gpsLatRef} << " gpsLon=" << i.gpsLonDegrees << "," << i.gpsLonMinutes << ","
      << i.gpsLonSeconds << "," << int{i.gpsLonRef}
      << " gpsImgDirection=" << i.gpsImgDirection.value_or(-1) << "," << int{i.gpsImgDirectionRef}
      << " lensFNumberAtMinFocal=" << i.lensFNumberAtMinFocal
      << " lensFNumberAtMaxFocal=" << i.lensFNumberAtMaxFocal
      << " lensMinFocalLength=" << i.lensMinFocalLength
      << " lensMaxFocalLength=" << i.lensMaxFocalLength
      << " focalPlaneXResolution=" << i.focalPlaneXResolution
      << " focalPlaneYResolution=" << i.focalPlaneYResolution
      << " focalPlaneResolutionUnit=" << i.focalPlaneResolutionUnit << " lensMake=" << i.lensMake
      << " lensModel=" << i.lensModel;
  return out.str();
}

constexpr std::uint32_t kBodyStart = 0x40000;    // beyond the cached head
constexpr std::uint32_t kFixtureBlockStart = 6;  // FF D8, FF E1 and the APP1 length come first

// A photo whose scan body reaches well past the cached head, with DateTimeOriginal and an
// unknown tag's bytes stored inside the body at the given file positions.
Bytes PhotoWithFarValues(std::uint32_t datePosition, std::uint32_t bytesPosition,
                         std::uint32_t byteCount,
                         const std::string& taken = "2020:02:29 23:59:59") {
  // TIFF offsets count from the TIFF header, which follows the 6-byte Exif identifier: 6 + 6 = 12.
  // A date at file position 263144 is therefore stored with the offset 263132.
  const std::uint32_t tiffStart = kFixtureBlockStart + 6;
  ExifBlockSpec exif = CameraExif("N", kEiffelLatitude, "W", kEiffelLongitude);
  // The date entry declares 20 bytes, but only the 19 characters are copied in below. The
  // twentieth is whatever the scan body holds there, which does not disturb the tests: both parses
  // see the same byte.
  exif.exifIfd =
      Ifd({testing::FieldEntry(testing::kTagDateTimeOriginal, testing::kTypeAscii, 20,
                               datePosition - tiffStart),
           testing::FieldEntry(0xC000, testing::kTypeByte, byteCount, bytesPosition - tiffStart)});
  JpegSpec jpeg;
  jpeg.exif = exif;
  // 6 × 0x40000 is 1572864 bytes, so positions up to nearly that value can be used for the two far
  // values.
  jpeg.body = ScanBody(kBodyStart * 6, 7);
  testing::BuiltJpeg built = testing::BuildJpegWithLayout(jpeg);
  // The offsets above were worked out before the file was built, so the block's real position is
  // checked afterwards. An exception is thrown because this function returns a value; GoogleTest
  // reports it as a failed test.
  if (built.blockOffset != kFixtureBlockStart || datePosition + 20 > built.bytes.size()) {
    throw std::logic_error("the fixture's layout changed");
  }
  std::copy(taken.begin(), taken.end(), built.bytes.begin() + datePosition);
  return built.bytes;
}

struct SourceCase {
  const char* name;
  std::function<Bytes()> photo;
};

const SourceCase kSourceCases[] = {
    {"SmallPhoto", [] { return EiffelPhoto(); }},
    {"BigEndianPhoto", [] { return EiffelPhoto(ByteOrder::Big); }},
    {"EmptyFile", [] { return Bytes{}; }},
    {"ThreeBytes",
     [] {
       return Bytes{0xFF, 0xD8, 0xFF};
     }},
    {"NoEndMarkerInALongFile",
     [] {
       Bytes bytes = EiffelPhoto();
       // Drops the two-byte end marker, then appends 300000 bytes that hold no marker. A search
       // for the end of the image has a long way to go and finds nothing.
       bytes.resize(bytes.size() - 2);
       const Bytes body = ScanBody(300000, 3);
       bytes.insert(bytes.end(), body.begin(), body.end());
       return bytes;
     }},
    {"NoApp1InALongFile",
     [] {
       Bytes bytes = {0xFF, 0xD8};
       const Bytes body = ScanBody(300000, 4);
       bytes.insert(bytes.end(), body.begin(), body.end());
       bytes.insert(bytes.end(), {0xFF, 0xD9});
       return bytes;
     }},
    {"ExifBehindLargeXmpSegments",
     [] {
       JpegSpec jpeg;
       // A JPEG segment holds less than 64 KiB, so two of them are used to move the EXIF block
       // more than 120000 bytes into the file.
       jpeg.before = {testing::XmpSegment(std::string(60000, 'x')),
                      testing::XmpSegment(std::string(60000, 'y'))};
       jpeg.exif = CameraExif("S", kEiffelLatitude, "E", kEiffelLongitude);
       jpeg.body = ScanBody(200000, 5);
       return testing::BuildJpeg(jpeg);
     }},
    {"LongTrailerAfterTheEndMarker",
     [] {
       JpegSpec jpeg;
       jpeg.exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
       jpeg.body = ScanBody(100000, 6);
       // The end marker is followed by 250000 bytes, so it is not found by looking at the last
       // bytes of the file alone.
       jpeg.trailing = ScanBody(250000, 8);
       return testing::BuildJpeg(jpeg);
     }},
    {"ValuesFarInsideTheBody",
     [] { return PhotoWithFarValues(kBodyStart + 1000, kBodyStart * 2 + 17, 5000); }},
    {"ValueAcrossAWindowBoundary",
     [] {
       // The date starts 7 bytes before a multiple of the window size, leaving 13 of its 20 bytes
       // behind it. The second value starts 3000 bytes before twice that position and is 6000
       // long, so it is split in half.
       const auto boundary = static_cast<std::uint32_t>(PhotoFile::WindowBytes * 4);
       return PhotoWithFarValues(boundary - 7, boundary * 2 - 3000, 6000);
     }},
    {"ValueLargerThanAWindow",
     [] { return PhotoWithFarValues(kBodyStart * 3, kBodyStart + 5, 3 * kBodyStart / 2); }},
    {"ValueInTheTail",
     [] { return PhotoWithFarValues(kBodyStart * 6 - 100, kBodyStart * 6 - 50000, 100); }},
};

void PrintTo(const SourceCase& row, std::ostream* out) { *out << row.name; }

class PhotoFileCases : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PhotoFileCases, ParseEqualsParseOfTheWholeFileInMemory) {
  const Bytes photo = GetParam().photo();
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  WriteFile(path, photo);

  // The parse of the bytes in memory is the reference, whatever its status: damaged and empty
  // photos count as much as good ones. An empty vector is passed as a null pointer with length 0.
  ExifInfo inMemory;
  const ExifStatus expected = ParseJpegExif(photo.empty() ? nullptr : photo.data(),
                                            static_cast<std::uint32_t>(photo.size()), inMemory);

  PhotoFile file;
  ASSERT_EQ(file.Open(path), PhotoReadOk);
  ASSERT_EQ(file.Size(), photo.size());
  ExifInfo fromFile;
  EXPECT_EQ(ParseJpegExif(file, fromFile), expected);
  // Keeps a parse that failed because of the photo's content apart from one that failed because a
  // range could not be read.
  EXPECT_FALSE(file.ReadFailed());
  EXPECT_EQ(Describe(fromFile), Describe(inMemory));
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoFileCases, ::testing::ValuesIn(kSourceCases),
                         [](const auto& row) { return std::string(row.param.name); });

// The import passes one PhotoFile from photo to photo. Nothing of one photo may show
// through in the next: every case after every other (forwards, then backwards, so that a
// large window or a long head comes before a short file and after it) parses as its bytes,
// and so does a photo that asks for the very range the one before it read, holding another
// value there.
TEST(PhotoFileTest, ReopenedForPhotoAfterPhotoParsesEachAsItsOwnBytes) {
  TempFolder dir;
  std::vector<std::pair<fs::path, Bytes>> photos;
  const auto add = [&](const std::string& name, Bytes bytes) {
    // The bytes are moved into the list first and written to disk from there. The list keeps them
    // for the comparison in both passes.
    photos.emplace_back(dir.path() / (name + ".jpg"), std::move(bytes));
    if (name != "missing") WriteFile(photos.back().first, photos.back().second);
  };
  for (const SourceCase& row : kSourceCases) add(row.name, row.photo());
  // This photo and the one after it ask for identical ranges but hold different dates. A window
  // kept from the first and recognised by its position alone would give the second the wrong date.
  add("SameRangeAnotherDate",
      PhotoWithFarValues(kBodyStart + 1000, kBodyStart * 2 + 17, 5000, "2021:03:01 00:00:01"));
  add("SameRangeFirstDate", PhotoWithFarValues(kBodyStart + 1000, kBodyStart * 2 + 17, 5000));
  // No file is written for this name. Being last, it is opened twice in a row, and the backward
  // pass then shows that a failed open leaves the PhotoFile fit for the next photo.
  add("missing", Bytes{});

  PhotoFile file;
  const auto check = [&](const std::pair<fs::path, Bytes>& photo) {
    SCOPED_TRACE(photo.first.filename().string());
    if (!fs::exists(photo.first)) {
      EXPECT_EQ(file.Open(photo.first), PhotoOpenFailed);
      return;
    }
    const Bytes& bytes = photo.second;
    ExifInfo inMemory;
    const ExifStatus expected = ParseJpegExif(bytes.empty() ? nullptr : bytes.data(),
                                              static_cast<std::uint32_t>(bytes.size()), inMemory);
    // In a lambda ASSERT_EQ returns from the lambda alone, so a photo that does not open is
    // reported and the remaining ones are still checked.
    ASSERT_EQ(file.Open(photo.first), PhotoReadOk);
    EXPECT_EQ(file.Size(), bytes.size());
    ExifInfo fromFile;
    EXPECT_EQ(ParseJpegExif(file, fromFile), expected);
    EXPECT_FALSE(file.ReadFailed());
    EXPECT_EQ(Describe(fromFile), Describe(inMemory));
  };
  for (const auto& photo : photos) check(photo);
  for (auto photo = photos.rbegin(); photo != photos.rend(); ++photo) check(*photo);
}

// Damaged EXIF structures send the parse to offsets all over the file, through the head, the
// tail and windows of every kind; the file must still parse exactly as the bytes in memory.
TEST(PhotoFileTest, DamagedPhotosParseAlikeFromFileAndMemory) {
  JpegSpec jpeg;
  jpeg.exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude, ByteOrder::Big);
  jpeg.exif->ifd0.entries.push_back(Ascii(testing::kTagSoftware, "Firmware"));
  jpeg.body = ScanBody(300'000, 13);
  const testing::BuiltJpeg original = testing::BuildJpegWithLayout(jpeg);
  // The EXIF block starts with the 6-byte identifier and layout.end counts from the TIFF header
  // behind it, so this is the file position just past the TIFF structure.
  const std::size_t structureEnd = *original.blockOffset + 6 + original.layout.end;

  TempFolder dir;
  const fs::path path = dir.path() / "damaged.jpg";
  // A fixed seed makes all 300 rounds repeatable, so the round named in a failure message can be
  // run again with the same damage.
  std::uint32_t state = 2024;
  // Gives a number from 0 to bound - 1, so the bound must not be zero. The lowest 8 bits are
  // dropped because they repeat quickly, which leaves 24 bits.
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  int roundsBeyondTheEnds = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes photo = original.bytes;
    // Bytes of the TIFF structure (offsets, counts, types) replaced at random, with a bias
    // towards high bytes so that offsets reach far into the file.
    for (std::uint32_t flips = 1 + next(4); flips > 0; --flips) {
      // The position is drawn from the TIFF structure, without the identifier in front of it,
      // because a broken identifier would end the parse before any offset was followed.
      const std::size_t at =
          *original.blockOffset + 6 +
          next(static_cast<std::uint32_t>(structureEnd - *original.blockOffset - 6));
      // Half of the replacements are 1 to 5. As the second byte of a big-endian offset these add
      // 65536 to 327680, which is about the length of the file, while a random high byte mostly
      // points past its end.
      photo[at] = static_cast<std::uint8_t>(next(2) == 0 ? next(256) : 0x01 + next(5));
    }
    if (next(3) == 0) photo.resize(photo.size() - next(20'000));  // cut, maybe the end marker
    // The added marker is followed by two more bytes, so the file ends in something other than an
    // end marker.
    if (next(3) == 0) photo.insert(photo.end(), {0xFF, 0xD9, 0x00, 0x12});

    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(path, photo);
    ExifInfo inMemory;
    const ExifStatus expected =
        ParseJpegExif(photo.data(), static_cast<std::uint32_t>(photo.size()), inMemory);
    // A new PhotoFile for each round, so that BytesRead below counts this round's reads alone.
    PhotoFile file;
    ASSERT_EQ(file.Open(path), PhotoReadOk);
    ExifInfo fromFile;
    ASSERT_EQ(ParseJpegExif(file, fromFile), expected);
    ASSERT_FALSE(file.ReadFailed());
    ASSERT_EQ(Describe(fromFile), Describe(inMemory));
    if (file.BytesRead() > PhotoFile::HeadBytes + PhotoFile::TailBytes) ++roundsBeyondTheEnds;
  }
  // The damage must have sent a fair share of the parses beyond the cached ends.
  EXPECT_GE(roundsBeyondTheEnds, 20) << "only " << roundsBeyondTheEnds;
}

TEST(PhotoFileTest, TwentyMegabytePhotoReadsOnlyItsEnds) {
  JpegSpec jpeg;
  jpeg.before = {testing::JfifSegment()};
  jpeg.exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
  // Segments before and after the EXIF block make this closer to a camera's file, and the parse
  // must still stay within the head and tail.
  jpeg.after = {testing::XmpSegment()};
  jpeg.body = ScanBody(20'000'000, 9);
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  WriteFile(path, testing::BuildJpeg(jpeg));

  PhotoFile file;
  ASSERT_EQ(file.Open(path), PhotoReadOk);
  ExifInfo info;
  EXPECT_EQ(ParseJpegExif(file, info), ExifOk);
  EXPECT_DOUBLE_EQ(info.gpsLatitude, 48 + 51 / 60.0 + 24 / 3600.0);
  EXPECT_LE(file.BytesRead(), PhotoFile::HeadBytes + PhotoFile::TailBytes);
}

// A HEIF file's boxes come first and its Exif item lies in mdat, before or after the image:
// the parse reads the head, and one window around the item when it lies far in.
TEST(PhotoFileTest, TwentyMegabyteHeifReadsOnlyItsBoxesAndItem) {
  for (const bool itemFirst : {true, false}) {
    SCOPED_TRACE(itemFirst ? "item before the image" : "item after the image");
    testing::HeifSpec heif =
        testing::HeifPhotoSpec(CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude));
    heif.items[0].data = ScanBody(20'000'000, 9);
    // The swap comes after the image data is set, since index 0 is the image only until then. It
    // puts the Exif item in front of the 20 MB image, where the head already covers it.
    if (itemFirst) std::swap(heif.items[0], heif.items[1]);
    heif.imageData.clear();
    TempFolder dir;
    const fs::path path = dir.path() / "photo.heic";
    WriteFile(path, testing::BuildHeif(heif));

    PhotoFile file;
    ASSERT_EQ(file.Open(path), PhotoReadOk);
    ExifInfo info;
    EXPECT_EQ(ParsePhotoExif(file, info), ExifOk);
    EXPECT_DOUBLE_EQ(info.gpsLatitude, 48 + 51 / 60.0 + 24 / 3600.0);
    // With the image first, the item lies 20 MB into the file and one extra window is allowed for
    // it. With the item first, no window is allowed.
    EXPECT_LE(file.BytesRead(), PhotoFile::HeadBytes + PhotoFile::TailBytes +
                                    (itemFirst ? 0 : PhotoFile::WindowBytes));
  }
}

TEST(PhotoFileTest, RangeLostToAShrinkingFileIsAReadFailure) {
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  JpegSpec jpeg;
  jpeg.exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
  jpeg.body = ScanBody(1'000'000, 10);
  WriteFile(path, testing::BuildJpeg(jpeg));

  PhotoFile file;
  ASSERT_EQ(file.Open(path), PhotoReadOk);
  // The file is cut after Open has taken its size, so the PhotoFile still counts on more than
  // 1000000 bytes while the disk holds 100000.
  fs::resize_file(path, 100'000);
  EXPECT_NE(file.Bytes(10, 100), nullptr) << "the head was read before the file shrank";
  EXPECT_FALSE(file.ReadFailed());
  // This range lies inside the size known from Open but past the new end, so it has to be read and
  // cannot be. ReadFailed records that, which lets a caller tell lost data from a damaged photo.
  EXPECT_EQ(file.Bytes(500'000, 16), nullptr);
  EXPECT_TRUE(file.ReadFailed());
}

TEST(PhotoFileTest, RangeOutsideTheFileIsRefused) {
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  WriteFile(path, EiffelPhoto());
  PhotoFile file;
  ASSERT_EQ(file.Open(path), PhotoReadOk);
  // Starts on the last byte and asks for one more than there is. A range has to fit as a whole; it
  // is not shortened to what the file holds.
  EXPECT_EQ(file.Bytes(file.Size() - 1, 2), nullptr);
  // Offset plus length wraps around to 1 in 64 bits, here and in the next line. A check that
  // compared the sum with the file size would accept both ranges.
  EXPECT_EQ(file.Bytes(UINT64_MAX, 2), nullptr);
  EXPECT_EQ(file.Bytes(2, UINT64_MAX), nullptr);
}

// A photo rewritten, cut and regrown while it is being read gives a result code, never a crash
// or a use of bytes that were not read.
TEST(PhotoReaderChangingFile, FileChangingDuringReadsGivesAResultCode) {
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  JpegSpec jpeg;
  jpeg.exif = CameraExif("N", kEiffelLatitude, "E", kEiffelLongitude);
  jpeg.body = ScanBody(300'000, 11);
  jpeg.trailing = ScanBody(100'000, 12);
  const Bytes photo = testing::BuildJpeg(jpeg);
  WriteFile(path, photo);

#ifdef _WIN32
  // Another program rewriting and cutting the file, which the reader's sharing lets it do.
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    const std::uintmax_t sizes[] = {0, 3, 70'000, 200'000};
    for (std::size_t i = 0; !stop; ++i) {
      std::error_code error;
      WriteFile(path, photo);
      fs::resize_file(path, sizes[i % std::size(sizes)], error);
    }
  });
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    // Empty, shorter than any marker segment, and two cuts inside the scan body. Each is shorter
    // than the photo, which has more than 400000 bytes, and the write in the next round makes the
    // file whole again.
    const off_t sizes[] = {0, 3, 70'000, 200'000};
    for (std::size_t i = 0; !stop; ++i) {
      // Writes through one open descriptor change the file in place, so the path names the same
      // regular file throughout, whatever its length.
      if (::pwrite(fd, photo.data(), photo.size(), 0) < 0 ||
          ::ftruncate(fd, sizes[i % std::size(sizes)]) != 0) {
        break;
      }
    }
  });
#endif
  for (int i = 0; i < 2000; ++i) {
    PhotoTexts texts;
    const int code = PhotoReader(path, texts);
    // PhotoOpenFailed is not accepted, because the file exists the whole time. EXPECT is used and
    // not ASSERT: leaving the test here would destroy a running thread object, which ends the
    // program.
    EXPECT_TRUE(code == PhotoReadOk || code == PhotoReadFailed || code == PhotoParseFailed) << code;
  }
  // The flag must be set before the join, or the other thread would loop on and the join would not
  // return. The descriptor is closed after the join because that thread writes through it.
  stop = true;
  changer.join();
#ifndef _WIN32
  ::close(fd);
#endif
}

}  // namespace
}  // namespace velquist
