// SPDX-License-Identifier: MIT
// The files that ship beside the executables, relative to the executable's folder.
#ifndef VELQUIST_APP_DATA_FILES_H
#define VELQUIST_APP_DATA_FILES_H

#include <filesystem>

namespace velquist {

inline constexpr char TemplateFile[] = "templates/template.html";
inline constexpr char VersionFile[] = "ini/t.txt";
inline constexpr char ReadmeFile[] = "readme.txt";

// `file` (one of the above) in `programFolder`, with the system's own separators, so that a
// message naming it shows one kind of separator ("C:\Velquist\ini\t.txt", not "...\ini/t.txt").
inline std::filesystem::path DataFilePath(const std::filesystem::path& programFolder,
                                          const char* file) {
  return (programFolder / file).make_preferred();
}

}  // namespace velquist

#endif  // VELQUIST_APP_DATA_FILES_H
