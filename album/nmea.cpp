// SPDX-License-Identifier: MIT
#include "album/nmea.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "album/track_numbers.h"
#include "album/track_time.h"

namespace velquist {

namespace {

// No standard sentence has more; a longer line is not one.
constexpr std::size_t MostFields = 32;
// Unix time counts every day as this long, leap seconds left out, so a day number times this is
// that day's midnight.
constexpr std::int64_t MsPerDay = 86400000;

// Takes both letter cases; -1 marks any other character, which the caller must test before it
// combines two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks nothing itself: the caller must have made sure that both characters exist and are digits.
int TwoDigits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "hhmmss" with any decimal fraction, as milliseconds into the day.
std::optional<std::int64_t> TimeOfDay(std::string_view text) {
  if (text.size() < 6) return std::nullopt;
  for (std::size_t i = 0; i < 6; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
  }
  const int hour = TwoDigits(text, 0), minute = TwoDigits(text, 2), second = TwoDigits(text, 4);
  // A 60th second is refused here, so a sentence stamped within a leap second gives no fix.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::int64_t millis = 0;
  if (text.size() > 6) {
    if (text[6] != '.') return std::nullopt;
    std::size_t digits = 0;
    for (std::size_t i = 7; i < text.size(); ++i, ++digits) {
      if (!IsDigit(text[i])) return std::nullopt;
      // Digits after the third are still checked but dropped, so the fraction is cut, not rounded:
      // ".1239" gives 123.
      if (digits < 3) millis = millis * 10 + (text[i] - '0');
    }
    // Scales a short fraction to milliseconds: ".5" leaves 5 after the loop, and two rounds here
    // make it 500.
    for (; digits < 3; ++digits) millis *= 10;
  }
  return (hour * 3600 + minute * 60 + second) * std::int64_t{1000} + millis;
}

// "ddmmyy" as the day's midnight in milliseconds.
std::optional<std::int64_t> DayStart(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  for (const char c : text) {
    if (!IsDigit(c)) return std::nullopt;
  }
  const int day = TwoDigits(text, 0), month = TwoDigits(text, 2), shortYear = TwoDigits(text, 4);
  const int year = shortYear < 80 ? 2000 + shortYear : 1900 + shortYear;
  // Checked first because DaysFromCivil does not validate: it would turn 31 February into a day in
  // March.
  if (!ValidCivilDay(year, month, day)) return std::nullopt;
  return DaysFromCivil(year, month, day) * MsPerDay;
}

// "ddmm.mmmm" or "dddmm.mmmm" with its hemisphere letter, as signed degrees.
std::optional<double> Degrees(std::string_view value, std::string_view hemisphere, char positive,
                              char negative) {
  if (value.empty() || hemisphere.size() != 1) return std::nullopt;
  // The hemisphere letter alone decides the sign, so a number that brings its own is refused.
  if (value.front() == '-' || value.front() == '+') return std::nullopt;
  const auto number = ParseTrackNumber(value);
  if (!number) return std::nullopt;
  // The last two digits before the point belong to the minutes: 4807.038 splits into 48 degrees
  // and 7.038 minutes, which gives 48.1173.
  const double degrees = std::floor(*number / 100);
  const double minutes = *number - degrees * 100;
  if (minutes >= 60) return std::nullopt;
  const double result = degrees + minutes / 60;
  if (hemisphere.front() == positive) return result;
  if (hemisphere.front() == negative) return -result;
  // A letter of the other axis ends here too, such as E beside a latitude.
  return std::nullopt;
}

}  // namespace

// Works in three stages: frame and checksum, split at the commas, then the fields by sentence
// type. `fix` is written only when Fix is returned, and `state` changes only on an RMC whose
// status, time and date are good.
NmeaLine ParseNmeaLine(std::string_view line, NmeaState& state, NmeaFix& fix) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  // "$" body "*" two hex digits, the checksum being the XOR of the body's bytes.
  if (line.size() < 4 || line.front() != '$' || line[line.size() - 3] != '*') {
    return NmeaLine::Rejected;
  }
  const int high = HexDigit(line[line.size() - 2]), low = HexDigit(line[line.size() - 1]);
  if (high < 0 || low < 0) return NmeaLine::Rejected;
  // Leaves out the "$" in front and the three characters of "*hh" at the end; the size test above
  // keeps the length from going below zero.
  const std::string_view body = line.substr(1, line.size() - 4);
  unsigned sum = 0;
  for (const char c : body) {
    // A second marker inside the body means that the line is not one whole sentence, whatever its
    // checksum says.
    if (c == '*' || c == '$') return NmeaLine::Rejected;
    sum ^= static_cast<unsigned char>(c);
  }
  if (sum != static_cast<unsigned>(high * 16 + low)) return NmeaLine::Rejected;

  // The fields are views into the caller's line; nothing is copied.
  std::array<std::string_view, MostFields> fields;
  std::size_t count = 0;
  for (std::size_t start = 0;;) {
    // Tested before the write below, so a 33rd field rejects the line instead of running past the
    // array.
    if (count == MostFields) return NmeaLine::Rejected;
    const auto comma = body.find(',', start);
    // After the last comma the length is npos, which takes the rest. Empty fields keep their
    // place, and an empty body still gives one field, so fields[0] is set.
    fields[count++] = body.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // The address: a two-letter talker and the sentence type.
  const std::string_view address = fields[0];
  // Also keeps the substr(2) below within the text.
  if (address.size() != 5) return NmeaLine::NoFix;
  const std::string_view type = address.substr(2);

  if (type == "RMC") {
    // time, status, latitude, N/S, longitude, E/W, speed, course, date
    if (count < 10 || fields[2] != "A") return NmeaLine::NoFix;
    const auto time = TimeOfDay(fields[1]);
    const auto day = DayStart(fields[9]);
    if (!time || !day) return NmeaLine::NoFix;
    // Stored before the position is looked at, so an RMC with an unreadable position still dates
    // the GGA lines after it.
    state.hasDate = true;
    state.dayStartMs = *day;
    const auto latitude = Degrees(fields[3], fields[4], 'N', 'S');
    const auto longitude = Degrees(fields[5], fields[6], 'E', 'W');
    if (!latitude || !longitude) return NmeaLine::NoFix;
    fix = NmeaFix{*day + *time, *latitude, *longitude};
    return NmeaLine::Fix;
  }
  if (type == "GGA") {
    // time, latitude, N/S, longitude, E/W, quality
    if (count < 7 || !state.hasDate) return NmeaLine::NoFix;
    // An empty quality counts as no fix, like 0.
    if (fields[6].empty() || fields[6] == "0") return NmeaLine::NoFix;
    const auto time = TimeOfDay(fields[1]);
    const auto latitude = Degrees(fields[2], fields[3], 'N', 'S');
    const auto longitude = Degrees(fields[4], fields[5], 'E', 'W');
    if (!time || !latitude || !longitude) return NmeaLine::NoFix;
    fix = NmeaFix{state.dayStartMs + *time, *latitude, *longitude};
    return NmeaLine::Fix;
  }
  return NmeaLine::NoFix;
}

}  // namespace velquist
