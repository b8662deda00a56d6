// SPDX-License-Identifier: MIT
// The DropTarget verb's object: Explorer creates it (the installer registers its class with
// velquist.exe as the local server) and drops the whole selection on it at once, however
// many files, where a verb registered as a command line would start velquist.exe once per
// file, and for at most a few of them.
#ifndef VELQUIST_APP_WIN32_DROP_TARGET_H
#define VELQUIST_APP_WIN32_DROP_TARGET_H

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

#include "app/window_controller.h"

namespace velquist::win32 {

// Whether the command line is COM's start of the local server ("-Embedding", as COM adds it
// to the registered command).
bool IsServerStart(const std::vector<std::string_view>& arguments);

// Serves the class to COM while it lives, for one creation: each drop on the object becomes
// one album of the window of `controller`, ordered as the open dialog picks the files. COM is
// initialised on the thread (single-threaded apartment), and `controller` outlives this.
class DropTargetServer {
 public:
  explicit DropTargetServer(WindowController& controller);
  ~DropTargetServer();
  DropTargetServer(const DropTargetServer&) = delete;
  DropTargetServer& operator=(const DropTargetServer&) = delete;

 private:
  class Target;
  class Factory;
  std::unique_ptr<Target> target_;
  std::unique_ptr<Factory> factory_;
  DWORD cookie_ = 0;
};

}  // namespace velquist::win32

#endif  // VELQUIST_APP_WIN32_DROP_TARGET_H
