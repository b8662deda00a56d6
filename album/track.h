// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_TRACK_H
#define VELQUIST_ALBUM_TRACK_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velquist {

// One recorded position of a track log, at an instant in UTC.
struct TrackFix {
  std::int64_t unixMs = 0;  // milliseconds since 1970-01-01T00:00:00Z
  double latitude = 0;      // degrees, -90..90
  double longitude = 0;     // degrees, -180..180
};

// Fixes recorded without a break the logger knows of, ordered by time, no two at one instant.
using TrackSegment = std::vector<TrackFix>;

// What one track file gave. A file that could not be read as any track format, or was damaged,
// keeps no segment at all, so that half a file never bends the matching.
struct TrackFile {
  std::filesystem::path path;
  std::vector<TrackSegment> segments;
  std::string problem;  // empty when the file was read; else why it was left out
};

// Reads a track file in any of the formats the album takes, told apart by its content.
TrackFile ReadTrackFile(const std::filesystem::path& path);

// Whether a file starts as one of those formats does (XML, JSON, NMEA 0183 or a zip), which no
// photo does: how files dropped together with photos are told apart from them. Reads at most
// the first 512 bytes; a folder, or a file that cannot be read, is no track.
bool IsTrackFile(const std::filesystem::path& path);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_H
