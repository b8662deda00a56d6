// SPDX-License-Identifier: MIT
#include "platform/paths.h"

#include <cstddef>
#include <cstdint>
#include <system_error>

#include "platform/errors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velquist {
namespace {

#ifndef _WIN32
// Length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there does not start
// one (overlong forms, surrogates and values above U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  // Only the second byte has a narrowed range; the rest are plain continuation bytes.
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}
#endif

}  // namespace

std::filesystem::path ExecutableFolder() {
#ifdef _WIN32
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) {
      throw FileError("Cannot find the program's own file: " +
                      std::system_category().message(static_cast<int>(GetLastError())));
    }
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw FileError("Cannot find the program's own file /proc/self/exe: " + error.message());
  }
  return self.parent_path();
#endif
}

std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  // A Linux name is any run of bytes. Names in UTF-8 pass unchanged; a byte that is not part
  // of a well-formed sequence most likely comes from a legacy 8-bit name, so it is shown as
  // the Latin-1 character of that value rather than dropped or replaced by U+FFFD.
  const std::string& bytes = path.native();
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length > 0) {
      text.append(bytes, at, length);
      at += length;
      continue;
    }
    const auto stray = static_cast<std::uint8_t>(bytes[at]);
    text.push_back(static_cast<char>(0xC0 | (stray >> 6)));
    text.push_back(static_cast<char>(0x80 | (stray & 0x3F)));
    ++at;
  }
  return text;
#endif
}

}  // namespace velquist
