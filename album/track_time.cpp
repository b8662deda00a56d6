// SPDX-License-Identifier: MIT
#include "album/track_time.h"

#include <cstddef>

namespace velquist {

namespace {

// Turns a date and time text into milliseconds since 1970. ParseIsoInstant walks the text once
// with one index, which Digits and Expect move forward only on a match, and gives nothing at the
// first mismatch. ValidCivilDay has to pass before DaysFromCivil runs, since the latter does its
// arithmetic on any day it is handed.
constexpr std::int64_t MsPerSecond = 1000;
constexpr std::int64_t MsPerDay = 86400 * MsPerSecond;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `at`, moving past them.
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  // The subtraction is unsigned, so `at` must not lie past the end; the callers move it only over
  // characters already seen.
  if (text.size() - at < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

// Howard Hinnant's days_from_civil: whole 400-year eras, then the day within the era counted
// from March, so that the leap day falls at the end of its year.
std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so a negative year is shifted first to round down: -1 gives
  // era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31 for
  // April, 61 for May.
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is what the sum gives for 1970-01-01 (era 4 * 146097 + day 135080), so that day becomes
  // 0.
  return era * 146097 + dayOfEra - 719468;
}

bool ValidCivilDay(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

std::optional<std::int64_t> ParseIsoInstant(std::string_view text) {
  std::size_t at = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!Digits(text, at, 4, year) || !Expect(text, at, '-') || !Digits(text, at, 2, month) ||
      !Expect(text, at, '-') || !Digits(text, at, 2, day)) {
    return std::nullopt;
  }
  if (at >= text.size() || (text[at] != 'T' && text[at] != 't')) return std::nullopt;
  ++at;
  if (!Digits(text, at, 2, hour) || !Expect(text, at, ':') || !Digits(text, at, 2, minute) ||
      !Expect(text, at, ':') || !Digits(text, at, 2, second)) {
    return std::nullopt;
  }
  // A second of 60 is refused too, so a leap second gives nothing.
  if (!ValidCivilDay(year, month, day) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::int64_t millis = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    std::size_t digits = 0;
    while (at < text.size() && IsDigit(text[at])) {
      if (digits < 3) millis = millis * 10 + (text[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to milliseconds: ".5" gathers 5 and becomes 500.
    for (; digits < 3; ++digits) millis *= 10;
  }
  std::int64_t offsetMinutes = 0;
  if (at < text.size()) {
    const char zone = text[at++];
    if (zone == 'Z' || zone == 'z') {
      // UTC
    } else if (zone == '+' || zone == '-') {
      int offsetHours = 0, offsetMins = 0;
      if (!Digits(text, at, 2, offsetHours)) return std::nullopt;
      if (at < text.size()) {
        if (text[at] == ':') ++at;
        if (!Digits(text, at, 2, offsetMins)) return std::nullopt;
      }
      if (offsetHours > 14 || offsetMins > 59) return std::nullopt;
      offsetMinutes = (offsetHours * 60 + offsetMins) * (zone == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  if (at != text.size()) return std::nullopt;
  // Local time minus offset is UTC: 00:30:00+01:00 gives -1800 seconds, which the sum below
  // carries into the day before.
  const std::int64_t seconds = hour * 3600 + minute * 60 + second - offsetMinutes * 60;
  return DaysFromCivil(year, month, day) * MsPerDay + seconds * MsPerSecond + millis;
}

}  // namespace velquist
