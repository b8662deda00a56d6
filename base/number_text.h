// SPDX-License-Identifier: MIT
// Number <-> text conversions. Every number text of the program uses a full stop as decimal
// separator whatever the user's locale: the texts go unquoted into the album page's script.
#ifndef VELQUIST_BASE_NUMBER_TEXT_H
#define VELQUIST_BASE_NUMBER_TEXT_H

#include <string>
#include <string_view>

#include "base/extended_float.h"

namespace velquist {

// General format with 15 significant digits: the magnitude is first written with 18
// significant digits (rounded to nearest), that digit string rounded half-up to 15, trailing
// zeros dropped; fixed notation for decimal exponents -3..15, otherwise d.dddE<exp>.
// Both zeros give "0". Examples: 48.85666666666667 -> "48.8566666666667",
// 8.333333333333334e-6 -> "8.33333333333333E-6".
std::string FloatToText(double value);

// Fixed format "0.00000": the magnitude written with 18 significant digits, rounded half-up
// at the fifth decimal; no minus sign on a result of zero. A sum formed in extended precision
// is given as it is, so that it is rounded only once.
std::string FormatFixed5(double value);
std::string FormatFixed5(const ExtendedFloat& value);

// Parses what FloatToText and FormatFixed5 produce (optional sign, digits with an optional
// full stop, optional exponent E/e with optional sign); surrounding blanks are allowed.
// Anything else raises ConvertError "'<text>' is not a valid floating point value".
double TextToFloat(std::string_view text);

}  // namespace velquist

#endif  // VELQUIST_BASE_NUMBER_TEXT_H
