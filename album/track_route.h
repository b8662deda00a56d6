// SPDX-License-Identifier: MIT
// The part of the track logs that the album page draws as the trip's route.
#ifndef VELQUIST_ALBUM_TRACK_ROUTE_H
#define VELQUIST_ALBUM_TRACK_ROUTE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "album/track.h"

namespace velquist {

// How far a simplified route may stray from the fixes it stands for, in metres: well inside
// what a phone's GPS is sure of, and invisible at street zoom.
inline constexpr double RouteToleranceMetres = 5;
// The most points the page is given, whatever the logs hold: a location history of years, or
// two weeks at a fix a second, stays a page that starts at once. Past it the tolerance rises
// to what keeps no more.
inline constexpr std::size_t RouteMaxPoints = 20000;

struct RouteSettings {
  std::int64_t fromMs = 0;  // the first instant of the route, inclusive
  std::int64_t toMs = 0;    // its last, inclusive
  std::int64_t maxGapMs = 0;
  double toleranceMetres = RouteToleranceMetres;
  std::size_t maxPoints = RouteMaxPoints;
};

// The fixes of every segment of `files` from `fromMs` to `toMs`, broken where two neighbouring
// fixes lie more than `maxGapMs` apart (no line is drawn where nothing was recorded), each piece
// simplified (Douglas-Peucker, distances in metres) so that no fix left out lies farther than
// the tolerance from the line kept. Pieces of a single fix draw nothing and are left out. The
// pieces keep the order of the files and their segments.
std::vector<TrackSegment> TrackRoute(std::span<const TrackFile> files,
                                     const RouteSettings& settings);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_ROUTE_H
