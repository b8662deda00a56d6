// SPDX-License-Identifier: MIT
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/open_document.h"

namespace velquist {

void OpenDocumentWithDesktop(const std::filesystem::path& document) {
  ShellExecuteW(nullptr, L"open", document.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace velquist
