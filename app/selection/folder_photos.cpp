// SPDX-License-Identifier: MIT
#include "app/selection/folder_photos.h"

#include <algorithm>
#include <system_error>

#include "app/selection/folder_kinds.h"
#include "app/selection/name_patterns.h"
#include "base/errors.h"
#include "platform/paths.h"

namespace velquist {

// Hidden files stay hidden, as in the dialog: a copy tool's "._IMG_0001.jpg" shadow is no
// photo.
std::vector<std::filesystem::path> FolderPhotos(const std::filesystem::path& folder,
                                                const std::vector<std::string>& patterns) {
  std::vector<std::filesystem::path> photos;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  const std::filesystem::directory_iterator end;
  for (; !error && entries != end; entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    const std::string name = PathText(path.filename());
    if (name.starts_with('.')) continue;
    std::error_code kindError;
    if (entries->is_directory(kindError)) continue;
    const bool shown = std::any_of(patterns.begin(), patterns.end(),
                                   [&](const std::string& p) { return MatchesPattern(name, p); });
    if (shown) photos.push_back(path);
  }
  if (error) {
    throw FileError("Cannot list the folder " + PathText(folder) + ": " + error.message());
  }
  std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) {
    return a.filename().native() < b.filename().native();
  });
  return photos;
}

std::vector<std::filesystem::path> ExpandFolders(std::vector<std::filesystem::path> paths,
                                                 const std::vector<std::string>& patterns) {
  const std::vector<bool> folders = WhichAreFolders(paths);
  std::vector<std::filesystem::path> expanded;
  expanded.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (folders[i]) {
      const std::vector<std::filesystem::path> inFolder = FolderPhotos(paths[i], patterns);
      expanded.insert(expanded.end(), inFolder.begin(), inFolder.end());
    } else {
      expanded.push_back(std::move(paths[i]));
    }
  }
  return expanded;
}

}  // namespace velquist
