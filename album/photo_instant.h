// SPDX-License-Identifier: MIT
// When a photo was taken, as an instant in UTC: a camera writes its wall clock's date and time,
// and the zone it was set to comes from the photo itself, the command line, the album's other
// photos or the computer, in that order.
#ifndef VELQUIST_ALBUM_PHOTO_INSTANT_H
#define VELQUIST_ALBUM_PHOTO_INSTANT_H

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"

namespace velquist {

// What a photo tells of when it was taken, as its EXIF block holds it.
struct PhotoClock {
  std::string model;                     // IFD0 Model: photos of one model share a clock's zone
  std::string dateTimeOriginal;          // "YYYY:MM:DD HH:MM:SS", the camera's wall clock
  std::string subSecTimeOriginal;        // digits of a decimal fraction of that second
  std::string offsetTimeOriginal;        // "+HH:MM", the zone the camera knew it was in
  std::optional<std::int64_t> gpsUtcMs;  // GPSDateStamp with GPSTimeStamp, when both are whole
};

// Where a photo's zone came from, in the order they are tried.
enum class ZoneSource { Photo, CameraZoneOption, AlbumGpsTimes, Computer };

struct ClockSettings {
  std::optional<int> cameraZoneMinutes;  // --camera-zone, east of UTC
  std::int64_t timeShiftMs = 0;          // --time-shift, the camera clock's error
};

struct PhotoInstant {
  // Milliseconds since 1970-01-01T00:00:00Z with the shift added; nothing when the capture time
  // cannot be read (or the computer cannot place it).
  std::optional<std::int64_t> unixMs;
  ZoneSource source = ZoneSource::Computer;
  int zoneMinutes = 0;  // the zone used, east of UTC; for the computer's, what it gave
};

// Converts a wall-clock time in the computer's zone to seconds since 1970.
using ComputerZone = std::function<std::optional<std::int64_t>(const CivilTime&)>;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar, and back.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
CivilTime CivilFromUnixSeconds(std::int64_t seconds);

// DateTimeOriginal read as a wall-clock time (a zero byte and what follows it left out);
// nothing unless it is "YYYY:MM:DD HH:MM:SS" with every part in its range.
std::optional<CivilTime> ParseCaptureTime(std::string_view text);

// SubSecTimeOriginal as milliseconds: its leading digits are a decimal fraction of a second,
// cut after the third. 0 when it has none.
int SubSecondMs(std::string_view text);

// "+HH:MM" or "-HH:MM" (OffsetTimeOriginal, --camera-zone) as minutes east of UTC; nothing
// unless the hours are 0..23 and the minutes 0..59.
std::optional<int> ParseZoneOffset(std::string_view text);

// --time-shift: "[+|-][HH:]MM:SS" as milliseconds; nothing unless the minutes and seconds are
// 0..59 (two digits at most) and the hours at most six digits.
std::optional<std::int64_t> ParseTimeShift(std::string_view text);

// GPSDateStamp ("YYYY:MM:DD") and GPSTimeStamp (hours, minutes, seconds) as milliseconds
// since 1970, UTC; nothing unless the date is whole and the time inside its day.
std::optional<std::int64_t> GpsStampMs(std::string_view date, double hours, double minutes,
                                       double seconds);

// The zone the photos of `model` show by their GPS time stamps: each photo's wall clock less
// its stamp, rounded to the nearest 15 minutes and kept when within -12:00..+14:00; the value
// most of them show, a tie going to the value of the first photo in `photos`' order.
std::optional<int> ZoneFromGpsStamps(std::span<const PhotoClock> photos, std::string_view model);

// The instant of a photo that names its own zone (OffsetTimeOriginal), without any shift;
// nothing for any other photo.
std::optional<PhotoInstant> OwnZoneInstant(const PhotoClock& photo);

// Every photo's instant, in the order of `photos`.
std::vector<PhotoInstant> PhotoInstants(std::span<const PhotoClock> photos,
                                        const ClockSettings& settings,
                                        const ComputerZone& computer = ComputerZoneToUtc);

// "+HH:MM" of a zone in minutes east of UTC.
std::string ZoneText(int minutes);

// "+HH:MM:SS" of a shift in milliseconds (whole seconds; a fraction is shown as ".mmm").
std::string ShiftText(std::int64_t ms);

// "YYYY-MM-DD HH:MM:SS" of an instant in UTC (whole seconds).
std::string UtcText(std::int64_t unixMs);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_PHOTO_INSTANT_H
