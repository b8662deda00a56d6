// SPDX-License-Identifier: MIT
// The part of the track logs the album page draws as the route: the trip's own hours of a
// history that may hold years, broken where the logger was off, with the fixes a line drawn at
// the page's scale does not need left out.
#ifndef VELQUIST_ALBUM_TRACK_ROUTE_H
#define VELQUIST_ALBUM_TRACK_ROUTE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "album/track.h"

namespace velquist {

// How far a simplified route may stray from the fixes it stands for: a few metres, finer than
// a street at the closest zoom, so that two weeks at one fix a second keep to some thousands of
// points.
inline constexpr double RouteToleranceMetres = 5.0;
// The most points a route keeps: where a track winds more than the tolerance allows for (a
// logger's jitter at one fix a second, a hike on switchbacks), the tolerance is doubled until
// the route fits, so that the page starts as quickly with two weeks as with a day.
inline constexpr std::size_t RoutePointBudget = 20'000;

// The fixes of every segment of `files` from `fromMs` to `toMs` (inclusive), each segment
// broken where two fixes lie more than `maxGapMs` apart, and each piece simplified
// (Douglas-Peucker, over runs of some hundreds of fixes) so that no fix left out lies further
// than `toleranceMetres` from the line, that tolerance doubled while the route keeps more than
// `pointBudget` points (up to a kilometre, past which a route of that many hours keeps what it
// keeps). A piece of a single fix is kept: it is where the logger was.
std::vector<TrackSegment> PageRoute(std::span<const TrackFile> files, std::int64_t fromMs,
                                    std::int64_t toMs, std::int64_t maxGapMs,
                                    double toleranceMetres = RouteToleranceMetres,
                                    std::size_t pointBudget = RoutePointBudget);

// The route as the page's {velq_track} list: the pieces, each "[[lat,lon,seconds],...]"
// joined by commas; degrees with six decimals (a tenth of a metre), seconds since 1970 with
// three decimals when they have a fraction.
std::string RouteListText(std::span<const TrackSegment> route);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_ROUTE_H
