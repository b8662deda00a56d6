// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_COORDINATES_H
#define VELQUIST_ALBUM_COORDINATES_H

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "album/photo_table.h"

namespace velquist {

// 0.00002 degrees: two units of the fifth decimal.
inline constexpr double NudgeStep = 2e-5;

// The five-decimal text of a full coordinate text: "48.8583701" -> "48.85837".
// Raises ConvertError on a text that is not a number.
std::string ShortCoordinateText(std::string_view fullText);

// The short text of the value of `shortText` plus n * NudgeStep (n > 0), summed in extended
// precision: always north and east, so towards zero for south and west.
std::string NudgedCoordinateText(std::string_view shortText, int n);

// Moves every photo whose short latitude and longitude both equal those of an earlier photo,
// pass after pass until nothing moves. Only latitudeShort and longitudeShort of entries
// 1..count-1 change.
void SpreadCoincidentPositions(std::span<PhotoEntry> table, std::size_t count);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_COORDINATES_H
