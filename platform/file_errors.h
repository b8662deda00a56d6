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

// `what` is one of
//   "Cannot open file", "Cannot read file", "Cannot create file", "Cannot write file",
//   "Cannot list folder" (a folder that stands for its photos),
//   "Cannot find the program's own file" (where its data files are looked for),
//   "Cannot find the working folder for" (a relative path, when the working folder is gone).
// The path is made absolute when it was not, so that the user recognises it; when even that
// fails, it is named as given. An empty path, where the system names none, leaves the quoted
// part out:
//   Cannot find the program's own file. The specified module could not be found
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 std::string_view reason);
[[noreturn]] void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                                 std::error_code reason);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_FILE_ERRORS_H
