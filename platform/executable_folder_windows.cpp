// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>
#include <system_error>

#include "platform/errors.h"
#include "platform/paths.h"

namespace velquist {

std::filesystem::path ExecutableFolder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (size == 0) {
      throw FileError("Cannot find the program's own file: " +
                      std::system_category().message(static_cast<int>(GetLastError())));
    }
    if (size < buffer.size()) {
      buffer.resize(size);
      return std::filesystem::path(buffer).parent_path();
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace velquist
