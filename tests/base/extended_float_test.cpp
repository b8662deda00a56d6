// SPDX-License-Identifier: MIT
// The integer-only extended precision against the x87 unit it stands in for: the same bits
// for every operation, on hard cases and on a few hundred thousand seeded random values.
// Where `long double` is not the x87 format (MSVC, ARM, a build with -mlong-double-64) the
// comparisons are skipped and only the worked examples, whose results are known, run.
#include "base/extended_float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "base/number_text.h"

namespace velquist {
namespace {

// Most tests compute one expression twice, in ExtendedFloat and in native long double, and compare
// the results exactly. A long double is taken apart into sign, significand and exponent by
// FromLongDouble, and Bits turns either kind of value into text, so a failed assertion shows both
// numbers. Further checks round both sides on to double, where a second rounding could differ. The
// generators have fixed seeds and the loop index is printed, so a failing case can be found again
// with the same standard library.
constexpr bool kHostHasX87 = LDBL_MANT_DIG == 64;

// GTEST_SKIP returns from the function it expands in, so this has to stand in the test body
// itself, ahead of any long double work, and not in a helper.
#define SKIP_WITHOUT_X87() \
  if (!kHostHasX87)        \
  GTEST_SKIP() << "long double has " << LDBL_MANT_DIG << " significand bits here, not the x87's 64"

// The value must be finite. frexp leaves a fraction in [0.5, 1), so scaling by 2^64 gives an
// integer with its top bit set and nothing cut off. For 1.0 the fraction is 0.5 and the exponent
// 1, giving 2^63 with exponent -63. signbit, unlike a comparison with zero, also keeps the sign of
// -0.
ExtendedFloat FromLongDouble(long double value) {
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(value), &exponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  return ExtendedFloat::FromParts(std::signbit(value), significand, exponent - 64);
}

// Bits for the comparison: sign, significand and exponent, zero normalised.
std::string Bits(const ExtendedFloat& value) {
  // A zero can carry any exponent (FromLongDouble gives it -64), so the exponent is left out,
  // while +0 and -0 stay distinct.
  if (value.IsZero()) return value.IsNegative() ? "-0" : "+0";
  return std::string(value.IsNegative() ? "-" : "+") + std::to_string(value.Significand()) + "p" +
         std::to_string(value.Exponent());
}

std::string Bits(long double value) { return Bits(FromLongDouble(value)); }

// Both operands fit a 64-bit significand exactly, so the division is the only rounding. A zero
// denominator yields +0, and Quotient below has to follow the same convention for the sums to
// agree.
long double X87Quotient(std::uint32_t numerator, std::uint32_t denominator) {
  return denominator == 0 ? 0 : static_cast<long double>(numerator) / denominator;
}

ExtendedFloat Quotient(std::uint32_t numerator, std::uint32_t denominator) {
  return denominator == 0 ? ExtendedFloat{} : ExtendedFloat::Quotient(numerator, denominator);
}

struct Dms {
  std::uint32_t n[3];
  std::uint32_t d[3];
};

// Every quotient, division and addition rounds, so the grouping is part of the result: adding the
// last two terms first could change the last bit. X87DmsSum must keep the same order.
ExtendedFloat DmsSum(const Dms& dms) {
  return (Quotient(dms.n[0], dms.d[0]) + Quotient(dms.n[1], dms.d[1]).DividedBy(60)) +
         Quotient(dms.n[2], dms.d[2]).DividedBy(3600);
}

long double X87DmsSum(const Dms& dms) {
  const long double q0 = X87Quotient(dms.n[0], dms.d[0]);
  const long double q1 = X87Quotient(dms.n[1], dms.d[1]);
  const long double q2 = X87Quotient(dms.n[2], dms.d[2]);
  return (q0 + q1 / 60) + q2 / 3600;
}

TEST(ExtendedFloat, WorkedExamplesGiveTheirKnownDoubles) {
  struct Row {
    Dms dms;
    double expected;
  };
  const Row rows[] = {
      {{{48, 51, 24}, {1, 1, 1}}, 48.85666666666667},
      {{{48, 51, 2958}, {1, 1, 100}}, 48.858216666666664},
      {{{2, 17, 4032}, {1, 1, 100}}, 2.2945333333333333},
      {{{0, 0, 3}, {1, 1, 100}}, 8.333333333333334e-6},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DmsSum(row.dms).ToDouble(), row.expected);
  }
}

TEST(ExtendedFloat, DmsSumsMatchTheX87Unit) {
  SKIP_WITHOUT_X87();
  const std::uint32_t hard[] = {0,          1,          2,          3,          7,
                                59,         60,         61,         100,        3599,
                                3600,       3601,       0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                                0xFFFFFFFF, 0x55555555, 0xAAAAAAAA, 1000000,    999999999};
  for (std::uint32_t a : hard) {
    for (std::uint32_t b : hard) {
      // With b == 0 the first quotient takes the zero-denominator path. The second denominator is
      // kept off zero, and a == b makes the third term zero.
      const Dms dms{{a, b, a ^ b}, {b, a == 0 ? 1 : a, 3}};
      ASSERT_EQ(Bits(DmsSum(dms)), Bits(X87DmsSum(dms))) << a << " " << b;
      ASSERT_EQ(DmsSum(dms).ToDouble(), static_cast<double>(X87DmsSum(dms))) << a << " " << b;
    }
  }
  std::mt19937_64 random(20261216);
  std::uniform_int_distribution<std::uint32_t> any;
  std::uniform_int_distribution<std::uint32_t> small(0, 1000);
  for (int i = 0; i < 300000; ++i) {
    Dms dms;
    for (int k = 0; k < 3; ++k) {
      // Half the values as cameras write them (small denominators), half anything at all.
      dms.n[k] = i % 2 == 0 ? any(random) : small(random) * 997;
      // Odd rounds get denominators from 1 to 100. Even rounds draw from the full 32-bit range,
      // zero included.
      dms.d[k] = i % 2 == 0 ? any(random) : 1 + small(random) % 100;
    }
    const ExtendedFloat ours = DmsSum(dms);
    const long double theirs = X87DmsSum(dms);
    ASSERT_EQ(Bits(ours), Bits(theirs)) << i;
    ASSERT_EQ(ours.ToDouble(), static_cast<double>(theirs)) << i;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(Quotient(dms.n[k], dms.d[k]).ToDouble(),
                static_cast<double>(X87Quotient(dms.n[k], dms.d[k])))
          << i;
    }
  }
}

TEST(ExtendedFloat, NudgedSumsMatchTheX87Unit) {
  SKIP_WITHOUT_X87();
  constexpr double kStep = 2e-5;
  std::mt19937_64 random(5);
  std::uniform_int_distribution<std::int64_t> hundredThousandths(-18'000'000, 18'000'000);
  std::uniform_int_distribution<int> steps(1, 1000);
  for (int i = 0; i < 200000; ++i) {
    // The value of a five-decimal text, as the nudge parses it.
    const double value = static_cast<double>(hundredThousandths(random)) / 100000;
    const int n = steps(random);
    // kStep is widened from double on both sides, error included. A long double literal for 2e-5
    // would be a different number and the bits would not match.
    const ExtendedFloat ours = ExtendedFloat::FromDouble(value) +
                               ExtendedFloat::FromInteger(static_cast<std::uint64_t>(n)) *
                                   ExtendedFloat::FromDouble(kStep);
    // The casts make the product and the sum run in long double. Without them both would be
    // rounded to double first.
    const long double theirs =
        static_cast<long double>(value) + static_cast<long double>(n) * kStep;
    ASSERT_EQ(Bits(ours), Bits(theirs)) << value << " + " << n;
  }
}

// Random values with every significand bit in use and exponents far apart, so that sums
// cancel, round across the 64-bit boundary and lose whole operands below their last bit.
long double RandomLongDouble(std::mt19937_64& random, int lowestExponent, int highestExponent) {
  std::uniform_int_distribution<int> exponent(lowestExponent, highestExponent);
  // Setting bit 63 keeps the significand in [2^63, 2^64), so the result is never zero and its
  // magnitude lies in [2^(e-1), 2^e) for the drawn exponent e.
  const long double significand = static_cast<long double>(random() | std::uint64_t{1} << 63);
  const long double magnitude = std::ldexp(significand, exponent(random) - 64);
  return (random() & 1) != 0 ? -magnitude : magnitude;
}

TEST(ExtendedFloat, EachOperationMatchesTheX87Unit) {
  SKIP_WITHOUT_X87();
  std::mt19937_64 random(77);
  std::uniform_int_distribution<std::uint32_t> divisor(1, 0xFFFFFFFF);
  for (int i = 0; i < 200000; ++i) {
    // A spread of 140 lets exponents differ by up to 280, far beyond 64 bits, while 70 makes
    // overlapping operands more frequent.
    const int spread = i % 4 == 0 ? 140 : 70;
    const long double a = RandomLongDouble(random, -spread, spread);
    long double b = RandomLongDouble(random, -spread, spread);
    if (i % 7 == 0) b = -a + RandomLongDouble(random, -spread - 64, -spread);  // cancellation
    // This overrides the cancellation case when both apply, as at i = 77. Rounding to nearest
    // makes the sum +0, so a result of -0 fails.
    if (i % 11 == 0) b = -a;                                                   // exact zero
    const ExtendedFloat ea = FromLongDouble(a);
    const ExtendedFloat eb = FromLongDouble(b);
    ASSERT_EQ(Bits(ea + eb), Bits(a + b)) << i;
    ASSERT_EQ(Bits(ea * eb), Bits(a * b)) << i;
    const std::uint32_t d = i % 3 == 0 ? 60 : divisor(random);
    ASSERT_EQ(Bits(ea.DividedBy(d)), Bits(a / static_cast<long double>(d))) << i;
    ASSERT_EQ(ea.ToDouble(), static_cast<double>(a)) << i;
  }
}

TEST(ExtendedFloat, RoundingToDoubleMatchesTheX87UnitAtTiesAndAtTheRangeEnds) {
  SKIP_WITHOUT_X87();
  const std::uint64_t top = std::uint64_t{1} << 63;
  // Exactly halfway between two doubles (bit 10 set, nothing below), odd and even kept parts.
  const std::uint64_t significands[] = {top | 0x400, top | 0xC00,       top | 0x401,
                                        top | 0x3FF, ~std::uint64_t{0}, top};
  // The value lies in [2^(e+63), 2^(e+64)). At 960 that is the highest range of finite doubles,
  // where the all-ones significand rounds up to infinity; 961 is past it. -1085 starts at the
  // smallest normal double, and from -1086 down results are subnormal with fewer kept bits, so the
  // halfway point moves. At -1140 and below everything rounds to zero.
  const int exponents[] = {-63, 0, 960, 961, -1085, -1086, -1117, -1118, -1140, -1200};
  for (std::uint64_t m : significands) {
    for (int e : exponents) {
      const ExtendedFloat ours = ExtendedFloat::FromParts(false, m, e);
      const long double theirs = std::ldexp(static_cast<long double>(m), e);
      ASSERT_EQ(ours.ToDouble(), static_cast<double>(theirs)) << m << " p" << e;
    }
  }
}

TEST(ExtendedFloat, DecimalDigitsMatchACorrectlyRoundingPrintf) {
  SKIP_WITHOUT_X87();
  std::mt19937_64 random(3);
  for (int i = 0; i < 100000; ++i) {
    long double value = std::fabs(RandomLongDouble(random, -60, 60));
    // Some values whose exact expansion ends right after the 18th digit in a 5.
    if (i % 5 == 0) value = std::ldexp(static_cast<long double>(random() >> 4 | 1), -1);
    char buffer[64];
    // Precision 17 plus the digit before the point makes 18 digits, trailing zeros included. The
    // output has no terminating null, so written.ptr marks its end.
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
    std::string expected;
    for (const char* c = buffer; c != written.ptr && *c != 'e'; ++c) {
      if (*c != '.') expected += *c;
    }
    int exponent = 0;
    ASSERT_EQ(FromLongDouble(value).SignificantDigits(18, exponent), expected) << i;
    const std::string full(buffer, written.ptr);
    // SignificantDigits counts the exponent for a point before the first digit, scientific
    // notation for one after it, hence the difference of one.
    ASSERT_EQ(exponent - 1, std::stoi(full.substr(full.find('e') + 1))) << full;
  }
}

TEST(ExtendedFloat, TiesInTheDecimalDigitsGoToEven) {
  int exponent = 0;
  // (2^61 + 1) / 2 is exactly 1152921504606846976.5, and (2^61 + 3) / 2 ends in 77.5.
  const std::uint64_t twoTo61 = std::uint64_t{1} << 61;
  // The significand passed here lacks its top bit, so this also relies on FromParts accepting
  // values that are not normalised.
  EXPECT_EQ(ExtendedFloat::FromParts(false, twoTo61 + 1, -1).SignificantDigits(19, exponent),
            "1152921504606846976");
  EXPECT_EQ(exponent, 19);
  EXPECT_EQ(ExtendedFloat::FromParts(false, twoTo61 + 3, -1).SignificantDigits(19, exponent),
            "1152921504606846978");
  EXPECT_EQ(ExtendedFloat::FromDouble(0.5).SignificantDigits(1, exponent), "5");
  EXPECT_EQ(ExtendedFloat::FromDouble(2.5).SignificantDigits(1, exponent), "2");
  EXPECT_EQ(ExtendedFloat::FromDouble(3.5).SignificantDigits(1, exponent), "4");
  // The tie goes from 9 up to 10, which carries into a new digit: the text becomes "1" and the
  // exponent rises from 1 to 2.
  EXPECT_EQ(ExtendedFloat::FromDouble(9.5).SignificantDigits(1, exponent), "1");
  EXPECT_EQ(exponent, 2);
}

}  // namespace
}  // namespace velquist
