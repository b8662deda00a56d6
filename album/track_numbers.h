// SPDX-License-Identifier: MIT
// Decimal numbers in track files, read the same in every locale.
#ifndef VELQUIST_ALBUM_TRACK_NUMBERS_H
#define VELQUIST_ALBUM_TRACK_NUMBERS_H

#include <optional>
#include <string_view>

namespace velquist {

// A decimal number with an optional sign ("-12.5", "+3", "1e-3"), white space around it
// allowed, nothing else; nothing for any other text or a value that is not finite.
std::optional<double> ParseTrackNumber(std::string_view text);

// `text` without the white space (space, tab, CR, LF) at either end.
std::string_view TrimSpace(std::string_view text);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_NUMBERS_H
