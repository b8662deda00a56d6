// SPDX-License-Identifier: MIT
// What every system's AtomicFile shares: the temporary file's name.
#include "platform/atomic_file.h"

#include <string>

namespace velquist {

std::filesystem::path AtomicFile::TemporaryPath(const std::filesystem::path& target,
                                                std::mt19937_64& random) {
  const std::string name = target.filename().string();
  // Keep the temporary name within the usual 255-byte limit of a file name.
  const std::string stem = name.size() <= 200 ? name : std::string("velquist");
  char suffix[17];
  static constexpr char Hex[] = "0123456789abcdef";
  std::uint64_t value = random();
  for (int i = 15; i >= 0; --i, value >>= 4) suffix[i] = Hex[value & 0xF];
  suffix[16] = '\0';
  return target.parent_path() / ("." + stem + "." + suffix + ".tmp");
}

}  // namespace velquist
