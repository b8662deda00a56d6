// SPDX-License-Identifier: MIT
// An NMEA log: lines cut from the stream's chunks, each handed to ParseNmeaLine. One segment
// for the file: a logger's sentences carry no break.
#include <string>
#include <vector>

#include "album/nmea.h"
#include "album/track_reading.h"

namespace velquist {

namespace {

// NMEA 0183 allows 82 characters; a longer line is not a sentence and is skipped whole.
constexpr std::size_t LongestLine = 512;

class NmeaLines {
 public:
  explicit NmeaLines(TrackBuilder& builder) : segment_(builder) {}

  void Feed(const std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const char c = static_cast<char>(bytes[i]);
      if (c == '\n') {
        EndLine();
      } else if (!tooLong_) {
        if (line_.size() == LongestLine) {
          tooLong_ = true;
        } else {
          line_.push_back(c);
        }
      }
    }
  }

  void EndLine() {
    if (!tooLong_) {
      NmeaFix fix;
      switch (ParseNmeaLine(line_, state_, fix)) {
        case NmeaLine::Fix:
          segment_.Add(fix.unixMs, fix.latitude, fix.longitude);
          ++sentences_;
          break;
        case NmeaLine::NoFix:
          ++sentences_;
          break;
        case NmeaLine::Rejected:
          break;
      }
    }
    line_.clear();
    tooLong_ = false;
  }

  std::size_t Sentences() const { return sentences_; }

 private:
  FileSegment segment_;
  NmeaState state_;
  std::string line_;
  bool tooLong_ = false;
  std::size_t sentences_ = 0;
};

}  // namespace

std::string ReadNmeaTrack(ByteStream& stream, TrackBuilder& builder) {
  NmeaLines lines(builder);
  std::vector<std::uint8_t> buffer(TrackChunkBytes);
  for (;;) {
    std::string problem;
    const std::size_t length = stream.Read(buffer.data(), buffer.size(), problem);
    if (!problem.empty()) return problem;
    if (length == 0) break;
    lines.Feed(buffer.data(), length);
  }
  lines.EndLine();
  // Text that starts with "$" but holds not one intact sentence is no NMEA log.
  if (lines.Sentences() == 0) return "no NMEA sentence with a valid checksum";
  return {};
}

}  // namespace velquist
