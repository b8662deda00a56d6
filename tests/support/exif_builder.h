// SPDX-License-Identifier: MIT
// Test-only writer of JPEG streams with an EXIF block, built from a short description.
//
// A description names the entries of IFD0, the EXIF sub-IFD and the GPS IFD with their tag,
// field type, count and values; the writer lays the TIFF structure out in the chosen byte
// order, puts values of up to 4 bytes inline (left-aligned) and larger ones in a data area
// after the directories, and fills in the two sub-IFD pointers of IFD0. Every part of the
// structure can be overridden with a raw number for hostile cases (byte-order mark, magic
// number, IFD0 offset, entry counts, pointers, value fields, the APP1 length), and the same
// description written in the other byte order must read back the same.
//
// Typical use:
//   ExifBlockSpec exif;
//   exif.order = ByteOrder::Big;
//   exif.ifd0 = {Ascii(kTagMake, "Maker")};
//   exif.exifIfd = {{Ascii(kTagDateTimeOriginal, "2021:06:01 10:00:00")}};
//   exif.gpsIfd = {{Ascii(kGpsLatitudeRef, "N"), Rationals(kGpsLatitude, {{48, 1}, ...})}};
//   JpegSpec jpeg;
//   jpeg.before = {XmpSegment()};
//   jpeg.exif = exif;
//   jpeg.body = MinimalJpegBody();
//   std::vector<std::uint8_t> bytes = BuildJpeg(jpeg);
#ifndef VELQUIST_TESTS_SUPPORT_EXIF_BUILDER_H
#define VELQUIST_TESTS_SUPPORT_EXIF_BUILDER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velquist::testing {

using Bytes = std::vector<std::uint8_t>;

enum class ByteOrder { Little, Big };

// Field type codes.
inline constexpr std::uint16_t kTypeByte = 1;
inline constexpr std::uint16_t kTypeAscii = 2;
inline constexpr std::uint16_t kTypeShort = 3;
inline constexpr std::uint16_t kTypeLong = 4;
inline constexpr std::uint16_t kTypeRational = 5;
inline constexpr std::uint16_t kTypeSByte = 6;
inline constexpr std::uint16_t kTypeUndefined = 7;
inline constexpr std::uint16_t kTypeSShort = 8;
inline constexpr std::uint16_t kTypeSLong = 9;
inline constexpr std::uint16_t kTypeSRational = 10;

// IFD0 tags.
inline constexpr std::uint16_t kTagBitsPerSample = 258;
inline constexpr std::uint16_t kTagImageDescription = 270;
inline constexpr std::uint16_t kTagMake = 271;
inline constexpr std::uint16_t kTagModel = 272;
inline constexpr std::uint16_t kTagOrientation = 274;
inline constexpr std::uint16_t kTagSoftware = 305;
inline constexpr std::uint16_t kTagDateTime = 306;
inline constexpr std::uint16_t kTagCopyright = 33432;
inline constexpr std::uint16_t kTagExifIfdPointer = 34665;
inline constexpr std::uint16_t kTagGpsIfdPointer = 34853;
// IFD1 tags: where the thumbnail's JPEG bytes lie.
inline constexpr std::uint16_t kTagThumbnailOffset = 0x0201;
inline constexpr std::uint16_t kTagThumbnailLength = 0x0202;
// EXIF sub-IFD tags.
inline constexpr std::uint16_t kTagExposureTime = 33434;
inline constexpr std::uint16_t kTagFNumber = 33437;
inline constexpr std::uint16_t kTagExposureProgram = 34850;
inline constexpr std::uint16_t kTagIsoSpeed = 34855;
inline constexpr std::uint16_t kTagDateTimeOriginal = 36867;
inline constexpr std::uint16_t kTagDateTimeDigitized = 36868;
inline constexpr std::uint16_t kTagShutterSpeedValue = 37377;
inline constexpr std::uint16_t kTagExposureBias = 37380;
inline constexpr std::uint16_t kTagSubjectDistance = 37382;
inline constexpr std::uint16_t kTagMeteringMode = 37383;
inline constexpr std::uint16_t kTagFlash = 37385;
inline constexpr std::uint16_t kTagFocalLength = 37386;
inline constexpr std::uint16_t kTagSubSecTimeOriginal = 37521;
inline constexpr std::uint16_t kTagPixelXDimension = 40962;
inline constexpr std::uint16_t kTagPixelYDimension = 40963;
inline constexpr std::uint16_t kTagFocalPlaneXResolution = 41486;
inline constexpr std::uint16_t kTagFocalPlaneYResolution = 41487;
inline constexpr std::uint16_t kTagFocalPlaneResolutionUnit = 41488;
inline constexpr std::uint16_t kTagFocalLength35mm = 41989;
inline constexpr std::uint16_t kTagLensSpecification = 42034;
inline constexpr std::uint16_t kTagLensMake = 42035;
inline constexpr std::uint16_t kTagLensModel = 42036;
// GPS IFD tags.
inline constexpr std::uint16_t kGpsLatitudeRef = 1;
inline constexpr std::uint16_t kGpsLatitude = 2;
inline constexpr std::uint16_t kGpsLongitudeRef = 3;
inline constexpr std::uint16_t kGpsLongitude = 4;
inline constexpr std::uint16_t kGpsAltitudeRef = 5;
inline constexpr std::uint16_t kGpsAltitude = 6;
inline constexpr std::uint16_t kGpsDop = 11;
inline constexpr std::uint16_t kGpsImgDirectionRef = 16;
inline constexpr std::uint16_t kGpsImgDirection = 17;

// One piece of an entry's values: `width` bytes (1, 2 or 4) holding `value`, written in the
// block's byte order when the block is laid out. Raw bytes are pieces of width 1.
struct ValuePiece {
  std::uint8_t width = 1;
  std::uint32_t value = 0;
};

struct RationalValue {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;
};

struct SignedRationalValue {
  std::int32_t numerator = 0;
  std::int32_t denominator = 1;
};

// One 12-byte directory entry. Values of up to 4 bytes lie inline, left-aligned and padded
// with zero bytes; larger ones go to the data area and the value field holds their offset.
// `valueField`, when set, is written as the value field instead (in the block's byte order)
// and the values are then not written anywhere: the way to aim an offset anywhere at all.
struct EntrySpec {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::vector<ValuePiece> values;
  std::optional<std::uint32_t> valueField;
};

// Entry makers. The count is the number of values unless a helper says otherwise.
// ASCII: the text's bytes plus one terminating zero byte (count = size + 1).
EntrySpec Ascii(std::uint16_t tag, std::string_view text);
// ASCII with exactly these bytes (no zero byte added; count = size).
EntrySpec AsciiBytes(std::uint16_t tag, std::string_view bytes);
EntrySpec ByteValues(std::uint16_t tag, const std::vector<std::uint8_t>& values);
EntrySpec Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values);
EntrySpec Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values);
EntrySpec Rationals(std::uint16_t tag, const std::vector<RationalValue>& values);
EntrySpec SignedRationals(std::uint16_t tag, const std::vector<SignedRationalValue>& values);
// Any type and count with the given raw bytes as values (written as they are).
EntrySpec RawEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                   const std::vector<std::uint8_t>& bytes);
// Any type and count with a forced value field and no values written.
EntrySpec FieldEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::uint32_t valueField);

struct IfdSpec {
  std::vector<EntrySpec> entries;
  std::optional<std::uint16_t> entryCount;  // forced entry count (the table is still written)
  std::uint32_t nextIfd = 0;                // the 4-byte link after the table
};

// 45 78 69 66 00 00: 'E', 'x', 'i', 'f' and two zero bytes.
Bytes ExifIdentifier();

// The EXIF block: identifier, TIFF header, IFD0, the optional EXIF sub-IFD and GPS IFD.
// When a sub-IFD is present and IFD0 holds no entry with its pointer tag, a LONG pointer
// entry is appended to IFD0.
struct ExifBlockSpec {
  ByteOrder order = ByteOrder::Little;
  IfdSpec ifd0;
  std::optional<IfdSpec> exifIfd;
  std::optional<IfdSpec> gpsIfd;
  // IFD1, the thumbnail's directory, written after the others; IFD0's link points at it
  // unless IFD0 sets its own link. With `thumbnail`, IFD1 (made when absent) gets the
  // thumbnail's offset (0x0201) and length (0x0202) as LONGs unless it holds those tags,
  // and the bytes go after the data area.
  std::optional<IfdSpec> ifd1;
  Bytes thumbnail;

  // Overrides for hostile blocks.
  Bytes identifier = ExifIdentifier();
  std::optional<std::array<std::uint8_t, 2>> byteOrderMark;
  std::optional<std::uint16_t> magic;
  std::optional<std::uint32_t> ifd0Offset;      // IFD0 is still written at TIFF offset 8
  std::optional<std::uint32_t> exifIfdPointer;  // value of the appended pointer entry
  std::optional<std::uint32_t> gpsIfdPointer;
  // Cuts the block after this many bytes (counted from the identifier).
  std::optional<std::size_t> truncateTo;
  Bytes tail;  // bytes after the TIFF structure, inside the block
};

// Where the parts of a built block lie, as TIFF offsets (block offset minus 6).
struct ExifLayout {
  std::uint32_t ifd0 = 0;
  std::optional<std::uint32_t> exifIfd;
  std::optional<std::uint32_t> gpsIfd;
  std::optional<std::uint32_t> ifd1;
  std::optional<std::uint32_t> thumbnail;
  std::uint32_t dataStart = 0;
  std::uint32_t end = 0;  // TIFF offset just past the structure (before `tail`)
};

struct BuiltBlock {
  Bytes bytes;  // identifier onwards
  ExifLayout layout;
};

BuiltBlock BuildExifBlockWithLayout(const ExifBlockSpec& desc);
Bytes BuildExifBlock(const ExifBlockSpec& desc);

// A JPEG stream: FF D8, the `before` chunks, the EXIF APP1 segment, the `after` chunks, the
// body, FF D9 and trailing bytes. Chunks are raw bytes (use Segment() and friends).
struct JpegSpec {
  bool startMarker = true;
  std::vector<Bytes> before;
  std::optional<ExifBlockSpec> exif;
  std::optional<std::uint16_t> app1Length;  // forced APP1 length field
  std::vector<Bytes> after;
  Bytes body;
  bool endMarker = true;
  Bytes trailing;
};

struct BuiltJpeg {
  Bytes bytes;
  std::optional<std::size_t> app1Offset;   // position of the FF E1 of the EXIF APP1
  std::optional<std::size_t> blockOffset;  // position of the identifier
  ExifLayout layout;
};

BuiltJpeg BuildJpegWithLayout(const JpegSpec& desc);
Bytes BuildJpeg(const JpegSpec& desc);

// FF `marker`, a big-endian length of payload + 2, the payload.
Bytes Segment(std::uint8_t marker, const Bytes& payload);
// An APP1 segment carrying an XMP packet, as cameras and editors write it.
Bytes XmpSegment(std::string_view packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
// The JFIF APP0 segment.
Bytes JfifSegment();

// A real 16x16 colour JPEG without any metadata: SOI, JFIF APP0, tables, frame, scan, EOI.
const Bytes& MinimalJpeg();
// Its bytes between SOI and EOI, ready for JpegSpec::body.
Bytes MinimalJpegBody();

// Inserts an EXIF APP1 segment built from `exif` right after the SOI of an existing JPEG,
// leaving out any EXIF APP1 segment that the JPEG already holds before its scan.
// The input must begin with FF D8.
Bytes InsertExif(const Bytes& jpeg, const ExifBlockSpec& exif);

// Decimal degrees (sign ignored) as the three rationals D/1, M/1, S*100/100, with the
// seconds rounded to hundredths (carrying into minutes and degrees when they round up).
std::array<RationalValue, 3> DegreesToDms(double degrees);

// An EXIF block with a GPS position and a capture time: GPS refs N/S and E/W from the signs,
// coordinates from DegreesToDms, DateTimeOriginal (ASCII) in the EXIF sub-IFD.
ExifBlockSpec GpsExif(double latitude, double longitude, std::string_view dateTimeOriginal,
                      ByteOrder order = ByteOrder::Little);
// A complete photo: GpsExif wrapped around MinimalJpeg().
Bytes GpsPhoto(double latitude, double longitude, std::string_view dateTimeOriginal,
               ByteOrder order = ByteOrder::Little);

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_EXIF_BUILDER_H
