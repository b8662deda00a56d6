// SPDX-License-Identifier: MIT
// What Windows adds to the ways a run can fail: files that other programs hold open without
// sharing them, read-only pages and names of devices. Each gives its message or log code, the
// run goes on, and nothing is lost: the earlier page stays whole and no temporary is left.
#include <windows.h>
// After windows.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "album/photo_reader.h"
#include "base/errors.h"
#include "platform/paths.h"
#include "platform/read_only_file.h"
#include "platform/text_file.h"
#include "platform/windows_support.h"
#include "tests/support/exif_builder.h"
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

// Another program's handle on a file, as an editor or a viewer holds it: `share` is what it
// lets others do meanwhile (0: nothing at all).
class HeldFile {
 public:
  HeldFile(const fs::path& path, DWORD share)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::string Photo() {
  const testing::Bytes bytes = testing::GpsPhoto(48.8566, 2.2945, "2019:05:01 12:00:00");
  return std::string(bytes.begin(), bytes.end());
}

TEST(WindowsFaults, PhotoHeldWithoutSharingFailsToOpenAndOneSharedIsRead) {
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  WriteFileBytes(path, Photo());
  {
    // A program that lets others read: the photo is read as ever.
    HeldFile viewer(path, FILE_SHARE_READ);
    ASSERT_TRUE(viewer.IsOpen());
    PhotoTexts texts;
    EXPECT_EQ(PhotoReader(path, texts), PhotoReadOk);
  }
  HeldFile editor(path, 0);
  ASSERT_TRUE(editor.IsOpen());
  PhotoTexts texts;
  EXPECT_EQ(PhotoReader(path, texts), PhotoOpenFailed);
  ReadOnlyFile file;
  std::error_code error;
  EXPECT_EQ(file.Open(path, error), ReadOnlyFile::OpenResult::CannotOpen);
  EXPECT_EQ(error, WindowsError(ERROR_SHARING_VIOLATION)) << error.message();
}

// The photo reader opens with every sharing right, so a program that opens the photo after
// it (to write, rename or delete it) is not refused while the run reads.
TEST(WindowsFaults, ReadingAPhotoLetsOtherProgramsWriteAndDeleteIt) {
  TempFolder dir;
  const fs::path path = dir.path() / "photo.jpg";
  WriteFileBytes(path, Photo());
  ReadOnlyFile file;
  std::error_code error;
  ASSERT_EQ(file.Open(path, error), ReadOnlyFile::OpenResult::Opened);
  HeldFile writer(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(writer.IsOpen()) << LastWindowsError().message();
  EXPECT_TRUE(DeleteFileW(path.c_str())) << LastWindowsError().message();
}

struct PageFault {
  const char* name;
  bool readOnly;  // the earlier page has the read-only attribute
  DWORD share;    // what another program holding the page lets others do; none: not held
  DWORD error;    // the Windows error in the message
};

class WindowsPageFaults : public ::testing::TestWithParam<PageFault> {};

TEST_P(WindowsPageFaults, PageThatCannotBeReplacedKeepsTheEarlierOneAndLeavesNoTemporary) {
  const PageFault& fault = GetParam();
  TempFolder dir;
  const fs::path page = dir.path() / "my_album.html";
  WriteFileBytes(page, "earlier page");
  if (fault.readOnly) {
    ASSERT_TRUE(SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  std::optional<HeldFile> holder;
  if (fault.share != DWORD(-1)) holder.emplace(page, fault.share);

  EXPECT_EQ(
      FileErrorMessage([&] { SaveTextFile(page, "new page", TextEncoding::Utf8); }),
      "Cannot create file \"" + PathText(page) + "\". " + WindowsError(fault.error).message());
  holder.reset();
  EXPECT_EQ(ReadFileBytes(page), "earlier page");
  EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"my_album.html"});
  SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WindowsPageFaults,
    ::testing::Values(PageFault{"ReadOnly", true, DWORD(-1), ERROR_ACCESS_DENIED},
                      // An editor that holds the page lets no one replace it.
                      PageFault{"HeldWithoutSharing", false, 0, ERROR_SHARING_VIOLATION},
                      PageFault{"HeldForReadingOnly", false, FILE_SHARE_READ,
                                ERROR_SHARING_VIOLATION}),
    [](const ::testing::TestParamInfo<PageFault>& row) { return std::string(row.param.name); });

// Devices are never opened as text files: the template given as NUL or CON gives a message,
// never an empty page or a wait for the keyboard.
TEST(WindowsFaults, DeviceNamesAreNoTextFiles) {
  TempFolder dir;
  for (const fs::path& path : {fs::path("NUL"), dir.path() / "CON", dir.path() / "com1.html"}) {
    SCOPED_TRACE(PathText(path));
    const std::string message = FileErrorMessage([&] { LoadTextFile(path); });
    EXPECT_TRUE(message.starts_with("Cannot open file \"")) << message;
    EXPECT_TRUE(message.ends_with("\". Not a regular file")) << message;
  }
}

// Paths past MAX_PATH: read and written whatever the system's long-path setting.
TEST(WindowsFaults, PathsLongerThan260CharactersWork) {
  TempFolder dir;
  fs::path folder = dir.path();
  for (int i = 0; i < 6; ++i) {
    folder /= std::string(50, static_cast<char>('a' + i));
    ASSERT_TRUE(CreateDirectoryW(SystemPath(folder).c_str(), nullptr));
  }
  const fs::path page = folder / "my_album.html";
  ASSERT_GT(page.native().size(), 300u);
  SaveTextFile(page, "long page", TextEncoding::Utf8);
  SaveTextFile(page, "longer page", TextEncoding::Utf8);
  EXPECT_EQ(LoadTextFile(page).lines, std::vector<std::string>{"longer page"});
  const fs::path photo = folder / "photo.jpg";
  SaveTextFile(photo, Photo(), TextEncoding::Utf8);
  PhotoTexts texts;
  EXPECT_EQ(PhotoReader(photo, texts), PhotoReadOk);
  // The temporary folder's removal goes through the system's short-path calls.
  DeleteFileW(SystemPath(page).c_str());
  DeleteFileW(SystemPath(photo).c_str());
  for (fs::path step = folder; step != dir.path(); step = step.parent_path()) {
    RemoveDirectoryW(SystemPath(step).c_str());
  }
}

}  // namespace
}  // namespace velquist
