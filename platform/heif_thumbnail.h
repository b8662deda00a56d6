// SPDX-License-Identifier: MIT
// The thumbnail image that a HEIF or AVIF photo carries beside its primary image, made into a
// small baseline JPEG for the album page: browsers show JPEG, and few show HEVC or AV1 stills.
// Decoding is the system's: libheif on Linux, WIC on Windows (which has a HEIF decoder only
// with the system's HEIF extension installed, and then gives no thumbnail without it).
#ifndef VELQUIST_PLATFORM_HEIF_THUMBNAIL_H
#define VELQUIST_PLATFORM_HEIF_THUMBNAIL_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace velquist {

// The photo's bytes, read where the decoder asks: only the boxes and the thumbnail's own
// bytes are read, never the primary image, which takes almost all of a photo.
class HeifBytes {
 public:
  virtual ~HeifBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Copies `length` bytes from `offset` into `into`; false when they cannot all be read. Only
  // asked for ranges inside [0, Size()).
  virtual bool Read(std::uint64_t offset, std::size_t length, std::uint8_t* into) = 0;
};

enum class HeifThumbnailStatus {
  Ok,
  // The primary image links no thumbnail image to itself.
  NoThumbnail,
  // The thumbnail declares or decodes to more than kLargestHeifThumbnailSide pixels a side.
  TooLarge,
  // The file, the thumbnail's coded bytes or a read failed, or this system has no decoder for
  // the thumbnail's coding.
  DecodeFailed,
  EncodeFailed,
};

// A thumbnail is about 320 pixels a side; anything much larger is not one, and decoding it
// would cost a reader thread memory and time the page does not need.
inline constexpr int kLargestHeifThumbnailSide = 1024;
inline constexpr int kHeifThumbnailJpegQuality = 85;

// Decodes the first thumbnail image of the primary image, turned and mirrored as the file
// says, and sets `jpeg` to it as a baseline JPEG. `jpeg` is left untouched unless Ok. Runs on
// any thread; each call has its own decoder.
HeifThumbnailStatus HeifThumbnailJpeg(HeifBytes& bytes, std::string& jpeg);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_HEIF_THUMBNAIL_H
