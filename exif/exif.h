// SPDX-License-Identifier: MIT
// The EXIF reader: finds the EXIF block of a JPEG stream or of a HEIF or AVIF file held in
// memory, checks its TIFF header and fills an ExifInfo from IFD0, the EXIF sub-IFD and the GPS
// IFD. It reads the caller's bytes in place, does no I/O and keeps no state between calls.
#ifndef VELQUIST_EXIF_EXIF_H
#define VELQUIST_EXIF_EXIF_H

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velquist {

using ExifStatus = std::int32_t;
inline constexpr ExifStatus ExifOk = 0;
inline constexpr ExifStatus ExifNotJpeg = 1982;
inline constexpr ExifStatus ExifNoExifBlock = 1983;
inline constexpr ExifStatus ExifBadByteOrder = 1984;
inline constexpr ExifStatus ExifMalformed = 1985;

struct ExifInfo {
  bool littleEndian = false;
  std::string imageDescription;
  std::string make;
  std::string model;
  std::uint16_t orientation = 0;
  std::uint16_t bitsPerSample = 0;
  std::string software;
  std::string dateTime;
  std::string dateTimeOriginal;
  std::string dateTimeDigitized;
  std::string subSecTimeOriginal;
  std::string copyright;
  double exposureTime = 0;
  double fNumber = 0;
  std::uint16_t exposureProgram = 0;
  std::uint16_t isoSpeed = 0;
  double shutterSpeedValue = 0;
  double exposureBias = 0;
  double subjectDistance = 0;
  double focalLength = 0;
  std::uint16_t focalLength35mm = 0;
  std::uint8_t flashFired = 0;
  std::uint16_t flashReturn = 0;
  std::uint16_t flashMode = 0;
  std::uint16_t meteringMode = 0;
  std::uint32_t pixelWidth = 0;
  std::uint32_t pixelHeight = 0;
  double gpsLatitude = 0;
  double gpsLongitude = 0;
  double gpsAltitude = 0;
  std::uint8_t gpsAltitudeRef = 0;
  double gpsDop = 0;
  double gpsLatDegrees = 0;
  double gpsLatMinutes = 0;
  double gpsLatSeconds = 0;
  char gpsLatRef = '?';
  double gpsLonDegrees = 0;
  double gpsLonMinutes = 0;
  double gpsLonSeconds = 0;
  char gpsLonRef = '?';
  // GPSImgDirection, the direction the camera faced, in degrees from 0 up to 360 (a larger
  // value taken modulo 360); absent when the tag is missing, is not a RATIONAL, or has a zero
  // denominator. GPSImgDirectionRef's letter says from which north ('T' true, 'M' magnetic);
  // '?' when absent, as the other reference letters.
  std::optional<double> gpsImgDirection;
  char gpsImgDirectionRef = '?';
  double lensFNumberAtMinFocal = 0;
  double lensFNumberAtMaxFocal = 0;
  double lensMinFocalLength = 0;
  double lensMaxFocalLength = 0;
  double focalPlaneXResolution = 0;
  double focalPlaneYResolution = 0;
  std::uint16_t focalPlaneResolutionUnit = 0;
  std::string lensMake;
  std::string lensModel;
  // IFD1, the thumbnail's directory (tags 0x0201 and 0x0202), and the thumbnail's JPEG bytes
  // when they lie wholly inside the block and run from a start to an end marker. A thumbnail
  // that is missing or broken leaves `thumbnail` empty and never fails the parse.
  std::uint32_t thumbnailOffset = 0;
  std::uint32_t thumbnailLength = 0;
  std::string thumbnail;
};

// Sets every field of the record to its default: texts empty, numbers 0, the image
// direction absent, littleEndian false, the GPS reference letters '?'.
void Clear(ExifInfo& info);

struct Rational {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;
};

// The decoded values of one entry; the alternative follows the entry's field type:
// BYTE, ASCII (may hold zero bytes), SHORT, LONG, RATIONAL.
using IfdValues = std::variant<std::vector<std::uint8_t>, std::string, std::vector<std::uint16_t>,
                               std::vector<std::uint32_t>, std::vector<Rational>>;

// One decoded IFD entry. tag 255 marks an entry that failed to decode.
struct IfdEntry {
  std::uint16_t tag = 255;
  std::uint16_t format = 255;
  std::uint32_t valueOffset = 0;
  std::uint32_t count = 0;
  std::optional<IfdValues> values;
};

// Decodes the 12-byte entry at block offset `entryOffset` of `block` (length `blockLength`),
// reading integers in the given byte order. The entry carries the outcome: tag 255 when the
// entry runs past the block, its type is not supported, or its values lie outside the block.
void DecodeIfdEntry(const std::uint8_t* block, std::uint32_t entryOffset, bool littleEndian,
                    std::uint32_t blockLength, IfdEntry& entry);

// Frees the entry's value holder, if any.
void ReleaseValues(IfdEntry& entry);

// Block offsets of the sub-IFDs that IFD0 points to. Each is a stored 32-bit offset plus 6,
// so it may exceed 32 bits.
struct Ifd0Links {
  std::optional<std::uint64_t> exifIfd;
  std::optional<std::uint64_t> gpsIfd;
  // IFD1, from the link after IFD0's entry table; absent when that link is 0.
  std::optional<std::uint64_t> ifd1;
};

// The three directory walks, run in this order by ParseExifBlock. Each returns ExifOk, or
// ExifMalformed when its entry table and 4-byte link do not fit the block.
ExifStatus ReadIfd0(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                    std::uint64_t ifd0Offset, ExifInfo& info, Ifd0Links& links);
ExifStatus ReadExifIfd(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                       std::optional<std::uint64_t> ifdOffset, ExifInfo& info);
ExifStatus ReadGpsIfd(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                      std::optional<std::uint64_t> ifdOffset, ExifInfo& info);

// Parses an EXIF block: the bytes from the identifier "Exif\0\0" up to the end of the
// JPEG stream's last end-of-image marker.
ExifStatus ParseExifBlock(const std::uint8_t* block, std::uint32_t blockLength, ExifInfo& info);

// Parses a whole JPEG stream. `buffer` may be null. After ExifNotJpeg the record is untouched;
// after any other status it has been cleared and holds what the walks filled before it.
ExifStatus ParseJpegExif(const std::uint8_t* buffer, std::uint32_t length, ExifInfo& info);

// Where the parser gets its bytes when they are not all in memory: a photo file read on
// demand. Bytes() is asked only for ranges inside [0, Size()).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Pointer to `length` bytes starting at `offset`, valid until the next call, or null when
  // they cannot be had; the parse then ends with a non-zero status and the caller, who
  // knows why, reports the failure itself.
  virtual const std::uint8_t* Bytes(std::uint64_t offset, std::uint64_t length) = 0;
  // Told when the values the parse read from this source did not fit in memory; the parse
  // then ends with a non-zero status, as when Bytes() fails, and the owner reports why.
  virtual void OutOfMemory() {}
};

// The same parse as the buffer form, over a source of at most 2^32 - 1 bytes, touching only
// the bytes that the parse looks at. A larger source gives ExifNotJpeg and is not read.
ExifStatus ParseJpegExif(ByteSource& source, ExifInfo& info);

// A photo of either container, told by its first bytes: a JPEG stream (FF D8), parsed as
// ParseJpegExif does, or a HEIF or AVIF file (an ftyp box naming a brand of those), whose EXIF
// block is the Exif item of its meta box and gives the record a JPEG carrying the same block
// gives. For a HEIF file: ExifNoExifBlock when it has no Exif item, ExifMalformed when a box or
// the item is damaged, and the block's own statuses after that. Anything else is what
// ParseJpegExif makes of it (ExifNotJpeg, the record untouched). `buffer` may be null.
ExifStatus ParsePhotoExif(const std::uint8_t* buffer, std::uint32_t length, ExifInfo& info);

// The same over a source of at most 2^32 - 1 bytes, touching only the bytes the parse looks at
// (in a HEIF file, the boxes up to the Exif item and the item). A larger source gives
// ExifNotJpeg and is not read.
ExifStatus ParsePhotoExif(ByteSource& source, ExifInfo& info);

// True when ParsePhotoExif takes the source for a HEIF or AVIF file: the photo reader then
// looks for the thumbnail image that such a file carries beside its primary image.
bool IsHeifPhoto(ByteSource& source);

}  // namespace velquist

#endif  // VELQUIST_EXIF_EXIF_H
