// SPDX-License-Identifier: MIT
// Reads one track file as the album does and says what it kept, for the reading benchmark:
//   read_track FILE    prints "<segments> segments, <fixes> fixes" (exit 0) or the reason the
//                      file is left out (exit 1)
#include <cstddef>
#include <cstdio>

#include "album/track.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_track FILE\n");
    return 2;
  }
  const velquist::TrackFile track = velquist::ReadTrackFile(argv[1]);
  if (!track.problem.empty()) {
    std::printf("left out: %s\n", track.problem.c_str());
    return 1;
  }
  std::size_t fixes = 0;
  for (const auto& segment : track.segments) fixes += segment.size();
  std::printf("%zu segments, %zu fixes\n", track.segments.size(), fixes);
  return 0;
}
