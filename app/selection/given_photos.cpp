// SPDX-License-Identifier: MIT
#include "app/selection/given_photos.h"

#include <utility>

#include "app/selection/absolute_paths.h"
#include "app/selection/folder_photos.h"
#include "app/selection/name_patterns.h"

namespace velquist {

// Typed paths are made absolute and then take the same route as ready ones: the settings yield the
// selected entry's patterns, by which ExpandFolders picks each folder's files.
std::vector<std::filesystem::path> PickedFromGiven(
    std::vector<std::filesystem::path> paths, const OpenDialogSettings& settings,
    std::vector<std::filesystem::path>* folderTracks) {
  // With no such entry the patterns are empty, so a folder gives no photos, but still its track
  // logs.
  return ExpandFolders(std::move(paths), SelectedPatterns(settings), folderTracks);
}

std::vector<std::filesystem::path> GivenPhotoPaths(
    const std::vector<std::string>& given, const OpenDialogSettings& settings,
    std::vector<std::filesystem::path>* folderTracks) {
  AbsolutePaths absolute;
  std::vector<std::filesystem::path> paths;
  paths.reserve(given.size());
  for (const std::string& photo : given) paths.push_back(absolute(photo));
  return PickedFromGiven(std::move(paths), settings, folderTracks);
}

}  // namespace velquist
