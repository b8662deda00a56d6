// SPDX-License-Identifier: MIT
// What the instances started once per file agree on: which of them gather, what one hands
// over, the order of the gathered photos and when the gathering is over. Runs on Linux and,
// under wine, on Windows.
#include "app/instance_gathering.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;

// Checks the rules by which separately started instances act as one: a key made from their
// options, a name made from that key, the bytes that carry key and paths across, the order of the
// collected paths and the moment to stop waiting. The tests share no state and start no second
// instance. Times go in as plain numbers, so the waiting rules are checked without waiting.
TEST(GatheringKey, OnlyInstancesWithTheSameOptionsGather) {
  WindowStart plain;
  plain.photos = {PathFromText("/trip/a.jpg")};
  WindowStart otherPhotos = plain;
  otherPhotos.photos = {PathFromText("/elsewhere/b.jpg"), PathFromText("/trip")};
  WindowStart noOpen = plain;
  noOpen.openPages = false;
  WindowStart ownTemplate = plain;
  ownTemplate.templatePath = PathFromText("/templates/one.html");
  WindowStart otherTemplate = plain;
  otherTemplate.templatePath = PathFromText("/templates/two.html");
  WindowStart withTrack = plain;
  withTrack.tracks = {PathFromText("/trip/day.gpx")};
  WindowStart otherTrack = plain;
  otherTrack.tracks = {PathFromText("/trip/night.gpx")};
  WindowStart cameraZone = plain;
  cameraZone.trackSettings.clock.cameraZoneMinutes = 120;
  // Zero minutes is a setting of its own: its key must differ from that of plain, which leaves the
  // zone at its default.
  WindowStart utcCamera = plain;
  utcCamera.trackSettings.clock.cameraZoneMinutes = 0;
  WindowStart timeShift = plain;
  timeShift.trackSettings.clock.timeShiftMs = 120'000;
  WindowStart maxGap = plain;
  maxGap.trackSettings.maxGapSeconds = 60;

  // Instances started once per file differ in their photos, so a key that took those in would keep
  // them apart.
  EXPECT_EQ(GatheringKey(plain), GatheringKey(otherPhotos));
  const std::vector<std::string> keys = {GatheringKey(plain),       GatheringKey(noOpen),
                                         GatheringKey(ownTemplate), GatheringKey(otherTemplate),
                                         GatheringKey(withTrack),   GatheringKey(otherTrack),
                                         GatheringKey(cameraZone),  GatheringKey(utcCamera),
                                         GatheringKey(timeShift),   GatheringKey(maxGap)};
  // Starting j at i + 1 compares each pair once, 45 pairs for the ten keys. The names must differ
  // too, or instances with different options would meet under one name.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      EXPECT_NE(keys[i], keys[j]) << i << " and " << j;
      EXPECT_NE(GatheringName(keys[i]), GatheringName(keys[j])) << i << " and " << j;
    }
  }
  const std::string name = GatheringName(keys[3]);
  EXPECT_EQ(name.find('\\'), std::string::npos) << name;
  // Equal keys must give equal names on every call, as each instance works out the name for
  // itself.
  EXPECT_EQ(name, GatheringName(keys[3]));
}

TEST(HandOver, CarriesTheKeyAndEveryPathWhole) {
  const std::vector<fs::path> paths = {PathFromText("/trip/Ålesund 1.jpg"),
                                       PathFromText("/trip/日本/2.heic"), PathFromText("/trip")};
  std::string key;
  std::vector<fs::path> decoded;
  // The key holds a line break and an equals sign, so neither may serve as the mark that ends it.
  ASSERT_TRUE(DecodeHandOver(EncodeHandOver("no-open\ntemplate=/t.html", paths), key, decoded));
  EXPECT_EQ(key, "no-open\ntemplate=/t.html");
  EXPECT_EQ(decoded, paths);
}

TEST(HandOver, RefusesBytesThatAreNoHandOver) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The lengths are given because a string built from the bare literal would stop at its first
  // zero byte: "open", the zero and "/a.jpg" make 4 + 1 + 6 = 11.
  const Case cases[] = {
      {"empty", std::string()},
      {"not ended by a zero byte", std::string("open\0/a.jpg", 11)},
      {"a key without paths", std::string("open\0", 5)},
      {"an empty path", std::string("open\0/a.jpg\0\0", 14)},
  };
  for (const Case& c : cases) {
    std::string key = "kept";
    std::vector<fs::path> paths;
    EXPECT_FALSE(DecodeHandOver(c.bytes, key, paths)) << c.name;
  }
}

TEST(OrderAsPicked, ByNameAsTheDialogListsAFolderThenByFolder) {
  std::vector<fs::path> paths = {
      PathFromText("/trip/IMG_2.jpg"),  PathFromText("/trip/b/IMG_1.jpg"),
      PathFromText("/trip/IMG_10.jpg"), PathFromText("/trip/a/IMG_1.jpg"),
      PathFromText("/trip/Z.jpg"),      PathFromText("/trip/a.jpg"),
  };
  OrderAsPicked(paths);
  // The file name decides first, character by character: IMG_10 precedes IMG_2 because '1' sorts
  // before '2', and Z precedes a because capitals come first. The folder only settles equal names,
  // as with the two IMG_1.jpg.
  const std::vector<fs::path> expected = {
      PathFromText("/trip/a/IMG_1.jpg"), PathFromText("/trip/b/IMG_1.jpg"),
      PathFromText("/trip/IMG_10.jpg"),  PathFromText("/trip/IMG_2.jpg"),
      PathFromText("/trip/Z.jpg"),       PathFromText("/trip/a.jpg"),
  };
  EXPECT_EQ(paths, expected);
}

TEST(GatheringOver, WaitsHalfASecondAfterTheLastInstanceAndForThoseOnTheirWay) {
  const std::int64_t pause = GatheringPause.count();
  const std::int64_t patience = GatheringPatience.count();
  struct Case {
    const char* name;
    GatheringClock clock;
    // When an instance still starting up began, on the same scale as now; 0 stands for none.
    std::int64_t starting;
    std::int64_t now;
    bool over;
  };
  // The clock's numbers are the start, the last arrival and the count of instances yet to hand
  // over. With an arrival at 1400, a check at 1000 + pause + 1 is too early, since the pause runs
  // again from 1400; reaching its end exactly is enough. An instance on its way holds the end back
  // past the pause, until the patience runs out, counted from 1000 for those counted in and from
  // 1300 for the one starting up. The fourth case needs a patience longer than five pauses plus
  // 100.
  const Case cases[] = {
      {"alone, within the pause after its start", {1000, 1100, 0}, 0, 1000 + pause - 1, false},
      {"alone, the pause after its start and arrival passed",
       {1000, 1100, 0},
       0,
       1100 + pause,
       true},
      {"paths came in within the pause", {1000, 1400, 0}, 0, 1000 + pause + 1, false},
      {"an instance counted in has not handed over", {1000, 1100, 1}, 0, 1100 + 5 * pause, false},
      {"one still starting up within the pause", {1000, 1100, 0}, 1300, 1300 + pause - 1, false},
      {"one still starting up after the pause", {1000, 1100, 0}, 1300, 1300 + 2 * pause, false},
      {"the patience with those on their way ran out", {1000, 1100, 2}, 0, 1000 + patience, true},
      {"the patience with one starting up ran out", {1000, 1100, 0}, 1300, 1300 + patience, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GatheringOver(c.clock, c.starting, c.now), c.over) << c.name;
  }
}

}  // namespace
}  // namespace velquist
