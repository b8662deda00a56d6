// SPDX-License-Identifier: MIT
// Decoding of one directory entry: types, inline and offset values, and the bound tests.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "exif/exif.h"
#include "tests/support/exif_builder.h"

namespace velquist {

static bool operator==(const Rational& a, const Rational& b) {
  return a.numerator == b.numerator && a.denominator == b.denominator;
}

namespace {

using testing::ByteOrder;
using testing::Bytes;
using testing::EntrySpec;

// IFD0 right after the TIFF header: its first entry starts at block offset 6 + 8 + 2.
constexpr std::uint32_t kFirstEntry = 16;

Bytes BlockWith(const EntrySpec& entry, ByteOrder order) {
  testing::ExifBlockSpec desc;
  desc.order = order;
  desc.ifd0.entries = {entry};
  return testing::BuildExifBlock(desc);
}

IfdEntry Decode(const Bytes& block, ByteOrder order, std::uint32_t blockLength) {
  IfdEntry entry;
  DecodeIfdEntry(block.data(), kFirstEntry, order == ByteOrder::Little, blockLength, entry);
  return entry;
}

constexpr std::uint16_t kTag = 0x1234;
constexpr std::uint16_t kFailed = 255;

struct EntryCase {
  const char* name;
  EntrySpec entry;
  std::uint16_t tag;  // as decoded: kTag, or 255 for a failed entry
  std::uint16_t format;
  std::optional<IfdValues> values;
};

// Rows show their name in test output instead of their bytes.
void PrintTo(const EntryCase& row, std::ostream* out) { *out << row.name; }

const std::string kDate = "2021:06:01 09:59:58";

const EntryCase kEntryCases[] = {
    {"AsciiDateWithZero", testing::Ascii(kTag, kDate), kTag, 2, IfdValues{kDate}},
    {"AsciiLetterInline", testing::Ascii(kTag, "N"), kTag, 2, IfdValues{std::string("N")}},
    {"AsciiCountZero", testing::AsciiBytes(kTag, ""), kTag, 2, IfdValues{std::string()}},
    {"AsciiOnlyZero", testing::AsciiBytes(kTag, std::string(1, '\0')), kTag, 2,
     IfdValues{std::string()}},
    {"AsciiTwoTrailingZerosKeepsOne", testing::AsciiBytes(kTag, std::string("ab\0\0", 4)), kTag, 2,
     IfdValues{std::string("ab\0", 3)}},
    {"AsciiWithoutZeroStaysWhole", testing::AsciiBytes(kTag, "abcdef"), kTag, 2,
     IfdValues{std::string("abcdef")}},
    {"AsciiInnerZeroKept", testing::AsciiBytes(kTag, std::string("a\0bcd\0", 6)), kTag, 2,
     IfdValues{std::string("a\0bcd", 5)}},
    {"AsciiOffsetPastBlock", testing::FieldEntry(kTag, 2, 20, 0xFFFFFF00), kFailed, 2,
     IfdValues{std::string()}},
    {"ByteThreeInline", testing::ByteValues(kTag, {1, 2, 0xFF}), kTag, 1,
     IfdValues{std::vector<std::uint8_t>{1, 2, 0xFF}}},
    {"ByteFiveAtOffset", testing::ByteValues(kTag, {1, 2, 3, 4, 5}), kTag, 1,
     IfdValues{std::vector<std::uint8_t>{1, 2, 3, 4, 5}}},
    {"ShortInline", testing::Shorts(kTag, {6}), kTag, 3, IfdValues{std::vector<std::uint16_t>{6}}},
    {"TwoShortsInline", testing::Shorts(kTag, {0x0102, 0xFFFE}), kTag, 3,
     IfdValues{std::vector<std::uint16_t>{0x0102, 0xFFFE}}},
    {"ThreeShortsAtOffset", testing::Shorts(kTag, {1, 2, 3}), kTag, 3,
     IfdValues{std::vector<std::uint16_t>{1, 2, 3}}},
    {"LongInline", testing::Longs(kTag, {0x01020304}), kTag, 4,
     IfdValues{std::vector<std::uint32_t>{0x01020304}}},
    {"TwoLongsAtOffset", testing::Longs(kTag, {7, 0xFFFFFFFF}), kTag, 4,
     IfdValues{std::vector<std::uint32_t>{7, 0xFFFFFFFF}}},
    {"RationalAlwaysAtOffset", testing::Rationals(kTag, {{1, 3}}), kTag, 5,
     IfdValues{std::vector<Rational>{{1, 3}}}},
    {"RationalCountZero", testing::Rationals(kTag, {}), kTag, 5,
     IfdValues{std::vector<Rational>{}}},
    // Counts whose byte size wraps in 32 bits (to 4, 0 and 2) must not pass as inline values.
    {"ShortCount2Pow31Plus1", testing::FieldEntry(kTag, 3, 0x80000001, 0), kFailed, 3,
     IfdValues{std::vector<std::uint16_t>{}}},
    {"LongCount2Pow30Plus1", testing::FieldEntry(kTag, 4, 0x40000001, 0), kFailed, 4,
     IfdValues{std::vector<std::uint32_t>{}}},
    {"RationalCount2Pow29", testing::FieldEntry(kTag, 5, 0x20000000, 0), kFailed, 5,
     IfdValues{std::vector<Rational>{}}},
    {"ByteCountMaximum", testing::FieldEntry(kTag, 1, 0xFFFFFFFF, 0), kFailed, 1,
     IfdValues{std::vector<std::uint8_t>{}}},
    // 0xFFFFFFFA + 6 is 2^32, which would be block offset 0 in 32 bits.
    {"ValueOffsetWrapsTo0", testing::FieldEntry(kTag, 4, 2, 0xFFFFFFFA), kFailed, 4,
     IfdValues{std::vector<std::uint32_t>{}}},
    {"UndefinedKeepsNoValues", testing::RawEntry(kTag, 7, 8, {1, 2, 3, 4, 5, 6, 7, 8}), kTag, 7,
     std::nullopt},
    {"SLongKeepsNoValues", testing::RawEntry(kTag, 9, 1, {0xFF, 0xFF, 0xFF, 0xFF}), kTag, 9,
     std::nullopt},
    {"SRationalKeepsNoValues", testing::SignedRationals(kTag, {{-1, 3}}), kTag, 10, std::nullopt},
    {"Type0Rejected", testing::RawEntry(kTag, 0, 1, {1}), kFailed, 255, std::nullopt},
    {"SByteRejected", testing::RawEntry(kTag, 6, 1, {1}), kFailed, 255, std::nullopt},
    {"SShortRejected", testing::RawEntry(kTag, 8, 1, {1, 0}), kFailed, 255, std::nullopt},
    {"FloatRejected", testing::RawEntry(kTag, 11, 1, {0, 0, 0, 0}), kFailed, 255, std::nullopt},
    {"Type13Rejected", testing::RawEntry(kTag, 13, 1, {0, 0, 0, 0}), kFailed, 255, std::nullopt},
};

class EntryTest : public ::testing::TestWithParam<std::tuple<EntryCase, ByteOrder>> {};

TEST_P(EntryTest, DecodesAsTheTypeTableSays) {
  const auto& [row, order] = GetParam();
  const Bytes block = BlockWith(row.entry, order);
  const IfdEntry entry = Decode(block, order, static_cast<std::uint32_t>(block.size()));
  EXPECT_EQ(entry.tag, row.tag);
  EXPECT_EQ(entry.format, row.format);
  // The count is stored as read, also for entries that failed.
  EXPECT_EQ(entry.count, row.entry.count);
  ASSERT_EQ(entry.values.has_value(), row.values.has_value());
  if (row.values) {
    EXPECT_EQ(entry.values->index(), row.values->index());
    EXPECT_TRUE(*entry.values == *row.values);
  }
}

INSTANTIATE_TEST_SUITE_P(TypeTable, EntryTest,
                         ::testing::Combine(::testing::ValuesIn(kEntryCases),
                                            ::testing::Values(ByteOrder::Little, ByteOrder::Big)),
                         [](const ::testing::TestParamInfo<EntryTest::ParamType>& p) {
                           return std::string(std::get<0>(p.param).name) +
                                  (std::get<1>(p.param) == ByteOrder::Little ? "_LE" : "_BE");
                         });

TEST(DecodeIfdEntry, ValueFieldIsOneNumberInTheBlockByteOrder) {
  // A SHORT 6 lies left-aligned: 06 00 00 00 little-endian, 00 06 00 00 big-endian.
  const Bytes little = BlockWith(testing::Shorts(kTag, {6}), ByteOrder::Little);
  const Bytes big = BlockWith(testing::Shorts(kTag, {6}), ByteOrder::Big);
  EXPECT_EQ(Decode(little, ByteOrder::Little, 100).valueOffset, 0x00000006u);
  EXPECT_EQ(Decode(big, ByteOrder::Big, 100).valueOffset, 0x00060000u);
  EXPECT_EQ(Bytes(little.begin() + kFirstEntry + 8, little.begin() + kFirstEntry + 12),
            (Bytes{0x06, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Bytes(big.begin() + kFirstEntry + 8, big.begin() + kFirstEntry + 12),
            (Bytes{0x00, 0x06, 0x00, 0x00}));
}

TEST(DecodeIfdEntry, EntryAndValuesMayEndExactlyAtTheBlockEnd) {
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    // The entry's 12 bytes: block offsets 16 to 27.
    const Bytes inlineBlock = BlockWith(testing::Shorts(kTag, {6}), order);
    EXPECT_EQ(Decode(inlineBlock, order, kFirstEntry + 12).tag, kTag);
    const IfdEntry cut = Decode(inlineBlock, order, kFirstEntry + 11);
    EXPECT_EQ(cut.tag, kFailed);
    EXPECT_EQ(cut.format, kFailed);
    EXPECT_FALSE(cut.values.has_value());

    // Two LONGs at the start of the data area, after the entry and the 4-byte link.
    const Bytes offsetBlock = BlockWith(testing::Longs(kTag, {1, 2}), order);
    const std::uint32_t valuesEnd = kFirstEntry + 12 + 4 + 8;
    ASSERT_EQ(offsetBlock.size(), valuesEnd);
    EXPECT_EQ(Decode(offsetBlock, order, valuesEnd).tag, kTag);
    const IfdEntry outside = Decode(offsetBlock, order, valuesEnd - 1);
    EXPECT_EQ(outside.tag, kFailed);
    EXPECT_EQ(outside.format, 4);
    ASSERT_TRUE(outside.values.has_value());
    EXPECT_TRUE(std::get<std::vector<std::uint32_t>>(*outside.values).empty());
  }
}

TEST(DecodeIfdEntry, EveryTypeCodeIsAcceptedOrRejectedAsTheTableSays) {
  // Sweeps all 65536 codes with count 1; only 1 to 5 make a holder, 7, 9 and 10 are kept
  // without one, every other code fails the entry.
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    Bytes block = BlockWith(testing::RawEntry(kTag, 0, 1, {}), order);
    block.resize(64, 0);
    const std::size_t typeAt = kFirstEntry + 2;
    for (std::uint32_t type = 0; type <= 0xFFFF; ++type) {
      const auto high = static_cast<std::uint8_t>(type >> 8);
      const auto low = static_cast<std::uint8_t>(type & 0xFF);
      block[typeAt] = order == ByteOrder::Little ? low : high;
      block[typeAt + 1] = order == ByteOrder::Little ? high : low;
      const IfdEntry entry = Decode(block, order, static_cast<std::uint32_t>(block.size()));
      const bool decoded = (type >= 1 && type <= 5);
      const bool keptWithoutValues = type == 7 || type == 9 || type == 10;
      if (decoded || keptWithoutValues) {
        ASSERT_EQ(entry.tag, kTag) << type;
        ASSERT_EQ(entry.format, type);
      } else {
        ASSERT_EQ(entry.tag, kFailed) << type;
        ASSERT_EQ(entry.format, kFailed) << type;
      }
      ASSERT_EQ(entry.values.has_value(), decoded) << type;
      if (decoded) {
        ASSERT_EQ(std::visit([](const auto& v) { return v.size(); }, *entry.values),
                  type == 2 ? 0u : 1u)
            << type;  // the one ASCII byte is a zero, which ends the text
      }
    }
  }
}

TEST(DecodeIfdEntry, ResetsTheEntryAndReleaseValuesFreesTheHolder) {
  const Bytes block = BlockWith(testing::Shorts(kTag, {6}), ByteOrder::Little);
  IfdEntry entry;
  DecodeIfdEntry(block.data(), kFirstEntry, true, 100, entry);
  ASSERT_TRUE(entry.values.has_value());
  ReleaseValues(entry);
  EXPECT_FALSE(entry.values.has_value());
  ReleaseValues(entry);
  EXPECT_FALSE(entry.values.has_value());

  // A second decode that fails leaves nothing of the first behind.
  DecodeIfdEntry(block.data(), kFirstEntry, true, 100, entry);
  DecodeIfdEntry(block.data(), kFirstEntry, true, kFirstEntry + 4, entry);
  EXPECT_EQ(entry.tag, kFailed);
  EXPECT_EQ(entry.format, kFailed);
  EXPECT_EQ(entry.count, 0u);
  EXPECT_EQ(entry.valueOffset, 0u);
  EXPECT_FALSE(entry.values.has_value());

  // An absent block decodes nothing.
  DecodeIfdEntry(nullptr, 0, true, 100, entry);
  EXPECT_EQ(entry.tag, kFailed);
}

}  // namespace
}  // namespace velquist
