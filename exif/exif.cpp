// SPDX-License-Identifier: MIT
#include "exif/exif.h"

// The entry to the reader: the EXIF segment of a JPEG stream as jpeg.cpp finds it, or the Exif
// item of a HEIF file as heif.cpp finds it, the TIFF header, and the public functions over a
// buffer or a ByteSource. The directories are walked in ifd_walk.cpp.
#include <limits>

#include "exif/byte_order.h"
#include "exif/byte_view.h"
#include "exif/heif.h"
#include "exif/ifd_entry.h"
#include "exif/ifd_walk.h"
#include "exif/jpeg.h"

namespace velquist {
namespace {

using exif_detail::BlockView;
using exif_detail::FindEndOfImage;
using exif_detail::FindExifApp1;
using exif_detail::Found;
using exif_detail::kApp1HeaderSize;
using exif_detail::kExifIdentifier;
using exif_detail::kIdentifierSize;
using exif_detail::kMarkerPrefix;
using exif_detail::kStartOfImage;
using exif_detail::kTiffBase;
using exif_detail::ReadU16;
using exif_detail::ReadU32;
using exif_detail::StreamBytes;

// The TIFF header, in block offsets: it follows the 6-byte identifier.
//
//   6       8       10              14
//   +-------+-------+---------------+
//   | II/MM |  42   |  IFD0 offset  |
//   +-------+-------+---------------+
constexpr std::uint64_t kByteOrderMarkOffset = 6;
constexpr std::uint64_t kMagicOffset = 8;
constexpr std::uint64_t kIfd0OffsetOffset = 10;
constexpr std::uint64_t kTiffHeaderEnd = 14;
constexpr std::uint8_t kLittleEndianMark = 0x49;  // 'I'
constexpr std::uint8_t kBigEndianMark = 0x4D;     // 'M'
constexpr std::uint16_t kTiffMagic = 42;
// The APP1 length counts itself; a shorter one cannot hold the identifier and TIFF header.
constexpr std::uint16_t kMinApp1Length = 16;

// The TIFF header at block offset 6 and the directories. Nothing before block offset 6 is
// read, so a view may begin before the bytes it was made for (see ParseHeifStream).
ExifStatus ParseTiff(BlockView& view, ExifInfo& info) {
  const std::uint32_t length = view.Length();
  if (length < kTiffHeaderEnd) return ExifMalformed;
  const std::uint8_t* header =
      view.Span(kByteOrderMarkOffset, kTiffHeaderEnd - kByteOrderMarkOffset);
  if (header == nullptr) return ExifMalformed;
  bool littleEndian = false;
  if (header[0] == kBigEndianMark) {
    if (header[1] != kBigEndianMark) return ExifBadByteOrder;
    littleEndian = false;
  } else if (header[0] == kLittleEndianMark) {
    if (header[1] != kLittleEndianMark) return ExifBadByteOrder;
    littleEndian = true;
  } else {
    return ExifBadByteOrder;
  }
  info.littleEndian = littleEndian;

  if (ReadU16(header + (kMagicOffset - kByteOrderMarkOffset), littleEndian) != kTiffMagic) {
    return ExifMalformed;
  }
  const std::uint32_t ifd0Offset =
      ReadU32(header + (kIfd0OffsetOffset - kByteOrderMarkOffset), littleEndian);
  // IFD0's first byte, then its 2-byte entry count, must lie inside the block.
  const std::uint64_t ifd0 = std::uint64_t{ifd0Offset} + kTiffBase;
  if (ifd0 >= length) return ExifMalformed;
  if (ifd0 + exif_detail::kEntryCountSize > length) return ExifMalformed;

  Ifd0Links links;
  ExifStatus status = exif_detail::WalkIfd0(view, littleEndian, ifd0, info, links);
  if (status != ExifOk) return status;
  status = exif_detail::WalkExifIfd(view, littleEndian, links.exifIfd, info);
  if (status != ExifOk) return status;
  status = exif_detail::WalkGpsIfd(view, littleEndian, links.gpsIfd, info);
  if (status != ExifOk) return status;
  exif_detail::ReadThumbnail(view, littleEndian, links.ifd1, info);
  // Only a source that failed to hand out bytes can fail here, and then the result says
  // nothing about the photo: its owner reports the read failure.
  return view.Failed() ? ExifMalformed : ExifOk;
}

// The EXIF block as a JPEG's APP1 segment holds it: the identifier, then the TIFF header.
ExifStatus ParseBlock(BlockView& view, ExifInfo& info) {
  if (view.Length() < kIdentifierSize) return ExifNoExifBlock;
  const std::uint8_t* identifier = view.Span(0, kIdentifierSize);
  if (identifier == nullptr) return ExifMalformed;
  for (std::uint64_t k = 0; k < kIdentifierSize; ++k) {
    if (identifier[k] != kExifIdentifier[k]) return ExifNoExifBlock;
  }
  return ParseTiff(view, info);
}

ExifStatus ParseStream(StreamBytes& source, std::uint64_t length, ExifInfo& info) {
  if (length < 4) return ExifNotJpeg;
  const std::uint8_t* start = source.Get(0, 2);
  if (start == nullptr) {
    Clear(info);
    return ExifMalformed;
  }
  if (start[0] != kMarkerPrefix || start[1] != kStartOfImage) return ExifNotJpeg;

  const Found endOfImage = FindEndOfImage(source, length);
  if (endOfImage.status == ExifMalformed) Clear(info);
  if (endOfImage.status != ExifOk) return endOfImage.status;
  const std::uint64_t effectiveLength = endOfImage.position;

  Clear(info);
  const Found app1 = FindExifApp1(source, effectiveLength);
  if (app1.status != ExifOk) return app1.status;
  const std::uint64_t i = app1.position;
  if (effectiveLength < i + kApp1HeaderSize) return ExifNoExifBlock;

  const std::uint8_t* lengthField = source.Get(i + 2, 2);
  if (lengthField == nullptr) return ExifMalformed;
  // The APP1 length is big-endian whatever the TIFF header says; it counts itself.
  const std::uint16_t segmentLength = ReadU16(lengthField, false);
  if (segmentLength < kMinApp1Length) return ExifMalformed;
  if (i + segmentLength + 2 > effectiveLength) return ExifMalformed;

  // The block reaches to the end marker, not to the end of the APP1 segment.
  BlockView view(source, i + kApp1HeaderSize,
                 static_cast<std::uint32_t>(effectiveLength - i - kApp1HeaderSize));
  return ParseBlock(view, info);
}

// The EXIF block of a HEIF file is its Exif item, found by heif.cpp. The view begins 6 bytes
// before the item's TIFF header, where a JPEG's block has its identifier, so that every stored
// offset leads where it leads in a JPEG carrying the same block; ParseTiff never reads those
// 6 bytes, which may be the item's offset field or lie before the item.
//
//   view offset:   0                6                                     length
//                  +----------------+-------------------------------------+
//                  | (never read)   | II*\0 or MM\0* ...  the item's rest |
//                  +----------------+-------------------------------------+
ExifStatus ParseHeifStream(StreamBytes& source, std::uint64_t length, ExifInfo& info) {
  Clear(info);
  const exif_detail::HeifExif item = exif_detail::FindHeifExif(source, length);
  if (item.status != ExifOk) return item.status;
  StreamBytes gathered = source.Gathered(item.gathered.data());
  StreamBytes& bytes = item.gathered.empty() ? source : gathered;
  BlockView view(bytes, item.tiffHeader - kTiffBase,
                 static_cast<std::uint32_t>(item.end - item.tiffHeader + kTiffBase));
  return ParseTiff(view, info);
}

// The container is told by the first bytes: an ftyp box of a HEIF brand, else the JPEG parse,
// which also answers for a file that is neither.
ExifStatus ParsePhotoStream(StreamBytes& source, std::uint64_t length, ExifInfo& info) {
  if (exif_detail::IsHeif(source, length)) return ParseHeifStream(source, length, info);
  return ParseStream(source, length, info);
}

}  // namespace

void Clear(ExifInfo& info) { info = ExifInfo{}; }

ExifStatus ParseExifBlock(const std::uint8_t* block, std::uint32_t blockLength, ExifInfo& info) {
  if (block == nullptr) return ExifNoExifBlock;
  StreamBytes bytes(block);
  BlockView view(bytes, 0, blockLength);
  return ParseBlock(view, info);
}

ExifStatus ParseJpegExif(const std::uint8_t* buffer, std::uint32_t length, ExifInfo& info) {
  if (buffer == nullptr) return ExifNotJpeg;
  StreamBytes bytes(buffer);
  return ParseStream(bytes, length, info);
}

ExifStatus ParseJpegExif(ByteSource& source, ExifInfo& info) {
  const std::uint64_t size = source.Size();
  // Offsets and lengths of the format are 32-bit; larger files are the caller's to refuse.
  if (size > std::numeric_limits<std::uint32_t>::max()) return ExifNotJpeg;
  StreamBytes bytes(source);
  return ParseStream(bytes, size, info);
}

ExifStatus ParsePhotoExif(const std::uint8_t* buffer, std::uint32_t length, ExifInfo& info) {
  if (buffer == nullptr) return ExifNotJpeg;
  StreamBytes bytes(buffer);
  return ParsePhotoStream(bytes, length, info);
}

ExifStatus ParsePhotoExif(ByteSource& source, ExifInfo& info) {
  const std::uint64_t size = source.Size();
  if (size > std::numeric_limits<std::uint32_t>::max()) return ExifNotJpeg;
  StreamBytes bytes(source);
  return ParsePhotoStream(bytes, size, info);
}

bool IsHeifPhoto(ByteSource& source) {
  const std::uint64_t size = source.Size();
  if (size > std::numeric_limits<std::uint32_t>::max()) return false;
  StreamBytes bytes(source);
  return exif_detail::IsHeif(bytes, size);
}

}  // namespace velquist
