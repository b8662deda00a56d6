// SPDX-License-Identifier: MIT
// The import run's host on a terminal: velquist-cli's PHOTOs stand for the files picked in
// the dialog, the log goes to standard output as it is written, messages to standard error.
#ifndef VELQUIST_APP_CLI_CONSOLE_HOST_H
#define VELQUIST_APP_CLI_CONSOLE_HOST_H

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "album/import_host.h"

namespace velquist {

class ConsoleHost : public ImportHost {
 public:
  // `photos` as given on the command line; `open`: whether the page is opened when written;
  // `log`: where the log goes, standard output but for tests.
  ConsoleHost(std::vector<std::string> photos, bool open, std::FILE* log = stdout);

  // Earlier output on the terminal is not the log's to clear.
  void ClearLog() override {}

  void AppendLog(const std::string& line) override;
  void FlushLog() override;

  // The PHOTOs made absolute, each folder replaced by the photos in it that the dialog's
  // selected filter entry shows.
  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override;

  // The --track FILEs made absolute, then the track logs of the folders among the PHOTOs.
  std::vector<std::filesystem::path> TrackFiles() override;

  // The --track FILEs, as given.
  void SetTracks(std::vector<std::string> tracks) { tracks_ = std::move(tracks); }

  void ShowMessage(const std::string& text) override;

  void OpenDocument(const std::filesystem::path& path) override;

 private:
  std::vector<std::string> photos_;
  std::vector<std::string> tracks_;
  std::vector<std::filesystem::path> folderTracks_;
  bool open_;
  std::FILE* log_;
};

}  // namespace velquist

#endif  // VELQUIST_APP_CLI_CONSOLE_HOST_H
