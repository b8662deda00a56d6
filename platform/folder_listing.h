// SPDX-License-Identifier: MIT
// The entries of a folder, one by one, with the kind that the listing itself tells: a caller
// that needs only a few names, or only whether they are folders, reads no more of a large
// folder than it needs and looks nothing up on its own.
#ifndef VELQUIST_PLATFORM_FOLDER_LISTING_H
#define VELQUIST_PLATFORM_FOLDER_LISTING_H

#include <filesystem>
#include <memory>
#include <system_error>

namespace velquist {

// What the listing tells of an entry without a look-up of its own. A link, or an entry of a
// file system that gives no kinds, is Unknown: only a look-up of its path can tell.
enum class EntryKind { Folder, NotFolder, Unknown };

struct FolderEntry {
  std::filesystem::path::string_type name;  // the name alone, in the system's own form
  EntryKind kind = EntryKind::Unknown;
  // Hidden as the system's own dialogs hide it: a leading dot on POSIX systems, the hidden
  // attribute on Windows, where a dot-named file is an ordinary one.
  bool hidden = false;
};

class FolderListing {
 public:
  // Opens the listing of `folder`; IsOpen() is false when it cannot be listed, and Error()
  // says why.
  explicit FolderListing(const std::filesystem::path& folder);
  FolderListing(FolderListing&& other) noexcept;
  FolderListing& operator=(FolderListing&& other) noexcept;
  ~FolderListing();

  bool IsOpen() const { return state_ != nullptr; }

  // The next entry ("." and ".." included where the system lists them); false at the end of
  // the listing, or when it cannot be read on.
  bool Next(FolderEntry& entry);

  // Why the listing could not be opened, or stopped before its end; empty while it reads on
  // and at its end. A caller that needs every entry tells a short listing from a whole one
  // by it.
  std::error_code Error() const { return error_; }

 private:
  struct State;  // each system's own
  std::unique_ptr<State> state_;
  std::error_code error_;
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_FOLDER_LISTING_H
