// SPDX-License-Identifier: MIT
// velquist-cli's host on its own: when the log it writes reaches its file.
#include "app/cli/console_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using velquist::testing::ReadFileBytes;
using velquist::testing::TempFolder;

// The log is sent out where the run says it is about to wait, and where a message follows
// on standard error; what a line says plays no part, so lines that look like a stage's rule
// or a photo's name are held back like any other.
TEST(ConsoleHostTest, SendsTheLogOutWhereTheRunSaysAndBeforeAMessage) {
  TempFolder folder;
  const fs::path file = folder.path() / "log.txt";
  std::FILE* log = std::fopen(file.string().c_str(), "wb");
  ASSERT_NE(log, nullptr);
  // Far larger than the lines: nothing goes out on its own.
  static char buffer[1 << 16];
  ASSERT_EQ(std::setvbuf(log, buffer, _IOFBF, sizeof buffer), 0);
  ConsoleHost host({}, false, log);

  const std::string rule(64, '-');
  host.AppendLog(rule);
  host.AppendLog("file_1: a.jpg");
  // wine's C library writes every call through at once: there, only what must be out by
  // each point is seen, not what is held back.
  const bool heldBack = ReadFileBytes(file).empty();
  host.FlushLog();
  std::string sent = rule + "\nfile_1: a.jpg\n";
  EXPECT_EQ(ReadFileBytes(file), sent);

  host.AppendLog("Added OK!");
  host.AppendLog("");
  if (heldBack) {
    EXPECT_EQ(ReadFileBytes(file), sent);
  }
  host.ShowMessage("You select too many files! The max files count is 1000.");
  sent += "Added OK!\n\n";
  EXPECT_EQ(ReadFileBytes(file), sent);

  std::fclose(log);
#ifndef _WIN32
  EXPECT_TRUE(heldBack) << "the lines went out before the run said so";
#endif
}

}  // namespace
}  // namespace velquist
