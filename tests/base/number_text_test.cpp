// SPDX-License-Identifier: MIT
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/errors.h"

namespace velquist {
namespace {

// ---------------------------------------------------------------------------------------------
// An independent oracle: the exact decimal expansion of a binary floating-point value, worked
// out with schoolbook big-integer arithmetic (no printf, no to_chars), then rounded by hand.

struct Decimal {
  std::string digits;  // all significant digits, no leading zero
  int exponent = 0;    // value = 0.d1d2... x 10^exponent
};

// Little-endian base 10^9 big integer, multiplied in place by a small factor.
void MultiplyBy(std::vector<std::uint32_t>& limbs, std::uint32_t factor) {
  // A limb stays below 10^9 and the factor fits 32 bits, so product plus carry cannot overflow 64
  // bits. For limbs {999999999} and factor 2 the product is 1999999998: the limb becomes 999999998
  // and the carry 1.
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : limbs) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % 1'000'000'000);
    carry = product / 1'000'000'000;
  }
  // What is left of the carry becomes new top limbs. A zero limb is never pushed, so the top limb
  // stays nonzero and ToDigits yields no leading zero.
  while (carry != 0) {
    limbs.push_back(static_cast<std::uint32_t>(carry % 1'000'000'000));
    carry /= 1'000'000'000;
  }
}

// The top limb is written as it is and each lower one padded to nine digits, or its inner zeros
// would be lost: {5, 12} gives "12000000005". The vector must hold at least one limb.
std::string ToDigits(const std::vector<std::uint32_t>& limbs) {
  std::string text = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    const std::string part = std::to_string(limbs[i]);
    text.append(9 - part.size(), '0');
    text += part;
  }
  return text;
}

// The exact decimal expansion of mantissa x 2^binaryExponent (mantissa not zero).
Decimal ExactDecimal(std::uint64_t mantissa, int binaryExponent) {
  // Makes the mantissa odd, so a negative exponent is no longer than the fraction needs: 0.5
  // arrives as 2^52 x 2^-53 and leaves as 1 x 2^-1. A zero mantissa would never end this loop.
  while ((mantissa & 1) == 0) {
    mantissa >>= 1;
    ++binaryExponent;
  }
  std::vector<std::uint32_t> limbs{static_cast<std::uint32_t>(mantissa % 1'000'000'000)};
  for (std::uint64_t rest = mantissa / 1'000'000'000; rest != 0; rest /= 1'000'000'000) {
    limbs.push_back(static_cast<std::uint32_t>(rest % 1'000'000'000));
  }
  // m x 2^e for e >= 0; m x 5^-e x 10^e otherwise. Factors are applied in batches that fit
  // one limb: 2^29 and 5^13.
  const bool twos = binaryExponent > 0;
  // Each pass takes at most 29 twos or 13 fives. 5^13 is 1220703125, which still fits the 32-bit
  // factor, while 5^14 would not. An exponent of zero skips the loop and leaves the mantissa as
  // the value.
  for (int left = std::abs(binaryExponent); left > 0;) {
    const int batch = std::min(left, twos ? 29 : 13);
    std::uint32_t factor = 1;
    for (int i = 0; i < batch; ++i) factor *= twos ? 2U : 5U;
    MultiplyBy(limbs, factor);
    left -= batch;
  }
  Decimal result;
  result.digits = ToDigits(limbs);
  // Has to be worked out before trailing zeros are dropped, as it counts them. 10 is 5 x 2^1,
  // giving "10" and exponent 2, then digits "1". 0.0625 is 1 x 2^-4, giving "625" and exponent 3 -
  // 4 = -1, which is 0.625 x 10^-1.
  result.exponent = static_cast<int>(result.digits.size()) + std::min(binaryExponent, 0);
  while (result.digits.back() == '0') result.digits.pop_back();
  return result;
}

// Rounds the digit string to `keep` digits; ties to even when `halfEven`, else half up.
void RoundDigits(Decimal& d, std::size_t keep, bool halfEven) {
  // Besides leaving short values alone, this guarantees that digits[keep], the first digit to
  // drop, exists below.
  if (d.digits.size() <= keep) return;
  bool up = d.digits[keep] > '5';
  if (d.digits[keep] == '5') {
    const bool exactTie = d.digits.find_first_not_of('0', keep + 1) == std::string::npos;
    // A 5 rounds up unless it is an exact tie under halfEven with an even digit before it. "125"
    // kept to two digits gives "12" with halfEven and "13" without; "1251" gives "13" either way.
    // With keep 0 there is no digit before it, and a halfEven tie goes down.
    up = !(halfEven && exactTie) || (keep > 0 && (d.digits[keep - 1] - '0') % 2 == 1);
  }
  d.digits.resize(keep);
  if (up) {
    std::size_t i = keep;
    while (i > 0 && d.digits[i - 1] == '9') d.digits[--i] = '0';
    // Reached when every kept digit was a nine, and also when keep is 0. "996" to two digits
    // becomes "1" with the exponent one higher. 0.000006, digit "6" and exponent -5, kept to none
    // becomes "1" and exponent -4, which is 0.00001.
    if (i == 0) {
      d.digits = "1";  // all nines became zeros
      ++d.exponent;
    } else {
      ++d.digits[i - 1];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The magnitude must be finite and above zero. frexp gives a fraction in [0.5, 1), for subnormals
// too, so scaling by 2^53 turns all its bits into a whole number without rounding; the exponent
// drops by 53 to make up for it.
Decimal ExactDecimal(double magnitude) {
  int binaryExponent = 0;
  const double fraction = std::frexp(magnitude, &binaryExponent);
  return ExactDecimal(static_cast<std::uint64_t>(std::ldexp(fraction, 53)), binaryExponent - 53);
}

// The two roundings must stay separate and in this order. Digits ending ...472|49997 become
// ...472|500 at 18 digits and then ...473 at 15, while a single rounding to 15 would give ...472.
// The sign is dropped here and compared by the caller.
Decimal ExpectedGeneralDigits(double value) {
  Decimal d = ExactDecimal(std::fabs(value));
  RoundDigits(d, 18, true);
  RoundDigits(d, 15, false);
  return d;
}

// Reads a general-format text back into sign, digits and exponent, checking its shape.
struct Parsed {
  bool negative = false;
  Decimal decimal;
  bool scientific = false;
};

Parsed ParseGeneral(const std::string& text) {
  // Matched against the whole text, so a leading zero before another digit, a bare point and a
  // trailing zero after the point all count as wrong shape.
  static const std::regex fixed(R"(-?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?)");
  // One nonzero digit before the point, a capital E, and an exponent with no plus sign and no
  // leading zero.
  static const std::regex scientific(R"(-?[1-9](\.[0-9]*[1-9])?E-?[1-9][0-9]*)");
  Parsed p;
  p.scientific = std::regex_match(text, scientific);
  // A wrong shape is recorded as a failure but does not stop the function; the parsing below still
  // runs on that text.
  EXPECT_TRUE(p.scientific || std::regex_match(text, fixed)) << text;
  std::string body = text;
  if (body[0] == '-') {
    p.negative = true;
    body.erase(0, 1);
  }
  int tenPower = 0;
  if (const auto e = body.find('E'); e != std::string::npos) {
    tenPower = std::stoi(body.substr(e + 1));
    body.resize(e);
  }
  const auto point = body.find('.');
  const int integerDigits = static_cast<int>(point == std::string::npos ? body.size() : point);
  if (point != std::string::npos) body.erase(point, 1);
  // The text needs a nonzero digit. For "0" the search finds nothing and substr throws
  // std::out_of_range.
  const auto first = body.find_first_not_of('0');
  p.decimal.digits = body.substr(first);
  while (p.decimal.digits.back() == '0') p.decimal.digits.pop_back();
  // "0.00012" has one integer digit and, without its point, four leading zeros: 1 - 4 + 0 = -3, so
  // 0.12 x 10^-3. "1.23E-5" gives 1 - 0 - 5 = -4, so 0.123 x 10^-4. Both match the scale that
  // Decimal uses.
  p.decimal.exponent = integerDigits - static_cast<int>(first) + tenPower;
  return p;
}

void ExpectGeneralTextMatchesOracle(double value) {
  const std::string text = FloatToText(value);
  // The hexadecimal form shows the double exactly, so a failing random value can be reproduced
  // from the log.
  SCOPED_TRACE(testing::Message() << std::hexfloat << value << " -> " << text);
  const Decimal expected = ExpectedGeneralDigits(value);
  const Parsed got = ParseGeneral(text);
  EXPECT_EQ(got.negative, value < 0);
  EXPECT_EQ(got.decimal.digits, expected.digits);
  EXPECT_EQ(got.decimal.exponent, expected.exponent);
  // The notation follows the exponent after rounding. 0.0001 has exponent -3 and 999999999999999
  // has 15, the two ends of fixed notation; 999999999999999.875 rounds to exponent 16 and so turns
  // scientific.
  EXPECT_EQ(got.scientific, expected.exponent < -3 || expected.exponent > 15);
}

// The five-decimal text the oracle expects: 18 digits to nearest, then half up at 1e-5.
std::string ExpectedFixed5(const ExtendedFloat& value) {
  // Stays "0" for a zero value and for one too small to reach the fifth decimal.
  std::string scaled = "0";  // value x 10^5 after rounding
  if (!value.IsZero()) {
    Decimal d = ExactDecimal(value.Significand(), value.Exponent());
    RoundDigits(d, 18, true);
    // Counts the digits down to the fifth decimal: 12.015625 has exponent 2, so 7 are kept. A
    // negative count means the value is below 0.000001 and cannot round up to 0.00001.
    const int keep = d.exponent + 5;
    if (keep >= 0) {
      RoundDigits(d, static_cast<std::size_t>(keep), false);
      // Rounding may have carried into a new leading digit and raised the exponent.
      const int places = d.exponent + 5;
      // With keep 0 and no rounding up, as for 0.000004, the digits are now empty and places is 0,
      // so the text stays "0".
      if (places > 0) {
        scaled = d.digits;
        // Puts back the trailing zeros that the digit strings leave out: 48.5 has digits "485" and
        // 7 places, giving "4850000" and later "48.50000".
        scaled.resize(static_cast<std::size_t>(places), '0');
      }
    }
  }
  // Ensures one digit before the point: "1" becomes "000001" and then "0.00001".
  if (scaled.size() < 6) scaled.insert(0, 6 - scaled.size(), '0');
  scaled.insert(scaled.size() - 5, ".");
  // The sign depends on the rounded digits, so -0.000004 gives "0.00000" without a minus.
  const bool zero = scaled.find_first_not_of("0.") == std::string::npos;
  return (value.IsNegative() && !zero ? "-" : "") + scaled;
}

std::string ExpectedFixed5(double value) {
  return ExpectedFixed5(ExtendedFloat::FromDouble(value));
}

// ---------------------------------------------------------------------------------------------

struct GeneralRow {
  const char* name;
  double value;
  const char* text;

  // GoogleTest finds this by argument lookup and prints the row's name instead of the raw bytes of
  // the struct.
  friend void PrintTo(const GeneralRow& row, std::ostream* out) { *out << row.name; }
};

class FloatToTextRowTest : public testing::TestWithParam<GeneralRow> {};

TEST_P(FloatToTextRowTest, GivesTheGeneralFormatText) {
  EXPECT_EQ(FloatToText(GetParam().value), GetParam().text);
}

const GeneralRow kGeneralRows[] = {
    {"ParisLatitude", 48.85666666666667, "48.8566666666667"},
    {"SanFranciscoLongitude", -122.4194, "-122.4194"},
    {"ParisLongitude", 2.2945333333333333, "2.29453333333333"},
    {"WholeNumber", 100, "100"},
    {"SmallFixed", 0.00012, "0.00012"},
    {"ThreeHundredthsOfASecond", 8.333333333333334e-6, "8.33333333333333E-6"},
    {"Zero", 0.0, "0"},
    {"NegativeZero", -0.0, "0"},
    {"SouthWest", -48.85666666666667, "-48.8566666666667"},
    {"LowestFixedExponent", 0.000123, "0.000123"},
    {"BelowFixedRange", 0.0000123, "1.23E-5"},
    {"WholeNumberOfFifteenDigits", 999999999999999, "999999999999999"},
    {"SixteenDigitsGoScientific", 1234567890123456, "1.23456789012346E15"},
    {"HugeValue", 1e300, "1E300"},
    {"SmallestSubnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    {"CarryToOne", 1 - 0x1p-53, "1"},
    {"CarryOutOfFixedRange", 999999999999999.875, "1E15"},
    // Exact digits ...472|4999691... : 18 digits give ...4725, which rounds up at 15.
    {"FirstRoundingDecides", 48.85666666664725, "48.8566666666473"},
    {"FirstRoundingDecidesBelowOne", 0.1234567890129845, "0.123456789012985"},
};

// The row names become part of the test names, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Examples, FloatToTextRowTest, testing::ValuesIn(kGeneralRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FloatToTextTest, NonFiniteValuesGiveTextsThatDoNotParse) {
  for (const double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    const std::string text = FloatToText(value);
    SCOPED_TRACE(text);
    EXPECT_THROW(TextToFloat(text), ConvertError);
  }
}

// Every finite double must give exactly the oracle's digits and exponent, in the notation its
// exponent calls for. Several populations: raw bit patterns (every exponent), coordinates built
// the way the EXIF reader builds them, and values placed right at the 15-digit rounding edge,
// where rounding the exact value directly would give a different last digit.
TEST(FloatToTextTest, MatchesExactDecimalOracleOnRandomDoubles) {
  // The fixed seed repeats the same engine output on each run. The distributions below may map it
  // to different values under another standard library.
  std::mt19937_64 random(20240501);
  for (int i = 0; i < 5000; ++i) {
    double value = 0;
    // Draws again for infinities, NaNs and zeros, which the oracle cannot expand.
    do {
      const std::uint64_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
    } while (!std::isfinite(value) || value == 0);
    ExpectGeneralTextMatchesOracle(value);
  }
  std::uniform_int_distribution<std::uint32_t> degrees(0, 180);
  std::uniform_int_distribution<std::uint32_t> sixty(0, 59);
  std::uniform_int_distribution<std::uint32_t> hundredths(0, 5999);
  for (int i = 0; i < 20000; ++i) {
    // The sum is rounded to double only once, at the end. Where long double is wider, adding in
    // double could give a neighbouring value.
    const long double sum = static_cast<long double>(degrees(random)) +
                            static_cast<long double>(sixty(random)) / 60 +
                            static_cast<long double>(hundredths(random)) / 100 / 3600;
    const double value = static_cast<double>(sum);
    ExpectGeneralTextMatchesOracle(i % 2 == 0 ? value : -value);
  }
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> tenPower(-8, 18);
  for (int i = 0; i < 20000; ++i) {
    // Builds 15 digits with a nonzero first one, then a tail just under or at the half. stod picks
    // the nearest double, so its true digits only lie close to this text; the oracle works from
    // the double itself.
    std::string text = std::to_string(1 + digit(random) % 9) + ".";
    for (int d = 0; d < 14; ++d) text += static_cast<char>('0' + digit(random));
    text += i % 2 == 0 ? "4999" : "5000";
    text += std::to_string(digit(random)) + "E" + std::to_string(tenPower(random));
    ExpectGeneralTextMatchesOracle(std::stod(text));
  }
}

TEST(FloatToTextTest, TextReadsBackToTheSameText) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> coordinate(-180, 180);
  for (int i = 0; i < 20000; ++i) {
    // The powers run from -8 to 3, so both notations occur. The double read back may differ from
    // the one written, as 15 digits do not identify every double; only the text has to be stable.
    const std::string text = FloatToText(coordinate(random) * std::pow(10.0, i % 12 - 8));
    ASSERT_EQ(FloatToText(TextToFloat(text)), text);
  }
}

// ---------------------------------------------------------------------------------------------

struct FixedRow {
  const char* name;
  ExtendedFloat value;
  const char* text;

  friend void PrintTo(const FixedRow& row, std::ostream* out) { *out << row.name; }
};

class FormatFixed5RowTest : public testing::TestWithParam<FixedRow> {};

TEST_P(FormatFixed5RowTest, GivesFiveDecimals) {
  EXPECT_EQ(FormatFixed5(GetParam().value), GetParam().text);
}

ExtendedFloat E(double value) { return ExtendedFloat::FromDouble(value); }

const FixedRow kFixedRows[] = {
    {"Zero", E(0.0), "0.00000"},
    {"NegativeZero", E(-0.0), "0.00000"},
    {"TrailingZerosKept", E(48.5), "48.50000"},
    {"ExactHalfGoesUp", E(12.015625), "12.01563"},
    {"NegativeExactHalfGoesAwayFromZero", E(-12.015625), "-12.01563"},
    {"NegativeRoundingToZeroHasNoSign", E(-0.000004), "0.00000"},
    {"NegativeSmallValue", E(-0.000006), "-0.00001"},
    {"FirstDigitIsTheRoundingDigit", E(0.000005), "0.00001"},
    {"FarBelowTheLastDecimal", E(1e-30), "0.00000"},
    {"CarryIntoNewDigit", E(9.999995), "10.00000"},
    {"CarryThroughIntegerPart", E(-99999.999995), "-100000.00000"},
    {"MoreThanEighteenDigits", E(1e20), "100000000000000000000.00000"},
    // The double nearest 12.340935 lies just below it; its 18 digits end in ...3500000000.
    {"FirstRoundingDecides", E(12.340935), "12.34094"},
    {"FirstRoundingDecidesBelowOne", E(0.260185), "0.26019"},
    {"ExtendedSum", E(48.85837) + E(2e-5), "48.85839"},
};

INSTANTIATE_TEST_SUITE_P(Examples, FormatFixed5RowTest, testing::ValuesIn(kFixedRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormatFixed5Test, MatchesExactDecimalOracleOnRandomValues) {
  std::mt19937_64 random(99);
  // With the top significand bit forced on, values run from 2^-24, far below the last decimal, to
  // just under 2^48. Up there 15 integer digits leave only three of the 18 for decimals, and the
  // rest must come out as zeros.
  std::uniform_int_distribution<std::int32_t> binaryPower(-63 - 24, -63 + 47);
  for (int i = 0; i < 30000; ++i) {
    // Values with all 64 significand bits in use, as the nudged sums have.
    const ExtendedFloat value = ExtendedFloat::FromParts(
        i % 2 == 1, random() | std::uint64_t{1} << 63, binaryPower(random));
    SCOPED_TRACE(testing::Message() << value.Significand() << " x 2^" << value.Exponent());
    ASSERT_EQ(FormatFixed5(value), ExpectedFixed5(value));
  }
  // Values right at a half of the last decimal, written with six decimals.
  std::uniform_int_distribution<int> sixth(0, 99'999'999);
  for (int i = 0; i < 20000; ++i) {
    // Ends each value in a 5 at the sixth decimal: 1234093 gives 12340935 / 1e6 = 12.340935. The
    // largest numerator, 999999995, still fits an int.
    const double value = (sixth(random) * 10 + 5) / 1e6 * (i % 2 == 0 ? 1 : -1);
    SCOPED_TRACE(testing::Message() << std::hexfloat << value);
    ASSERT_EQ(FormatFixed5(value), ExpectedFixed5(value));
  }
}

// ---------------------------------------------------------------------------------------------

struct ParseRow {
  const char* name;
  const char* text;
  double value;

  friend void PrintTo(const ParseRow& row, std::ostream* out) { *out << row.name; }
};

class TextToFloatRowTest : public testing::TestWithParam<ParseRow> {};

TEST_P(TextToFloatRowTest, ReadsTheNumber) {
  const double value = TextToFloat(GetParam().text);
  EXPECT_EQ(value, GetParam().value);
  // Needed because -0.0 compares equal to 0.0, so the check above cannot tell the two zeros apart.
  EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
}

const ParseRow kParseRows[] = {
    {"FullText", "48.8566666666667", 48.8566666666667},
    {"Negative", "-122.4194", -122.4194},
    {"Scientific", "8.33333333333333E-6", 8.33333333333333e-6},
    {"LowerCaseExponent", "1.5e3", 1500},
    {"PositiveExponent", "1.5E+3", 1500},
    {"Zero", "0", 0.0},
    {"NegativeZero", "-0", -0.0},
    {"ShortText", "-33.85678", -33.85678},
    {"ShortZero", "0.00000", 0.0},
    {"LeadingPlus", "+2.5", 2.5},
    {"NoIntegerDigits", ".5", 0.5},
    {"NoFractionDigits", "5.", 5},
    {"SurroundingBlanks", " \t12.5  ", 12.5},
    {"Subnormal", "4.94065645841247E-324", std::numeric_limits<double>::denorm_min()},
    {"Largest", "1.7976931348623157E308", std::numeric_limits<double>::max()},
    // FloatToText's text of the largest doubles, rounded up past the range, reads back.
    {"LargestAsWritten", "1.79769313486232E308", std::numeric_limits<double>::max()},
    {"LowestAsWritten", "-1.79769313486232E308", std::numeric_limits<double>::lowest()},
    {"TooSmallReadsAsZero", "1E-400", 0.0},
    {"TooSmallNegativeReadsAsNegativeZero", "-0.000001E-999999999999", -0.0},
};

INSTANTIATE_TEST_SUITE_P(Accepted, TextToFloatRowTest, testing::ValuesIn(kParseRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(TextToFloatTest, RefusesWhatIsNotANumber) {
  // Held as std::string so that one entry can contain a zero byte. Overflowing numbers are refused
  // here, while kParseRows has numbers too small for a double read as zero.
  const std::string refused[] = {
      "",     " ",   "1,5",   "48,85837", "abc",   "inf", "-inf",
      "nan",  "NAN", "INF",   "Infinity", "0x1p3", "1e",  "1e+",
      "--1",  "+-1", "1.2.3", "1 2",      "12a",   ".",   "-",
      "e5",   "E5",  "1e400", "-1E309",   "1\n",   "\n1", std::string("1\0", 2),
      "1.5f", "١"};
  for (const std::string& text : refused) {
    SCOPED_TRACE("text: '" + text + "'");
    // Caught by hand instead of with EXPECT_THROW, so that the message can be checked too. The
    // failure is reported only if the call returns.
    try {
      TextToFloat(text);
      ADD_FAILURE() << "accepted";
    } catch (const ConvertError& error) {
      // Compared as C strings: the message of a text holding a zero byte ends there.
      const std::string message = "'" + text + "' is not a valid floating point value";
      EXPECT_STREQ(error.what(), message.c_str());
    }
  }
}

// Only the text written for the largest doubles reads back from past the range.
TEST(TextToFloatTest, RefusesWhatLiesBeyondTheLargestWrittenText) {
  // The first text is one step in the last digit above the accepted "1.79769313486232E308". The
  // second is the same size with the point moved and a minus sign, so the limit must go by value,
  // not by spelling.
  for (const char* text : {"1.79769313486233E308", "-17976931348623.3E295", "1.8E308"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(TextToFloat(text), ConvertError);
  }
}

// ---------------------------------------------------------------------------------------------
// Number texts never follow the locale: run the conversions under one with a decimal comma.

class CommaLocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    // A null name only queries the locale. The result is copied because a later setlocale call may
    // overwrite the string it points to.
    savedC_ = std::setlocale(LC_ALL, nullptr);
    savedCpp_ = std::locale();
  }
  // Runs after a failed or skipped test too, so the changed process-wide locale does not leak into
  // other tests.
  void TearDown() override {
    std::setlocale(LC_ALL, savedC_.c_str());
    std::locale::global(savedCpp_);
  }

  // Covers writing and reading, and checks that a decimal comma is still refused while the locale
  // itself uses one.
  static void ExpectFullStopTexts() {
    EXPECT_EQ(FloatToText(48.85666666666667), "48.8566666666667");
    EXPECT_EQ(FloatToText(8.333333333333334e-6), "8.33333333333333E-6");
    EXPECT_EQ(FormatFixed5(-12.015625), "-12.01563");
    EXPECT_EQ(TextToFloat("48.85837"), 48.85837);
    EXPECT_EQ(TextToFloat("8.33333333333333E-6"), 8.33333333333333e-6);
    EXPECT_THROW(TextToFloat("48,85837"), ConvertError);
  }

 private:
  std::string savedC_;
  std::locale savedCpp_;
};

struct CommaPunctuation : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // A character of value 3, meaning groups of three digits. The default grouping is empty, and
  // then the separator above would never be written.
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(CommaLocaleTest, CppGlobalLocaleIsIgnored) {
  // The new locale takes ownership of the facet and deletes it with its last copy, so there is no
  // delete here.
  std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
  ExpectFullStopTexts();
}

TEST_F(CommaLocaleTest, CLocaleIsIgnored) {
  const char* installed = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8",
                           "es_ES.UTF-8", "it_IT.UTF-8"}) {
    // setlocale returns null and changes nothing for a locale that is not installed. The decimal
    // point is checked as well, since an accepted name alone does not prove that a comma is in
    // use.
    if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
      installed = name;
      break;
    }
  }
  // Without a comma locale the checks would pass and prove nothing, so the test reports itself as
  // skipped.
  if (installed == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
  SCOPED_TRACE(installed);
  ExpectFullStopTexts();
}

}  // namespace
}  // namespace velquist
