// SPDX-License-Identifier: MIT
// Paths of the files that ship beside the executable.
#ifndef VELQUIST_PLATFORM_PATHS_H
#define VELQUIST_PLATFORM_PATHS_H

#include <filesystem>
#include <string>
#include <string_view>

namespace velquist {

// The folder that holds the running executable. One implementation per system:
// executable_folder_posix.cpp, executable_folder_windows.cpp.
std::filesystem::path ExecutableFolder();

// A path's bytes as a UTF-8 text for the log and messages, with no character lost.
std::string PathText(const std::filesystem::path& path);

// A path's name as the page and the photo table keep it, so that the page links to exactly
// that file: its own bytes on Linux, where a name need not be UTF-8; UTF-8 on Windows.
std::string PathBytes(const std::filesystem::path& path);

// The path that a text names: a command-line argument, a line of a list. The text is UTF-8
// on Windows, whose paths are UTF-16 (never the ANSI code page); on Linux its bytes are the
// path's bytes.
std::filesystem::path PathFromText(std::string_view text);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_PATHS_H
