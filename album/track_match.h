// SPDX-License-Identifier: MIT
// A photo's position from the track logs of its trip, by the instant it was taken.
#ifndef VELQUIST_ALBUM_TRACK_MATCH_H
#define VELQUIST_ALBUM_TRACK_MATCH_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "album/track.h"

namespace velquist {

inline constexpr std::int64_t DefaultMaxGapSeconds = 1800;

struct TrackPosition {
  double latitude = 0;
  double longitude = 0;
  // True when the position lies between two fixes; false when it is the nearest fix itself.
  bool between = false;
  // How far the instant lies from the nearest fix used, in milliseconds.
  std::int64_t fromFixMs = 0;
};

// Why an instant has no position.
struct TrackMiss {
  enum class Reason { NoFix, BeforeTrack, AfterTrack, FixesTooFar };
  Reason reason = Reason::NoFix;
  // The time to the track's first fix (BeforeTrack), from its last (AfterTrack), or to the
  // nearest fix (FixesTooFar), in milliseconds.
  std::int64_t distanceMs = 0;
};

// The segments of the files given, in the order given (which breaks ties), matched by time.
class TrackMatcher {
 public:
  // The files are not copied: they must outlive the matcher.
  TrackMatcher(std::span<const TrackFile> files, std::int64_t maxGapSeconds);

  // Where two neighbouring fixes of a segment lie around `unixMs` at most max-gap apart, the
  // position between them in proportion to the time (longitudes across the 180th meridian the
  // short way); of several segments, the one whose fixes lie closest together in time, a tie
  // going to the file given first. Else the nearest fix of any segment within max-gap, a tie
  // going to the earlier fix. Else nothing.
  std::optional<TrackPosition> Match(std::int64_t unixMs) const;

  // Why Match gave nothing for `unixMs`.
  TrackMiss Miss(std::int64_t unixMs) const;

  bool HasFixes() const { return first_.has_value(); }

 private:
  std::span<const TrackFile> files_;
  std::int64_t maxGapMs_;
  std::optional<std::int64_t> first_;
  std::optional<std::int64_t> last_;
};

// "12 s", "4 min 05 s", "2 h 05 min": a time span as the log shows it (seconds dropped from an
// hour on, a fraction of a second always).
std::string SpanText(std::int64_t ms);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_MATCH_H
