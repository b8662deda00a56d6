// SPDX-License-Identifier: MIT
#include "exif/ifd_walk.h"

#include <new>
#include <span>

#include "exif/byte_order.h"
#include "exif/ifd_entry.h"
#include "exif/tags.h"

namespace velquist {
namespace exif_detail {
namespace {

// The entry table and the 4-byte link after it must lie inside the block. Checked once,
// before any entry is read.
bool TableFits(std::uint64_t ifd, std::uint16_t entryCount, std::uint32_t blockLength) {
  return ifd + kEntryCountSize + kEntrySize * entryCount + kLinkSize <= blockLength;
}

// A thumbnail is a small JPEG; one APP1 segment cannot hold more, so a larger one is not what
// IFD1 is for and is not copied.
constexpr std::uint64_t kLargestThumbnail = 64 * 1024;
constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8};
constexpr std::uint8_t kJpegEnd[] = {0xFF, 0xD9};

bool SubIfdPresent(const BlockView& view, std::optional<std::uint64_t> ifd) {
  return ifd && view.Holds(*ifd, kLinkSize);
}

// The entry count of the directory at `ifd`, or nothing when its table does not fit.
std::optional<std::uint16_t> EntryCount(BlockView& view, bool littleEndian, std::uint64_t ifd) {
  const std::uint16_t n = view.U16(ifd, littleEndian);
  if (view.Failed() || !TableFits(ifd, n, view.Length())) return std::nullopt;
  return n;
}

// IFD0 and the EXIF sub-IFD: every entry decoded, in file order, and given its meaning by
// the directory's table. A later entry with the same tag overwrites what an earlier stored.
// `linkAt`, when given, receives the block offset of the link after the entry table.
ExifStatus WalkDirectory(BlockView& view, bool littleEndian, std::uint64_t ifd,
                         std::span<const TagRule> rules, ExifInfo& info, Ifd0Links& links,
                         std::uint64_t* linkAt = nullptr) {
  const std::optional<std::uint16_t> n = EntryCount(view, littleEndian, ifd);
  if (!n) return ExifMalformed;
  if (linkAt != nullptr) *linkAt = EntryPosition(ifd, *n);
  IfdEntry entry;
  for (std::uint64_t k = 0; k < *n; ++k) {
    // The table fits, so every entry lies inside the block.
    const std::uint8_t* bytes = view.Span(EntryPosition(ifd, k), kEntrySize);
    if (bytes == nullptr) return ExifMalformed;
    const RawEntry raw = SplitEntry(bytes, littleEndian);
    // A tag that no rule uses is still decoded, without its values.
    const TagRule* rule = FindRule(rules, raw.tag);
    const bool copyValues = rule != nullptr && WantsValues(*rule);
    if (DecodeRawEntry(view, raw, littleEndian, copyValues, entry) != DecodeOutcome::Done) {
      return ExifMalformed;
    }
    if (rule != nullptr && entry.tag == rule->tag) ApplyRule(*rule, entry, info, links);
    ReleaseValues(entry);
  }
  return ExifOk;
}

}  // namespace

ExifStatus WalkIfd0(BlockView& view, bool littleEndian, std::uint64_t ifd, ExifInfo& info,
                    Ifd0Links& links) {
  links = Ifd0Links{};
  std::uint64_t linkAt = 0;
  const ExifStatus status =
      WalkDirectory(view, littleEndian, ifd, Ifd0Rules(), info, links, &linkAt);
  if (status != ExifOk) return status;
  // The link to the next directory follows the entry table, which was found to fit.
  const std::uint8_t* link = view.Span(linkAt, kLinkSize);
  if (link == nullptr) return ExifMalformed;
  const std::uint32_t next = ReadU32(link, littleEndian);
  if (next != 0) links.ifd1 = std::uint64_t{next} + kTiffBase;
  return ExifOk;
}

ExifStatus WalkExifIfd(BlockView& view, bool littleEndian, std::optional<std::uint64_t> ifd,
                       ExifInfo& info) {
  if (!SubIfdPresent(view, ifd)) return ExifOk;
  // Pointers met in the sub-IFD are not followed: its table lists none.
  Ifd0Links ignored;
  return WalkDirectory(view, littleEndian, *ifd, ExifIfdRules(), info, ignored);
}

// The GPS IFD is read from the entries' raw fields, without the entry decoder: its values
// are fixed in form (letters inline, rationals at the stored offset).
ExifStatus WalkGpsIfd(BlockView& view, bool littleEndian, std::optional<std::uint64_t> ifd,
                      ExifInfo& info) {
  if (!SubIfdPresent(view, ifd)) return ExifOk;
  const std::optional<std::uint16_t> n = EntryCount(view, littleEndian, *ifd);
  if (!n) return ExifMalformed;
  for (std::uint64_t k = 0; k < *n; ++k) {
    const std::uint8_t* bytes = view.Span(EntryPosition(*ifd, k), kEntrySize);
    if (bytes == nullptr) return ExifMalformed;
    const RawEntry gps = SplitEntry(bytes, littleEndian);
    if (ApplyGpsEntry(view, gps, littleEndian, info) != DecodeOutcome::Done) return ExifMalformed;
  }
  return ExifOk;
}

void ReadThumbnail(BlockView& view, bool littleEndian, std::optional<std::uint64_t> ifd1,
                   ExifInfo& info) {
  if (!SubIfdPresent(view, ifd1)) return;
  Ifd0Links ignored;
  if (WalkDirectory(view, littleEndian, *ifd1, Ifd1Rules(), info, ignored) != ExifOk) return;
  const std::uint64_t start = std::uint64_t{info.thumbnailOffset} + kTiffBase;
  const std::uint64_t length = info.thumbnailLength;
  if (length < sizeof kJpegStart + sizeof kJpegEnd || length > kLargestThumbnail ||
      !view.Holds(start, length)) {
    return;
  }
  const std::uint8_t* bytes = view.Span(start, length);
  if (bytes == nullptr) return;
  if (bytes[0] != kJpegStart[0] || bytes[1] != kJpegStart[1] || bytes[length - 2] != kJpegEnd[0] ||
      bytes[length - 1] != kJpegEnd[1]) {
    return;
  }
  try {
    info.thumbnail.assign(reinterpret_cast<const char*>(bytes), length);
  } catch (const std::bad_alloc&) {
    view.OutOfMemory();
  }
}

}  // namespace exif_detail

namespace {

// The public walks read a block held in memory.
struct MemoryBlock {
  MemoryBlock(const std::uint8_t* block, std::uint32_t length)
      : bytes(block), view(bytes, 0, block == nullptr ? 0 : length) {}
  exif_detail::StreamBytes bytes;
  exif_detail::BlockView view;
};

}  // namespace

ExifStatus ReadIfd0(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                    std::uint64_t ifd0Offset, ExifInfo& info, Ifd0Links& links) {
  MemoryBlock memory(block, blockLength);
  return exif_detail::WalkIfd0(memory.view, littleEndian, ifd0Offset, info, links);
}

ExifStatus ReadExifIfd(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                       std::optional<std::uint64_t> ifdOffset, ExifInfo& info) {
  MemoryBlock memory(block, blockLength);
  return exif_detail::WalkExifIfd(memory.view, littleEndian, ifdOffset, info);
}

ExifStatus ReadGpsIfd(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                      std::optional<std::uint64_t> ifdOffset, ExifInfo& info) {
  MemoryBlock memory(block, blockLength);
  return exif_detail::WalkGpsIfd(memory.view, littleEndian, ifdOffset, info);
}

}  // namespace velquist
