// SPDX-License-Identifier: MIT
// Opening a document on Linux, with a stand-in for the desktop's opener found on PATH. A
// program of its own: no other test may leave a child of this process behind.
#include "platform/open_document.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_fixtures.h"
#include "tests/support/temp_folder.h"

namespace velquist {
namespace {

namespace fs = std::filesystem;
using velquist::testing::ReadFileBytes;
using velquist::testing::TempFolder;
using velquist::testing::WriteFileBytes;

// PATH for one test, and back afterwards.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    if (const char* before = ::getenv("PATH")) before_ = before;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (before_) {
      ::setenv("PATH", before_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  std::optional<std::string> before_;
};

// Whether this process has a child left: running, or ended and not yet reaped.
bool HasChild() {
  errno = 0;
  return !(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(OpenDocumentTest, StartsTheOpenerDetachedAndLeavesNoChildBehind) {
  TempFolder folder;
  const fs::path bin = folder.path() / "bin";
  const fs::path note = folder.path() / "opened.txt";
  fs::create_directories(bin);
  // The stand-in notes its arguments, where its input and output go and its process, then
  // stays, as a browser that it starts would.
  WriteFileBytes(bin / "xdg-open",
                 "#!/bin/sh\n"
                 "fds=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) "
                 "$(readlink /proc/$$/fd/2)\"\n"
                 "printf '%s\\n' \"$#\" \"$1\" \"$fds\" \"$$\" > '" +
                     note.string() + ".part'\nmv '" + note.string() + ".part' '" + note.string() +
                     "'\nexec sleep 30\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const ScopedPath path(bin.string() + ":/usr/bin:/bin");
  ASSERT_FALSE(HasChild());

  // A space and a quote in the name: the path must arrive as one argument, untouched.
  const fs::path document = folder.path() / "my \"album\" $HOME.html";
  OpenDocumentWithDesktop(document);

  EXPECT_FALSE(HasChild()) << "a child left to reap";
  for (int i = 0; i < 200 && !fs::exists(note); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const std::vector<std::string> noted = LinesOf(ReadFileBytes(note));
  ASSERT_EQ(noted.size(), 4u) << "the opener did not run";
  EXPECT_EQ(noted[0], "1");
  EXPECT_EQ(noted[1], document.string());
  EXPECT_EQ(noted[2], "/dev/null /dev/null /dev/null");
  // Running on, and still no child of ours.
  EXPECT_FALSE(HasChild());
  ::kill(std::stoi(noted[3]), SIGTERM);
}

}  // namespace
}  // namespace velquist
