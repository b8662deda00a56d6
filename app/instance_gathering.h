// SPDX-License-Identifier: MIT
// One album for a selection that reaches the window one file at a time. Explorer and scripts
// start the window once per file (a verb registered as a command line); the first of those
// instances becomes the gathering window, the others hand their paths to it, and it makes one
// album of them all. What the instances agree on is here, without any toolkit; how they find
// each other is the system's (the Win32 window's app/win32/gathering.*).
#ifndef VELQUIST_APP_INSTANCE_GATHERING_H
#define VELQUIST_APP_INSTANCE_GATHERING_H

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_arguments.h"

namespace velquist {

// An instance started within this long of the one before it is gathered with it.
inline constexpr std::chrono::milliseconds GatheringPause{500};
// How long the gathering waits for an instance that was started but never hands its paths
// over (ended from outside, or hung) before it makes the album without it.
inline constexpr std::chrono::milliseconds GatheringPatience{10'000};

// What sets the windows apart: the options besides the photos. Only instances whose starts
// have the same key gather; one with other options starts its own window.
std::string GatheringKey(const WindowStart& start);

// The name under which the gathering window of `key` is found (and its lock and clock):
// printable, without backslashes, the same in every instance.
std::string GatheringName(std::string_view key);

// An instance's paths as it hands them over: the key, then each path's UTF-8 text, each
// ended by a zero byte. Decoding answers false for bytes that are not such a hand-over.
std::string EncodeHandOver(std::string_view key, const std::vector<std::filesystem::path>& paths);
bool DecodeHandOver(std::string_view bytes, std::string& key,
                    std::vector<std::filesystem::path>& paths);

// The gathered paths in the order the open dialog gives the files it picks in one folder: by
// name (the byte order of the names in the system's own form, as a folder's photos are
// ordered), names alike by their folders. The album's page lands beside the first.
void OrderAsPicked(std::vector<std::filesystem::path>& paths);

// The gathering's clock, which the gathering window and the instances on their way to it
// share. Times are milliseconds of one clock that every instance reads alike.
struct GatheringClock {
  std::int64_t latestStart = 0;    // when the newest instance known was started
  std::int64_t latestArrival = 0;  // when the last paths came in (or the gathering began)
  std::int64_t onTheirWay = 0;     // instances counted in that have not handed over yet
};

// Whether the gathering is over at `now`, and its album is to be made: half a second has
// passed since the newest instance started and since the last paths came in, and no instance
// is still on its way (unless the patience for those has run out). `startingSince` is the
// start of the newest instance that is still starting up (and so not counted in yet), if any
// was started within the pause after the newest one known; 0 when there is none.
bool GatheringOver(const GatheringClock& clock, std::int64_t startingSince, std::int64_t now);

}  // namespace velquist

#endif  // VELQUIST_APP_INSTANCE_GATHERING_H
