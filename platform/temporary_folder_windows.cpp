// SPDX-License-Identifier: MIT
#include <windows.h>

#include <random>
#include <string>

#include "platform/file_errors.h"
#include "platform/temporary_folder.h"
#include "platform/windows_support.h"

namespace velquist {

std::filesystem::path CreateTemporaryFolder(std::string_view prefix) {
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  std::mt19937_64 random(std::random_device{}());
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  DWORD code = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 8; ++i) name += Letters[random() % (sizeof Letters - 1)];
    const std::filesystem::path folder = parent / WideFromUtf8(name);
    // The folder inherits the user's own temporary folder's access, which is the user's
    // alone; CreateDirectoryW fails on a name that is taken, so no one shares it.
    if (CreateDirectoryW(SystemPath(folder).c_str(), nullptr)) return folder;
    code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) break;
  }
  ThrowFileError("Cannot create file", parent, WindowsError(code));
}

}  // namespace velquist
