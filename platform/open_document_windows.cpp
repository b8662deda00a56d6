// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/open_document.h"

namespace velquist {

void OpenDocumentWithDesktop(const std::filesystem::path& document) {
  // The path goes to the shell as UTF-16, whatever script its names are in. The result is not
  // looked at: the shell shows its own message when no program opens the page.
  ShellExecuteW(nullptr, L"open", document.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace velquist
