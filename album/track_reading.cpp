// SPDX-License-Identifier: MIT
#include "album/track_reading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

namespace velquist {

std::size_t MemoryTrackInput::ReadAt(std::uint64_t offset, std::size_t length, std::uint8_t* into,
                                     std::string&) {
  // Reading at or past the end gives 0 bytes and no problem. The test also keeps the subtraction
  // below from wrapping. For 300 bytes, offset 200 and length 512, the count is 100.
  if (offset >= bytes_.size()) return 0;
  const std::size_t count =
      static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes_.size() - offset));
  std::memcpy(into, bytes_.data() + offset, count);
  return count;
}

std::size_t InputStream::Read(std::uint8_t* into, std::size_t length, std::string& problem) {
  const std::size_t count = input_.ReadAt(offset_, length, into, problem);
  // Advances by what was read, not by what was asked for, so a short read skips nothing.
  offset_ += count;
  return count;
}

// The index returned is what Add expects, and it holds until Finish clears the segments.
std::size_t TrackBuilder::StartSegment() {
  segments_.emplace_back();
  return segments_.size() - 1;
}

// `segment` must come from StartSegment; it is not checked. A fix outside the ranges is dropped
// without a report.
void TrackBuilder::Add(std::size_t segment, std::int64_t unixMs, double latitude,
                       double longitude) {
  // The comparisons are false for NaN, which is left out with the rest.
  if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) return;
  Chunks& chunks = segments_[segment];
  // A chunk is never filled beyond ChunkFixes, so a long segment needs no single, ever-growing
  // block while it is being read.
  if (chunks.empty() || chunks.back().size() == ChunkFixes) chunks.emplace_back();
  chunks.back().push_back(TrackFix{unixMs, latitude, longitude});
}

// Joins each segment's chunks, then sorts and removes repeats, so times within a segment strictly
// increase. The searches and the interpolation in TrackMatcher rest on that order.
std::vector<TrackSegment> TrackBuilder::Finish() {
  std::vector<TrackSegment> kept;
  for (Chunks& chunks : segments_) {
    std::size_t total = 0;
    for (const auto& chunk : chunks) total += chunk.size();
    // Segments without an accepted fix vanish, so positions in the result can differ from
    // StartSegment's indices.
    if (total == 0) continue;
    TrackSegment segment;
    segment.reserve(total);
    for (auto& chunk : chunks) {
      segment.insert(segment.end(), chunk.begin(), chunk.end());
      // Swapping with a temporary frees the chunk's memory at once, where clear() would keep its
      // capacity. The chunks thus shrink away as the joined segment fills.
      std::vector<TrackFix>().swap(chunk);
    }
    const auto earlier = [](const TrackFix& a, const TrackFix& b) { return a.unixMs < b.unixMs; };
    // Loggers write in time order; only a file that is not pays for the sort's buffer.
    if (!std::is_sorted(segment.begin(), segment.end(), earlier)) {
      // Stable, so fixes of one instant stay in the order they were added and the first added is
      // the one kept below.
      std::stable_sort(segment.begin(), segment.end(), earlier);
    }
    // unique compares neighbours only, hence the sort before it. Times 5, 5, 7 become 5, 7.
    segment.erase(
        std::unique(segment.begin(), segment.end(),
                    [](const TrackFix& a, const TrackFix& b) { return a.unixMs == b.unixMs; }),
        segment.end());
    // Many fixes at one instant (RMC and GGA of each second) leave much room behind.
    if (segment.size() < segment.capacity() / 4 * 3) segment.shrink_to_fit();
    kept.push_back(std::move(segment));
  }
  segments_.clear();
  return kept;
}

// The segment is opened by the first fix, so a file that yields none adds no segment to the
// builder.
void FileSegment::Add(std::int64_t unixMs, double latitude, double longitude) {
  if (!started_) {
    segment_ = builder_.StartSegment();
    started_ = true;
  }
  builder_.Add(segment_, unixMs, latitude, longitude);
}

namespace {

enum class TrackFormat { Empty, Unknown, Xml, Json, Nmea, Zip };

// Judged by the first byte that is not white space (after a UTF-8 byte order mark); a zip by
// its local header's signature, which a KMZ starts with.
TrackFormat DetectTrackFormat(const std::uint8_t* head, std::size_t length) {
  static constexpr std::uint8_t kZip[] = {'P', 'K', 3, 4};
  // The length is tested first so that memcmp stays within `head`.
  if (length >= sizeof kZip && std::memcmp(head, kZip, sizeof kZip) == 0) return TrackFormat::Zip;
  std::size_t at = 0;
  static constexpr std::uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  if (length >= sizeof kBom && std::memcmp(head, kBom, sizeof kBom) == 0) at = sizeof kBom;
  while (at < length &&
         (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n')) {
    ++at;
  }
  // No bytes at all is Empty; white space or a byte order mark alone is Unknown, which gets a
  // different message.
  if (at == length) return length == 0 ? TrackFormat::Empty : TrackFormat::Unknown;
  switch (head[at]) {
    case '<':
      return TrackFormat::Xml;
    case '{':
    case '[':
      return TrackFormat::Json;
    case '$':
      return TrackFormat::Nmea;
    default:
      return TrackFormat::Unknown;
  }
}

std::string ReadByFormat(TrackInput& input, TrackBuilder& builder) {
  std::uint8_t head[512];
  std::string problem;
  // ReadAt takes its own offset, so this look at the head moves no read position. More than 512
  // bytes of leading white space would make the format Unknown.
  const std::size_t length = input.ReadAt(0, sizeof head, head, problem);
  if (!problem.empty()) return problem;
  InputStream stream(input);
  switch (DetectTrackFormat(head, length)) {
    case TrackFormat::Empty:
      return "the file is empty";
    case TrackFormat::Unknown:
      return "not a track file (GPX, KML, KMZ, NMEA, GeoJSON or a location history)";
    case TrackFormat::Xml:
      return ReadXmlTrack(stream, builder);
    case TrackFormat::Json:
      return ReadJsonTrack(stream, builder);
    case TrackFormat::Nmea:
      return ReadNmeaTrack(stream, builder);
    case TrackFormat::Zip:
      // The zip reader gets the input itself, not the stream, and so can read at any offset.
      return ReadZippedTrack(input, builder);
  }
  return "not a track file";
}

}  // namespace

// Judges the head alone; reading the whole input can still fail.
bool StartsAsTrack(const std::uint8_t* head, std::size_t length) {
  const TrackFormat format = DetectTrackFormat(head, length);
  return format != TrackFormat::Empty && format != TrackFormat::Unknown;
}

// Returns an empty text on success and the problem otherwise. On a problem `segments` is left
// empty, even if some fixes had been read before it.
std::string ReadTrackInput(TrackInput& input, std::vector<TrackSegment>& segments) {
  segments.clear();
  std::string problem;
  try {
    // Declared inside the try, so the builder's memory is released before a handler runs.
    TrackBuilder builder;
    problem = ReadByFormat(input, builder);
    if (problem.empty()) segments = builder.Finish();
  } catch (const std::bad_alloc&) {
    // This handler must stand before the one for std::exception, the base of bad_alloc, or it
    // would never be reached.
    segments.clear();
    problem = "not enough memory to hold its fixes";
  } catch (const std::exception& error) {
    segments.clear();
    problem = error.what();
  }
  return problem;
}

}  // namespace velquist
