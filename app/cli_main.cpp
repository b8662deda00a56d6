// SPDX-License-Identifier: MIT
// velquist-cli: the window's Add Photos run, driven from the command line. The photos given
// stand for the files picked in the dialog; the log goes to standard output as it is written.
// Its parts live in app/cli/.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "album/import_run.h"
#include "app/build_settings.h"
#include "app/cli/console_host.h"
#include "app/data_files.h"
#include "app/selection/absolute_paths.h"
#include "app/selection/arguments.h"
#include "platform/console.h"
#include "platform/paths.h"

namespace velquist {
namespace {

constexpr char ProgramName[] = "velquist-cli";

constexpr char Synopsis[] =
    "Usage: velquist-cli [--no-open] [--template FILE] [--track FILE]... PHOTO... (or @LIST)";

constexpr char Help[] =
    "Makes an album page from geotagged photos, as Add Photos does in the Velquist window.\n"
    "\n"
    "Each PHOTO is read in the order given; one that is a folder stands for the photo files\n"
    "in it (*.jpg, *.jpeg, *.raw, *.tiff, *.tif, *.heic, *.heif, *.hif, *.avif in any letter\n"
    "case, hidden files left out), in name order. The photos with a GPS position go on the\n"
    "page, ordered by capture time. The page is saved as my_album.html in the folder of the\n"
    "first photo, replacing any earlier one, and opened with the desktop's default handler.\n"
    "At most 1000 photos.\n"
    "\n"
    "@LIST stands for the PHOTOs named in the text file LIST (UTF-8), one a line, for more\n"
    "photos than a command line holds; a relative PHOTO there is taken from the working\n"
    "folder, as on the command line.\n"
    "\n"
    "Photos without a GPS position are placed from the track logs given with --track, and\n"
    "from those in a folder given as a PHOTO (*.gpx, *.kml, *.kmz in any letter case), by the\n"
    "time they were taken: between the two fixes around it, or at the nearest fix, within\n"
    "--max-gap seconds. A photo's time is read in the zone it names (OffsetTimeOriginal), else\n"
    "in --camera-zone, else in the zone the album's photos of the same camera show by their\n"
    "GPS time stamps, else in this computer's zone; then --time-shift is added.\n"
    "\n"
    "Options:\n"
    "  --no-open        write the page but do not open it\n"
    "  --template FILE  fill FILE instead of templates/template.html beside this program\n"
    "  --track FILE     place photos without a position from this track log (repeatable)\n"
    "  --camera-zone +HH:MM\n"
    "                   the zone the camera's clock was set to (-12:00 to +14:00)\n"
    "  --time-shift +[HH:]MM:SS\n"
    "                   added to every photo's time: +2:00 if the camera was 2 minutes slow\n"
    "  --max-gap SECONDS\n"
    "                   the longest time between a photo and the fixes that place it (1800)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               treat every later argument as a PHOTO\n"
    "\n"
    "The log is printed line by line on standard output.\n"
    "Exit status: 0 the page was written; 1 no photo had a position, so no page was written;\n"
    "2 a usage error, more than 1000 photos, or the template or the page could not be read\n"
    "or written (the message is on standard error).\n";

enum ExitStatus { ExitOk = 0, ExitNoPhotoAccepted = 1, ExitFailure = 2 };

int Run(const std::vector<std::string>& arguments) {
  Options options;
  try {
    options = ParseArguments(std::vector<std::string_view>(arguments.begin(), arguments.end()));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more.\n", ProgramName, error.what(),
                 Synopsis, ProgramName);
    return ExitFailure;
  }
  if (options.help) {
    std::printf("%s\n%s", Synopsis, Help);
    return ExitOk;
  }
  if (options.version) {
    std::printf("%s %s\n", ProgramName, ProgramVersion);
    return ExitOk;
  }

  const std::filesystem::path templatePath = options.templatePath
                                                 ? AbsolutePaths()(PathBytes(*options.templatePath))
                                                 : DataFilePath(ExecutableFolder(), TemplateFile);
  ConsoleHost host(std::move(options.photos), options.open);
  host.SetTracks(std::move(options.tracks));
  TrackSettings tracks;
  tracks.clock.cameraZoneMinutes = options.cameraZoneMinutes;
  tracks.clock.timeShiftMs = options.timeShiftMs;
  tracks.maxGapSeconds = options.maxGapSeconds;
  // For timing the reading alone: HEIF photos then keep only their EXIF thumbnails.
  ReadAheadSettings readAhead;
  const char* noHeifThumbnails = std::getenv("VELQUIST_NO_HEIF_THUMBNAILS");
  if (noHeifThumbnails != nullptr && std::strcmp(noHeifThumbnails, "1") == 0) {
    readAhead.photo.heifThumbnails = false;
  }
  switch (ImportRun(host, templatePath, readAhead, tracks)) {
    case ImportOutcome::PageWritten:
      return ExitOk;
    case ImportOutcome::NoPhotoAccepted:
      return ExitNoPhotoAccepted;
    case ImportOutcome::Cancelled:
    case ImportOutcome::TooManyFiles:
      break;
  }
  return ExitFailure;
}

}  // namespace
}  // namespace velquist

#ifdef _WIN32
// The arguments come as UTF-16, so that a name in any script arrives whole.
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
  const velquist::Utf8Console console;
  int status = velquist::ExitFailure;
  try {
    status = velquist::Run(velquist::Utf8Arguments(argc, argv));
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", velquist::ProgramName, error.what());
    status = velquist::ExitFailure;
  }
  // A log that could not be written in full is a failure, even when the page was saved.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", velquist::ProgramName,
                 std::strerror(errno));
    status = velquist::ExitFailure;
  }
  return status;
}
