// SPDX-License-Identifier: MIT
#include "tests/support/windows_process.h"

#include <stdexcept>
#include <string>
#include <thread>

#include "platform/paths.h"

namespace velquist::testing {
namespace {

// One argument as the C runtime of the program splits its command line: quoted when it holds
// a space, a tab or a quote, or is empty; backslashes doubled only before a quote.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // The run of backslashes is held back until the next character shows how to write it. For a\"b
    // the run of one becomes 2 * 1 + 1 = 3 backslashes before the quote; for a\b it stays one.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

// Reads a pipe to its end on a thread of its own, so that neither stream can fill up and
// stop the program.
std::thread Collect(HANDLE pipe, std::string& into) {
  // The thread owns `pipe` and closes it, but holds `into` by reference: the string must outlive
  // the thread and stay untouched until the join.
  return std::thread([pipe, &into] {
    char buffer[4096];
    DWORD got = 0;
    // ReadFile fails once the pipe is drained and its last write handle is closed, which is the
    // normal end here.
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
      into.append(buffer, got);
    CloseHandle(pipe);
  });
}

// The system's error code goes with the message: the test command tells a start that the
// system refused (under wine, now and then, on a loaded machine) by it.
std::runtime_error CannotStart(const std::filesystem::path& program, DWORD error) {
  return std::runtime_error("cannot start " + PathText(program) + " (system error " +
                            std::to_string(error) + ")");
}

}  // namespace

std::wstring CommandLine(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments) {
  std::wstring commandLine = Quoted(program.native());
  for (const std::string& argument : arguments) {
    commandLine += L" " + Quoted(PathFromText(argument).native());
  }
  return commandLine;
}

ProcessOutcome RunProgram(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder,
                          const std::optional<std::filesystem::path>& standardOut) {
  std::wstring commandLine = CommandLine(program, arguments);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherited, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherited, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // The pipes were made inheritable for the sake of their write ends; the read ends stay with this
  // process.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE output = outWrite;
  if (standardOut) {
    output = CreateFileW(standardOut->c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                         OPEN_EXISTING, 0, nullptr);
    if (output == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open stdout file");
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = INVALID_HANDLE_VALUE;
  startup.hStdOutput = output;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const bool started =
      CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, nullptr, folder.c_str(), &startup, &process);
  // Taken before the handles are closed, since those calls may replace the thread's last error.
  const DWORD startError = started ? 0 : GetLastError();
  // The parent's copies of the write ends must go before the readers are joined: while one is
  // open, ReadFile would wait for more and never report the end.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (standardOut) CloseHandle(output);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw CannotStart(program, startError);
  }
  ProcessOutcome outcome;
  std::thread outReader = Collect(outRead, outcome.out);
  std::thread errReader = Collect(errRead, outcome.err);
  if (WaitForSingleObject(process.hProcess, 60'000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 137);
    outcome.timedOut = true;
    // TerminateProcess only requests the end, so this waits until the exit code is final; `status`
    // is then normally 137.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  // Both joins come before the return, as the threads write into `outcome`.
  outReader.join();
  errReader.join();
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  outcome.status = static_cast<int>(status);
  return outcome;
}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder) {
  std::wstring commandLine = CommandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT, nullptr, folder.c_str(), &startup, &process_)) {
    // A constructor that throws runs no destructor, and a failed start leaves no process handles
    // to close.
    throw CannotStart(program, GetLastError());
  }
}

RunningProgram::~RunningProgram() {
  // A wait of 0 only polls: a program that has already ended is not terminated.
  if (!WaitForExit(0)) {
    TerminateProcess(process_.hProcess, 137);
    WaitForSingleObject(process_.hProcess, 10'000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::optional<DWORD> RunningProgram::WaitForExit(DWORD milliseconds) {
  if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return std::nullopt;
  DWORD status = 0;
  GetExitCodeProcess(process_.hProcess, &status);
  return status;
}

}  // namespace velquist::testing
