// SPDX-License-Identifier: MIT
// Opening documents and web pages with the desktop's default handler.
#ifndef VELQUIST_PLATFORM_DESKTOP_H
#define VELQUIST_PLATFORM_DESKTOP_H

#include <QUrl>
#include <filesystem>

namespace velquist {

// The address of a local file for the desktop's "open" request.
QUrl DocumentUrl(const std::filesystem::path& path);

// Asks the desktop to open `url` with its default handler. Whether a handler was found or
// started is not reported: the desktop shows its own message if it has one.
void OpenWithDesktop(const QUrl& url);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_DESKTOP_H
