// SPDX-License-Identifier: MIT
// The instants that track files write as text, made milliseconds since 1970 in UTC.
#ifndef VELQUIST_ALBUM_TRACK_TIME_H
#define VELQUIST_ALBUM_TRACK_TIME_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace velquist {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar; the month and day
// must be valid.
std::int64_t DaysFromCivil(int year, int month, int day);

// Whether the day exists: month 1..12 and day within that month of that year.
bool ValidCivilDay(int year, int month, int day);

// An XML Schema dateTime as GPX, KML and the JSON exports write it:
// "YYYY-MM-DDThh:mm:ss", then any decimal fraction of a second (cut after the third digit),
// then "Z", an offset "+hh:mm" or "-hh:mm" (also "+hhmm", "+hh"), or nothing, which is UTC as
// GPX defines it. Anything else, or a field out of range, gives nothing.
std::optional<std::int64_t> ParseIsoInstant(std::string_view text);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_TIME_H
