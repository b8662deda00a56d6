// SPDX-License-Identifier: MIT
// Telling velquist-cli's PHOTOs that are folders from those that are files.
#ifndef VELQUIST_APP_SELECTION_FOLDER_KINDS_H
#define VELQUIST_APP_SELECTION_FOLDER_KINDS_H

#include <filesystem>
#include <vector>

namespace velquist {

// Which of `paths` (absolute) are folders, as std::filesystem::is_directory tells (links
// followed; a path that cannot be looked up is no folder).
std::vector<bool> WhichAreFolders(const std::vector<std::filesystem::path>& paths);

}  // namespace velquist

#endif  // VELQUIST_APP_SELECTION_FOLDER_KINDS_H
