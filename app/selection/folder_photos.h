// SPDX-License-Identifier: MIT
// velquist-cli's folders stand for the photos in them, as the open dialog lists them.
#ifndef VELQUIST_APP_SELECTION_FOLDER_PHOTOS_H
#define VELQUIST_APP_SELECTION_FOLDER_PHOTOS_H

#include <filesystem>
#include <string>
#include <vector>

namespace velquist {

// The files of `folder` that the dialog would list under `patterns`, in byte order of their
// names. Hidden files and folders are left out. Raises FileError ("Cannot list folder") when
// the folder cannot be listed to its end.
std::vector<std::filesystem::path> FolderPhotos(const std::filesystem::path& folder,
                                                const std::vector<std::string>& patterns);

// The names of the track logs a folder given as a PHOTO contributes, any letter case.
std::vector<std::string> TrackFilePatterns();

// `paths` (absolute) in their order, each folder replaced by its FolderPhotos. When
// `folderTracks` is given, the track logs of those folders (TrackFilePatterns) are added to it,
// folder by folder in the same order.
std::vector<std::filesystem::path> ExpandFolders(
    std::vector<std::filesystem::path> paths, const std::vector<std::string>& patterns,
    std::vector<std::filesystem::path>* folderTracks = nullptr);

}  // namespace velquist

#endif  // VELQUIST_APP_SELECTION_FOLDER_PHOTOS_H
