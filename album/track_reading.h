// SPDX-License-Identifier: MIT
// The parts that every track reader shares: where its bytes come from, where its fixes go, and
// the one entry that tells the format by content and hands the bytes to its reader. The
// readers stream: whatever the file's size, they hold one buffer of it at a time and the
// fixes they keep.
#ifndef VELQUIST_ALBUM_TRACK_READING_H
#define VELQUIST_ALBUM_TRACK_READING_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "album/track.h"

namespace velquist {

// A track file's bytes, read at offsets (a zip is read from its end first).
class TrackInput {
 public:
  virtual ~TrackInput() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to `length` bytes at `offset`; fewer only at the end or when a read fails, which
  // sets `problem` to the reason.
  virtual std::size_t ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                             std::string& problem) = 0;
};

// A track input over bytes the caller holds.
class MemoryTrackInput final : public TrackInput {
 public:
  explicit MemoryTrackInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                     std::string& problem) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bytes read front to back: a file, or a zip entry as it inflates.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Fills `into` with up to `length` bytes; 0 at the end or on a failure, which sets `problem`.
  virtual std::size_t Read(std::uint8_t* into, std::size_t length, std::string& problem) = 0;
};

// A track input read front to back.
class InputStream final : public ByteStream {
 public:
  explicit InputStream(TrackInput& input) : input_(input) {}
  std::size_t Read(std::uint8_t* into, std::size_t length, std::string& problem) override;

 private:
  TrackInput& input_;
  std::uint64_t offset_ = 0;
};

// Gathers the fixes of a file's segments as a reader finds them, and makes them the segments
// a TrackFile holds: each ordered by time (stable), the first of fixes at one instant kept,
// fixes outside -90..90 / -180..180 left out, and segments left empty dropped.
// The fixes are gathered in chunks of a fixed size, so that a segment of millions of fixes never
// holds its old and its grown copy at once, as one growing array would at each doubling; the
// chunks are joined into the segment one by one at the end, each freed once copied.
class TrackBuilder {
 public:
  // A new segment, in the order the file names them; returns its number.
  std::size_t StartSegment();
  void Add(std::size_t segment, std::int64_t unixMs, double latitude, double longitude);
  std::vector<TrackSegment> Finish();

  static constexpr std::size_t ChunkFixes = 64 * 1024;

 private:
  using Chunks = std::vector<std::vector<TrackFix>>;
  std::vector<Chunks> segments_;
};

// Where one segment for the whole file goes (KML Placemarks, GeoJSON Points, NMEA, Records):
// started when its first fix comes, so that it stands where the file first names it.
class FileSegment {
 public:
  explicit FileSegment(TrackBuilder& builder) : builder_(builder) {}
  void Add(std::int64_t unixMs, double latitude, double longitude);

 private:
  TrackBuilder& builder_;
  bool started_ = false;
  std::size_t segment_ = 0;
};

// The size of the buffers the readers read with.
inline constexpr std::size_t TrackChunkBytes = 64 * 1024;

// Each reader takes the stream from its first byte and returns why the file is left out, or
// an empty text when it was read.
std::string ReadXmlTrack(ByteStream& stream, TrackBuilder& builder);
std::string ReadJsonTrack(ByteStream& stream, TrackBuilder& builder);
std::string ReadNmeaTrack(ByteStream& stream, TrackBuilder& builder);
// A KMZ: its first .kml entry, inflated as a stream into the XML reader.
std::string ReadZippedTrack(TrackInput& input, TrackBuilder& builder);

// Tells the format by the first bytes and reads the whole input; on a problem no segment is
// kept. Never throws.
std::string ReadTrackInput(TrackInput& input, std::vector<TrackSegment>& segments);

// Whether `head`, a file's first bytes, starts as a track format the readers take does.
bool StartsAsTrack(const std::uint8_t* head, std::size_t length);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_TRACK_READING_H
