// SPDX-License-Identifier: MIT
#include "app/window_run_host.h"

#include <exception>
#include <utility>

#include "app/selection/given_photos.h"

namespace velquist {

// Carries the run's calls from its own thread to the window's. Lines and progress gather in
// handOver_ and a post asks the window's thread to take them, so the run goes on at once. Calls
// that need the window itself go through OnWindow, which blocks until they return and shows the
// gathered lines first.
WindowRunHost::WindowRunHost(ImportHost& window,
                             std::optional<std::vector<std::filesystem::path>> given,
                             std::vector<std::filesystem::path> tracks)
    : window_(window), given_(std::move(given)), tracks_(std::move(tracks)) {}

// Goes through OnWindow so that lines gathered earlier are shown and then cleared, not added to
// the emptied log.
void WindowRunHost::ClearLog() {
  OnWindow([this] { window_.ClearLog(); });
}

void WindowRunHost::AppendLog(const std::string& line) {
  if (handOver_.AddLine(line)) PostHandOver();
}

void WindowRunHost::PhotoStarted(std::size_t index, std::size_t count) {
  if (handOver_.SetProgress(index, count)) PostHandOver();
}

bool WindowRunHost::PickFiles(const OpenDialogSettings& settings,
                              std::vector<std::filesystem::path>& picked) {
  // Given photos ask nobody; their folders are listed here, off the window's thread.
  if (given_) {
    // TrackFiles adds these later, so a repeated call must not keep the earlier tracks.
    folderTracks_.clear();
    picked = PickedFromGiven(*given_, settings, &folderTracks_);
    return true;
  }
  bool accepted = false;
  OnWindow([&] { accepted = window_.PickFiles(settings, picked); });
  return accepted;
}

std::vector<std::filesystem::path> WindowRunHost::TrackFiles() {
  std::vector<std::filesystem::path> tracks = tracks_;
  // Folder tracks are there only once PickFiles has listed given paths.
  tracks.insert(tracks.end(), folderTracks_.begin(), folderTracks_.end());
  return tracks;
}

void WindowRunHost::ShowMessage(const std::string& text) {
  OnWindow([&] { window_.ShowMessage(text); });
}

void WindowRunHost::OpenDocument(const std::filesystem::path& path) {
  OnWindow([&] { window_.OpenDocument(path); });
}

void WindowRunHost::HandOver() {
  const LogHandOver::Batch batch = handOver_.Take();
  if (!batch.lines.empty()) ShowLines(batch.lines);
  if (batch.progress) window_.PhotoStarted(batch.progress->index, batch.progress->count);
}

void WindowRunHost::OnWindow(const std::function<void()>& action) {
  std::exception_ptr error;
  RunOnWindow([&] {
    HandOver();
    // Caught here so that it does not unwind through the window's event loop; `error` can live on
    // this stack because RunOnWindow waits for the call.
    try {
      action();
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

}  // namespace velquist
