// SPDX-License-Identifier: MIT
// The main window on Windows, drawn with Win32 controls: the log, the Add Photos button, the
// menu and the status bar. Its design (sizes, captions, start-up texts) is app/form_design.h,
// the same as the Qt window's on Linux.
#ifndef VELQUIST_APP_WIN32_UNIT1_H
#define VELQUIST_APP_WIN32_UNIT1_H

#include <windows.h>

#include <filesystem>
#include <memory>

#include "app/selection/arguments.h"
#include "app/window_controller.h"

namespace velquist {

// The window as Win32 draws it. What it does is its controller's (app/window_controller.h),
// to which the window hands its messages and whose toolkit it is.
class TForm1 {
  class Toolkit;
  std::unique_ptr<Toolkit> toolkit_;
  WindowController controller_;

 public:
  // `programFolder` holds the files that ship with the program (templates/, ini/,
  // readme.txt): the executable's folder. The constructor only builds the window, hidden.
  explicit TForm1(std::filesystem::path programFolder);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows the window: FormShow runs first, then the window appears centred on its screen.
  // With photos in `options` (velquist's command line, as velquist-cli takes it), an import
  // of them starts once the message loop runs, as if they were picked in the dialog.
  void ShowAndImport(const Options& options);
  // The same for the window that gathers the photos of the instances started once per file
  // (app/win32/gathering.h), which hands them to the controller when the gathering is over.
  void ShowAndGather(const Options& options);
  WindowController& Controller() { return controller_; }

  // Gets and handles one message for the window's thread; false when the loop is to end
  // (WM_QUIT), with the exit code in `exitCode`.
  bool PumpMessage(int& exitCode);

  // The components (window handles); control_ids.h gives their identifiers.
  HWND Form1 = nullptr;
  HWND Panel1 = nullptr;
  HWND Memo1 = nullptr;
  HWND Button1 = nullptr;
  HWND StatusBar1 = nullptr;
  HWND ProgressLabel = nullptr;
  HMENU MainMenu1 = nullptr;
  HMENU File1 = nullptr;
  HMENU Help1 = nullptr;

 private:
  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleFormMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleCommand(int id);
  // Clears the handles above once the window is destroyed, before the form itself ends.
  void ForgetWindow();

  void CreateForm();
  void CreatePanel();
  void CreateMenu();
  void CreateStatusBar();
  // Places every part and sets the fonts for `dpi` (96 is the design's own density).
  void ApplyDpi(UINT dpi);
  int Scaled(int designPixels) const;
  void CentreOnScreen();

  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};

}  // namespace velquist

#endif  // VELQUIST_APP_WIN32_UNIT1_H
