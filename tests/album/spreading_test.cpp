// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "album/coordinates.h"
#include "album/photo_table.h"
#include "base/number_text.h"
#include "tests/album/reference_spreading.h"

namespace velquist {
namespace {

using testing::ReferenceSpreadCoincidentPositions;
using testing::ShortTextUnits;
using testing::UnitsShortText;

// A photo whose short texts are given; its full texts are marked so that a test sees any
// change to them.
PhotoEntry At(std::string latitudeShort, std::string longitudeShort) {
  PhotoEntry entry;
  entry.fileName = "photo.jpg";
  entry.captureTime = "2019:05:01 12:00:00";
  entry.latitude = "full " + latitudeShort;
  entry.longitude = "full " + longitudeShort;
  entry.latitudeShort = std::move(latitudeShort);
  entry.longitudeShort = std::move(longitudeShort);
  return entry;
}

// Position p moved by `steps` steps north-east, on the digits.
std::string Moved(const std::string& shortText, int steps) {
  return UnitsShortText(ShortTextUnits(shortText) + 2 * steps);
}

using Positions = std::vector<std::pair<std::string, std::string>>;

Positions ShortPositions(std::span<const PhotoEntry> table) {
  Positions positions;
  for (const PhotoEntry& entry : table)
    positions.emplace_back(entry.latitudeShort, entry.longitudeShort);
  return positions;
}

class SpreadingTest : public ::testing::Test {
 protected:
  const std::string lat = "48.85837";
  const std::string lon = "2.29453";

  // Spreads the table and checks that nothing but short texts changed.
  void Spread(std::vector<PhotoEntry>& table, std::size_t count) {
    const std::vector<PhotoEntry> before = table;
    SpreadCoincidentPositions(table, count);
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].fileName, before[i].fileName);
      EXPECT_EQ(table[i].captureTime, before[i].captureTime);
      EXPECT_EQ(table[i].latitude, before[i].latitude);
      EXPECT_EQ(table[i].longitude, before[i].longitude);
    }
  }
};

TEST_F(SpreadingTest, ThreeAtOnePlaceLieOnADiagonalOneStepApart) {
  std::vector<PhotoEntry> table{At(lat, lon), At(lat, lon), At(lat, lon)};
  Spread(table, table.size());
  EXPECT_EQ(ShortPositions(table),
            (Positions{{"48.85837", "2.29453"}, {"48.85839", "2.29455"}, {"48.85841", "2.29457"}}));
}

TEST_F(SpreadingTest, ChainMovedOntoALaterPhotoSeparatesInTheSamePass) {
  // A at p, B at p, C at p + 1 step: B moves onto C, then C moves off B in B's turn.
  std::vector<PhotoEntry> table{At(lat, lon), At(lat, lon), At(Moved(lat, 1), Moved(lon, 1))};
  Spread(table, table.size());
  EXPECT_EQ(
      ShortPositions(table),
      (Positions{{lat, lon}, {Moved(lat, 1), Moved(lon, 1)}, {Moved(lat, 2), Moved(lon, 2)}}));
}

TEST_F(SpreadingTest, ChainMovedOntoAnEarlierPhotoSeparatesInTheNextPass) {
  // A at p + 1 step, B at p, C at p: C moves onto A, and off it again in the next pass.
  std::vector<PhotoEntry> table{At(Moved(lat, 1), Moved(lon, 1)), At(lat, lon), At(lat, lon)};
  Spread(table, table.size());
  EXPECT_EQ(
      ShortPositions(table),
      (Positions{{Moved(lat, 1), Moved(lon, 1)}, {lat, lon}, {Moved(lat, 2), Moved(lon, 2)}}));
}

TEST_F(SpreadingTest, PhotosSharingOnlyOneCoordinateStay) {
  std::vector<PhotoEntry> table{At(lat, lon), At(lat, "2.29454"), At("48.85838", lon)};
  const Positions before = ShortPositions(table);
  Spread(table, table.size());
  EXPECT_EQ(ShortPositions(table), before);
}

TEST_F(SpreadingTest, FullTextsDifferingAfterTheFifthDecimalCoincide) {
  std::vector<PhotoEntry> table{At(ShortCoordinateText("48.858371"), lon),
                                At(ShortCoordinateText("48.858374"), lon)};
  Spread(table, table.size());
  EXPECT_EQ(ShortPositions(table), (Positions{{lat, lon}, {"48.85839", "2.29455"}}));
}

TEST_F(SpreadingTest, SouthAndWestMoveTowardsZeroWithoutNegativeZero) {
  std::vector<PhotoEntry> table{At("-33.86785", "-0.00002"), At("-33.86785", "-0.00002"),
                                At("-33.86785", "-0.00002")};
  Spread(table, table.size());
  EXPECT_EQ(
      ShortPositions(table),
      (Positions{{"-33.86785", "-0.00002"}, {"-33.86783", "0.00000"}, {"-33.86781", "0.00002"}}));
}

TEST_F(SpreadingTest, OnlyEntriesBeforeTheCountTakePart) {
  std::vector<PhotoEntry> table{At(lat, lon), At("1.00000", "1.00000"), At(lat, lon), At(lat, lon)};
  Spread(table, 2);
  EXPECT_EQ(ShortPositions(table),
            (Positions{{lat, lon}, {"1.00000", "1.00000"}, {lat, lon}, {lat, lon}}));
  for (const std::size_t count : {0U, 1U}) {
    std::vector<PhotoEntry> same{At(lat, lon), At(lat, lon)};
    Spread(same, count);
    EXPECT_EQ(ShortPositions(same), (Positions{{lat, lon}, {lat, lon}})) << count;
  }
}

TEST_F(SpreadingTest, AThousandAtOnePlaceMovePhotoKByKSteps) {
  for (PhotoEntry& entry : PhotoTable) entry = At(lat, "-122.41940");
  SpreadCoincidentPositions(PhotoTable, MaxPhotoFiles);
  for (int k = 0; k < static_cast<int>(MaxPhotoFiles); ++k) {
    const PhotoEntry& entry = PhotoTable[static_cast<std::size_t>(k)];
    ASSERT_EQ(entry.latitudeShort, Moved(lat, k)) << k;
    ASSERT_EQ(entry.longitudeShort, Moved("-122.41940", k)) << k;
  }
  PhotoTable.fill(PhotoEntry{});
}

// Photos one step apart along the diagonal, the farthest first, and a pair at the inner end:
// the last photo climbs the whole chain, one pass per member.
std::vector<PhotoEntry> WorstCaseChain(std::size_t count, const std::string& lat,
                                       const std::string& lon) {
  std::vector<PhotoEntry> table;
  const int members = static_cast<int>(count) - 2;
  for (int i = 0; i < members; ++i)
    table.push_back(At(Moved(lat, members - i), Moved(lon, members - i)));
  table.push_back(At(lat, lon));
  table.push_back(At(lat, lon));
  return table;
}

TEST_F(SpreadingTest, WorstCaseChainOfAThousandEndsWithTheLastPhotoBeyondTheChain) {
  std::vector<PhotoEntry> table = WorstCaseChain(MaxPhotoFiles, lat, lon);
  Positions expected = ShortPositions(table);
  expected.back() = {Moved(lat, 999), Moved(lon, 999)};
  Spread(table, table.size());
  EXPECT_EQ(ShortPositions(table), expected);
}

// ---------------------------------------------------------------------------------------------
// The fast spreading against the plain passes, text for text, on seeded random tables built to
// coincide often: few distinct places, positions on and between the step grid, chains along
// the diagonal, groups crossing zero, the largest magnitudes the reader produces, and short
// texts made from full texts in exponent form.

class RandomTables {
 public:
  explicit RandomTables(std::uint64_t seed) : random_(seed) {}

  std::vector<PhotoEntry> Next() {
    const int kind = Pick(0, 4);
    const std::size_t count = static_cast<std::size_t>(Pick(0, kind == 4 ? 80 : 40));
    std::vector<PhotoEntry> table;
    const std::int64_t baseLat = Base();
    const std::int64_t baseLon = Base();
    const int spread = Pick(0, 8);
    for (std::size_t i = 0; i < count; ++i) {
      const int offset = Pick(0, spread);
      switch (kind) {
        case 0:  // a small patch of the unit grid
          table.push_back(Units(baseLat + Pick(0, spread), baseLon + Pick(0, spread)));
          break;
        case 1:  // mostly on the north-east diagonal, on and between steps
          table.push_back(Units(baseLat + offset, baseLon + offset + (Pick(0, 5) == 0 ? 1 : 0)));
          break;
        case 2:  // full texts near zero, some in exponent form
          table.push_back(FromFull(Pick(-40, 40) * 1e-6 + Pick(0, 3) * 1e-7, Pick(-4, 4) * 1.3e-6));
          break;
        case 3:  // few places, many photos on each
          table.push_back(Units(baseLat + 2 * Pick(0, 2), baseLon + 2 * Pick(0, 2)));
          break;
        default:  // a worst-case chain with random photos mixed in
          if (Pick(0, 3) == 0) {
            table.push_back(Units(baseLat + 2 * Pick(0, 6), baseLon + 2 * Pick(0, 6)));
          } else {
            const auto step = static_cast<std::int64_t>(count - i);
            table.push_back(Units(baseLat + 2 * step, baseLon + 2 * step));
          }
      }
    }
    if (kind == 4 && count >= 2) {
      table[count - 1] = Units(baseLat, baseLon);
      table[count - 2] = Units(baseLat, baseLon);
    }
    return table;
  }

 private:
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::int64_t Base() {
    switch (Pick(0, 4)) {
      case 0:
        return Pick(-8, 2);  // around zero
      case 1:
        return 436'774'312'972'000 - Pick(0, 1000);  // the reader's largest magnitude
      case 2:
        return -3'386'785 - Pick(0, 5);
      default:
        return std::int64_t{Pick(-18'000'000, 18'000'000)};
    }
  }

  static PhotoEntry Units(std::int64_t lat, std::int64_t lon) {
    return At(UnitsShortText(lat), UnitsShortText(lon));
  }

  static PhotoEntry FromFull(double lat, double lon) {
    return At(ShortCoordinateText(FloatToText(lat)), ShortCoordinateText(FloatToText(lon)));
  }

  std::mt19937_64 random_;
};

TEST(SpreadingEquivalenceTest, MatchesThePlainPassesOnRandomTables) {
  RandomTables tables(20240501);
  for (int round = 0; round < 4000; ++round) {
    std::vector<PhotoEntry> fast = tables.Next();
    std::vector<PhotoEntry> plain = fast;
    SpreadCoincidentPositions(fast, fast.size());
    ReferenceSpreadCoincidentPositions(plain, plain.size());
    ASSERT_EQ(ShortPositions(fast), ShortPositions(plain)) << "round " << round;
  }
}

TEST(SpreadingEquivalenceTest, MatchesThePlainPassesOnAChainOfSixty) {
  std::vector<PhotoEntry> fast = WorstCaseChain(62, "-0.00050", "151.21530");
  std::vector<PhotoEntry> plain = fast;
  SpreadCoincidentPositions(fast, fast.size());
  ReferenceSpreadCoincidentPositions(plain, plain.size());
  EXPECT_EQ(ShortPositions(fast), ShortPositions(plain));
}

}  // namespace
}  // namespace velquist
