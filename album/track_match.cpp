// SPDX-License-Identifier: MIT
#include "album/track_match.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace velquist {
namespace {

// The first fix at or after `unixMs`.
TrackSegment::const_iterator FirstFrom(const TrackSegment& segment, std::int64_t unixMs) {
  // Binary search, so the segment must be in ascending time order, as TrackBuilder::Finish leaves
  // it. The result is end() when every fix is earlier than the instant.
  return std::lower_bound(segment.begin(), segment.end(), unixMs,
                          [](const TrackFix& fix, std::int64_t t) { return fix.unixMs < t; });
}

// Subtracts the smaller from the larger, so the result does not depend on the order of the
// arguments.
std::int64_t Distance(std::int64_t a, std::int64_t b) { return a < b ? b - a : a - b; }

TrackPosition Between(const TrackFix& a, const TrackFix& b, std::int64_t unixMs) {
  // 0 at `a` and 1 at `b`. The two fixes must differ in time, or this divides by zero; Finish
  // keeps one fix per instant.
  const double part =
      static_cast<double>(unixMs - a.unixMs) / static_cast<double>(b.unixMs - a.unixMs);
  // The short way round: from 179 to -179 is two degrees east, not 358 west.
  double east = b.longitude - a.longitude;
  if (east > 180) east -= 360;
  if (east < -180) east += 360;
  // The sum can pass the 180th meridian and is brought back into range. From 179 to -179, `east`
  // is -358 and becomes 2; three quarters of the way gives 180.5, which is stored as -179.5.
  double longitude = a.longitude + east * part;
  if (longitude > 180) longitude -= 360;
  if (longitude < -180) longitude += 360;
  TrackPosition position;
  position.latitude = a.latitude + (b.latitude - a.latitude) * part;
  position.longitude = longitude;
  position.between = true;
  position.fromFixMs = std::min(unixMs - a.unixMs, b.unixMs - unixMs);
  return position;
}

}  // namespace

TrackMatcher::TrackMatcher(std::span<const TrackFile> files, std::int64_t maxGapSeconds)
    : files_(files), maxGapMs_(maxGapSeconds * 1000) {
  // The segments are sorted, so the front and back of each are enough to find the whole time
  // range. Both bounds stay unset when no segment holds a fix.
  for (const TrackFile& file : files_) {
    for (const TrackSegment& segment : file.segments) {
      if (segment.empty()) continue;
      if (!first_ || segment.front().unixMs < *first_) first_ = segment.front().unixMs;
      if (!last_ || segment.back().unixMs > *last_) last_ = segment.back().unixMs;
    }
  }
}

// One pass over all segments gathers both candidates, the tightest pair and the nearest fix. A
// pair wins even if a lone fix in another segment lies nearer in time.
std::optional<TrackPosition> TrackMatcher::Match(std::int64_t unixMs) const {
  // The pair of neighbouring fixes around the instant that lie closest together.
  const TrackFix* pairStart = nullptr;
  std::int64_t pairGap = std::numeric_limits<std::int64_t>::max();
  // The nearest fix: by distance, then the earlier.
  const TrackFix* nearest = nullptr;
  const auto consider = [&](const TrackFix& a, const TrackFix& b) {
    const std::int64_t gap = b.unixMs - a.unixMs;
    // Both ends count as inside the pair. The strict `<` on the gap leaves a tie with the pair
    // found first.
    if (a.unixMs <= unixMs && unixMs <= b.unixMs && gap <= maxGapMs_ && gap < pairGap) {
      pairStart = &a;
      pairGap = gap;
    }
  };
  const auto closer = [&](const TrackFix& fix) {
    const std::int64_t distance = Distance(fix.unixMs, unixMs);
    if (distance > maxGapMs_) return;
    if (nearest == nullptr || distance < Distance(nearest->unixMs, unixMs) ||
        (distance == Distance(nearest->unixMs, unixMs) && fix.unixMs < nearest->unixMs)) {
      nearest = &fix;
    }
  };
  for (const TrackFile& file : files_) {
    for (const TrackSegment& segment : file.segments) {
      const auto at = FirstFrom(segment, unixMs);
      // `k` counts the fixes before the instant, so k - 1 and k are its neighbours. With k at 0 or
      // at the size, the instant has a fix on one side at most and no pair is formed; pairs never
      // span two segments.
      const std::size_t k = static_cast<std::size_t>(at - segment.begin());
      if (k > 0) closer(segment[k - 1]);
      if (k < segment.size()) closer(segment[k]);
      if (k > 0 && k < segment.size()) consider(segment[k - 1], segment[k]);
      // An instant on a fix lies in the pairs on both sides of it.
      if (k + 1 < segment.size() && segment[k].unixMs == unixMs) {
        // With fixes at 0, 100 and 110 ms and the instant 100, k is 1: the pair 0–100 is tried
        // above and 100–110 here. The second may be within max-gap when the first is not.
        consider(segment[k], segment[k + 1]);
      }
    }
  }
  // `pairStart` points into the segment's own storage, so the next element is the pair's second
  // fix.
  if (pairStart != nullptr) return Between(pairStart[0], pairStart[1], unixMs);
  if (nearest == nullptr) return std::nullopt;
  TrackPosition position;
  position.latitude = nearest->latitude;
  position.longitude = nearest->longitude;
  position.fromFixMs = Distance(nearest->unixMs, unixMs);
  return position;
}

// Does not repeat Match's test, so the answer means something only after Match returned nothing
// for the same instant.
TrackMiss TrackMatcher::Miss(std::int64_t unixMs) const {
  TrackMiss miss;
  if (!first_ || !last_) return miss;
  if (unixMs < *first_) {
    miss.reason = TrackMiss::Reason::BeforeTrack;
    miss.distanceMs = *first_ - unixMs;
    return miss;
  }
  if (unixMs > *last_) {
    miss.reason = TrackMiss::Reason::AfterTrack;
    miss.distanceMs = unixMs - *last_;
    return miss;
  }
  miss.reason = TrackMiss::Reason::FixesTooFar;
  // A start value for the minimum. At least one segment holds a fix here, so it is always
  // replaced.
  miss.distanceMs = std::numeric_limits<std::int64_t>::max();
  for (const TrackFile& file : files_) {
    for (const TrackSegment& segment : file.segments) {
      const auto at = FirstFrom(segment, unixMs);
      if (at != segment.end()) miss.distanceMs = std::min(miss.distanceMs, at->unixMs - unixMs);
      if (at != segment.begin()) {
        miss.distanceMs = std::min(miss.distanceMs, unixMs - std::prev(at)->unixMs);
      }
    }
  }
  return miss;
}

// The sign is dropped, and units are cut off, not rounded: 7,500,000 ms is 7500 s and gives "2 h
// 05 min", while 61,050 ms gives "1 min 01.050 s".
std::string SpanText(std::int64_t ms) {
  const std::int64_t size = ms < 0 ? -ms : ms;
  const long long seconds = static_cast<long long>(size / 1000);
  const long long fraction = static_cast<long long>(size % 1000);
  char text[64];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", seconds / 3600, seconds / 60 % 60);
  } else if (seconds >= 60) {
    if (seconds % 60 == 0 && fraction == 0) {
      std::snprintf(text, sizeof text, "%lld min", seconds / 60);
    } else if (fraction == 0) {
      std::snprintf(text, sizeof text, "%lld min %02lld s", seconds / 60, seconds % 60);
    } else {
      std::snprintf(text, sizeof text, "%lld min %02lld.%03lld s", seconds / 60, seconds % 60,
                    fraction);
    }
  } else if (fraction == 0) {
    std::snprintf(text, sizeof text, "%lld s", seconds);
  } else {
    std::snprintf(text, sizeof text, "%lld.%03lld s", seconds, fraction);
  }
  return text;
}

}  // namespace velquist
