// SPDX-License-Identifier: MIT
#include "album/track_route.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace velquist {
namespace {

constexpr double kEarthRadiusMetres = 6371008.8;
constexpr double kPi = 3.14159265358979323846;

// Metres east and north of a reference point, on the plane that touches the sphere there:
// exact enough for the few kilometres a piece of route between two kept fixes spans.
struct Plane {
  double x = 0;
  double y = 0;
};

Plane OnPlane(const TrackFix& fix, const TrackFix& origin, double cosLatitude) {
  double east = fix.longitude - origin.longitude;
  if (east > 180) east -= 360;
  if (east < -180) east += 360;
  const double radians = kPi / 180 * kEarthRadiusMetres;
  return {east * radians * cosLatitude, (fix.latitude - origin.latitude) * radians};
}

// The distance of `p` from the segment a..b, all on one plane.
double DistanceFromSegment(Plane p, Plane a, Plane b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Douglas-Peucker splits where the line strays most; on a road that winds evenly the farthest
// fix is often near an end, and the splits then cost the whole piece again and again. Runs of
// this many fixes are simplified one by one (their ends kept), which bounds that cost and adds
// no more than a fix every few minutes at one a second.
constexpr std::size_t kRunLength = 512;

// Douglas-Peucker over fixes[first..last], marking the fixes kept; with a stack rather than
// recursion.
void KeepAcross(const TrackSegment& fixes, std::size_t first, std::size_t last, double tolerance,
                std::vector<bool>& keep) {
  keep[first] = true;
  keep[last] = true;
  std::vector<std::pair<std::size_t, std::size_t>> spans = {{first, last}};
  while (!spans.empty()) {
    const auto [from, to] = spans.back();
    spans.pop_back();
    if (to <= from + 1) continue;
    const TrackFix& origin = fixes[from];
    const double cosLatitude = std::cos(origin.latitude * kPi / 180);
    const Plane a{};
    const Plane b = OnPlane(fixes[to], origin, cosLatitude);
    double farthest = -1;
    std::size_t at = from;
    for (std::size_t k = from + 1; k < to; ++k) {
      const double d = DistanceFromSegment(OnPlane(fixes[k], origin, cosLatitude), a, b);
      if (d > farthest) {
        farthest = d;
        at = k;
      }
    }
    if (farthest > tolerance) {
      keep[at] = true;
      spans.emplace_back(from, at);
      spans.emplace_back(at, to);
    }
  }
}

TrackSegment Simplified(const TrackSegment& fixes, double tolerance) {
  if (fixes.size() <= 2) return fixes;
  std::vector<bool> keep(fixes.size(), false);
  for (std::size_t first = 0; first + 1 < fixes.size(); first += kRunLength) {
    KeepAcross(fixes, first, std::min(first + kRunLength, fixes.size() - 1), tolerance, keep);
  }
  TrackSegment kept;
  for (std::size_t k = 0; k < fixes.size(); ++k) {
    if (keep[k]) kept.push_back(fixes[k]);
  }
  return kept;
}

}  // namespace

std::vector<TrackSegment> PageRoute(std::span<const TrackFile> files, std::int64_t fromMs,
                                    std::int64_t toMs, std::int64_t maxGapMs,
                                    double toleranceMetres, std::size_t pointBudget) {
  std::vector<TrackSegment> pieces;
  for (const TrackFile& file : files) {
    for (const TrackSegment& segment : file.segments) {
      const auto begin =
          std::lower_bound(segment.begin(), segment.end(), fromMs,
                           [](const TrackFix& fix, std::int64_t t) { return fix.unixMs < t; });
      const auto end =
          std::upper_bound(begin, segment.end(), toMs,
                           [](std::int64_t t, const TrackFix& fix) { return t < fix.unixMs; });
      TrackSegment piece;
      for (auto fix = begin; fix != end; ++fix) {
        if (!piece.empty() && fix->unixMs - piece.back().unixMs > maxGapMs) {
          pieces.push_back(std::move(piece));
          piece.clear();
        }
        piece.push_back(*fix);
      }
      if (!piece.empty()) pieces.push_back(std::move(piece));
    }
  }
  constexpr double kLargestTolerance = 1000.0;
  for (double tolerance = toleranceMetres;; tolerance *= 2) {
    std::vector<TrackSegment> route;
    std::size_t points = 0;
    for (const TrackSegment& piece : pieces) {
      route.push_back(Simplified(piece, tolerance));
      points += route.back().size();
    }
    if (points <= pointBudget || tolerance >= kLargestTolerance) return route;
  }
}

std::string RouteListText(std::span<const TrackSegment> route) {
  std::string text;
  // std::to_chars, since the window's toolkit may set a locale whose decimal mark is a comma.
  char number[64];
  const auto append = [&](double value, int decimals) {
    const std::to_chars_result written =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, decimals);
    text.append(number, written.ptr);
  };
  for (std::size_t s = 0; s < route.size(); ++s) {
    text += s == 0 ? "[" : ",[";
    for (std::size_t k = 0; k < route[s].size(); ++k) {
      const TrackFix& fix = route[s][k];
      text += k == 0 ? "[" : ",[";
      append(fix.latitude, 6);
      text += ',';
      append(fix.longitude, 6);
      text += ',';
      if (fix.unixMs % 1000 == 0) {
        const std::to_chars_result written =
            std::to_chars(number, number + sizeof number, fix.unixMs / 1000);
        text.append(number, written.ptr);
      } else {
        append(static_cast<double>(fix.unixMs) / 1000, 3);
      }
      text += ']';
    }
    text += ']';
  }
  return text;
}

}  // namespace velquist
