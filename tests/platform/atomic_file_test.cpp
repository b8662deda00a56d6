// SPDX-License-Identifier: MIT
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using testing::FileErrorMessage;
using testing::FolderNames;
using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Checks that text written through AtomicFile reaches the target at Commit and not before, and
// that giving up or failing leaves what was there. The first two tests end the AtomicFile's life
// in an inner block before they look at the folder, so anything its destructor left behind would
// show. Failures are compared as whole messages, whether thrown by the constructor or by Commit.
TEST(AtomicFileTest, CommitReplacesTheTargetAndKeepsItsPermissions) {
  TempFolder dir;
  const fs::path target = dir.path() / "my_album.html";
  WriteFileBytes(target, "earlier page");
  // Mode 0640 differs from the 0644 that a new file gets under the common umask 022, so a
  // replacement that took default permissions would be noticed.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    AtomicFile file(target);
    file.Write("new ");
    // An empty write must add nothing and must not end the text: the three pieces still join to
    // "new page".
    file.Write("");
    file.Write("page");
    EXPECT_EQ(ReadFileBytes(target), "earlier page") << "nothing shows before the commit";
    file.Commit();
  }
  EXPECT_EQ(ReadFileBytes(target), "new page");
#ifndef _WIN32
  // POSIX mode bits; Windows has none to keep (its read-only page has a test of its own).
  EXPECT_EQ(fs::status(target).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  // Comparing the whole listing catches a leftover temporary whatever its name.
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"my_album.html"});
}

TEST(AtomicFileTest, WithoutCommitTheTargetStaysAsItWasAndNoTemporaryIsLeft) {
  TempFolder dir;
  const fs::path target = dir.path() / "my_album.html";
  WriteFileBytes(target, "earlier page");
  {
    AtomicFile file(target);
    file.Write("half a page");
  }
  EXPECT_EQ(ReadFileBytes(target), "earlier page");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"my_album.html"});

  // With no earlier file, an uncommitted one must not leave even an empty target.
  const fs::path fresh = dir.path() / "new.html";
  { AtomicFile file(fresh); }
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(AtomicFileTest, FailuresNameTheTargetInTheFileErrorForm) {
  TempFolder dir;
  const fs::path target = dir.path() / "missing" / "my_album.html";
  EXPECT_EQ(FileErrorMessage([&] { AtomicFile file(target); }),
            "Cannot create file \"" + target.string() + "\". " + testing::NoSuchFolder());

  // The target's place taken by a folder: the rename fails, and the folder stays.
  const fs::path folder = dir.path() / "taken";
  fs::create_directory(folder);
  fs::create_directory(folder / "inside");
  // Construction and Write stay outside the checked call: an exception from either would fail the
  // test, so the expected error can come from Commit alone.
  AtomicFile file(folder);
  file.Write("page");
  EXPECT_EQ(FileErrorMessage([&] { file.Commit(); }),
            "Cannot create file \"" + folder.string() + "\". Is a directory");
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

}  // namespace
}  // namespace velquist
