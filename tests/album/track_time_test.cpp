// SPDX-License-Identifier: MIT
// Instants as track files write them; expected values from a calendar library, not this code.
#include "album/track_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace velquist {
namespace {

// Each row pairs a text with the UTC milliseconds since 1970 that ParseIsoInstant must give, or
// with nullopt where it must refuse the text. The parameterised test makes one call per row and
// compares the two optionals whole, so one comparison covers both outcomes. The row's name labels
// its test and its failure output.
struct InstantRow {
  const char* name;
  const char* text;
  std::optional<std::int64_t> expected;
  friend void PrintTo(const InstantRow& row, std::ostream* out) { *out << row.name; }
};

class IsoInstantTest : public ::testing::TestWithParam<InstantRow> {};

TEST_P(IsoInstantTest, GivesMillisecondsInUtc) {
  EXPECT_EQ(ParseIsoInstant(GetParam().text), GetParam().expected);
}

// An offset is subtracted to reach UTC: 23:59:59.999 at -01:30 on 29 February is 01:29:59.999 on 1
// March, and midnight of 1970 at +14:00 lies 14 * 3,600,000 = 50,400,000 ms before the epoch.
const InstantRow kInstantRows[] = {
    {"Utc", "2024-05-01T08:00:00Z", 1714550400000},
    {"NoZoneIsUtc", "2024-05-01T08:00:00", 1714550400000},
    {"LowerCaseLetters", "2024-05-01t08:00:00z", 1714550400000},
    {"PositiveOffset", "2024-05-01T10:00:00+02:00", 1714550400000},
    {"OffsetWithoutColon", "2024-05-01T10:00:00+0200", 1714550400000},
    {"OffsetHoursOnly", "2024-05-01T10:00:00+02", 1714550400000},
    {"NegativeHalfHourOffsetAndLeapDay", "2024-02-29T23:59:59.999-01:30", 1709256599999},
    {"FractionCutAfterThirdDigit", "2024-05-01T08:00:00.123999Z", 1714550400123},
    {"ShortFraction", "2024-05-01T08:00:00.5Z", 1714550400500},
    {"BeforeTheEpoch", "1970-01-01T00:00:00+14:00", -50400000},
    {"FarOffset", "2099-12-31T12:00:00-12:00", 4102444800000},
    {"DateOnly", "2024-05-01", std::nullopt},
    {"NoSeconds", "2024-05-01T08:00Z", std::nullopt},
    {"EmptyFraction", "2024-05-01T08:00:00.Z", std::nullopt},
    {"NoLeapDay", "2023-02-29T08:00:00Z", std::nullopt},
    {"Hour24", "2024-05-01T24:00:00Z", std::nullopt},
    {"OffsetPast14Hours", "2024-05-01T08:00:00+15:00", std::nullopt},
    {"TrailingText", "2024-05-01T08:00:00Z ", std::nullopt},
    {"SpaceForT", "2024-05-01 08:00:00Z", std::nullopt},
    {"Empty", "", std::nullopt},
};

// GoogleTest takes only letters, digits and underscores here, and no name twice.
INSTANTIATE_TEST_SUITE_P(Texts, IsoInstantTest, ::testing::ValuesIn(kInstantRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velquist
