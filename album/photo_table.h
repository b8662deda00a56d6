// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_PHOTO_TABLE_H
#define VELQUIST_ALBUM_PHOTO_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "album/thumbnail_store.h"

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
  // The bytes are kept elsewhere (an import run keeps them in PhotoThumbnails).
  std::string_view thumbnail;
  // The instant the photo was taken, when the photo names its own zone (OffsetTimeOriginal):
  // milliseconds since 1970 in UTC, and that zone in minutes east of UTC.
  std::optional<std::int64_t> zonedInstantMs{};
  int zoneMinutes = 0;
  // Placed from a track log rather than by its own GPS position.
  bool positionFromTrack = false;
  // The photo's EXIF Orientation (1 to 8), which its thumbnail needs applied to stand as the
  // photo itself is shown; 1 when none applies.
  std::uint16_t orientation = 1;
  // The direction the camera faced, as PhotoTexts holds it: degrees as a number text (empty
  // for none) and 'T' or 'M'.
  std::string directionDegrees{};
  char directionNorth = 0;
};

inline constexpr std::size_t MaxPhotoFiles = 1000;

// Lives for the whole process. The number of entries in use is the import run's count of
// accepted photos; entries beyond it keep whatever an earlier run left and are never read.
extern std::array<PhotoEntry, MaxPhotoFiles> PhotoTable;

// The bytes of the table's thumbnails. Each import run empties it before it reads its first
// photo, so only the entries of the last run may be read for their thumbnails.
extern ThumbnailStore PhotoThumbnails;

// Byte-wise unsigned order of the capture-time texts, a shorter prefix first.
bool CaptureTimeLess(const PhotoEntry& a, const PhotoEntry& b);

// Orders entries 0..count-1 by capture time. Stable: equal capture times keep pick order.
void SortByCaptureTime(std::span<PhotoEntry> table, std::size_t count);

// Orders entries 0..count-1 as the album shows them: by capture time, but by the instants when
// every photo names its own zone and the zones differ (a trip across zones, or into summer
// time), where the wall clocks' order is plainly wrong. Stable either way.
void SortPhotos(std::span<PhotoEntry> table, std::size_t count);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_PHOTO_TABLE_H
