// SPDX-License-Identifier: MIT
#include "album/photo_table.h"

#include <algorithm>

namespace velquist {

// Holds the process-wide photo table and its thumbnail bytes, and puts the table's used entries in
// order by capture-time text or by UTC instant.
std::array<PhotoEntry, MaxPhotoFiles> PhotoTable;
ThumbnailStore PhotoThumbnails;

bool CaptureTimeLess(const PhotoEntry& a, const PhotoEntry& b) {
  // Plain char may be signed; capture times from a file may hold bytes above 127.
  return std::lexicographical_compare(
      a.captureTime.begin(), a.captureTime.end(), b.captureTime.begin(), b.captureTime.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

void SortByCaptureTime(std::span<PhotoEntry> table, std::size_t count) {
  // Clamped because first() past the span's size is undefined.
  const auto used = table.first(std::min(count, table.size()));
  std::stable_sort(used.begin(), used.end(), CaptureTimeLess);
}

void SortPhotos(std::span<PhotoEntry> table, std::size_t count) {
  const auto used = table.first(std::min(count, table.size()));
  const bool allZoned = std::all_of(used.begin(), used.end(), [](const PhotoEntry& entry) {
    return entry.zonedInstantMs.has_value();
  });
  const bool zonesDiffer =
      !used.empty() && std::any_of(used.begin(), used.end(), [&](const PhotoEntry& entry) {
        return entry.zoneMinutes != used.front().zoneMinutes;
      });
  // One entry without an instant sends the whole table to text order, so the comparison below can
  // dereference every instant.
  if (!allZoned || !zonesDiffer) {
    SortByCaptureTime(table, count);
    return;
  }
  // A photo at 10:00 in zone +120 (08:00 UTC) goes before one at 09:30 in +60 (08:30 UTC), which
  // text order would reverse.
  std::stable_sort(used.begin(), used.end(), [](const PhotoEntry& a, const PhotoEntry& b) {
    return *a.zonedInstantMs < *b.zonedInstantMs;
  });
}

}  // namespace velquist
