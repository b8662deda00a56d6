// SPDX-License-Identifier: MIT
// velquist-cli as a process. Each file in cases/ is one run: how to lay out its folder, the
// command line, and what must come out (status, standard output and error, the page). The
// runs that need hundreds of arguments or a fake desktop are written out below.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

#include "platform/paths.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_dirs.h"
#ifdef _WIN32
#include "tests/support/windows_process.h"
#endif

namespace velquist {
namespace {

namespace fs = std::filesystem;
using velquist::testing::TempFolder;

using velquist::testing::BinDir;
using velquist::testing::SourceDir;

fs::path CasesDir() { return SourceDir() / "tests/cli/cases"; }
fs::path PhotosDir() { return SourceDir() / "tests/cli/photos"; }
fs::path TestTemplate() { return SourceDir() / "tests/cli/template.html"; }

std::string ReadFile(const fs::path& path) { return velquist::testing::ReadFileBytes(path); }

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::optional<std::string> path;      // replaces PATH
  std::optional<fs::path> standardOut;  // a file that takes standard output instead of a pipe
};

#ifdef _WIN32
// Runs velquist-cli.exe in `folder` with `arguments` (UTF-8), collecting both output streams.
// A run that takes more than a minute is ended and fails the test.
Outcome RunCli(const std::vector<std::string>& arguments, const fs::path& folder,
               const RunOptions& options = {}) {
  const velquist::testing::ProcessOutcome run = velquist::testing::RunProgram(
      BinDir() / "velquist-cli.exe", arguments, folder, options.standardOut);
  if (run.timedOut) ADD_FAILURE() << "velquist-cli did not end within a minute";
  return Outcome{run.status, run.out, run.err};
}
#else
// Runs velquist-cli in `folder` with `arguments`, collecting both output streams. A run that
// takes more than a minute is killed and fails the test.
Outcome RunCli(const std::vector<std::string>& arguments, const fs::path& folder,
               const RunOptions& options = {}) {
  const std::optional<std::string>& path = options.path;
  const std::string program = (BinDir() / "velquist-cli").string();
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (path && std::strncmp(*e, "PATH=", 5) == 0) continue;
    env.emplace_back(*e);
  }
  if (path) env.push_back("PATH=" + *path);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (options.standardOut) {
      const int file = open(options.standardOut->c_str(), O_WRONLY);
      if (file < 0) _exit(126);
      dup2(file, STDOUT_FILENO);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    execve(program.c_str(), argp.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);

  Outcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&outcome.out, &outcome.err};
  int openPipes = 2;
  while (openPipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      ADD_FAILURE() << "velquist-cli did not end within a minute";
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}
#endif

std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// One case file. Directive lines start with "%"; the lines after %STDOUT, %STDERR and %PAGE
// up to the next directive are the exact text expected; "#" lines outside those are notes.
// {dir} is the run's own folder, {template} the test template, {photos} the sample photos.
struct CliCase {
  std::string name;
  std::vector<std::vector<std::string>> setup;
  std::vector<std::string> arguments;
  std::string workingFolder;
  int status = 0;
  std::optional<std::vector<std::string>> out;
  std::optional<std::vector<std::string>> err;
  std::vector<std::string> outContains;
  std::vector<std::string> errContains;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  std::vector<std::pair<std::string, std::string>> pageContains;
  std::vector<std::string> absent;
  std::vector<std::string> required;
};

CliCase ParseCase(const fs::path& file) {
  CliCase c;
  c.name = file.stem().string();
  std::ifstream in(file);
  std::vector<std::string>* section = nullptr;
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with('%')) {
      if (section != nullptr) {
        section->push_back(line);
      } else if (!line.empty() && !line.starts_with('#')) {
        throw std::runtime_error(c.name + ": text outside a section: " + line);
      }
      continue;
    }
    section = nullptr;
    const std::size_t space = line.find(' ');
    const std::string directive = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (directive == "%COPY" || directive == "%MKDIR" || directive == "%LINK" ||
        directive == "%WRITE") {
      std::vector<std::string> step{directive};
      if (directive == "%WRITE") {
        const std::size_t split = rest.find(' ');
        step.push_back(rest.substr(0, split));
        step.push_back(split == std::string::npos ? "" : rest.substr(split + 1));
      } else {
        for (const std::string& word : Words(rest)) step.push_back(word);
      }
      c.setup.push_back(step);
    } else if (directive == "%REQUIRE") {
      c.required.push_back(rest);
    } else if (directive == "%CWD") {
      c.workingFolder = rest;
    } else if (directive == "%RUN") {
      c.arguments = Words(rest);
    } else if (directive == "%STATUS") {
      c.status = std::stoi(rest);
    } else if (directive == "%STDOUT") {
      section = &c.out.emplace();
    } else if (directive == "%STDERR") {
      section = &c.err.emplace();
    } else if (directive == "%STDOUT-CONTAINS") {
      c.outContains.push_back(rest);
    } else if (directive == "%STDERR-CONTAINS") {
      c.errContains.push_back(rest);
    } else if (directive == "%PAGE") {
      section = &c.pages.emplace_back(rest, std::vector<std::string>{}).second;
    } else if (directive == "%PAGE-CONTAINS") {
      const std::size_t split = rest.find(' ');
      c.pageContains.emplace_back(rest.substr(0, split), rest.substr(split + 1));
    } else if (directive == "%NO-FILE") {
      c.absent.push_back(rest);
    } else {
      throw std::runtime_error(c.name + ": unknown directive " + directive);
    }
  }
  return c;
}

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(CasesDir())) {
    if (entry.path().extension() == ".case") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Puts the folders in place of their {names}. The log names paths in the system's own form,
// so on Windows the folder and the rest of the path after it (up to a space or a quote) take
// backslashes.
std::string ExpandFolders(std::string text,
                          const std::vector<std::pair<std::string, std::string>>& folders) {
  for (const auto& [name, folder] : folders) {
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
      text.replace(at, name.size(), folder);
      std::size_t end = at + folder.size();
      if constexpr (fs::path::preferred_separator == '\\') {
        end = std::min(text.find_first_of(" \"'", end), text.size());
        std::replace(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(end), '/', '\\');
      }
      at = end;
    }
  }
  return text;
}

class CliCaseTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CliCaseTest, RunsAsTheCaseFileSays) {
  const CliCase c = ParseCase(CasesDir() / (GetParam() + ".case"));
  for (const std::string& needed : c.required) {
    if (!fs::exists(needed)) GTEST_SKIP() << needed << " is not on this machine";
  }
  TempFolder folder;
  const fs::path dir = folder.path();
  const auto expand = [&](const std::string& text) {
    return ExpandFolders(text, {{"{dir}", PathText(dir)},
                                {"{template}", PathText(TestTemplate())},
                                {"{photos}", PathText(PhotosDir())}});
  };
  for (const std::vector<std::string>& step : c.setup) {
    const std::string& kind = step.at(0);
    if (kind == "%COPY") {
      const fs::path to = dir / step.at(2);
      fs::create_directories(to.parent_path());
      fs::copy_file(PhotosDir() / step.at(1), to);
    } else if (kind == "%MKDIR") {
      fs::create_directories(dir / step.at(1));
    } else if (kind == "%LINK") {
      const fs::path link = dir / step.at(2);
      fs::create_directories(link.parent_path());
      std::error_code error;
      fs::create_symlink(expand(step.at(1)), link, error);
      // Windows lets only a privileged user or developer mode make links.
      if (error) GTEST_SKIP() << "no link can be made here: " << error.message();
    } else if (kind == "%WRITE") {
      WriteFile(dir / step.at(1), step.at(2) + "\r\n");
    }
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(expand(argument));

  const Outcome outcome = RunCli(arguments, dir / c.workingFolder);

  EXPECT_EQ(outcome.status, c.status) << "stderr: " << outcome.err;
  std::vector<std::string> out;
  if (c.out) {
    for (const std::string& line : *c.out) out.push_back(expand(line));
    EXPECT_EQ(outcome.out, Lines(out, "\n"));
  }
  if (c.err) {
    std::vector<std::string> err;
    for (const std::string& line : *c.err) err.push_back(expand(line));
    EXPECT_EQ(outcome.err, Lines(err, "\n"));
  }
  for (const std::string& text : c.outContains) {
    EXPECT_NE(outcome.out.find(expand(text)), std::string::npos) << "no " << expand(text);
  }
  for (const std::string& text : c.errContains) {
    EXPECT_NE(outcome.err.find(expand(text)), std::string::npos)
        << "no " << expand(text) << " in: " << outcome.err;
  }
  for (const auto& [page, lines] : c.pages) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(fs::exists(dir / page));
    std::vector<std::string> expected;
    for (const std::string& line : lines) expected.push_back(expand(line));
    EXPECT_EQ(ReadFile(dir / page), Lines(expected, "\r\n"));
  }
  for (const auto& [page, text] : c.pageContains) {
    EXPECT_NE(ReadFile(dir / page).find(expand(text)), std::string::npos)
        << "no " << expand(text) << " in " << page;
  }
  for (const std::string& path : c.absent) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / path))) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCaseTest, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           std::string name = param.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

const std::string kHeader =
    "Beginning to parse exif information of photos...\n" + std::string(64, '-') + "\n\n";

TEST(CliLimitTest, ThousandPhotosAreRead_OneMoreStopsAfterTheHeaderWithStatus2) {
  for (const std::size_t count : {std::size_t{1000}, std::size_t{1001}}) {
    SCOPED_TRACE(count);
    TempFolder folder;
    std::vector<std::string> arguments{"--no-open", "--template", TestTemplate().string()};
    for (std::size_t i = 1; i <= count; ++i)
      arguments.push_back("missing-" + std::to_string(i) + ".jpg");

    const Outcome outcome = RunCli(arguments, folder.path());

    if (count == 1000) {
      EXPECT_EQ(outcome.status, 1);
      EXPECT_TRUE(outcome.err.empty()) << outcome.err;
      EXPECT_NE(
          outcome.out.find("\nfile_1000: missing-1000.jpg\nOpen file failed. failed code=-1\n"),
          std::string::npos);
      EXPECT_TRUE(outcome.out.ends_with("No photos added, so we have not create html for you.\n"));
    } else {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.out, kHeader);
      EXPECT_EQ(outcome.err, "You select too many files! The max files count is 1000.\n");
    }
  }
}

// Many PHOTOs of one folder, as a shell's wildcard gives them, mixed with a folder, a link to
// a folder and a missing name: each is taken as what it is, in the order given.
TEST(CliFolderTest, ManyPhotosOfOneFolderMixedWithFoldersAndLinks) {
  TempFolder folder;
  fs::create_directory(folder.path() / "sub");
  fs::copy_file(SourceDir() / "tests/cli/photos/rome.jpg", folder.path() / "sub/rome.jpg");
  // Windows lets only a privileged user or developer mode make links: there the run goes
  // without one.
  std::error_code linkError;
  fs::create_directory_symlink("sub", folder.path() / "link", linkError);
  const bool linked = !linkError;
  std::vector<std::string> arguments{"--no-open", "--template", TestTemplate().string()};
  std::vector<std::string> expectedNames;
  for (int i = 1; i <= 70; ++i) {
    const std::string name = "empty-" + std::to_string(i) + ".jpg";
    WriteFile(folder.path() / name, "");
    arguments.push_back(name);
    expectedNames.push_back(name);
    if (i == 30) {
      for (const char* extra : {"sub", "link", "missing.jpg"}) {
        if (linked || std::string_view(extra) != "link") arguments.push_back(extra);
      }
      for (const char* picked : {"rome.jpg", "rome.jpg", "missing.jpg"}) {
        expectedNames.push_back(picked);
      }
      if (!linked) expectedNames.erase(expectedNames.end() - 2);
    }
  }

  const Outcome outcome = RunCli(arguments, folder.path());

  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> names;
  std::istringstream lines(outcome.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("file_")) names.push_back(line.substr(line.find(": ") + 2));
  }
  EXPECT_EQ(names, expectedNames);
  EXPECT_NE(outcome.out.find(linked ? "Total added 2 photos in this album."
                                    : "Total added 1 photos in this album."),
            std::string::npos);
  EXPECT_TRUE(fs::exists(folder.path() / "my_album.html"));
}

// A stand-in for the desktop's opener that notes what it was asked to open.
void WriteFakeOpener(const fs::path& bin, const fs::path& note) {
  fs::create_directories(bin);
  const fs::path opener = bin / "xdg-open";
  WriteFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + note.string() + ".part'\nmv '" +
                        note.string() + ".part' '" + note.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
}

bool WaitFor(const fs::path& file) {
  for (int i = 0; i < 200 && !fs::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return fs::exists(file);
}

TEST(CliOpenTest, OpensThePageWithTheDesktopUnlessNoOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "the stand-in opener is a shell script found on PATH, as xdg-open is; "
                  "Windows opens the page through ShellExecuteW";
#endif
  TempFolder folder;
  const fs::path note = folder.path() / "opened.txt";
  WriteFakeOpener(folder.path() / "bin", note);
  const std::string path = (folder.path() / "bin").string() + ":/usr/bin:/bin";
  fs::create_directories(folder.path() / "photos");
  fs::copy_file(PhotosDir() / "rome.jpg", folder.path() / "photos/rome.jpg");

  RunOptions options;
  options.path = path;
  const Outcome quiet =
      RunCli({"--no-open", "--template", TestTemplate().string(), "photos/rome.jpg"}, folder.path(),
             options);
  EXPECT_EQ(quiet.status, 0) << quiet.err;

  const Outcome opened =
      RunCli({"--template", TestTemplate().string(), "photos/rome.jpg"}, folder.path(), options);
  EXPECT_EQ(opened.status, 0) << opened.err;
  ASSERT_TRUE(WaitFor(note));
  // Only the second run asked, and for the page it had just written.
  EXPECT_EQ(ReadFile(note), (folder.path() / "photos/my_album.html").string() + "\n");
}

TEST(CliOutputTest, ALogThatCannotBeWrittenIsAFailure) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full is Linux's; Windows has no device that is always full";
#endif
  TempFolder folder;
  fs::copy_file(PhotosDir() / "rome.jpg", folder.path() / "rome.jpg");

  RunOptions options;
  options.standardOut = fs::path("/dev/full");
  const Outcome outcome = RunCli({"--no-open", "--template", TestTemplate().string(), "rome.jpg"},
                                 folder.path(), options);

  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot write to standard output"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace velquist
