// SPDX-License-Identifier: MIT
#include "tests/support/exif_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace velquist::testing {
namespace {

// Turns plain descriptions of EXIF blocks and JPEG streams into bytes. The entry makers store
// values as pieces with a width but no byte order; the order is applied only when a block is laid
// out. The block builder first works out every directory's offset from its size, then writes the
// directories and one shared data area behind them. The JPEG builder wraps such a block in an APP1
// segment between the caller's chunks. InsertExif first splits an existing stream into segments
// and a body, then hands them to that same builder.
constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kSos = 0xDA;
// Must equal the length of ExifIdentifier(): IsExifPayload checks that this many bytes are present
// before it compares the whole identifier.
constexpr std::size_t kIdentifierSize = 6;
// Two bytes of byte-order mark, two of magic number and four of IFD0 offset, so this is also the
// offset at which IFD0 is written.
constexpr std::uint32_t kTiffHeaderSize = 8;
// Tag (2), type (2), count (4) and value field (4).
constexpr std::uint32_t kEntrySize = 12;
constexpr std::uint16_t kTiffMagic = 42;

void Append16(Bytes& out, std::uint16_t value, ByteOrder order) {
  const auto high = static_cast<std::uint8_t>(value >> 8);
  const auto low = static_cast<std::uint8_t>(value & 0xFF);
  if (order == ByteOrder::Little) {
    out.push_back(low);
    out.push_back(high);
  } else {
    out.push_back(high);
    out.push_back(low);
  }
}

void Append32(Bytes& out, std::uint32_t value, ByteOrder order) {
  for (int i = 0; i < 4; ++i) {
    // For 0x12345678, Little shifts by 0, 8, 16, 24 and gives 78 56 34 12; Big shifts by 24, 16,
    // 8, 0 and gives 12 34 56 78.
    const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

// Values wider than the piece lose their high bits. An unknown width throws, since writing nothing
// would leave the entry with fewer bytes than described.
void AppendPiece(Bytes& out, const ValuePiece& piece, ByteOrder order) {
  switch (piece.width) {
    case 1:
      out.push_back(static_cast<std::uint8_t>(piece.value));
      break;
    case 2:
      Append16(out, static_cast<std::uint16_t>(piece.value), order);
      break;
    case 4:
      Append32(out, piece.value, order);
      break;
    default:
      throw std::invalid_argument("value piece width must be 1, 2 or 4");
  }
}

// Byte order applies within each piece, not across the entry: a rational is two separately ordered
// 4-byte numbers, and pieces of width 1 come out the same in both orders.
Bytes EncodeValues(const EntrySpec& entry, ByteOrder order) {
  Bytes out;
  for (const ValuePiece& piece : entry.values) AppendPiece(out, piece, order);
  return out;
}

bool HasTag(const IfdSpec& ifd, std::uint16_t tag) {
  return std::any_of(ifd.entries.begin(), ifd.entries.end(),
                     [tag](const EntrySpec& e) { return e.tag == tag; });
}

// Counts the entries really held, not a forced `entryCount`, because WriteIfd writes them all
// whatever count it states. Three entries take 2 + 36 + 4 = 42 bytes.
std::uint32_t IfdSize(const IfdSpec& ifd) {
  return 2 + kEntrySize * static_cast<std::uint32_t>(ifd.entries.size()) + 4;
}

// Writes one directory (count, entries, link) into `tiff` and its large values into `data`,
// whose first byte lies at TIFF offset `dataBase`.
void WriteIfd(const IfdSpec& ifd, ByteOrder order, std::uint32_t dataBase, Bytes& tiff,
              Bytes& data) {
  Append16(tiff, ifd.entryCount.value_or(static_cast<std::uint16_t>(ifd.entries.size())), order);
  for (const EntrySpec& entry : ifd.entries) {
    Append16(tiff, entry.tag, order);
    Append16(tiff, entry.type, order);
    Append32(tiff, entry.count, order);
    // Skipping the values here also keeps them out of `data`, so the offsets of later entries do
    // not move.
    if (entry.valueField) {
      Append32(tiff, *entry.valueField, order);
      continue;
    }
    Bytes values = EncodeValues(entry, order);
    // The encoded size decides, not `entry.count`, which may be a deliberate mismatch. A single
    // SHORT of 1 becomes 01 00 00 00 in Little and 00 01 00 00 in Big.
    if (values.size() <= 4) {
      values.resize(4, 0);
      tiff.insert(tiff.end(), values.begin(), values.end());
    } else {
      // Starts large values at an even offset. `dataBase` is itself even, being 8 plus directory
      // sizes of 12n + 6, so an even position in `data` is an even TIFF offset too.
      if (data.size() % 2 != 0) data.push_back(0);
      // The offset must be taken after the padding and before the values are added, while the size
      // of `data` is still their start.
      Append32(tiff, dataBase + static_cast<std::uint32_t>(data.size()), order);
      data.insert(data.end(), values.begin(), values.end());
    }
  }
  Append32(tiff, ifd.nextIfd, order);
}

void AppendChunk(Bytes& out, const Bytes& chunk) {
  out.insert(out.end(), chunk.begin(), chunk.end());
}

// Needs `payload` <= `end` <= the stream's size, as the subtraction is unsigned. InsertExif
// ensures this by rejecting lengths below 2 and ends past the stream first.
bool IsExifPayload(const Bytes& jpeg, std::size_t payload, std::size_t end) {
  if (end - payload < kIdentifierSize) return false;
  const Bytes identifier = ExifIdentifier();
  return std::equal(identifier.begin(), identifier.end(),
                    jpeg.begin() + static_cast<std::ptrdiff_t>(payload));
}

// 16x16 colour gradient, baseline, 4:4:4, no metadata.
const std::uint8_t kMinimalJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x14, 0x0e, 0x0f, 0x12, 0x0f, 0x0d, 0x14,
    0x12, 0x10, 0x12, 0x17, 0x15, 0x14, 0x18, 0x1e, 0x32, 0x21, 0x1e, 0x1c, 0x1c, 0x1e, 0x3d, 0x2c,
    0x2e, 0x24, 0x32, 0x49, 0x40, 0x4c, 0x4b, 0x47, 0x40, 0x46, 0x45, 0x50, 0x5a, 0x73, 0x62, 0x50,
    0x55, 0x6d, 0x56, 0x45, 0x46, 0x64, 0x88, 0x65, 0x6d, 0x77, 0x7b, 0x81, 0x82, 0x81, 0x4e, 0x60,
    0x8d, 0x97, 0x8c, 0x7d, 0x96, 0x73, 0x7e, 0x81, 0x7c, 0xff, 0xdb, 0x00, 0x43, 0x01, 0x15, 0x17,
    0x17, 0x1e, 0x1a, 0x1e, 0x3b, 0x21, 0x21, 0x3b, 0x7c, 0x53, 0x46, 0x53, 0x7c, 0x7c, 0x7c, 0x7c,
    0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c,
    0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c,
    0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0x7c, 0xff, 0xc0,
    0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11,
    0x01, 0xff, 0xc4, 0x00, 0x16, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x05, 0xff, 0xc4, 0x00, 0x15, 0x10, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13,
    0xff, 0xc4, 0x00, 0x17, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x05, 0xff, 0xc4, 0x00, 0x15, 0x11, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14,
    0xff, 0xda, 0x00, 0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0xc6, 0xa3,
    0x26, 0x51, 0xd0, 0x50, 0x98, 0xa1, 0x2d, 0x14, 0x53, 0x38, 0x34, 0x14, 0x26, 0x28, 0x7f, 0xff,
    0xd9};

}  // namespace

Bytes ExifIdentifier() {
  static const std::uint8_t kIdentifier[] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
  return Bytes(std::begin(kIdentifier), std::end(kIdentifier));
}

EntrySpec Ascii(std::uint16_t tag, std::string_view text) {
  EntrySpec entry = AsciiBytes(tag, text);
  // The terminator is counted as well, so "N" becomes two bytes with a count of 2 and still fits
  // inline.
  entry.values.push_back({1, 0});
  ++entry.count;
  return entry;
}

EntrySpec AsciiBytes(std::uint16_t tag, std::string_view bytes) {
  EntrySpec entry{tag, kTypeAscii, static_cast<std::uint32_t>(bytes.size()), {}, {}};
  // The cast to an unsigned byte stops a char of 0x80 or more from being sign-extended into the
  // 32-bit value.
  for (char c : bytes) entry.values.push_back({1, static_cast<std::uint8_t>(c)});
  return entry;
}

EntrySpec ByteValues(std::uint16_t tag, const std::vector<std::uint8_t>& values) {
  EntrySpec entry = RawEntry(tag, kTypeByte, 0, values);
  entry.count = static_cast<std::uint32_t>(values.size());
  return entry;
}

EntrySpec Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) {
  EntrySpec entry{tag, kTypeShort, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (std::uint16_t v : values) entry.values.push_back({2, v});
  return entry;
}

EntrySpec Longs(std::uint16_t tag, const std::vector<std::uint32_t>& values) {
  EntrySpec entry{tag, kTypeLong, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (std::uint32_t v : values) entry.values.push_back({4, v});
  return entry;
}

EntrySpec Rationals(std::uint16_t tag, const std::vector<RationalValue>& values) {
  // The count is in rationals, not pieces: three of them give a count of 3, six pieces and 24
  // bytes. Even one takes 8 bytes, so rationals land in the data area.
  EntrySpec entry{tag, kTypeRational, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (const RationalValue& r : values) {
    entry.values.push_back({4, r.numerator});
    entry.values.push_back({4, r.denominator});
  }
  return entry;
}

EntrySpec SignedRationals(std::uint16_t tag, const std::vector<SignedRationalValue>& values) {
  EntrySpec entry{tag, kTypeSRational, static_cast<std::uint32_t>(values.size()), {}, {}};
  for (const SignedRationalValue& r : values) {
    // The conversion keeps the two's complement bits, so -1 is written as FF FF FF FF.
    entry.values.push_back({4, static_cast<std::uint32_t>(r.numerator)});
    entry.values.push_back({4, static_cast<std::uint32_t>(r.denominator)});
  }
  return entry;
}

EntrySpec RawEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                   const std::vector<std::uint8_t>& bytes) {
  EntrySpec entry{tag, type, count, {}, {}};
  for (std::uint8_t b : bytes) entry.values.push_back({1, b});
  return entry;
}

EntrySpec FieldEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                     std::uint32_t valueField) {
  return EntrySpec{tag, type, count, {}, valueField};
}

// Works in a fixed order: add the missing entries, derive offsets from the final directory sizes,
// patch the pointers, then write. Adding an entry after the offsets are derived would make every
// later offset wrong.
BuiltBlock BuildExifBlockWithLayout(const ExifBlockSpec& desc) {
  const ByteOrder order = desc.order;
  IfdSpec ifd0 = desc.ifd0;
  // Pointer entries are appended first with placeholder values, so that IFD0's size is known.
  std::optional<std::size_t> exifPointer;
  std::optional<std::size_t> gpsPointer;
  // An entry the caller supplied under this tag is left as it is, and `exifIfdPointer` then has no
  // effect. The same holds for the GPS pointer below.
  if (desc.exifIfd && !HasTag(ifd0, kTagExifIfdPointer)) {
    // An index is kept rather than a reference, because the next push_back may reallocate the
    // entries.
    exifPointer = ifd0.entries.size();
    ifd0.entries.push_back(Longs(kTagExifIfdPointer, {0}));
  }
  if (desc.gpsIfd && !HasTag(ifd0, kTagGpsIfdPointer)) {
    gpsPointer = ifd0.entries.size();
    ifd0.entries.push_back(Longs(kTagGpsIfdPointer, {0}));
  }

  std::optional<IfdSpec> ifd1 = desc.ifd1;
  std::optional<std::size_t> thumbnailOffset;
  if (!desc.thumbnail.empty()) {
    // A thumbnail alone is enough to bring an IFD1 into being.
    if (!ifd1) ifd1 = IfdSpec{};
    if (!HasTag(*ifd1, kTagThumbnailOffset)) {
      thumbnailOffset = ifd1->entries.size();
      ifd1->entries.push_back(Longs(kTagThumbnailOffset, {0}));
    }
    if (!HasTag(*ifd1, kTagThumbnailLength)) {
      // The length is known already, so unlike the offset it needs no later patch.
      ifd1->entries.push_back(
          Longs(kTagThumbnailLength, {static_cast<std::uint32_t>(desc.thumbnail.size())}));
    }
  }

  ExifLayout layout;
  layout.ifd0 = kTiffHeaderSize;
  // With two entries IFD0 takes 2 + 24 + 4 = 30 bytes, so the next directory starts at 38. The
  // order of these steps must match that of `writeDirectories`.
  std::uint32_t next = layout.ifd0 + IfdSize(ifd0);
  if (desc.exifIfd) {
    layout.exifIfd = next;
    next += IfdSize(*desc.exifIfd);
  }
  if (desc.gpsIfd) {
    layout.gpsIfd = next;
    next += IfdSize(*desc.gpsIfd);
  }
  if (ifd1) {
    layout.ifd1 = next;
    next += IfdSize(*ifd1);
    // Zero counts as "not set", so a link of 0 cannot be forced on IFD0 while there is an IFD1.
    if (ifd0.nextIfd == 0) ifd0.nextIfd = *layout.ifd1;
  }
  layout.dataStart = next;

  if (exifPointer) {
    // Replaces one 4-byte value with another, so the entry stays inline and the sizes used above
    // still hold.
    ifd0.entries[*exifPointer].values = {{4, desc.exifIfdPointer.value_or(*layout.exifIfd)}};
  }
  if (gpsPointer) {
    ifd0.entries[*gpsPointer].values = {{4, desc.gpsIfdPointer.value_or(*layout.gpsIfd)}};
  }

  Bytes tiff;
  // A forced mark changes these two bytes only; everything after them still follows `order`.
  if (desc.byteOrderMark) {
    tiff.push_back((*desc.byteOrderMark)[0]);
    tiff.push_back((*desc.byteOrderMark)[1]);
  } else {
    const std::uint8_t mark = order == ByteOrder::Little ? 0x49 : 0x4D;
    tiff.push_back(mark);
    tiff.push_back(mark);
  }
  Append16(tiff, desc.magic.value_or(kTiffMagic), order);
  Append32(tiff, desc.ifd0Offset.value_or(layout.ifd0), order);

  // Captures by reference, so the second run sees the thumbnail offset patched in after the first.
  // The directories share one `data`, whose growing size keeps their value offsets apart.
  const auto writeDirectories = [&](Bytes& out, Bytes& data) {
    WriteIfd(ifd0, order, layout.dataStart, out, data);
    if (desc.exifIfd) WriteIfd(*desc.exifIfd, order, layout.dataStart, out, data);
    if (desc.gpsIfd) WriteIfd(*desc.gpsIfd, order, layout.dataStart, out, data);
    if (ifd1) WriteIfd(*ifd1, order, layout.dataStart, out, data);
  };
  if (!desc.thumbnail.empty()) {
    // The inline offset does not change the data area's size, so one trial write tells
    // where the thumbnail will start.
    Bytes trial;
    Bytes trialData;
    writeDirectories(trial, trialData);
    // Recorded even if the caller gave IFD1 its own offset entry, which then keeps its value.
    layout.thumbnail = layout.dataStart + static_cast<std::uint32_t>(trialData.size());
    if (thumbnailOffset) ifd1->entries[*thumbnailOffset].values = {{4, *layout.thumbnail}};
  }
  Bytes data;
  // `tiff` holds exactly the 8 header bytes at this point, which puts IFD0 at the offset computed
  // for it.
  writeDirectories(tiff, data);
  // No padding may go in between here, as the recorded thumbnail offset is the bare size of the
  // data area.
  AppendChunk(data, desc.thumbnail);
  AppendChunk(tiff, data);
  // Taken before any truncation, so it can lie beyond the last byte of a block that is cut short.
  layout.end = static_cast<std::uint32_t>(tiff.size());

  BuiltBlock built;
  built.layout = layout;
  // Layout offsets count from the TIFF header, so an identifier of another length moves the
  // block's bytes without changing them.
  built.bytes = desc.identifier;
  AppendChunk(built.bytes, tiff);
  AppendChunk(built.bytes, desc.tail);
  // Can only shorten the block, and the tail is among the bytes that may be cut.
  if (desc.truncateTo && *desc.truncateTo < built.bytes.size()) {
    built.bytes.resize(*desc.truncateTo);
  }
  return built;
}

Bytes BuildExifBlock(const ExifBlockSpec& desc) { return BuildExifBlockWithLayout(desc).bytes; }

Bytes Segment(std::uint8_t marker, const Bytes& payload) {
  // The length field counts its own two bytes, so the largest payload is 65533 bytes, giving a
  // length of 0xFFFF.
  if (payload.size() > 0xFFFF - 2) throw std::length_error("segment payload too large");
  Bytes out;
  out.reserve(payload.size() + 4);
  out.push_back(kMarkerPrefix);
  out.push_back(marker);
  Append16(out, static_cast<std::uint16_t>(payload.size() + 2), ByteOrder::Big);
  AppendChunk(out, payload);
  return out;
}

Bytes XmpSegment(std::string_view packet) {
  static constexpr std::string_view kXmpNamespace = "http://ns.adobe.com/xap/1.0/";
  Bytes payload(kXmpNamespace.begin(), kXmpNamespace.end());
  // The zero byte ends the namespace string and separates it from the packet.
  payload.push_back(0);
  payload.insert(payload.end(), packet.begin(), packet.end());
  return Segment(kApp1, payload);
}

Bytes JfifSegment() {
  return Segment(
      kApp0, {0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00});
}

BuiltJpeg BuildJpegWithLayout(const JpegSpec& desc) {
  BuiltJpeg built;
  if (desc.startMarker) built.bytes = {kMarkerPrefix, kSoi};
  for (const Bytes& chunk : desc.before) AppendChunk(built.bytes, chunk);
  if (desc.exif) {
    BuiltBlock block = BuildExifBlockWithLayout(*desc.exif);
    // A forced length lifts the limit: the block is then written whole, whatever the field says
    // about it.
    if (!desc.app1Length && block.bytes.size() > 0xFFFF - 2) {
      throw std::length_error("EXIF block too large for one APP1 segment");
    }
    // This and `blockOffset` stay unset when the description has no EXIF block.
    built.app1Offset = built.bytes.size();
    built.bytes.push_back(kMarkerPrefix);
    built.bytes.push_back(kApp1);
    Append16(built.bytes,
             desc.app1Length.value_or(static_cast<std::uint16_t>(block.bytes.size() + 2)),
             ByteOrder::Big);
    built.blockOffset = built.bytes.size();
    built.layout = block.layout;
    AppendChunk(built.bytes, block.bytes);
  }
  for (const Bytes& chunk : desc.after) AppendChunk(built.bytes, chunk);
  AppendChunk(built.bytes, desc.body);
  if (desc.endMarker) {
    built.bytes.push_back(kMarkerPrefix);
    built.bytes.push_back(kEoi);
  }
  AppendChunk(built.bytes, desc.trailing);
  return built;
}

Bytes BuildJpeg(const JpegSpec& desc) { return BuildJpegWithLayout(desc).bytes; }

const Bytes& MinimalJpeg() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const Bytes kBytes(std::begin(kMinimalJpeg), std::end(kMinimalJpeg));
  return kBytes;
}

Bytes MinimalJpegBody() {
  const Bytes& jpeg = MinimalJpeg();
  // Drops the two-byte SOI and EOI, which BuildJpeg adds back by default.
  return Bytes(jpeg.begin() + 2, jpeg.end() - 2);
}

Bytes InsertExif(const Bytes& jpeg, const ExifBlockSpec& exif) {
  if (jpeg.size() < 2 || jpeg[0] != kMarkerPrefix || jpeg[1] != kSoi) {
    throw std::invalid_argument("not a JPEG stream");
  }
  JpegSpec desc;
  desc.exif = exif;
  // The copied body brings along whatever ending the input had, so adding an EOI here would double
  // it.
  desc.endMarker = false;
  desc.startMarker = true;
  // Copy the marker segments up to the scan, leaving out EXIF APP1 segments; the scan and
  // everything after it are copied unchanged.
  std::size_t p = 2;
  // Four bytes are needed to read a marker and its length. A byte other than FF where a marker
  // should be also ends the walk.
  while (p + 4 <= jpeg.size() && jpeg[p] == kMarkerPrefix && jpeg[p + 1] != kSos &&
         jpeg[p + 1] != kEoi) {
    // The length is big-endian and includes itself but not the marker. In MinimalJpeg the APP0 at
    // 2 has 00 10, that is 16, so the next segment starts at 2 + 2 + 16 = 20.
    const std::size_t length = std::size_t{jpeg[p + 2]} << 8 | jpeg[p + 3];
    const std::size_t end = p + 2 + length;
    // On an impossible length `p` stays put, so this segment and all that follows go into the body
    // unchanged.
    if (length < 2 || end > jpeg.size()) break;
    // The identifier is checked because other data, such as XMP, also uses APP1 and has to be
    // kept.
    const bool exifApp1 = jpeg[p + 1] == kApp1 && IsExifPayload(jpeg, p + 4, end);
    if (!exifApp1) {
      // Kept segments go into `after`, which places the new EXIF segment ahead of them all, a JFIF
      // APP0 included.
      desc.after.emplace_back(jpeg.begin() + static_cast<std::ptrdiff_t>(p),
                              jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    }
    p = end;
  }
  desc.body.assign(jpeg.begin() + static_cast<std::ptrdiff_t>(p), jpeg.end());
  return BuildJpeg(desc);
}

// 48.5125 gives 48 whole degrees and 30.75 minutes; the 0.75 left over times 6000 is 4500
// hundredths, so the result is 48/1, 30/1, 4500/100.
std::array<RationalValue, 3> DegreesToDms(double degrees) {
  const double a = std::fabs(degrees);
  auto whole = static_cast<std::uint32_t>(std::floor(a));
  const double minutesFull = (a - whole) * 60.0;
  auto minutes = static_cast<std::uint32_t>(std::floor(minutesFull));
  auto hundredths = static_cast<std::uint32_t>(std::llround((minutesFull - minutes) * 6000.0));
  // Rounding can reach a full minute. 12.9999999 gives 59 minutes and 6000 hundredths, which
  // carries to 60 minutes and then to 13/1, 0/1, 0/100. The seconds must carry first, since that
  // can be what fills the minutes.
  if (hundredths >= 6000) {
    hundredths -= 6000;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++whole;
  }
  return {RationalValue{whole, 1}, RationalValue{minutes, 1}, RationalValue{hundredths, 100}};
}

ExifBlockSpec GpsExif(double latitude, double longitude, std::string_view dateTimeOriginal,
                      ByteOrder order) {
  const auto lat = DegreesToDms(latitude);
  const auto lon = DegreesToDms(longitude);
  ExifBlockSpec desc;
  desc.order = order;
  desc.exifIfd = IfdSpec{{Ascii(kTagDateTimeOriginal, dateTimeOriginal)}, {}, 0};
  // The sign survives only in the reference letters, because DegreesToDms drops it. Zero counts as
  // N or E.
  desc.gpsIfd = IfdSpec{{Ascii(kGpsLatitudeRef, latitude < 0 ? "S" : "N"),
                         Rationals(kGpsLatitude, {lat[0], lat[1], lat[2]}),
                         Ascii(kGpsLongitudeRef, longitude < 0 ? "W" : "E"),
                         Rationals(kGpsLongitude, {lon[0], lon[1], lon[2]})},
                        {},
                        0};
  return desc;
}

Bytes GpsPhoto(double latitude, double longitude, std::string_view dateTimeOriginal,
               ByteOrder order) {
  // MinimalJpeg has no EXIF segment to replace, so all of its own segments are kept behind the new
  // one.
  return InsertExif(MinimalJpeg(), GpsExif(latitude, longitude, dateTimeOriginal, order));
}

}  // namespace velquist::testing
