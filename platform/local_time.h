// SPDX-License-Identifier: MIT
// The computer's own time zone: a local date and time made an instant as the system makes it,
// with its rules for summer time and for the years when they changed.
#ifndef VELQUIST_PLATFORM_LOCAL_TIME_H
#define VELQUIST_PLATFORM_LOCAL_TIME_H

#include <cstdint>
#include <optional>

namespace velquist {

// A date and time on a wall clock, in no zone yet.
struct CivilTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since 1970-01-01T00:00:00Z of `local` read in the computer's zone: the C library's
// conversion on Linux (which follows TZ), the system's time-zone rules on Windows. A time that
// a change to summer time skips or repeats is placed as the system places it. Nothing when the
// system cannot convert it (a year out of its range).
std::optional<std::int64_t> ComputerZoneToUtc(const CivilTime& local);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_LOCAL_TIME_H
