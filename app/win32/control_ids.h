// SPDX-License-Identifier: MIT
// How the Win32 window's parts are found from outside: window class names and control and
// menu command identifiers. The window is made from them, and its driver test finds it by
// them, as one would find a dialog's controls.
#ifndef VELQUIST_APP_WIN32_CONTROL_IDS_H
#define VELQUIST_APP_WIN32_CONTROL_IDS_H

namespace velquist::win32 {

inline constexpr wchar_t FormClassName[] = L"TForm1";
inline constexpr wchar_t PanelClassName[] = L"TPanel";

// Child window identifiers (GetDlgItem): the panel and the status bar on the form, the
// others on the panel.
enum ControlId : int {
  Panel1Id = 100,
  Memo1Id = 101,
  Button1Id = 102,
  StatusBar1Id = 103,
  ProgressLabelId = 104,
};

// Menu commands (WM_COMMAND). The separators N1, N3 and N4 carry none.
enum MenuCommand : int {
  AddPhotos1Command = 201,
  Exit1Command = 202,
  Readme1Command = 203,
  Homepage1Command = 204,
  OnlineHelp1Command = 205,
  AddTrack1Command = 206,
};

}  // namespace velquist::win32

#endif  // VELQUIST_APP_WIN32_CONTROL_IDS_H
