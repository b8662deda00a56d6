// SPDX-License-Identifier: MIT
// Where the program's UTF-8 texts and std::filesystem paths meet Qt's QString. Every
// conversion is written out here, so none happens behind the code's back.
#ifndef VELQUIST_PLATFORM_GUI_TEXT_H
#define VELQUIST_PLATFORM_GUI_TEXT_H

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace velquist {

QString ToQString(std::string_view utf8);
std::string ToUtf8(const QString& text);

// A path as the file system names it, for Qt calls that open files. On Linux the bytes go
// through Qt's own file-name codec, so QFile and QUrl::fromLocalFile reach the same file.
QString PathToQString(const std::filesystem::path& path);
std::filesystem::path QStringToPath(const QString& path);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_GUI_TEXT_H
