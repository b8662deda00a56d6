// SPDX-License-Identifier: MIT
#include "app/instance_gathering.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/paths.h"

namespace velquist {

std::string GatheringKey(const WindowStart& start) {
  std::string key = start.openPages ? "open" : "no-open";
  if (start.templatePath) key += "\ntemplate=" + PathBytes(*start.templatePath);
  // The tracks and the clock are options too: photos gathered from instances started with
  // other tracks would be placed by tracks their person never gave them.
  for (const std::filesystem::path& track : start.tracks) key += "\ntrack=" + PathBytes(track);
  const ClockSettings& clock = start.trackSettings.clock;
  if (clock.cameraZoneMinutes) key += "\nzone=" + std::to_string(*clock.cameraZoneMinutes);
  if (clock.timeShiftMs != 0) key += "\nshift=" + std::to_string(clock.timeShiftMs);
  if (start.trackSettings.maxGapSeconds != DefaultMaxGapSeconds) {
    key += "\nmax-gap=" + std::to_string(start.trackSettings.maxGapSeconds);
  }
  return key;
}

std::string GatheringName(std::string_view key) {
  // FNV-1a: the name need only tell keys apart, and the hand-over carries the key itself,
  // which the gathering window compares.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("Velquist.Gathering.") + hex;
}

std::string EncodeHandOver(std::string_view key, const std::vector<std::filesystem::path>& paths) {
  std::string bytes(key);
  bytes += '\0';
  for (const std::filesystem::path& path : paths) {
    bytes += PathBytes(path);
    bytes += '\0';
  }
  return bytes;
}

bool DecodeHandOver(std::string_view bytes, std::string& key,
                    std::vector<std::filesystem::path>& paths) {
  if (bytes.empty() || bytes.back() != '\0') return false;
  std::vector<std::string_view> parts;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\0');
    parts.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  // A key and at least one path, none of them empty but the key may be.
  if (parts.size() < 2) return false;
  if (std::any_of(parts.begin() + 1, parts.end(), [](std::string_view p) { return p.empty(); })) {
    return false;
  }
  key.assign(parts.front());
  paths.clear();
  for (auto part = parts.begin() + 1; part != parts.end(); ++part) {
    paths.push_back(PathFromText(*part));
  }
  return true;
}

void OrderAsPicked(std::vector<std::filesystem::path>& paths) {
  std::stable_sort(paths.begin(), paths.end(),
                   [](const std::filesystem::path& a, const std::filesystem::path& b) {
                     const std::filesystem::path nameA = a.filename();
                     const std::filesystem::path nameB = b.filename();
                     if (nameA.native() != nameB.native()) return nameA.native() < nameB.native();
                     return a.native() < b.native();
                   });
}

bool GatheringOver(const GatheringClock& clock, std::int64_t startingSince, std::int64_t now) {
  const std::int64_t pause = GatheringPause.count();
  const std::int64_t quietSince = std::max({clock.latestStart, clock.latestArrival, startingSince});
  if (now - quietSince < pause) return false;
  const bool waitedEnough =
      now - std::max(clock.latestStart, startingSince) >= GatheringPatience.count();
  return (clock.onTheirWay <= 0 && startingSince == 0) || waitedEnough;
}

}  // namespace velquist
