// SPDX-License-Identifier: MIT
// One directory entry of the TIFF structure: its layout and its decoding.
#ifndef VELQUIST_EXIF_IFD_ENTRY_H
#define VELQUIST_EXIF_IFD_ENTRY_H

#include <cstdint>

#include "exif/byte_view.h"
#include "exif/exif.h"

namespace velquist::exif_detail {

// A directory is a 16-bit entry count, that many 12-byte entries and a 4-byte link to the
// next directory. One entry, integers in the block's byte order:
//
//   0       2       4               8               12
//   +-------+-------+---------------+---------------+
//   |  tag  | type  |     count     |  value field  |
//   +-------+-------+---------------+---------------+
//
// The value field holds the values themselves when they take 4 bytes or fewer (left-aligned,
// as they lie), and otherwise their offset counted from the TIFF header.
inline constexpr std::uint64_t kEntryTagAt = 0;
inline constexpr std::uint64_t kEntryTypeAt = 2;
inline constexpr std::uint64_t kEntryCountAt = 4;
inline constexpr std::uint64_t kEntryValueFieldAt = 8;
inline constexpr std::uint64_t kEntrySize = 12;
inline constexpr std::uint64_t kEntryCountSize = 2;
inline constexpr std::uint64_t kLinkSize = 4;
inline constexpr std::uint64_t kInlineValueSize = 4;

// Stored offsets count from the TIFF header, which follows the 6-byte identifier "Exif\0\0".
inline constexpr std::uint64_t kTiffBase = 6;

// Field types.
inline constexpr std::uint16_t kTypeByte = 1;
inline constexpr std::uint16_t kTypeAscii = 2;
inline constexpr std::uint16_t kTypeShort = 3;
inline constexpr std::uint16_t kTypeLong = 4;
inline constexpr std::uint16_t kTypeRational = 5;
inline constexpr std::uint16_t kTypeUndefined = 7;
inline constexpr std::uint16_t kTypeSLong = 9;
inline constexpr std::uint16_t kTypeSRational = 10;
inline constexpr std::uint16_t kNoFormat = 255;
inline constexpr std::uint16_t kFailedTag = 255;
inline constexpr std::uint64_t kRationalSize = 8;

// An entry's fields as they lie in the block, before any test of their meaning.
struct RawEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint32_t valueField = 0;
  // The value field's 4 bytes as they lie: inline values are left-aligned in it.
  std::uint8_t inlineBytes[kInlineValueSize] = {};
};

// Splits the 12 bytes at `bytes` into their fields.
RawEntry SplitEntry(const std::uint8_t* bytes, bool littleEndian);

// Block offset of entry k of the directory at block offset `ifd`.
inline std::uint64_t EntryPosition(std::uint64_t ifd, std::uint64_t k) {
  return ifd + kEntryCountSize + kEntrySize * k;
}

// How a decode ended. The entry itself says whether it was decoded (tag 255 when not); the
// outcome only says whether the bytes the decoder asked for could be had at all.
enum class DecodeOutcome {
  Done,
  // The view could not hand out bytes inside the block, or the values did not fit in
  // memory: the parse cannot go on.
  ViewFailed,
};

// Decodes an entry whose 12 bytes were read into `raw`. With `copyValues` false every test
// of the decoder still runs but the holder stays empty: the walks never read the values of
// tags they do not use, and a source-backed parse then does not fetch them.
DecodeOutcome DecodeRawEntry(BlockView& view, const RawEntry& raw, bool littleEndian,
                             bool copyValues, IfdEntry& entry);

// Reads and decodes the entry at block offset `position`; one that runs past the block
// comes back with tag 255.
DecodeOutcome DecodeEntry(BlockView& view, std::uint64_t position, bool littleEndian,
                          bool copyValues, IfdEntry& entry);

}  // namespace velquist::exif_detail

#endif  // VELQUIST_EXIF_IFD_ENTRY_H
