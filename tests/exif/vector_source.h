// SPDX-License-Identifier: MIT
// A ByteSource over a vector for the parse's tests: each answer is a fresh allocation that is
// freed on the next call, so that AddressSanitizer catches a pointer kept beyond its life; it
// records which bytes were asked for, can fail from a chosen call on, and counts the times it
// was told that memory ran out.
#ifndef VELQUIST_TESTS_EXIF_VECTOR_SOURCE_H
#define VELQUIST_TESTS_EXIF_VECTOR_SOURCE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "exif/exif.h"
#include "tests/support/exif_builder.h"

namespace velquist::testing {

class VectorSource : public ByteSource {
 public:
  explicit VectorSource(const testing::Bytes& bytes,
                        std::optional<std::uint64_t> size = std::nullopt)
      : bytes_(bytes), size_(size.value_or(bytes.size())), touched_(bytes.size(), false) {}

  std::uint64_t Size() const override { return size_; }

  const std::uint8_t* Bytes(std::uint64_t offset, std::uint64_t length) override {
    ++calls_;
    last_.reset();
    if (offset > size_ || length > size_ - offset || length == 0) {
      ADD_FAILURE() << "request outside the source: " << offset << " + " << length;
      return nullptr;
    }
    if (failFromCall_ && calls_ >= *failFromCall_) return nullptr;
    last_ = std::make_unique<std::uint8_t[]>(length);
    for (std::uint64_t k = 0; k < length; ++k) {
      last_[k] = bytes_[offset + k];
      touched_[offset + k] = true;
    }
    return last_.get();
  }

  void OutOfMemory() override { ++outOfMemory_; }

  void FailFromCall(std::uint64_t call) { failFromCall_ = call; }
  std::uint64_t Calls() const { return calls_; }
  std::uint64_t TouchedCount() const {
    return static_cast<std::uint64_t>(std::count(touched_.begin(), touched_.end(), true));
  }
  bool Touched(std::uint64_t offset) const { return touched_[offset]; }
  int OutOfMemoryCount() const { return outOfMemory_; }

 private:
  const testing::Bytes& bytes_;
  std::uint64_t size_;
  std::vector<bool> touched_;
  std::unique_ptr<std::uint8_t[]> last_;
  std::uint64_t calls_ = 0;
  std::optional<std::uint64_t> failFromCall_;
  int outOfMemory_ = 0;
};

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_EXIF_VECTOR_SOURCE_H
