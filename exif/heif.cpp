// SPDX-License-Identifier: MIT
#include "exif/heif.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "exif/byte_order.h"
#include "exif/ifd_entry.h"
#include "exif/jpeg.h"

namespace velquist::exif_detail {
namespace {

constexpr std::uint32_t FourCc(const char (&name)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 |
         std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

constexpr std::uint32_t kFtyp = FourCc("ftyp");
constexpr std::uint32_t kMeta = FourCc("meta");
constexpr std::uint32_t kPitm = FourCc("pitm");
constexpr std::uint32_t kIinf = FourCc("iinf");
constexpr std::uint32_t kInfe = FourCc("infe");
constexpr std::uint32_t kIref = FourCc("iref");
constexpr std::uint32_t kIloc = FourCc("iloc");
constexpr std::uint32_t kIdat = FourCc("idat");
constexpr std::uint32_t kCdsc = FourCc("cdsc");
constexpr std::uint32_t kExifItem = FourCc("Exif");

// HEVC stills and sequences, the image file format's own brands, AV1 stills and sequences.
constexpr std::uint32_t kKnownBrands[] = {
    FourCc("heic"), FourCc("heix"), FourCc("hevc"), FourCc("heim"), FourCc("heis"),
    FourCc("mif1"), FourCc("msf1"), FourCc("avif"), FourCc("avis"),
};

// What the walks read at most. Real photos list a few dozen items (a grid of tiles, a
// thumbnail, an Exif item) in a handful of boxes; the bounds only keep a crafted file from
// making the parse walk millions of boxes. The walk goes no deeper than the boxes it knows
// (the top level, meta, the entries of iinf and iref), so nesting needs no bound of its own.
constexpr std::uint64_t kBrandsLooked = 64;
constexpr std::uint64_t kMaxTopLevelBoxes = 1024;
constexpr std::uint64_t kMaxMetaBoxes = 1024;
constexpr std::uint64_t kMaxItems = 65535;      // infe boxes, iloc entries and iref boxes
constexpr std::size_t kMaxExifItems = 16;       // Exif items weighed for the choice
constexpr std::size_t kMaxExtents = 256;        // extents of the Exif item
constexpr std::uint64_t kTiffSearchReach = 64;  // bytes of the item searched for a TIFF header

constexpr std::uint64_t kBoxHeader = 8;
constexpr std::uint64_t kLargeSizeField = 8;
constexpr std::uint64_t kFullBoxHeader = 4;  // version, flags
constexpr std::uint64_t kTiffOffsetField = 4;
constexpr std::uint64_t kTiffMarkSize = 4;

// A big-endian unsigned integer of `size` bytes, 0 to 8.
std::uint64_t ReadBig(const std::uint8_t* p, std::uint64_t size) {
  std::uint64_t value = 0;
  for (std::uint64_t k = 0; k < size; ++k) value = value << 8 | p[k];
  return value;
}

// "II*\0" or "MM\0*": the byte-order mark and 42 in that order.
bool IsTiffHeader(const std::uint8_t* p) {
  return (p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
         (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42);
}

// Fields read one after another from [at, end) of the stream. A field that would run past
// `end`, or bytes that the source cannot hand out, fail the reader for good: it then gives
// zeros, and the caller tests Failed() once after a group of fields.
class Fields {
 public:
  Fields(StreamBytes& bytes, std::uint64_t at, std::uint64_t end)
      : bytes_(bytes), at_(at), end_(end) {}

  bool Failed() const { return failed_; }
  std::uint64_t At() const { return at_; }
  std::uint64_t Left() const { return end_ - at_; }

  // `size` bytes, valid until the stream's next request; null once failed.
  const std::uint8_t* Take(std::uint64_t size) {
    static constexpr std::uint8_t kNothing = 0;
    if (failed_ || size > end_ - at_) {
      failed_ = true;
      return nullptr;
    }
    if (size == 0) return &kNothing;
    const std::uint8_t* bytes = bytes_.Get(at_, size);
    if (bytes == nullptr) {
      failed_ = true;
      return nullptr;
    }
    at_ += size;
    return bytes;
  }

  // A big-endian field of 0 to 8 bytes; a field of 0 bytes is absent and reads as 0.
  std::uint64_t Uint(std::uint64_t size) {
    const std::uint8_t* p = Take(size);
    return p == nullptr ? 0 : ReadBig(p, size);
  }

  // A full box's version; the flags are passed over.
  std::uint8_t Version() {
    const std::uint8_t* p = Take(kFullBoxHeader);
    return p == nullptr ? 0 : p[0];
  }

  void Skip(std::uint64_t size) {
    if (failed_ || size > end_ - at_) {
      failed_ = true;
      return;
    }
    at_ += size;
  }

 private:
  StreamBytes& bytes_;
  std::uint64_t at_;
  std::uint64_t end_;
  bool failed_ = false;
};

struct Box {
  std::uint32_t type = 0;
  std::uint64_t payload = 0;  // the first byte after the header
  std::uint64_t end = 0;
};

// The boxes of [begin, end) one after another. Each must lie wholly inside the range: a box
// whose size is smaller than its header or reaches past the range is damaged, and so is the
// range when more than `limit` boxes are met.
class BoxWalk {
 public:
  BoxWalk(StreamBytes& bytes, std::uint64_t begin, std::uint64_t end, std::uint64_t limit)
      : bytes_(bytes), at_(begin), end_(end), limit_(limit) {}

  // The next box; false at the end of the range and on a damaged box (Status() tells which).
  bool Next(Box& box) {
    if (status_ != ExifOk || at_ == end_) return false;
    if (++count_ > limit_) return Fail();
    Fields header(bytes_, at_, end_);
    const std::uint8_t* p = header.Take(kBoxHeader);
    if (p == nullptr) return Fail();
    std::uint64_t size = ReadU32(p, false);
    box.type = ReadU32(p + 4, false);
    if (size == 1) {
      size = header.Uint(kLargeSizeField);
    } else if (size == 0) {
      size = end_ - at_;
    }
    if (header.Failed() || size < header.At() - at_ || size > end_ - at_) return Fail();
    box.payload = header.At();
    box.end = at_ + size;
    at_ = box.end;
    return true;
  }

  // ExifOk, or ExifMalformed once a box did not fit.
  ExifStatus Status() const { return status_; }

 private:
  bool Fail() {
    status_ = ExifMalformed;
    return false;
  }

  StreamBytes& bytes_;
  std::uint64_t at_;
  std::uint64_t end_;
  std::uint64_t limit_;
  std::uint64_t count_ = 0;
  ExifStatus status_ = ExifOk;
};

// The boxes of meta that the search reads; the first of each type counts.
struct MetaBoxes {
  std::optional<Box> pitm;
  std::optional<Box> iinf;
  std::optional<Box> iref;
  std::optional<Box> iloc;
  std::optional<Box> idat;
};

ExifStatus FindMetaBoxes(StreamBytes& source, std::uint64_t length, MetaBoxes& found) {
  std::optional<Box> meta;
  BoxWalk top(source, 0, length, kMaxTopLevelBoxes);
  Box box;
  while (top.Next(box)) {
    if (box.type == kMeta) {
      meta = box;
      break;
    }
  }
  if (top.Status() != ExifOk) return ExifMalformed;
  if (!meta) return ExifNoExifBlock;

  Fields header(source, meta->payload, meta->end);
  header.Version();
  if (header.Failed()) return ExifMalformed;
  BoxWalk children(source, header.At(), meta->end, kMaxMetaBoxes);
  while (children.Next(box)) {
    std::optional<Box>* slot = nullptr;
    switch (box.type) {
      case kPitm:
        slot = &found.pitm;
        break;
      case kIinf:
        slot = &found.iinf;
        break;
      case kIref:
        slot = &found.iref;
        break;
      case kIloc:
        slot = &found.iloc;
        break;
      case kIdat:
        slot = &found.idat;
        break;
      default:
        break;
    }
    if (slot != nullptr && !*slot) *slot = box;
  }
  return children.Status();
}

// The Exif items in the order iinf lists them, and whether each describes the primary item.
struct ExifItems {
  std::array<std::uint32_t, kMaxExifItems> ids{};
  std::array<bool, kMaxExifItems> describesPrimary{};
  std::size_t count = 0;

  std::optional<std::size_t> Find(std::uint64_t id) const {
    for (std::size_t k = 0; k < count; ++k) {
      if (ids[k] == id) return k;
    }
    return std::nullopt;
  }
};

// iinf: a full box, its entry count (16 bits in version 0, else 32), then one infe box for
// each entry. An infe box of version 2 or 3:
//
//   version, flags | item_ID (16 bits in 2, 32 in 3) | protection index (16) | item_type
//
// Earlier versions have no item type and so no Exif item. A protected item cannot be read.
ExifStatus ReadExifItems(StreamBytes& source, const Box& iinf, ExifItems& items) {
  Fields header(source, iinf.payload, iinf.end);
  const std::uint8_t version = header.Version();
  const std::uint64_t entryCount = header.Uint(version == 0 ? 2 : 4);
  if (header.Failed()) return ExifMalformed;
  BoxWalk entries(source, header.At(), iinf.end, kMaxItems);
  Box box;
  for (std::uint64_t k = 0; k < entryCount && entries.Next(box); ++k) {
    if (box.type != kInfe) continue;
    Fields entry(source, box.payload, box.end);
    const std::uint8_t entryVersion = entry.Version();
    if (entry.Failed()) return ExifMalformed;
    if (entryVersion != 2 && entryVersion != 3) continue;
    const std::uint64_t id = entry.Uint(entryVersion == 2 ? 2 : 4);
    const std::uint64_t protection = entry.Uint(2);
    const std::uint64_t type = entry.Uint(4);
    if (entry.Failed()) return ExifMalformed;
    if (type == kExifItem && protection == 0 && items.count < kMaxExifItems) {
      items.ids[items.count++] = static_cast<std::uint32_t>(id);
    }
  }
  return entries.Status();
}

// pitm: a full box holding the primary item's id, 16 bits in version 0, else 32.
ExifStatus ReadPrimary(StreamBytes& source, const Box& pitm, std::uint64_t& primary) {
  Fields fields(source, pitm.payload, pitm.end);
  const std::uint8_t version = fields.Version();
  primary = fields.Uint(version == 0 ? 2 : 4);
  return fields.Failed() ? ExifMalformed : ExifOk;
}

// iref: a full box of reference boxes, each named by its kind (`cdsc`: the from item
// describes the to items). Item ids are 16 bits in version 0, 32 in version 1:
//
//   size, kind | from_item_ID | reference_count (16) | to_item_ID × reference_count
//
// Only direct links count, so references that run in a circle are read once each, like any.
ExifStatus MarkDescriptions(StreamBytes& source, const Box& iref, std::uint64_t primary,
                            ExifItems& items) {
  Fields header(source, iref.payload, iref.end);
  const std::uint8_t version = header.Version();
  if (header.Failed() || version > 1) return ExifMalformed;
  const std::uint64_t idSize = version == 0 ? 2 : 4;
  BoxWalk references(source, header.At(), iref.end, kMaxItems);
  Box box;
  while (references.Next(box)) {
    if (box.type != kCdsc) continue;
    Fields fields(source, box.payload, box.end);
    const std::uint64_t from = fields.Uint(idSize);
    const std::uint64_t count = fields.Uint(2);
    if (fields.Failed() || count * idSize > fields.Left()) return ExifMalformed;
    const std::optional<std::size_t> item = items.Find(from);
    if (!item || items.describesPrimary[*item]) continue;
    const std::uint8_t* to = fields.Take(count * idSize);
    if (to == nullptr) return ExifMalformed;
    for (std::uint64_t k = 0; k < count; ++k) {
      if (ReadBig(to + k * idSize, idSize) == primary) items.describesPrimary[*item] = true;
    }
  }
  return references.Status();
}

// A run of the item's bytes in the stream.
struct Range {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct ItemRanges {
  std::array<Range, kMaxExtents> extents{};
  std::size_t count = 0;
};

// iloc, a full box of version 0, 1 or 2:
//
//   version, flags | offset_size:4 length_size:4 | base_offset_size:4 index_size:4 |
//   item_count (16 bits, 32 in version 2) | entries...
//
// and for each item:
//
//   item_ID (16 bits, 32 in version 2) | reserved:12 construction_method:4 (versions 1, 2) |
//   data_reference_index (16) | base_offset | extent_count (16) |
//   extent_count × ( extent_index (versions 1, 2) | extent_offset | extent_length )
//
// Each size is 0, 4 or 8 bytes; a field of size 0 is absent and reads as 0 (index_size is
// always 0 in version 0). An extent lies at base_offset + extent_offset in the file (method 0)
// or in the idat box's payload (method 1); a length of 0 runs to the end of that container.
ExifStatus LocateItem(StreamBytes& source, std::uint64_t length, const MetaBoxes& meta,
                      std::uint64_t wanted, ItemRanges& ranges) {
  if (!meta.iloc) return ExifMalformed;
  Fields fields(source, meta.iloc->payload, meta.iloc->end);
  const std::uint8_t version = fields.Version();
  const std::uint8_t* sizes = fields.Take(2);
  if (sizes == nullptr || version > 2) return ExifMalformed;
  const std::uint64_t offsetSize = sizes[0] >> 4;
  const std::uint64_t lengthSize = sizes[0] & 0x0F;
  const std::uint64_t baseOffsetSize = sizes[1] >> 4;
  const std::uint64_t indexSize = version == 0 ? 0 : sizes[1] & 0x0F;
  for (const std::uint64_t size : {offsetSize, lengthSize, baseOffsetSize, indexSize}) {
    if (size != 0 && size != 4 && size != 8) return ExifMalformed;
  }
  const std::uint64_t idSize = version < 2 ? 2 : 4;
  const std::uint64_t itemCount = fields.Uint(version < 2 ? 2 : 4);
  const std::uint64_t extentSize = indexSize + offsetSize + lengthSize;
  for (std::uint64_t k = 0; k < itemCount && k < kMaxItems; ++k) {
    const std::uint64_t id = fields.Uint(idSize);
    const std::uint64_t method = version == 0 ? 0 : fields.Uint(2) & 0x0F;
    const std::uint64_t dataReference = fields.Uint(2);
    const std::uint64_t base = fields.Uint(baseOffsetSize);
    const std::uint64_t extentCount = fields.Uint(2);
    // The extent table, tested once: it is at most 65535 × 24 bytes.
    const std::uint64_t tableSize = extentCount * extentSize;
    if (fields.Failed() || tableSize > fields.Left()) return ExifMalformed;
    if (id != wanted) {
      fields.Skip(tableSize);
      continue;
    }

    if (extentCount == 0 || extentCount > kMaxExtents) return ExifMalformed;
    Range container;
    if (method == 0 && dataReference == 0) {
      container = {0, length};  // this file; another data reference names another file
    } else if (method == 1 && meta.idat) {
      container = {meta.idat->payload, meta.idat->end - meta.idat->payload};
    } else {
      return ExifMalformed;
    }
    const std::uint8_t* table = fields.Take(tableSize);
    if (table == nullptr) return ExifMalformed;
    for (std::uint64_t e = 0; e < extentCount; ++e) {
      const std::uint8_t* extent = table + e * extentSize + indexSize;
      const std::uint64_t offset = ReadBig(extent, offsetSize);
      std::uint64_t extentLength = ReadBig(extent + offsetSize, lengthSize);
      if (offset > container.length || base > container.length - offset) return ExifMalformed;
      const std::uint64_t start = base + offset;
      if (extentLength == 0) extentLength = container.length - start;
      if (extentLength > container.length - start) return ExifMalformed;
      ranges.extents[ranges.count++] = {container.offset + start, extentLength};
    }
    return ExifOk;
  }
  // The item has no location, or lies past the entries a photo could have.
  return ExifMalformed;
}

// Copies the extents, in the order iloc lists them, into one block after kTiffBase bytes of
// room. Past kLargestGatheredItem the source is told that memory ran out.
ExifStatus Gather(StreamBytes& source, const ItemRanges& ranges, std::vector<std::uint8_t>& into) {
  std::uint64_t total = 0;
  for (std::size_t e = 0; e < ranges.count; ++e) {
    if (ranges.extents[e].length > kLargestGatheredItem - total) {
      source.OutOfMemory();
      return ExifMalformed;
    }
    total += ranges.extents[e].length;
  }
  try {
    into.assign(kTiffBase + total, 0);
  } catch (const std::bad_alloc&) {
    source.OutOfMemory();
    return ExifMalformed;
  }
  std::uint64_t at = kTiffBase;
  for (std::size_t e = 0; e < ranges.count; ++e) {
    const Range& extent = ranges.extents[e];
    if (extent.length == 0) continue;
    const std::uint8_t* bytes = source.Get(extent.offset, extent.length);
    if (bytes == nullptr) return ExifMalformed;
    std::memcpy(into.data() + at, bytes, extent.length);
    at += extent.length;
  }
  return ExifOk;
}

// The Exif item's bytes:
//
//   0                4
//   +----------------+---------------------------+-----------------------
//   | offset (32)    | bytes before the header   | II*\0 or MM\0* ...
//   +----------------+---------------------------+-----------------------
//                    <-------- offset ---------->
//
// Writers put "Exif\0\0" before the header (offset 6) or nothing (offset 0). Some phones write
// an offset of 0 before "Exif\0\0" or before a whole APP1 segment header, and some write no
// offset at all: where the offset does not lead to a TIFF header, the first bytes of the item
// are searched for one. Where none is found, the header is taken to follow the first
// "Exif\0\0" there, as in a JPEG, or else to lie where the offset leads inside the item, and
// the TIFF parse judges it as it judges a JPEG's.
ExifStatus FindTiffHeader(StreamBytes& bytes, std::uint64_t start, std::uint64_t end,
                          std::uint64_t& header) {
  const std::uint64_t itemLength = end - start;
  std::optional<std::uint64_t> stated;
  if (itemLength >= kTiffOffsetField) {
    const std::uint8_t* field = bytes.Get(start, kTiffOffsetField);
    if (field == nullptr) return ExifMalformed;
    stated = start + kTiffOffsetField + ReadU32(field, false);
    if (*stated <= end && end - *stated >= kTiffMarkSize) {
      const std::uint8_t* mark = bytes.Get(*stated, kTiffMarkSize);
      if (mark == nullptr) return ExifMalformed;
      if (IsTiffHeader(mark)) {
        header = *stated;
        return ExifOk;
      }
    }
  }
  const std::uint64_t reach = std::min(itemLength, kTiffSearchReach);
  if (reach > 0) {
    const std::uint8_t* first = bytes.Get(start, reach);
    if (first == nullptr) return ExifMalformed;
    for (std::uint64_t k = 0; k + kTiffMarkSize <= reach; ++k) {
      if (IsTiffHeader(first + k)) {
        header = start + k;
        return ExifOk;
      }
    }
    for (std::uint64_t k = 0; k + kIdentifierSize <= reach; ++k) {
      if (std::memcmp(first + k, kExifIdentifier, kIdentifierSize) == 0) {
        header = start + k + kIdentifierSize;
        return ExifOk;
      }
    }
  }
  if (stated && *stated < end) {
    header = *stated;
    return ExifOk;
  }
  return ExifMalformed;
}

ExifStatus Find(StreamBytes& source, std::uint64_t length, HeifExif& result) {
  MetaBoxes meta;
  ExifStatus status = FindMetaBoxes(source, length, meta);
  if (status != ExifOk) return status;
  if (!meta.iinf) return ExifNoExifBlock;
  ExifItems items;
  status = ReadExifItems(source, *meta.iinf, items);
  if (status != ExifOk) return status;
  if (items.count == 0) return ExifNoExifBlock;

  if (meta.pitm && meta.iref) {
    std::uint64_t primary = 0;
    status = ReadPrimary(source, *meta.pitm, primary);
    if (status != ExifOk) return status;
    status = MarkDescriptions(source, *meta.iref, primary, items);
    if (status != ExifOk) return status;
  }
  std::size_t chosen = 0;
  for (std::size_t k = 0; k < items.count; ++k) {
    if (items.describesPrimary[k]) {
      chosen = k;
      break;
    }
  }

  ItemRanges ranges;
  status = LocateItem(source, length, meta, items.ids[chosen], ranges);
  if (status != ExifOk) return status;
  std::uint64_t end = 0;
  if (ranges.count == 1) {
    end = ranges.extents[0].offset + ranges.extents[0].length;
    status = FindTiffHeader(source, ranges.extents[0].offset, end, result.tiffHeader);
  } else {
    status = Gather(source, ranges, result.gathered);
    if (status != ExifOk) return status;
    StreamBytes gathered = source.Gathered(result.gathered.data());
    end = result.gathered.size();
    status = FindTiffHeader(gathered, kTiffBase, end, result.tiffHeader);
  }
  if (status != ExifOk) return status;
  // The block's view begins kTiffBase bytes before the header. In the stream those bytes
  // exist unless the header lies inside the ftyp box, where no item belongs.
  if (result.tiffHeader < kTiffBase ||
      end - result.tiffHeader > std::numeric_limits<std::uint32_t>::max() - kTiffBase) {
    return ExifMalformed;
  }
  result.end = end;
  return ExifOk;
}

}  // namespace

bool IsHeif(StreamBytes& source, std::uint64_t length) {
  // The box header, the major brand and the minor version.
  constexpr std::uint64_t kBrandsAt = 8;
  if (length < kBoxHeader + kBrandsAt) return false;
  const std::uint8_t* head = source.Get(0, kBoxHeader);
  if (head == nullptr) return false;
  if (head[0] == kMarkerPrefix && head[1] == kStartOfImage) return false;
  if (ReadU32(head + 4, false) != kFtyp) return false;
  std::uint64_t size = ReadU32(head, false);
  std::uint64_t header = kBoxHeader;
  if (size == 1) {
    if (length < kBoxHeader + kLargeSizeField + kBrandsAt) return false;
    const std::uint8_t* large = source.Get(kBoxHeader, kLargeSizeField);
    if (large == nullptr) return false;
    size = ReadBig(large, kLargeSizeField);
    header += kLargeSizeField;
  } else if (size == 0) {
    size = length;
  }
  // ftyp: major brand, minor version, compatible brands to the end of the box. Only the
  // brands inside the file are looked at: a file cut short is still told by its brands.
  const std::uint64_t end = std::min(size, length);
  if (end < header || end - header < kBrandsAt) return false;
  const std::uint64_t span = std::min(end - header, kBrandsAt + 4 * kBrandsLooked);
  const std::uint8_t* brands = source.Get(header, span);
  if (brands == nullptr) return false;
  const auto known = [](std::uint32_t brand) {
    return std::find(std::begin(kKnownBrands), std::end(kKnownBrands), brand) !=
           std::end(kKnownBrands);
  };
  if (known(ReadU32(brands, false))) return true;
  for (std::uint64_t at = kBrandsAt; at + 4 <= span; at += 4) {
    if (known(ReadU32(brands + at, false))) return true;
  }
  return false;
}

HeifExif FindHeifExif(StreamBytes& source, std::uint64_t length) {
  HeifExif result;
  result.status = Find(source, length, result);
  return result;
}

}  // namespace velquist::exif_detail
