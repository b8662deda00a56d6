// SPDX-License-Identifier: MIT
// What the tags of IFD0, the EXIF sub-IFD and the GPS IFD mean: which field of the record
// each one fills, and from which field types.
#ifndef VELQUIST_EXIF_TAGS_H
#define VELQUIST_EXIF_TAGS_H

#include <cstdint>
#include <span>
#include <variant>

#include "exif/byte_view.h"
#include "exif/exif.h"
#include "exif/ifd_entry.h"

namespace velquist::exif_detail {

// Fields that take more than one value, or a value split in bits, or a directory link.
enum class Special { Flash, LensSpecification, ExifIfdLink, GpsIfdLink };

// The field a tag fills. Its type says which entry types are accepted:
//   text     ASCII, the whole text
//   16-bit   SHORT, the first value
//   32-bit   SHORT or LONG, the first value widened
//   double   RATIONAL, the first value's quotient
using TagField = std::variant<std::string ExifInfo::*, std::uint16_t ExifInfo::*,
                              std::uint32_t ExifInfo::*, double ExifInfo::*, Special>;

struct TagRule {
  std::uint16_t tag;
  TagField field;
};

// One table per directory, sorted by tag. The walk fetches the values of exactly the tags
// listed here (the links take the raw value field and need none), so a tag cannot be
// fetched and then forgotten, or stored without being fetched.
std::span<const TagRule> Ifd0Rules();
std::span<const TagRule> ExifIfdRules();
std::span<const TagRule> Ifd1Rules();

// The rule for `tag`, or null when the directory does not use it.
const TagRule* FindRule(std::span<const TagRule> rules, std::uint16_t tag);

// Whether the walk needs the entry's decoded values for this rule.
bool WantsValues(const TagRule& rule);

// Stores what a decoded entry means for the record. An entry of a type the field does not
// accept, or without values, changes nothing.
void ApplyRule(const TagRule& rule, const IfdEntry& entry, ExifInfo& info, Ifd0Links& links);

// A GPS entry acts on its raw fields; its rationals lie at the stored offset, read from the
// view. An entry whose values do not lie wholly inside the block changes nothing.
DecodeOutcome ApplyGpsEntry(BlockView& view, const RawEntry& gps, bool littleEndian,
                            ExifInfo& info);

}  // namespace velquist::exif_detail

#endif  // VELQUIST_EXIF_TAGS_H
