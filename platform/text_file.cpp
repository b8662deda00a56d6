// SPDX-License-Identifier: MIT
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/utf8.h"

namespace velquist {

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeMark = "\xFF\xFE";
constexpr std::string_view Utf16BeMark = "\xFE\xFF";
constexpr char32_t ReplacementCharacter = 0xFFFD;

std::string Reason(int error) { return std::generic_category().message(error); }

// Messages name the path the user would recognise, made absolute when it was not.
std::string Quoted(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path full = std::filesystem::absolute(path, ignored);
  return "\"" + PathText(full.empty() ? path : full) + "\"";
}

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int error) {
  throw FileError(std::string(what) + " " + Quoted(path) + ". " + Reason(error));
}

// Closes on every way out, so that no error path leaks the descriptor.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result: a late write error of some file systems shows here.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string ReadAll(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; a regular file reads the same.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) Fail("Cannot open file", path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) Fail("Cannot read file", path, errno);
  // A folder opens for reading on POSIX; it must not pass for an empty text.
  if (S_ISDIR(info.st_mode)) Fail("Cannot open file", path, EISDIR);
  // Only a regular file has an end to read up to: a FIFO may never deliver one, and a device
  // such as /dev/zero never ends and would fill the memory.
  if (!S_ISREG(info.st_mode)) {
    throw FileError("Cannot open file " + Quoted(path) + ". Not a regular file");
  }
  // The size is where the text is read into at once, a byte more so that the end shows on
  // the next read; a file that changes meanwhile is still read to its end, whatever it holds.
  constexpr std::size_t SmallestBuffer = 4096;
  std::string bytes(std::max(static_cast<std::size_t>(info.st_size) + 1, SmallestBuffer), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(2 * bytes.size());
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot read file", path, errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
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
    if (c >= 0x10000) {
      AppendUtf16Unit(bytes, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
      AppendUtf16Unit(bytes, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
    } else {
      AppendUtf16Unit(bytes, c, bigEndian);
    }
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

// A name no other writer uses at the same moment; O_EXCL makes sure of it.
std::filesystem::path TemporaryPath(const std::filesystem::path& target, std::mt19937_64& random) {
  const std::string name = target.filename().string();
  // Keep the temporary name within the usual 255-byte limit of a file name.
  const std::string stem = name.size() <= 200 ? name : std::string("velquist");
  char suffix[17];
  static constexpr char Hex[] = "0123456789abcdef";
  std::uint64_t value = random();
  for (int i = 15; i >= 0; --i, value >>= 4) suffix[i] = Hex[value & 0xF];
  suffix[16] = '\0';
  return target.parent_path() / ("." + stem + "." + suffix + ".tmp");
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write file", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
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

  // A file that is replaced keeps its permissions; a new one gets the usual 0666 less umask.
  constexpr mode_t NewFileMode = 0666;
  struct stat existing {};
  const bool keepMode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

  std::mt19937_64 random(std::random_device{}());
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryPath(path, random);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) Fail("Cannot create file", path, errno);
  Descriptor file(fd);

  try {
    if (keepMode && ::fchmod(file.get(), existing.st_mode & 07777) != 0) {
      Fail("Cannot create file", path, errno);
    }
    WriteAll(file.get(), mark, path);
    WriteAll(file.get(), bytes, path);
    // The new file is on the disk before it takes the earlier one's place, so a crash leaves
    // one of the two whole, never a file cut short. The rename itself reaches the disk with
    // the file system's next commit, within seconds; syncing the folder to hurry it would
    // make every save wait for a second commit, only to keep the earlier file from coming
    // back after a crash.
    if (::fsync(file.get()) != 0) Fail("Cannot write file", path, errno);
    if (file.Close() != 0) Fail("Cannot write file", path, errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) Fail("Cannot create file", path, errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace velquist
