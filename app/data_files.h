// SPDX-License-Identifier: MIT
// The files that ship beside the executables, relative to the executable's folder.
#ifndef VELQUIST_APP_DATA_FILES_H
#define VELQUIST_APP_DATA_FILES_H

namespace velquist {

inline constexpr char TemplateFile[] = "templates/template.html";
inline constexpr char VersionFile[] = "ini/t.txt";
inline constexpr char ReadmeFile[] = "readme.txt";

}  // namespace velquist

#endif  // VELQUIST_APP_DATA_FILES_H
