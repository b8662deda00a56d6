// SPDX-License-Identifier: MIT
// Walking UTF-8 texts that may hold bytes of any kind (file names, EXIF texts), and the
// UTF-16 form of their characters.
#ifndef VELQUIST_BASE_UTF8_H
#define VELQUIST_BASE_UTF8_H

#include <cstddef>
#include <string>
#include <string_view>

namespace velquist {

// What NextUtf8CodePoint gives for a byte that does not start a well-formed sequence.
inline constexpr char32_t InvalidUtf8 = 0xFFFFFFFF;

// The code point that starts at `pos`, moving `pos` past it. A byte that does not start a
// well-formed sequence (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, a sequence cut short) gives InvalidUtf8 and moves `pos` by that one byte
// only, so a caller sees every bad byte once and can keep it if it wants.
inline char32_t NextUtf8CodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++pos;
    return InvalidUtf8;
  }
  if (text.size() - pos < length) {
    ++pos;
    return InvalidUtf8;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned next = byte(pos + i);
    const unsigned min = i == 1 ? low : 0x80;
    const unsigned max = i == 1 ? high : 0xBF;
    if (next < min || next > max) {
      ++pos;
      return InvalidUtf8;
    }
    value = (value << 6) | (next & 0x3Fu);
  }
  pos += length;
  return value;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, not a surrogate).
inline void AppendUtf8(std::string& out, char32_t c) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

// The UTF-16 form of a code point (at most U+10FFFF): one unit, or above U+FFFF the pair of
// surrogates that stands for it.
struct Utf16Units {
  char16_t unit[2] = {};
  std::size_t count = 0;
};

inline Utf16Units ToUtf16(char32_t c) {
  if (c < 0x10000) return {{static_cast<char16_t>(c), 0}, 1};
  const char32_t above = c - 0x10000;
  return {{static_cast<char16_t>(0xD800 + (above >> 10)),
           static_cast<char16_t>(0xDC00 + (above & 0x3FF))},
          2};
}

}  // namespace velquist

#endif  // VELQUIST_BASE_UTF8_H
