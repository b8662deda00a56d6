// SPDX-License-Identifier: MIT
// The one form of a FileError's message, whichever system's call failed: what could not be
// done, the file's full path in quotes, and the reason, as in
//   Cannot open file "/home/ana/album/template.html". No such file or directory
#ifndef VELQUIST_PLATFORM_FILE_ERRORS_H
#define VELQUIST_PLATFORM_FILE_ERRORS_H

#include <filesystem>
#include <string_view>
#include <system_error>

namespace velquist {

// `what` is "Cannot open file", "Cannot read file", "Cannot create file" or "Cannot write file".
// The path is made absolute when it was not, so that the user recognises it.
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 std::string_view reason);
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 std::error_code reason);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_FILE_ERRORS_H
