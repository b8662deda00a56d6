// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_errors.h"
#include "platform/read_only_file.h"
#include "platform/utf8.h"

namespace velquist {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";
constexpr char32_t ReplacementCharacter = 0xFFFD;

std::string ReadAll(const std::filesystem::path& path) {
  ReadOnlyFile file;
  std::error_code error;
  switch (file.Open(path, error)) {
    case ReadOnlyFile::OpenResult::Opened:
      break;
    case ReadOnlyFile::OpenResult::CannotOpen:
      ThrowFileError("Cannot open file", path, error);
    case ReadOnlyFile::OpenResult::CannotInspect:
      ThrowFileError("Cannot read file", path, error);
    // A folder opens for reading on POSIX; it must not pass for an empty text.
    case ReadOnlyFile::OpenResult::Folder:
      ThrowFileError("Cannot open file", path, std::make_error_code(std::errc::is_a_directory));
    // Only a regular file has an end to read up to: a FIFO may never deliver one, and a device
    // such as /dev/zero never ends and would fill the memory.
    case ReadOnlyFile::OpenResult::NotRegularFile:
      ThrowFileError("Cannot open file", path, "Not a regular file");
  }
  // The size is where the text is read into at once, a byte more so that the end shows on
  // the next read; a file that changes meanwhile is still read to its end, whatever it holds.
  constexpr std::size_t SmallestBuffer = 4096;
  std::string bytes(std::max(static_cast<std::size_t>(file.Size()) + 1, SmallestBuffer), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(2 * bytes.size());
    const std::size_t wanted = bytes.size() - filled;
    const std::size_t got =
        file.ReadAt(filled, wanted, reinterpret_cast<std::uint8_t*>(bytes.data() + filled), error);
    if (error) ThrowFileError("Cannot read file", path, error);
    filled += got;
    if (got < wanted) break;
  }
  bytes.resize(filled);
  return bytes;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string text;
  text.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (char32_t{first} << 8) | second : (char32_t{second} << 8) | first;
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const char32_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(text, 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(text, c >= 0xD800 && c <= 0xDFFF ? ReplacementCharacter : c);
  }
  if (bytes.size() % 2 != 0) AppendUtf8(text, ReplacementCharacter);
  return text;
}

void AppendUtf16Unit(std::string& out, char32_t u, bool bigEndian) {
  const auto high = static_cast<char>(u >> 8);
  const auto low = static_cast<char>(u & 0xFF);
  out.push_back(bigEndian ? high : low);
  out.push_back(bigEndian ? low : high);
}

// Bytes that are not UTF-8 have no UTF-16 form; they become U+FFFD.
std::string EncodeUtf16(std::string_view text, bool bigEndian) {
  std::string bytes(bigEndian ? Utf16BeMark : Utf16LeMark);
  bytes.reserve(bytes.size() + 2 * text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = NextUtf8CodePoint(text, pos);
    if (c == InvalidUtf8) c = ReplacementCharacter;
    const Utf16Units units = ToUtf16(c);
    for (std::size_t i = 0; i < units.count; ++i) AppendUtf16Unit(bytes, units.unit[i], bigEndian);
  }
  return bytes;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

WholeText LoadWholeText(const std::filesystem::path& path) {
  std::string bytes = ReadAll(path);
  const std::string_view view(bytes);
  WholeText whole;
  if (view.starts_with(Utf8Mark)) {
    whole.encoding = TextEncoding::Utf8Bom;
    bytes.erase(0, Utf8Mark.size());
    whole.text = std::move(bytes);
  } else if (view.starts_with(Utf16LeMark)) {
    whole.encoding = TextEncoding::Utf16LeBom;
    whole.text = DecodeUtf16(view.substr(Utf16LeMark.size()), false);
  } else if (view.starts_with(Utf16BeMark)) {
    whole.encoding = TextEncoding::Utf16BeBom;
    whole.text = DecodeUtf16(view.substr(Utf16BeMark.size()), true);
  } else {
    whole.encoding = TextEncoding::Utf8;
    whole.text = std::move(bytes);
  }
  return whole;
}

TextFile LoadTextFile(const std::filesystem::path& path) {
  const WholeText whole = LoadWholeText(path);
  return {SplitLines(whole.text), whole.encoding};
}

void SaveTextFile(const std::filesystem::path& path, const std::string& text,
                  TextEncoding encoding) {
  // UTF-8 is written as it is, after its mark when it has one; only UTF-16 needs new bytes.
  const bool utf16 = encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom;
  const std::string encoded =
      utf16 ? EncodeUtf16(text, encoding == TextEncoding::Utf16BeBom) : std::string();
  const std::string_view mark = encoding == TextEncoding::Utf8Bom ? Utf8Mark : std::string_view();
  const std::string_view bytes = utf16 ? std::string_view(encoded) : std::string_view(text);

  AtomicFile file(path);
  file.Write(mark);
  file.Write(bytes);
  file.Commit();
}

}  // namespace velquist
