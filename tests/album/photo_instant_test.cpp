// SPDX-License-Identifier: MIT
#include "album/photo_instant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velquist {
namespace {

// Checks how a camera's local capture time becomes an instant in UTC: day counts, the readers for
// times, offsets and shifts, the zone worked out from GPS time stamps, the order of the zone
// sources and the texts shown. The later tests build on the earlier ones, since a zone comes from
// comparing a parsed capture time with a GPS instant. Unreadable times, offsets and shifts are
// expected to give an empty optional.
TEST(PhotoInstant, CalendarDays) {
  struct Row {
    int year, month, day;
    std::int64_t days;
  };
  // Counted from dates whose Unix times are well known.
  const Row rows[] = {
      {1970, 1, 1, 0},     {2000, 3, 1, 11017}, {2024, 2, 29, 19782},
      {2024, 6, 1, 19875}, {1969, 12, 31, -1},  {1900, 3, 1, -25508},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DaysFromCivil(row.year, row.month, row.day), row.days) << row.year;
    // 3661 seconds is 01:01:01, so hour, minute and second are all put to use. For 1969-12-31 the
    // sum is -86400 + 3661 = -82739, which lands on the right day only if the division rounds
    // down, not towards zero.
    const CivilTime back = CivilFromUnixSeconds(row.days * 86400 + 3661);
    EXPECT_EQ(back.year, row.year);
    EXPECT_EQ(back.month, row.month);
    EXPECT_EQ(back.day, row.day);
    EXPECT_EQ(back.hour * 3600 + back.minute * 60 + back.second, 3661);
  }
  EXPECT_EQ(UtcText(-1), "1969-12-31 23:59:59");
}

TEST(PhotoInstant, TextsRead) {
  // The length of 24 takes in the zero byte and the four letters after it, where a plain literal
  // would end at the zero. Reading stops there, while a trailing space, as in the last row below,
  // is refused. Second 60 is let through as a leap second.
  EXPECT_TRUE(ParseCaptureTime(std::string("2024:02:29 23:59:60\0junk", 24)).has_value());
  for (const char* bad :
       {"2023:02:29 12:00:00", "2024:13:01 12:00:00", "2024:06:01 24:00:00", "2024-06-01 12:00:00",
        "0000:00:00 00:00:00", "2024:06:01 12:00", "    :  :     :  :  ", "2024:06:01 12:00:00 "}) {
    EXPECT_FALSE(ParseCaptureTime(bad).has_value()) << bad;
  }
  // The digits are a decimal fraction of a second: "5" is 500 ms and "042" is 42 ms. Digits after
  // the third are cut, not rounded, so "98765" gives 987.
  EXPECT_EQ(SubSecondMs("5"), 500);
  EXPECT_EQ(SubSecondMs("042"), 42);
  EXPECT_EQ(SubSecondMs("98765"), 987);
  EXPECT_EQ(SubSecondMs("  "), 0);

  EXPECT_EQ(ParseZoneOffset("+05:45"), 345);
  EXPECT_EQ(ParseZoneOffset("-03:30"), -210);
  EXPECT_EQ(ParseZoneOffset(std::string("+00:00\0", 7)), 0);
  for (const char* bad : {"05:45", "+5:45", "+05:60", "+24:00", "   :  ", "", "+05:45:00"}) {
    EXPECT_FALSE(ParseZoneOffset(bad).has_value()) << bad;
  }

  // Two parts are minutes and seconds, three are hours, minutes and seconds, so "+2:00" is two
  // minutes, not two hours. Hours may go past 24, as in -100:00:00, but seven digits are refused.
  EXPECT_EQ(ParseTimeShift("+2:00"), 120000);
  EXPECT_EQ(ParseTimeShift("-2:00"), -120000);
  EXPECT_EQ(ParseTimeShift("01:02:03"), 3723000);
  EXPECT_EQ(ParseTimeShift("-100:00:00"), -360000000);
  for (const char* bad : {"2", "+2:60", "1:60:00", "+:00", "1:2:3:4", "a:00", "1234567:00:00"}) {
    EXPECT_FALSE(ParseTimeShift(bad).has_value()) << bad;
  }

  // 2024-06-01 12:00:00.5 UTC.
  EXPECT_EQ(GpsStampMs("2024:06:01", 12, 0, 0.5), 1717243200500);
  EXPECT_FALSE(GpsStampMs("2024:06:01", 24, 0, 0).has_value());
  EXPECT_FALSE(GpsStampMs("2024:06:31", 12, 0, 0).has_value());
  EXPECT_FALSE(GpsStampMs("", 12, 0, 0).has_value());
}

TEST(PhotoInstant, ZoneFromTheAlbumsGpsTimeStamps) {
  // 2024-06-01 12:00:00 UTC.
  constexpr std::int64_t kNoon = 1717243200000;
  const auto photo = [](std::string model, std::string taken, std::int64_t gps) {
    PhotoClock clock;
    clock.model = std::move(model);
    clock.dateTimeOriginal = std::move(taken);
    clock.gpsUtcMs = gps;
    return clock;
  };
  struct Row {
    const char* name;
    std::vector<PhotoClock> photos;
    std::optional<int> zone;
  };
  // The zone is capture time minus GPS time, rounded to a quarter hour. 17:37:29 against 12:00:00
  // is 5:37:29 and gives 5:30; one second more is exactly half way and gives 5:45. 08:01 is -3:59
  // and gives -4:00. 02:15 on the next day would be +14:15, so those two photos have no vote and
  // the single +01:00 wins.
  const Row rows[] = {
      {"rounded to the nearest quarter hour",
       {photo("A", "2024:06:01 17:37:29", kNoon)},
       5 * 60 + 30},
      {"half way rounds up", {photo("A", "2024:06:01 17:37:30", kNoon)}, 5 * 60 + 45},
      {"west of UTC", {photo("A", "2024:06:01 08:01:00", kNoon)}, -4 * 60},
      {"the value most photos show",
       {photo("A", "2024:06:01 14:00:00", kNoon), photo("A", "2024:06:01 15:00:00", kNoon),
        photo("A", "2024:06:01 15:00:00", kNoon)},
       3 * 60},
      {"a tie: the first photo's",
       {photo("A", "2024:06:01 15:00:00", kNoon), photo("A", "2024:06:01 14:00:00", kNoon),
        photo("A", "2024:06:01 14:00:00", kNoon), photo("A", "2024:06:01 15:00:00", kNoon)},
       3 * 60},
      {"another model's photos do not count",
       {photo("B", "2024:06:01 15:00:00", kNoon), photo("B", "2024:06:01 15:00:00", kNoon),
        photo("A", "2024:06:01 14:00:00", kNoon)},
       2 * 60},
      {"beyond +14:00 left out",
       {photo("A", "2024:06:02 02:15:00", kNoon), photo("A", "2024:06:01 13:00:00", kNoon),
        photo("A", "2024:06:02 02:15:00", kNoon)},
       60},
      {"-12:00 kept", {photo("A", "2024:06:01 00:00:00", kNoon)}, -12 * 60},
      {"none with a readable capture time", {photo("A", "2024:06:01", kNoon)}, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ZoneFromGpsStamps(row.photos, "A"), row.zone) << row.name;
  }
}

TEST(PhotoInstant, SourcesInTheirOrder) {
  // The three clocks show the same 14:00 and differ only in what they tell about the zone: an
  // offset of their own, nothing, or a GPS time.
  PhotoClock own;
  own.model = "A";
  own.dateTimeOriginal = "2024:06:01 14:00:00";
  own.offsetTimeOriginal = "+02:00";
  PhotoClock bare = own;
  bare.offsetTimeOriginal.clear();
  PhotoClock stamped = bare;
  stamped.gpsUtcMs = 1717243200000;  // 12:00 UTC: the zone is +02:00

  // Only the computer is left: a fixed stand-in, so that the test says which source was used.
  const ComputerZone computer = [](const CivilTime&) -> std::optional<std::int64_t> {
    // The answer is an instant in Unix seconds, not an offset: 12:00 UTC for a clock showing
    // 14:00, from which the zone of 120 minutes follows.
    return 1717243200;
  };
  const std::vector<PhotoClock> album = {own, bare, stamped};
  const std::vector<PhotoInstant> byAlbum = PhotoInstants(album, {}, computer);
  EXPECT_EQ(byAlbum[0].source, ZoneSource::Photo);
  EXPECT_EQ(byAlbum[1].source, ZoneSource::AlbumGpsTimes);
  EXPECT_EQ(byAlbum[1].zoneMinutes, 120);

  ClockSettings option;
  // The option outranks the album's GPS times but not the photo's own offset. 14:00 at -01:00 is
  // 15:00 UTC, three hours after noon.
  option.cameraZoneMinutes = -60;
  const std::vector<PhotoInstant> byOption = PhotoInstants(album, option, computer);
  EXPECT_EQ(byOption[0].source, ZoneSource::Photo);
  EXPECT_EQ(byOption[1].source, ZoneSource::CameraZoneOption);
  EXPECT_EQ(byOption[1].unixMs, 1717243200000 + 3 * 3600000);

  // Without the stamped photo the album has no GPS time for this model, so the computer's zone is
  // the one left.
  const std::vector<PhotoClock> alone = {bare};
  const std::vector<PhotoInstant> byComputer = PhotoInstants(alone, {}, computer);
  EXPECT_EQ(byComputer[0].source, ZoneSource::Computer);
  EXPECT_EQ(byComputer[0].unixMs, 1717243200000);
  EXPECT_EQ(byComputer[0].zoneMinutes, 120);
}

TEST(PhotoInstant, Texts) {
  EXPECT_EQ(ZoneText(345), "+05:45");
  EXPECT_EQ(ZoneText(-210), "-03:30");
  EXPECT_EQ(ZoneText(0), "+00:00");
  EXPECT_EQ(ShiftText(120000), "+00:02:00");
  // The sign stands once, in front of the whole: 3723500 ms is 1 h 2 min 3.5 s. Milliseconds
  // appear here but not in the whole-second text above.
  EXPECT_EQ(ShiftText(-3723500), "-01:02:03.500");
}

}  // namespace
}  // namespace velquist
