// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_PHOTO_TABLE_H
#define VELQUIST_ALBUM_PHOTO_TABLE_H

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace velquist {

// One accepted photo. Entries move as a whole.
struct PhotoEntry {
  std::string fileName;
  std::string captureTime;
  std::string latitude;
  std::string latitudeShort;
  std::string longitude;
  std::string longitudeShort;
  // The small JPEG the camera stored beside the photo, as raw bytes; empty when it has none.
  std::string thumbnail;
};

inline constexpr std::size_t MaxPhotoFiles = 1000;

// Lives for the whole process. The number of entries in use is the import run's count of
// accepted photos; entries beyond it keep whatever an earlier run left and are never read.
extern std::array<PhotoEntry, MaxPhotoFiles> PhotoTable;

// Byte-wise unsigned order of the capture-time texts, a shorter prefix first.
bool CaptureTimeLess(const PhotoEntry& a, const PhotoEntry& b);

// Orders entries 0..count-1 by capture time. Stable: equal capture times keep pick order.
void SortByCaptureTime(std::span<PhotoEntry> table, std::size_t count);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_PHOTO_TABLE_H
