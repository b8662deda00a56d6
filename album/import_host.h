// SPDX-License-Identifier: MIT
// What an import run needs from whoever starts it: the window, the command-line front end
// or a test. The run reports through it; the host decides how things look.
#ifndef VELQUIST_ALBUM_IMPORT_HOST_H
#define VELQUIST_ALBUM_IMPORT_HOST_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace velquist {

struct OpenDialogSettings {
  std::string title;
  std::string filter;  // "Description|pattern;pattern", one entry
  int filterIndex = 1;
};

class ImportHost {
 public:
  virtual ~ImportHost() = default;
  virtual void ClearLog() = 0;
  virtual void AppendLog(const std::string& line) = 0;
  // Called where the run is about to wait (on a photo's read, on the page's writing) after a
  // line worth seeing at once: the rule that opens each stage, the line naming the photo
  // about to be read. A host that holds lines back shows them now. Nothing by default.
  virtual void FlushLog() {}
  // Shows the multi-select open dialog. False when the user cancels; otherwise `picked`
  // holds the full paths in the dialog's order.
  virtual bool PickFiles(const OpenDialogSettings& settings,
                         std::vector<std::filesystem::path>& picked) = 0;
  // A simple message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Opens a document with the desktop's default handler; failures are not reported.
  virtual void OpenDocument(const std::filesystem::path& path) = 0;
  // The track logs to place the photos without a position by, asked after PickFiles: those
  // given, and those in the folders picked. None by default.
  virtual std::vector<std::filesystem::path> TrackFiles() { return {}; }
  // Called before photo `index` (from 0) of the `count` picked is read, so that a host can
  // show how far the run has come. Nothing by default.
  virtual void PhotoStarted(std::size_t /*index*/, std::size_t /*count*/) {}
};

}  // namespace velquist

#endif  // VELQUIST_ALBUM_IMPORT_HOST_H
