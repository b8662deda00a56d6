// SPDX-License-Identifier: MIT
#include "app/cli/arguments.h"

namespace velquist {

// Reads the arguments once from left to right into Options and throws UsageError at the first one
// that does not fit; a repeated --template keeps the last file.
Options ParseArguments(const std::vector<std::string_view>& arguments) {
  Options options;
  bool onlyPhotos = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // The test for empty stands before front(), which is undefined on an empty view. After "--",
    // even "--help" is a photo.
    if (onlyPhotos || argument.empty() || argument == "-" || argument.front() != '-') {
      if (argument.empty()) throw UsageError("a PHOTO is an empty text");
      options.photos.emplace_back(argument);
    } else if (argument == "--") {
      onlyPhotos = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--no-open") {
      options.open = false;
    } else if (argument == "--template" || argument.starts_with("--template=")) {
      std::string_view file;
      if (argument == "--template") {
        if (i + 1 >= arguments.size()) throw UsageError("--template needs a FILE");
        // The next argument is taken whatever it looks like: "--template --help" makes --help the
        // file.
        file = arguments[++i];
      } else {
        file = argument.substr(std::string_view("--template=").size());
      }
      if (file.empty()) throw UsageError("--template needs a FILE");
      options.templatePath = std::filesystem::path(file);
    } else {
      throw UsageError("unknown option " + std::string(argument));
    }
  }
  // Checked after the loop, so --help or --version excuses missing photos wherever it stands.
  if (!options.help && !options.version && options.photos.empty()) {
    throw UsageError("no PHOTO given");
  }
  return options;
}

}  // namespace velquist
