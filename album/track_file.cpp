// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>

#include "album/track.h"
#include "album/track_reading.h"
#include "platform/read_only_file.h"

namespace velquist {

namespace {

// Opens a track file and passes its bytes to the format readers through a TrackInput adapter.
// ReadTrackFile gathers the content into segments and reports a failure to open or read as text in
// the result's problem. IsTrackFile judges only the opening bytes and answers false when they
// cannot be had.
class FileTrackInput final : public TrackInput {
 public:
  explicit FileTrackInput(const ReadOnlyFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                     std::string& problem) override {
    // An offset at or past the end gives 0 bytes and no problem, so the end is not taken for a
    // failed read.
    if (offset >= file_.Size()) return 0;
    std::error_code error;
    const std::size_t count = file_.ReadAt(offset, length, into, error);
    if (error) problem = "cannot read the file: " + error.message();
    return count;
  }

 private:
  const ReadOnlyFile& file_;
};

}  // namespace

TrackFile ReadTrackFile(const std::filesystem::path& path) {
  TrackFile track;
  // An exception part-way may leave segments half filled, so the handler empties them before it
  // sets the problem.
  try {
    track.path = path;
    ReadOnlyFile file;
    std::error_code error;
    switch (file.Open(path, error)) {
      case ReadOnlyFile::OpenResult::Opened:
        break;
      case ReadOnlyFile::OpenResult::Folder:
        track.problem = "a folder, not a file";
        return track;
      case ReadOnlyFile::OpenResult::NotRegularFile:
        track.problem = "not a regular file";
        return track;
      case ReadOnlyFile::OpenResult::CannotOpen:
        track.problem = "cannot open the file: " + error.message();
        return track;
      case ReadOnlyFile::OpenResult::CannotInspect:
        track.problem = "cannot read the file: " + error.message();
        return track;
    }
    FileTrackInput input(file);
    track.problem = ReadTrackInput(input, track.segments);
  } catch (const std::exception&) {
    // Only an allocation can fail here, for the path or a message.
    track.segments.clear();
    track.problem = "not enough memory";
  }
  return track;
}

bool IsTrackFile(const std::filesystem::path& path) {
  ReadOnlyFile file;
  std::error_code error;
  if (file.Open(path, error) != ReadOnlyFile::OpenResult::Opened) return false;
  std::uint8_t head[512];
  // The minimum is taken in 64 bits before the cast, so a huge size is not cut short: 100 bytes
  // ask for 100, 5000 for 512.
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(sizeof head, file.Size()));
  if (wanted == 0) return false;
  const std::size_t length = file.ReadAt(0, wanted, head, error);
  // Judges only the bytes that were read, as length may be below wanted.
  return !error && StartsAsTrack(head, length);
}

}  // namespace velquist
