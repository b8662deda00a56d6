// SPDX-License-Identifier: MIT
// Test-only reading of an album page's script lists, written apart from the page generator so
// that the two can be held against each other: a page's bytes back to UTF-8 lines, a
// comma-separated run of double-quoted script strings back to the UTF-16 units a browser
// would see, a run of [a,b] pairs back to their number literals, and what UTF-16 units a
// byte string of the table must come out as.
#ifndef VELQUIST_TESTS_FUZZ_PAGE_SCRIPT_H
#define VELQUIST_TESTS_FUZZ_PAGE_SCRIPT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velquist::testing {

// The code point of the well-formed UTF-8 sequence at `pos` and its length, or a length of 0
// when the byte there starts none (Unicode's table of well-formed byte sequences).
inline std::pair<char32_t, std::size_t> WellFormedUtf8At(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t i) -> unsigned {
    return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0x100u;
  };
  const unsigned b0 = at(0);
  const auto tail = [&](std::size_t i) { return at(i) >= 0x80 && at(i) <= 0xBF; };
  if (b0 < 0x80) return {b0, 1};
  if (b0 >= 0xC2 && b0 <= 0xDF && tail(1)) return {((b0 & 0x1F) << 6) | (at(1) & 0x3F), 2};
  const unsigned b1 = at(1);
  bool three = false;
  if (b0 == 0xE0) three = b1 >= 0xA0 && b1 <= 0xBF;
  if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) three = tail(1);
  if (b0 == 0xED) three = b1 >= 0x80 && b1 <= 0x9F;
  if (three && tail(2)) {
    return {((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (at(2) & 0x3F), 3};
  }
  bool four = false;
  if (b0 == 0xF0) four = b1 >= 0x90 && b1 <= 0xBF;
  if (b0 >= 0xF1 && b0 <= 0xF3) four = tail(1);
  if (b0 == 0xF4) four = b1 >= 0x80 && b1 <= 0x8F;
  if (four && tail(2) && tail(3)) {
    return {((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((at(2) & 0x3F) << 6) | (at(3) & 0x3F), 4};
  }
  return {0, 0};
}

inline void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// The UTF-16 units a table text must come back as from the page: its characters, and each
// byte that is not part of well-formed UTF-8 as the lone surrogate U+DC00 + byte, which keeps
// the byte (a browser shows such a unit as U+FFFD).
inline std::u16string ExpectedScriptUnits(std::string_view text) {
  std::u16string units;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto [c, length] = WellFormedUtf8At(text, pos);
    if (length == 0) {
      units += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[pos]));
      ++pos;
    } else {
      AppendUtf16(units, c);
      pos += length;
    }
  }
  return units;
}

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads one double-quoted script string at the start of `text`, moving `text` past it. The
// page writes its strings as plain printable ASCII with the escapes \" \\ and \uXXXX only;
// anything else (a raw control or non-ASCII byte, another escape, no closing quote) is
// refused, since it could break the script or read differently in another page encoding.
inline std::optional<std::u16string> ReadScriptString(std::string_view& text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::u16string units;
  std::size_t i = 1;
  while (i < text.size()) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) return std::nullopt;
    if (c == '"') {
      text.remove_prefix(i + 1);
      return units;
    }
    if (c != '\\') {
      units += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    const char escaped = text[i + 1];
    if (escaped == '"' || escaped == '\\') {
      units += static_cast<char16_t>(escaped);
      i += 2;
    } else if (escaped == 'u' && i + 6 <= text.size()) {
      unsigned value = 0;
      for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int digit = HexValue(text[k]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
      }
      units += static_cast<char16_t>(value);
      i += 6;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A run of double-quoted strings joined by single commas, as the page's file-name and
// capture-time lists are written. An empty run is an empty list.
inline std::optional<std::vector<std::u16string>> ReadStringList(std::string_view text) {
  std::vector<std::u16string> values;
  if (text.empty()) return values;
  for (;;) {
    std::optional<std::u16string> value = ReadScriptString(text);
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
    if (text.empty()) return values;
    if (text.front() != ',') return std::nullopt;
    text.remove_prefix(1);
  }
}

// A script number literal as a table text may be written bare: an optional minus, an integer
// part without leading zeros, an optional fraction and an optional exponent.
inline bool IsScriptNumber(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integerStart = i;
  const std::size_t integerDigits = digits();
  if (integerDigits == 0 || (integerDigits > 1 && text[integerStart] == '0')) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// How a coordinate text of the table must appear in the page: itself when it is a number
// literal, otherwise NaN, so that no text of any kind runs as script.
inline std::string ExpectedScriptNumber(const std::string& text) {
  return IsScriptNumber(text) ? text : "NaN";
}

// "a,b" with both parts number literals or NaN.
inline std::optional<std::pair<std::string, std::string>> ReadNumberPair(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::pair<std::string, std::string> pair{std::string(text.substr(0, comma)),
                                           std::string(text.substr(comma + 1))};
  for (const std::string& part : {pair.first, pair.second}) {
    if (part != "NaN" && !IsScriptNumber(part)) return std::nullopt;
  }
  return pair;
}

// A run of [a,b] elements joined by single commas, as the page's position lists are written.
inline std::optional<std::vector<std::pair<std::string, std::string>>> ReadPairList(
    std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (text.empty()) return pairs;
  for (;;) {
    if (text.empty() || text.front() != '[') return std::nullopt;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    auto pair = ReadNumberPair(text.substr(1, close - 1));
    if (!pair) return std::nullopt;
    pairs.push_back(std::move(*pair));
    text.remove_prefix(close + 1);
    if (text.empty()) return pairs;
    if (text.front() != ',') return std::nullopt;
    text.remove_prefix(1);
  }
}

inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

enum class PageEncoding { Plain, Utf8Mark, Utf16Le, Utf16Be };

// A page's bytes as UTF-8 text: the byte-order mark is taken off, UTF-16 is decoded, and an
// unpaired surrogate becomes U+FFFD. Plain pages are returned as they are.
inline std::string PageText(std::string_view bytes, PageEncoding& encoding) {
  encoding = PageEncoding::Plain;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = PageEncoding::Utf8Mark;
    return std::string(bytes.substr(3));
  }
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return std::string(bytes);
  encoding = little ? PageEncoding::Utf16Le : PageEncoding::Utf16Be;
  bytes.remove_prefix(2);
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return little ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
  };
  std::string text;
  const std::size_t count = bytes.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) <= 0xDFFF) {
      AppendUtf8(text, 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else {
      AppendUtf8(text, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
  }
  if (bytes.size() % 2 != 0) AppendUtf8(text, 0xFFFD);
  return text;
}

// The lines of a page, each of which must end with CR LF; nullopt when the text does not end
// with one or holds a lone CR or LF.
inline std::optional<std::vector<std::string>> PageLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos || text.substr(end, 2) != "\r\n") return std::nullopt;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_FUZZ_PAGE_SCRIPT_H
