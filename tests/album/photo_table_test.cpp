// SPDX-License-Identifier: MIT
#include "album/photo_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace velquist {
namespace {

// Checks how photos are ordered: the comparison of two capture times, the stable sort built on it,
// and the sort that may go by instants across time zones. Entries are built with fields derived
// from their file name, sorted, and then compared as a list of file names, which shows the order,
// while a second check shows that each entry travelled as a unit. Most tests sort a local vector;
// the first one fills the shared PhotoTable and has to empty it again.
PhotoEntry Photo(std::string fileName, std::string captureTime) {
  // One store serves every call and lives until the program ends, so it outlasts the entries built
  // from it.
  static ThumbnailStore thumbnails;
  // Every field differs from photo to photo, so a test sees an entry that does not move whole.
  PhotoEntry entry;
  entry.latitude = "1." + fileName;
  entry.latitudeShort = "2." + fileName;
  entry.longitude = "3." + fileName;
  entry.longitudeShort = "4." + fileName;
  entry.thumbnail = thumbnails.Keep("\xFF\xD8" + fileName);
  // The move comes after the fields built from fileName, since a moved-from string no longer
  // reliably holds the name.
  entry.fileName = std::move(fileName);
  entry.captureTime = std::move(captureTime);
  return entry;
}

std::vector<std::string> FileNames(std::span<const PhotoEntry> entries) {
  std::vector<std::string> names;
  for (const PhotoEntry& entry : entries) names.push_back(entry.fileName);
  return names;
}

// The expected texts come from the entry's own file name, so no copy of the unsorted table is
// needed. If a sort swapped only some fields, a prefix would stand before another photo's name.
// The capture time is not derived from the name and is not checked here.
void ExpectWhole(const PhotoEntry& entry) {
  EXPECT_EQ(entry.latitude, "1." + entry.fileName);
  EXPECT_EQ(entry.latitudeShort, "2." + entry.fileName);
  EXPECT_EQ(entry.longitude, "3." + entry.fileName);
  EXPECT_EQ(entry.longitudeShort, "4." + entry.fileName);
  EXPECT_EQ(entry.thumbnail, "\xFF\xD8" + entry.fileName);
}

TEST(PhotoTableTest, HoldsOneThousandEmptyEntriesAtStartAndCanBeSortedWhole) {
  static_assert(MaxPhotoFiles == 1000);
  ASSERT_EQ(PhotoTable.size(), MaxPhotoFiles);
  for (const PhotoEntry& entry : PhotoTable) {
    EXPECT_TRUE(entry.fileName.empty() && entry.captureTime.empty() && entry.latitude.empty() &&
                entry.latitudeShort.empty() && entry.longitude.empty() &&
                entry.longitudeShort.empty() && entry.thumbnail.empty());
  }
  // A run that accepts the most photos fills the table and orders all of it.
  for (std::size_t i = 0; i < MaxPhotoFiles; ++i) {
    // Times run from "1000" down to "1" and compare as text, not as numbers: "1" (photo 999) comes
    // first, then "10" (photo 990), "100" (photo 900) and "1000" (photo 0).
    PhotoTable[i] = Photo(std::to_string(i), std::to_string(MaxPhotoFiles - i));
  }
  SortByCaptureTime(PhotoTable, MaxPhotoFiles);
  EXPECT_TRUE(std::is_sorted(PhotoTable.begin(), PhotoTable.end(), CaptureTimeLess));
  for (const PhotoEntry& entry : PhotoTable) ExpectWhole(entry);
  // The table is global and the test expects it empty at its start, so the entries must not stay
  // behind for whatever runs next in this process.
  PhotoTable.fill(PhotoEntry{});
}

struct LessRow {
  const char* name;
  std::string earlier;
  std::string later;
  // GoogleTest finds this through the argument's type and prints the row's name instead of its raw
  // bytes.
  friend void PrintTo(const LessRow& row, std::ostream* out) { *out << row.name; }
};

class CaptureTimeLessTest : public testing::TestWithParam<LessRow> {};

TEST_P(CaptureTimeLessTest, OrdersOneWayOnly) {
  // The file names run against the times, "b" for the earlier photo, so a comparison by name would
  // fail.
  const PhotoEntry earlier = Photo("b", GetParam().earlier);
  const PhotoEntry later = Photo("a", GetParam().later);
  EXPECT_TRUE(CaptureTimeLess(earlier, later));
  EXPECT_FALSE(CaptureTimeLess(later, earlier));
  // Sorting needs a strict order, in which no entry comes before itself.
  EXPECT_FALSE(CaptureTimeLess(earlier, earlier));
}

// The times compare byte by byte. In ByteOrderNotDateOrder, October comes before September because
// '1' is below '9'. AsciiBeforeHighByte needs unsigned bytes: '~' is 126 and \x80 is 128, but as a
// signed char \x80 would be -128 and come first.
const LessRow kLessRows[] = {
    {"EarlierSecond", "2019:05:01 12:00:00", "2019:05:01 12:00:01"},
    {"EarlierYear", "2018:12:31 23:59:59", "2019:01:01 00:00:00"},
    {"EmptyBeforeAnyTime", "", "2019:05:01 12:00:00"},
    {"EmptyBeforeBlank", "", " "},
    {"PrefixFirst", "2019:05:01 12:00", "2019:05:01 12:00:00"},
    {"AsciiBeforeHighByte", "2019:05:01 12:00:0~", "2019:05:01 12:00:0\x80"},
    {"HighBytesUnsigned", "\x80", "\xff"},
    {"ByteOrderNotDateOrder", "2019:10:01 00:00:00", "2019:9:01 00:00:00"},
};

// The row names become part of the test names, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, CaptureTimeLessTest, testing::ValuesIn(kLessRows),
                         [](const auto& row) { return std::string(row.param.name); });

// Neither order of the names makes one photo less, so equal times count as ties, which a stable
// sort leaves in pick order.
TEST(CaptureTimeLessTest, LooksOnlyAtTheCaptureTime) {
  EXPECT_FALSE(
      CaptureTimeLess(Photo("a", "2019:05:01 12:00:00"), Photo("b", "2019:05:01 12:00:00")));
  EXPECT_FALSE(
      CaptureTimeLess(Photo("b", "2019:05:01 12:00:00"), Photo("a", "2019:05:01 12:00:00")));
}

TEST(SortByCaptureTimeTest, OrdersPickedPhotosEarliestFirstMovingWholeEntries) {
  std::vector<PhotoEntry> table{Photo("late", "2019:05:03 08:00:00"),
                                Photo("early", "2019:05:01 08:00:00"),
                                Photo("middle", "2019:05:02 08:00:00")};
  SortByCaptureTime(table, table.size());
  EXPECT_EQ(FileNames(table), (std::vector<std::string>{"early", "middle", "late"}));
  for (const PhotoEntry& entry : table) ExpectWhole(entry);
}

TEST(SortByCaptureTimeTest, EqualTimesKeepPickOrderAndPhotosWithoutTimeComeFirst) {
  std::vector<PhotoEntry> table{Photo("burst1", "2019:05:01 12:00:00"),
                                Photo("none1", ""),
                                Photo("before", "2019:04:30 09:00:00"),
                                Photo("burst2", "2019:05:01 12:00:00"),
                                Photo("none2", ""),
                                Photo("burst3", "2019:05:01 12:00:00")};
  SortByCaptureTime(table, table.size());
  EXPECT_EQ(FileNames(table),
            (std::vector<std::string>{"none1", "none2", "before", "burst1", "burst2", "burst3"}));
}

// Many photos with few distinct times: the result is ordered, and within each time the
// photos stand in pick order.
TEST(SortByCaptureTimeTest, IsStableOnLargeTables) {
  // The fixed seed gives the same table on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> minute(0, 9);
  std::vector<PhotoEntry> table;
  for (int i = 0; i < 600; ++i) {
    // Names run from "1000" to "1599", all four digits long, so comparing them as text gives pick
    // order. Ten possible times over 600 photos guarantee many ties.
    table.push_back(
        Photo(std::to_string(1000 + i), "2019:05:01 12:0" + std::to_string(minute(random))));
  }
  SortByCaptureTime(table, table.size());
  for (std::size_t i = 1; i < table.size(); ++i) {
    // Asking that the later entry is not less, rather than that the earlier one is, lets equal
    // neighbours pass.
    ASSERT_FALSE(CaptureTimeLess(table[i], table[i - 1]));
    if (table[i].captureTime == table[i - 1].captureTime) {
      ASSERT_LT(table[i - 1].fileName, table[i].fileName) << "at " << i;
    }
  }
}

TEST(SortByCaptureTimeTest, EntriesFromTheCountOnTakeNoPart) {
  // Left over from an earlier run with more photos; they would sort first.
  std::vector<PhotoEntry> table{Photo("c", "2019:05:03"), Photo("a", "2019:05:01"),
                                Photo("b", "2019:05:02"), Photo("old1", ""), Photo("old0", "")};
  SortByCaptureTime(table, 3);
  EXPECT_EQ(FileNames(table), (std::vector<std::string>{"a", "b", "c", "old1", "old0"}));
}

TEST(SortByCaptureTimeTest, CountsBelowTwoChangeNothing) {
  for (const std::size_t count : {0U, 1U}) {
    // The two photos stand in the wrong order, so sorting both would show.
    std::vector<PhotoEntry> table{Photo("late", "2019:05:03"), Photo("early", "2019:05:01")};
    SortByCaptureTime(table, count);
    EXPECT_EQ(FileNames(table), (std::vector<std::string>{"late", "early"})) << count;
  }
}

// The album's order: by the wall clocks, unless every photo names its own zone and the zones
// differ, when the instants decide (ties in picked order). Madrid keeps +02:00, Lisbon +01:00:
// 09:10 in Madrid is 07:10 UTC, before 09:00 (08:00 UTC) and 09:15 (08:15 UTC) in Lisbon.
TEST(PhotoTableTest, OrderedByInstantsOnlyWhenEveryPhotoNamesItsZoneAndTheyDiffer) {
  struct Zoned {
    const char* name;
    const char* time;
    // Empty for a photo that does not name its zone; one such photo sends the whole table back to
    // wall clocks.
    std::optional<std::int64_t> instantMs;
    int zone;
  };
  struct Row {
    const char* name;
    std::vector<Zoned> photos;
    std::vector<std::string> order;
  };
  // Wall clocks would give a different order in the first and last rows: lisbon, madrid, lisbon-2
  // in the first, and "first" before "second" in the last, where 10:00 at +02:00 and 09:00 at
  // +01:00 are both 08:00 UTC. In the third row, instants would put madrid (07:10 UTC) before
  // lisbon (08:00 UTC).
  const Row rows[] = {
      {"zones differ: by the instants",
       {{"lisbon-2", "2024:06:01 09:15:00", 1717229700000, 60},
        {"madrid", "2024:06:01 09:10:00", 1717225800000, 120},
        {"lisbon", "2024:06:01 09:00:00", 1717228800000, 60}},
       {"madrid", "lisbon", "lisbon-2"}},
      {"one zone: by the wall clocks",
       {{"b", "2024:06:01 10:30:00", 1717234200000, 60},
        {"a", "2024:06:01 09:00:00", 1717228800000, 60}},
       {"a", "b"}},
      {"a photo without its zone: by the wall clocks",
       {{"madrid", "2024:06:01 09:10:00", 1717225800000, 120},
        {"lisbon", "2024:06:01 09:00:00", 1717228800000, 60},
        {"camera", "2024:06:01 09:05:00", std::nullopt, 0}},
       {"lisbon", "camera", "madrid"}},
      {"equal instants keep the picked order",
       {{"second", "2024:06:01 10:00:00", 1717228800000, 120},
        {"first", "2024:06:01 09:00:00", 1717228800000, 60}},
       {"second", "first"}},
  };
  for (const Row& row : rows) {
    std::vector<PhotoEntry> table;
    for (const Zoned& photo : row.photos) {
      PhotoEntry entry = Photo(photo.name, photo.time);
      // Photo leaves the instant and zone alone, so they are set here before sorting.
      entry.zonedInstantMs = photo.instantMs;
      entry.zoneMinutes = photo.zone;
      table.push_back(std::move(entry));
    }
    SortPhotos(table, table.size());
    EXPECT_EQ(FileNames(table), row.order) << row.name;
    for (const PhotoEntry& entry : table) ExpectWhole(entry);
  }
}

}  // namespace
}  // namespace velquist
