// SPDX-License-Identifier: MIT
#include "album/photo_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "exif/jpeg.h"

namespace velquist {

namespace {

// The parser addresses its source with 32-bit lengths.
constexpr std::uint64_t LargestParsableSize = std::numeric_limits<std::uint32_t>::max();

std::unique_ptr<std::uint8_t[]> Allocate(std::uint64_t length) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[length]);
}

}  // namespace

PhotoFile::~PhotoFile() { Close(); }

void PhotoFile::Close() {
  Recycle();
  head_.reset();
  tail_.reset();
  window_.reset();
  windowCapacity_ = 0;
}

void PhotoFile::Recycle() {
  file_.Close();
  size_ = headCapacity_ = headLength_ = tailStart_ = tailLength_ = windowStart_ = windowLength_ = 0;
  // A window grown for one photo's long range would hold its memory for every photo after it.
  if (windowCapacity_ > WindowBytes) {
    window_.reset();
    windowCapacity_ = 0;
  }
}

int PhotoFile::Open(const std::filesystem::path& path) {
  Recycle();
  readFailed_ = false;
  bytesRead_ = 0;
  // Only a regular file has a size to read up to: a folder cannot be read at all, and a pipe
  // or a device could block or never end. All of them are "cannot be opened as a photo".
  std::error_code error;
  if (file_.Open(path, error) != ReadOnlyFile::OpenResult::Opened) return PhotoOpenFailed;
  size_ = file_.Size();
  if (size_ > LargestParsableSize) {
    return PhotoReadFailed;
  }

  // The buffers have their largest ordinary size whatever the photo, so that any photo after
  // this one can read into them; only the pages that a read touches cost memory.
  headCapacity_ = std::min(size_, HeadLimit);
  if (!head_) head_ = Allocate(HeadLimit);
  if (!head_ || !GrowHead(std::min(size_, HeadBytes))) {
    return PhotoReadFailed;
  }
  // An EXIF block that runs on past the head (one with a thumbnail, say) is read on now, to
  // its end as far as the head tells, in one request rather than one for each range the
  // parse asks for: on a slow device every request waits. A read that fails here is left for
  // the parse to meet, so that the result stays what the parse makes of it.
  for (std::uint64_t reach = ExifSegmentReach(head_.get(), headLength_);
       reach > headLength_ && reach <= headCapacity_;
       reach = ExifSegmentReach(head_.get(), headLength_)) {
    if (!GrowHead(reach)) {
      readFailed_ = false;
      break;
    }
  }
  if (size_ > headLength_) {
    tailStart_ = std::max(headLength_, size_ - TailBytes);
    tailLength_ = size_ - tailStart_;
    if (!tail_) tail_ = Allocate(TailBytes);
    if (!tail_ || !ReadAt(tailStart_, tailLength_, tail_.get())) {
      return PhotoReadFailed;
    }
  }
  return PhotoReadOk;
}

bool PhotoFile::GrowHead(std::uint64_t end) {
  const std::uint64_t target = std::min(headCapacity_, std::max(end, 2 * headLength_));
  if (!ReadAt(headLength_, target - headLength_, head_.get() + headLength_)) {
    return false;
  }
  headLength_ = target;
  return true;
}

bool PhotoFile::ReadAt(std::uint64_t offset, std::uint64_t length, std::uint8_t* into) {
  std::error_code error;
  const std::size_t got = file_.ReadAt(offset, length, into, error);
  bytesRead_ += got;
  // An end of file before `length` bytes means the file shrank since its size was taken.
  if (got < length) {
    readFailed_ = true;
    return false;
  }
  return true;
}

const std::uint8_t* PhotoFile::Bytes(std::uint64_t offset, std::uint64_t length) {
  if (!file_.IsOpen() || offset > size_ || length > size_ - offset) {
    return nullptr;
  }
  const std::uint64_t end = offset + length;
  if (end <= headLength_) {
    return head_.get() + offset;
  }
  if (tailLength_ > 0 && offset >= tailStart_) {
    return tail_.get() + (offset - tailStart_);
  }
  if (windowLength_ > 0 && offset >= windowStart_ && end <= windowStart_ + windowLength_) {
    return window_.get() + (offset - windowStart_);
  }
  if (end <= headCapacity_) {
    return GrowHead(end) ? head_.get() + offset : nullptr;
  }

  const std::uint64_t start = offset - offset % WindowBytes;
  const std::uint64_t stop = std::min(size_, std::max(start + WindowBytes, end));
  const std::uint64_t needed = stop - start;
  if (headCapacity_ + tailLength_ + needed > MemoryLimit) {
    readFailed_ = true;
    return nullptr;
  }
  windowLength_ = 0;
  if (needed > windowCapacity_) {
    window_.reset();
    windowCapacity_ = 0;
    window_ = Allocate(needed);
    if (!window_) {
      readFailed_ = true;
      return nullptr;
    }
    windowCapacity_ = needed;
  }
  if (!ReadAt(start, needed, window_.get())) {
    return nullptr;
  }
  windowStart_ = start;
  windowLength_ = needed;
  return window_.get() + (offset - start);
}

std::unique_ptr<PhotoFile> PhotoFilePool::Take() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<PhotoFile> file = std::move(spare_.back());
      spare_.pop_back();
      return file;
    }
  }
  return std::make_unique<PhotoFile>();
}

void PhotoFilePool::Give(std::unique_ptr<PhotoFile> file) {
  if (!file) return;
  file->Recycle();
  const std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < MaxSpare) spare_.push_back(std::move(file));
}

}  // namespace velquist
