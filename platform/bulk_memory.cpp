// SPDX-License-Identifier: MIT
#include "platform/bulk_memory.h"

#include <utility>

namespace velquist {

BulkMemory::BulkMemory(BulkMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

BulkMemory& BulkMemory::operator=(BulkMemory&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

BulkMemory::~BulkMemory() { Release(); }

}  // namespace velquist
