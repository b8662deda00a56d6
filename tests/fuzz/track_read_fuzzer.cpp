// SPDX-License-Identifier: MIT
// Fuzz entry point of the track readers: every input goes through the detection by content to
// whichever reader it names (GPX, KML, KMZ, NMEA, the JSON formats). Whatever the input, a read
// either says why the file is left out and keeps nothing, or keeps segments that are what the
// model promises: none empty, each ordered by time with no instant twice, every position in
// range.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "album/track_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velquist::MemoryTrackInput input(std::span<const std::uint8_t>(data, size));
  std::vector<velquist::TrackSegment> segments;
  const std::string problem = velquist::ReadTrackInput(input, segments);
  if (!problem.empty() && !segments.empty()) std::abort();
  for (const velquist::TrackSegment& segment : segments) {
    if (segment.empty()) std::abort();
    for (std::size_t i = 0; i < segment.size(); ++i) {
      const velquist::TrackFix& fix = segment[i];
      if (!(fix.latitude >= -90 && fix.latitude <= 90)) std::abort();
      if (!(fix.longitude >= -180 && fix.longitude <= 180)) std::abort();
      if (i > 0 && segment[i - 1].unixMs >= fix.unixMs) std::abort();
    }
  }
  return 0;
}
