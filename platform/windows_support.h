// SPDX-License-Identifier: MIT
// What the Windows implementations of platform/ share: texts crossing to the system as UTF-16
// (never through the ANSI code page), the system's error codes with its own texts, and paths
// in the form that lifts the 260-character limit. Windows only.
#ifndef VELQUIST_PLATFORM_WINDOWS_SUPPORT_H
#define VELQUIST_PLATFORM_WINDOWS_SUPPORT_H

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace velquist {

// UTF-8 to UTF-16 and back; a byte sequence or a lone surrogate that does not convert
// becomes U+FFFD, so that a text is never cut short.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// Error codes of GetLastError. message() is the system's own text (FormatMessageW), without
// the final period and line break, so that it ends a message as a POSIX reason does.
const std::error_category& WindowsCategory();
std::error_code WindowsError(unsigned long code);
std::error_code LastWindowsError();

// `path` for a call of the wide Windows API: an absolute path of MAX_PATH characters or more
// gets the \\?\ form, which the API takes at any length whatever the system's long-path
// setting; a shorter or relative path is passed as it is.
std::wstring SystemPath(const std::filesystem::path& path);

// Whether `path` names a device rather than a file: a name that Windows keeps for its devices
// in every folder (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$, with any
// extension), or a path in the device namespace (\\.\). Opening one could give the console,
// or wait for a serial port that never answers.
bool IsDevicePath(const std::filesystem::path& path);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_WINDOWS_SUPPORT_H
