// SPDX-License-Identifier: MIT
// A photo file opened for the EXIF parse: the parser asks for byte ranges and only those are
// read, so the cost of a photo does not grow with its size. Used by PhotoReader; visible so
// that tests can compare it with a parse of the whole file in memory.
#ifndef VELQUIST_ALBUM_PHOTO_FILE_H
#define VELQUIST_ALBUM_PHOTO_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "album/photo_reader.h"
#include "exif/exif.h"
#include "platform/read_only_file.h"

namespace velquist {

class PhotoFile final : public ByteSource {
 public:
  // Bytes read from the start and from the end of the file on opening. The parse looks for
  // the end marker in the last 4 KiB first, then for the EXIF block from the start, which
  // cameras write right after the start marker: its directories lie within the first few
  // kilobytes, and copying more than they take costs more than the reads it saves.
  static constexpr std::uint64_t HeadBytes = 8 * 1024;
  static constexpr std::uint64_t TailBytes = 4 * 1024;
  // A block that runs on past the head is read on, doubling the head each time, up to this
  // size: one short read more for a large block, rather than a whole window.
  static constexpr std::uint64_t HeadLimit = 64 * 1024;
  // Any other range is read with the aligned window of this size around it, so that a scan
  // byte by byte, forwards or backwards, costs one read per window, and a large EXIF block
  // costs one more read.
  static constexpr std::uint64_t WindowBytes = 64 * 1024;
  // The most memory that the bytes of one photo may take, head, tail and window together.
  // No real photo holds a value anywhere near it; a crafted one can declare a value of up to
  // 4 GiB, and a range that would take the photo past this bound fails as a read failure
  // rather than make the reader allocate and read gigabytes.
  static constexpr std::uint64_t MemoryLimit = 64 * 1024 * 1024;

  PhotoFile() = default;
  PhotoFile(const PhotoFile&) = delete;
  PhotoFile& operator=(const PhotoFile&) = delete;
  ~PhotoFile() override;

  // Opens the file and reads its head and tail. Returns PhotoReadOk; PhotoOpenFailed when the
  // path names no regular file that can be opened for reading (a folder, a pipe or a device
  // included: opening never waits for a writer); PhotoReadFailed when the head or tail cannot
  // be read whole, or when the file is larger than the parser can address (2^32 - 1 bytes).
  // Opening again closes the file opened before and reads into the same buffers.
  int Open(const std::filesystem::path& path);

  std::uint64_t Size() const override { return size_; }
  const std::uint8_t* Bytes(std::uint64_t offset, std::uint64_t length) override;
  // The values the parse read did not fit in memory: reported like a failed read.
  void OutOfMemory() override { readFailed_ = true; }

  // True once a range could not be read in full: the file shrank, a read failed, or memory
  // for the range could not be had or would pass MemoryLimit. The parse result then says
  // nothing about the photo.
  bool ReadFailed() const { return readFailed_; }

  // Bytes read from the file so far: what the parse cost in input.
  std::uint64_t BytesRead() const { return bytesRead_; }

  // Closes the file and frees every buffer.
  void Close();

  // Closes the file and forgets its bytes, but keeps the buffers of ordinary size for the
  // next photo: a thousand photos then touch the same few pages instead of fresh memory for
  // each, which costs the system a page fault per 4 KiB.
  void Recycle();

 private:
  bool ReadAt(std::uint64_t offset, std::uint64_t length, std::uint8_t* into);
  // Reads the head on up to at least `end` (at most its capacity); false when that fails.
  bool GrowHead(std::uint64_t end);

  ReadOnlyFile file_;
  std::uint64_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> head_;
  std::uint64_t headCapacity_ = 0;
  std::uint64_t headLength_ = 0;
  std::unique_ptr<std::uint8_t[]> tail_;
  std::uint64_t tailStart_ = 0;
  std::uint64_t tailLength_ = 0;
  std::unique_ptr<std::uint8_t[]> window_;
  std::uint64_t windowCapacity_ = 0;
  std::uint64_t windowStart_ = 0;
  std::uint64_t windowLength_ = 0;
  std::uint64_t bytesRead_ = 0;
  bool readFailed_ = false;
};

// Photo files passed from one photo to the next, so that their buffers are reused. Reader
// threads take from it and the run gives back, hence the lock. It keeps a bounded number:
// the photos in flight at once are bounded by the read-ahead anyway.
class PhotoFilePool {
 public:
  std::unique_ptr<PhotoFile> Take();
  // Closes the file at once; its buffers wait for the next Take.
  void Give(std::unique_ptr<PhotoFile> file);

 private:
  static constexpr std::size_t MaxSpare = 64;
  std::mutex mutex_;
  std::vector<std::unique_ptr<PhotoFile>> spare_;
};

// PhotoReader, with its file from the pool: what the import runs on its reader threads.
int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts, PhotoFilePool& files,
                const PhotoReadSettings& settings = {});

}  // namespace velquist

#endif  // VELQUIST_ALBUM_PHOTO_FILE_H
