// SPDX-License-Identifier: MIT
// A file written whole or not at all. The bytes go to a temporary file in the same folder,
// which replaces the target in one rename once they are all on the disk: a failed write, or
// a crash, leaves any earlier file intact and nothing half-written.
#ifndef VELQUIST_PLATFORM_ATOMIC_FILE_H
#define VELQUIST_PLATFORM_ATOMIC_FILE_H

#include <cstdint>
#include <filesystem>
#include <random>
#include <string_view>

namespace velquist {

class AtomicFile {
 public:
  // Creates the temporary file beside `target`. A file that is replaced keeps its
  // permissions; a new one gets the system's default for new files. Raises FileError
  // ("Cannot create file" and the target's path) when the temporary cannot be created.
  explicit AtomicFile(std::filesystem::path target);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Without Commit, the temporary file is removed and the target left as it was.
  ~AtomicFile();

  // Appends bytes to the temporary file. Raises FileError ("Cannot write file").
  void Write(std::string_view bytes);

  // Puts the written bytes on the disk and lets them take the target's place. Raises
  // FileError ("Cannot write file" or "Cannot create file"); the target is then unchanged.
  void Commit();

 private:
  // A name in the target's folder that no other writer uses at the same moment, most likely;
  // creating it only when it does not exist yet makes sure of it.
  static std::filesystem::path TemporaryPath(const std::filesystem::path& target,
                                             std::mt19937_64& random);
  void RemoveTemporary() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::intptr_t handle_ = -1;  // as in ReadOnlyFile: a descriptor or a handle, -1 for none
  bool committed_ = false;
  // Where the system lets a program start writing a file's bytes to the disk before it
  // asks to wait for them, each megabyte goes as soon as it is written, so that Commit
  // waits only for the last ones.
  static constexpr std::uint64_t WritebackStep = std::uint64_t{1} << 20;
  std::uint64_t written_ = 0;
  std::uint64_t writebackStarted_ = 0;  // bytes before this offset are on their way
};

}  // namespace velquist

#endif  // VELQUIST_PLATFORM_ATOMIC_FILE_H
