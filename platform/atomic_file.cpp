// SPDX-License-Identifier: MIT
// What every system's AtomicFile shares: the temporary file's name.
#include "platform/atomic_file.h"

#include <string>

namespace velquist {

std::filesystem::path AtomicFile::TemporaryPath(const std::filesystem::path& target,
                                                std::mt19937_64& random) {
  // Keep the temporary name within the usual limit of 255 bytes or UTF-16 units of a name.
  const std::filesystem::path name = target.filename();
  const std::filesystem::path stem = name.native().size() <= 200 ? name : "velquist";
  char suffix[17];
  static constexpr char Hex[] = "0123456789abcdef";
  std::uint64_t value = random();
  for (int i = 15; i >= 0; --i, value >>= 4) suffix[i] = Hex[value & 0xF];
  suffix[16] = '\0';
  std::filesystem::path temporary = ".";
  temporary += stem;
  temporary += std::string(".") + suffix + ".tmp";
  return target.parent_path() / temporary;
}

}  // namespace velquist
