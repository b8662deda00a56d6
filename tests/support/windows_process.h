// SPDX-License-Identifier: MIT
// Starting the Windows programs under test as processes: velquist-cli.exe with its output
// collected, velquist.exe left running for a driver. Windows only.
#ifndef VELQUIST_TESTS_SUPPORT_WINDOWS_PROCESS_H
#define VELQUIST_TESTS_SUPPORT_WINDOWS_PROCESS_H

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velquist::testing {

// `program` followed by `arguments` (UTF-8), each quoted as the C runtime of the program
// splits its command line.
std::wstring CommandLine(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments);

struct ProcessOutcome {
  int status = -1;
  std::string out;
  std::string err;
  bool timedOut = false;  // ended after a minute
};

// Runs `program` in `folder` and waits for it, collecting both output streams (standard
// output goes to the existing file `standardOut` instead when one is given).
ProcessOutcome RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder,
                          const std::optional<std::filesystem::path>& standardOut = {});

// A program started and left running; ended when the object goes, if still running.
class RunningProgram {
 public:
  RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  DWORD Id() const { return process_.dwProcessId; }
  // The exit code once it ends within `milliseconds`, or nothing.
  std::optional<DWORD> WaitForExit(DWORD milliseconds);

 private:
  PROCESS_INFORMATION process_{};
};

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_WINDOWS_PROCESS_H
