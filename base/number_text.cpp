// SPDX-License-Identifier: MIT
#include "base/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>

#include "base/errors.h"
#include "base/extended_float.h"

namespace velquist {

namespace {

// Every conversion first writes the magnitude with this many significant digits, then rounds
// that digit string a second time. Texts depend on the double rounding, so it is kept.
constexpr int FirstRoundingDigits = 18;
constexpr int GeneralFormatDigits = 15;
constexpr int FixedDecimals = 5;

// General format switches to scientific notation outside these decimal exponents.
constexpr int LowestFixedExponent = -3;
constexpr int HighestFixedExponent = 15;

// The first rounding of a finite, non-zero magnitude: digits d1..d18 and the exponent E with
// magnitude = 0.d1d2...d18 x 10^E.
struct DecimalDigits {
  std::string digits;
  int exponent = 0;
};

DecimalDigits FirstRounding(const ExtendedFloat& value) {
  DecimalDigits result;
  result.digits = value.SignificantDigits(FirstRoundingDigits, result.exponent);
  return result;
}

// Keeps the first `keep` digits, rounding up when the next digit is 5 or more. Returns true
// when the rounding carried out of the first digit (the digits are then all zeros and a 1
// belongs in front of them).
bool RoundHalfUp(std::string& digits, std::size_t keep) {
  if (keep >= digits.size()) return false;
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

std::string NonFiniteText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text FloatToText writes for the largest doubles: rounded to 15 digits they lie just
// past the double range, at 0.179769313486232 x 10^309.
constexpr std::string_view LargestWrittenDigits = "179769313486232";
constexpr long LargestWrittenExponent = 309;

// Whether the significant digits of a number text (digits and point, up to any exponent) are
// at most LargestWrittenDigits, both read as a fraction 0.d1d2...
bool DigitsNotAboveLargestWritten(std::string_view number) {
  std::string digits;
  for (const char c : number) {
    if (c == 'e' || c == 'E') break;
    if (IsDigit(c) && (c != '0' || !digits.empty())) digits.push_back(c);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  std::string largest(LargestWrittenDigits);
  const std::size_t width = std::max(digits.size(), largest.size());
  digits.resize(width, '0');
  largest.resize(width, '0');
  return digits <= largest;
}

[[noreturn]] void ThrowNotANumber(std::string_view text) {
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

}  // namespace

std::string FloatToText(double value) {
  if (value == 0) return "0";
  if (!std::isfinite(value)) return NonFiniteText(value);

  DecimalDigits decimal = FirstRounding(ExtendedFloat::FromDouble(value));
  if (RoundHalfUp(decimal.digits, GeneralFormatDigits)) {
    decimal.digits.front() = '1';  // the rest are zeros, dropped below
    ++decimal.exponent;
  }
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();

  const std::string& digits = decimal.digits;
  const int exponent = decimal.exponent;
  const auto count = static_cast<int>(digits.size());
  std::string text = value < 0 ? "-" : "";
  if (exponent >= LowestFixedExponent && exponent <= HighestFixedExponent) {
    if (exponent <= 0) {
      text += "0.";
      text.append(static_cast<std::size_t>(-exponent), '0');
      text += digits;
    } else if (count <= exponent) {
      text += digits;
      text.append(static_cast<std::size_t>(exponent - count), '0');
    } else {
      const auto point = static_cast<std::size_t>(exponent);
      text.append(digits, 0, point);
      text += '.';
      text.append(digits, point);
    }
  } else {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent - 1);
  }
  return text;
}

std::string FormatFixed5(double value) {
  if (!std::isfinite(value)) return NonFiniteText(value);
  return FormatFixed5(ExtendedFloat::FromDouble(value));
}

std::string FormatFixed5(const ExtendedFloat& value) {
  // The digits of value x 10^5 that survive the rounding at the fifth decimal.
  std::string kept;
  if (!value.IsZero()) {
    DecimalDigits decimal = FirstRounding(value);
    const int keep = decimal.exponent + FixedDecimals;
    if (keep >= 0) {
      kept = std::move(decimal.digits);
      const auto keepCount = static_cast<std::size_t>(keep);
      if (RoundHalfUp(kept, keepCount)) kept.insert(kept.begin(), '1');
      if (kept.size() < keepCount) kept.append(keepCount - kept.size(), '0');
    }
  }
  const bool zero = kept.find_first_not_of('0') == std::string::npos;
  if (kept.size() < FixedDecimals + 1) {
    kept.insert(0, FixedDecimals + 1 - kept.size(), '0');
  }
  kept.insert(kept.size() - FixedDecimals, 1, '.');
  if (value.IsNegative() && !zero) kept.insert(kept.begin(), '-');
  return kept;
}

double TextToFloat(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const std::string_view number = text.substr(begin, end - begin);

  // Checked here rather than left to std::from_chars, which also takes "inf", "nan" and
  // hexadecimal forms: a non-finite coordinate would keep the marker spreading from ending.
  std::size_t pos = 0;
  bool negative = false;
  if (pos < number.size() && (number[pos] == '-' || number[pos] == '+')) {
    negative = number[pos] == '-';
    ++pos;
  }
  int digitCount = 0;
  int integerDigits = 0;
  // Decimal exponent of the mantissa (value = 0.d... x 10^leading), counted from its first
  // non-zero digit.
  bool seenNonZero = false;
  long leading = 0;
  bool inFraction = false;
  for (; pos < number.size(); ++pos) {
    const char c = number[pos];
    if (IsDigit(c)) {
      if (!seenNonZero && c != '0') {
        seenNonZero = true;
        leading = -digitCount;
      }
      ++digitCount;
      if (!inFraction) ++integerDigits;
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (digitCount == 0) ThrowNotANumber(text);
  if (seenNonZero) leading += integerDigits;

  long exponent = 0;
  if (pos < number.size() && (number[pos] == 'e' || number[pos] == 'E')) {
    ++pos;
    bool negativeExponent = false;
    if (pos < number.size() && (number[pos] == '-' || number[pos] == '+')) {
      negativeExponent = number[pos] == '-';
      ++pos;
    }
    const std::size_t exponentStart = pos;
    for (; pos < number.size() && IsDigit(number[pos]); ++pos) {
      // Saturates far beyond any double's range; only the sign of the total matters then.
      if (exponent < 1'000'000) exponent = exponent * 10 + (number[pos] - '0');
    }
    if (pos == exponentStart) ThrowNotANumber(text);
    if (negativeExponent) exponent = -exponent;
  }
  if (pos != number.size()) ThrowNotANumber(text);

  // std::from_chars takes no '+' and reads the same grammar otherwise, in the C locale's
  // spelling whatever the process locale is.
  const std::size_t signSkip = number[0] == '+' ? 1 : 0;
  double value = 0;
  const auto parsed = std::from_chars(number.data() + signSkip, number.data() + number.size(),
                                      value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    if (leading + exponent > 0) {
      // Too large for a double is refused, except the text FloatToText writes for the largest
      // doubles: it reads back as the largest double, so every number text written reads back.
      if (leading + exponent == LargestWrittenExponent && DigitsNotAboveLargestWritten(number)) {
        const double largest = std::numeric_limits<double>::max();
        return negative ? -largest : largest;
      }
      ThrowNotANumber(text);
    }
    // Too small to be told from zero reads as zero.
    return negative ? -0.0 : 0.0;
  }
  if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) {
    ThrowNotANumber(text);
  }
  return value;
}

}  // namespace velquist
