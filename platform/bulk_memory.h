// SPDX-License-Identifier: MIT
// One block of zeroed memory, asked of the system directly, for megabytes that are filled
// once and kept together. Where the system offers large pages the block asks for them: every
// 4 KiB page touched for the first time costs a page fault, which on a virtual machine can
// take ten microseconds or more, and a 2 MiB page costs one fault instead of 512.
#ifndef VELQUIST_PLATFORM_BULK_MEMORY_H
#define VELQUIST_PLATFORM_BULK_MEMORY_H

#include <cstddef>

namespace velquist {

class BulkMemory {
 public:
  // The size of a large page where the system has them: a block of a multiple of it is made
  // of whole large pages.
  static constexpr std::size_t LargePageSize = std::size_t{2} << 20;

  // Raises std::bad_alloc when the system refuses the memory.
  explicit BulkMemory(std::size_t size);
  BulkMemory(BulkMemory&& other) noexcept;
  BulkMemory& operator=(BulkMemory&& other) noexcept;
  BulkMemory(const BulkMemory&) = delete;
  BulkMemory& operator=(const BulkMemory&) = delete;
  ~BulkMemory();

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release() noexcept;

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_BULK_MEMORY_H
