// SPDX-License-Identifier: MIT
#include "album/track_route.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velquist {
namespace {

// A metre of latitude anywhere, and of longitude on the equator, with the earth's mean radius
// of 6,371,008.8 m: 180 / (pi * 6371008.8) degrees.
constexpr double DegreesPerMetre = 8.993203677616635e-06;

TrackFix Fix(std::int64_t seconds, double latitude, double longitude) {
  return {seconds * 1000, latitude, longitude};
}

// The route's fixes as seconds, one list per segment, which says which fixes were kept.
std::vector<std::vector<std::int64_t>> Seconds(const std::vector<TrackSegment>& route) {
  std::vector<std::vector<std::int64_t>> out;
  for (const TrackSegment& segment : route) {
    out.emplace_back();
    for (const TrackFix& fix : segment) out.back().push_back(fix.unixMs / 1000);
  }
  return out;
}

struct RouteCase {
  std::string name;
  std::vector<TrackFile> files;
  RouteSettings settings;
  std::vector<std::vector<std::int64_t>> expected;
};

// A file of the given segments.
TrackFile File(std::vector<TrackSegment> segments) {
  return {"track.gpx", std::move(segments), ""};
}

// Fixes at the given seconds, 100 m apart going east on the equator.
TrackSegment Straight(const std::vector<std::int64_t>& seconds) {
  TrackSegment segment;
  double metres = 0;
  for (const std::int64_t s : seconds) {
    segment.push_back(Fix(s, 0, metres * DegreesPerMetre));
    metres += 100;
  }
  return segment;
}

// A run of fixes east with one fix `offMetres` north of the line, in the middle.
TrackSegment Bent(double offMetres) {
  TrackSegment segment = Straight({0, 10, 20, 30, 40});
  segment[2].latitude = offMetres * DegreesPerMetre;
  return segment;
}

const RouteSettings Day{.fromMs = 0, .toMs = 86400000, .maxGapMs = 1800000};

class TrackRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(TrackRouteTest, KeepsTheFixesWorkedOutByHand) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(Seconds(TrackRoute(c.files, c.settings)), c.expected);
}

const RouteCase RouteCases[] = {
    {"StraightLineKeepsItsEnds", {File({Straight({0, 10, 20, 30, 40})})}, Day, {{0, 40}}},
    {"BendOfSixMetresKept", {File({Bent(6)})}, Day, {{0, 20, 40}}},
    {"BendOfFourMetresDropped", {File({Bent(4)})}, Day, {{0, 40}}},
    {"CutToTheWindowBothEndsIncluded",
     {File({Straight({0, 10, 20, 30, 40, 50})})},
     {.fromMs = 10000, .toMs = 40000, .maxGapMs = 1800000},
     {{10, 40}}},
    {"GapOfExactlyMaxGapJoins", {File({Straight({0, 10, 1810, 1820})})}, Day, {{0, 1820}}},
    {"GapOneSecondOverMaxGapBreaks",
     {File({Straight({0, 10, 1811, 1821})})},
     Day,
     {{0, 10}, {1811, 1821}}},
    {"LoneFixBetweenGapsDrawsNothing",
     {File({Straight({0, 10, 5000, 9000, 9010})})},
     Day,
     {{0, 10}, {9000, 9010}}},
    {"SegmentOutsideTheWindowLeftOut",
     {File({Straight({100000, 100010})}), File({Straight({0, 10})})},
     Day,
     {{0, 10}}},
    {"FilesAndSegmentsKeepTheirOrder",
     {File({Straight({50, 60}), Straight({0, 10})}), File({Straight({20, 30})})},
     Day,
     {{50, 60}, {0, 10}, {20, 30}}},
    {"AcrossTheAntimeridianAStraightLine",
     {File({{Fix(0, 0, 179.999), Fix(10, 0, 180), Fix(20, 0, -179.999)}})},
     Day,
     {{0, 20}}},
    {"BendAcrossTheAntimeridianKept",
     {File({{Fix(0, 0, 179.999), Fix(10, 10 * DegreesPerMetre, 180), Fix(20, 0, -179.999)}})},
     Day,
     {{0, 10, 20}}},
    {"NoFiles", {}, Day, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TrackRouteTest, ::testing::ValuesIn(RouteCases),
                         [](const auto& row) { return row.param.name; });

// Two weeks at a fix a second along a road that never runs straight for long (a zigzag east,
// turning every 30 s, its bends 2 to 41 m deep, all at even steps, which costs a plain
// Douglas-Peucker pass the square of the fixes): more bends than the budget at the tolerance,
// so the route raises its tolerance until it fits, keeps the deeper bends, and still starts and
// ends where the track does.
TEST(TrackRouteBudgetTest, TwoWeeksAtAFixASecondFitTheBudget) {
  constexpr std::int64_t TwoWeeks = 14 * 86400;
  TrackSegment segment;
  segment.reserve(TwoWeeks);
  for (std::int64_t s = 0; s < TwoWeeks; ++s) {
    const std::int64_t bend = s / 30;
    const double depth = 2.0 + static_cast<double>(bend * 7 % 40);
    const double along = static_cast<double>(s % 30) / 30;
    const double north = bend % 2 == 0 ? along * depth : (1 - along) * depth;
    segment.push_back(
        Fix(s, north * DegreesPerMetre, static_cast<double>(s) * 5 * DegreesPerMetre));
  }
  const std::vector<TrackFile> files = {File({segment})};
  const std::vector<TrackSegment> route =
      TrackRoute(files, {.fromMs = 0, .toMs = TwoWeeks * 1000, .maxGapMs = 1800000});
  ASSERT_EQ(route.size(), 1u);
  EXPECT_LE(route[0].size(), RouteMaxPoints);
  EXPECT_GT(route[0].size(), RouteMaxPoints / 2);
  EXPECT_EQ(route[0].front().unixMs, 0);
  EXPECT_EQ(route[0].back().unixMs, (TwoWeeks - 1) * 1000);
}

}  // namespace
}  // namespace velquist
