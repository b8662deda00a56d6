// SPDX-License-Identifier: MIT
#include "app/selection/absolute_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "tests/support/file_fixtures.h"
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
    work_ = PathBytes(fs::current_path());
  }
  void TearDown() override { fs::current_path(before_); }

  TempFolder folder_;
  fs::path before_;
  std::string work_;
};

#ifdef _WIN32
// As the dialog reports a picked file on Windows: "." steps and doubled separators go, ".."
// stays, separators become backslashes, and names in any script stay whole.
TEST_F(AbsolutePathsTest, MakesPathsAbsoluteAsTheDialogReportsThem) {
  const struct {
    const char* given;
    std::string absolute;
  } rows[] = {
      {"photo.jpg", work_ + "\\photo.jpg"},
      {".\\photo.jpg", work_ + "\\photo.jpg"},
      {"a//b/./c.jpg", work_ + "\\a\\b\\c.jpg"},
      {"..\\up.jpg", work_ + "\\..\\up.jpg"},
      {".", work_},
      {"Lisbon\\", work_ + "\\Lisbon"},
      {"C:\\photos\\a.jpg", "C:\\photos\\a.jpg"},
      {"C:/photos//./a.jpg", "C:\\photos\\a.jpg"},
      {"-", work_ + "\\-"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80.jpg",
       work_ + "\\caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x98\x80.jpg"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    AbsolutePaths absolute;
    EXPECT_EQ(PathBytes(absolute(row.given)), row.absolute);
  }
}
#else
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
#endif

TEST_F(AbsolutePathsTest, WorkingFolderIsAskedForOnceAndOnlyWhenNeeded) {
  AbsolutePaths absolute;
  EXPECT_EQ(PathBytes(absolute("a.jpg")), PathBytes(fs::path(work_) / "a.jpg"));
  // Gone from under the program, the folder it was asked for still makes the paths.
  fs::current_path(folder_.path());
  fs::remove(folder_.path() / "work");
  EXPECT_EQ(PathBytes(absolute("b.jpg")), PathBytes(fs::path(work_) / "b.jpg"));
}

TEST_F(AbsolutePathsTest, WorkingFolderThatIsGoneFailsOnlyForARelativePath) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not let the working folder of a running program be removed";
#endif
  fs::remove(folder_.path() / "work");
  AbsolutePaths absolute;
#ifdef _WIN32
  EXPECT_EQ(PathBytes(absolute("C:\\photos\\a.jpg")), "C:\\photos\\a.jpg");
#else
  EXPECT_EQ(absolute("/photos/a.jpg").native(), "/photos/a.jpg");
#endif
  // The path as given: no working folder is left to make it absolute with.
  EXPECT_EQ(testing::FileErrorMessage([&] { absolute("a.jpg"); }),
            "Cannot find the working folder for \"a.jpg\". No such file or directory");
}

}  // namespace
}  // namespace velquist
