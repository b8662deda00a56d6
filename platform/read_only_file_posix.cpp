// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/read_only_file.h"

namespace velquist {

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

std::error_code LastError() { return {errno, std::system_category()}; }

}  // namespace

void ReadOnlyFile::Close() {
  if (handle_ != NoHandle) ::close(Descriptor(handle_));
  handle_ = NoHandle;
  size_ = 0;
}

ReadOnlyFile::OpenResult ReadOnlyFile::Open(const std::filesystem::path& path,
                                            std::error_code& error) {
  Close();
  error.clear();
  // O_NONBLOCK keeps the open of a pipe from waiting for a writer, O_NOCTTY keeps a terminal
  // from becoming ours; neither changes how a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = LastError();
    return OpenResult::CannotOpen;
  }
  struct stat status {};
  OpenResult result = OpenResult::Opened;
  if (::fstat(fd, &status) != 0) {
    error = LastError();
    result = OpenResult::CannotInspect;
  } else if (S_ISDIR(status.st_mode)) {
    result = OpenResult::Folder;
  } else if (!S_ISREG(status.st_mode)) {
    result = OpenResult::NotRegularFile;
  }
  if (result != OpenResult::Opened) {
    ::close(fd);
    return result;
  }
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(status.st_size);
  return result;
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                                 std::error_code& error) const {
  error.clear();
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got =
        ::pread(Descriptor(handle_), into + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      error = LastError();
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace velquist
