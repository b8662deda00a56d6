// SPDX-License-Identifier: MIT
#include "tests/support/test_dirs.h"

#include <cstdlib>

namespace velquist::testing {
namespace {

// Looks the variable up anew on each call and takes the configured fallback only when it is unset;
// one set to an empty string yields an empty path.
std::filesystem::path FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return std::filesystem::path(value != nullptr ? value : fallback);
}

}  // namespace

std::filesystem::path SourceDir() {
  return FromEnvironment("VELQUIST_SOURCE_DIR", VELQUIST_TEST_SOURCE_DIR);
}

std::filesystem::path BinDir() {
  return FromEnvironment("VELQUIST_BIN_DIR", VELQUIST_TEST_BIN_DIR);
}

}  // namespace velquist::testing
