// SPDX-License-Identifier: MIT
// What a read-only file does the same way on every system; opening, reading and closing are
// in read_only_file_<system>.cpp.
#include "platform/read_only_file.h"

#include <utility>

namespace velquist {

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, NoHandle)), size_(std::exchange(other.size_, 0)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, NoHandle);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() { Close(); }

}  // namespace velquist
