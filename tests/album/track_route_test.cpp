// SPDX-License-Identifier: MIT
#include "album/track_route.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velquist {
namespace {

// 2024-06-01T00:00:00Z.
constexpr std::int64_t kDay = 1717200000000;

TrackFix At(int second, double latitude, double longitude) {
  return {kDay + second * 1000LL, latitude, longitude};
}

TrackFile File(std::vector<TrackSegment> segments) {
  TrackFile file;
  file.segments = std::move(segments);
  return file;
}

struct RouteCase {
  const char* name;
  std::vector<TrackFile> files;
  int from;
  int to;
  int maxGap;
  const char* list;
};

// A metre of latitude is about 0.000009 degrees: the straight walks below keep their ends
// only, the corner (about 110 m off the straight line) stays.
const RouteCase kCases[] = {
    {"a straight walk keeps its ends",
     {File({{At(0, 48.0, 2.0), At(10, 48.0001, 2.0), At(20, 48.0002, 2.0), At(30, 48.0003, 2.0)}})},
     0,
     100,
     1800,
     "[[48.000000,2.000000,1717200000],[48.000300,2.000000,1717200030]]"},
    {"a corner stays",
     {File({{At(0, 48.0, 2.0), At(60, 48.001, 2.0), At(120, 48.001, 2.0015)}})},
     0,
     200,
     1800,
     "[[48.000000,2.000000,1717200000],[48.001000,2.000000,1717200060],"
     "[48.001000,2.001500,1717200120]]"},
    {"a few metres off the line are dropped",
     {File({{At(0, 48.0, 2.0), At(10, 48.0001, 2.00003), At(20, 48.0002, 2.0)}})},
     0,
     100,
     1800,
     "[[48.000000,2.000000,1717200000],[48.000200,2.000000,1717200020]]"},
    {"only the trip's hours, the ends inclusive",
     {File({{At(0, 48.0, 2.0), At(100, 48.1, 2.1), At(200, 48.2, 2.3), At(300, 48.3, 2.3)}})},
     100,
     200,
     1800,
     "[[48.100000,2.100000,1717200100],[48.200000,2.300000,1717200200]]"},
    {"broken where the fixes lie more than max-gap apart",
     {File({{At(0, 48.0, 2.0), At(60, 48.1, 2.1), At(181, 48.2, 2.3), At(241, 48.3, 2.3)}})},
     0,
     300,
     120,
     "[[48.000000,2.000000,1717200000],[48.100000,2.100000,1717200060]],"
     "[[48.200000,2.300000,1717200181],[48.300000,2.300000,1717200241]]"},
    {"a lone fix is kept, and the files' segments follow one another",
     {File({{At(0, 48.0, 2.0)}}), File({{At(5, -33.45, -70.65), At(6, -33.46, -70.66)}})},
     0,
     10,
     1800,
     "[[48.000000,2.000000,1717200000]],"
     "[[-33.450000,-70.650000,1717200005],[-33.460000,-70.660000,1717200006]]"},
    {"nothing in the trip's hours", {File({{At(0, 48.0, 2.0)}})}, 10, 20, 1800, ""},
};

TEST(TrackRoute, PiecesAsWorkedOutByHand) {
  for (const RouteCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<TrackSegment> route =
        PageRoute(c.files, kDay + c.from * 1000LL, kDay + c.to * 1000LL, c.maxGap * 1000LL);
    EXPECT_EQ(RouteListText(route), c.list);
  }
}

TEST(TrackRoute, FractionsOfASecondAndTheAntimeridian) {
  const std::vector<TrackSegment> route = {
      {{kDay + 1500, 10.0, 179.9999996}, {kDay + 2000, 10.0, -180.0}}};
  EXPECT_EQ(RouteListText(route),
            "[[10.000000,180.000000,1717200001.500],[10.000000,-180.000000,1717200002]]");
}

// Two weeks at one fix a second along a winding road keep far fewer points than they had.
TEST(TrackRoute, ALongDenseTrackShrinks) {
  TrackSegment fixes;
  for (int s = 0; s < 14 * 24 * 3600; s += 7) {
    // About 10 m a second along a gentle curve with a bend every few minutes.
    const double t = s;
    fixes.push_back({kDay + s * 1000LL, 45.0 + t * 0.00001, 5.0 + 0.002 * std::sin(t / 600.0)});
  }
  const std::vector<TrackFile> files = {File({fixes})};
  const std::vector<TrackSegment> route =
      PageRoute(files, kDay, kDay + 14LL * 24 * 3600 * 1000, 1800 * 1000);
  ASSERT_EQ(route.size(), 1u);
  EXPECT_LT(route[0].size(), fixes.size() / 4);
  EXPECT_EQ(route[0].front().unixMs, fixes.front().unixMs);
  EXPECT_EQ(route[0].back().unixMs, fixes.back().unixMs);
}

// Two weeks of a logger's jitter at one fix a second, steps of a few metres in every
// direction, bend more than any tolerance of a few metres can leave out: the tolerance grows
// until the route keeps no more than the budget, and the route still runs from the first fix
// to the last. A short track within the budget keeps the few metres' tolerance.
TEST(TrackRoute, AWindingTwoWeeksKeepsToThePointBudget) {
  TrackSegment fixes;
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  const auto step = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state % 2001) / 1000.0 - 1.0;
  };
  double latitude = 48.85837;
  double longitude = 2.29448;
  for (int s = 0; s < 14 * 24 * 3600; ++s) {
    latitude += step() * 3e-5;
    longitude += step() * 4e-5;
    fixes.push_back({kDay + s * 1000LL, latitude, longitude});
  }
  const std::vector<TrackFile> files = {File({fixes})};
  const std::vector<TrackSegment> budgeted =
      PageRoute(files, kDay, kDay + 14LL * 24 * 3600 * 1000, 1800 * 1000);
  ASSERT_EQ(budgeted.size(), 1u);
  EXPECT_LE(budgeted[0].size(), RoutePointBudget);
  EXPECT_EQ(budgeted[0].front().unixMs, fixes.front().unixMs);
  EXPECT_EQ(budgeted[0].back().unixMs, fixes.back().unixMs);

  // The first hour alone fits the budget at the first tolerance: no fix is given up for it.
  const std::vector<TrackSegment> hour = PageRoute(files, kDay, kDay + 3600 * 1000, 1800 * 1000);
  const std::vector<TrackSegment> unbounded =
      PageRoute(files, kDay, kDay + 3600 * 1000, 1800 * 1000, RouteToleranceMetres,
                std::numeric_limits<std::size_t>::max());
  ASSERT_EQ(hour.size(), 1u);
  EXPECT_EQ(hour[0].size(), unbounded[0].size());
  EXPECT_GT(hour[0].size(), 100u) << "a jittering hour keeps many of its fixes";
}

}  // namespace
}  // namespace velquist
