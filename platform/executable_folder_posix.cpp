// SPDX-License-Identifier: MIT
#include <system_error>

#include "platform/file_errors.h"
#include "platform/paths.h"

namespace velquist {

std::filesystem::path ExecutableFolder() {
  const std::filesystem::path link = "/proc/self/exe";
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink(link, error);
  if (error) ThrowFileError("Cannot find the program's own file", link, error);
  return self.parent_path();
}

}  // namespace velquist
