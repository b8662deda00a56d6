// SPDX-License-Identifier: MIT
#include "exif/tags.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/extended_float.h"
#include "exif/byte_order.h"

namespace velquist::exif_detail {
namespace {

// Gives decoded directory entries their meaning by storing them in ExifInfo. For IFD0, the EXIF
// sub-IFD and IFD1, a sorted table maps each tag to a member or to a special case; the walk finds
// the rule, asks whether values are wanted, decodes the entry and then applies the rule. GPS
// entries take another path: they are read from their raw fields, with rationals fetched through
// the view. An entry of an unsuitable type mostly leaves its field as it was, so one bad entry
// does not end the parse.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers without deduction from an aggregate's initialiser (clang 14).
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// clang-format off
constexpr std::array kIfd0Rules = {
    TagRule{0x0102, &ExifInfo::bitsPerSample},     // BitsPerSample
    TagRule{0x010E, &ExifInfo::imageDescription},  // ImageDescription
    TagRule{0x010F, &ExifInfo::make},              // Make
    TagRule{0x0110, &ExifInfo::model},             // Model
    TagRule{0x0112, &ExifInfo::orientation},       // Orientation
    TagRule{0x0131, &ExifInfo::software},          // Software
    TagRule{0x0132, &ExifInfo::dateTime},          // DateTime
    TagRule{0x8298, &ExifInfo::copyright},         // Copyright
    TagRule{0x8769, Special::ExifIfdLink},         // Exif IFD pointer
    TagRule{0x8825, Special::GpsIfdLink},          // GPS IFD pointer
};

// The type of the member named in a row picks the setter in ApplyRule, so changing a field's type
// in ExifInfo also changes which entry formats it accepts.
constexpr std::array kExifIfdRules = {
    TagRule{0x829A, &ExifInfo::exposureTime},              // ExposureTime
    TagRule{0x829D, &ExifInfo::fNumber},                   // FNumber
    TagRule{0x8822, &ExifInfo::exposureProgram},           // ExposureProgram
    TagRule{0x8827, &ExifInfo::isoSpeed},                  // ISOSpeedRatings
    TagRule{0x9003, &ExifInfo::dateTimeOriginal},          // DateTimeOriginal
    TagRule{0x9004, &ExifInfo::dateTimeDigitized},         // DateTimeDigitized
    TagRule{0x9201, &ExifInfo::shutterSpeedValue},         // ShutterSpeedValue
    TagRule{0x9204, &ExifInfo::exposureBias},              // ExposureBiasValue
    TagRule{0x9206, &ExifInfo::subjectDistance},           // SubjectDistance
    TagRule{0x9207, &ExifInfo::meteringMode},              // MeteringMode
    TagRule{0x9209, Special::Flash},                       // Flash
    TagRule{0x920A, &ExifInfo::focalLength},               // FocalLength
    TagRule{0x9291, &ExifInfo::subSecTimeOriginal},        // SubSecTimeOriginal
    TagRule{0xA002, &ExifInfo::pixelWidth},                // PixelXDimension
    TagRule{0xA003, &ExifInfo::pixelHeight},               // PixelYDimension
    TagRule{0xA20E, &ExifInfo::focalPlaneXResolution},     // FocalPlaneXResolution
    TagRule{0xA20F, &ExifInfo::focalPlaneYResolution},     // FocalPlaneYResolution
    TagRule{0xA210, &ExifInfo::focalPlaneResolutionUnit},  // FocalPlaneResolutionUnit
    TagRule{0xA405, &ExifInfo::focalLength35mm},           // FocalLengthIn35mmFilm
    TagRule{0xA432, Special::LensSpecification},           // LensSpecification
    TagRule{0xA433, &ExifInfo::lensMake},                  // LensMake
    TagRule{0xA434, &ExifInfo::lensModel},                 // LensModel
};
// ReadThumbnail walks IFD1 with this table, then uses the two fields together as a start, counted
// from the TIFF header, and a length.
constexpr std::array kIfd1Rules = {
    TagRule{0x0201, &ExifInfo::thumbnailOffset},  // JPEGInterchangeFormat
    TagRule{0x0202, &ExifInfo::thumbnailLength},  // JPEGInterchangeFormatLength
};
// clang-format on

constexpr bool SortedByTag(std::span<const TagRule> rules) {
  // Equal neighbours count as sorted, so a tag listed twice would still compile; FindRule would
  // then return the first of the two rows.
  return std::is_sorted(rules.begin(), rules.end(),
                        [](const TagRule& a, const TagRule& b) { return a.tag < b.tag; });
}
static_assert(SortedByTag(kIfd0Rules) && SortedByTag(kExifIfdRules) && SortedByTag(kIfd1Rules),
              "FindRule searches the tables by halves");

// GPS IFD tags.
constexpr std::uint16_t kGpsLatitudeRef = 1;
constexpr std::uint16_t kGpsLatitude = 2;
constexpr std::uint16_t kGpsLongitudeRef = 3;
constexpr std::uint16_t kGpsLongitude = 4;
constexpr std::uint16_t kGpsAltitudeRef = 5;
constexpr std::uint16_t kGpsAltitude = 6;
constexpr std::uint16_t kGpsDop = 11;
constexpr std::uint16_t kGpsImgDirectionRef = 16;
constexpr std::uint16_t kGpsImgDirection = 17;
constexpr double kFullCircle = 360;
// 24 bytes, so that one bounds test and one span cover degrees, minutes and seconds.
constexpr std::uint64_t kDmsSize = 3 * kRationalSize;

// A zero denominator gives 0 instead of infinity or NaN, which a caller cannot tell from a true
// zero; one that must know tests the denominator itself. Both 32-bit integers are exact as
// doubles, so only the division rounds.
double RationalToDouble(std::uint32_t numerator, std::uint32_t denominator) {
  if (denominator == 0) return 0;
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

double RationalToDouble(const Rational& r) { return RationalToDouble(r.numerator, r.denominator); }

ExtendedFloat ExtendedQuotient(std::uint32_t numerator, std::uint32_t denominator) {
  if (denominator == 0) return {};
  return ExtendedFloat::Quotient(numerator, denominator);
}

// Null when the format differs or the entry has no holder, as with UNDEFINED or SLONG. Nothing is
// converted between formats. The pointer leads into the entry and is good only until its values
// are released.
template <typename T>
const T* HeldValues(const IfdEntry& entry, std::uint16_t format) {
  if (entry.format != format || !entry.values) return nullptr;
  return std::get_if<T>(&*entry.values);
}

// Null also for a count of 0, so the setters built on this leave their field alone when there is
// no first element.
const std::uint16_t* FirstShort(const IfdEntry& entry) {
  const auto* shorts = HeldValues<std::vector<std::uint16_t>>(entry, kTypeShort);
  return shorts == nullptr || shorts->empty() ? nullptr : &shorts->front();
}

// A non-null result holds at least one rational, which lets callers use front() and [0] without a
// test of their own.
const std::vector<Rational>* RationalsOf(const IfdEntry& entry) {
  const auto* rationals = HeldValues<std::vector<Rational>>(entry, kTypeRational);
  return rationals == nullptr || rationals->empty() ? nullptr : rationals;
}

// Unlike the numeric setters, this one stores an empty value too: an ASCII entry without
// characters clears the field.
void SetText(const IfdEntry& entry, std::string& field) {
  if (const auto* text = HeldValues<std::string>(entry, kTypeAscii)) field = *text;
}

// Further elements are ignored: an entry holding 8, 8, 8 stores 8.
void SetShort(const IfdEntry& entry, std::uint16_t& field) {
  if (const std::uint16_t* value = FirstShort(entry)) field = *value;
}

// SHORT or LONG, widened to 32 bits.
void SetDimension(const IfdEntry& entry, std::uint32_t& field) {
  // An empty SHORT entry falls through to the LONG branch, fails its format test and leaves the
  // field unchanged.
  if (const std::uint16_t* value = FirstShort(entry)) {
    field = *value;
  } else if (const auto* longs = HeldValues<std::vector<std::uint32_t>>(entry, kTypeLong);
             longs != nullptr && !longs->empty()) {
    field = longs->front();
  }
}

// A first rational with denominator 0 still overwrites the field, with 0.
void SetRational(const IfdEntry& entry, double& field) {
  if (const auto* rationals = RationalsOf(entry)) field = RationalToDouble(rationals->front());
}

void ApplySpecial(Special special, const IfdEntry& entry, ExifInfo& info, Ifd0Links& links) {
  switch (special) {
    case Special::Flash:
      if (const std::uint16_t* flash = FirstShort(entry)) {
        // One SHORT packs three fields: bit 0, bits 1-2 and bits 3-4; higher bits are dropped. For
        // 77 (binary 1001101) flashFired is 1, flashReturn is 38 & 3 = 2 and flashMode is 9 & 3 =
        // 1.
        info.flashFired = static_cast<std::uint8_t>(*flash & 1);
        info.flashReturn = static_cast<std::uint16_t>((*flash >> 1) & 3);
        info.flashMode = static_cast<std::uint16_t>((*flash >> 3) & 3);
      }
      break;
    case Special::LensSpecification:
      if (const auto* lens = RationalsOf(entry)) {
        // The first element is sure to exist; the others are tested one by one, so a short list
        // fills the leading fields and leaves the rest. 24/1, 70/1, 28/10, 28/10 gives 24, 70, 2.8
        // and 2.8.
        info.lensMinFocalLength = RationalToDouble((*lens)[0]);
        if (lens->size() >= 2) info.lensMaxFocalLength = RationalToDouble((*lens)[1]);
        if (lens->size() >= 3) info.lensFNumberAtMinFocal = RationalToDouble((*lens)[2]);
        if (lens->size() >= 4) info.lensFNumberAtMaxFocal = RationalToDouble((*lens)[3]);
      }
      break;
    // The links take the raw value field whatever the type; an entry that failed to decode
    // has tag 255, which no table lists, so it never gets here.
    case Special::ExifIfdLink:
      // Widened before the addition: 0xFFFFFFFF becomes 0x100000005 instead of wrapping to 5.
      // Whether the offset lies in the block is tested later, by the walk that follows the link.
      links.exifIfd = std::uint64_t{entry.valueOffset} + kTiffBase;
      break;
    case Special::GpsIfdLink:
      links.gpsIfd = std::uint64_t{entry.valueOffset} + kTiffBase;
      break;
  }
}

bool IsGpsRationalType(std::uint16_t type) {
  return type == kTypeRational || type == kTypeSRational;
}

// Reference letter from the first byte of the value field, whatever the type and count.
char ReferenceLetter(std::uint8_t firstByte) {
  // A zero byte becomes '?', so the stored letter is never a NUL. Other bytes pass unchanged, and
  // only 'S' and 'W' affect a sign.
  return firstByte == 0 ? '?' : static_cast<char>(firstByte);
}

// Degrees, minutes and seconds from three rationals at `bytes`. The quotients and their sum
// stay in extended precision and are rounded to double once each, when stored.
double ReadDms(const std::uint8_t* bytes, bool littleEndian, double& degrees, double& minutes,
               double& seconds) {
  ExtendedFloat quotients[3];
  for (std::uint64_t k = 0; k < 3; ++k) {
    const std::uint8_t* r = bytes + kRationalSize * k;
    quotients[k] = ExtendedQuotient(ReadU32(r, littleEndian), ReadU32(r + 4, littleEndian));
  }
  // The three parts are stored without a sign; the caller negates only the returned sum.
  degrees = quotients[0].ToDouble();
  minutes = quotients[1].ToDouble();
  seconds = quotients[2].ToDouble();
  // 48/1, 51/1 and 30/1 give 48 + 0.85 + 0.00833, about 48.85833. The grouping is part of the
  // result, since floating-point addition in another order may round differently.
  const ExtendedFloat sum =
      (quotients[0] + quotients[1].DividedBy(60)) + quotients[2].DividedBy(3600);
  return sum.ToDouble();
}

}  // namespace

// The spans cover constant tables that live as long as the program, so a rule found in one stays
// valid across the whole walk.
std::span<const TagRule> Ifd0Rules() { return kIfd0Rules; }
std::span<const TagRule> ExifIfdRules() { return kExifIfdRules; }
std::span<const TagRule> Ifd1Rules() { return kIfd1Rules; }

const TagRule* FindRule(std::span<const TagRule> rules, std::uint16_t tag) {
  // The search stops at the first tag not below the wanted one, so equality must still be tested:
  // 0x0111 in the IFD0 table lands on 0x0112 and gives null. The end test comes first because a
  // tag above the last row has no element to look at.
  const auto found =
      std::lower_bound(rules.begin(), rules.end(), tag,
                       [](const TagRule& rule, std::uint16_t t) { return rule.tag < t; });
  return found != rules.end() && found->tag == tag ? &*found : nullptr;
}

bool WantsValues(const TagRule& rule) {
  // The two links need only the entry's value field, so their values are not fetched. The
  // decoder's bounds test still applies to them.
  const Special* special = std::get_if<Special>(&rule.field);
  return special == nullptr ||
         (*special != Special::ExifIfdLink && *special != Special::GpsIfdLink);
}

void ApplyRule(const TagRule& rule, const IfdEntry& entry, ExifInfo& info, Ifd0Links& links) {
  // The alternative held by the rule selects the handler, and a new alternative without a matching
  // handler will not compile.
  std::visit(Overloaded{
                 [&](std::string ExifInfo::*field) { SetText(entry, info.*field); },
                 [&](std::uint16_t ExifInfo::*field) { SetShort(entry, info.*field); },
                 [&](std::uint32_t ExifInfo::*field) { SetDimension(entry, info.*field); },
                 [&](double ExifInfo::*field) { SetRational(entry, info.*field); },
                 [&](Special special) { ApplySpecial(special, entry, info, links); },
             },
             rule.field);
}

// An entry of the wrong form is skipped and reported as Done. ViewFailed comes back only when
// bytes inside the block could not be handed out, and the walk then stops.
DecodeOutcome ApplyGpsEntry(BlockView& view, const RawEntry& gps, bool littleEndian,
                            ExifInfo& info) {
  // A rational takes 8 bytes and never fits the value field, so the rational cases read here,
  // while the reference cases use the inline byte.
  const std::uint64_t valuesAt = std::uint64_t{gps.valueField} + kTiffBase;
  const std::uint8_t firstByte = gps.inlineBytes[0];
  switch (gps.tag) {
    case kGpsLatitudeRef:
      info.gpsLatRef = ReferenceLetter(firstByte);
      // The reference and the coordinate may come in either order. If the coordinate was stored
      // first, its sign is set here; if not, the coordinate case below sees the letter and sets
      // it.
      if (info.gpsLatRef == 'S') info.gpsLatitude = -info.gpsLatitude;
      break;
    case kGpsLongitudeRef:
      info.gpsLonRef = ReferenceLetter(firstByte);
      if (info.gpsLonRef == 'W') info.gpsLongitude = -info.gpsLongitude;
      break;
    case kGpsLatitude:
    case kGpsLongitude: {
      // The bounds test comes before the span, so that a bad offset only skips the entry and a
      // null span can mean nothing but a failed view.
      if (gps.count != 3 || !IsGpsRationalType(gps.type) || !view.Holds(valuesAt, kDmsSize)) break;
      const std::uint8_t* dms = view.Span(valuesAt, kDmsSize);
      if (dms == nullptr) return DecodeOutcome::ViewFailed;
      if (gps.tag == kGpsLatitude) {
        info.gpsLatitude =
            ReadDms(dms, littleEndian, info.gpsLatDegrees, info.gpsLatMinutes, info.gpsLatSeconds);
        // With 'S' already stored, 33/1, 30/1, 0/1 becomes -33.5, while gpsLatDegrees stays 33.
        if (info.gpsLatRef == 'S') info.gpsLatitude = -info.gpsLatitude;
      } else {
        info.gpsLongitude =
            ReadDms(dms, littleEndian, info.gpsLonDegrees, info.gpsLonMinutes, info.gpsLonSeconds);
        if (info.gpsLonRef == 'W') info.gpsLongitude = -info.gpsLongitude;
      }
      break;
    }
    case kGpsAltitudeRef:
      info.gpsAltitudeRef = firstByte;
      // Works like the latitude letter: a reference of 1 negates an altitude already stored, and
      // the altitude case handles the other order.
      if (info.gpsAltitudeRef == 1) info.gpsAltitude = -info.gpsAltitude;
      break;
    case kGpsAltitude:
    case kGpsDop: {
      if (!IsGpsRationalType(gps.type) || !view.Holds(valuesAt, kRationalSize)) break;
      const std::uint8_t* r = view.Span(valuesAt, kRationalSize);
      if (r == nullptr) return DecodeOutcome::ViewFailed;
      const double value = RationalToDouble(ReadU32(r, littleEndian), ReadU32(r + 4, littleEndian));
      if (gps.tag == kGpsDop) {
        info.gpsDop = value;
      } else {
        info.gpsAltitude = info.gpsAltitudeRef == 1 ? -value : value;
      }
      break;
    }
    case kGpsImgDirectionRef:
      info.gpsImgDirectionRef = ReferenceLetter(firstByte);
      break;
    case kGpsImgDirection: {
      // Unsigned, as the tag's type says: a signed rational's sign would be read as a huge
      // number of degrees.
      if (gps.type != kTypeRational || gps.count == 0 || !view.Holds(valuesAt, kRationalSize)) {
        break;
      }
      const std::uint8_t* r = view.Span(valuesAt, kRationalSize);
      if (r == nullptr) return DecodeOutcome::ViewFailed;
      const std::uint32_t denominator = ReadU32(r + 4, littleEndian);
      // No number of degrees, not north: a zero denominator says nothing.
      if (denominator == 0) {
        // This also clears a direction set by an earlier entry, whereas an entry turned away by
        // the test above leaves it in place.
        info.gpsImgDirection.reset();
        break;
      }
      // Brings the angle into the range from 0 up to but not including 360: 725/2 is 362.5 and
      // becomes 2.5, and 360/1 becomes 0. Both operands are unsigned, so the result cannot be
      // negative.
      info.gpsImgDirection =
          std::fmod(RationalToDouble(ReadU32(r, littleEndian), denominator), kFullCircle);
      break;
    }
    default:
      break;
  }
  return DecodeOutcome::Done;
}

}  // namespace velquist::exif_detail
