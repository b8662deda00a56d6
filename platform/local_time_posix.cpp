// SPDX-License-Identifier: MIT
#include <ctime>

#include "platform/local_time.h"

namespace velquist {

std::optional<std::int64_t> ComputerZoneToUtc(const CivilTime& local) {
  std::tm fields{};
  fields.tm_year = local.year - 1900;
  fields.tm_mon = local.month - 1;
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;  // the zone's rules say whether summer time applies
  // -1 is also the instant one second before 1970; mktime sets the weekday only on success.
  fields.tm_wday = -1;
  const std::time_t seconds = std::mktime(&fields);
  if (seconds == static_cast<std::time_t>(-1) && fields.tm_wday == -1) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

}  // namespace velquist
