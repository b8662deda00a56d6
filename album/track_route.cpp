// SPDX-License-Identifier: MIT
#include "album/track_route.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace velquist {
namespace {

// The mean earth radius (IUGG), as the page's own distances take it.
constexpr double EarthRadiusMetres = 6371008.8;
constexpr double RadiansPerDegree = std::numbers::pi / 180;

double LongitudeDelta(double from, double to) {
  double delta = to - from;
  if (delta > 180) delta -= 360;
  if (delta < -180) delta += 360;
  return delta;
}

// Fixes a Douglas-Peucker pass looks at together. The pass costs the square of its length on
// a track that defeats it (bends of the same depth at even steps), so a piece is simplified in
// windows of this many fixes, their ends kept: at most one kept fix more per window, a few
// hundred on two weeks at a fix a second.
constexpr std::size_t WindowFixes = 4096;

// Douglas-Peucker over `window` at every tolerance at once: each fix gets the greatest
// tolerance at which the pass would still keep it (the distance at which it was split off,
// never more than that of the span it was split from), the window's ends an infinite one. The
// fixes kept at a tolerance are then those above it. Distances on a plane touching the earth
// at the window's first fix: a window spans at most a few hundred kilometres.
void Importance(std::span<const TrackFix> window, std::span<double> importance) {
  const std::size_t n = window.size();
  std::fill(importance.begin(), importance.end(), 0.0);
  importance[0] = importance[n - 1] = std::numeric_limits<double>::infinity();
  const double scaleX =
      std::cos(window[0].latitude * RadiansPerDegree) * EarthRadiusMetres * RadiansPerDegree;
  const double scaleY = EarthRadiusMetres * RadiansPerDegree;
  std::vector<double> x(n);
  std::vector<double> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = LongitudeDelta(window[0].longitude, window[i].longitude) * scaleX;
    y[i] = (window[i].latitude - window[0].latitude) * scaleY;
  }
  struct Span {
    std::size_t first;
    std::size_t last;
    double limit;  // the importance of the fix this span was split at
  };
  // The spans still to split, on a stack of our own: a straight road would recurse once a fix.
  std::vector<Span> spans{{0, n - 1, std::numeric_limits<double>::infinity()}};
  while (!spans.empty()) {
    const Span span = spans.back();
    spans.pop_back();
    if (span.last - span.first < 2) continue;
    const double dx = x[span.last] - x[span.first];
    const double dy = y[span.last] - y[span.first];
    const double length2 = dx * dx + dy * dy;
    double farthest2 = -1;
    std::size_t at = span.first + 1;
    for (std::size_t i = span.first + 1; i < span.last; ++i) {
      const double px = x[i] - x[span.first];
      const double py = y[i] - y[span.first];
      // The fix's foot on the chord, held to its ends.
      const double along = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double ex = px - along * dx;
      const double ey = py - along * dy;
      const double distance2 = ex * ex + ey * ey;
      if (distance2 > farthest2) {
        farthest2 = distance2;
        at = i;
      }
    }
    const double kept = std::min(std::sqrt(farthest2), span.limit);
    importance[at] = kept;
    spans.push_back({span.first, at, kept});
    spans.push_back({at, span.last, kept});
  }
}

}  // namespace

std::vector<TrackSegment> TrackRoute(std::span<const TrackFile> files,
                                     const RouteSettings& settings) {
  // The pieces first, whole: which tolerance the route needs depends on all of them.
  std::vector<std::span<const TrackFix>> pieces;
  for (const TrackFile& file : files) {
    for (const TrackSegment& segment : file.segments) {
      const auto from =
          std::lower_bound(segment.begin(), segment.end(), settings.fromMs,
                           [](const TrackFix& fix, std::int64_t ms) { return fix.unixMs < ms; });
      const auto to =
          std::upper_bound(from, segment.end(), settings.toMs,
                           [](std::int64_t ms, const TrackFix& fix) { return ms < fix.unixMs; });
      auto start = from;
      for (auto it = from; it != to; ++it) {
        const auto next = it + 1;
        if (next == to || next->unixMs - it->unixMs > settings.maxGapMs) {
          if (next - start >= 2)
            pieces.emplace_back(&*start, static_cast<std::size_t>(next - start));
          start = next;
        }
      }
    }
  }

  std::vector<std::vector<double>> importance(pieces.size());
  std::vector<double> kept;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const std::span<const TrackFix> piece = pieces[p];
    importance[p].resize(piece.size());
    for (std::size_t first = 0; first + 1 < piece.size(); first += WindowFixes - 1) {
      const std::size_t length = std::min(WindowFixes, piece.size() - first);
      Importance(piece.subspan(first, length), std::span(importance[p]).subspan(first, length));
    }
    for (const double value : importance[p]) {
      if (value > settings.toleranceMetres) kept.push_back(value);
    }
  }
  // Over the budget, the tolerance rises to what leaves no more fixes than it allows (ends of
  // pieces and windows, kept at any tolerance, may still exceed it).
  double tolerance = settings.toleranceMetres;
  if (kept.size() > settings.maxPoints) {
    const auto limit = kept.begin() + static_cast<std::ptrdiff_t>(settings.maxPoints);
    std::nth_element(kept.begin(), limit, kept.end(), std::greater<>());
    tolerance = std::max(tolerance, *limit);
  }

  std::vector<TrackSegment> route(pieces.size());
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    for (std::size_t i = 0; i < pieces[p].size(); ++i) {
      if (importance[p][i] > tolerance) route[p].push_back(pieces[p][i]);
    }
  }
  return route;
}

}  // namespace velquist
