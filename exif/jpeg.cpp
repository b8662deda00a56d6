// SPDX-License-Identifier: MIT
#include "exif/jpeg.h"

#include <algorithm>
#include <cstring>

namespace velquist {

namespace exif_detail {

namespace {

// How much of a stream the marker searches ask for at a time.
constexpr std::uint64_t kSearchChunk = 4096;

}  // namespace

// Windows overlap by one byte so that a pair straddling two windows is seen.
Found FindEndOfImage(StreamBytes& source, std::uint64_t length) {
  std::uint64_t high = length;
  while (true) {
    const std::uint64_t low = high - 2 > kSearchChunk ? high - kSearchChunk : 2;
    const std::uint8_t* window = source.Get(low, high - low);
    if (window == nullptr) return {ExifMalformed, 0};
    for (std::uint64_t p = high - 2;; --p) {
      if (window[p - low] == kMarkerPrefix && window[p - low + 1] == kEndOfImage) {
        return {ExifOk, p + 2};
      }
      if (p == low) break;
    }
    if (low == 2) return {ExifNotJpeg, 0};
    high = low + 1;
  }
}

// Like the end search it ignores the segment structure and looks at every byte; other APP1
// segments (XMP, for instance) are passed over. A pair with fewer than 6 bytes left after its
// length field before `end` cannot carry the identifier. Windows overlap so that each
// candidate's 10 bytes are in one window.
Found FindExifApp1(StreamBytes& source, std::uint64_t end) {
  constexpr std::uint64_t kCandidateSize = kApp1HeaderSize + kIdentifierSize;
  if (end < kCandidateSize) return {ExifNoExifBlock, 0};
  const std::uint64_t last = end - kCandidateSize;
  for (std::uint64_t start = 0; start <= last; start += kSearchChunk) {
    const std::uint64_t windowEnd = std::min(start + kSearchChunk + kCandidateSize - 1, end);
    const std::uint8_t* window = source.Get(start, windowEnd - start);
    if (window == nullptr) return {ExifMalformed, 0};
    const std::uint64_t stop = std::min(start + kSearchChunk - 1, last);
    for (std::uint64_t i = start; i <= stop; ++i) {
      const std::uint8_t* p = window + (i - start);
      if (p[0] == kMarkerPrefix && p[1] == kApp1 &&
          std::memcmp(p + kApp1HeaderSize, kExifIdentifier, kIdentifierSize) == 0) {
        return {ExifOk, i};
      }
    }
  }
  return {ExifNoExifBlock, 0};
}

}  // namespace exif_detail

// Unlike the searches, this walks the segments as their lengths chain them, and only the first
// few: cameras write the EXIF segment right after the start marker.
std::uint64_t ExifSegmentReach(const std::uint8_t* head, std::uint64_t length) {
  using namespace exif_detail;
  constexpr std::uint64_t kSegmentHeader = kApp1HeaderSize + kIdentifierSize;
  constexpr int kSegmentsLooked = 6;
  if (length < 2 || head[0] != kMarkerPrefix) return 0;
  std::uint64_t at = 2;  // after the start-of-image marker
  for (int k = 0; k < kSegmentsLooked; ++k) {
    if (at + kSegmentHeader > length) return at + kSegmentHeader;
    if (head[at] != kMarkerPrefix || head[at + 1] == kStartOfScan) return 0;
    const std::uint64_t segmentEnd = at + 2 + (std::uint64_t{head[at + 2]} << 8 | head[at + 3]);
    if (head[at + 1] == kApp1 &&
        std::equal(kExifIdentifier, kExifIdentifier + kIdentifierSize, head + at + 4)) {
      return segmentEnd;
    }
    at = segmentEnd;
  }
  return 0;
}

}  // namespace velquist
