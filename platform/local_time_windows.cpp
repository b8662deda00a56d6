// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/local_time.h"

namespace velquist {

std::optional<std::int64_t> ComputerZoneToUtc(const CivilTime& local) {
  // SYSTEMTIME holds years 1601..30827; the zone's rules of the year at hand apply.
  if (local.year < 1601 || local.year > 30827) return std::nullopt;
  SYSTEMTIME wall{};
  wall.wYear = static_cast<WORD>(local.year);
  wall.wMonth = static_cast<WORD>(local.month);
  wall.wDay = static_cast<WORD>(local.day);
  wall.wHour = static_cast<WORD>(local.hour);
  wall.wMinute = static_cast<WORD>(local.minute);
  wall.wSecond = static_cast<WORD>(local.second);
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &wall, &utc)) return std::nullopt;
  FILETIME file{};
  if (!SystemTimeToFileTime(&utc, &file)) return std::nullopt;
  // FILETIME counts 100 ns since 1601-01-01T00:00:00Z.
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const std::int64_t ticks =
      static_cast<std::int64_t>((std::uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime);
  return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}

}  // namespace velquist
