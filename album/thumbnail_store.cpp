// SPDX-License-Identifier: MIT
#include "album/thumbnail_store.h"

#include <cstring>

namespace velquist {

std::string_view ThumbnailStore::Keep(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::byte* place = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (bytes.size() > BlockSize / 4) {
      place = blocks_.emplace_back(bytes.size()).data();
    } else {
      if (left_ < bytes.size()) {
        const BulkMemory& block = blocks_.emplace_back(BlockSize);
        next_ = block.data();
        left_ = block.size();
      }
      place = next_;
      next_ += bytes.size();
      left_ -= bytes.size();
    }
  }
  // The range is this call's alone, and a block never moves: the copy needs no lock.
  std::memcpy(place, bytes.data(), bytes.size());
  return {reinterpret_cast<const char*>(place), bytes.size()};
}

void ThumbnailStore::Clear() {
  const std::lock_guard<std::mutex> lock(mutex_);
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
}

}  // namespace velquist
