// SPDX-License-Identifier: MIT
#include "platform/windows_support.h"

#include <windows.h>

#include <string>

namespace velquist {

// Converts text between UTF-8 and UTF-16 for Windows calls, turns Windows error codes into
// std::error_code values, and tests and rewrites paths. Both conversions call the API twice, first
// for the length and then to fill a string of exactly that size; empty text returns early because
// the API treats a zero length as an error. An error code passes through WindowsError into one
// shared category object, whose message() uses Utf8FromWide for the system's text. The path
// functions work on the path's text alone and never touch the disk.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

namespace {

class WindowsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  std::string message(int code) const override {
    wchar_t* buffer = nullptr;
    // ALLOCATE_BUFFER makes the call store a pointer to memory of its own, hence the cast and the
    // LocalFree below. IGNORE_INSERTS is needed because no arguments are passed for messages that
    // contain %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length == 0 ? std::wstring() : std::wstring(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.')) {
      text.pop_back();
    }
    // The cast back to DWORD prints codes above INT_MAX as positive numbers, as Windows lists
    // them.
    if (text.empty()) return "Windows error " + std::to_string(static_cast<DWORD>(code));
    return Utf8FromWide(text);
  }

  // Lets callers compare a Windows code with std::errc values: both ERROR_FILE_NOT_FOUND and
  // ERROR_PATH_NOT_FOUND equal no_such_file_or_directory. Other codes stay in this category.
  std::error_condition default_error_condition(int code) const noexcept override {
    switch (static_cast<DWORD>(code)) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
        return std::errc::permission_denied;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return std::errc::device_or_resource_busy;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return std::errc::file_exists;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      default:
        return {code, *this};
    }
  }
};

}  // namespace

const std::error_category& WindowsCategory() {
  // Error codes compare their categories by address, so there must be one instance for the whole
  // program.
  static const WindowsErrorCategory category;
  return category;
}

std::error_code WindowsError(unsigned long code) {
  return {static_cast<int>(code), WindowsCategory()};
}

// Call this right after the failed API call, since another call in between can replace the
// thread's last error.
std::error_code LastWindowsError() { return WindowsError(GetLastError()); }

bool IsDevicePath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.starts_with(LR"(\\.\)") || text.starts_with(L"//./")) return true;
  if (text.starts_with(LR"(\\?\)")) return false;  // taken literally: CON there is a file
  std::wstring name = path.filename().native();
  // The device is named by the part before the first dot, trailing spaces left out.
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
      name == L"CONOUT$") {
    return true;
  }
  // COM1 to COM9 and LPT1 to LPT9, the superscript digits ¹ ² ³ included.
  if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT"))) {
    const wchar_t digit = name[3];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
  }
  return false;
}

std::wstring SystemPath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  // MAX_PATH (260) counts the terminating null, so 259 characters still pass unchanged and 260 get
  // the prefix.
  if (text.size() < MAX_PATH || !path.is_absolute() || text.starts_with(LR"(\\?\)")) return text;
  // The \\?\ form is taken as it stands: no "." or ".." steps, no forward slashes.
  std::wstring normal = path.lexically_normal().make_preferred().native();
  // A share keeps its name but swaps its two leading backslashes for the prefix: \\server\share\a
  // becomes \\?\UNC\server\share\a.
  if (normal.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + normal.substr(2);
  return LR"(\\?\)" + normal;
}

}  // namespace velquist
