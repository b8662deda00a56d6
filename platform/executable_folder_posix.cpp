// SPDX-License-Identifier: MIT
#include <system_error>

#include "base/errors.h"
#include "platform/paths.h"

namespace velquist {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    throw FileError("Cannot find the program's own file /proc/self/exe: " + error.message());
  }
  return self.parent_path();
}

}  // namespace velquist
