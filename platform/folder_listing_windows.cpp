// SPDX-License-Identifier: MIT
#include <windows.h>

#include "platform/folder_listing.h"
#include "platform/windows_support.h"

namespace velquist {

struct FolderListing::State {
  HANDLE search = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW found{};
  bool pending = true;  // FindFirstFileExW has already filled `found`

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
  }
};

FolderListing::FolderListing(const std::filesystem::path& folder) {
  // No folder at all: "*" alone would list the working folder.
  if (folder.empty()) {
    error_ = WindowsError(ERROR_PATH_NOT_FOUND);
    return;
  }
  auto state = std::make_unique<State>();
  // The basic information leaves out the short 8.3 names, which are never needed here; the
  // large fetch reads the folder in bigger pieces.
  const std::wstring pattern = SystemPath(folder / L"*");
  state->search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state->found,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (state->search != INVALID_HANDLE_VALUE) {
    state_ = std::move(state);
    return;
  }
  const DWORD code = GetLastError();
  // A drive's root has no "." or "..": when it is empty, nothing matches "*". It is still a
  // folder that lists, with no entry.
  if (code == ERROR_FILE_NOT_FOUND) {
    const DWORD attributes = GetFileAttributesW(SystemPath(folder).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      state->pending = false;
      state_ = std::move(state);
      return;
    }
  }
  error_ = WindowsError(code);
}

FolderListing::FolderListing(FolderListing&& other) noexcept = default;

FolderListing& FolderListing::operator=(FolderListing&& other) noexcept = default;

FolderListing::~FolderListing() = default;

bool FolderListing::Next(FolderEntry& entry) {
  if (!state_) return false;
  if (!state_->pending) {
    if (state_->search == INVALID_HANDLE_VALUE) return false;  // an empty drive's root
    if (!FindNextFileW(state_->search, &state_->found)) {
      const DWORD code = GetLastError();
      if (code != ERROR_NO_MORE_FILES) error_ = WindowsError(code);
      return false;
    }
  }
  state_->pending = false;
  const WIN32_FIND_DATAW& found = state_->found;
  entry.name = found.cFileName;
  entry.hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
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
