// SPDX-License-Identifier: MIT
#include "app/selection/folder_photos.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/selection/folder_kinds.h"
#include "app/selection/name_patterns.h"
#include "base/errors.h"
#include "platform/paths.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFileBytes;

const std::vector<std::string> kPhotoPatterns = {"*.jpg", "*.jpeg", "*.raw", "*.tiff", "*.tif"};

// Windows hides a file by its attribute, not by its name; elsewhere there is no such attribute.
bool GiveHiddenAttribute([[maybe_unused]] const fs::path& file) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(file.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) != 0;
#else
  return false;
#endif
}

// A folder of photos, other files, hidden ones, sub-folders and links.
class FolderPhotosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.jpg", "A.JPG", "c.Jpeg", "d.raw", "e.tif", "f.TIFF", "notes.txt",
                             ".hidden.jpg", "._b.jpg", "jpg", "a.jpg.txt"}) {
      WriteFileBytes(Path(name), "x");
    }
#ifdef _WIN32
    // The hidden ones hidden as Windows hides files too, by their attribute.
    for (const char* name : {".hidden.jpg", "._b.jpg"}) {
      ASSERT_TRUE(GiveHiddenAttribute(Path(name)));
    }
#endif
    fs::create_directory(Path("sub.jpg"));
    WriteFileBytes(Path("sub.jpg/inner.jpg"), "x");
    fs::create_directory(Path("empty"));
    std::error_code noLinks;
    fs::create_symlink(Path("b.jpg"), Path("link.jpg"), noLinks);
    if (noLinks) {
      // Windows lets only a privileged user or developer mode make links: entries of the
      // kinds the links lead to stand in for them.
      WriteFileBytes(Path("link.jpg"), "x");
      fs::create_directory(Path("folder-link"));
      WriteFileBytes(Path("folder-link/inner.jpg"), "x");
      WriteFileBytes(Path("dangling.jpg"), "x");
      return;
    }
    fs::create_symlink(Path("sub.jpg"), Path("folder-link"));
    fs::create_symlink(Path("nowhere.jpg"), Path("dangling.jpg"));
  }

  fs::path Path(const std::string& name) const { return folder_.path() / name; }

  std::vector<fs::path> Paths(const std::vector<std::string>& names) const {
    std::vector<fs::path> paths;
    for (const std::string& name : names)
      paths.push_back(name.empty() ? folder_.path() : Path(name));
    return paths;
  }

  TempFolder folder_;
};

TEST_F(FolderPhotosTest, FolderStandsForItsShownFilesInByteOrder) {
  // A name in another script sorts after every ASCII one, in UTF-8 bytes as in UTF-16.
  const fs::path summer = folder_.path() / PathFromText("\xC3\xA9t\xC3\xA9.jpg");
  WriteFileBytes(summer, "x");
  // A link to a folder is a folder, whatever its name says.
  std::error_code noLink;
  fs::create_directory_symlink(Path("sub.jpg"), Path("folder-link.jpg"), noLink);
  // Links to files are listed like files; a dangling link too, as the dialog lists it.
  std::vector<fs::path> expected =
      Paths({"A.JPG", "b.jpg", "c.Jpeg", "d.raw", "dangling.jpg", "e.tif", "f.TIFF", "link.jpg"});
  expected.push_back(summer);
  EXPECT_EQ(FolderPhotos(folder_.path(), kPhotoPatterns), expected);
  EXPECT_EQ(FolderPhotos(folder_.path(), {"*.txt"}), Paths({"a.jpg.txt", "notes.txt"}));
  EXPECT_EQ(FolderPhotos(folder_.path(), {}), Paths({}));
  EXPECT_EQ(FolderPhotos(Path("empty"), kPhotoPatterns), Paths({}));
}

// The files that the open dialog hides are left out: on Windows those with the hidden
// attribute, whatever their names; elsewhere those whose names begin with a dot.
TEST_F(FolderPhotosTest, LeavesOutTheFilesThatTheDialogHides) {
  const struct {
    const char* name;
    bool hiddenAttribute;  // only Windows has it
  } rows[] = {
      {"plain.jpg", false}, {".dotted.jpg", false},           {"._shadow.jpg", false},
#ifdef _WIN32
      {"marked.jpg", true}, {".dotted-and-marked.jpg", true},
#endif
  };
  const fs::path folder = Path("mixed");
  fs::create_directory(folder);
  for (const auto& row : rows) {
    WriteFileBytes(folder / row.name, "x");
    if (row.hiddenAttribute) {
      ASSERT_TRUE(GiveHiddenAttribute(folder / row.name)) << row.name;
    }
  }
  const std::vector<fs::path> photos = FolderPhotos(folder, kPhotoPatterns);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path file = folder / row.name;
#ifdef _WIN32
    // By the attribute the system reports, not by the name: wine, unless told otherwise, gives
    // dot-named files the attribute itself, as Windows does not.
    const bool hidden = (GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    ASSERT_TRUE(hidden || !row.hiddenAttribute);
#else
    const bool hidden = std::string_view(row.name).starts_with('.');
#endif
    const bool taken = std::find(photos.begin(), photos.end(), file) != photos.end();
    EXPECT_EQ(taken, !hidden);
  }
}

TEST_F(FolderPhotosTest, FolderThatCannotBeListedIsAFileError) {
  const struct {
    const char* name;
    std::string reason;  // empty: the system's own, which is not the same on every Windows
  } rows[] = {
      {"missing", testing::NoSuchFolder()},
#ifdef _WIN32
      {"b.jpg", ""},
#else
      {"b.jpg", "Not a directory"},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string message =
        testing::FileErrorMessage([&] { FolderPhotos(Path(row.name), kPhotoPatterns); });
    const std::string form = "Cannot list folder \"" + PathText(Path(row.name)) + "\". ";
    if (row.reason.empty()) {
      EXPECT_TRUE(message.starts_with(form) && message.size() > form.size()) << message;
    } else {
      EXPECT_EQ(message, form + row.reason);
    }
  }
}

TEST_F(FolderPhotosTest, ExpandsEachFolderInPlace) {
  const struct {
    const char* name;
    std::vector<std::string> given;
    std::vector<std::string> expanded;
  } rows[] = {
      {"files stay as given, in their order",
       {"notes.txt", "b.jpg", "missing.jpg"},
       {"notes.txt", "b.jpg", "missing.jpg"}},
      {"a folder between files",
       {"b.jpg", "sub.jpg", "A.JPG"},
       {"b.jpg", "sub.jpg/inner.jpg", "A.JPG"}},
      {"a link to a folder is a folder", {"folder-link"}, {"folder-link/inner.jpg"}},
      {"an empty folder stands for nothing", {"empty", "d.raw"}, {"d.raw"}},
      {"the same folder twice", {"sub.jpg", "sub.jpg"}, {"sub.jpg/inner.jpg", "sub.jpg/inner.jpg"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExpandFolders(Paths(row.given), kPhotoPatterns), Paths(row.expanded));
  }
}

// A run of many paths in one folder is told apart by one listing of it: the answers must be
// those of a look-up of each path, links and missing names included.
TEST_F(FolderPhotosTest, ManyPathsOfOneFolderAreToldApartAsOneByOne) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    names.push_back("IMG_" + std::to_string(1000 + i) + ".jpg");
    WriteFileBytes(Path(names.back()), "x");
  }
#ifdef _WIN32
  WriteFileBytes(Path("pipe.jpg"), "x");  // Windows has no FIFO in a folder
#else
  ASSERT_EQ(::mkfifo(Path("pipe.jpg").c_str(), 0600), 0);
#endif
  for (const char* other :
       {"sub.jpg", "folder-link", "link.jpg", "dangling.jpg", "missing.jpg", "empty", "pipe.jpg"}) {
    names.insert(names.begin() + 50, other);
  }
  const std::vector<fs::path> paths = Paths(names);
  const std::vector<bool> folders = WhichAreFolders(paths);
  ASSERT_EQ(folders.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(folders[i], fs::is_directory(paths[i])) << paths[i];
  }
  EXPECT_EQ(std::count(folders.begin(), folders.end(), true), 3);
}

TEST(NamePatternsTest, SelectedEntryOfTheDialogFilter) {
  const std::string filter = "Photos|*.jpg;*.jpeg|Texts|*.txt;;|All files|*";
  const struct {
    int index;
    std::vector<std::string> patterns;
  } rows[] = {
      {1, {"*.jpg", "*.jpeg"}},  {2, {"*.txt"}}, {3, {"*"}}, {4, {}}, {0, {"*.jpg", "*.jpeg"}},
      {-5, {"*.jpg", "*.jpeg"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(SelectedPatterns({"Open", filter, row.index}), row.patterns);
  }
  EXPECT_EQ(SelectedPatterns({"Open", "", 1}), std::vector<std::string>{});
  EXPECT_EQ(SelectedPatterns({"Open", "Photos", 1}), std::vector<std::string>{});
}

TEST(NamePatternsTest, MatchesAsTheDialogDoesInAnyLetterCase) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } rows[] = {
      {"a.jpg", "*.jpg", true},
      {"IMG_0001.JPG", "*.jpg", true},
      {"b.Jpeg", "*.jpeg", true},
      {"a.jpg.txt", "*.jpg", false},
      {"jpg", "*.jpg", false},
      {".jpg", "*.jpg", true},
      {"a.tifff", "*.tiff", false},
      {"a.b.jpg", "*.jpg", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"anything", "*", true},
      {"", "*", true},
      {"", "?", false},
      {"a", "", false},
      {"aXbXc", "a*b*c", true},
      {"aXbX", "a*b*c", false},
      {"x.JPG", "X.jpg", true},
      {"caf\xC3\xA9.jpg", "caf?.jpg", false},
      {"caf\xC3\xA9.jpg", "caf??.jpg", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " ~ " + row.pattern);
    EXPECT_EQ(MatchesPattern(row.name, row.pattern), row.matches);
  }
}

}  // namespace
}  // namespace velquist
