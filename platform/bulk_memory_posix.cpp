// SPDX-License-Identifier: MIT
#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "platform/bulk_memory.h"

namespace velquist {

// A large page must start at a multiple of its size, which mmap does not promise: the
// mapping is made one large page longer and the ends beyond the aligned block handed back.
BulkMemory::BulkMemory(std::size_t size) {
  if (size == 0) return;
  const std::size_t length = (size + LargePageSize - 1) / LargePageSize * LargePageSize;
  if (length < size || length + LargePageSize < length) throw std::bad_alloc();
  const std::size_t mapped = length + LargePageSize;
  void* const start =
      mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = (first + LargePageSize - 1) & ~(std::uintptr_t{LargePageSize} - 1);
  if (aligned > first) munmap(start, aligned - first);
  const std::uintptr_t end = first + mapped;
  if (end > aligned + length)
    munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  data_ = reinterpret_cast<std::byte*>(aligned);
  size_ = length;
#ifdef MADV_HUGEPAGE
  // Only advice: a system without large pages, or with none free, gives small ones.
  madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

void BulkMemory::Release() noexcept {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace velquist
