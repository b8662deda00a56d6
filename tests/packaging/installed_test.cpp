// SPDX-License-Identifier: MIT
// The installed velquist.exe given a selection of photos the two ways Explorer gives it: the
// DropTarget object, created through the installer's registration and given every photo in
// one drop, and the program started once per photo. Either way one window makes one album of
// them all; instances started with other options make theirs apart. Run by installer_test.sh
// between the silent install and the uninstall, with VELQUIST_INSTALL_DIR naming the install
// folder.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/build_settings.h"
#include "app/win32/control_ids.h"
#include "platform/paths.h"
#include "platform/windows_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"
#include "tests/support/windows_process.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RunningProgram;
using testing::SourceDir;
using testing::TempFolder;

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 120s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(50);
  }
  return true;
}

fs::path InstallDir() {
  const wchar_t* folder = _wgetenv(L"VELQUIST_INSTALL_DIR");
  return folder != nullptr ? fs::path(folder) : fs::path();
}

// The eight example photos in a folder of the test's own, their names in name order.
class Photos {
 public:
  Photos() {
    for (const auto& entry : fs::directory_iterator(SourceDir() / "examples")) {
      if (entry.path().extension() != ".jpg") continue;
      fs::copy_file(entry.path(), folder_.path() / entry.path().filename());
      names_.push_back(PathText(entry.path().filename()));
    }
    std::sort(names_.begin(), names_.end());
  }
  const fs::path& folder() const { return folder_.path(); }
  const std::vector<std::string>& names() const { return names_; }
  fs::path Page() const { return folder() / "my_album.html"; }

 private:
  TempFolder folder_;
  std::vector<std::string> names_;
};

// Every main window of Velquist on the screen, whichever process shows it.
std::vector<HWND> Windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM list) {
        wchar_t name[64];
        if (GetClassNameW(window, name, 64) > 0 && std::wstring(name) == win32::FormClassName &&
            IsWindowVisible(window)) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND OnPanel(HWND form, int id) { return GetDlgItem(GetDlgItem(form, win32::Panel1Id), id); }

std::string LogOf(HWND form) {
  HWND memo = OnPanel(form, win32::Memo1Id);
  DWORD_PTR length = 0;
  SendMessageTimeoutW(memo, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10'000, &length);
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(memo, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 10'000, &got);
  text.resize(std::min<std::size_t>(got, text.size()));
  return Utf8FromWide(text);
}

// The photos the run read, in its order: the names of its "file_N: NAME" lines.
std::vector<std::string> PhotosRead(const std::string& log) {
  std::vector<std::string> names;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(": ");
    if (line.rfind("file_", 0) == 0 && colon != std::string::npos) {
      names.push_back(line.substr(colon + 2));
    }
  }
  return names;
}

// Waits for `count` windows, each with its run over, and for `pages`; the windows found.
std::vector<HWND> WaitForAlbums(std::size_t count, const std::vector<fs::path>& pages) {
  std::vector<HWND> windows;
  const bool done = WaitUntil([&] {
    windows = Windows();
    if (windows.size() != count) return false;
    for (HWND form : windows) {
      if (!IsWindowEnabled(OnPanel(form, win32::Button1Id))) return false;
    }
    return std::all_of(pages.begin(), pages.end(), [](const fs::path& p) { return fs::exists(p); });
  });
  EXPECT_TRUE(done) << Windows().size() << " windows";
  // Any other window would have come by now: every instance has handed over or shown its own.
  Sleep(1000);
  EXPECT_EQ(Windows().size(), count);
  return done ? windows : std::vector<HWND>();
}

// Chooses Exit in the window and waits for its program to end.
void Exit(HWND form) {
  DWORD process = 0;
  GetWindowThreadProcessId(form, &process);
  HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
  PostMessageW(form, WM_COMMAND, MAKEWPARAM(win32::Exit1Command, 0), 0);
  if (handle != nullptr) {
    EXPECT_EQ(WaitForSingleObject(handle, 30'000), WAIT_OBJECT_0);
    CloseHandle(handle);
  }
}

// The one window's album of `photos`: its run over, its log naming every photo once in name
// order and the page beside them. The window is closed after.
void ExpectOneAlbumInOneWindow(const Photos& photos) {
  const std::vector<HWND> windows = WaitForAlbums(1, {photos.Page()});
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(PhotosRead(LogOf(windows.front())), photos.names()) << LogOf(windows.front());
  Exit(windows.front());
}

TEST(InstalledVelquist, StartedOncePerPhotoMakesOneAlbumInOneWindow) {
  ASSERT_FALSE(InstallDir().empty());
  Photos photos;
  // Started as a script or Explorer starts a command-line verb, not in name order, each
  // instance a moment after the one before, all within a second.
  std::vector<std::string> order = photos.names();
  std::rotate(order.begin(), order.begin() + 3, order.end());
  std::vector<std::unique_ptr<RunningProgram>> instances;
  for (const std::string& name : order) {
    instances.push_back(std::make_unique<RunningProgram>(
        InstallDir() / "velquist.exe",
        std::vector<std::string>{"--no-open", PathText(photos.folder() / PathFromText(name))},
        photos.folder()));
    Sleep(100);
  }
  ExpectOneAlbumInOneWindow(photos);
  // Each of the others handed its photo over and ended.
  for (const auto& instance : instances) EXPECT_EQ(instance->WaitForExit(30'000), 0u);
}

TEST(InstalledVelquist, InstancesWithOtherOptionsMakeAnAlbumOfTheirOwn) {
  ASSERT_FALSE(InstallDir().empty());
  Photos plain;
  Photos withTemplate;
  const std::vector<std::string> names(plain.names().begin(), plain.names().begin() + 4);
  const std::string templateFile = PathText(InstallDir() / "templates" / "template.html");
  std::vector<std::unique_ptr<RunningProgram>> instances;
  for (const std::string& name : names) {
    instances.push_back(std::make_unique<RunningProgram>(
        InstallDir() / "velquist.exe",
        std::vector<std::string>{"--no-open", PathText(plain.folder() / PathFromText(name))},
        plain.folder()));
    Sleep(100);
    instances.push_back(std::make_unique<RunningProgram>(
        InstallDir() / "velquist.exe",
        std::vector<std::string>{"--no-open", "--template", templateFile,
                                 PathText(withTemplate.folder() / PathFromText(name))},
        withTemplate.folder()));
    Sleep(100);
  }
  const std::vector<HWND> windows = WaitForAlbums(2, {plain.Page(), withTemplate.Page()});
  for (HWND form : windows) {
    EXPECT_EQ(PhotosRead(LogOf(form)), names) << LogOf(form);
    Exit(form);
  }
}

// The visible message boxes of Velquist's windows whose text begins with `text`.
std::vector<HWND> MessageBoxes(const std::wstring& text) {
  struct Search {
    std::wstring text;
    std::vector<HWND> found;
  } search{text, {}};
  EnumWindows(
      [](HWND window, LPARAM data) {
        wchar_t name[16];
        if (GetClassNameW(window, name, 16) == 0 || std::wstring(name) != L"#32770" ||
            !IsWindowVisible(window)) {
          return TRUE;
        }
        EnumChildWindows(
            window,
            [](HWND child, LPARAM searched) {
              auto* s = reinterpret_cast<Search*>(searched);
              wchar_t line[256] = L"";
              GetWindowTextW(child, line, 256);
              if (std::wstring(line).rfind(s->text, 0) == 0) {
                s->found.push_back(GetAncestor(child, GA_ROOT));
                return FALSE;
              }
              return TRUE;
            },
            data);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(InstalledVelquist, OverAThousandGatheredPhotosAreRefusedOnceAndAnInstanceWaitsForTheRun) {
  ASSERT_FALSE(InstallDir().empty());
  // Two folders of 504 photos: neither is over the limit, the two gathered are. The limit is
  // told before any photo is read, so their bytes do not matter.
  TempFolder folders[2];
  for (TempFolder& folder : folders) {
    for (int i = 0; i < 504; ++i) {
      std::FILE* file = _wfopen((folder.path() / (std::to_wstring(i) + L".jpg")).c_str(), L"wb");
      ASSERT_NE(file, nullptr);
      std::fclose(file);
    }
  }
  RunningProgram first(InstallDir() / "velquist.exe", {"--no-open", PathText(folders[0].path())},
                       folders[0].path());
  Sleep(100);
  RunningProgram second(InstallDir() / "velquist.exe", {"--no-open", PathText(folders[1].path())},
                        folders[1].path());
  const std::wstring limit = L"You select too many files!";
  ASSERT_TRUE(WaitUntil([&] { return !MessageBoxes(limit).empty(); }))
      << "no limit message; " << Windows().size() << " windows";
  EXPECT_EQ(second.WaitForExit(30'000), 0u) << "the second instance handed its folder over";

  // The run waits on its message box: an instance started now finds the window busy, and
  // neither hands its photo to that run nor shows a window of its own while it goes on.
  Photos late;
  RunningProgram third(InstallDir() / "velquist.exe",
                       {"--no-open", PathText(late.folder() / PathFromText(late.names()[0]))},
                       late.folder());
  Sleep(3000);
  EXPECT_EQ(MessageBoxes(limit).size(), 1u);
  EXPECT_EQ(Windows().size(), 1u);
  EXPECT_FALSE(third.WaitForExit(0).has_value()) << "the third instance did not wait";
  const std::vector<HWND> boxes = MessageBoxes(limit);
  ASSERT_EQ(boxes.size(), 1u);
  const HWND busy = Windows().front();
  PostMessageW(boxes.front(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(boxes.front(), IDOK)));

  // After the run, the waiting instance makes its own album, in its own window.
  const std::vector<HWND> windows = WaitForAlbums(2, {late.Page()});
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(MessageBoxes(limit).empty());
  const HWND after = windows[0] == busy ? windows[1] : windows[0];
  EXPECT_EQ(PhotosRead(LogOf(after)), std::vector<std::string>{late.names()[0]});
  Exit(after);
  Exit(busy);
}

// What Explorer hands a DropTarget: the shell's data object of the selected items.
IDataObject* SelectionOf(const fs::path& folder, const std::vector<std::string>& names) {
  IShellFolder* desktop = nullptr;
  IShellFolder* shellFolder = nullptr;
  PIDLIST_ABSOLUTE folderId = nullptr;
  IDataObject* data = nullptr;
  if (SUCCEEDED(SHGetDesktopFolder(&desktop)) &&
      SUCCEEDED(SHParseDisplayName(folder.c_str(), nullptr, &folderId, 0, nullptr)) &&
      SUCCEEDED(desktop->BindToObject(folderId, nullptr, IID_IShellFolder,
                                      reinterpret_cast<void**>(&shellFolder)))) {
    std::vector<PITEMID_CHILD> items;
    for (const std::string& name : names) {
      std::wstring wide = WideFromUtf8(name);
      PIDLIST_RELATIVE item = nullptr;
      if (SUCCEEDED(shellFolder->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &item,
                                                  nullptr))) {
        items.push_back(static_cast<PITEMID_CHILD>(item));
      }
    }
    if (items.size() == names.size()) {
      shellFolder->GetUIObjectOf(nullptr, static_cast<UINT>(items.size()),
                                 const_cast<PCUITEMID_CHILD_ARRAY>(items.data()), IID_IDataObject,
                                 nullptr, reinterpret_cast<void**>(&data));
    }
    for (PITEMID_CHILD item : items) CoTaskMemFree(item);
  }
  if (shellFolder != nullptr) shellFolder->Release();
  if (folderId != nullptr) CoTaskMemFree(folderId);
  if (desktop != nullptr) desktop->Release();
  return data;
}

TEST(InstalledVelquist, DropTargetMakesOneAlbumOfTheWholeSelection) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    Photos photos;
    CLSID id{};
    ASSERT_EQ(CLSIDFromString(WideFromUtf8(DropTargetClassId).c_str(), &id), S_OK);
    IDropTarget* target = nullptr;
    const HRESULT created = CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDropTarget,
                                             reinterpret_cast<void**>(&target));
    ASSERT_EQ(created, S_OK) << "CoCreateInstance of the installed DropTarget";
    std::vector<std::string> selection = photos.names();
    std::rotate(selection.begin(), selection.begin() + 5, selection.end());
    IDataObject* data = SelectionOf(photos.folder(), selection);
    ASSERT_NE(data, nullptr);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(data, MK_LBUTTON, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(target->Drop(data, 0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    data->Release();
    target->Release();
    ExpectOneAlbumInOneWindow(photos);
  }
  CoUninitialize();
}

}  // namespace
}  // namespace velquist
