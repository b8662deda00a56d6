// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "platform/file_errors.h"
#include "platform/paths.h"
#include "platform/windows_support.h"

namespace velquist {

std::filesystem::path ExecutableFolder() {
  // The path may be longer than MAX_PATH (a long-path-aware program in a deep folder): the
  // buffer grows until the whole path fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // The system gives no path to name when it cannot tell the program's own.
    if (size == 0) ThrowFileError("Cannot find the program's own file", {}, LastWindowsError());
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace velquist
