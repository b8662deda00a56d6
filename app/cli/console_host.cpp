// SPDX-License-Identifier: MIT
#include "app/cli/console_host.h"

#include <cstdio>
#include <utility>

#include "app/selection/given_photos.h"
#include "platform/open_document.h"

namespace velquist {

ConsoleHost::ConsoleHost(std::vector<std::string> photos, bool open)
    : photos_(std::move(photos)), open_(open) {}

// Every line is written as it is logged, but sent out only where the run may wait on the
// disk: after the line naming the photo about to be read, and after the rule that opens each
// stage. The log shows where the run is at one write per photo, not one per line.
void ConsoleHost::AppendLog(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  const bool rule = !line.empty() && line.find_first_not_of('-') == std::string::npos;
  if (rule || line.starts_with("file_")) std::fflush(stdout);
}

bool ConsoleHost::PickFiles(const OpenDialogSettings& settings,
                            std::vector<std::filesystem::path>& picked) {
  for (std::filesystem::path& path : GivenPhotoPaths(photos_, settings)) {
    picked.push_back(std::move(path));
  }
  return true;
}

void ConsoleHost::ShowMessage(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
}

void ConsoleHost::OpenDocument(const std::filesystem::path& path) {
  if (open_) OpenDocumentWithDesktop(path);
}

}  // namespace velquist
