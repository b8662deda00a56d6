// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_PHOTO_READER_H
#define VELQUIST_ALBUM_PHOTO_READER_H

#include <cstdint>
#include <filesystem>
#include <string>

namespace velquist {

// The three texts that the album needs from one photo.
struct PhotoTexts {
  std::string latitudeText;
  std::string longitudeText;
  std::string captureTimeText;
  // The photo's own small JPEG thumbnail, empty when it has none: a JPEG's is the one its EXIF
  // block holds; a HEIF or AVIF photo's is its thumbnail image made into a JPEG, else the one
  // its EXIF block holds.
  std::string thumbnail;
  // How the photo's thumbnail is turned to show it upright, as EXIF Orientation numbers it
  // (1 to 8; 1 where the tag is missing or out of range). A HEIF or AVIF photo has 1: its
  // thumbnail is made upright from its image's own turn, and browsers turn an AVIF photo
  // themselves, so the EXIF tag would turn it twice.
  std::uint16_t orientation = 1;
  // The direction the camera faced: degrees from 0 up to 360 as a number text, and the north
  // they count from, 'T' (true) or 'M' (magnetic). An empty text where the photo has none, or
  // names a north that is neither; a direction without a north counts from true north, as
  // EXIF has it.
  std::string directionDegrees{};
  char directionNorth = 0;
};

// What reading a photo does beyond its texts.
struct PhotoReadSettings {
  // Decode the thumbnail image of a HEIF or AVIF photo. It costs a decoder and an encoder run,
  // which benchmarks of the reading alone leave out; the photo then has its EXIF block's
  // thumbnail, if any.
  bool heifThumbnails = true;
};

inline constexpr int PhotoReadOk = 1;
inline constexpr int PhotoOpenFailed = -1;
inline constexpr int PhotoReadFailed = -2;
inline constexpr int PhotoParseFailed = -3;

// Reads one photo file: 1 with the texts set; -1 when it cannot be opened; -2 when it cannot
// be read whole (it shrank, a read failed, or its EXIF block asks for more memory than a
// photo may take: PhotoFile::MemoryLimit); -3 when its EXIF block does not parse. The
// texts are written only on 1. The result is that of reading the whole file, but only the
// bytes the parse looks at are read, so a photo's size does not matter. A thumbnail that
// cannot be had never changes the result: the photo then has none.
int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts,
                const PhotoReadSettings& settings = {});

}  // namespace velquist

#endif  // VELQUIST_ALBUM_PHOTO_READER_H
