// SPDX-License-Identifier: MIT
// The JPEG container: the markers, and the searches that find the end of the image and the
// EXIF APP1 segment in a stream. What lies inside the segment is exif.cpp's.
//
//   FF D8 | FF Ex len len payload... | ... | FF DA scan... | FF D9
//   start    a segment (len counts itself)   start of scan    end of image
#ifndef VELQUIST_EXIF_JPEG_H
#define VELQUIST_EXIF_JPEG_H

#include <cstdint>

#include "exif/byte_view.h"
#include "exif/exif.h"

namespace velquist {

// How far a file's first bytes (`head`, `length` of them) must reach to hold the EXIF
// segment, as far as they tell: the end of the EXIF APP1 segment when the head shows it among
// its first few segments; the point just past the next segment's marker, length and
// identifier when a segment (an XMP packet, say) runs on past the head; 0 when the head shows
// no EXIF segment to come. Only a hint of what a reader may fetch early: the parse decides for
// itself what it reads, by the searches below, and never by this walk over the segments.
std::uint64_t ExifSegmentReach(const std::uint8_t* head, std::uint64_t length);

namespace exif_detail {

// JPEG markers: each is FF followed by its code.
inline constexpr std::uint8_t kMarkerPrefix = 0xFF;
inline constexpr std::uint8_t kStartOfImage = 0xD8;
inline constexpr std::uint8_t kEndOfImage = 0xD9;
inline constexpr std::uint8_t kApp1 = 0xE1;
inline constexpr std::uint8_t kStartOfScan = 0xDA;

// 'E', 'x', 'i', 'f', '\0', '\0': the first bytes of the EXIF segment's payload.
inline constexpr std::uint8_t kExifIdentifier[] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
inline constexpr std::uint64_t kIdentifierSize = sizeof kExifIdentifier;
// The marker (2 bytes) and the APP1 length field (2 bytes) before the payload.
inline constexpr std::uint64_t kApp1HeaderSize = 4;

// Outcome of a marker search over a stream.
struct Found {
  ExifStatus status = ExifOk;  // ExifOk, the search's own failure, or ExifMalformed when
                               // the source could not hand out its bytes
  std::uint64_t position = 0;
};

// Backwards from the end for the last FF D9 pair starting at byte 2 or later; the result's
// position is the effective length, the end of that pair. ExifNotJpeg when there is none.
Found FindEndOfImage(StreamBytes& source, std::uint64_t length);

// Forwards from byte 0 for the first FF E1 pair whose payload begins with the EXIF
// identifier, before `end`; the result's position is the pair's. ExifNoExifBlock when there
// is none.
Found FindExifApp1(StreamBytes& source, std::uint64_t end);

}  // namespace exif_detail
}  // namespace velquist

#endif  // VELQUIST_EXIF_JPEG_H
