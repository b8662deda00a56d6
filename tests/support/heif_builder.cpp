// SPDX-License-Identifier: MIT
#include "tests/support/heif_builder.h"

#include <algorithm>
#include <stdexcept>

namespace velquist::testing {
namespace {

// A big-endian field of `size` bytes; a value that does not fit is a mistake in the test.
void AppendBig(Bytes& out, std::uint64_t value, std::size_t size) {
  // A shift by 64 bits would be undefined, so 8-byte fields skip the check. 300 in 1 byte leaves
  // 300 >> 8 = 1 and throws; a field of size 0 accepts only the value 0 and writes nothing.
  if (size < 8 && (value >> (8 * size)) != 0) {
    throw std::invalid_argument("value does not fit its field");
  }
  for (std::size_t k = size; k-- > 0;) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

void AppendType(Bytes& out, std::string_view type) {
  // Brands and the handler type pass through here too, so a three-letter brand also stops the test
  // instead of shifting all that follows it.
  if (type.size() != 4) throw std::invalid_argument("a box or item type has four letters");
  out.insert(out.end(), type.begin(), type.end());
}

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Must agree with what IsoBox writes: 4 + 4 bytes, and 8 more for Large. ToEnd differs from Plain
// only in the size's value.
std::size_t HeaderSize(BoxSize size) { return size == BoxSize::Large ? 16 : 8; }

// One stored run of an item's bytes: data[begin, end) at `at` in its container's payload.
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t at = 0;
};

// The item's extents in data order.
std::vector<Piece> Cut(const HeifItemSpec& item) {
  // Adding 0 makes the first extent start at the item's first byte, and dropping duplicates keeps
  // a repeated cut from making an empty extent. Cuts {40, 5, 5} in 60 bytes give [0, 5), [5, 40)
  // and [40, 60); an item without data still gets one piece, [0, 0).
  std::vector<std::size_t> starts = item.cuts;
  starts.push_back(0);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  std::vector<Piece> pieces;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : item.data.size();
    // The starts are sorted, so only the last one can fail here. A cut exactly at the item's end
    // passes and gives an empty last extent.
    if (starts[k] > end) throw std::invalid_argument("cut past the item's end");
    pieces.push_back({starts[k], end, 0});
  }
  return pieces;
}

Bytes Infe(const HeifItemSpec& item) {
  Bytes payload;
  // Below version 3 the id has 16 bits, so an id over 65535 throws in AppendBig.
  if (item.infeVersion >= 3) {
    AppendBig(payload, item.id, 4);
  } else {
    AppendBig(payload, item.id, 2);
  }
  AppendBig(payload, item.protectionIndex, 2);
  if (item.infeVersion >= 2) {
    AppendType(payload, item.type);
    payload.push_back(0);  // item_name
  } else {
    payload.insert(payload.end(), {0, 0, 0});  // item_name, content_type, content_encoding
  }
  return IsoFullBox("infe", item.infeVersion, payload);
}

// Runs twice for each file, first with mdatPayload 0 just to measure. The field widths must
// therefore depend on the description alone, never on the offsets' values.
Bytes Iloc(const HeifSpec& desc, const std::vector<std::vector<Piece>>& pieces,
           std::size_t mdatPayload) {
  const bool wide = desc.ilocVersion >= 2;
  Bytes payload;
  // Two sizes share each byte, the first in the high four bits: offsets and lengths of 4 bytes
  // give 0x44.
  payload.push_back(static_cast<std::uint8_t>(desc.offsetSize << 4 | desc.lengthSize));
  payload.push_back(static_cast<std::uint8_t>(desc.baseOffsetSize << 4 |
                                              (desc.ilocVersion >= 1 ? desc.indexSize : 0)));
  // Counted with the same test as the loop below uses to skip items, so that the count matches the
  // entries written.
  std::size_t located = 0;
  for (const HeifItemSpec& item : desc.items) located += item.located ? 1 : 0;
  AppendBig(payload, located, wide ? 4 : 2);
  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    const HeifItemSpec& item = desc.items[i];
    if (!item.located) continue;
    AppendBig(payload, item.id, wide ? 4 : 2);
    // The override changes only the number written: the item's bytes and its offsets still follow
    // inIdat.
    if (desc.ilocVersion >= 1) {
      AppendBig(payload, item.constructionMethod.value_or(item.inIdat ? 1 : 0), 2);
    }
    AppendBig(payload, item.dataReferenceIndex, 2);
    // Offsets in the file for method 0, in idat's payload for method 1.
    std::vector<std::uint64_t> offsets;
    for (const Piece& piece : pieces[i])
      offsets.push_back(piece.at + (item.inIdat ? 0 : mdatPayload));
    std::uint64_t base = 0;
    if (desc.baseOffsetSize > 0) {
      // The lowest offset need not be the first, since storedLastFirst puts the first extent last.
      // A base above any offset would make the unsigned subtraction below wrap. Cut returns at
      // least one piece, so there is a minimum to read.
      const std::uint64_t lowest = *std::min_element(offsets.begin(), offsets.end());
      // Half in the base and half in the extent, so that a parse that drops either misses.
      base = desc.offsetSize > 0 ? lowest / 2 : lowest;
    }
    AppendBig(payload, base, desc.baseOffsetSize);
    // An overridden count does not change how many extents follow; the loop still writes one for
    // each piece.
    AppendBig(payload, item.extentCount.value_or(static_cast<std::uint16_t>(pieces[i].size())), 2);
    for (std::size_t e = 0; e < pieces[i].size(); ++e) {
      if (desc.ilocVersion >= 1 && desc.indexSize > 0) AppendBig(payload, 1, desc.indexSize);
      // With a lowest offset of 564 the base is 282 and that extent stores 282, so the two add up
      // again. If offsetSize is 0, the difference plus the shift must be 0, or AppendBig throws.
      AppendBig(payload, offsets[e] - base + item.extentOffsetShift, desc.offsetSize);
      // A length field of size 0 is absent: the extent then runs to its container's end.
      if (desc.lengthSize > 0) {
        AppendBig(payload, item.extentLength.value_or(pieces[i][e].end - pieces[i][e].begin),
                  desc.lengthSize);
      }
    }
  }
  return IsoFullBox("iloc", desc.ilocVersion, payload);
}

// Requires irefVersion to be set, which MetaChildren checks before calling. Each reference becomes
// a child box whose type is the kind of reference.
Bytes Iref(const HeifSpec& desc) {
  const std::size_t idSize = *desc.irefVersion == 0 ? 2 : 4;
  Bytes payload;
  for (const HeifReferenceSpec& reference : desc.references) {
    Bytes body;
    AppendBig(body, reference.from, idSize);
    AppendBig(body, reference.count.value_or(static_cast<std::uint16_t>(reference.to.size())), 2);
    for (std::uint32_t to : reference.to) AppendBig(body, to, idSize);
    Append(payload, IsoBox(reference.type, body));
  }
  return IsoFullBox("iref", *desc.irefVersion, payload);
}

// The children of meta, each remembered by type at its offset from the first child.
struct Children {
  Bytes bytes;
  std::map<std::string, std::size_t> at;

  void Add(const std::string& type, const Bytes& box) {
    // The offset is taken before the box is appended, and emplace keeps the first entry when a
    // type comes again.
    at.emplace(type, bytes.size());
    Append(bytes, box);
  }
};

// Called once to measure and once with the real mdatPayload; both results must have the same size,
// or the offsets in iloc would miss mdat.
Children MetaChildren(const HeifSpec& desc, const std::vector<std::vector<Piece>>& pieces,
                      const Bytes& idat, std::size_t mdatPayload) {
  Children children;
  Bytes hdlr(4, 0);
  AppendType(hdlr, "pict");
  hdlr.insert(hdlr.end(), 13, 0);  // reserved, an empty name
  children.Add("hdlr", IsoFullBox("hdlr", 0, hdlr));
  if (desc.primary) {
    Bytes pitm;
    AppendBig(pitm, *desc.primary, desc.pitmVersion == 0 ? 2 : 4);
    children.Add("pitm", IsoFullBox("pitm", desc.pitmVersion, pitm));
  }
  // The two calls below test ilocLast in opposite ways, so iloc is added at most once.
  const auto addIloc = [&] {
    if (desc.withIloc) children.Add("iloc", Iloc(desc, pieces, mdatPayload));
  };
  if (!desc.ilocLast) addIloc();
  Bytes iinf;
  AppendBig(iinf, desc.items.size(), desc.iinfVersion == 0 ? 2 : 4);
  for (const HeifItemSpec& item : desc.items) Append(iinf, Infe(item));
  children.Add("iinf", IsoFullBox("iinf", desc.iinfVersion, iinf));
  if (desc.irefVersion) children.Add("iref", Iref(desc));
  const bool anyInIdat = std::any_of(desc.items.begin(), desc.items.end(),
                                     [](const HeifItemSpec& item) { return item.inIdat; });
  // The box is made as soon as one item is inIdat, even if its data is empty, so
  // BuildHeifWithLayout can rely on its position for such items.
  if (anyInIdat) children.Add("idat", IsoBox("idat", idat));
  if (desc.ilocLast) addIloc();
  // Appended without Add, so these boxes get no entry in the reported positions.
  for (const Bytes& box : desc.extraMetaBoxes) Append(children.bytes, box);
  return children;
}

}  // namespace

Bytes IsoBox(std::string_view type, const Bytes& payload, BoxSize size) {
  Bytes out;
  switch (size) {
    case BoxSize::Plain:
      // The size counts the header as well: a payload of 10 bytes gives 18. A total that needs
      // more than 32 bits throws.
      AppendBig(out, 8 + payload.size(), 4);
      AppendType(out, type);
      break;
    case BoxSize::Large:
      AppendBig(out, 1, 4);
      AppendType(out, type);
      AppendBig(out, 16 + payload.size(), 8);
      break;
    case BoxSize::ToEnd:
      AppendBig(out, 0, 4);
      AppendType(out, type);
      break;
  }
  Append(out, payload);
  return out;
}

// The inner box has a Plain header; the meta box, whose size form can be chosen, is put together
// by hand in BuildHeifWithLayout.
Bytes IsoFullBox(std::string_view type, std::uint8_t version, const Bytes& payload) {
  Bytes body = {version, 0, 0, 0};
  Append(body, payload);
  return IsoBox(type, body);
}

// Overwrites in place and never resizes, so reported box positions stay valid after a patch. A
// position past the end throws std::out_of_range from at(), after any earlier bytes of the value
// were written.
void PutBig16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  for (std::size_t k = 0; k < 2; ++k)
    bytes.at(at + k) = static_cast<std::uint8_t>(value >> (8 - 8 * k));
}

void PutBig32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) {
    bytes.at(at + k) = static_cast<std::uint8_t>(value >> (24 - 8 * k));
  }
}

void PutBig64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  for (std::size_t k = 0; k < 8; ++k) {
    bytes.at(at + k) = static_cast<std::uint8_t>(value >> (56 - 8 * k));
  }
}

// Works in stages: store the items' bytes and note each piece's place, write ftyp, measure meta to
// find mdat, build meta again with true offsets, then join the boxes and report positions.
BuiltHeif BuildHeifWithLayout(const HeifSpec& desc) {
  // The items' bytes in their containers, and where each extent went.
  Bytes mdat = desc.imageData;
  Bytes idat;
  std::vector<std::vector<Piece>> pieces;
  for (const HeifItemSpec& item : desc.items) {
    std::vector<Piece> cut = Cut(item);
    // Only the storing order is reversed; `cut` stays in data order, so iloc still lists extents
    // as they are to be read. With 64 bytes of image data, a 60-byte item cut at 40 and stored
    // last first puts [40, 60) at 64 and [0, 40) at 84.
    std::vector<std::size_t> order(cut.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    if (item.storedLastFirst) std::reverse(order.begin(), order.end());
    Bytes& container = item.inIdat ? idat : mdat;
    for (std::size_t k : order) {
      cut[k].at = container.size();
      container.insert(container.end(),
                       item.data.begin() + static_cast<std::ptrdiff_t>(cut[k].begin),
                       item.data.begin() + static_cast<std::ptrdiff_t>(cut[k].end));
    }
    // One entry for each item at the same index, located or not; Iloc and the loop at the end rely
    // on that.
    pieces.push_back(std::move(cut));
  }

  Bytes ftyp;
  AppendType(ftyp, desc.majorBrand);
  AppendBig(ftyp, 0, 4);  // minor version
  for (const std::string& brand : desc.compatibleBrands) AppendType(ftyp, brand);
  BuiltHeif built;
  built.bytes = IsoBox("ftyp", ftyp, desc.ftypSize);
  built.boxes["ftyp"] = 0;
  for (const Bytes& box : desc.beforeMeta) Append(built.bytes, box);

  // The offsets in iloc depend on where mdat lies, and after meta that depends on meta's size,
  // which the offsets' values do not change: meta is laid out once to measure it.
  const std::size_t first = built.bytes.size();
  // The 4 bytes are meta's version and flags, which come before its first child.
  const std::size_t metaHeader = HeaderSize(desc.metaSize) + 4;
  const std::size_t mdatHeader = HeaderSize(desc.mdatSize);
  std::size_t mdatAt = first;
  if (!desc.mdatBeforeMeta) {
    mdatAt += metaHeader + MetaChildren(desc, pieces, idat, 0).bytes.size();
  }
  const std::size_t mdatPayload = mdatAt + mdatHeader;
  const Children children = MetaChildren(desc, pieces, idat, mdatPayload);
  Bytes metaPayload = {desc.metaVersion, 0, 0, 0};
  Append(metaPayload, children.bytes);
  const Bytes meta = IsoBox("meta", metaPayload, desc.metaSize);
  const Bytes mdatBox = IsoBox("mdat", mdat, desc.mdatSize);

  const std::size_t metaAt = desc.mdatBeforeMeta ? first + mdatBox.size() : first;
  if (desc.mdatBeforeMeta) {
    Append(built.bytes, mdatBox);
    Append(built.bytes, meta);
  } else {
    Append(built.bytes, meta);
    Append(built.bytes, mdatBox);
  }
  built.boxes["meta"] = metaAt;
  built.boxes["mdat"] = mdatAt;
  // Child offsets count from meta's first child, so meta's place and its header are added to get
  // file positions.
  for (const auto& [type, at] : children.at) built.boxes[type] = metaAt + metaHeader + at;
  for (std::size_t i = 0; i < desc.items.size(); ++i) {
    if (pieces[i].empty()) continue;
    // For extents stored last first, the first stored byte belongs to the last piece, so the
    // minimum is searched for.
    std::size_t lowest = pieces[i][0].at;
    for (const Piece& piece : pieces[i]) lowest = std::min(lowest, piece.at);
    // The idat box is written with a Plain header, hence 8.
    const std::size_t container = desc.items[i].inIdat ? built.boxes["idat"] + 8 : mdatPayload;
    built.itemData[desc.items[i].id] = container + lowest;
  }
  return built;
}

Bytes BuildHeif(const HeifSpec& desc) { return BuildHeifWithLayout(desc).bytes; }

Bytes ExifItemData(const Bytes& block, ExifItemForm form) {
  constexpr std::size_t kIdentifierSize = 6;
  Bytes out;
  switch (form) {
    case ExifItemForm::Identifier:
      AppendBig(out, kIdentifierSize, 4);
      Append(out, block);
      break;
    case ExifItemForm::Bare:
      AppendBig(out, 0, 4);
      // Drops the identifier, so the block must hold at least those 6 bytes.
      out.insert(out.end(), block.begin() + kIdentifierSize, block.end());
      break;
    case ExifItemForm::App1:
      AppendBig(out, 0, 4);
      out.insert(out.end(), {0xFF, 0xE1});
      // The length counts its own two bytes: a block of 100 gives 102. It is capped at the field's
      // maximum, so a larger block is written whole under a length that is too small instead of
      // throwing.
      AppendBig(out, std::min<std::size_t>(block.size() + 2, 0xFFFF), 2);
      Append(out, block);
      break;
    case ExifItemForm::NoOffset:
      Append(out, block);
      break;
  }
  return out;
}

// Returns the description unbuilt so that a test can alter it first; the Exif item is items[1],
// though its id is 2.
HeifSpec HeifPhotoSpec(const ExifBlockSpec& exif, ExifItemForm form) {
  HeifSpec heif;
  HeifItemSpec image;
  image.id = 1;
  image.type = "hvc1";
  image.data = Bytes(32, 0xC3);
  HeifItemSpec item;
  item.id = 2;
  item.type = "Exif";
  item.data = ExifItemData(BuildExifBlock(exif), form);
  heif.items = {image, item};
  heif.primary = 1;
  heif.references = {{"cdsc", 2, {1}, std::nullopt}};
  return heif;
}

Bytes HeifPhoto(const ExifBlockSpec& exif, ExifItemForm form) {
  return BuildHeif(HeifPhotoSpec(exif, form));
}

}  // namespace velquist::testing
