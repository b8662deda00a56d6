// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/folder_listing.h"
#include "platform/windows_support.h"

namespace velquist {

struct FolderListing::State {
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found{};
  bool pending = true;  // FindFirstFileExW has already filled `found`
};

FolderListing::FolderListing(const std::filesystem::path& folder) {
  // No folder at all: "*" alone would list the working folder.
  if (folder.empty()) return;
  auto state = std::make_unique<State>();
  // The basic information leaves out the short 8.3 names, which are never needed here; the
  // large fetch reads the folder in bigger pieces.
  const std::wstring pattern = SystemPath(folder / L"*");
  state->search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state->found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (state->search != INVALID_HANDLE_VALUE) state_ = std::move(state);
}

FolderListing::FolderListing(FolderListing&& other) noexcept = default;

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept {
  if (this != &other) {
    if (state_) FindClose(state_->search);
    state_ = std::move(other.state_);
  }
  return *this;
}

FolderListing::~FolderListing() {
  if (state_) FindClose(state_->search);
}

bool FolderListing::Next(FolderEntry& entry) {
  if (!state_) return false;
  if (!state_->pending && !FindNextFileW(state_->search, &state_->found)) return false;
  state_->pending = false;
  const WIN32_FIND_DATAW& found = state_->found;
  entry.name = found.cFileName;
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link or a junction: what it leads to needs a look-up of its own.
    entry.kind = EntryKind::Unknown;
  } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    entry.kind = EntryKind::Folder;
  } else {
    entry.kind = EntryKind::NotFolder;
  }
  return true;
}

}  // namespace velquist
