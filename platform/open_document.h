// SPDX-License-Identifier: MIT
// Opening a document with the desktop's default handler, for a program without a GUI
// toolkit (the window uses its toolkit's opener, in desktop.h).
#ifndef VELQUIST_PLATFORM_OPEN_DOCUMENT_H
#define VELQUIST_PLATFORM_OPEN_DOCUMENT_H

#include <filesystem>

namespace velquist {

// Starts the desktop's handler for `document` and returns without waiting for it. Whether a
// handler was found or started is not reported: the desktop shows its own message if it has
// one. The handler gets none of this program's standard input and output.
void OpenDocumentWithDesktop(const std::filesystem::path& document);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_OPEN_DOCUMENT_H
