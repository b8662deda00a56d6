// SPDX-License-Identifier: MIT
// NMEA sentences one by one; checksums and instants were worked out apart from this code.
#include "album/nmea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace velquist {
namespace {

// Gives single lines to ParseNmeaLine and checks which of three results comes back: a fix, an
// intact line without one, or a rejected line. The table rows run as separate tests, each with a
// new NmeaState, whereas the last test carries one state through several lines, because a GGA
// sentence has a time but no date.
struct SentenceRow {
  const char* name;
  const char* line;
  NmeaLine expected;
  std::int64_t unixMs = 0;  // when a fix
  double latitude = 0;
  double longitude = 0;
  friend void PrintTo(const SentenceRow& row, std::ostream* out) { *out << row.name; }
};

class NmeaSentenceTest : public ::testing::TestWithParam<SentenceRow> {};

TEST_P(NmeaSentenceTest, GivesTheFixItHolds) {
  const SentenceRow& row = GetParam();
  NmeaState state;
  NmeaFix fix;
  ASSERT_EQ(ParseNmeaLine(row.line, state, fix), row.expected);
  // For other results the row's instant and position are just their defaults and say nothing about
  // the parser.
  if (row.expected != NmeaLine::Fix) return;
  EXPECT_EQ(fix.unixMs, row.unixMs);
  EXPECT_NEAR(fix.latitude, row.latitude, 1e-12);
  EXPECT_NEAR(fix.longitude, row.longitude, 1e-12);
}

// Positions are degrees and minutes run together: 8959.9999 is 89 degrees and 59.9999 / 60, and
// 0030.0000 with S is -0.5. Two-digit years from 80 on are read as 19xx, those up to 79 as 20xx. A
// missing or wrong checksum rejects the line; impossible values under a correct checksum give
// NoFix.
const SentenceRow kSentenceRows[] = {
    {"Year99Is1999", "$GPRMC,235959,A,0000.0000,N,00000.0000,E,,,311299,,*1D", NmeaLine::Fix,
     946684799000, 0, 0},
    {"Year79Is2079AndFractionCut", "$GPRMC,120000.123456,A,8959.9999,N,17959.9999,W,,,150679,,*27",
     NmeaLine::Fix, 3454056000123, 89 + 59.9999 / 60, -(179 + 59.9999 / 60)},
    {"Year80Is1980", "$GPRMC,000000,A,0030.0000,S,00030.0000,W,,,060180,,*1D", NmeaLine::Fix,
     315964800000, -0.5, -0.5},
    {"LeapDay2000", "$GPRMC,000000,A,0030.0000,S,00030.0000,W,,,290200,,*1B", NmeaLine::Fix,
     951782400000, -0.5, -0.5},
    {"NoLeapDay2001", "$GPRMC,000000,A,0030.0000,S,00030.0000,W,,,290201,,*1A", NmeaLine::NoFix},
    {"SixtyMinutes", "$GPRMC,000000,A,0060.0000,N,00030.0000,W,,,060180,,*05", NmeaLine::NoFix},
    {"UnknownHemisphere", "$GPRMC,000000,A,0030.0000,X,00030.0000,W,,,060180,,*16",
     NmeaLine::NoFix},
    {"StatusV", "$GPRMC,000000,V,0030.0000,S,00030.0000,W,,,060180,,*0A", NmeaLine::NoFix},
    {"NoPosition", "$GPRMC,000000,A,,,,,,,060180,,*29", NmeaLine::NoFix},
    {"GgaWithoutEarlierRmc", "$GPGGA,000001,0030.0000,S,00030.0000,W,6,,,,,,,,*55",
     NmeaLine::NoFix},
    {"OtherSentence", "$GPGSV,1,1,00*79", NmeaLine::NoFix},
    {"CarriageReturn", "$GPGSV,1,1,00*79\r", NmeaLine::NoFix},
    {"WrongChecksum", "$GPRMC,000000,A,0030.0000,S,00030.0000,W,,,060180,,*1e", NmeaLine::Rejected},
    {"NoChecksum", "$GPRMC,000000,A,0030.0000,S,00030.0000,W,,,060180,,", NmeaLine::Rejected},
    {"NoDollar", "GPGSV,1,1,00*79", NmeaLine::Rejected},
    {"Empty", "", NmeaLine::Rejected},
};

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sentences, NmeaSentenceTest, ::testing::ValuesIn(kSentenceRows),
                         [](const auto& row) { return std::string(row.param.name); });

// GGA takes the date of the last valid RMC: an RMC with status V leaves the date as it was.
TEST(NmeaStateTest, GgaTakesTheDateOfTheLastValidRmc) {
  NmeaState state;
  NmeaFix fix;
  ASSERT_EQ(ParseNmeaLine("$GPRMC,000000,A,0030.0000,S,00030.0000,W,,,060180,,*1D", state, fix),
            NmeaLine::Fix);
  ASSERT_EQ(ParseNmeaLine("$GPRMC,000000,V,0030.0000,S,00030.0000,W,,,290200,,*0C", state, fix),
            NmeaLine::NoFix);
  ASSERT_EQ(ParseNmeaLine("$GPGGA,000001,0030.0000,S,00030.0000,W,6,,,,,,,,*55", state, fix),
            NmeaLine::Fix);
  // One second past midnight on 6 January 1980 is 315964800000 + 1000. The date of the V sentence,
  // 29 February 2000, would have given 951782401000.
  EXPECT_EQ(fix.unixMs, 315964801000);
  // The date is still known here; the quality field of 0 alone denies the fix.
  EXPECT_EQ(ParseNmeaLine("$GPGGA,000001,0030.0000,S,00030.0000,W,0,,,,,,,,*53", state, fix),
            NmeaLine::NoFix);
}

}  // namespace
}  // namespace velquist
