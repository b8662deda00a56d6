// SPDX-License-Identifier: MIT
// velquist-cli's PHOTOs made absolute, as the window's file dialog reports picked files.
#ifndef VELQUIST_APP_SELECTION_ABSOLUTE_PATHS_H
#define VELQUIST_APP_SELECTION_ABSOLUTE_PATHS_H

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velquist {

// Makes paths absolute as a file dialog reports them: "." steps and doubled separators go,
// but ".." and links stay, since taking them away could name another file. The working
// folder is asked for once, and only when a relative path needs it; a working folder that
// is gone raises FileError ("Cannot find the working folder for" and the path as given).
class AbsolutePaths {
 public:
  std::filesystem::path operator()(std::string_view given);

 private:
  const std::string& WorkingFolder(std::string_view given);

  std::optional<std::string> workingFolder_;
};

}  // namespace velquist

#endif  // VELQUIST_APP_SELECTION_ABSOLUTE_PATHS_H
