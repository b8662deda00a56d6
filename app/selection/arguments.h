// SPDX-License-Identifier: MIT
// velquist-cli's command line: options and PHOTOs.
#ifndef VELQUIST_APP_SELECTION_ARGUMENTS_H
#define VELQUIST_APP_SELECTION_ARGUMENTS_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "album/track_match.h"

namespace velquist {

// A command line that cannot be run; the message says why, as "unknown option -x".
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  bool help = false;
  bool version = false;
  bool open = true;
  std::optional<std::filesystem::path> templatePath;
  std::vector<std::string> photos;
  // --track FILE, as given, in their order.
  std::vector<std::string> tracks;
  // --camera-zone ±HH:MM in minutes east of UTC, --time-shift ±[HH:]MM:SS in milliseconds,
  // --max-gap SECONDS.
  std::optional<int> cameraZoneMinutes;
  std::int64_t timeShiftMs = 0;
  std::int64_t maxGapSeconds = DefaultMaxGapSeconds;
};

// Reads the arguments after the program's name, UTF-8 on Windows. A lone "-" is a PHOTO, and
// so is every argument after "--". "@LIST" stands for the PHOTOs in the UTF-8 text file LIST,
// one a line (empty lines left out); a LIST that cannot be read raises FileError. Raises
// UsageError for an unknown option, an option without its value or with one it cannot take
// (a zone, shift or gap not in its form), an empty PHOTO, or no PHOTO
// at all unless --help or --version is given or `photosRequired` is false (the window, whose
// options alone are a whole command line).
Options ParseArguments(const std::vector<std::string_view>& arguments, bool photosRequired = true);

}  // namespace velquist

#endif  // VELQUIST_APP_SELECTION_ARGUMENTS_H
