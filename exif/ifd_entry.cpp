// SPDX-License-Identifier: MIT
#include "exif/ifd_entry.h"

#include <cstring>
#include <new>

#include "exif/byte_order.h"

namespace velquist {
namespace exif_detail {
namespace {

// Turns one 12-byte TIFF directory entry into a typed IfdEntry. The bytes are split into raw
// fields, the type code picks a holder, and the count times the element size decides whether the
// values lie inline or at an offset that must fit the block. Only then are values copied. Bad
// entries end as Done with the failed tag, while ViewFailed is kept for bytes or memory that could
// not be had.
std::uint64_t ElementSize(std::uint16_t format) {
  switch (format) {
    case kTypeByte:
    case kTypeAscii:
      return 1;
    case kTypeShort:
      return 2;
    case kTypeLong:
      return 4;
    case kTypeRational:
      return kRationalSize;
    default:
      return 0;
  }
}

// An empty holder of the kind that `format` (1 to 5) decodes to.
IfdValues EmptyValues(std::uint16_t format) {
  // The alternative chosen here is what FillValues later dispatches on, so the two must cover the
  // same kinds.
  switch (format) {
    case kTypeByte:
      return std::vector<std::uint8_t>{};
    case kTypeAscii:
      return std::string{};
    case kTypeShort:
      return std::vector<std::uint16_t>{};
    case kTypeLong:
      return std::vector<std::uint32_t>{};
    default:
      return std::vector<Rational>{};
  }
}

// Reads `count` elements from `source`, which holds at least count × element size bytes.
// May throw std::bad_alloc; the caller turns that into an outcome.
void FillValues(const std::uint8_t* source, std::uint32_t count, bool littleEndian,
                IfdValues& values) {
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&values)) {
    bytes->assign(source, source + count);
  } else if (auto* text = std::get_if<std::string>(&values)) {
    // The explicit length keeps zeros inside the text: the four bytes 'A', 'B', 0, 0 end up as
    // three characters, the last one zero.
    text->assign(reinterpret_cast<const char*>(source), count);
    // One trailing zero byte ends an ASCII value; only that one is dropped.
    if (!text->empty() && text->back() == '\0') text->pop_back();
  } else if (auto* shorts = std::get_if<std::vector<std::uint16_t>>(&values)) {
    shorts->reserve(count);
    // A 64-bit k keeps 2 * k from wrapping when the count is above 2^31.
    for (std::uint64_t k = 0; k < count; ++k) {
      shorts->push_back(ReadU16(source + 2 * k, littleEndian));
    }
  } else if (auto* longs = std::get_if<std::vector<std::uint32_t>>(&values)) {
    longs->reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
      longs->push_back(ReadU32(source + 4 * k, littleEndian));
    }
  } else if (auto* rationals = std::get_if<std::vector<Rational>>(&values)) {
    rationals->reserve(count);
    for (std::uint64_t k = 0; k < count; ++k) {
      const std::uint8_t* r = source + kRationalSize * k;
      rationals->push_back({ReadU32(r, littleEndian), ReadU32(r + 4, littleEndian)});
    }
  }
}

}  // namespace

RawEntry SplitEntry(const std::uint8_t* bytes, bool littleEndian) {
  RawEntry raw;
  raw.tag = ReadU16(bytes + kEntryTagAt, littleEndian);
  raw.type = ReadU16(bytes + kEntryTypeAt, littleEndian);
  raw.count = ReadU32(bytes + kEntryCountAt, littleEndian);
  raw.valueField = ReadU32(bytes + kEntryValueFieldAt, littleEndian);
  // The raw bytes are kept beside the integer because short values are left-aligned. A big-endian
  // SHORT 5 lies as 00 05 00 00: valueField reads 0x00050000, but ReadU16 on inlineBytes gives 5.
  std::memcpy(raw.inlineBytes, bytes + kEntryValueFieldAt, kInlineValueSize);
  return raw;
}

DecodeOutcome DecodeEntry(BlockView& view, std::uint64_t position, bool littleEndian,
                          bool copyValues, IfdEntry& entry) {
  entry = IfdEntry{};
  // An entry past the block is a bad entry, not a failed view, so the walk may go on.
  if (!view.Holds(position, kEntrySize)) return DecodeOutcome::Done;
  const std::uint8_t* bytes = view.Span(position, kEntrySize);
  if (bytes == nullptr) return DecodeOutcome::ViewFailed;
  // Split at once: the span lives only until the next request.
  return DecodeRawEntry(view, SplitEntry(bytes, littleEndian), littleEndian, copyValues, entry);
}

DecodeOutcome DecodeRawEntry(BlockView& view, const RawEntry& raw, bool littleEndian,
                             bool copyValues, IfdEntry& entry) {
  entry = IfdEntry{};
  entry.tag = raw.tag;
  switch (raw.type) {
    case kTypeByte:
    case kTypeAscii:
    case kTypeShort:
    case kTypeLong:
    case kTypeRational:
      entry.format = raw.type;
      entry.values = EmptyValues(raw.type);
      break;
    // These types keep their format but get no holder, so they leave before the size is computed.
    // A type in neither group keeps the format the reset gave it, for the kNoFormat test below.
    case kTypeUndefined:
    case kTypeSLong:
    case kTypeSRational:
      entry.format = raw.type;
      break;
    default:
      break;
  }
  entry.count = raw.count;
  entry.valueOffset = raw.valueField;

  if (entry.format == kNoFormat) {
    entry.tag = kFailedTag;
    return DecodeOutcome::Done;
  }
  if (!entry.values) return DecodeOutcome::Done;  // accepted, not decoded

  // 64-bit: a count near 2^32 must not wrap into the inline case.
  const std::uint64_t size = std::uint64_t{raw.count} * ElementSize(entry.format);
  const std::uint8_t* source = raw.inlineBytes;
  if (size > kInlineValueSize) {
    const std::uint64_t start = std::uint64_t{raw.valueField} + kTiffBase;
    if (!view.Holds(start, size)) {
      entry.tag = kFailedTag;
      return DecodeOutcome::Done;
    }
    if (!copyValues) return DecodeOutcome::Done;
    source = view.Span(start, size);
    if (source == nullptr) return DecodeOutcome::ViewFailed;
  } else if (!copyValues) {
    return DecodeOutcome::Done;
  }
  try {
    FillValues(source, raw.count, littleEndian, *entry.values);
  } catch (const std::bad_alloc&) {
    // Drops the partly filled holder, so that no caller takes a short list for the whole value.
    entry = IfdEntry{};
    view.OutOfMemory();
    return DecodeOutcome::ViewFailed;
  }
  return DecodeOutcome::Done;
}

}  // namespace exif_detail

void DecodeIfdEntry(const std::uint8_t* block, std::uint32_t entryOffset, bool littleEndian,
                    std::uint32_t blockLength, IfdEntry& entry) {
  exif_detail::StreamBytes bytes(block);
  // A null block gets length 0, so the bounds test in DecodeEntry turns it away before any byte is
  // read.
  exif_detail::BlockView view(bytes, 0, block == nullptr ? 0 : blockLength);
  if (exif_detail::DecodeEntry(view, entryOffset, littleEndian, true, entry) !=
      exif_detail::DecodeOutcome::Done) {
    entry.tag = exif_detail::kFailedTag;
  }
}

// Only the holder goes; tag, format, count and offset stay readable. Pointers into the values end
// here.
void ReleaseValues(IfdEntry& entry) { entry.values.reset(); }

}  // namespace velquist
