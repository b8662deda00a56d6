// SPDX-License-Identifier: MIT
// velquist.exe: the window on Windows. Data files are found beside the executable. Photos and
// folders given on the command line (as velquist-cli takes them, in UTF-16) are made into an
// album at once.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/selection/arguments.h"
#include "app/win32/Unit1.h"
#include "app/window_arguments.h"
#include "platform/console.h"
#include "platform/error_box.h"
#include "platform/paths.h"

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> arguments = velquist::Utf8Arguments(argc, argv);
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  if (velquist::AnswerHelpOrVersion(views)) return 0;
  velquist::Options options;
  if (!views.empty()) {
    try {
      options = velquist::ParseArguments(views, /*photosRequired=*/false);
    } catch (const std::exception& error) {
      // A program of the window subsystem may have no console to say it on.
      velquist::ShowErrorBox(std::string(velquist::WindowProgramName) + ": " + error.what() +
                             "\n\n" + velquist::WindowUsage);
      return 2;
    }
  }

  // The themed controls of the manifest, the status bar among them; COM for the open dialog.
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

  // Whatever escapes the start-up is shown like any other error, and the program still ends
  // normally.
  try {
    velquist::TForm1 form(velquist::ExecutableFolder());
    form.ShowAndImport(options);
    int exitCode = 0;
    while (form.PumpMessage(exitCode)) {
    }
  } catch (const std::exception& error) {
    velquist::ShowErrorBox(error.what());
  } catch (...) {
    velquist::ShowErrorBox(std::string());
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
