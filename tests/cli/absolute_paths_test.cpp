// SPDX-License-Identifier: MIT
#include "app/cli/absolute_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Runs each case in a working folder of its own, and goes back afterwards.
class AbsolutePathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = fs::current_path();
    fs::create_directories(folder_.path() / "work");
    fs::current_path(folder_.path() / "work");
    work_ = fs::current_path().native();
  }
  void TearDown() override { fs::current_path(before_); }

  TempFolder folder_;
  fs::path before_;
  std::string work_;
};

// As a dialog reports a picked file: "." steps and doubled slashes go, ".." and links stay.
TEST_F(AbsolutePathsTest, MakesPathsAbsoluteAsTheDialogReportsThem) {
  const struct {
    const char* given;
    std::string absolute;
  } rows[] = {
      {"photo.jpg", work_ + "/photo.jpg"},
      {"./photo.jpg", work_ + "/photo.jpg"},
      {"a//b/./c.jpg", work_ + "/a/b/c.jpg"},
      {"../up.jpg", work_ + "/../up.jpg"},
      {"a/../b.jpg", work_ + "/a/../b.jpg"},
      {".", work_},
      {"Lisbon/", work_ + "/Lisbon"},
      {"/photos/a.jpg", "/photos/a.jpg"},
      {"/photos//./a.jpg/.", "/photos/a.jpg"},
      {"//photos/a.jpg", "/photos/a.jpg"},
      {"/..", "/.."},
      {"/", "/"},
      {"//", "//"},
      {"/./", "/"},
      {"-", work_ + "/-"},
      {"caf\xE9.jpg", work_ + "/caf\xE9.jpg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    AbsolutePaths absolute;
    EXPECT_EQ(absolute(row.given).native(), row.absolute);
  }
}

TEST_F(AbsolutePathsTest, WorkingFolderIsAskedForOnceAndOnlyWhenNeeded) {
  AbsolutePaths absolute;
  EXPECT_EQ(absolute("a.jpg").native(), work_ + "/a.jpg");
  // Gone from under the program, the folder it was asked for still makes the paths.
  fs::current_path(folder_.path());
  fs::remove(folder_.path() / "work");
  EXPECT_EQ(absolute("b.jpg").native(), work_ + "/b.jpg");
}

TEST_F(AbsolutePathsTest, WorkingFolderThatIsGoneFailsOnlyForARelativePath) {
  fs::remove(folder_.path() / "work");
  AbsolutePaths absolute;
  EXPECT_EQ(absolute("/photos/a.jpg").native(), "/photos/a.jpg");
  EXPECT_THROW(absolute("a.jpg"), fs::filesystem_error);
}

}  // namespace
}  // namespace velquist
