// SPDX-License-Identifier: MIT
#include "exif/exif.h"

// The entry to the reader: the JPEG marker searches, the TIFF header, and the public
// functions over a buffer or a ByteSource. The directories are walked in ifd_walk.cpp.
#include <algorithm>
#include <cstring>
#include <limits>

#include "exif/byte_order.h"
#include "exif/byte_view.h"
#include "exif/ifd_entry.h"
#include "exif/ifd_walk.h"

namespace velquist {
namespace {

using exif_detail::BlockView;
using exif_detail::kTiffBase;
using exif_detail::ReadU16;
using exif_detail::ReadU32;
using exif_detail::StreamBytes;

// JPEG markers: each is FF followed by its code.
constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kApp1 = 0xE1;

// 'E', 'x', 'i', 'f', '\0', '\0': the first bytes of the block.
constexpr std::uint8_t kExifIdentifier[] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
constexpr std::uint64_t kIdentifierSize = sizeof kExifIdentifier;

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
// The marker (2 bytes) and the APP1 length field (2 bytes) before the block.
constexpr std::uint64_t kApp1HeaderSize = 4;

// How much of a stream the marker searches ask for at a time.
constexpr std::uint64_t kSearchChunk = 4096;

ExifStatus ParseBlock(BlockView& view, ExifInfo& info) {
  const std::uint32_t length = view.Length();
  if (length < kIdentifierSize) return ExifNoExifBlock;
  const std::uint8_t* identifier = view.Span(0, kIdentifierSize);
  if (identifier == nullptr) return ExifMalformed;
  for (std::uint64_t k = 0; k < kIdentifierSize; ++k) {
    if (identifier[k] != kExifIdentifier[k]) return ExifNoExifBlock;
  }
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

// Outcome of a marker search over a stream.
struct Found {
  ExifStatus status = ExifOk;  // ExifOk, the search's own failure, or ExifMalformed when
                               // the source could not hand out its bytes
  std::uint64_t position = 0;
};

// Backwards from the end for the last FF D9 pair starting at byte 2 or later; the result's
// position is the effective length, the end of that pair. Windows overlap by one byte so
// that a pair straddling two windows is seen.
Found FindEndOfImage(StreamBytes& source, std::uint64_t length) {
  std::uint64_t high = length;
  while (true) {
    const std::uint64_t low = high - 2 > kSearchChunk ? high - kSearchChunk : 2;
    const std::uint8_t* window = source.Get(low, high - low);
    if (window == nullptr) return {ExifMalformed, 0};
    for (std::uint64_t p = high - 2;; --p) {
      if (window[p - low] == kMarkerPrefix && window[p - low + 1] == kEndOfImage) {
        return {ExifOk, p + 2};
      }
      if (p == low) break;
    }
    if (low == 2) return {ExifNotJpeg, 0};
    high = low + 1;
  }
}

// Forwards from byte 0 for the first FF E1 pair whose segment payload, the bytes after its
// 2-byte length, begins with the EXIF identifier. Like the end search it ignores the segment
// structure and looks at every byte; other APP1 segments (XMP, for instance) are passed
// over. A pair with fewer than 6 bytes left after its length field before `end` cannot
// carry the identifier. Windows overlap so that each candidate's 10 bytes are in one window.
Found FindExifApp1(StreamBytes& source, std::uint64_t end) {
  constexpr std::uint64_t kCandidateSize = kApp1HeaderSize + kIdentifierSize;
  if (end < kCandidateSize) return {ExifNoExifBlock, 0};
  const std::uint64_t last = end - kCandidateSize;
  for (std::uint64_t start = 0; start <= last; start += kSearchChunk) {
    const std::uint64_t windowEnd = std::min(start + kSearchChunk + kCandidateSize - 1, end);
    const std::uint8_t* window = source.Get(start, windowEnd - start);
    if (window == nullptr) return {ExifMalformed, 0};
    const std::uint64_t stop = std::min(start + kSearchChunk - 1, last);
    for (std::uint64_t i = start; i <= stop; ++i) {
      const std::uint8_t* p = window + (i - start);
      if (p[0] == kMarkerPrefix && p[1] == kApp1 &&
          std::memcmp(p + kApp1HeaderSize, kExifIdentifier, kIdentifierSize) == 0) {
        return {ExifOk, i};
      }
    }
  }
  return {ExifNoExifBlock, 0};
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

}  // namespace velquist
