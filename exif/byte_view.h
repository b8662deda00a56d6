// SPDX-License-Identifier: MIT
// Where the parse gets its bytes, and the one bounds-checked view of the EXIF block.
#ifndef VELQUIST_EXIF_BYTE_VIEW_H
#define VELQUIST_EXIF_BYTE_VIEW_H

#include <cstdint>

#include "exif/byte_order.h"
#include "exif/exif.h"

namespace velquist::exif_detail {

// The bytes of a whole stream: the caller's buffer, handed out in place, or a ByteSource read
// on demand. A pointer lives until the next request, so nothing may be kept across two.
class StreamBytes {
 public:
  explicit StreamBytes(const std::uint8_t* memory) : memory_(memory) {}
  explicit StreamBytes(ByteSource& source) : source_(&source), owner_(&source) {}

  // Bytes copied out of this stream into `memory` (an item gathered from its pieces), handed
  // out in place; memory that runs out while reading them is still told to this stream's
  // source.
  StreamBytes Gathered(const std::uint8_t* memory) const {
    StreamBytes gathered(memory);
    gathered.owner_ = owner_;
    return gathered;
  }

  // Null when the range cannot be had. Callers ask only for ranges inside the stream.
  const std::uint8_t* Get(std::uint64_t offset, std::uint64_t length) {
    if (source_ != nullptr) return source_->Bytes(offset, length);
    return memory_ == nullptr ? nullptr : memory_ + offset;
  }

  // The parse could not get memory for values it read from these bytes.
  void OutOfMemory() {
    if (owner_ != nullptr) owner_->OutOfMemory();
  }

 private:
  const std::uint8_t* memory_ = nullptr;
  ByteSource* source_ = nullptr;
  // Who is told when memory runs out: the source these bytes come from, directly or not.
  ByteSource* owner_ = nullptr;
};

// The EXIF block inside a stream. Every byte of the block goes through Span(), which refuses
// ranges outside [0, length) and remembers when the bytes could not be had. The parse's own
// tests come first and are written as the format states them; this check only makes sure
// that no mistake in them can read outside the block. Offsets are 64-bit so that a stored
// 32-bit offset plus a size never wraps.
class BlockView {
 public:
  BlockView(StreamBytes& bytes, std::uint64_t base, std::uint32_t length)
      : bytes_(bytes), base_(base), length_(length) {}

  std::uint32_t Length() const { return length_; }
  bool Failed() const { return failed_; }

  // True when [offset, offset + size) lies inside the block.
  bool Holds(std::uint64_t offset, std::uint64_t size) const {
    return offset <= length_ && size <= length_ - offset;
  }

  const std::uint8_t* Span(std::uint64_t offset, std::uint64_t size) {
    static constexpr std::uint8_t kNothing = 0;
    if (failed_ || !Holds(offset, size)) {
      failed_ = true;
      return nullptr;
    }
    if (size == 0) return &kNothing;
    const std::uint8_t* bytes = bytes_.Get(base_ + offset, size);
    if (bytes == nullptr) failed_ = true;
    return bytes;
  }

  // 0 once the view has failed; callers check Failed() before trusting the value.
  std::uint16_t U16(std::uint64_t offset, bool littleEndian) {
    const std::uint8_t* p = Span(offset, 2);
    return p == nullptr ? 0 : ReadU16(p, littleEndian);
  }

  // The values read from the block did not fit in memory: the parse ends as if the bytes
  // could not be had, and the stream's owner is told why.
  void OutOfMemory() {
    failed_ = true;
    bytes_.OutOfMemory();
  }

 private:
  StreamBytes& bytes_;
  std::uint64_t base_;
  std::uint32_t length_;
  bool failed_ = false;
};

}  // namespace velquist::exif_detail

#endif  // VELQUIST_EXIF_BYTE_VIEW_H
