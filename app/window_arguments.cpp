// SPDX-License-Identifier: MIT
#include "app/window_arguments.h"

#include <cstdio>

#include "app/build_settings.h"
#include "app/selection/absolute_paths.h"
#include "platform/paths.h"

namespace velquist {

// Handles the command line around the window's start: one function prints the help or version text
// for the first such argument found, the other turns parsed options into the WindowStart that the
// window controller keeps for its runs.
bool AnswerHelpOrVersion(const std::vector<std::string_view>& arguments) {
  for (const std::string_view argument : arguments) {
    // What follows is no option: `-- --help` prints nothing here.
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

WindowStart StartFromOptions(const Options& options) {
  WindowStart start;
  start.openPages = options.open;
  AbsolutePaths absolute;
  // Stays empty when no template was given, and the controller then fills its own TemplatePath.
  if (options.templatePath) start.templatePath = absolute(PathBytes(*options.templatePath));
  for (const std::string& photo : options.photos) start.photos.push_back(absolute(photo));
  for (const std::string& track : options.tracks) start.tracks.push_back(absolute(track));
  start.trackSettings.clock.cameraZoneMinutes = options.cameraZoneMinutes;
  start.trackSettings.clock.timeShiftMs = options.timeShiftMs;
  start.trackSettings.maxGapSeconds = options.maxGapSeconds;
  return start;
}

}  // namespace velquist
