// SPDX-License-Identifier: MIT
#include "album/coordinates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "base/errors.h"
#include "base/number_text.h"
#include "tests/album/reference_spreading.h"

namespace velquist {
namespace {

using testing::ShortTextUnits;
using testing::UnitsShortText;

struct ShortRow {
  const char* name;
  const char* full;
  const char* expected;
  friend void PrintTo(const ShortRow& row, std::ostream* out) { *out << row.name; }
};

class ShortCoordinateTextTest : public ::testing::TestWithParam<ShortRow> {};

TEST_P(ShortCoordinateTextTest, KeepsFiveDecimals) {
  EXPECT_EQ(ShortCoordinateText(GetParam().full), GetParam().expected);
}

const ShortRow kShortRows[] = {
    {"RoundsDown", "48.8583701", "48.85837"},
    {"NegativeRoundsDown", "-33.8567844444444", "-33.85678"},
    {"RoundsUpKeepingTrailingZero", "151.215297222222", "151.21530"},
    {"ExactHalfGoesUp", "12.015625", "12.01563"},
    {"NegativeExactHalfGoesAwayFromZero", "-12.015625", "-12.01563"},
    {"Zero", "0", "0.00000"},
    {"NegativeRoundingToZeroHasNoSign", "-0.000004", "0.00000"},
    {"NegativeRoundingAway", "-0.000006", "-0.00001"},
    {"ExponentText", "2.77777777777778E-6", "0.00000"},
    {"ExponentTextRoundingUp", "8.33333333333333E-6", "0.00001"},
    {"ReaderText", "48.8566666666667", "48.85667"},
    // The nearest double lies just below the half; its first 18 digits do not.
    {"TextHalfwayAtTheSixthDecimal", "12.340935", "12.34094"},
    {"LargestReaderMagnitude", "4367743129.72083", "4367743129.72083"},
};

INSTANTIATE_TEST_SUITE_P(Examples, ShortCoordinateTextTest, ::testing::ValuesIn(kShortRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ShortCoordinateTextTest, TextThatIsNoNumberRaisesConvertError) {
  try {
    ShortCoordinateText("48,8583701");
    FAIL() << "accepted a decimal comma";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "'48,8583701' is not a valid floating point value");
  }
  EXPECT_THROW(NudgedCoordinateText("", 1), ConvertError);
}

struct NudgeRow {
  const char* name;
  const char* shortText;
  int n;
  const char* expected;
  friend void PrintTo(const NudgeRow& row, std::ostream* out) { *out << row.name; }
};

class NudgedCoordinateTextTest : public ::testing::TestWithParam<NudgeRow> {};

TEST_P(NudgedCoordinateTextTest, MovesNorthAndEast) {
  EXPECT_EQ(NudgedCoordinateText(GetParam().shortText, GetParam().n), GetParam().expected);
}

const NudgeRow kNudgeRows[] = {
    {"OneStep", "48.85837", 1, "48.85839"},
    {"TwoSteps", "48.85837", 2, "48.85841"},
    {"NegativeMovesTowardsZero", "-33.86785", 1, "-33.86783"},
    {"CrossesZero", "-0.00001", 1, "0.00001"},
    {"LandsOnZeroWithoutSign", "-0.00002", 1, "0.00000"},
    {"CarriesIntoIntegerPart", "179.99999", 1, "180.00001"},
    {"ManySteps", "0.00000", 999, "0.01998"},
};

INSTANTIATE_TEST_SUITE_P(Examples, NudgedCoordinateTextTest, ::testing::ValuesIn(kNudgeRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The spreading ends only because every nudge moves a text by exactly 2n units of the fifth
// decimal. Checked on the digits, over the whole range the photo reader can produce: degrees,
// minutes and seconds of up to 2^32 - 1 each give at most about 4.37e9.
TEST(NudgedCoordinateTextTest, MovesExactlyTwoUnitsPerStepOverTheReadersRange) {
  std::mt19937_64 random(3);
  std::uniform_int_distribution<std::int64_t> coordinate(-18'000'000, 18'000'000);
  std::uniform_int_distribution<std::int64_t> nearZero(-3000, 3000);
  std::uniform_int_distribution<std::int64_t> huge(-436'774'313'000'000, 436'774'313'000'000);
  std::uniform_int_distribution<int> steps(1, 1000);
  for (int i = 0; i < 30000; ++i) {
    const std::int64_t units =
        i % 3 == 0 ? coordinate(random) : (i % 3 == 1 ? nearZero(random) : huge(random));
    const int n = i % 5 == 0 ? 1 : steps(random);
    const std::string text = UnitsShortText(units);
    ASSERT_EQ(NudgedCoordinateText(text, n), UnitsShortText(units + 2 * n)) << text << " by " << n;
  }
}

// Short texts of the reader's full texts equal the full texts' values rounded half away
// from zero at the fifth decimal, whenever the full text is not within a hair of a half.
TEST(ShortCoordinateTextTest, AgreesWithTheDigitsOfReaderTexts) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> degrees(-180, 180);
  for (int i = 0; i < 20000; ++i) {
    const std::string full = FloatToText(degrees(random));
    // Digits of the full text beyond the fifth decimal decide the rounding.
    const auto point = full.find('.');
    if (point == std::string::npos || full.find('E') != std::string::npos) continue;
    const std::string decimals = full.substr(point + 1) + "000000";
    if (decimals[5] == '5' && decimals.find_first_not_of('0', 6) == std::string::npos) continue;
    std::int64_t units = ShortTextUnits(full.substr(0, point + 1) + decimals.substr(0, 5));
    if (decimals[5] >= '5') units += full[0] == '-' ? -1 : 1;
    ASSERT_EQ(ShortCoordinateText(full), UnitsShortText(units)) << full;
  }
}

}  // namespace
}  // namespace velquist
