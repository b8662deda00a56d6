// SPDX-License-Identifier: MIT
#include "app/selection/arguments.h"

#include "platform/paths.h"
#include "platform/text_file.h"

namespace velquist {

Options ParseArguments(const std::vector<std::string_view>& arguments, bool photosRequired) {
  Options options;
  bool onlyPhotos = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!onlyPhotos && argument.size() > 1 && argument.front() == '@') {
      // A whole command line has room for a few hundred long paths on Windows; a list file
      // has room for any number. Empty lines are left out, so a last line break is no PHOTO.
      for (std::string& line : LoadTextFile(PathFromText(argument.substr(1))).lines) {
        if (!line.empty()) options.photos.push_back(std::move(line));
      }
    } else if (onlyPhotos || argument.empty() || argument == "-" || argument.front() != '-') {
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
        file = arguments[++i];
      } else {
        file = argument.substr(std::string_view("--template=").size());
      }
      if (file.empty()) throw UsageError("--template needs a FILE");
      options.templatePath = PathFromText(file);
    } else {
      throw UsageError("unknown option " + std::string(argument));
    }
  }
  if (photosRequired && !options.help && !options.version && options.photos.empty()) {
    throw UsageError("no PHOTO given");
  }
  return options;
}

}  // namespace velquist
