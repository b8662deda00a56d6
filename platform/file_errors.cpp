// SPDX-License-Identifier: MIT
#include "platform/file_errors.h"

#include <string>

#include "base/errors.h"
#include "platform/paths.h"

namespace velquist {

void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                    std::string_view reason) {
  if (path.empty()) throw FileError(std::string(what) + ". " + std::string(reason));
  std::error_code ignored;
  const std::filesystem::path full = std::filesystem::absolute(path, ignored);
  throw FileError(std::string(what) + " \"" + PathText(full.empty() ? path : full) + "\". " +
                  std::string(reason));
}

void ThrowFileError(std::string_view what, const std::filesystem::path& path,
                    std::error_code reason) {
  ThrowFileError(what, path, reason.message());
}

}  // namespace velquist
