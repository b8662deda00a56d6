// SPDX-License-Identifier: MIT
// velquist.exe as a person meets it, driven from outside: each test starts the program from a
// folder of its own, finds the window and its controls by class and identifier, reads them
// back, and works Add Photos through its menu command and the open dialog, with names typed
// into the dialog and confirmed. Runs under wine with a display of its own.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/build_settings.h"
#include "app/form_design.h"
#include "app/win32/Unit1.h"
#include "app/win32/control_ids.h"
#include "platform/paths.h"
#include "platform/windows_support.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"
#include "tests/support/windows_process.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace win32;
using testing::BinDir;
using testing::RunningProgram;
using testing::SourceDir;
using testing::TempFolder;

// What the log says after a run, line by line: the run's lines without the line breaks.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in{std::string(text)};
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Sleep(50);
  }
  return true;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256];
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

// The text of a window of another process: WM_GETTEXT is copied across by the system.
std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10'000, &length) == 0) {
    return "<no answer>";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 10'000, &got);
  text.resize(std::min<std::size_t>(got, text.size()));
  return Utf8FromWide(text);
}

void SetText(HWND window, const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                      SMTO_ABORTIFHUNG, 10'000, &ignored);
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

// What a window holds, for a failure's message.
std::string Describe(HWND window) {
  std::string description;
  for (HWND child : Children(window)) {
    description += Utf8FromWide(ClassOf(child)) + " id=" + std::to_string(GetDlgCtrlID(child)) +
                   (IsWindowVisible(child) ? " visible" : "") + " text=\"" + TextOf(child) + "\"\n";
  }
  return description;
}

// A control's place in the client area of `parent`.
RECT RectIn(HWND control, HWND parent) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

struct Rect {
  long left, top, width, height;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

Rect ToRect(const RECT& r) { return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// The program's folder as the user has it: velquist.exe with the data files beside it, copied
// from the build, each of which a test may take away or change.
class ProgramFolder {
 public:
  ProgramFolder() {
    const fs::path bin = BinDir();
    fs::copy_file(bin / "velquist.exe", path() / "velquist.exe");
    fs::copy_file(bin / "velquist-cli.exe", path() / "velquist-cli.exe");
    fs::copy(bin / "templates", path() / "templates", fs::copy_options::recursive);
    fs::copy(bin / "ini", path() / "ini", fs::copy_options::recursive);
    fs::copy_file(bin / "readme.txt", path() / "readme.txt");
  }
  const fs::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// velquist.exe started from `folder`; it is made to exit when the test is done.
class Velquist {
 public:
  explicit Velquist(const fs::path& folder, std::vector<std::string> arguments = {"--no-open"})
      : program_(folder / "velquist.exe", arguments, folder) {}

  ~Velquist() {
    if (form_ != nullptr) PostMessageW(form_, WM_COMMAND, MAKEWPARAM(Exit1Command, 0), 0);
  }

  // A top-level window of the program that `accept` takes, or none.
  template <class Accept>
  HWND FindWindowNow(Accept accept) {
    struct Search {
      DWORD process;
      Accept* accept;
      HWND found;
    } search{program_.Id(), &accept, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD process = 0;
          GetWindowThreadProcessId(window, &process);
          if (process != s->process || !(*s->accept)(window)) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // The same, waiting for one to come.
  template <class Accept>
  HWND WaitForWindow(Accept accept) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowNow(accept)) != nullptr; });
    return found;
  }

  HWND Form() {
    if (form_ == nullptr) {
      form_ =
          WaitForWindow([](HWND w) { return ClassOf(w) == FormClassName && IsWindowVisible(w); });
    }
    return form_;
  }

  // A visible dialog (a message box, the open dialog) with the caption `title`.
  HWND Dialog(std::string_view title) {
    return WaitForWindow([title](HWND w) {
      return ClassOf(w) == L"#32770" && IsWindowVisible(w) && TextOf(w) == title;
    });
  }

  // Whether the main window is on the screen yet.
  bool FormVisible() {
    HWND form = FindWindowNow([](HWND w) { return ClassOf(w) == FormClassName; });
    return form != nullptr && IsWindowVisible(form);
  }

  HWND Panel() { return GetDlgItem(Form(), Panel1Id); }
  HWND OnPanel(int id) { return GetDlgItem(Panel(), id); }
  HWND Memo() { return OnPanel(Memo1Id); }
  HWND Button() { return OnPanel(Button1Id); }

  void Command(int command) { PostMessageW(Form(), WM_COMMAND, MAKEWPARAM(command, 0), 0); }

  // Chooses Exit and waits for the program to end.
  std::optional<DWORD> Exit() {
    Command(Exit1Command);
    form_ = nullptr;
    return program_.WaitForExit(30'000);
  }

  // After Add Photos: waits until the run is over.
  bool WaitForRunEnd() {
    return WaitUntil([this] { return IsWindowEnabled(Button()) != FALSE; });
  }

  RunningProgram& Program() { return program_; }

 private:
  RunningProgram program_;
  HWND form_ = nullptr;
};

// The text of a message box: its longest static text (the icon is a static without one).
std::string MessageBoxText(HWND box) {
  std::string text;
  for (HWND child : Children(box)) {
    if (ClassOf(child) != L"Static") continue;
    const std::string candidate = TextOf(child);
    if (candidate.size() > text.size()) text = candidate;
  }
  return text;
}

void PressButton(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The open dialog's file name box: the edit control that has the focus when it opens.
HWND FileNameBox(HWND dialog) {
  HWND box = nullptr;
  WaitUntil([&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return false;
    if (info.hwndFocus == nullptr || ClassOf(info.hwndFocus) != L"Edit") return false;
    box = info.hwndFocus;
    return true;
  });
  return box;
}

// Types the photos into the dialog's name box, each by its full path and quoted, and
// confirms the pick.
void PickInDialog(HWND dialog, const fs::path& folder, const std::vector<std::string>& names) {
  HWND box = FileNameBox(dialog);
  ASSERT_NE(box, nullptr) << "no file name box in the open dialog:\n" << Describe(dialog);
  std::string typed;
  for (const std::string& name : names) {
    typed += (typed.empty() ? "\"" : " \"") + PathText(folder / PathFromText(name)) + "\"";
  }
  SetText(box, typed);
  PressButton(dialog, IDOK);
}

constexpr char OpenDialogTitle[] = "Open photos files:";

std::vector<std::string> ExamplePhotos() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(SourceDir() / "examples")) {
    if (entry.path().extension() == ".jpg") names.push_back(PathText(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  // Not in name order, so that the page shows the run's own ordering.
  std::rotate(names.begin(), names.begin() + 3, names.end());
  return names;
}

void CopyExamples(const fs::path& into) {
  for (const std::string& name : ExamplePhotos()) {
    fs::copy_file(SourceDir() / "examples" / PathFromText(name), into / PathFromText(name));
  }
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(Win32Window, ShowsTheDesignedWindow) {
  ProgramFolder program;
  testing::WriteFileBytes(program.path() / "ini" / "t.txt", "Label one\r\nsecond line\r\n");
  Velquist velquist(program.path());
  HWND form = velquist.Form();
  ASSERT_NE(form, nullptr);

  EXPECT_EQ(TextOf(form), "Velquist Label one");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE));
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "no maximise";
  EXPECT_FALSE(style & WS_THICKFRAME) << "a fixed border";

  // Sizes at the window's density, from the design's 96 dpi.
  const int dpi = static_cast<int>(GetDpiForWindow(form));
  const auto scaled = [dpi](const DesignRect& r) {
    return Rect{MulDiv(r.left, dpi, 96), MulDiv(r.top, dpi, 96), MulDiv(r.width, dpi, 96),
                MulDiv(r.height, dpi, 96)};
  };
  RECT client{};
  GetClientRect(form, &client);
  EXPECT_EQ(ToRect(client), scaled({0, 0, ClientWidth, ClientHeight}));

  struct Part {
    const char* name;
    HWND window;
    HWND parent;
    std::wstring windowClass;
    DesignRect rect;
  };
  const Part parts[] = {
      {"Panel1", velquist.Panel(), form, PanelClassName, {0, 0, ClientWidth, PanelHeight}},
      {"Memo1", velquist.Memo(), velquist.Panel(), L"Edit", Memo1Rect},
      {"Button1", velquist.Button(), velquist.Panel(), L"Button", Button1Rect},
      {"StatusBar1",
       GetDlgItem(form, StatusBar1Id),
       form,
       STATUSCLASSNAMEW,
       {0, PanelHeight, ClientWidth, StatusBarHeight}},
  };
  for (const Part& part : parts) {
    SCOPED_TRACE(part.name);
    ASSERT_NE(part.window, nullptr);
    EXPECT_EQ(ClassOf(part.window), part.windowClass);
    EXPECT_EQ(ToRect(RectIn(part.window, part.parent)), scaled(part.rect));
    EXPECT_TRUE(IsWindowVisible(part.window));
  }

  EXPECT_EQ(TextOf(velquist.Button()), "Add Photos");
  EXPECT_EQ(
      TextOf(GetDlgItem(form, StatusBar1Id)),
      std::string(ProductWebAddress).substr(0, std::string_view(ProductWebAddress).size() - 1));
  EXPECT_EQ(TextOf(velquist.Memo()), "[log window]\r\n");

  // The log: read-only, several lines, wrapped (no sideways scrolling), a vertical scroll bar.
  const auto memoStyle = static_cast<DWORD>(GetWindowLongPtrW(velquist.Memo(), GWL_STYLE));
  EXPECT_TRUE(memoStyle & ES_READONLY);
  EXPECT_TRUE(memoStyle & ES_MULTILINE);
  EXPECT_TRUE(memoStyle & WS_VSCROLL);
  EXPECT_FALSE(memoStyle & WS_HSCROLL);
  EXPECT_FALSE(memoStyle & ES_AUTOHSCROLL);
  EXPECT_FALSE(memoStyle & WS_BORDER);
  // Tab goes from the log to the button.
  EXPECT_EQ(GetNextDlgTabItem(form, velquist.Memo(), FALSE), velquist.Button());
  EXPECT_EQ(GetNextDlgTabItem(form, velquist.Button(), FALSE), velquist.Memo());

  EXPECT_EQ(velquist.Exit(), DWORD{0});
}

// Menus cannot be read from another process under wine, so the menu is checked on a window
// made in this one, from the same code.
TEST(Win32Window, HasTheDesignedMenu) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  ProgramFolder program;
  TForm1 form(program.path());
  // The menu, captions with their access keys and the commands behind them.
  HMENU menu = GetMenu(form.Form1);
  ASSERT_NE(menu, nullptr);
  const auto caption = [](HMENU m, UINT position) {
    wchar_t text[128]{};
    GetMenuStringW(m, position, text, 128, MF_BYPOSITION);
    return Utf8FromWide(text);
  };
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(caption(menu, 0), "&File");
  EXPECT_EQ(caption(menu, 1), "&Help");
  struct Item {
    int menu;
    UINT position;
    const char* caption;  // nullptr: a separator
    int command;
  };
  const Item items[] = {
      {0, 0, "&Add Photos...", AddPhotos1Command},
      {0, 1, "Add &Track...", AddTrack1Command},
      {0, 2, nullptr, 0},
      {0, 3, "E&xit", Exit1Command},
      {1, 0, "&Readme", Readme1Command},
      {1, 1, nullptr, 0},
      {1, 2, "Home&page", Homepage1Command},
      {1, 3, nullptr, 0},
      {1, 4, "&Online Help", OnlineHelp1Command},
  };
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 5);
  for (const Item& item : items) {
    HMENU sub = GetSubMenu(menu, item.menu);
    SCOPED_TRACE(std::to_string(item.menu) + "/" + std::to_string(item.position));
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID;
    ASSERT_TRUE(GetMenuItemInfoW(sub, item.position, TRUE, &info));
    if (item.caption == nullptr) {
      EXPECT_TRUE(info.fType & MFT_SEPARATOR);
    } else {
      EXPECT_EQ(caption(sub, item.position), item.caption);
      EXPECT_EQ(static_cast<int>(info.wID), item.command);
    }
  }
}

// A drop from Explorer, made in this process (a drop's memory belongs to the receiver): the
// folder dropped stands for the photos in it, read as if picked in the dialog.
TEST(Win32Window, DroppedFolderIsReadAsIfPicked) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  ProgramFolder program;
  TempFolder photos;
  CopyExamples(photos.path());
  TForm1 form(program.path());
  Options options;
  options.open = false;
  form.ShowAndImport(options);

  // DROPFILES, then the names, each ended by a zero, and one more zero.
  const std::wstring names = photos.path().native() + L'\0' + L'\0';
  const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL drop = GlobalAlloc(GHND, size);
  ASSERT_NE(drop, nullptr);
  auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(drop);
  PostMessageW(form.Form1, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);

  // The window's own message loop, woken by a timer so that the wait can end.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int exitCode = 0;
  while (!fs::exists(photos.path() / "my_album.html") || !IsWindowEnabled(form.Button1)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << TextOf(form.Memo1);
    ASSERT_TRUE(form.PumpMessage(exitCode));
  }
  KillTimer(nullptr, timer);
  const std::vector<std::string> log = Lines(TextOf(form.Memo1));
  // A folder's photos come in name order.
  std::vector<std::string> examples = ExamplePhotos();
  std::sort(examples.begin(), examples.end());
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const std::string line = "file_" + std::to_string(i + 1) + ": " + examples[i];
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
  }
}

// Closed from its title bar, the window is destroyed at once and the loop ends; the form, which
// lives on until its scope ends, must not destroy that handle again then: Windows may by then
// have given it to another window.
TEST(Win32Window, ClosedWindowIsForgottenBeforeTheFormEnds) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  ProgramFolder program;
  auto form = std::make_unique<TForm1>(program.path());
  Options options;
  options.open = false;
  form->ShowAndImport(options);
  const HWND window = form->Form1;
  ASSERT_TRUE(IsWindow(window));

  PostMessageW(window, WM_CLOSE, 0, 0);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int exitCode = -1;
  while (form->PumpMessage(exitCode)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no end of the loop";
  }
  KillTimer(nullptr, timer);
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(form->Form1, nullptr) << "the destroyed window's handle is kept";

  SetLastError(ERROR_SUCCESS);
  form.reset();
  EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS}) << "the form's end called on a dead window";
}

TEST(Win32Window, AddPhotosWritesThePageAndTheLogOfTheCommandLine) {
  ProgramFolder program;
  TempFolder cliPhotos;
  TempFolder windowPhotos;
  CopyExamples(cliPhotos.path());
  CopyExamples(windowPhotos.path());
  std::vector<std::string> arguments{"--no-open"};
  for (const std::string& name : ExamplePhotos()) arguments.push_back(name);
  const testing::ProcessOutcome cli =
      testing::RunProgram(program.path() / "velquist-cli.exe", arguments, cliPhotos.path());

  Velquist velquist(program.path());
  velquist.Command(AddPhotos1Command);
  HWND dialog = velquist.Dialog(OpenDialogTitle);
  ASSERT_NE(dialog, nullptr) << "no open dialog";
  PickInDialog(dialog, windowPhotos.path(), ExamplePhotos());
  ASSERT_TRUE(velquist.WaitForRunEnd());

  ASSERT_EQ(cli.status, 0) << cli.err;
  const std::vector<std::string> cliLog =
      Lines(ReplaceAll(cli.out, PathText(cliPhotos.path()), "{dir}"));
  const std::vector<std::string> windowLog =
      Lines(ReplaceAll(TextOf(velquist.Memo()), PathText(windowPhotos.path()), "{dir}"));
  EXPECT_EQ(windowLog, cliLog);
  ASSERT_FALSE(windowLog.empty());
  EXPECT_EQ(windowLog.front(), "Beginning to parse exif information of photos...");
  EXPECT_EQ(windowLog.back(), "The album html file was saved as {dir}\\my_album.html");
  EXPECT_EQ(testing::ReadFileBytes(windowPhotos.path() / "my_album.html"),
            testing::ReadFileBytes(cliPhotos.path() / "my_album.html"));

  EXPECT_EQ(velquist.Exit(), DWORD{0});
}

TEST(Win32Window, CancellingTheDialogLeavesAnEmptyLogAndNoPage) {
  ProgramFolder program;
  TempFolder photos;
  CopyExamples(photos.path());
  Velquist velquist(program.path());
  // From the button this time.
  PostMessageW(velquist.Button(), BM_CLICK, 0, 0);
  HWND dialog = velquist.Dialog(OpenDialogTitle);
  ASSERT_NE(dialog, nullptr) << "no open dialog";
  PressButton(dialog, IDCANCEL);
  ASSERT_TRUE(velquist.WaitForRunEnd());
  EXPECT_EQ(TextOf(velquist.Memo()), "");
  EXPECT_FALSE(fs::exists(photos.path() / "my_album.html"));
  EXPECT_EQ(velquist.Exit(), DWORD{0});
}

// The dialog hands over any number of picks: 1000 are all read, and the log (whose edit
// control holds 32K characters unless told otherwise) takes every line of them; one more
// gives the limit message and nothing else happens.
TEST(Win32Window, AThousandPicksAreReadAndOneMoreIsTooMany) {
  ProgramFolder program;
  TempFolder photos;
  std::vector<std::string> names;
  for (int i = 1; i <= 1001; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%04d.jpg", i);
    names.emplace_back(name);
    // Not photos at all: each costs the run next to nothing and still logs three lines.
    testing::WriteFileBytes(photos.path() / name, "not a photo");
  }
  Velquist velquist(program.path());

  velquist.Command(AddPhotos1Command);
  HWND dialog = velquist.Dialog(OpenDialogTitle);
  ASSERT_NE(dialog, nullptr);
  PickInDialog(dialog, photos.path(), names);
  HWND box = velquist.Dialog("Velquist");
  ASSERT_NE(box, nullptr) << "no limit message";
  EXPECT_EQ(MessageBoxText(box), "You select too many files! The max files count is 1000.");
  PressButton(box, IDOK);
  ASSERT_TRUE(velquist.WaitForRunEnd());
  EXPECT_EQ(Lines(TextOf(velquist.Memo())),
            (std::vector<std::string>{"Beginning to parse exif information of photos...",
                                      std::string(64, '-'), ""}));

  names.pop_back();
  std::vector<std::string> arguments{"--no-open"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const testing::ProcessOutcome cli =
      testing::RunProgram(program.path() / "velquist-cli.exe", arguments, photos.path());
  velquist.Command(AddPhotos1Command);
  dialog = velquist.Dialog(OpenDialogTitle);
  ASSERT_NE(dialog, nullptr);
  PickInDialog(dialog, photos.path(), names);
  ASSERT_TRUE(velquist.WaitForRunEnd());
  const std::vector<std::string> log = Lines(TextOf(velquist.Memo()));
  EXPECT_EQ(log, Lines(cli.out));
  EXPECT_NE(std::find(log.begin(), log.end(), "file_1000: photo-1000.jpg"), log.end());
  EXPECT_EQ(velquist.Exit(), DWORD{0});
}

// A version label file that cannot give its first line: the error box comes before the
// window, which then shows its design caption; Add Photos works as usual.
TEST(Win32Window, VersionLabelErrorsComeBeforeTheWindow) {
  struct Case {
    const char* name;
    std::optional<std::string> versionFile;  // nothing: no file
    std::string message;                     // what the box says; {file} for its path
  };
  const Case cases[] = {
      {"missing", std::nullopt, "{file}"},
      {"empty", "", "List index out of bounds (0)"},
      {"only a byte-order mark", "\xEF\xBB\xBF", "List index out of bounds (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFolder program;
    const fs::path versionFile = program.path() / "ini" / "t.txt";
    fs::remove(versionFile);
    if (c.versionFile) testing::WriteFileBytes(versionFile, *c.versionFile);
    TempFolder photos;
    CopyExamples(photos.path());

    Velquist velquist(program.path());
    HWND box = velquist.Dialog("Velquist");
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_FALSE(velquist.FormVisible()) << "the window came before the error box";
    const std::string expected = ReplaceAll(c.message, "{file}", PathText(versionFile));
    EXPECT_NE(MessageBoxText(box).find(expected), std::string::npos) << MessageBoxText(box);
    PressButton(box, IDOK);

    ASSERT_NE(velquist.Form(), nullptr);
    EXPECT_EQ(TextOf(velquist.Form()), "Velquist");
    velquist.Command(AddPhotos1Command);
    HWND dialog = velquist.Dialog(OpenDialogTitle);
    ASSERT_NE(dialog, nullptr);
    PickInDialog(dialog, photos.path(), {ExamplePhotos().front()});
    ASSERT_TRUE(velquist.WaitForRunEnd());
    EXPECT_TRUE(fs::exists(photos.path() / "my_album.html"));
    EXPECT_EQ(velquist.Exit(), DWORD{0});
  }
}

// The template gone: the run logs every photo, then the error box names the template; no
// page is written, and the window goes on.
TEST(Win32Window, MissingTemplateIsShownInTheErrorBox) {
  ProgramFolder program;
  const fs::path templateFile = program.path() / "templates" / "template.html";
  fs::remove(templateFile);
  TempFolder photos;
  CopyExamples(photos.path());
  const std::string photo = ExamplePhotos().front();

  Velquist velquist(program.path());
  velquist.Command(AddPhotos1Command);
  HWND dialog = velquist.Dialog(OpenDialogTitle);
  ASSERT_NE(dialog, nullptr);
  PickInDialog(dialog, photos.path(), {photo});
  HWND box = velquist.Dialog("Velquist");
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_NE(MessageBoxText(box).find(PathText(templateFile)), std::string::npos)
      << MessageBoxText(box);
  PressButton(box, IDOK);
  ASSERT_TRUE(velquist.WaitForRunEnd());
  const std::vector<std::string> log = Lines(TextOf(velquist.Memo()));
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[3], "file_1: " + photo);
  EXPECT_FALSE(fs::exists(photos.path() / "my_album.html"));
  EXPECT_EQ(velquist.Exit(), DWORD{0});
}

}  // namespace
}  // namespace velquist
