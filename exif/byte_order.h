// SPDX-License-Identifier: MIT
// The two byte orders of a TIFF structure, and the one pair of readers for them.
#ifndef VELQUIST_EXIF_BYTE_ORDER_H
#define VELQUIST_EXIF_BYTE_ORDER_H

#include <cstdint>

namespace velquist::exif_detail {

// These read unchecked: they take a pointer that BlockView::Span() (or a marker search over
// a window it was handed) has already proved to hold the 2 or 4 bytes. Checking again here
// would hide a missing check where the range is chosen, which is where it belongs.
inline std::uint16_t ReadU16(const std::uint8_t* p, bool littleEndian) {
  if (littleEndian) return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t ReadU32(const std::uint8_t* p, bool littleEndian) {
  const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
  if (littleEndian) return b0 | b1 << 8 | b2 << 16 | b3 << 24;
  return b0 << 24 | b1 << 16 | b2 << 8 | b3;
}

}  // namespace velquist::exif_detail

#endif  // VELQUIST_EXIF_BYTE_ORDER_H
