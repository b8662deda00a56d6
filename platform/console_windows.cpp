// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/windows_support.h"

namespace velquist {

Utf8Console::Utf8Console() {
  // Binary mode: the C runtime would otherwise make every "\n" a "\r\n".
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Without a console (output redirected, no window) there is no code page to set.
  savedCodePage_ = GetConsoleOutputCP();
  if (savedCodePage_ != 0) SetConsoleOutputCP(CP_UTF8);
}

Utf8Console::~Utf8Console() {
  std::fflush(stdout);
  std::fflush(stderr);
  // The console belongs to the shell that started us; it gets its code page back.
  if (savedCodePage_ != 0) SetConsoleOutputCP(savedCodePage_);
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  return arguments;
}

}  // namespace velquist
