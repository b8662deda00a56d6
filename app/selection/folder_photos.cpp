// SPDX-License-Identifier: MIT
#include "app/selection/folder_photos.h"

#include <algorithm>
#include <system_error>

#include "app/selection/folder_kinds.h"
#include "app/selection/name_patterns.h"
#include "platform/file_errors.h"
#include "platform/folder_listing.h"
#include "platform/paths.h"

namespace velquist {

// Hidden files stay hidden, as in the dialog: a copy tool's "._IMG_0001.jpg" shadow is no
// photo. Which they are is the listing's to say, since the systems' dialogs differ: Linux hides
// dot-named files, Windows the files with the hidden attribute and no others. The listing tells
// most entries' kinds itself; only a link, or an entry of a file system that gives no kinds, costs
// a look-up, which follows the link as the dialog does.
std::vector<std::filesystem::path> FolderPhotos(const std::filesystem::path& folder,
                                                const std::vector<std::string>& patterns) {
  using Name = std::filesystem::path::string_type;
  std::vector<Name> names;
  FolderListing listing(folder);
  FolderEntry entry;
  while (listing.Next(entry)) {
    if (entry.name.empty() || entry.hidden) continue;
    if (entry.kind == EntryKind::Folder) continue;  // "." and "..", which Windows does not hide
    if (entry.kind == EntryKind::Unknown) {
      std::error_code unknown;  // a dangling link is listed, as a file
      if (std::filesystem::is_directory(folder / entry.name, unknown)) continue;
    }
    const std::string text = PathText(std::filesystem::path(entry.name));
    const bool shown = std::any_of(patterns.begin(), patterns.end(),
                                   [&](const std::string& p) { return MatchesPattern(text, p); });
    if (shown) names.push_back(std::move(entry.name));
  }
  if (listing.Error()) ThrowFileError("Cannot list folder", folder, listing.Error());
  // Byte order of the names in the system's own form: UTF-16 code units on Windows.
  std::sort(names.begin(), names.end());
  std::vector<std::filesystem::path> photos;
  photos.reserve(names.size());
  for (const Name& name : names) photos.push_back(folder / name);
  return photos;
}

std::vector<std::string> TrackFilePatterns() { return {"*.gpx", "*.kml", "*.kmz"}; }

std::vector<std::filesystem::path> ExpandFolders(std::vector<std::filesystem::path> paths,
                                                 const std::vector<std::string>& patterns,
                                                 std::vector<std::filesystem::path>* folderTracks) {
  const std::vector<bool> folders = WhichAreFolders(paths);
  std::vector<std::filesystem::path> expanded;
  expanded.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (folders[i]) {
      const std::vector<std::filesystem::path> inFolder = FolderPhotos(paths[i], patterns);
      expanded.insert(expanded.end(), inFolder.begin(), inFolder.end());
      if (folderTracks != nullptr) {
        const std::vector<std::filesystem::path> tracks =
            FolderPhotos(paths[i], TrackFilePatterns());
        folderTracks->insert(folderTracks->end(), tracks.begin(), tracks.end());
      }
    } else {
      expanded.push_back(std::move(paths[i]));
    }
  }
  return expanded;
}

}  // namespace velquist
