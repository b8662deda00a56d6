// SPDX-License-Identifier: MIT
// Test-only writer of HEIF files (the box layout that HEIF and AVIF share), built from a short
// description of their items.
//
// The file is laid out as phones write it:
//
//   ftyp | [before meta] | meta: hdlr pitm iloc iinf iref idat [extra] | mdat: image, items
//
// Items are stored in mdat (construction method 0, file offsets) or in idat (method 1), each
// cut into extents where the description says, and iloc is filled in with the offsets in the
// field sizes chosen, base offsets included. Hostile files are made from the description's
// overrides, or by patching the built bytes at the box positions the layout reports.
//
// Typical use:
//   HeifSpec heif = HeifPhotoSpec(FullExif(ByteOrder::Big), ExifItemForm::Identifier);
//   heif.ilocVersion = 2;
//   heif.items[1].cuts = {5, 40};
//   Bytes bytes = BuildHeif(heif);
#ifndef VELQUIST_TESTS_SUPPORT_HEIF_BUILDER_H
#define VELQUIST_TESTS_SUPPORT_HEIF_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/exif_builder.h"

namespace velquist::testing {

// How a box writes its size: 32 bits; 1 and a 64-bit size after the type; 0, "to the end of
// what holds it".
enum class BoxSize { Plain, Large, ToEnd };

// One item: its infe entry, its bytes and how iloc locates them.
struct HeifItemSpec {
  std::uint32_t id = 0;
  std::string type = "hvc1";  // four letters
  Bytes data;
  // 2: 16-bit id; 3: 32-bit id; 0 and 1: the older layout without an item type.
  std::uint8_t infeVersion = 2;
  std::uint16_t protectionIndex = 0;
  bool inIdat = false;            // construction method 1, else 0 (the file)
  std::vector<std::size_t> cuts;  // positions in `data` where a new extent starts
  bool storedLastFirst = false;   // the extents' bytes stored in reverse order
  bool located = true;            // has an iloc entry
  // Overrides for hostile files.
  std::optional<std::uint8_t> constructionMethod;
  std::uint16_t dataReferenceIndex = 0;
  std::optional<std::uint64_t> extentLength;  // written as every extent's length
  std::uint64_t extentOffsetShift = 0;        // added to every extent's offset
  std::optional<std::uint16_t> extentCount;   // written instead of the number of extents
};

struct HeifReferenceSpec {
  std::string type = "cdsc";
  std::uint32_t from = 0;
  std::vector<std::uint32_t> to;
  std::optional<std::uint16_t> count;  // written instead of to.size()
};

struct HeifSpec {
  std::string majorBrand = "heic";
  std::vector<std::string> compatibleBrands = {"mif1", "heic"};
  std::optional<std::uint32_t> primary = 1;  // the pitm box, when set
  std::uint8_t pitmVersion = 0;              // 0: 16-bit id, 1: 32-bit
  std::uint8_t iinfVersion = 0;              // 0: 16-bit entry count, 1: 32-bit
  std::vector<HeifItemSpec> items;
  std::optional<std::uint8_t> irefVersion = 0;  // no iref box when absent; 0: 16-bit ids
  std::vector<HeifReferenceSpec> references;
  bool withIloc = true;
  std::uint8_t ilocVersion = 1;
  // Field sizes of iloc, in bytes (0, 4 or 8; others for hostile files). The index is written
  // in versions 1 and 2 only.
  std::uint8_t offsetSize = 4;
  std::uint8_t lengthSize = 4;
  std::uint8_t baseOffsetSize = 0;
  std::uint8_t indexSize = 0;
  bool ilocLast = false;  // iloc after iinf, iref and idat, as some phones write it
  bool mdatBeforeMeta = false;
  BoxSize ftypSize = BoxSize::Plain;
  BoxSize metaSize = BoxSize::Plain;
  BoxSize mdatSize = BoxSize::Plain;
  std::uint8_t metaVersion = 0;
  Bytes imageData = Bytes(64, 0x5A);  // the start of mdat, before the items' bytes
  std::vector<Bytes> beforeMeta;      // whole top-level boxes after ftyp
  std::vector<Bytes> extraMetaBoxes;  // whole boxes at the end of meta
};

struct BuiltHeif {
  Bytes bytes;
  // The first byte of each box written, by type (the first box of a type when several).
  std::map<std::string, std::size_t> boxes;
  // The file offset of each item's first stored byte, by item id.
  std::map<std::uint32_t, std::size_t> itemData;
};

BuiltHeif BuildHeifWithLayout(const HeifSpec& desc);
Bytes BuildHeif(const HeifSpec& desc);

// A box of `type` around `payload`, its size written as `size` says.
Bytes IsoBox(std::string_view type, const Bytes& payload, BoxSize size = BoxSize::Plain);
// A full box: version, 3 bytes of flags (0), then `payload`.
Bytes IsoFullBox(std::string_view type, std::uint8_t version, const Bytes& payload);

// Big-endian integers written over `bytes` at `at`, for patching a built file.
void PutBig16(Bytes& bytes, std::size_t at, std::uint16_t value);
void PutBig32(Bytes& bytes, std::size_t at, std::uint32_t value);
void PutBig64(Bytes& bytes, std::size_t at, std::uint64_t value);

// How an Exif item holds the EXIF block. Each starts with the 32-bit offset of the TIFF
// header counted from the end of that field, except NoOffset.
enum class ExifItemForm {
  Identifier,  // offset 6, "Exif\0\0", the TIFF header: the usual form
  Bare,        // offset 0, the TIFF header
  App1,        // offset 0, an APP1 marker and length, "Exif\0\0", the TIFF header
  NoOffset,    // "Exif\0\0", the TIFF header, with no offset field
};

// The Exif item's bytes for an EXIF block built by BuildExifBlock (identifier onwards).
Bytes ExifItemData(const Bytes& block, ExifItemForm form);

// A photo: item 1 the coded image (the primary item, "hvc1"), item 2 the Exif item holding
// `exif`, described by it through a cdsc reference.
HeifSpec HeifPhotoSpec(const ExifBlockSpec& exif, ExifItemForm form = ExifItemForm::Identifier);
Bytes HeifPhoto(const ExifBlockSpec& exif, ExifItemForm form = ExifItemForm::Identifier);

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_HEIF_BUILDER_H
