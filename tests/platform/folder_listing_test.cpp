// SPDX-License-Identifier: MIT
#include "platform/folder_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/paths.h"
#include "platform/temporary_folder.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFileBytes;

std::map<std::string, EntryKind> ListAll(FolderListing& listing) {
  std::map<std::string, EntryKind> entries;
  FolderEntry entry;
  while (listing.Next(entry)) entries[PathBytes(entry.name)] = entry.kind;
  return entries;
}

TEST(FolderListingTest, TellsFoldersFromOtherEntriesAndLeavesLinksUnknown) {
  TempFolder dir;
  ASSERT_TRUE(testing::MakeOneOfEachKind(dir.path()));

  FolderListing listing(dir.path());
  ASSERT_TRUE(listing.IsOpen());
  std::map<std::string, EntryKind> entries = ListAll(listing);
  entries.erase(".");
  entries.erase("..");
  // A file system that gives no kinds leaves every entry unknown, which is still right.
  const bool kindsGiven = entries["file"] != EntryKind::Unknown;
  const auto kind = [&](EntryKind given) { return kindsGiven ? given : EntryKind::Unknown; };
  const std::map<std::string, EntryKind> expected = {
      {"file", kind(EntryKind::NotFolder)},
      {"folder", kind(EntryKind::Folder)},
#ifndef _WIN32
      {"pipe", kind(EntryKind::NotFolder)},
      {"link", EntryKind::Unknown},
#endif
  };
  EXPECT_EQ(entries, expected);
  FolderEntry entry;
  EXPECT_FALSE(listing.Next(entry)) << "the end stays the end";
  EXPECT_FALSE(listing.Error()) << "the end is no failure: " << listing.Error().message();
}

TEST(FolderListingTest, FolderThatCannotBeListedGivesNoEntry) {
  TempFolder dir;
  WriteFileBytes(dir.path() / "file", "x");
  for (const fs::path& path : {dir.path() / "missing", dir.path() / "file", fs::path()}) {
    SCOPED_TRACE(path);
    FolderListing listing(path);
    EXPECT_FALSE(listing.IsOpen());
    EXPECT_TRUE(listing.Error()) << "no reason given";
    FolderEntry entry;
    EXPECT_FALSE(listing.Next(entry));
  }
}

TEST(FolderListingTest, MovedListingGoesOnWhereItWas) {
  TempFolder dir;
  for (const char* name : {"a", "b", "c"}) WriteFileBytes(dir.path() / name, name);
  FolderListing first(dir.path());
  FolderEntry entry;
  ASSERT_TRUE(first.Next(entry));
  std::set<std::string> seen = {PathBytes(entry.name)};
  FolderListing moved(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  while (moved.Next(entry)) {
    EXPECT_TRUE(seen.insert(PathBytes(entry.name)).second) << PathBytes(entry.name);
  }
  EXPECT_EQ(seen, (std::set<std::string>{".", "..", "a", "b", "c"}));
}

TEST(TemporaryFolderTest, EachCallGivesANewEmptyFolderOfTheUserAlone) {
  const fs::path first = CreateTemporaryFolder("velquist-test-");
  const fs::path second = CreateTemporaryFolder("velquist-test-");
  EXPECT_NE(first, second);
  for (const fs::path& folder : {first, second}) {
    // Compared with a separator after each: Windows names the temporary folder with one.
    EXPECT_EQ(folder.parent_path() / "", fs::temp_directory_path() / "");
    EXPECT_TRUE(folder.filename().string().starts_with("velquist-test-"));
    EXPECT_TRUE(fs::is_empty(folder));
#ifndef _WIN32
    // Windows gives the folder the access of the user's own temporary folder, no mode bits.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
#endif
  }
  fs::remove(first);
  fs::remove(second);
}

}  // namespace
}  // namespace velquist
