// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/file_errors.h"

namespace velquist {

namespace {

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

std::error_code LastError() { return {errno, std::system_category()}; }

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  // A file that is replaced keeps its permissions; a new one gets the usual 0666 less umask.
  constexpr mode_t NewFileMode = 0666;
  struct stat existing {};
  const bool keepMode = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

  std::mt19937_64 random(std::random_device{}());
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary_ = TemporaryPath(target_, random);
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) ThrowFileError("Cannot create file", target_, LastError());
  handle_ = fd;
  if (keepMode && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    const std::error_code error = LastError();
    RemoveTemporary();
    ThrowFileError("Cannot create file", target_, error);
  }
}

AtomicFile::~AtomicFile() {
  if (!committed_) RemoveTemporary();
}

void AtomicFile::RemoveTemporary() noexcept {
  if (handle_ != -1) ::close(Descriptor(handle_));
  handle_ = -1;
  ::unlink(temporary_.c_str());
}

void AtomicFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(Descriptor(handle_), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowFileError("Cannot write file", target_, LastError());
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    written_ += static_cast<std::uint64_t>(put);
  }
#ifdef SYNC_FILE_RANGE_WRITE
  if (written_ - writebackStarted_ >= WritebackStep) {
    ::sync_file_range(Descriptor(handle_), static_cast<off_t>(writebackStarted_),
                      static_cast<off_t>(written_ - writebackStarted_), SYNC_FILE_RANGE_WRITE);
    writebackStarted_ = written_;
  }
#endif
}

void AtomicFile::Commit() {
  // The new file is on the disk before it takes the earlier one's place, so a crash leaves
  // one of the two whole, never a file cut short. The rename itself reaches the disk with
  // the file system's next commit, within seconds; syncing the folder to hurry it would
  // make every save wait for a second commit, only to keep the earlier file from coming
  // back after a crash.
  if (::fsync(Descriptor(handle_)) != 0) ThrowFileError("Cannot write file", target_, LastError());
  // Closing reports a late write error of some file systems.
  const int closed = ::close(Descriptor(std::exchange(handle_, -1)));
  if (closed != 0) ThrowFileError("Cannot write file", target_, LastError());
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ThrowFileError("Cannot create file", target_, LastError());
  }
  committed_ = true;
}

}  // namespace velquist
