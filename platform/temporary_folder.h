// SPDX-License-Identifier: MIT
// Fresh folders of one's own under the system's temporary folder, for tests and tools.
#ifndef VELQUIST_PLATFORM_TEMPORARY_FOLDER_H
#define VELQUIST_PLATFORM_TEMPORARY_FOLDER_H

#include <filesystem>
#include <string_view>

namespace velquist {

// Creates a new, empty folder named `prefix` and a random part, readable by the user alone,
// and returns its path. No other caller gets the same folder, at the same time or later.
// Raises FileError when it cannot be created. Removing it is the caller's.
std::filesystem::path CreateTemporaryFolder(std::string_view prefix);

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_TEMPORARY_FOLDER_H
