// SPDX-License-Identifier: MIT
#include "album/photo_instant.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace velquist {
namespace {

// Turns the time texts of photos into milliseconds since 1970 in UTC, and such values back into
// text. A capture time is a wall clock without a zone, so PhotoInstants looks for the zone in the
// photo's own offset, then in the camera zone setting, then in the GPS stamps of photos with the
// same model, and last asks the caller's `computer` function. The instant is the wall clock
// counted as UTC, less the zone's minutes east. The parsers return nothing for a malformed text
// rather than a partial value, and no state is kept between calls.
constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr std::int64_t kMsPerDay = 86400 * kMsPerSecond;
// The step to which ZoneFromGpsStamps rounds a measured difference, so each zone it finds is a
// multiple of 15 minutes.
constexpr std::int64_t kQuarterHourMs = 15 * kMsPerMinute;
// The zones the world's clocks keep.
constexpr int kWestmostZone = -12 * 60;
// Both limits are minutes east of UTC and are themselves allowed; in quarter hours they are -48
// and 56.
constexpr int kEastmostZone = 14 * 60;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text up to its first zero byte: EXIF texts may keep padding after it.
std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// `count` digits at `at`, or nothing.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Must come before the loop, which indexes the text without further checks.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t k = at; k < at + count; ++k) {
    if (!IsDigit(text[k])) return std::nullopt;
    // Callers ask for six digits at most, so the value fits an int.
    value = value * 10 + (text[k] - '0');
  }
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; DateInRange tests it before calling.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool DateInRange(int year, int month, int day) {
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// "YYYY:MM:DD" at the start of `text`.
std::optional<CivilTime> ParseDate(std::string_view text) {
  // Text after the tenth character is ignored, so callers check the full length themselves.
  if (text.size() < 10 || text[4] != ':' || text[7] != ':') return std::nullopt;
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  if (!year || !month || !day || !DateInRange(*year, *month, *day)) return std::nullopt;
  CivilTime date;
  date.year = *year;
  date.month = *month;
  date.day = *day;
  return date;
}

// The wall clock counted as if it were UTC.
std::int64_t WallClockMs(const CivilTime& t) {
  // A 60th second simply carries over: 23:59:60 adds 86400 seconds and lands on the next day's
  // midnight.
  return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay +
         ((t.hour * 60 + t.minute) * 60 + t.second) * kMsPerSecond;
}

// Rounds towards minus infinity where C++ division rounds towards zero, so times before 1970 fall
// into the right day or second: -1 by 1000 gives -1, not 0. `b` is positive in every call here.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// PhotoInstants uses this as its map key, so models that differ only after a zero byte share one
// entry.
std::string TrimmedModel(const std::string& model) { return std::string(UpToZero(model)); }

}  // namespace

// Day number of a Gregorian date, with 1970-01-01 as 0. The date is not checked; callers pass
// valid ones.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // March first, so that a leap day ends its year.
  year -= month <= 2 ? 1 : 0;
  // The calendar repeats every 400 years. Floor division keeps yearOfEra within 0 to 399 for
  // negative years too.
  const std::int64_t era = FloorDivide(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  // Months count from March as 0, and (153 * m + 2) / 5 is the number of days before month m:
  // April, 1, gives 31.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 is the days in 400 years and 719468 the days from 0000-03-01 to 1970-01-01.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil, with the time of day added. Second -1 becomes day -1 and second
// 86399 of it, that is 1969-12-31 23:59:59.
CivilTime CivilFromUnixSeconds(std::int64_t seconds) {
  const std::int64_t days = FloorDivide(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  const std::int64_t z = days + 719468;
  const std::int64_t era = FloorDivide(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days passed so far before dividing by 365. Day 1460 is a 29 February that
  // ends its March-based year: 1459 / 365 gives year 3, where 1460 / 365 would give 4.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DaysFromCivil: day 30 gives 0, March, and day 31 gives 1, April.
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // January and February were counted with the year before, so they get their year back here.
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(secondOfDay / 3600);
  t.minute = static_cast<int>(secondOfDay / 60 % 60);
  t.second = static_cast<int>(secondOfDay % 60);
  return t;
}

// Accepts exactly "YYYY:MM:DD HH:MM:SS" once anything from the first zero byte on is cut off;
// ParseDate checks the colons of the date.
std::optional<CivilTime> ParseCaptureTime(std::string_view text) {
  text = UpToZero(text);
  if (text.size() != 19 || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  std::optional<CivilTime> t = ParseDate(text);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  // A leap second is a wall clock's 60th.
  if (!t || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  t->hour = *hour;
  t->minute = *minute;
  t->second = *second;
  return t;
}

// The digits are a decimal fraction of a second, not a count: "5" is 500 ms, "05" is 50 and "1234"
// is cut to 123. Reading stops at the first other character, so an empty text gives 0.
int SubSecondMs(std::string_view text) {
  int ms = 0;
  int digits = 0;
  for (const char c : text) {
    if (!IsDigit(c) || digits == 3) break;
    ms = ms * 10 + (c - '0');
    ++digits;
  }
  for (; digits < 3; ++digits) ms *= 10;
  return ms;
}

// Gives minutes east of UTC: "-03:30" is -210. The sign is required, and it applies to hours and
// minutes together.
std::optional<int> ParseZoneOffset(std::string_view text) {
  text = UpToZero(text);
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') {
    return std::nullopt;
  }
  const auto hours = Digits(text, 1, 2);
  const auto minutes = Digits(text, 4, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const int east = *hours * 60 + *minutes;
  return text[0] == '-' ? -east : east;
}

// Reads "m:s" or "h:m:s" with an optional sign, as milliseconds: "-1:02:03" is -3723000. A number
// without a colon is refused, since its unit would be unclear.
std::optional<std::int64_t> ParseTimeShift(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t colon = text.find(':');
    parts.push_back(text.substr(0, colon));
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  std::int64_t fields[3] = {0, 0, 0};
  // Lines the parts up at the seconds end: "5:30" fills minutes and seconds and means 330 seconds,
  // not five and a half hours.
  const std::size_t first = 3 - parts.size();
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // Only the hours may have more than two digits; the limit of six keeps them within the int
    // that Digits builds.
    const std::size_t most = first + k == 0 ? 6 : 2;
    if (parts[k].empty() || parts[k].size() > most) return std::nullopt;
    const auto value = Digits(parts[k], 0, parts[k].size());
    if (!value) return std::nullopt;
    fields[first + k] = *value;
  }
  if (fields[1] > 59 || fields[2] > 59) return std::nullopt;
  const std::int64_t ms = ((fields[0] * 60 + fields[1]) * 60 + fields[2]) * kMsPerSecond;
  return negative ? -ms : ms;
}

std::optional<std::int64_t> GpsStampMs(std::string_view date, double hours, double minutes,
                                       double seconds) {
  date = UpToZero(date);
  // ParseDate would accept longer text, hence the length test.
  const std::optional<CivilTime> day = date.size() == 10 ? ParseDate(date) : std::nullopt;
  if (!day) return std::nullopt;
  // Hours and minutes may carry fractions, so the sum is tested as well as each part; the bound of
  // 86401 leaves room for a leap second. The condition is a negated conjunction so that a NaN,
  // which fails every comparison, is refused.
  const double second = (hours * 60 + minutes) * 60 + seconds;
  if (!(hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 61 &&
        second < 86401)) {
    return std::nullopt;
  }
  return DaysFromCivil(day->year, day->month, day->day) * kMsPerDay +
         static_cast<std::int64_t>(std::llround(second * 1000));
}

// Each photo of the model with both a GPS stamp and a readable capture time votes for the zone
// that its two clocks differ by; the zone with the most votes wins. Returns nothing when no photo
// could vote.
std::optional<int> ZoneFromGpsStamps(std::span<const PhotoClock> photos, std::string_view model) {
  // Each zone with how many photos show it and which photo showed it first.
  struct Count {
    std::size_t photos = 0;
    std::size_t first = 0;
  };
  std::map<int, Count> zones;
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PhotoClock& photo = photos[i];
    if (!photo.gpsUtcMs || UpToZero(photo.model) != UpToZero(model)) continue;
    const std::optional<CivilTime> wall = ParseCaptureTime(photo.dateTimeOriginal);
    if (!wall) continue;
    const std::int64_t difference =
        WallClockMs(*wall) + SubSecondMs(photo.subSecTimeOriginal) - *photo.gpsUtcMs;
    // Half a step added before the floor rounds to the nearest quarter hour, which absorbs a clock
    // that is slightly off: 2 hours and 3 seconds is 7203000 ms and gives 8 quarters, or 120
    // minutes.
    const std::int64_t quarters = FloorDivide(difference + kQuarterHourMs / 2, kQuarterHourMs);
    // A difference beyond the real zones points to a wrongly set clock, not a zone, so it gets no
    // vote.
    if (quarters < kWestmostZone / 15 || quarters > kEastmostZone / 15) continue;
    const int zone = static_cast<int>(quarters * 15);
    Count& count = zones[zone];
    if (count.photos++ == 0) count.first = i;
  }
  std::optional<int> best;
  Count bestCount;
  for (const auto& [zone, count] : zones) {
    // On equal votes the zone seen first in the album wins. A photo votes once, so two zones never
    // share a `first` and the result does not hang on the map's order.
    if (!best || count.photos > bestCount.photos ||
        (count.photos == bestCount.photos && count.first < bestCount.first)) {
      best = zone;
      bestCount = count;
    }
  }
  return best;
}

// Uses only the offset stored with the photo, with no fallback, and applies no time shift, unlike
// PhotoInstants.
std::optional<PhotoInstant> OwnZoneInstant(const PhotoClock& photo) {
  const std::optional<int> zone = ParseZoneOffset(photo.offsetTimeOriginal);
  const std::optional<CivilTime> wall = ParseCaptureTime(photo.dateTimeOriginal);
  if (!zone || !wall) return std::nullopt;
  PhotoInstant instant;
  instant.source = ZoneSource::Photo;
  instant.zoneMinutes = *zone;
  instant.unixMs =
      WallClockMs(*wall) + SubSecondMs(photo.subSecTimeOriginal) - *zone * kMsPerMinute;
  return instant;
}

std::vector<PhotoInstant> PhotoInstants(std::span<const PhotoClock> photos,
                                        const ClockSettings& settings,
                                        const ComputerZone& computer) {
  // Keeps the answer for each model, an empty one included, because finding it scans all the
  // photos.
  std::map<std::string, std::optional<int>> albumZones;
  std::vector<PhotoInstant> instants(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const PhotoClock& photo = photos[i];
    PhotoInstant& instant = instants[i];
    const std::optional<CivilTime> wall = ParseCaptureTime(photo.dateTimeOriginal);
    const std::optional<int> own = ParseZoneOffset(photo.offsetTimeOriginal);
    std::optional<int> zone;
    if (own) {
      instant.source = ZoneSource::Photo;
      zone = own;
    } else if (settings.cameraZoneMinutes) {
      instant.source = ZoneSource::CameraZoneOption;
      zone = settings.cameraZoneMinutes;
    } else {
      const std::string model = TrimmedModel(photo.model);
      auto found = albumZones.find(model);
      if (found == albumZones.end()) {
        found = albumZones.emplace(model, ZoneFromGpsStamps(photos, model)).first;
      }
      zone = found->second;
      instant.source = zone ? ZoneSource::AlbumGpsTimes : ZoneSource::Computer;
    }
    // Comes after the zone search, so `source` is set even for a photo without a readable time;
    // its unixMs is left as constructed.
    if (!wall) continue;
    const std::int64_t wallMs = WallClockMs(*wall) + SubSecondMs(photo.subSecTimeOriginal);
    std::int64_t utcMs = 0;
    if (zone) {
      instant.zoneMinutes = *zone;
      utcMs = wallMs - *zone * kMsPerMinute;
    } else {
      const std::optional<std::int64_t> seconds = computer(*wall);
      if (!seconds) continue;
      // `computer` answers in whole seconds, so the fraction is added again.
      utcMs = *seconds * kMsPerSecond + SubSecondMs(photo.subSecTimeOriginal);
      // Works the zone back from the two clocks: 14:00 on the wall and 12:00 UTC give 120. It is
      // done before the shift below, which would otherwise distort it.
      instant.zoneMinutes = static_cast<int>((wallMs - utcMs) / kMsPerMinute);
    }
    // The shift applies whichever way the zone was found; a positive one moves the photo later.
    instant.unixMs = utcMs + settings.timeShiftMs;
  }
  return instants;
}

// The sign is taken off before dividing, since the remainder of a negative number would be
// negative too: -210 gives "-03:30". Zero shows as "+00:00".
std::string ZoneText(int minutes) {
  const int east = minutes < 0 ? -minutes : minutes;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", minutes < 0 ? '-' : '+', east / 60, east % 60);
  return text;
}

// Hours run on past 24 rather than becoming days, and milliseconds appear only when there are
// some: 3723004 gives "+01:02:03.004".
std::string ShiftText(std::int64_t ms) {
  const std::int64_t size = ms < 0 ? -ms : ms;
  const std::int64_t seconds = size / kMsPerSecond;
  char text[48];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld:%02lld", ms < 0 ? '-' : '+',
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  std::string shown = text;
  if (size % kMsPerSecond != 0) {
    std::snprintf(text, sizeof text, ".%03lld", static_cast<long long>(size % kMsPerSecond));
    shown += text;
  }
  return shown;
}

// Milliseconds are dropped by rounding down, so -1 shows the last second of 1969 and not the first
// of 1970.
std::string UtcText(std::int64_t unixMs) {
  const CivilTime t = CivilFromUnixSeconds(FloorDivide(unixMs, kMsPerSecond));
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

}  // namespace velquist
