// SPDX-License-Identifier: MIT
// Paths of the files that ship beside the executable.
#ifndef VELQUIST_PLATFORM_PATHS_H
#define VELQUIST_PLATFORM_PATHS_H

#include <filesystem>
#include <string>

namespace velquist {

// The folder that holds the running executable. One implementation per system:
// executable_folder_posix.cpp, executable_folder_windows.cpp.
std::filesystem::path ExecutableFolder();

// A path's bytes as a UTF-8 text for the log and messages, with no character lost.
std::string PathText(const std::filesystem::path& path);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_PATHS_H
