// SPDX-License-Identifier: MIT
#include "app/selection/arguments.h"

#include "album/photo_instant.h"
#include "album/track_match.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace velquist {
namespace {

// The value of option `name`: the next argument, or what follows "name=". Raises UsageError
// when there is none.
std::string_view OptionValue(const std::vector<std::string_view>& arguments, std::size_t& i,
                             std::string_view name, std::string_view what) {
  const std::string_view argument = arguments[i];
  std::string_view value;
  if (argument == name) {
    if (i + 1 >= arguments.size()) {
      throw UsageError(std::string(name) + " needs " + std::string(what));
    }
    value = arguments[++i];
  } else {
    value = argument.substr(name.size() + 1);
  }
  if (value.empty()) throw UsageError(std::string(name) + " needs " + std::string(what));
  return value;
}

bool IsOption(std::string_view argument, std::string_view name) {
  return argument == name || (argument.size() > name.size() && argument.starts_with(name) &&
                              argument[name.size()] == '=');
}

// A gap beyond a year of seconds holds no track any logger keeps apart, and keeps the
// milliseconds far from overflowing.
constexpr std::int64_t kLongestGapSeconds = 366LL * 24 * 3600;

std::optional<std::int64_t> ParseSeconds(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::int64_t seconds = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
  }
  if (seconds > kLongestGapSeconds) return std::nullopt;
  return seconds;
}

}  // namespace

Options ParseArguments(const std::vector<std::string_view>& arguments, bool photosRequired) {
  Options options;
  bool onlyPhotos = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!onlyPhotos && argument.size() > 1 && argument.front() == '@') {
      // A whole command line has room for a few hundred long paths on Windows; a list file
      // has room for any number. Empty lines are left out, so a last line break is no PHOTO.
      for (std::string& line : LoadTextFile(PathFromText(argument.substr(1))).lines) {
        if (!line.empty()) options.photos.push_back(std::move(line));
      }
    } else if (onlyPhotos || argument.empty() || argument == "-" || argument.front() != '-') {
      if (argument.empty()) throw UsageError("a PHOTO is an empty text");
      options.photos.emplace_back(argument);
    } else if (argument == "--") {
      onlyPhotos = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--no-open") {
      options.open = false;
    } else if (IsOption(argument, "--template")) {
      options.templatePath = PathFromText(OptionValue(arguments, i, "--template", "a FILE"));
    } else if (IsOption(argument, "--track")) {
      options.tracks.emplace_back(OptionValue(arguments, i, "--track", "a FILE"));
    } else if (IsOption(argument, "--camera-zone")) {
      const std::string_view zone = OptionValue(arguments, i, "--camera-zone", "a zone");
      options.cameraZoneMinutes = ParseZoneOffset(zone);
      // The zones the world's clocks keep.
      if (!options.cameraZoneMinutes || *options.cameraZoneMinutes < -12 * 60 ||
          *options.cameraZoneMinutes > 14 * 60) {
        throw UsageError("--camera-zone takes a zone as +HH:MM or -HH:MM (-12:00 to +14:00), not " +
                         std::string(zone));
      }
    } else if (IsOption(argument, "--time-shift")) {
      const std::string_view shift = OptionValue(arguments, i, "--time-shift", "a shift");
      const std::optional<std::int64_t> ms = ParseTimeShift(shift);
      if (!ms) {
        throw UsageError("--time-shift takes a shift as +[HH:]MM:SS or -[HH:]MM:SS, not " +
                         std::string(shift));
      }
      options.timeShiftMs = *ms;
    } else if (IsOption(argument, "--max-gap")) {
      const std::string_view gap = OptionValue(arguments, i, "--max-gap", "SECONDS");
      const std::optional<std::int64_t> seconds = ParseSeconds(gap);
      if (!seconds) {
        throw UsageError("--max-gap takes a whole number of seconds up to a year, not " +
                         std::string(gap));
      }
      options.maxGapSeconds = *seconds;
    } else {
      throw UsageError("unknown option " + std::string(argument));
    }
  }
  if (photosRequired && !options.help && !options.version && options.photos.empty()) {
    throw UsageError("no PHOTO given");
  }
  return options;
}

}  // namespace velquist
