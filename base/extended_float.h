// SPDX-License-Identifier: MIT
// Binary floating point with a 64-bit significand, as x87 extended precision has it, written
// out in integers. The degrees-minutes-seconds sum and the marker nudge are defined in that
// precision; `long double` has it only with some compilers on x86 (MSVC and ARM give 53 or
// 113 bits), so the texts would otherwise differ in their last digit from one build to the
// next.
#ifndef VELQUIST_BASE_EXTENDED_FLOAT_H
#define VELQUIST_BASE_EXTENDED_FLOAT_H

#include <cstdint>
#include <string>

namespace velquist {

// A finite value significand x 2^exponent with a sign. Every operation rounds its exact
// result once, to nearest with ties to even, as the x87 unit does with its precision control
// set to 64 bits. The exponent is not limited, so nothing overflows or becomes subnormal.
class ExtendedFloat {
 public:
  ExtendedFloat() = default;  // +0

  // Exact.
  static ExtendedFloat FromInteger(std::uint64_t value);
  // Exact; `value` must be finite.
  static ExtendedFloat FromDouble(double value);
  // Exact: a value that already fits 64 significand bits.
  static ExtendedFloat FromParts(bool negative, std::uint64_t significand, std::int32_t exponent);

  // numerator / denominator, rounded; denominator must not be 0.
  static ExtendedFloat Quotient(std::uint64_t numerator, std::uint32_t denominator);

  ExtendedFloat operator+(const ExtendedFloat& other) const;
  ExtendedFloat operator*(const ExtendedFloat& other) const;
  // *this / divisor, rounded; divisor must not be 0.
  ExtendedFloat DividedBy(std::uint32_t divisor) const;

  // The nearest double, ties to even (a value past the double range gives an infinity).
  double ToDouble() const;

  bool IsZero() const { return significand_ == 0; }
  bool IsNegative() const { return negative_; }
  // Normalised: the top bit is set unless the value is zero.
  std::uint64_t Significand() const { return significand_; }
  std::int32_t Exponent() const { return exponent_; }

  // The magnitude's exact decimal value rounded to `count` significant digits (ties to even,
  // as a correctly rounding printf does): the digits d1..dcount, and through `decimalExponent`
  // the E with magnitude ~ 0.d1d2... x 10^E. The magnitude must not be zero.
  std::string SignificantDigits(int count, int& decimalExponent) const;

 private:
  bool negative_ = false;
  std::uint64_t significand_ = 0;
  std::int32_t exponent_ = 0;
};

}  // namespace velquist

#endif  // VELQUIST_BASE_EXTENDED_FLOAT_H
