// SPDX-License-Identifier: MIT
// Fault injection for velquist-cli, loaded with LD_PRELOAD: it stands between the program and
// a few C library calls and makes the file system misbehave on cue, at the exact moment a
// race would otherwise have to hit by luck. VELQUIST_IO_FAULTS lists "kind:name" pairs
// separated by ";", where name is a file name (the last component of the path):
//   vanish:NAME  the file is deleted just before it is opened
//   folder:NAME  the file is replaced by an empty folder just before it is opened
//   shrink:NAME  the file is cut to 16 bytes right after its size was taken (fstat)
//   eio:NAME     every pread of the file fails with EIO
//   slow:NAME    every other pread of the file fails with EINTR, the others give at most
//                5 bytes
// The C library's inline wrappers would clash with the definitions below.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>

namespace {

bool HasFault(std::string_view kind, std::string_view fileName) {
  const char* desc = ::getenv("VELQUIST_IO_FAULTS");
  if (desc == nullptr || fileName.empty()) return false;
  std::string_view rest(desc);
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view item = rest.substr(0, end);
    const std::size_t colon = item.find(':');
    if (colon != std::string_view::npos && item.substr(0, colon) == kind &&
        item.substr(colon + 1) == fileName) {
      return true;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The path an open descriptor was opened by.
std::string PathOf(int fd) {
  char link[64];
  char target[4096];
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  ::strncpy(link, name.c_str(), sizeof link - 1);
  link[sizeof link - 1] = '\0';
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (length <= 0) return {};
  return std::string(target, static_cast<std::size_t>(length));
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void BeforeOpen(const char* path) {
  if (path == nullptr) return;
  const std::string_view name = FileName(path);
  if (HasFault("vanish", name)) ::unlink(path);
  if (HasFault("folder", name)) {
    ::unlink(path);
    ::mkdir(path, 0755);
  }
}

void AfterFstat(int fd, int result) {
  if (result != 0) return;
  const std::string path = PathOf(fd);
  if (HasFault("shrink", FileName(path))) {
    if (::truncate(path.c_str(), 16) != 0) ::abort();
  }
}

std::atomic<unsigned> slowCalls{0};

// Returns true with `result` set when the fault decides the outcome of the read.
bool ReadFault(int fd, std::size_t& count, ssize_t& result) {
  const std::string path = PathOf(fd);
  const std::string_view name = FileName(path);
  if (HasFault("eio", name)) {
    errno = EIO;
    result = -1;
    return true;
  }
  if (HasFault("slow", name)) {
    if (slowCalls++ % 2 == 0) {
      errno = EINTR;
      result = -1;
      return true;
    }
    if (count > 5) count = 5;
  }
  return false;
}

mode_t ModeArgument(int flags, va_list arguments) {
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    return static_cast<mode_t>(va_arg(arguments, unsigned));
  }
  return 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  BeforeOpen(path);
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  BeforeOpen(path);
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  return next(path, flags, mode);
}

int fstat(int fd, struct stat* status) {
  static const auto next = Next<int (*)(int, struct stat*)>("fstat");
  const int result = next(fd, status);
  AfterFstat(fd, result);
  return result;
}

int fstat64(int fd, struct stat64* status) {
  static const auto next = Next<int (*)(int, struct stat64*)>("fstat64");
  const int result = next(fd, status);
  AfterFstat(fd, result);
  return result;
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
  ssize_t result = 0;
  if (ReadFault(fd, count, result)) return result;
  static const auto next = Next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
  return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset) {
  ssize_t result = 0;
  if (ReadFault(fd, count, result)) return result;
  static const auto next = Next<ssize_t (*)(int, void*, std::size_t, off64_t)>("pread64");
  return next(fd, buffer, count, offset);
}

}  // extern "C"
