// SPDX-License-Identifier: MIT
#include "tests/exif/heif_fixtures.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tests/exif/exif_fixtures.h"

namespace velquist::testing {
namespace {

using Change = std::function<void(HeifSpec&)>;
using Patch = std::function<void(BuiltHeif&)>;

constexpr std::uint32_t kExifId = 2;  // the Exif item of HeifPhotoSpec

HeifItemSpec& ExifItem(HeifSpec& heif) {
  for (HeifItemSpec& item : heif.items) {
    if (item.id == kExifId && item.type == "Exif") return item;
  }
  throw std::logic_error("no Exif item 2");
}

HeifItemSpec& ImageItem(HeifSpec& heif) { return heif.items.front(); }

// A second Exif item with another position and time: a case that takes it is told by them.
HeifItemSpec Decoy(ByteOrder order, std::uint32_t id) {
  HeifItemSpec item;
  item.id = id;
  item.type = "Exif";
  item.data =
      ExifItemData(BuildExifBlock(GpsExif(-33.856784, 151.215297, "1999:12:31 23:59:59", order)),
                   ExifItemForm::Identifier);
  return item;
}

HeifItemSpec OtherImage(std::uint32_t id) {
  HeifItemSpec item;
  item.id = id;
  item.type = "hvc1";
  item.data = Bytes(16, 0xA7);
  return item;
}

Bytes Made(ByteOrder order, const Change& change, const Patch& patch = {},
           ExifItemForm form = ExifItemForm::Identifier) {
  HeifSpec heif = HeifPhotoSpec(HeifCaseBlock(order), form);
  change(heif);
  BuiltHeif built = BuildHeifWithLayout(heif);
  if (patch) patch(built);
  return built.bytes;
}

Bytes InForm(ByteOrder order, ExifItemForm form) {
  return Made(
      order, [](HeifSpec&) {}, {}, form);
}

// Writes a box's size field (the first 4 bytes of the box).
Patch BoxSizeAt(const char* box, std::uint32_t size) {
  return [=](BuiltHeif& built) { PutBig32(built.bytes, built.boxes.at(box), size); };
}

// Writes one byte at `offset` from the start of a box: 8 is a full box's version.
Patch ByteAt(const char* box, std::size_t offset, std::uint8_t value) {
  return [=](BuiltHeif& built) { built.bytes.at(built.boxes.at(box) + offset) = value; };
}

constexpr std::uint32_t FourCc(const char (&name)[5]) {
  return std::uint32_t{static_cast<std::uint8_t>(name[0])} << 24 |
         std::uint32_t{static_cast<std::uint8_t>(name[1])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(name[2])} << 8 |
         std::uint32_t{static_cast<std::uint8_t>(name[3])};
}

Patch Retyped(const char* box, const char (&type)[5]) {
  const std::uint32_t value = FourCc(type);
  return [=](BuiltHeif& built) { PutBig32(built.bytes, built.boxes.at(box) + 4, value); };
}

// The infe entries follow iinf's header (8), version and flags (4) and 16-bit count (2); each
// of version 2 with a one-byte name takes 21 bytes.
constexpr std::size_t kFirstInfe = 14;
constexpr std::size_t kInfeSize = 21;

const Change kNothing = [](HeifSpec&) {};

std::vector<HeifCase> MakeCases() {
  return {
      // --- Layouts that read as the JPEG does ----------------------------------------------
      {"Usual", [](ByteOrder o) { return Made(o, kNothing); }, ExifOk},
      {"IlocVersion0", [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.ilocVersion = 0; }); },
       ExifOk},
      {"IlocVersion2", [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.ilocVersion = 2; }); },
       ExifOk},
      {"IdatIlocVersion1",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).inIdat = true; }); }, ExifOk},
      {"IdatIlocVersion2",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.ilocVersion = 2;
           ExifItem(s).inIdat = true;
         });
       },
       ExifOk},
      {"ThreeExtents",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) {
                           ExifItem(s).cuts = {7, 50};
                         }); },
       ExifOk},
      {"ThreeExtentsStoredLastFirst",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           ExifItem(s).cuts = {7, 50};
           ExifItem(s).storedLastFirst = true;
         });
       },
       ExifOk},
      {"ThreeExtentsInIdat",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           ExifItem(s).cuts = {7, 50};
           ExifItem(s).inIdat = true;
           ExifItem(s).storedLastFirst = true;
         });
       },
       ExifOk},
      // The TIFF header starts at item byte 10; the second extent starts in its middle.
      {"ExtentCutInsideTheTiffHeader",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).cuts = {12}; }); }, ExifOk},
      {"OffsetAndLengthSize8",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.offsetSize = 8;
           s.lengthSize = 8;
         });
       },
       ExifOk},
      {"OffsetSize0WithBaseOffset4",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.offsetSize = 0;
           s.baseOffsetSize = 4;
         });
       },
       ExifOk},
      {"OffsetSize0AndNoBaseOffsetAtTheStartOfIdat",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.offsetSize = 0;
           ImageItem(s).located = false;
           ExifItem(s).inIdat = true;
         });
       },
       ExifOk},
      {"LengthSize0RunsToTheFileEnd",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.lengthSize = 0; }); }, ExifOk},
      {"LengthSize0RunsToTheEndOfIdat",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.lengthSize = 0;
           ExifItem(s).inIdat = true;
         });
       },
       ExifOk},
      {"BaseOffset4",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.baseOffsetSize = 4; }); }, ExifOk},
      {"BaseOffset8WithOffsetSize8",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.baseOffsetSize = 8;
           s.offsetSize = 8;
         });
       },
       ExifOk},
      {"BaseOffsetWithThreeExtents",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.baseOffsetSize = 4;
           ExifItem(s).cuts = {7, 50};
         });
       },
       ExifOk},
      {"BaseOffsetInIdat",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.baseOffsetSize = 4;
           ImageItem(s).inIdat = true;
           ExifItem(s).inIdat = true;
         });
       },
       ExifOk},
      {"ExtentIndexSize4",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.indexSize = 4; }); }, ExifOk},
      {"ExtentIndexSize8IlocVersion2WithEveryField8",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.ilocVersion = 2;
           s.indexSize = 8;
           s.offsetSize = 8;
           s.lengthSize = 8;
           s.baseOffsetSize = 8;
           ExifItem(s).cuts = {20};
         });
       },
       ExifOk},
      {"BoxSizes64Bit",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.ftypSize = BoxSize::Large;
           s.metaSize = BoxSize::Large;
           s.mdatSize = BoxSize::Large;
         });
       },
       ExifOk},
      {"MdatToTheEnd",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.mdatSize = BoxSize::ToEnd; }); },
       ExifOk},
      // mdat then lies inside meta, among its children.
      {"MetaToTheEnd",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.metaSize = BoxSize::ToEnd; }); },
       ExifOk},
      {"MdatBeforeMeta",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.mdatBeforeMeta = true; }); }, ExifOk},
      {"IlocLastAfterIdat",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.ilocLast = true;
           ExifItem(s).inIdat = true;
         });
       },
       ExifOk},
      {"OtherBoxesAroundTheItems",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.beforeMeta = {IsoBox("free", Bytes(40, 0)),
                           IsoBox("skip", Bytes(3, 1), BoxSize::Large)};
           s.extraMetaBoxes = {IsoBox("iprp", IsoBox("ipco", Bytes(30, 2))),
                               IsoBox("dinf", Bytes(12, 3))};
         });
       },
       ExifOk},
      {"MdatSizePastTheFileEndAfterTheItem",
       [](ByteOrder o) {
         return Made(o, kNothing, [](BuiltHeif& b) {
           PutBig32(b.bytes, b.boxes.at("mdat"),
                    static_cast<std::uint32_t>(b.bytes.size() - b.boxes.at("mdat") + 1));
         });
       },
       ExifOk},
      // --- Where the TIFF header lies in the item ------------------------------------------
      {"ItemBare", [](ByteOrder o) { return InForm(o, ExifItemForm::Bare); }, ExifOk},
      {"ItemWithApp1Header", [](ByteOrder o) { return InForm(o, ExifItemForm::App1); }, ExifOk},
      {"ItemWithoutOffsetField", [](ByteOrder o) { return InForm(o, ExifItemForm::NoOffset); },
       ExifOk},
      {"OffsetFieldPastTheItem",
       [](ByteOrder o) {
         return Made(o, kNothing,
                     [](BuiltHeif& b) { PutBig32(b.bytes, b.itemData.at(kExifId), 0xFFFFFFF0); });
       },
       ExifOk},
      {"OffsetFieldShortOfTheHeader",
       [](ByteOrder o) {
         return Made(o, kNothing,
                     [](BuiltHeif& b) { PutBig32(b.bytes, b.itemData.at(kExifId), 0); });
       },
       ExifOk},
      // --- Which Exif item ------------------------------------------------------------------
      {"TwoExifItemsTheOneDescribingThePrimaryWins",
       [](ByteOrder o) {
         return Made(o, [o](HeifSpec& s) { s.items.insert(s.items.begin() + 1, Decoy(o, 3)); });
       },
       ExifOk},
      {"TwoExifItemsWithoutIrefTheFirstWins",
       [](ByteOrder o) {
         return Made(o, [o](HeifSpec& s) {
           s.items.push_back(Decoy(o, 3));
           s.irefVersion.reset();
         });
       },
       ExifOk},
      {"TwoExifItemsWithoutPrimaryTheFirstWins",
       [](ByteOrder o) {
         return Made(o, [o](HeifSpec& s) {
           s.items.push_back(Decoy(o, 3));
           s.primary.reset();
           s.references = {{"cdsc", 3, {1}, std::nullopt}};
         });
       },
       ExifOk},
      {"ExifItemDescribingAnotherImageIsPassedOver",
       [](ByteOrder o) {
         return Made(o, [o](HeifSpec& s) {
           s.items = {ImageItem(s), Decoy(o, 3), ExifItem(s), OtherImage(4)};
           s.references = {{"cdsc", 3, {4}, std::nullopt},
                           {"thmb", 4, {1}, std::nullopt},
                           {"cdsc", 2, {1}, std::nullopt}};
         });
       },
       ExifOk},
      {"ReferencesInCircles",
       [](ByteOrder o) {
         return Made(o, [o](HeifSpec& s) {
           s.items = {ImageItem(s), Decoy(o, 3), ExifItem(s), OtherImage(4)};
           s.references = {
               {"cdsc", 3, {3}, std::nullopt},    {"cdsc", 2, {2}, std::nullopt},
               {"dimg", 1, {4}, std::nullopt},    {"dimg", 4, {1}, std::nullopt},
               {"cdsc", 3, {2, 4}, std::nullopt}, {"cdsc", 2, {3, 4, 1}, std::nullopt},
               {"cdsc", 2, {1}, std::nullopt},
           };
         });
       },
       ExifOk},
      // A decoy whose id agrees with the Exif item's in the low 16 bits comes first.
      {"ItemIds32Bit",
       [](ByteOrder o) {
         return Made(o, [o](HeifSpec& s) {
           HeifItemSpec& image = ImageItem(s);
           HeifItemSpec& exif = ExifItem(s);
           HeifItemSpec decoy = Decoy(o, 0x20002);
           image.id = 0x10001;
           exif.id = 0x10002;
           image.infeVersion = exif.infeVersion = decoy.infeVersion = 3;
           s.items.insert(s.items.begin() + 1, decoy);
           s.primary = 0x10001;
           s.pitmVersion = 1;
           s.iinfVersion = 1;
           s.irefVersion = 1;
           s.ilocVersion = 2;
           s.references = {{"cdsc", 0x20002, {0x0001}, std::nullopt},
                           {"cdsc", 0x10002, {0x10001}, std::nullopt}};
         });
       },
       ExifOk},
      {"ItemId0xFFFF",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           ExifItem(s).id = 0xFFFF;
           s.references = {{"cdsc", 0xFFFF, {1}, std::nullopt}};
         });
       },
       ExifOk},
      {"AvifBrands",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.majorBrand = "avif";
           s.compatibleBrands = {"avif", "mif1", "miaf"};
           ImageItem(s).type = "av01";
         });
       },
       ExifOk},
      {"KnownBrandOnlyAmongTheCompatibles",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.majorBrand = "miaf";
           s.compatibleBrands = {"MiHB", "iso8", "heix"};
         });
       },
       ExifOk},
      {"EntryWithoutItemTypeBeforeTheExifItem",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           HeifItemSpec legacy = OtherImage(5);
           legacy.infeVersion = 0;
           s.items.insert(s.items.begin(), legacy);
         });
       },
       ExifOk},
      {"IinfCountAboveItsEntries",
       [](ByteOrder o) {
         return Made(o, kNothing,
                     [](BuiltHeif& b) { PutBig16(b.bytes, b.boxes.at("iinf") + 12, 0xFFFF); });
       },
       ExifOk},
      // --- No Exif item ---------------------------------------------------------------------
      {"NoExifItem",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.items.pop_back();
           s.references.clear();
         });
       },
       ExifNoExifBlock},
      {"NoMetaBox", [](ByteOrder o) { return Made(o, kNothing, Retyped("meta", "free")); },
       ExifNoExifBlock},
      {"MetaInsideAnMdatToTheEnd",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           s.mdatBeforeMeta = true;
           s.mdatSize = BoxSize::ToEnd;
         });
       },
       ExifNoExifBlock},
      {"NoIinf", [](ByteOrder o) { return Made(o, kNothing, Retyped("iinf", "free")); },
       ExifNoExifBlock},
      {"IinfCountBelowTheExifEntry",
       [](ByteOrder o) {
         return Made(o, kNothing,
                     [](BuiltHeif& b) { PutBig16(b.bytes, b.boxes.at("iinf") + 12, 1); });
       },
       ExifNoExifBlock},
      {"ExifItemProtected",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).protectionIndex = 1; }); },
       ExifNoExifBlock},
      // --- A damaged container or item -------------------------------------------------------
      {"ExifItemWithoutLocation",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).located = false; }); },
       ExifMalformed},
      {"ExifItemPastTheEntriesOfIloc",
       [](ByteOrder o) {
         return Made(o, kNothing,
                     [](BuiltHeif& b) { PutBig16(b.bytes, b.boxes.at("iloc") + 14, 1); });
       },
       ExifMalformed},
      {"NoIloc", [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.withIloc = false; }); },
       ExifMalformed},
      {"BoxSizeBelowItsHeader", [](ByteOrder o) { return Made(o, kNothing, BoxSizeAt("hdlr", 7)); },
       ExifMalformed},
      {"Box64BitSizeBelowItsHeader",
       [](ByteOrder o) {
         return Made(
             o, [](HeifSpec& s) { s.metaSize = BoxSize::Large; },
             [](BuiltHeif& b) { PutBig64(b.bytes, b.boxes.at("meta") + 8, 15); });
       },
       ExifMalformed},
      {"FtypPastTheFileEnd",
       [](ByteOrder o) {
         return Made(o, kNothing, [](BuiltHeif& b) {
           PutBig32(b.bytes, 0, static_cast<std::uint32_t>(b.bytes.size() + 1));
         });
       },
       ExifMalformed},
      {"MetaPastTheFileEnd",
       [](ByteOrder o) {
         return Made(o, kNothing, [](BuiltHeif& b) {
           PutBig32(b.bytes, b.boxes.at("meta"),
                    static_cast<std::uint32_t>(b.bytes.size() - b.boxes.at("meta") + 1));
         });
       },
       ExifMalformed},
      {"ChildOfMetaPastItsEnd",
       [](ByteOrder o) { return Made(o, kNothing, BoxSizeAt("iinf", 0x10000)); }, ExifMalformed},
      {"InfePastTheEndOfIinf",
       [](ByteOrder o) {
         return Made(o, kNothing, [](BuiltHeif& b) {
           PutBig32(b.bytes, b.boxes.at("iinf") + kFirstInfe, 0x1000);
         });
       },
       ExifMalformed},
      {"FileCutInsideMeta",
       [](ByteOrder o) {
         return Made(o, kNothing, [](BuiltHeif& b) { b.bytes.resize(b.boxes.at("meta") + 60); });
       },
       ExifMalformed},
      {"MoreTopLevelBoxesThanAPhotoHas",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) { s.beforeMeta.assign(1024, IsoBox("free", {})); });
       },
       ExifMalformed},
      {"PitmVersion1HoldingA16BitId",
       [](ByteOrder o) { return Made(o, kNothing, ByteAt("pitm", 8, 1)); }, ExifMalformed},
      {"InfeVersion3HoldingA16BitId",
       [](ByteOrder o) {
         return Made(o, kNothing, [](BuiltHeif& b) {
           b.bytes.at(b.boxes.at("iinf") + kFirstInfe + kInfeSize + 8) = 3;
         });
       },
       ExifMalformed},
      {"IlocVersion3", [](ByteOrder o) { return Made(o, kNothing, ByteAt("iloc", 8, 3)); },
       ExifMalformed},
      {"IlocOffsetSize2", [](ByteOrder o) { return Made(o, kNothing, ByteAt("iloc", 12, 0x24)); },
       ExifMalformed},
      {"ExtentTablePastIloc",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).extentCount = 200; }); },
       ExifMalformed},
      {"ExtentPastTheFileEnd",
       [](ByteOrder o) {
         return Made(o,
                     [](HeifSpec& s) { ExifItem(s).extentLength = ExifItem(s).data.size() + 1; });
       },
       ExifMalformed},
      {"ExtentOffsetPastTheFileEnd",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) { ExifItem(s).extentOffsetShift = 1 << 20; });
       },
       ExifMalformed},
      {"ExtentPastTheEndOfIdat",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           ExifItem(s).inIdat = true;
           ExifItem(s).extentLength = ExifItem(s).data.size() + 1;
         });
       },
       ExifMalformed},
      {"IdatMissing",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).constructionMethod = 1; }); },
       ExifMalformed},
      {"ConstructionMethod2",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).constructionMethod = 2; }); },
       ExifMalformed},
      {"DataInAnotherFile",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).dataReferenceIndex = 1; }); },
       ExifMalformed},
      {"MoreExtentsThanAnItemHas",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           for (std::size_t k = 1; k <= 256; ++k) ExifItem(s).cuts.push_back(k);
         });
       },
       ExifMalformed},
      {"IrefVersion2", [](ByteOrder o) { return Made(o, kNothing, ByteAt("iref", 8, 2)); },
       ExifMalformed},
      {"ReferenceCountPastItsBox",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { s.references[0].count = 100; }); },
       ExifMalformed},
      {"ExifItemEmpty",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) { ExifItem(s).data.clear(); }); },
       ExifMalformed},
      {"ExifItemOfThreeBytes",
       [](ByteOrder o) { return Made(o, [](HeifSpec& s) {
                           ExifItem(s).data = {0, 0, 0};
                         }); },
       ExifMalformed},
      {"ExifItemWithoutHeaderAndOffsetPastIt",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           ExifItem(s).data = {0xFF, 0xFF, 0xFF, 0xFF};
           ExifItem(s).data.resize(44, 0x11);
         });
       },
       ExifMalformed},
      // Judged as the same bytes after "Exif\0\0" in a JPEG are.
      {"ExifItemWithoutHeaderWhereTheOffsetLeads",
       [](ByteOrder o) {
         return Made(o, [](HeifSpec& s) {
           ExifItem(s).data = {0, 0, 0, 0};
           ExifItem(s).data.resize(44, 0x11);
         });
       },
       ExifBadByteOrder},
  };
}

}  // namespace

ExifBlockSpec HeifCaseBlock(ByteOrder order) {
  ExifBlockSpec exif = FullExif(order);
  exif.thumbnail = MinimalJpeg();
  return exif;
}

ExifInfo HeifCaseRecord(ByteOrder order) {
  JpegSpec jpeg;
  jpeg.exif = HeifCaseBlock(order);
  jpeg.body = MinimalJpegBody();
  const Bytes bytes = BuildJpeg(jpeg);
  ExifInfo info;
  if (ParseJpegExif(bytes.data(), static_cast<std::uint32_t>(bytes.size()), info) != ExifOk) {
    throw std::logic_error("the JPEG with the cases' block does not parse");
  }
  return info;
}

const std::vector<HeifCase>& HeifCases() {
  static const std::vector<HeifCase> cases = MakeCases();
  return cases;
}

}  // namespace velquist::testing
