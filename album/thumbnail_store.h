// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_THUMBNAIL_STORE_H
#define VELQUIST_ALBUM_THUMBNAIL_STORE_H

#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/bulk_memory.h"

namespace velquist {

// The thumbnails of an import, kept until its page is written: a thousand photos bring
// megabytes of them, copied on the reader threads. Each copied into memory of its own would
// touch a fresh page every few thumbnails; here they are packed into a few blocks of large
// pages instead, which costs a few page faults for the whole import.
class ThumbnailStore {
 public:
  // A thumbnail larger than a quarter of a block gets a block of its own, so that the block
  // being filled is not left early.
  static constexpr std::size_t BlockSize = BulkMemory::LargePageSize;

  ThumbnailStore() = default;
  ThumbnailStore(const ThumbnailStore&) = delete;
  ThumbnailStore& operator=(const ThumbnailStore&) = delete;

  // A copy of `bytes`, valid until Clear or the store's end; empty bytes give an empty view
  // and take no room. Safe to call from several threads at once. Raises std::bad_alloc when
  // the system has no memory for another block.
  std::string_view Keep(std::string_view bytes);

  // Gives every block back to the system: the views handed out before must not be read.
  void Clear();

 private:
  std::mutex mutex_;
  std::vector<BulkMemory> blocks_;
  std::byte* next_ = nullptr;  // the free rest of the block being filled
  std::size_t left_ = 0;
};

}  // namespace velquist

#endif  // VELQUIST_ALBUM_THUMBNAIL_STORE_H
