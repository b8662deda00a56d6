// SPDX-License-Identifier: MIT
#include "app/cli/console_host.h"

#include <cstdio>
#include <utility>

#include "app/selection/absolute_paths.h"
#include "app/selection/given_photos.h"
#include "platform/open_document.h"

namespace velquist {

ConsoleHost::ConsoleHost(std::vector<std::string> photos, bool open, std::FILE* log)
    : photos_(std::move(photos)), open_(open), log_(log) {}

// Every line is written as it is logged, but sent out only where the run says it is about to
// wait: the log shows where the run is at one write per photo, not one per line.
void ConsoleHost::AppendLog(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), log_);
  std::fputc('\n', log_);
}

void ConsoleHost::FlushLog() { std::fflush(log_); }

bool ConsoleHost::PickFiles(const OpenDialogSettings& settings,
                            std::vector<std::filesystem::path>& picked) {
  folderTracks_.clear();
  for (std::filesystem::path& path : GivenPhotoPaths(photos_, settings, &folderTracks_)) {
    picked.push_back(std::move(path));
  }
  return true;
}

std::vector<std::filesystem::path> ConsoleHost::TrackFiles() {
  AbsolutePaths absolute;
  std::vector<std::filesystem::path> tracks;
  tracks.reserve(tracks_.size() + folderTracks_.size());
  for (const std::string& track : tracks_) tracks.push_back(absolute(track));
  tracks.insert(tracks.end(), folderTracks_.begin(), folderTracks_.end());
  return tracks;
}

void ConsoleHost::ShowMessage(const std::string& text) {
  std::fflush(log_);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleHost::OpenDocument(const std::filesystem::path& path) {
  if (open_) OpenDocumentWithDesktop(path);
}

}  // namespace velquist
