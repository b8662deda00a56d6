// SPDX-License-Identifier: MIT
#include <dirent.h>

#include <cerrno>

#include "platform/folder_listing.h"

namespace velquist {

struct FolderListing::State {
  DIR* folder = nullptr;
};

FolderListing::FolderListing(const std::filesystem::path& folder) {
  DIR* opened = ::opendir(folder.c_str());
  if (opened != nullptr) {
    state_ = std::make_unique<State>(State{opened});
  } else {
    error_ = std::error_code(errno, std::system_category());
  }
}

FolderListing::FolderListing(FolderListing&& other) noexcept = default;

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
  if (this != &other) {
    if (state_) ::closedir(state_->folder);
    state_ = std::move(other.state_);
    error_ = other.error_;
  }
  return *this;
}

FolderListing::~FolderListing() {
  if (state_) ::closedir(state_->folder);
}

bool FolderListing::Next(FolderEntry& entry) {
  if (!state_) return false;
  // readdir tells its end from a failure (a folder on a disk or share that went away) only by
  // errno, which it leaves alone at the end.
  errno = 0;
  const dirent* found = ::readdir(state_->folder);
  if (found == nullptr) {
    if (errno != 0) error_ = std::error_code(errno, std::system_category());
    return false;
  }
  entry.name = found->d_name;
  entry.hidden = entry.name.starts_with('.');
  switch (found->d_type) {
    case DT_DIR:
      entry.kind = EntryKind::Folder;
      break;
    case DT_REG:
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK:
      entry.kind = EntryKind::NotFolder;
      break;
    default:  // DT_LNK, DT_UNKNOWN
      entry.kind = EntryKind::Unknown;
      break;
  }
  return true;
}

}  // namespace velquist
