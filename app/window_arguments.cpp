// SPDX-License-Identifier: MIT
#include "app/window_arguments.h"

#include <cstdio>

#include "app/build_settings.h"

namespace velquist {

bool AnswerHelpOrVersion(const std::vector<std::string_view>& arguments) {
  for (const std::string_view argument : arguments) {
    if (argument == "--") return false;
    if (argument == "--help" || argument == "-h") {
      std::printf("%s", WindowUsage);
      return true;
    }
    if (argument == "--version") {
      std::printf("%s %s\n", WindowProgramName, ProgramVersion);
      return true;
    }
  }
  return false;
}

}  // namespace velquist
