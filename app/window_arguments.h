// SPDX-License-Identifier: MIT
// The window's command line, the same on every system: velquist-cli's options and PHOTOs,
// made into an album as soon as the window is up.
#ifndef VELQUIST_APP_WINDOW_ARGUMENTS_H
#define VELQUIST_APP_WINDOW_ARGUMENTS_H

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "album/import_run.h"
#include "app/selection/arguments.h"

namespace velquist {

inline constexpr char WindowProgramName[] = "velquist";

inline constexpr char WindowUsage[] =
    "Usage: velquist [--no-open] [--template FILE] [--track FILE]... [--camera-zone +HH:MM]\n"
    "                [--time-shift +[HH:]MM:SS] [--max-gap SECONDS] [PHOTO...]\n"
    "Shows the Velquist window. PHOTOs and folders given are made into an album at once, as\n"
    "if picked with Add Photos; the options are those of velquist-cli.\n";

// Answers --help and --version (before any "--") on standard output, and says whether it
// did. They need no display, so they are answered before the window's toolkit starts.
bool AnswerHelpOrVersion(const std::vector<std::string_view>& arguments);

// What the window does with its command line: whether it opens the pages it writes, the
// template it fills instead of its own, and the photos to read once it is up.
struct WindowStart {
  bool openPages = true;
  std::optional<std::filesystem::path> templatePath;
  std::vector<std::filesystem::path> photos;
  // The track logs for the first run, and how photos are placed from tracks in every run.
  std::vector<std::filesystem::path> tracks;
  TrackSettings trackSettings;
};

// `options` with every path made absolute as velquist-cli makes them: relative to the folder
// velquist was started in.
WindowStart StartFromOptions(const Options& options);

}  // namespace velquist

#endif  // VELQUIST_APP_WINDOW_ARGUMENTS_H
