// SPDX-License-Identifier: MIT
// Fuzz entry point of the HEIF thumbnail: libheif as Debian ships it reads the input through
// the reader, the thumbnail it finds is decoded and encoded. Every outcome is a status; a JPEG
// that comes must be one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/heif_thumbnail.h"

namespace {

// Serves the input through fresh copies, so that a read past a range shows; a request outside
// the input is a bug of the reader.
class InputBytes final : public velquist::HeifBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool Read(std::uint64_t offset, std::size_t length, std::uint8_t* into) override {
    if (offset > size_ || length > size_ - offset) std::abort();
    const auto copy = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(copy.get(), data_ + offset, length);
    std::memcpy(into, copy.get(), length);
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  InputBytes bytes(data, size);
  std::string jpeg;
  const velquist::HeifThumbnailStatus status = velquist::HeifThumbnailJpeg(bytes, jpeg);
  if (status == velquist::HeifThumbnailStatus::Ok) {
    if (jpeg.size() < 4 || jpeg.compare(0, 2, "\xFF\xD8") != 0) std::abort();
  } else if (!jpeg.empty()) {
    std::abort();
  }
  return 0;
}
