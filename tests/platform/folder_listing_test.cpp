// SPDX-License-Identifier: MIT
#include "platform/folder_listing.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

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

// Hidden as the system's own dialogs hide entries: by the hidden attribute on Windows, by a
// leading dot elsewhere.
TEST(FolderListingTest, TellsWhichEntriesAreHidden) {
  const struct {
    const char* name;
    bool hiddenAttribute;  // only Windows has it
  } rows[] = {
      {"plain", false},
      {".dotted", false},
#ifdef _WIN32
      {"marked", true},
      {".dotted-and-marked", true},
#endif
  };
  TempFolder dir;
  for (const auto& row : rows) {
    const fs::path file = dir.path() / row.name;
    WriteFileBytes(file, "x");
#ifdef _WIN32
    if (row.hiddenAttribute) {
      ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN)) << row.name;
    }
#endif
  }
  FolderListing listing(dir.path());
  std::map<std::string, bool> hidden;
  FolderEntry entry;
  while (listing.Next(entry)) hidden[PathBytes(entry.name)] = entry.hidden;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(hidden.count(row.name), 1u);
#ifdef _WIN32
    // The attribute as the system reports it: wine, unless told otherwise, gives dot-named
    // files the attribute itself, as Windows does not.
    const DWORD attributes = GetFileAttributesW((dir.path() / row.name).c_str());
    ASSERT_TRUE((attributes & FILE_ATTRIBUTE_HIDDEN) != 0 || !row.hiddenAttribute);
    EXPECT_EQ(hidden[row.name], (attributes & FILE_ATTRIBUTE_HIDDEN) != 0);
#else
    EXPECT_EQ(hidden[row.name], row.name[0] == '.');
#endif
  }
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
