// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/error_box.h"
#include "platform/windows_support.h"

namespace velquist {

void ShowToolkitErrorBox(const std::string& message) {
  // Over the active window, which it disables meanwhile; with none (an error before the
  // window is shown) the box still keeps the program's other windows from taking input.
  HWND owner = GetActiveWindow();
  UINT style = MB_OK | MB_ICONERROR;
  if (owner == nullptr) style |= MB_TASKMODAL;
  MessageBoxW(owner, WideFromUtf8(message).c_str(), WideFromUtf8(ApplicationTitle).c_str(), style);
}

}  // namespace velquist
