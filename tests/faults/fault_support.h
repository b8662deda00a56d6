// SPDX-License-Identifier: MIT
// What the fault and limit tests share: velquist-cli run as a process with a deadline (and,
// on request, with file-system faults injected), files read and written whole, and the
// parts of a page that the tests read back.
#ifndef VELQUIST_TESTS_FAULTS_FAULT_SUPPORT_H
#define VELQUIST_TESTS_FAULTS_FAULT_SUPPORT_H

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/exif_builder.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist::testing {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path);
void WriteBytes(const fs::path& path, std::string_view bytes);
void WriteBytes(const fs::path& path, const Bytes& bytes);

// The test template beside these tests: one placeholder per line ("first=", "names=",
// "times=", "positions=", "short=", "count=").
fs::path TestTemplate();

struct CliRun {
  std::vector<std::string> arguments;
  fs::path folder;  // working folder
  // "kind:name;..." for the fault library (see io_faults.cpp); empty for none.
  std::string faults;
  std::chrono::seconds deadline{120};
};

struct CliOutcome {
  int status = -1;
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs velquist-cli (found through VELQUIST_BIN_DIR) and collects both streams. A run that
// passes its deadline is killed and reported as timed out.
CliOutcome RunCli(const CliRun& run);

// velquist-cli --no-open --template <templatePath> <photos...>, run in `folder`.
CliOutcome RunAlbum(const fs::path& folder, const std::vector<std::string>& photos,
                    const fs::path& templatePath = TestTemplate(), const std::string& faults = {});

// The three lines every run that got past the dialog begins with.
std::string LogHeader();
// The log lines of an accepted photo, of a photo that failed with `failure`, and the
// closing lines of a written page.
std::string AcceptedLines(int number, const std::string& name, const std::string& latitude,
                          const std::string& longitude, const std::string& captureTime);
std::string FailedLines(int number, const std::string& name, const std::string& failure);
std::string ClosingLines(std::size_t count, const fs::path& page);
// The closing rule and the empty line that a run logs before it reads the template.
std::string ClosingRule();

// The text after "<key>=" on the page line that starts with it, or nullopt.
std::optional<std::string> PageValue(const std::string& page, std::string_view key);

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_FAULTS_FAULT_SUPPORT_H
