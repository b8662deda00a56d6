// SPDX-License-Identifier: MIT
#include "app/win32/Unit1.h"

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/form_design.h"
#include "app/win32/control_ids.h"
#include "app/win32/open_dialog.h"
#include "base/errors.h"
#include "platform/error_box.h"
#include "platform/open_document.h"
#include "platform/windows_support.h"

namespace velquist {
namespace {

using namespace win32;

// Messages of the window to itself, from the run's thread or posted for later.
constexpr UINT HandOverMessage = WM_APP + 1;  // lines and progress are waiting
constexpr UINT CallMessage = WM_APP + 2;      // lParam: a std::function<void()> to run
constexpr UINT RunDoneMessage = WM_APP + 3;   // the run's thread has ended
constexpr UINT StartRunMessage = WM_APP + 4;  // photos given before are to be read now

constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT;

std::wstring Wide(std::string_view text) { return WideFromUtf8(text); }

// Functions of Windows 10 (1607) and later, looked up so that the program still starts on the
// older systems its manifest names; there the screen's density stands in for the window's.
template <class Function>
Function SystemFunction(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // Through a generic function pointer, the one cast between function types that is defined.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

UINT WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = SystemFunction<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

// The window's outer size for a client area of `client` at `dpi`, borders, title bar and
// menu bar included.
SIZE FrameSize(SIZE client, UINT dpi) {
  using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = SystemFunction<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, client.cx, client.cy};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&rect, FormStyle, TRUE, FormExStyle, dpi);
  } else {
    AdjustWindowRectEx(&rect, FormStyle, TRUE, FormExStyle);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The log takes no typing: Tab moves on to the button and Enter does nothing, while the
// arrows and the keys that select and copy still work. Tabbing in leaves the insertion point
// where it was instead of selecting the whole log.
LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR /*id*/,
                          DWORD_PTR /*data*/) {
  LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_GETDLGCODE) {
    result &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_HASSETSEL);
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    if (key != nullptr && key->message == WM_KEYDOWN &&
        (key->wParam == VK_TAB || key->wParam == VK_RETURN)) {
      result &= ~static_cast<LRESULT>(DLGC_WANTMESSAGE);
    }
  }
  return result;
}

void RegisterWindowClasses(HINSTANCE instance, WNDPROC formProc, WNDPROC panelProc, HICON bigIcon,
                           HICON smallIcon) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = formProc;
  form.hInstance = instance;
  form.hIcon = bigIcon;
  form.hIconSm = smallIcon;
  form.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = FormClassName;
  WNDCLASSEXW panel = form;
  panel.lpfnWndProc = panelProc;
  panel.hIcon = nullptr;
  panel.hIconSm = nullptr;
  panel.lpszClassName = PanelClassName;
  // A second window in the same process finds the classes there already.
  for (const WNDCLASSEXW* windowClass : {&form, &panel}) {
    if (RegisterClassExW(windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw PlatformError("Cannot register the window class: " + LastWindowsError().message());
    }
  }
}

HWND CheckedWindow(HWND window, const char* what) {
  if (window == nullptr) {
    throw PlatformError(std::string("Cannot create the ") + what + ": " +
                        LastWindowsError().message());
  }
  return window;
}

}  // namespace

// The controller's toolkit: the window's messages to itself, which the run's thread posts or
// sends (SendMessage from another thread returns when the window's thread has handled the
// message in its message loop), the window's controls, and the system's dialogs and shell.
class TForm1::Toolkit final : public WindowToolkit {
 public:
  explicit Toolkit(TForm1& form) : form_(form) {}

  void PostHandOver() override { PostMessageW(form_.Form1, HandOverMessage, 0, 0); }

  void PostRunEnded() override { PostMessageW(form_.Form1, RunDoneMessage, 0, 0); }

  void RunOnWindowThread(const std::function<void()>& call) override {
    SendMessageW(form_.Form1, CallMessage, 0, reinterpret_cast<LPARAM>(&call));
  }

  void PostStartRun() override { PostMessageW(form_.Form1, StartRunMessage, 0, 0); }

  std::optional<int> TurnLoopUntil(const std::function<bool()>& finished) override {
    std::optional<int> quitCode;
    while (!finished()) {
      int exitCode = 0;
      if (!form_.PumpMessage(exitCode)) quitCode = exitCode;
    }
    return quitCode;
  }

  void Show() override {
    // Nothing hides the window again, so this is its one showing: FormShow runs before the
    // window is on the screen, and an error of it is shown before the window is.
    RunGuarded([this] { form_.controller_.FormShow(); });
    form_.CentreOnScreen();
    ShowWindow(form_.Form1, SW_SHOWNORMAL);
    UpdateWindow(form_.Form1);
  }

  void SetCaption(const std::string& text) override {
    SetWindowTextW(form_.Form1, Wide(text).c_str());
  }

  void SetRunControlsEnabled(bool enabled) override {
    EnableWindow(form_.Button1, enabled ? TRUE : FALSE);
    const UINT state = enabled ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(form_.File1, AddPhotos1Command, MF_BYCOMMAND | state);
    EnableMenuItem(form_.File1, AddTrack1Command, MF_BYCOMMAND | state);
  }

  void ShowProgress(const std::string& text) override {
    SetWindowTextW(form_.ProgressLabel, Wide(text).c_str());
    ShowWindow(form_.ProgressLabel, SW_SHOWNA);
  }

  void HideProgress() override {
    ShowWindow(form_.ProgressLabel, SW_HIDE);
    SetWindowTextW(form_.ProgressLabel, L"");
  }

  void ClearLog() override { SetWindowTextW(form_.Memo1, L""); }

  void AppendLines(const std::vector<std::string>& lines) override {
    if (lines.empty()) return;
    std::wstring text;
    for (const std::string& line : lines) {
      text += Wide(line);
      text += L"\r\n";
    }
    // Into the empty selection at the very end, so that the text before it is neither copied
    // nor redrawn; the insertion point ends behind it, which keeps the newest line in view.
    const LRESULT length = SendMessageW(form_.Memo1, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(form_.Memo1, EM_SETSEL, static_cast<WPARAM>(length), length);
    SendMessageW(form_.Memo1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(form_.Memo1, EM_SCROLLCARET, 0, 0);
  }

  void Close() override { PostMessageW(form_.Form1, WM_CLOSE, 0, 0); }

  void Quit(int exitCode) override { PostQuitMessage(exitCode); }

  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override {
    return PickWithOpenDialog(form_.Form1, settings, picked);
  }

  void ShowMessage(const std::string& text) override {
    MessageBoxW(form_.Form1, Wide(text).c_str(), Wide(ApplicationTitle).c_str(), MB_OK);
  }

  void OpenDocument(const std::filesystem::path& document) override {
    OpenDocumentWithDesktop(document);
  }

  void OpenAddress(const std::string& address) override {
    // The result is not looked at: the shell shows its own message when nothing opens it.
    ShellExecuteW(form_.Form1, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
  }

 private:
  TForm1& form_;
};

TForm1::TForm1(std::filesystem::path programFolder)
    : toolkit_(std::make_unique<Toolkit>(*this)), controller_(std::move(programFolder), *toolkit_) {
  CreateForm();
  CreatePanel();
  CreateMenu();
  CreateStatusBar();
  ApplyDpi(WindowDpi(Form1));
}

TForm1::~TForm1() {
  if (Form1 != nullptr) {
    SetWindowLongPtrW(Form1, GWLP_USERDATA, 0);
    DestroyWindow(Form1);
  }
  if (font_ != nullptr) DeleteObject(font_);
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

void TForm1::CreateForm() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The icon resource holds the 32 x 32 picture and the smaller ones for the title bar.
  bigIcon_ =
      static_cast<HICON>(LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  RegisterWindowClasses(instance, &TForm1::FormProc, &TForm1::PanelProc, bigIcon_, smallIcon_);
  const SIZE frame = FrameSize(SIZE{ClientWidth, ClientHeight}, DesignDpi);
  Form1 = CheckedWindow(CreateWindowExW(FormExStyle, FormClassName, Wide(ApplicationTitle).c_str(),
                                        FormStyle, CW_USEDEFAULT, CW_USEDEFAULT, frame.cx, frame.cy,
                                        nullptr, nullptr, instance, this),
                        "main window");
  // The window's own icons too, which the task bar and Alt+Tab ask the window for.
  SendMessageW(Form1, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(Form1, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  // Photos dropped from Explorer are read as if picked in the dialog.
  DragAcceptFiles(Form1, TRUE);
}

void TForm1::CreatePanel() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The panel holds the controls; WS_EX_CONTROLPARENT lets Tab move among them.
  Panel1 = CheckedWindow(
      CreateWindowExW(WS_EX_CONTROLPARENT, PanelClassName, L"",
                      WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, Form1,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(Panel1Id)), instance, nullptr),
      "panel");
  // Created in the tab order: the log first, then the button.
  Memo1 = CheckedWindow(
      CreateWindowExW(0, L"EDIT", (Wide(InitialLogLine) + L"\r\n").c_str(),
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                          ES_AUTOVSCROLL,
                      0, 0, 0, 0, Panel1, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Memo1Id)),
                      instance, nullptr),
      "log");
  // The default limit, 32K characters, holds about 300 photos' lines; a run takes 1000.
  SendMessageW(Memo1, EM_SETLIMITTEXT, 0, 0);
  SetWindowSubclass(Memo1, &MemoProc, 1, 0);
  Button1 = CheckedWindow(
      CreateWindowExW(0, L"BUTTON", Wide(Button1Caption).c_str(),
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, Panel1,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(Button1Id)), instance, nullptr),
      "button");
  ProgressLabel = CheckedWindow(
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0, 0,
                      0, Panel1, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ProgressLabelId)),
                      instance, nullptr),
      "progress label");
}

void TForm1::CreateMenu() {
  MainMenu1 = ::CreateMenu();
  File1 = CreatePopupMenu();
  Help1 = CreatePopupMenu();
  if (MainMenu1 == nullptr || File1 == nullptr || Help1 == nullptr) {
    throw PlatformError("Cannot create the menu: " + LastWindowsError().message());
  }
  const auto item = [](HMENU menu, MenuCommand command, const char* caption) {
    AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), Wide(caption).c_str());
  };
  const auto separator = [](HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); };
  item(File1, AddPhotos1Command, AddPhotos1Caption);
  item(File1, AddTrack1Command, AddTrack1Caption);
  separator(File1);  // N1
  item(File1, Exit1Command, Exit1Caption);
  item(Help1, Readme1Command, Readme1Caption);
  separator(Help1);  // N4
  item(Help1, Homepage1Command, Homepage1Caption);
  separator(Help1);  // N3
  item(Help1, OnlineHelp1Command, OnlineHelp1Caption);
  AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(File1), Wide(File1Caption).c_str());
  AppendMenuW(MainMenu1, MF_POPUP, reinterpret_cast<UINT_PTR>(Help1), Wide(Help1Caption).c_str());
  SetMenu(Form1, MainMenu1);
}

void TForm1::CreateStatusBar() {
  // Placed by ApplyDpi like every other part (CCS_NORESIZE), so that it keeps the design's
  // height; no size grip, since the window cannot be resized.
  StatusBar1 = CheckedWindow(
      CreateWindowExW(0, STATUSCLASSNAMEW, L"",
                      WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0,
                      0, 0, 0, Form1, reinterpret_cast<HMENU>(static_cast<INT_PTR>(StatusBar1Id)),
                      GetModuleHandleW(nullptr), nullptr),
      "status bar");
  int wholeWidth = -1;
  SendMessageW(StatusBar1, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&wholeWidth));
  SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(StatusBarText()).c_str()));
}

int TForm1::Scaled(int designPixels) const {
  return MulDiv(designPixels, static_cast<int>(dpi_), DesignDpi);
}

void TForm1::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT font = CreateFontW(-Scaled(FontPixelHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, Wide(FontFamily).c_str());
  for (HWND control : {Memo1, Button1, ProgressLabel, StatusBar1}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font_ != nullptr) DeleteObject(font_);
  font_ = font;

  const auto place = [this](HWND control, const DesignRect& rect) {
    MoveWindow(control, Scaled(rect.left), Scaled(rect.top), Scaled(rect.width),
               Scaled(rect.height), TRUE);
  };
  MoveWindow(Panel1, 0, 0, Scaled(ClientWidth), Scaled(PanelHeight), TRUE);
  place(Memo1, Memo1Rect);
  place(Button1, Button1Rect);
  place(ProgressLabel, ProgressLabelRect);
  // From the panel's edge to the client area's, whatever the rounding of each.
  MoveWindow(StatusBar1, 0, Scaled(PanelHeight), Scaled(ClientWidth),
             Scaled(ClientHeight) - Scaled(PanelHeight), TRUE);
  const SIZE frame = FrameSize(SIZE{Scaled(ClientWidth), Scaled(ClientHeight)}, dpi);
  SetWindowPos(Form1, nullptr, 0, 0, frame.cx, frame.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::CentreOnScreen() {
  RECT frame{};
  GetWindowRect(Form1, &frame);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(Form1, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const LONG width = frame.right - frame.left;
  const LONG height = frame.bottom - frame.top;
  SetWindowPos(Form1, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm1::ShowAndImport(const Options& options) { controller_.ShowAndImport(options); }

void TForm1::ShowAndGather(const Options& options) { controller_.ShowAndGather(options); }

bool TForm1::PumpMessage(int& exitCode) {
  MSG message{};
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got == 0 || got == -1) {
    exitCode = got == 0 ? static_cast<int>(message.wParam) : 0;
    return false;
  }
  // The dialog manager moves the focus with Tab between the log and the button, while there is
  // a window; the messages left after it is destroyed are only dispatched.
  if (Form1 == nullptr || !IsDialogMessageW(Form1, &message)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

LRESULT CALLBACK TForm1::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->Form1 = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The window's last message: its handles, and those of its controls and menus destroyed
    // with it, are free for Windows to give to other windows from now on, so the form
    // forgets them instead of destroying them again when it ends.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->ForgetWindow();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return form->HandleFormMessage(message, wParam, lParam);
}

void TForm1::ForgetWindow() {
  Form1 = nullptr;
  Panel1 = nullptr;
  Memo1 = nullptr;
  Button1 = nullptr;
  StatusBar1 = nullptr;
  ProgressLabel = nullptr;
  MainMenu1 = nullptr;
  File1 = nullptr;
  Help1 = nullptr;
}

// The panel only holds the controls; what they report goes to the form.
LRESULT CALLBACK TForm1::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(GetParent(window), message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT TForm1::HandleFormMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // A button reports BN_CLICKED, a menu item 0; IDOK and IDCANCEL from the dialog
      // manager's Enter and Escape mean nothing here.
      if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 0) {
        HandleCommand(LOWORD(wParam));
      }
      return 0;
    case WM_CTLCOLORSTATIC: {
      const auto control = reinterpret_cast<HWND>(lParam);
      const auto context = reinterpret_cast<HDC>(wParam);
      // The read-only log asks as a static control does: the colour of tooltips, black text.
      if (control == Memo1) {
        SetTextColor(context, RGB(0, 0, 0));
        SetBkColor(context, GetSysColor(COLOR_INFOBK));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
      }
      SetTextColor(context, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(context, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
      ApplyDpi(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Form1, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wParam);
      std::vector<std::filesystem::path> photos;
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        photos.emplace_back(std::move(name));
      }
      DragFinish(drop);
      // Read once the drop has ended, so that Explorer is not kept waiting.
      if (controller_.AcceptsDrop(photos)) controller_.DropFiles(std::move(photos));
      return 0;
    }
    case HandOverMessage:
      controller_.HandOver();
      return 0;
    case CallMessage:
      (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    case RunDoneMessage:
      controller_.RunThreadEnded();
      return 0;
    case StartRunMessage:
      RunGuarded([this] { controller_.StartScheduledRun(); });
      return 0;
    case WM_CLOSE:
      if (controller_.CloseRequested()) DestroyWindow(Form1);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(Form1, message, wParam, lParam);
  }
}

void TForm1::HandleCommand(int id) {
  void (WindowController::*handler)() = nullptr;
  switch (id) {
    case Button1Id:
      handler = &WindowController::Button1Click;
      break;
    case AddPhotos1Command:
      handler = &WindowController::AddPhotos1Click;
      break;
    case AddTrack1Command:
      handler = &WindowController::AddTrack1Click;
      break;
    case Exit1Command:
      handler = &WindowController::Exit1Click;
      break;
    case Readme1Command:
      handler = &WindowController::Readme1Click;
      break;
    case Homepage1Command:
      handler = &WindowController::Homepage1Click;
      break;
    case OnlineHelp1Command:
      handler = &WindowController::OnlineHelp1Click;
      break;
    default:
      return;
  }
  RunGuarded([this, handler] { (controller_.*handler)(); });
}

}  // namespace velquist
