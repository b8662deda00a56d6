// SPDX-License-Identifier: MIT
// A regular file opened for reading at given offsets, as the photo reader and the text files
// read. Each object owns its own handle and nothing else: objects are independent of each
// other, so that each thread can read its own file, and can be moved but not copied.
#ifndef VELQUIST_PLATFORM_READ_ONLY_FILE_H
#define VELQUIST_PLATFORM_READ_ONLY_FILE_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace velquist {

class ReadOnlyFile {
 public:
  // What Open found. Only a regular file has a size to read up to: a folder cannot be read,
  // and a pipe or a device could block or never end.
  enum class OpenResult {
    Opened,
    CannotOpen,      // the system refused the open; the error says why
    CannotInspect,   // opened, but its kind and size could not be learned; the error says why
    Folder,          // a folder, which some systems open for reading
    NotRegularFile,  // a pipe, a device, a socket
  };

  ReadOnlyFile() = default;
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // Opens `path` for reading. Opening never waits (a pipe with no writer) and never makes a
  // terminal the program's own; the handle is not inherited by child processes. A file that
  // is not regular is closed again at once. Opening again closes the file opened before.
  OpenResult Open(const std::filesystem::path& path, std::error_code& error);

  bool IsOpen() const { return handle_ != NoHandle; }

  // The size of the file when it was opened.
  std::uint64_t Size() const { return size_; }

  // Reads `length` bytes at `offset` into `into`, on through interrupted and partial reads.
  // Returns how many bytes were read: fewer than `length` when the file ends first (it shrank
  // since it was opened, or the range runs past its end) or a read fails, which sets `error`.
  std::size_t ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                     std::error_code& error) const;

  void Close();

 private:
  // A POSIX descriptor or a Windows handle, both of which use -1 for none.
  using NativeHandle = std::intptr_t;
  static constexpr NativeHandle NoHandle = -1;

  NativeHandle handle_ = NoHandle;
  std::uint64_t size_ = 0;
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_READ_ONLY_FILE_H
