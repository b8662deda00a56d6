// SPDX-License-Identifier: MIT
// velquist.exe: the window on Windows. Data files are found beside the executable. Photos and
// folders given on the command line (as velquist-cli takes them, in UTF-16) are made into an
// album at once; the instances that Explorer or a script starts once per file, moments apart,
// make one album in one window (app/win32/gathering.h); started by COM ("-Embedding"), it
// serves Explorer's DropTarget verb, which drops the whole selection on it at once.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/selection/arguments.h"
#include "app/win32/Unit1.h"
#include "app/win32/drop_target.h"
#include "app/win32/gathering.h"
#include "app/window_arguments.h"
#include "platform/console.h"
#include "platform/error_box.h"
#include "platform/paths.h"

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> arguments = velquist::Utf8Arguments(argc, argv);
  const std::vector<std::string_view> views(arguments.begin(), arguments.end());
  if (velquist::AnswerHelpOrVersion(views)) return 0;
  // Started by COM to serve the DropTarget verb: the selection comes in a drop, not here.
  const bool server = velquist::win32::IsServerStart(views);
  velquist::Options options;
  if (!views.empty() && !server) {
    try {
      options = velquist::ParseArguments(views, /*photosRequired=*/false);
    } catch (const std::exception& error) {
      // A program of the window subsystem may have no console to say it on.
      velquist::ShowErrorBox(std::string(velquist::WindowProgramName) + ": " + error.what() +
                             "\n\n" + velquist::WindowUsage);
      return 2;
    }
  }

  // Started once per file, as a verb registered as a command line starts it: the photos go to
  // the window that gathers them, or this instance becomes that window.
  std::unique_ptr<velquist::win32::Gathering> gathering;
  if (!options.photos.empty()) {
    try {
      bool handedOver = false;
      gathering = velquist::win32::Gathering::HandOverOrGather(velquist::StartFromOptions(options),
                                                               handedOver);
      if (handedOver) return 0;
    } catch (const std::exception& error) {
      velquist::ShowErrorBox(error.what());
      return 1;
    }
  } else {
    velquist::win32::SayStartedUp();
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
    std::unique_ptr<velquist::win32::DropTargetServer> dropTarget;
    if (gathering) {
      form.ShowAndGather(options);
      gathering->GatherInto(form.Controller());
    } else {
      form.ShowAndImport(options);
    }
    if (server) dropTarget = std::make_unique<velquist::win32::DropTargetServer>(form.Controller());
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
