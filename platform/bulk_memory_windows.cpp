// SPDX-License-Identifier: MIT
#include <windows.h>

#include <new>

#include "platform/bulk_memory.h"

namespace velquist {

// Large pages on Windows need a right that ordinary users lack (SeLockMemoryPrivilege), so
// the block is of ordinary pages, given by the system directly and zeroed as it is touched.
BulkMemory::BulkMemory(std::size_t size) {
  if (size == 0) return;
  void* const start = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (start == nullptr) throw std::bad_alloc();
  data_ = static_cast<std::byte*>(start);
  size_ = size;
}

void BulkMemory::Release() noexcept {
  if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace velquist
