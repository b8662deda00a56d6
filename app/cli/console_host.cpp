// SPDX-License-Identifier: MIT
#include "app/cli/console_host.h"

#include <cstdio>
#include <utility>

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
  for (std::filesystem::path& path : GivenPhotoPaths(photos_, settings)) {
    picked.push_back(std::move(path));
  }
  return true;
}

void ConsoleHost::ShowMessage(const std::string& text) {
  std::fflush(log_);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleHost::OpenDocument(const std::filesystem::path& path) {
  if (open_) OpenDocumentWithDesktop(path);
}

}  // namespace velquist
