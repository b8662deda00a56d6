// SPDX-License-Identifier: MIT
// The main window on Windows, drawn with Win32 controls: the log, the Add Photos button, the
// menu and the status bar. Its design (sizes, captions, start-up texts) is app/form_design.h,
// the same as the Qt window's on Linux.
#ifndef VELQUIST_APP_WIN32_UNIT1_H
#define VELQUIST_APP_WIN32_UNIT1_H

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "album/import_host.h"
#include "app/selection/arguments.h"

namespace velquist {

// The template that every Add Photos run fills, and the version label of the caption. Both
// live for the whole process and are set when the window is shown.
extern std::filesystem::path TemplatePath;
extern std::string VersionLabel;

class TForm1 : public ImportHost {
 public:
  // `programFolder` holds the files that ship with the program (templates/, ini/,
  // readme.txt): the executable's folder. The constructor only builds the window, hidden.
  explicit TForm1(std::filesystem::path programFolder);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Shows the window: FormShow runs first, then the window appears centred on its screen.
  // With photos in `options` (velquist's command line, as velquist-cli takes it), an import
  // of them starts once the message loop runs, as if they were picked in the dialog.
  void ShowAndImport(const Options& options);

  // Gets and handles one message for the window's thread; false when the loop is to end
  // (WM_QUIT), with the exit code in `exitCode`.
  bool PumpMessage(int& exitCode);

  void FormShow();
  void Button1Click();
  void AddPhotos1Click();
  void Exit1Click();
  void Readme1Click();
  void Homepage1Click();
  void OnlineHelp1Click();

  // One Add Photos run over this window. The run itself goes on beside the message loop, so
  // that the log grows and the window repaints while it reads; the call returns when it ends.
  // Add Photos and its menu item are off meanwhile.
  void ImportRun();

  // The log and the dialogs, as the import run sees the window.
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override;
  void ShowMessage(const std::string& text) override;
  void OpenDocument(const std::filesystem::path& path) override;
  void PhotoStarted(std::size_t index, std::size_t count) override;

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

  // The home page, set by FormShow.
  std::string HomePageAddress;
  // ini/t.txt beside the executable, set by FormShow.
  std::filesystem::path VersionFilePath;

 private:
  class RunHost;

  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleFormMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void HandleCommand(int id);
  void OpenAddress(const std::string& address);

  void CreateForm();
  void CreatePanel();
  void CreateMenu();
  void CreateStatusBar();
  // Places every part and sets the fonts for `dpi` (96 is the design's own density).
  void ApplyDpi(UINT dpi);
  int Scaled(int designPixels) const;
  void CentreOnScreen();

  void Run(std::optional<std::vector<std::filesystem::path>> given);
  void ScheduleRun(std::vector<std::filesystem::path> photos);
  void SetRunControlsEnabled(bool enabled);
  void AppendLines(const std::vector<std::string>& lines);

  std::filesystem::path programFolder_;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  RunHost* runHost_ = nullptr;
  bool running_ = false;
  bool runFinished_ = false;
  bool closeAfterRun_ = false;
  std::optional<std::vector<std::filesystem::path>> scheduledPhotos_;
  // From the command line: whether written pages are opened, and the template to fill.
  bool openPages_ = true;
  std::optional<std::filesystem::path> templateOverride_;
};

}  // namespace velquist

#endif  // VELQUIST_APP_WIN32_UNIT1_H
