// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/errors.h"
#include "base/utf8.h"
#include "platform/atomic_file.h"
#include "platform/file_errors.h"
#include "platform/read_only_file.h"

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
void AppendUtf16(std::string& out, std::string_view text, bool bigEndian) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c = NextUtf8CodePoint(text, pos);
    if (c == InvalidUtf8) c = ReplacementCharacter;
    const Utf16Units units = ToUtf16(c);
    for (std::size_t i = 0; i < units.count; ++i) AppendUtf16Unit(out, units.unit[i], bigEndian);
  }
}

// How many bytes a sequence that starts with `lead` announces (1 for any other byte).
std::size_t AnnouncedLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  return byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the last of `text`'s bytes begin a sequence that the text ends inside (a lead byte
// with fewer bytes after it than it announces); text.size() when none does. Every byte that
// is not a continuation byte starts a code point of its own, so the text can be cut there
// and each part converted alone, as if whole.
std::size_t StartOfCutSequence(std::string_view text) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const char c = text[text.size() - back];
    if (IsContinuation(c)) continue;
    return AnnouncedLength(c) > back ? text.size() - back : text.size();
  }
  return text.size();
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

TextFileWriter::TextFileWriter(std::filesystem::path path, TextEncoding encoding)
    : file_(std::move(path)), encoding_(encoding) {
  buffer_.reserve(BufferSize);
  switch (encoding_) {
    case TextEncoding::Utf8:
      break;
    case TextEncoding::Utf8Bom:
      buffer_.append(Utf8Mark);
      break;
    case TextEncoding::Utf16LeBom:
      buffer_.append(Utf16LeMark);
      break;
    case TextEncoding::Utf16BeBom:
      buffer_.append(Utf16BeMark);
      break;
  }
}

void TextFileWriter::Write(std::string_view text) {
  if (encoding_ == TextEncoding::Utf8 || encoding_ == TextEncoding::Utf8Bom) {
    if (buffer_.size() + text.size() > BufferSize) Flush();
    // A large text goes to the file as it is, not through the buffer.
    if (text.size() >= BufferSize) {
      file_.Write(text);
    } else {
      buffer_.append(text);
    }
    return;
  }
  // UTF-16: a sequence cut between two texts waits for its rest. Its bytes are converted
  // together once it is complete or once a byte that cannot continue it comes; either way
  // they give what the whole text gives there.
  const bool bigEndian = encoding_ == TextEncoding::Utf16BeBom;
  if (!cut_.empty()) {
    const std::size_t announced = AnnouncedLength(cut_.front());
    while (!text.empty() && cut_.size() < announced && IsContinuation(text.front())) {
      cut_ += text.front();
      text.remove_prefix(1);
    }
    if (text.empty() && cut_.size() < announced) return;
    AppendUtf16(buffer_, cut_, bigEndian);
    cut_.clear();
  }
  const std::size_t end = StartOfCutSequence(text);
  for (std::size_t from = 0; from < end;) {
    // In parts, so that the buffer stays about its size whatever the text's.
    std::size_t to = std::min(end, from + BufferSize / 2);
    if (to < end) to = from + StartOfCutSequence(text.substr(from, to - from));
    if (to == from) to = end;  // cannot happen with parts this long; never loop for ever
    AppendUtf16(buffer_, text.substr(from, to - from), bigEndian);
    from = to;
    if (buffer_.size() >= BufferSize) Flush();
  }
  cut_.assign(text.substr(end));
}

void TextFileWriter::Commit() {
  // A sequence that the text ended inside is bytes that are not UTF-8, as in the whole text.
  AppendUtf16(buffer_, cut_, encoding_ == TextEncoding::Utf16BeBom);
  cut_.clear();
  Flush();
  file_.Commit();
}

void TextFileWriter::Flush() {
  if (!buffer_.empty()) file_.Write(buffer_);
  buffer_.clear();
}

void SaveTextFile(const std::filesystem::path& path, std::string_view text, TextEncoding encoding) {
  TextFileWriter file(path, encoding);
  file.Write(text);
  file.Commit();
}

}  // namespace velquist
