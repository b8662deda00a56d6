// SPDX-License-Identifier: MIT
#include "base/extended_float.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace velquist {
namespace {

// An unsigned 128-bit number from two halves; no compiler's 128-bit type is assumed.
struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  bool IsZero() const { return hi == 0 && lo == 0; }
  int BitLength() const {
    if (hi != 0) return 128 - std::countl_zero(hi);
    return 64 - std::countl_zero(lo);
  }
  bool Bit(int index) const { return index >= 64 ? (hi >> (index - 64)) & 1 : (lo >> index) & 1; }
  // Whether any of the bits below `index` is set.
  bool AnyBelow(int index) const {
    if (index <= 0) return false;
    if (index >= 128) return !IsZero();
    if (index > 64) return lo != 0 || (hi & ((std::uint64_t{1} << (index - 64)) - 1)) != 0;
    if (index == 64) return lo != 0;
    return (lo & ((std::uint64_t{1} << index) - 1)) != 0;
  }
  U128 ShiftedRight(int count) const {
    if (count == 0) return *this;
    if (count >= 128) return {};
    if (count >= 64) return {0, hi >> (count - 64)};
    return {hi >> count, (lo >> count) | (hi << (64 - count))};
  }
  U128 ShiftedLeft(int count) const {
    if (count == 0) return *this;
    if (count >= 128) return {};
    if (count >= 64) return {lo << (count - 64), 0};
    return {(hi << count) | (lo >> (64 - count)), lo << count};
  }
};

// a + b; `carry` tells whether the sum passed 2^128.
U128 Add(const U128& a, const U128& b, bool& carry) {
  U128 sum;
  sum.lo = a.lo + b.lo;
  const std::uint64_t low = sum.lo < a.lo ? 1 : 0;
  sum.hi = a.hi + b.hi + low;
  carry = sum.hi < a.hi || (sum.hi == a.hi && low != 0);
  return sum;
}

// a - b for a >= b.
U128 Subtract(const U128& a, const U128& b) {
  U128 difference;
  difference.lo = a.lo - b.lo;
  const std::uint64_t borrow = a.lo < b.lo ? 1 : 0;
  difference.hi = a.hi - b.hi - borrow;
  return difference;
}

U128 Multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  U128 product;
  product.lo = (middle << 32) | (p00 & 0xFFFFFFFF);
  product.hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
  return product;
}

// a / divisor by long division over 32-bit digits; the remainder through `remainder`.
U128 Divide(const U128& a, std::uint32_t divisor, std::uint64_t& remainder) {
  const std::uint32_t digits[4] = {
      static_cast<std::uint32_t>(a.hi >> 32), static_cast<std::uint32_t>(a.hi),
      static_cast<std::uint32_t>(a.lo >> 32), static_cast<std::uint32_t>(a.lo)};
  std::uint32_t quotient[4] = {};
  std::uint64_t rest = 0;
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t current = (rest << 32) | digits[k];
    quotient[k] = static_cast<std::uint32_t>(current / divisor);
    rest = current % divisor;
  }
  remainder = rest;
  return {(std::uint64_t{quotient[0]} << 32) | quotient[1],
          (std::uint64_t{quotient[2]} << 32) | quotient[3]};
}

// Non-negative integers of any size, least significant 32-bit digit first: just enough to
// write a binary value out in decimal exactly.
class BigInteger {
 public:
  explicit BigInteger(std::uint64_t value) {
    digits_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
    Trim();
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& digit : digits_) {
      const std::uint64_t product = std::uint64_t{digit} * factor + carry;
      digit = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) digits_.push_back(static_cast<std::uint32_t>(carry));
  }

  void MultiplyByPowerOfFive(std::uint32_t power) {
    constexpr std::uint32_t kFiveToThe13 = 1220703125;  // the largest power of 5 below 2^32
    for (; power >= 13; power -= 13) MultiplyBy(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 5;
    if (rest != 1) MultiplyBy(rest);
  }

  void ShiftLeft(std::uint32_t bits) {
    const std::uint32_t whole = bits / 32;
    const std::uint32_t part = bits % 32;
    if (part != 0) {
      std::uint32_t carry = 0;
      for (std::uint32_t& digit : digits_) {
        const std::uint32_t next = digit >> (32 - part);
        digit = (digit << part) | carry;
        carry = next;
      }
      if (carry != 0) digits_.push_back(carry);
    }
    digits_.insert(digits_.begin(), whole, 0);
  }

  std::string ToDecimal() const {
    constexpr std::uint32_t kChunk = 1'000'000'000;
    std::vector<std::uint32_t> rest = digits_;
    std::vector<std::uint32_t> chunks;  // nine decimal digits each, least significant first
    while (!rest.empty()) {
      std::uint64_t remainder = 0;
      for (std::size_t k = rest.size(); k-- > 0;) {
        const std::uint64_t current = (remainder << 32) | rest[k];
        rest[k] = static_cast<std::uint32_t>(current / kChunk);
        remainder = current % kChunk;
      }
      chunks.push_back(static_cast<std::uint32_t>(remainder));
      while (!rest.empty() && rest.back() == 0) rest.pop_back();
    }
    if (chunks.empty()) return "0";
    std::string text = std::to_string(chunks.back());
    for (std::size_t k = chunks.size() - 1; k-- > 0;) {
      const std::string chunk = std::to_string(chunks[k]);
      text.append(9 - chunk.size(), '0');
      text += chunk;
    }
    return text;
  }

 private:
  void Trim() {
    while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
  }

  std::vector<std::uint32_t> digits_;
};

}  // namespace

namespace {

// The value (wide + a sliver when `sticky`) x 2^exponent, rounded to 64 significand bits,
// ties to even. `sticky` says that bits were lost below `wide`; the operations keep at least
// 65 bits of a result whenever that happens, so the rounding still sees every bit it needs.
ExtendedFloat Round(bool negative, const U128& wide, bool sticky, std::int64_t exponent) {
  if (wide.IsZero()) return ExtendedFloat::FromParts(negative, 0, 0);
  const int length = wide.BitLength();
  if (length <= 64) {
    const int shift = 64 - length;
    return ExtendedFloat::FromParts(negative, wide.lo << shift,
                                    static_cast<std::int32_t>(exponent - shift));
  }
  const int shift = length - 64;
  std::uint64_t significand = wide.ShiftedRight(shift).lo;
  const bool half = wide.Bit(shift - 1);
  const bool rest = sticky || wide.AnyBelow(shift - 1);
  exponent += shift;
  if (half && (rest || (significand & 1) != 0)) {
    ++significand;
    if (significand == 0) {  // carried out of 64 bits
      significand = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return ExtendedFloat::FromParts(negative, significand, static_cast<std::int32_t>(exponent));
}

}  // namespace

ExtendedFloat ExtendedFloat::FromParts(bool negative, std::uint64_t significand,
                                       std::int32_t exponent) {
  ExtendedFloat value;
  value.negative_ = negative;
  if (significand == 0) return value;
  const int shift = std::countl_zero(significand);
  value.significand_ = significand << shift;
  value.exponent_ = exponent - shift;
  return value;
}

ExtendedFloat ExtendedFloat::FromInteger(std::uint64_t value) { return FromParts(false, value, 0); }

ExtendedFloat ExtendedFloat::FromDouble(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  // A double's 53 significand bits as an integer: exact.
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  return FromParts(std::signbit(value), significand, exponent - 53);
}

ExtendedFloat ExtendedFloat::Quotient(std::uint64_t numerator, std::uint32_t denominator) {
  return FromInteger(numerator).DividedBy(denominator);
}

ExtendedFloat ExtendedFloat::DividedBy(std::uint32_t divisor) const {
  if (IsZero()) return *this;
  // The significand moved up by 64 bits gives a quotient of at least 96 bits.
  std::uint64_t remainder = 0;
  const U128 quotient = Divide(U128{significand_, 0}, divisor, remainder);
  return Round(negative_, quotient, remainder != 0, std::int64_t{exponent_} - 64);
}

ExtendedFloat ExtendedFloat::operator*(const ExtendedFloat& other) const {
  const bool negative = negative_ != other.negative_;
  if (IsZero() || other.IsZero()) return FromParts(negative, 0, 0);
  return Round(negative, Multiply(significand_, other.significand_), false,
               std::int64_t{exponent_} + other.exponent_);
}

ExtendedFloat ExtendedFloat::operator+(const ExtendedFloat& other) const {
  if (other.IsZero()) return IsZero() ? FromParts(negative_ && other.negative_, 0, 0) : *this;
  if (IsZero()) return other;
  const bool thisLarger = exponent_ != other.exponent_ ? exponent_ > other.exponent_
                                                       : significand_ >= other.significand_;
  const ExtendedFloat& large = thisLarger ? *this : other;
  const ExtendedFloat& small = thisLarger ? other : *this;

  // Both significands in the upper half of 128 bits: an alignment of up to 64 bits loses
  // nothing; a larger one leaves the small value wholly below the large one's last bit.
  const U128 wideLarge{large.significand_, 0};
  const std::int64_t distance = std::int64_t{large.exponent_} - small.exponent_;
  const U128 wideSmall{small.significand_, 0};
  const int shift = static_cast<int>(std::min<std::int64_t>(distance, 128));
  const U128 aligned = wideSmall.ShiftedRight(shift);
  const bool sticky = wideSmall.AnyBelow(shift);
  const std::int64_t exponent = std::int64_t{large.exponent_} - 64;

  if (large.negative_ == small.negative_) {
    bool carry = false;
    U128 sum = Add(wideLarge, aligned, carry);
    if (!carry) return Round(large.negative_, sum, sticky, exponent);
    const bool lost = sum.Bit(0);
    sum = sum.ShiftedRight(1);
    sum.hi |= std::uint64_t{1} << 63;
    return Round(large.negative_, sum, sticky || lost, exponent + 1);
  }
  U128 difference = Subtract(wideLarge, aligned);
  // A lost sliver of the small value makes the difference a little less than computed:
  // one unit less, with the sliver's complement kept as sticky.
  if (sticky) difference = Subtract(difference, U128{0, 1});
  if (difference.IsZero() && !sticky) return FromParts(false, 0, 0);
  return Round(large.negative_, difference, sticky, exponent);
}

double ExtendedFloat::ToDouble() const {
  if (IsZero()) return negative_ ? -0.0 : 0.0;
  // The leading bit's weight is 2^(exponent + 63); below 2^-1022 a double has fewer bits.
  constexpr int kDoubleBits = 53;
  constexpr std::int64_t kLowestNormal = -1022;
  const std::int64_t leading = std::int64_t{exponent_} + 63;
  std::int64_t shift = 64 - kDoubleBits;
  if (leading < kLowestNormal) shift += kLowestNormal - leading;
  double magnitude = 0;
  if (shift <= 64) {
    const U128 wide{0, significand_};
    std::uint64_t kept = wide.ShiftedRight(static_cast<int>(shift)).lo;
    const bool half = wide.Bit(static_cast<int>(shift) - 1);
    const bool rest = wide.AnyBelow(static_cast<int>(shift) - 1);
    if (half && (rest || (kept & 1) != 0)) ++kept;
    magnitude = std::ldexp(static_cast<double>(kept), static_cast<int>(exponent_ + shift));
  }
  return negative_ ? -magnitude : magnitude;
}

std::string ExtendedFloat::SignificantDigits(int count, int& decimalExponent) const {
  BigInteger whole(significand_);
  std::int64_t pointFromEnd = 0;  // the value is whole / 10^pointFromEnd
  if (exponent_ >= 0) {
    whole.ShiftLeft(static_cast<std::uint32_t>(exponent_));
  } else {
    // m / 2^k = m x 5^k / 10^k
    whole.MultiplyByPowerOfFive(static_cast<std::uint32_t>(-std::int64_t{exponent_}));
    pointFromEnd = -std::int64_t{exponent_};
  }
  std::string digits = whole.ToDecimal();
  decimalExponent = static_cast<int>(static_cast<std::int64_t>(digits.size()) - pointFromEnd);

  const auto keep = static_cast<std::size_t>(count);
  if (digits.size() <= keep) {
    digits.append(keep - digits.size(), '0');
    return digits;
  }
  const char next = digits[keep];
  const bool beyondHalf =
      next > '5' || (next == '5' && digits.find_first_not_of('0', keep + 1) != std::string::npos);
  const bool tie = next == '5' && !beyondHalf;
  digits.resize(keep);
  const bool odd = ((digits.back() - '0') & 1) != 0;
  if (beyondHalf || (tie && odd)) {
    std::size_t k = keep;
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++decimalExponent;
    } else {
      ++digits[k - 1];
    }
  }
  return digits;
}

}  // namespace velquist
