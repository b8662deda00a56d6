// SPDX-License-Identifier: MIT
#include "app/selection/folder_kinds.h"

#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/folder_listing.h"

namespace velquist {

namespace {

using NativeView = std::basic_string_view<std::filesystem::path::value_type>;
constexpr auto Separator = std::filesystem::path::preferred_separator;
constexpr bool DriveLetters = Separator == '\\';

// The last part of an absolute path, and the folder that holds it; the root keeps its
// separator ("/", "C:\").
NativeView NameOf(const std::filesystem::path& path) {
  const NativeView text = path.native();
  return text.substr(text.rfind(Separator) + 1);
}
NativeView FolderOf(const std::filesystem::path& path) {
  const NativeView text = path.native();
  const std::size_t separator = text.rfind(Separator);
  const bool root = separator == 0 ||
                    (DriveLetters && separator != NativeView::npos && text[separator - 1] == ':');
  return text.substr(0, root ? separator + 1 : separator);
}

// Sets known[i], for i in [first, end), to whether paths[i] is a folder, as far as one
// listing of their common folder tells. The listing stops after a few names per path, so a
// large folder costs little more than looking the paths up one by one would. A link, or an
// entry of a file system that gives no kinds, stays unknown.
void KindsFromListing(const std::vector<std::filesystem::path>& paths, std::size_t first,
                      std::size_t end, std::vector<std::optional<bool>>& known) {
  std::unordered_map<NativeView, std::optional<EntryKind>> kinds;  // by name; none: not listed
  for (std::size_t i = first; i < end; ++i) kinds.emplace(NameOf(paths[i]), std::nullopt);
  FolderListing listing{std::filesystem::path(FolderOf(paths[first]))};
  if (!listing.IsOpen()) return;
  std::size_t unlisted = kinds.size();
  FolderEntry entry;
  for (std::size_t budget = 4 * kinds.size(); unlisted > 0 && budget > 0; --budget) {
    if (!listing.Next(entry)) break;
    const auto kind = kinds.find(NativeView(entry.name));
    if (kind != kinds.end() && !kind->second) {
      kind->second = entry.kind;
      --unlisted;
    }
  }
  for (std::size_t i = first; i < end; ++i) {
    const std::optional<EntryKind> kind = kinds[NameOf(paths[i])];
    if (kind == EntryKind::Folder) {
      known[i] = true;
    } else if (kind == EntryKind::NotFolder) {
      known[i] = false;
    }
  }
}

}  // namespace

// A shell's IMG_*.jpg gives many PHOTOs of one folder: for a run of them, one listing of the
// folder tells the kind of each, at a small part of the cost of looking up every path. A
// path that the listing leaves unknown is looked up on its own, following links.
std::vector<bool> WhichAreFolders(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::optional<bool>> known(paths.size());
  // Below this, a listing (a read of up to a thousand names at once) costs more than it saves.
  constexpr std::size_t ShortestListedRun = 64;
  for (std::size_t first = 0; first < paths.size();) {
    const NativeView folder = FolderOf(paths[first]);
    std::size_t end = first + 1;
    while (end < paths.size() && FolderOf(paths[end]) == folder) ++end;
    if (end - first >= ShortestListedRun) KindsFromListing(paths, first, end, known);
    first = end;
  }
  std::vector<bool> folders(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::error_code error;
    folders[i] = known[i] ? *known[i] : std::filesystem::is_directory(paths[i], error);
  }
  return folders;
}

}  // namespace velquist
