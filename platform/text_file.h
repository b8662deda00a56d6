// SPDX-License-Identifier: MIT
// Text files with byte-order-mark detection, as the template and the version label use them.
#ifndef VELQUIST_PLATFORM_TEXT_FILE_H
#define VELQUIST_PLATFORM_TEXT_FILE_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace velquist {

// How a text file was stored. Plain UTF-8 (no mark) stands in for the system code page.
enum class TextEncoding { Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom };

struct TextFile {
  // The file's lines as UTF-8, without their line breaks. CR LF, a lone CR and a lone LF
  // each end a line; a break at the very end does not start another line.
  std::vector<std::string> lines;
  TextEncoding encoding = TextEncoding::Utf8;
};

// A text file's whole text as UTF-8, its line breaks as they were stored.
struct WholeText {
  std::string text;
  TextEncoding encoding = TextEncoding::Utf8;
};

// Reads a whole text file. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without
// one the bytes are taken as they are. UTF-16 that does not decode (a lone surrogate, an odd
// last byte) becomes U+FFFD. Raises FileError naming the path and the reason when the file
// cannot be opened or read (a folder, a FIFO or a device included: only a regular file is read).
TextFile LoadTextFile(const std::filesystem::path& path);

// Reads a whole text file as LoadTextFile does, for a caller that walks the text itself
// rather than a list of lines.
WholeText LoadWholeText(const std::filesystem::path& path);

// Writes `text` in `encoding`, with its byte-order mark when it has one. The bytes go to a
// temporary file in the same folder, which then replaces `path` in one rename, so a failed
// write leaves any earlier file intact and nothing half-written. Raises FileError naming the
// path and the reason.
void SaveTextFile(const std::filesystem::path& path, std::string_view text, TextEncoding encoding);

// A text file written piece by piece, as SaveTextFile writes it whole: the same bytes
// whatever the pieces (a UTF-8 sequence may even be split between two), through a small
// buffer, so a large file is never held in memory. Without Commit nothing replaces `path`.
class TextFileWriter {
 public:
  // Raises FileError when the temporary file cannot be created.
  TextFileWriter(std::filesystem::path path, TextEncoding encoding);

  // Raises FileError ("Cannot write file").
  void Write(std::string_view text);

  // Writes what is left and lets the file take `path`'s place. Raises FileError.
  void Commit();

 private:
  static constexpr std::size_t BufferSize = 64 * 1024;

  void Flush();

  AtomicFile file_;
  TextEncoding encoding_;
  std::string buffer_;  // bytes in the file's encoding, waiting to be written together
  std::string cut_;     // UTF-16: the start of a UTF-8 sequence that the last text ended in
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_TEXT_FILE_H
