// SPDX-License-Identifier: MIT
// The import run's host on the run's own thread, for a window that keeps its event loop
// going meanwhile. Lines and progress go to the window in batches (LogHandOver); whatever
// waits for an answer (the dialog, a message, the opener) runs on the window's thread, after
// the lines before it, and what it throws is thrown on the run's thread. Each toolkit says how
// to reach its window's thread and how to show lines; the rest is here.
#ifndef VELQUIST_APP_WINDOW_RUN_HOST_H
#define VELQUIST_APP_WINDOW_RUN_HOST_H

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "album/import_host.h"
#include "app/log_hand_over.h"

namespace velquist {

class WindowRunHost : public ImportHost {
 public:
  // `window` is the window as a host, called on its own thread only. With `given` (absolute
  // files and folders) the run reads those instead of asking the dialog. `tracks` are the
  // track logs the run places photos by, besides those of the folders given.
  WindowRunHost(ImportHost& window, std::optional<std::vector<std::filesystem::path>> given,
                std::vector<std::filesystem::path> tracks = {});

  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void PhotoStarted(std::size_t index, std::size_t count) override;
  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override;
  std::vector<std::filesystem::path> TrackFiles() override;
  void ShowMessage(const std::string& text) override;
  void OpenDocument(const std::filesystem::path& path) override;

  // On the window's thread: shows what has gathered.
  void HandOver();

 protected:
  // Asks the window's thread to call HandOver soon; returns at once.
  virtual void PostHandOver() = 0;
  // Runs `call` on the window's thread and waits for it to return.
  virtual void RunOnWindow(const std::function<void()>& call) = 0;
  // On the window's thread: appends `lines` to the log at once.
  virtual void ShowLines(const std::vector<std::string>& lines) = 0;

 private:
  void OnWindow(const std::function<void()>& action);

  ImportHost& window_;
  const std::optional<std::vector<std::filesystem::path>> given_;
  const std::vector<std::filesystem::path> tracks_;
  std::vector<std::filesystem::path> folderTracks_;
  LogHandOver handOver_;
};

}  // namespace velquist

#endif  // VELQUIST_APP_WINDOW_RUN_HOST_H
