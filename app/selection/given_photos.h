// SPDX-License-Identifier: MIT
// Photos named outside the open dialog (a command line, a drop on the window) taken as the
// dialog would have picked them.
#ifndef VELQUIST_APP_SELECTION_GIVEN_PHOTOS_H
#define VELQUIST_APP_SELECTION_GIVEN_PHOTOS_H

#include <filesystem>
#include <string>
#include <vector>

#include "album/import_host.h"

namespace velquist {

// `paths` (absolute) in their order, each folder replaced by the photos in it that the
// dialog's selected filter entry shows. A file the filter would not show stays, as a file
// picked in the dialog would. Raises FileError when a folder cannot be listed. The track logs
// of the folders are added to `folderTracks` when it is given.
std::vector<std::filesystem::path> PickedFromGiven(
    std::vector<std::filesystem::path> paths, const OpenDialogSettings& settings,
    std::vector<std::filesystem::path>* folderTracks = nullptr);

// The same for paths as typed on a command line, made absolute first.
std::vector<std::filesystem::path> GivenPhotoPaths(
    const std::vector<std::string>& given, const OpenDialogSettings& settings,
    std::vector<std::filesystem::path>* folderTracks = nullptr);

}  // namespace velquist

#endif  // VELQUIST_APP_SELECTION_GIVEN_PHOTOS_H
