// SPDX-License-Identifier: MIT
// The marker spreading written as plainly as possible: every pair compared on every pass.
// Far too slow for large tables, but obviously right; the fast version must agree with it
// text for text.
#ifndef VELQUIST_TESTS_ALBUM_REFERENCE_SPREADING_H
#define VELQUIST_TESTS_ALBUM_REFERENCE_SPREADING_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "album/coordinates.h"
#include "album/photo_table.h"

namespace velquist::testing {

inline void ReferenceSpreadCoincidentPositions(std::span<PhotoEntry> table, std::size_t count) {
  if (count < 2) return;
  std::size_t changes = 0;
  do {
    changes = 0;
    for (std::size_t k = 0; k + 1 < count; ++k) {
      const std::string latitude = table[k].latitudeShort;
      const std::string longitude = table[k].longitudeShort;
      int n = 0;
      for (std::size_t j = k + 1; j < count; ++j) {
        if (table[j].latitudeShort == latitude && table[j].longitudeShort == longitude) {
          ++n;
          table[j].latitudeShort = NudgedCoordinateText(table[j].latitudeShort, n);
          table[j].longitudeShort = NudgedCoordinateText(table[j].longitudeShort, n);
          ++changes;
        }
      }
    }
  } while (changes > 0);
}

// Short texts as whole numbers of 0.00001, worked out on the digits alone, so that tests can
// state where a photo must end up without going through floating point.
inline std::int64_t ShortTextUnits(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::int64_t units = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') units = units * 10 + (c - '0');
  }
  return negative ? -units : units;
}

inline std::string UnitsShortText(std::int64_t units) {
  std::string digits = std::to_string(std::llabs(units));
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  digits.insert(digits.size() - 5, 1, '.');
  return (units < 0 ? "-" : "") + digits;
}

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_ALBUM_REFERENCE_SPREADING_H
