// SPDX-License-Identifier: MIT
// Where a test finds the source tree and the built programs: from the environment that CTest
// sets, else from the folders the build was configured with.
#ifndef VELQUIST_TESTS_SUPPORT_TEST_DIRS_H
#define VELQUIST_TESTS_SUPPORT_TEST_DIRS_H

#include <filesystem>

namespace velquist::testing {

// The source tree (VELQUIST_SOURCE_DIR).
std::filesystem::path SourceDir();
// The folder of the programs and the data beside them (VELQUIST_BIN_DIR).
std::filesystem::path BinDir();

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_TEST_DIRS_H
