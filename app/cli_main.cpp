// SPDX-License-Identifier: MIT
// velquist-cli: the window's Add Photos run, driven from the command line. The photos given
// stand for the files picked in the dialog; the log goes to standard output as it is written.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "album/import_host.h"
#include "album/import_run.h"
#include "app/build_settings.h"
#include "app/data_files.h"
#include "platform/errors.h"
#include "platform/paths.h"

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>
extern char** environ;
#endif

namespace velquist {
namespace {

constexpr char ProgramName[] = "velquist-cli";

constexpr char Synopsis[] = "Usage: velquist-cli [--no-open] [--template FILE] PHOTO...";

constexpr char Help[] =
    "Makes an album page from geotagged photos, as Add Photos does in the Velquist window.\n"
    "\n"
    "Each PHOTO is read in the order given; one that is a folder stands for the photo files\n"
    "in it (*.jpg, *.jpeg, *.raw, *.tiff, *.tif in any letter case, hidden files left out),\n"
    "in name order. The photos with a GPS position go on the page, ordered by capture time.\n"
    "The page is saved as my_album.html in the folder of the first photo, replacing any\n"
    "earlier one, and opened with the desktop's default handler. At most 1000 photos.\n"
    "\n"
    "Options:\n"
    "  --no-open        write the page but do not open it\n"
    "  --template FILE  fill FILE instead of templates/template.html beside this program\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               treat every later argument as a PHOTO\n"
    "\n"
    "The log is printed line by line on standard output.\n"
    "Exit status: 0 the page was written; 1 no photo had a position, so no page was written;\n"
    "2 a usage error, more than 1000 photos, or the template or the page could not be read\n"
    "or written (the message is on standard error).\n";

enum ExitStatus { ExitOk = 0, ExitNoPhotoAccepted = 1, ExitFailure = 2 };

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  bool help = false;
  bool version = false;
  bool open = true;
  std::optional<std::filesystem::path> templatePath;
  std::vector<std::string> photos;
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  bool onlyPhotos = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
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
        if (i + 1 >= argc) throw UsageError("--template needs a FILE");
        file = argv[++i];
      } else {
        file = argument.substr(std::string_view("--template=").size());
      }
      if (file.empty()) throw UsageError("--template needs a FILE");
      options.templatePath = std::filesystem::path(file);
    } else {
      throw UsageError("unknown option " + std::string(argument));
    }
  }
  if (!options.help && !options.version && options.photos.empty()) {
    throw UsageError("no PHOTO given");
  }
  return options;
}

// Makes paths absolute as a file dialog reports them: "." steps and doubled separators go,
// but ".." and links stay, since taking them away could name another file.
#ifdef _WIN32
class AbsolutePaths {
 public:
  std::filesystem::path operator()(std::string_view given) const {
    std::filesystem::path cleaned;
    for (const std::filesystem::path& part : std::filesystem::absolute(given)) {
      if (part.empty() || part == ".") continue;
      cleaned /= part;
    }
    return cleaned;
  }
};
#else
class AbsolutePaths {
 public:
  // The parts are taken as the texts between slashes: the same result as walking the path's
  // parts, at a small part of the cost, which counts with a thousand photos.
  std::filesystem::path operator()(std::string_view given) {
    std::string cleaned;
    const auto appendParts = [&cleaned](std::string_view parts) {
      while (!parts.empty()) {
        const std::size_t slash = parts.find('/');
        const std::string_view part = parts.substr(0, slash);
        if (!part.empty() && part != ".") cleaned.append("/").append(part);
        if (slash == std::string_view::npos) break;
        parts.remove_prefix(slash + 1);
      }
    };
    if (!given.starts_with('/')) appendParts(WorkingFolder(given));
    appendParts(given);
    if (cleaned.empty()) {
      // No part at all: the root, which keeps its slashes when it is all there is.
      const bool onlySlashes = given.find_first_not_of('/') == std::string_view::npos;
      cleaned = onlySlashes ? given : "/";
    }
    return cleaned;
  }

 private:
  // Asked for once, and only when a relative path needs it. A working folder that is gone
  // fails as std::filesystem::absolute fails.
  const std::string& WorkingFolder(std::string_view given) {
    if (!workingFolder_) {
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::current_path(error);
      if (error) {
        throw std::filesystem::filesystem_error("cannot make absolute path",
                                                std::filesystem::path(given), error);
      }
      workingFolder_ = folder.native();
    }
    return *workingFolder_;
  }

  std::optional<std::string> workingFolder_;
};
#endif

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A dialog pattern ("*" any run, "?" any one character), letter case ignored as the
// dialog ignores it.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::optional<std::size_t> starAt;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starAt) {
      p = *starAt + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The patterns of the dialog's selected filter entry: "Description|pattern;pattern|...".
std::vector<std::string> FilterPatterns(const OpenDialogSettings& settings) {
  std::vector<std::string> fields;
  std::string_view rest = settings.filter;
  for (;;) {
    const std::size_t bar = rest.find('|');
    fields.emplace_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  const auto index = static_cast<std::size_t>(std::max(settings.filterIndex, 1));
  std::vector<std::string> patterns;
  if (2 * index - 1 >= fields.size()) return patterns;
  std::string_view list = fields[2 * index - 1];
  for (;;) {
    const std::size_t semicolon = list.find(';');
    if (semicolon != 0 && !list.empty()) patterns.emplace_back(list.substr(0, semicolon));
    if (semicolon == std::string_view::npos) break;
    list.remove_prefix(semicolon + 1);
  }
  return patterns;
}

// The files of `folder` that the dialog would list under `patterns`, in name order. Hidden
// files stay hidden, as in the dialog: a copy tool's "._IMG_0001.jpg" shadow is no photo.
std::vector<std::filesystem::path> FolderPhotos(const std::filesystem::path& folder,
                                                const std::vector<std::string>& patterns) {
  std::vector<std::filesystem::path> photos;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  const std::filesystem::directory_iterator end;
  for (; !error && entries != end; entries.increment(error)) {
    const std::filesystem::path& path = entries->path();
    const std::string name = PathText(path.filename());
    if (name.starts_with('.')) continue;
    std::error_code kindError;
    if (entries->is_directory(kindError)) continue;
    const bool shown = std::any_of(patterns.begin(), patterns.end(),
                                   [&](const std::string& p) { return MatchesPattern(name, p); });
    if (shown) photos.push_back(path);
  }
  if (error) {
    throw FileError("Cannot list the folder " + PathText(folder) + ": " + error.message());
  }
  std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) {
    return a.filename().native() < b.filename().native();
  });
  return photos;
}

#ifndef _WIN32
// The last part of an absolute path, and the folder that holds it.
std::string_view NameOf(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  return text.substr(text.rfind('/') + 1);
}
std::string_view FolderOf(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  const std::string_view folder = text.substr(0, text.rfind('/'));
  return folder.empty() ? std::string_view("/") : folder;
}

// Sets known[i], for i in [first, end), to whether paths[i] is a folder, as far as one
// listing of their common folder tells. The listing stops after a few names per path, so a
// large folder costs little more than looking the paths up one by one would. A link, or an
// entry of a file system that gives no kinds, stays unknown.
void KindsFromListing(const std::vector<std::filesystem::path>& paths, std::size_t first,
                      std::size_t end, std::vector<std::optional<bool>>& known) {
  constexpr int NotListed = -1;
  std::unordered_map<std::string_view, int> kinds;  // by name: the entry's d_type
  for (std::size_t i = first; i < end; ++i) kinds.emplace(NameOf(paths[i]), NotListed);
  DIR* folder = ::opendir(std::string(FolderOf(paths[first])).c_str());
  if (folder == nullptr) return;
  std::size_t unlisted = kinds.size();
  for (std::size_t budget = 4 * kinds.size(); unlisted > 0 && budget > 0; --budget) {
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    const auto kind = kinds.find(entry->d_name);
    if (kind != kinds.end() && kind->second == NotListed) {
      kind->second = entry->d_type;
      --unlisted;
    }
  }
  ::closedir(folder);
  for (std::size_t i = first; i < end; ++i) {
    const int kind = kinds[NameOf(paths[i])];
    if (kind == DT_DIR) {
      known[i] = true;
    } else if (kind == DT_REG || kind == DT_FIFO || kind == DT_CHR || kind == DT_BLK ||
               kind == DT_SOCK) {
      known[i] = false;
    }
  }
}
#endif

// Which of `paths` (absolute) are folders, as std::filesystem::is_directory tells. A shell's
// IMG_*.jpg gives many PHOTOs of one folder: for a run of them, one listing of the folder
// tells the kind of each, at a small part of the cost of looking up every path. A path that
// the listing leaves unknown is looked up on its own, following links as before.
std::vector<bool> WhichAreFolders(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::optional<bool>> known(paths.size());
#ifndef _WIN32
  // Below this, a listing (a read of up to a thousand names at once) costs more than it saves.
  constexpr std::size_t ShortestListedRun = 64;
  for (std::size_t first = 0; first < paths.size();) {
    const std::string_view folder = FolderOf(paths[first]);
    std::size_t end = first + 1;
    while (end < paths.size() && FolderOf(paths[end]) == folder) ++end;
    if (end - first >= ShortestListedRun) KindsFromListing(paths, first, end, known);
    first = end;
  }
#endif
  std::vector<bool> folders(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::error_code error;
    folders[i] = known[i] ? *known[i] : std::filesystem::is_directory(paths[i], error);
  }
  return folders;
}

void OpenWithDesktop(const std::filesystem::path& document) {
#ifdef _WIN32
  ShellExecuteW(nullptr, L"open", document.c_str(), nullptr, nullptr, SW_SHOW);
#else
  // The handler runs on its own, with no line to our output: a browser started by it may
  // outlive this program, and nothing of it must hold a pipe that a caller reads to its end.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  std::string program = "xdg-open";
  std::string argument = document.native();
  char* arguments[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
#endif
}

// The run's host on a terminal: the log goes to standard output as it happens, and messages
// to standard error.
class ConsoleHost : public ImportHost {
 public:
  ConsoleHost(std::vector<std::string> photos, bool open)
      : photos_(std::move(photos)), open_(open) {}

  // Earlier output on the terminal is not the log's to clear.
  void ClearLog() override {}

  // Every line is written as it is logged, but sent out only where the run may wait on the
  // disk: after the line naming the photo about to be read, and after the rule that opens
  // each stage. The log shows where the run is at one write per photo, not one per line.
  void AppendLog(const std::string& line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    const bool rule = !line.empty() && line.find_first_not_of('-') == std::string::npos;
    if (rule || line.starts_with("file_")) std::fflush(stdout);
  }

  bool PickFiles(const OpenDialogSettings& settings,
                 std::vector<std::filesystem::path>& picked) override {
    const std::vector<std::string> patterns = FilterPatterns(settings);
    AbsolutePaths absolute;
    std::vector<std::filesystem::path> paths;
    paths.reserve(photos_.size());
    for (const std::string& photo : photos_) paths.push_back(absolute(photo));
    const std::vector<bool> folders = WhichAreFolders(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (folders[i]) {
        const std::vector<std::filesystem::path> inFolder = FolderPhotos(paths[i], patterns);
        picked.insert(picked.end(), inFolder.begin(), inFolder.end());
      } else {
        picked.push_back(std::move(paths[i]));
      }
    }
    return true;
  }

  void ShowMessage(const std::string& text) override {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text.c_str());
  }

  void OpenDocument(const std::filesystem::path& path) override {
    if (open_) OpenWithDesktop(path);
  }

 private:
  std::vector<std::string> photos_;
  bool open_;
};

int Run(int argc, char** argv) {
  Options options;
  try {
    options = ParseArguments(argc, argv);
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
                                                 ? AbsolutePaths()(options.templatePath->string())
                                                 : ExecutableFolder() / TemplateFile;
  ConsoleHost host(std::move(options.photos), options.open);
  switch (ImportRun(host, templatePath)) {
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

int main(int argc, char** argv) {
  int status = velquist::ExitFailure;
  try {
    status = velquist::Run(argc, argv);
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
