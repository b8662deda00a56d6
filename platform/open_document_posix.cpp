// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/open_document.h"

extern char** environ;

namespace velquist {

void OpenDocumentWithDesktop(const std::filesystem::path& document) {
  // The handler runs on its own, with no line to our output: a browser started by it may
  // outlive this program, and nothing of it must hold a pipe that a caller reads to its end.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                     fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  // Nor is it a child of ours, which a window open for a whole day would have to reap after
  // each album: a shell starts it in the background and ends at once, and only the shell is
  // waited for. The path reaches the handler as the shell's argument, never as script text.
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string script = "xdg-open \"$1\" &";
  std::string scriptName = "sh";
  std::string argument = document.native();
  char* arguments[] = {shell.data(),      option.data(),   script.data(),
                       scriptName.data(), argument.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, shell.c_str(), &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return;
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace velquist
