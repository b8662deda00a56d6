// SPDX-License-Identifier: MIT
#include "platform/paths.h"

#include <cstddef>
#include <cstdint>

#include "base/utf8.h"
#ifdef _WIN32
#include "platform/windows_support.h"
#endif

namespace velquist {

std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  // A lone surrogate, which a Windows name may hold, shows as U+FFFD instead of ending the run.
  return Utf8FromWide(path.native());
#else
  // A Linux name is any run of bytes. Names in UTF-8 pass unchanged; a byte that is not part
  // of a well-formed sequence most likely comes from a legacy 8-bit name, so it is shown as
  // the Latin-1 character of that value rather than dropped or replaced by U+FFFD.
  const std::string& bytes = path.native();
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    if (NextUtf8CodePoint(bytes, at) != InvalidUtf8) {
      text.append(bytes, start, at - start);
      continue;
    }
    AppendUtf8(text, static_cast<std::uint8_t>(bytes[start]));
  }
  return text;
#endif
}

std::string PathBytes(const std::filesystem::path& path) {
#ifdef _WIN32
  return PathText(path);
#else
  return path.native();
#endif
}

std::filesystem::path PathFromText(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(WideFromUtf8(text));
#else
  return std::filesystem::path(std::string(text));
#endif
}

}  // namespace velquist
