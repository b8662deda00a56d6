// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_PHOTO_READER_H
#define VELQUIST_ALBUM_PHOTO_READER_H

#include <filesystem>
#include <string>

namespace velquist {

// The three texts that the album needs from one photo.
struct PhotoTexts {
  std::string latitudeText;
  std::string longitudeText;
  std::string captureTimeText;
  // The photo's own small JPEG thumbnail, as its EXIF block holds it; empty when it has none.
  std::string thumbnail;
};

inline constexpr int PhotoReadOk = 1;
inline constexpr int PhotoOpenFailed = -1;
inline constexpr int PhotoReadFailed = -2;
inline constexpr int PhotoParseFailed = -3;

// Reads one photo file: 1 with the texts set; -1 when it cannot be opened; -2 when it cannot
// be read whole (it shrank, a read failed, or its EXIF block asks for more memory than a
// photo may take: PhotoFile::MemoryLimit); -3 when its EXIF block does not parse. The
// texts are written only on 1. The result is that of reading the whole file, but only the
// bytes the parse looks at are read, so a photo's size does not matter.
int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_PHOTO_READER_H
