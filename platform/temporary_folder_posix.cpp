// SPDX-License-Identifier: MIT
#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file_errors.h"
#include "platform/temporary_folder.h"

namespace velquist {

std::filesystem::path CreateTemporaryFolder(std::string_view prefix) {
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).native();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ThrowFileError("Cannot create file", parent, std::error_code(errno, std::system_category()));
  }
  return pattern;
}

}  // namespace velquist
