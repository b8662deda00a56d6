// SPDX-License-Identifier: MIT
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace velquist {
namespace {

#ifndef _WIN32
// Linux: the C library's conversion, in the zone TZ names, here New York's: four hours behind
// UTC in summer, five in winter.
TEST(LocalTime, TheZoneTzNamesWithItsSummerTime) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  struct Row {
    const char* name;
    CivilTime local;
    std::int64_t utc;
  };
  const Row rows[] = {
      // 2024-06-01 06:05:00 EDT is 10:05:00 UTC.
      {"summer", {2024, 6, 1, 6, 5, 0}, 1717236300},
      // 2024-01-15 07:00:00 EST is 12:00:00 UTC.
      {"winter", {2024, 1, 15, 7, 0, 0}, 1705320000},
      // The last second before 1970 in UTC is 18:59:59 the day before in New York.
      {"before 1970", {1969, 12, 31, 18, 59, 59}, -1},
  };
  for (const Row& row : rows) {
    const std::optional<std::int64_t> utc = ComputerZoneToUtc(row.local);
    ASSERT_TRUE(utc.has_value()) << row.name;
    EXPECT_EQ(*utc, row.utc) << row.name;
  }
}
#else
// Windows: the system's time-zone rules, whichever zone the system is in, against the C
// runtime's own conversion, which reads the same zone by another way.
TEST(LocalTime, TheSystemsZoneAsTheCRuntimeSeesIt) {
  _putenv_s("TZ", "");
  _tzset();
  const CivilTime times[] = {
      {2024, 1, 15, 7, 0, 0}, {2024, 6, 1, 6, 5, 0}, {2019, 10, 31, 23, 59, 59}};
  for (const CivilTime& local : times) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    const std::optional<std::int64_t> utc = ComputerZoneToUtc(local);
    ASSERT_TRUE(utc.has_value()) << local.month;
    EXPECT_EQ(*utc, static_cast<std::int64_t>(_mktime64(&fields))) << local.month;
  }
  EXPECT_FALSE(ComputerZoneToUtc({1600, 12, 31, 0, 0, 0}).has_value());
}
#endif

}  // namespace
}  // namespace velquist
