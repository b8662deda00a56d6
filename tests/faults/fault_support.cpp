// SPDX-License-Identifier: MIT
#include "tests/faults/fault_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/file_fixtures.h"
#include "tests/support/test_dirs.h"

extern char** environ;

namespace velquist::testing {

namespace {

std::vector<std::string> Environment(const CliRun& run) {
  std::vector<std::string> env;
  std::string asanOptions;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("VELQUIST_IO_FAULTS=") || entry.starts_with("LD_PRELOAD=")) continue;
    if (entry.starts_with("ASAN_OPTIONS=")) {
      asanOptions = std::string(entry.substr(std::strlen("ASAN_OPTIONS=")));
      continue;
    }
    env.emplace_back(entry);
  }
  if (!run.faults.empty()) {
    env.push_back("VELQUIST_IO_FAULTS=" + run.faults);
    env.push_back(std::string("LD_PRELOAD=") + VELQUIST_IO_FAULTS_LIBRARY);
    // A sanitizer runtime wants to be loaded first; the fault library only passes calls on.
    asanOptions += (asanOptions.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
  }
  if (!asanOptions.empty()) env.push_back("ASAN_OPTIONS=" + asanOptions);
  return env;
}

}  // namespace

std::string ReadBytes(const fs::path& path) { return velquist::testing::ReadFileBytes(path); }

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  WriteBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

fs::path TestTemplate() { return SourceDir() / "tests/faults/template.html"; }

CliOutcome RunCli(const CliRun& run) {
  const std::string program = (BinDir() / "velquist-cli").string();
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argp;
  for (std::string& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> env = Environment(run);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2 failed");
  }
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(run.folder.c_str()) != 0) ::_exit(126);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::execve(program.c_str(), argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);

  CliOutcome outcome;
  const auto deadline = std::chrono::steady_clock::now() + run.deadline;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&outcome.out, &outcome.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(child, SIGKILL);
      outcome.timedOut = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

CliOutcome RunAlbum(const fs::path& folder, const std::vector<std::string>& photos,
                    const fs::path& templatePath, const std::string& faults) {
  CliRun run;
  run.arguments = {"--no-open", "--template", templatePath.string()};
  run.arguments.insert(run.arguments.end(), photos.begin(), photos.end());
  run.folder = folder;
  run.faults = faults;
  return RunCli(run);
}

std::string LogHeader() {
  return "Beginning to parse exif information of photos...\n" + std::string(64, '-') + "\n\n";
}

std::string AcceptedLines(int number, const std::string& name, const std::string& latitude,
                          const std::string& longitude, const std::string& captureTime) {
  return "file_" + std::to_string(number) + ": " + name + "\nlatitude=" + latitude +
         ", longitude=" + longitude + ", OriginalDateTime=" + captureTime + "\nAdded OK!\n\n";
}

std::string FailedLines(int number, const std::string& name, const std::string& failure) {
  return "file_" + std::to_string(number) + ": " + name + "\n" + failure + "\n\n";
}

std::string ClosingRule() { return std::string(39, '-') + "\n\n"; }

std::string ClosingLines(std::size_t count, const fs::path& page) {
  return ClosingRule() + "Total added " + std::to_string(count) +
         " photos in this album.\nThe album html file was saved as " + page.string() + "\n";
}

std::optional<std::string> PageValue(const std::string& page, std::string_view key) {
  const std::string start = std::string(key) + "=";
  std::size_t begin = start.size();
  if (!page.starts_with(start)) {
    const std::size_t line = page.find("\r\n" + start);
    if (line == std::string::npos) return std::nullopt;
    begin = line + 2 + start.size();
  }
  const std::size_t end = page.find("\r\n", begin);
  return page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace velquist::testing
