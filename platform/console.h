// SPDX-License-Identifier: MIT
// A console program's texts: its arguments and its output in UTF-8, whatever the system.
#ifndef VELQUIST_PLATFORM_CONSOLE_H
#define VELQUIST_PLATFORM_CONSOLE_H

#include <string>
#include <vector>

namespace velquist {

// For the life of the object, standard output and standard error carry UTF-8 bytes as they
// are written: on a Windows console every character shows (the console's output code page
// is UTF-8 meanwhile, the earlier one restored after), and a redirection to a file or a pipe
// receives the same bytes as on Linux, "\n" unchanged. Nothing to do on Linux.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  // The console's output code page before, on Windows; Linux has none to keep.
  [[maybe_unused]] unsigned int savedCodePage_ = 0;
};

#ifdef _WIN32
// The arguments of wmain, after the program's name, as UTF-8: every character kept, none
// passed through the ANSI code page.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#else
// The arguments of main, after the program's name, as the bytes they are.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
#endif

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_CONSOLE_H
