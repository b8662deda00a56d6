// SPDX-License-Identifier: MIT
#include "exif/exif.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velquist {
namespace {

// JPEG markers: each is FF followed by its code.
constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kApp1 = 0xE1;

// 'E', 'x', 'i', 'f', '\0', '\0': the first bytes of the block.
constexpr std::uint8_t kExifIdentifier[] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
constexpr std::uint64_t kIdentifierSize = sizeof kExifIdentifier;

// Layout of the TIFF header and of a directory, in block offsets.
constexpr std::uint64_t kByteOrderMarkOffset = 6;
constexpr std::uint64_t kMagicOffset = 8;
constexpr std::uint64_t kIfd0OffsetOffset = 10;
constexpr std::uint64_t kTiffHeaderEnd = 14;
constexpr std::uint8_t kLittleEndianMark = 0x49;  // 'I'
constexpr std::uint8_t kBigEndianMark = 0x4D;     // 'M'
constexpr std::uint16_t kTiffMagic = 42;
// Stored offsets count from the TIFF header, which follows the 6-byte identifier.
constexpr std::uint64_t kTiffBase = 6;
constexpr std::uint64_t kEntrySize = 12;
constexpr std::uint64_t kEntryCountSize = 2;
constexpr std::uint64_t kLinkSize = 4;
constexpr std::uint16_t kMinApp1Length = 16;

// Field types.
constexpr std::uint16_t kTypeByte = 1;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeRational = 5;
constexpr std::uint16_t kTypeUndefined = 7;
constexpr std::uint16_t kTypeSLong = 9;
constexpr std::uint16_t kTypeSRational = 10;
constexpr std::uint16_t kNoFormat = 255;
constexpr std::uint16_t kFailedTag = 255;
constexpr std::uint64_t kInlineValueSize = 4;

// IFD0 tags.
constexpr std::uint16_t kTagBitsPerSample = 258;
constexpr std::uint16_t kTagImageDescription = 270;
constexpr std::uint16_t kTagMake = 271;
constexpr std::uint16_t kTagModel = 272;
constexpr std::uint16_t kTagOrientation = 274;
constexpr std::uint16_t kTagSoftware = 305;
constexpr std::uint16_t kTagDateTime = 306;
constexpr std::uint16_t kTagCopyright = 33432;
constexpr std::uint16_t kTagExifIfdPointer = 34665;
constexpr std::uint16_t kTagGpsIfdPointer = 34853;

// EXIF sub-IFD tags.
constexpr std::uint16_t kTagExposureTime = 33434;
constexpr std::uint16_t kTagFNumber = 33437;
constexpr std::uint16_t kTagExposureProgram = 34850;
constexpr std::uint16_t kTagIsoSpeedRatings = 34855;
constexpr std::uint16_t kTagDateTimeOriginal = 36867;
constexpr std::uint16_t kTagDateTimeDigitized = 36868;
constexpr std::uint16_t kTagShutterSpeedValue = 37377;
constexpr std::uint16_t kTagExposureBiasValue = 37380;
constexpr std::uint16_t kTagSubjectDistance = 37382;
constexpr std::uint16_t kTagMeteringMode = 37383;
constexpr std::uint16_t kTagFlash = 37385;
constexpr std::uint16_t kTagFocalLength = 37386;
constexpr std::uint16_t kTagSubSecTimeOriginal = 37521;
constexpr std::uint16_t kTagPixelXDimension = 40962;
constexpr std::uint16_t kTagPixelYDimension = 40963;
constexpr std::uint16_t kTagFocalPlaneXResolution = 41486;
constexpr std::uint16_t kTagFocalPlaneYResolution = 41487;
constexpr std::uint16_t kTagFocalPlaneResolutionUnit = 41488;
constexpr std::uint16_t kTagFocalLengthIn35mmFilm = 41989;
constexpr std::uint16_t kTagLensSpecification = 42034;
constexpr std::uint16_t kTagLensMake = 42035;
constexpr std::uint16_t kTagLensModel = 42036;

// GPS IFD tags.
constexpr std::uint16_t kGpsLatitudeRef = 1;
constexpr std::uint16_t kGpsLatitude = 2;
constexpr std::uint16_t kGpsLongitudeRef = 3;
constexpr std::uint16_t kGpsLongitude = 4;
constexpr std::uint16_t kGpsAltitudeRef = 5;
constexpr std::uint16_t kGpsAltitude = 6;
constexpr std::uint16_t kGpsDop = 11;
constexpr std::uint64_t kRationalSize = 8;
constexpr std::uint64_t kDmsSize = 3 * kRationalSize;

// How much of a source the marker searches ask for at a time.
constexpr std::uint64_t kSearchChunk = 4096;

std::uint16_t ReadU16(const std::uint8_t* p, bool littleEndian) {
  if (littleEndian) return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t ReadU32(const std::uint8_t* p, bool littleEndian) {
  const std::uint32_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
  if (littleEndian) return b0 | b1 << 8 | b2 << 16 | b3 << 24;
  return b0 << 24 | b1 << 16 | b2 << 8 | b3;
}

// The caller's buffer: ranges are handed out in place.
class MemoryBytes {
 public:
  explicit MemoryBytes(const std::uint8_t* data) : data_(data) {}
  const std::uint8_t* Get(std::uint64_t offset, std::uint64_t /*length*/) const {
    return data_ == nullptr ? nullptr : data_ + offset;
  }

 private:
  const std::uint8_t* data_;
};

// A source read on demand; each pointer lives until the next request.
class SourceBytes {
 public:
  explicit SourceBytes(ByteSource& source) : source_(source) {}
  const std::uint8_t* Get(std::uint64_t offset, std::uint64_t length) {
    return source_.Bytes(offset, length);
  }

 private:
  ByteSource& source_;
};

// The one bounds-checked reader: every byte of the block goes through Span(), which refuses
// ranges outside [0, length) and remembers when the bytes could not be had. The parse's
// own tests come first and are written as the format's rules state them; this check only
// makes sure that no mistake in them can read outside the block.
template <typename Source>
class BlockView {
 public:
  BlockView(Source& source, std::uint64_t base, std::uint32_t length)
      : source_(source), base_(base), length_(length) {}

  std::uint32_t Length() const { return length_; }
  bool Failed() const { return failed_; }

  const std::uint8_t* Span(std::uint64_t offset, std::uint64_t size) {
    static constexpr std::uint8_t kNothing = 0;
    if (failed_ || offset > length_ || size > length_ - offset) {
      failed_ = true;
      return nullptr;
    }
    if (size == 0) return &kNothing;
    const std::uint8_t* bytes = source_.Get(base_ + offset, size);
    if (bytes == nullptr) failed_ = true;
    return bytes;
  }

  // 0 once the view has failed; callers check Failed() before trusting the value.
  std::uint16_t U16(std::uint64_t offset, bool littleEndian) {
    const std::uint8_t* p = Span(offset, 2);
    return p == nullptr ? 0 : ReadU16(p, littleEndian);
  }

  std::uint32_t U32(std::uint64_t offset, bool littleEndian) {
    const std::uint8_t* p = Span(offset, 4);
    return p == nullptr ? 0 : ReadU32(p, littleEndian);
  }

 private:
  Source& source_;
  std::uint64_t base_;
  std::uint32_t length_;
  bool failed_ = false;
};

// ---------------------------------------------------------------------------------------
// Values

double RationalToDouble(std::uint32_t numerator, std::uint32_t denominator) {
  if (denominator == 0) return 0;
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

double RationalToDouble(const Rational& r) { return RationalToDouble(r.numerator, r.denominator); }

long double ExtendedQuotient(std::uint32_t numerator, std::uint32_t denominator) {
  if (denominator == 0) return 0;
  return static_cast<long double>(numerator) / static_cast<long double>(denominator);
}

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
      return 8;
    default:
      return 0;
  }
}

// An empty holder of the kind that `format` (1 to 5) decodes to.
IfdValues EmptyValues(std::uint16_t format) {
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
void FillValues(const std::uint8_t* source, std::uint32_t count, bool littleEndian,
                IfdValues& values) {
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&values)) {
    bytes->assign(source, source + count);
  } else if (auto* text = std::get_if<std::string>(&values)) {
    text->assign(reinterpret_cast<const char*>(source), count);
    // One trailing zero byte ends an ASCII value; only that one is dropped.
    if (!text->empty() && text->back() == '\0') text->pop_back();
  } else if (auto* shorts = std::get_if<std::vector<std::uint16_t>>(&values)) {
    shorts->reserve(count);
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

// ---------------------------------------------------------------------------------------
// Entry decoding

using TagFilter = bool (*)(std::uint16_t tag);

bool EveryTag(std::uint16_t /*tag*/) { return true; }

// Decodes the entry at block offset `position`. For a tag that `wantsValues` refuses, every
// test of the decoder still runs but the holder stays empty: the walks never read those
// values, and a source-backed parse then does not fetch them. Returns false only when the
// view failed to hand out bytes.
template <typename Source>
bool DecodeEntry(BlockView<Source>& view, std::uint64_t position, bool littleEndian,
                 TagFilter wantsValues, IfdEntry& entry) {
  entry = IfdEntry{};
  if (position + kEntrySize > view.Length()) return true;

  const std::uint8_t* bytes = view.Span(position, kEntrySize);
  if (bytes == nullptr) return false;
  const std::uint16_t tag = ReadU16(bytes, littleEndian);
  const std::uint16_t type = ReadU16(bytes + 2, littleEndian);
  const std::uint32_t count = ReadU32(bytes + 4, littleEndian);
  const std::uint32_t valueField = ReadU32(bytes + 8, littleEndian);
  // The span lives only until the next request, so the inline values are kept aside.
  std::uint8_t inlineValues[kInlineValueSize];
  std::memcpy(inlineValues, bytes + 8, kInlineValueSize);

  entry.tag = tag;
  switch (type) {
    case kTypeByte:
    case kTypeAscii:
    case kTypeShort:
    case kTypeLong:
    case kTypeRational:
      entry.format = type;
      entry.values = EmptyValues(type);
      break;
    case kTypeUndefined:
    case kTypeSLong:
    case kTypeSRational:
      entry.format = type;
      break;
    default:
      break;
  }
  entry.count = count;
  entry.valueOffset = valueField;

  if (entry.format == kNoFormat) {
    entry.tag = kFailedTag;
    return true;
  }
  if (!entry.values) return true;  // accepted, not decoded

  const bool copyValues = wantsValues(tag);
  // 64-bit: a count near 2^32 must not wrap into the inline case.
  const std::uint64_t size = std::uint64_t{count} * ElementSize(entry.format);
  const std::uint8_t* source = inlineValues;
  if (size > kInlineValueSize) {
    const std::uint64_t start = std::uint64_t{valueField} + kTiffBase;
    if (start + size > view.Length()) {
      entry.tag = kFailedTag;
      return true;
    }
    if (!copyValues) return true;
    source = view.Span(start, size);
    if (source == nullptr) return false;
  } else if (!copyValues) {
    return true;
  }
  FillValues(source, count, littleEndian, *entry.values);
  return true;
}

// ---------------------------------------------------------------------------------------
// What the tags mean

template <typename T>
const T* HeldValues(const IfdEntry& entry, std::uint16_t format) {
  if (entry.format != format || !entry.values) return nullptr;
  return std::get_if<T>(&*entry.values);
}

const std::string* Text(const IfdEntry& entry) {
  return HeldValues<std::string>(entry, kTypeAscii);
}

const std::uint16_t* FirstShort(const IfdEntry& entry) {
  const auto* shorts = HeldValues<std::vector<std::uint16_t>>(entry, kTypeShort);
  return shorts == nullptr || shorts->empty() ? nullptr : &shorts->front();
}

const std::vector<Rational>* RationalsOf(const IfdEntry& entry) {
  const auto* rationals = HeldValues<std::vector<Rational>>(entry, kTypeRational);
  return rationals == nullptr || rationals->empty() ? nullptr : rationals;
}

void SetText(const IfdEntry& entry, std::string& field) {
  if (const std::string* text = Text(entry)) field = *text;
}

void SetShort(const IfdEntry& entry, std::uint16_t& field) {
  if (const std::uint16_t* value = FirstShort(entry)) field = *value;
}

void SetRational(const IfdEntry& entry, double& field) {
  if (const auto* rationals = RationalsOf(entry)) field = RationalToDouble(rationals->front());
}

// SHORT or LONG, widened to 32 bits.
void SetDimension(const IfdEntry& entry, std::uint32_t& field) {
  if (const std::uint16_t* value = FirstShort(entry)) {
    field = *value;
  } else if (const auto* longs = HeldValues<std::vector<std::uint32_t>>(entry, kTypeLong);
             longs != nullptr && !longs->empty()) {
    field = longs->front();
  }
}

bool Ifd0WantsValues(std::uint16_t tag) {
  return tag != kTagExifIfdPointer && tag != kTagGpsIfdPointer;
}

void ApplyIfd0Entry(const IfdEntry& entry, ExifInfo& info, Ifd0Links& links) {
  switch (entry.tag) {
    case kTagBitsPerSample:
      SetShort(entry, info.bitsPerSample);
      break;
    case kTagImageDescription:
      SetText(entry, info.imageDescription);
      break;
    case kTagMake:
      SetText(entry, info.make);
      break;
    case kTagModel:
      SetText(entry, info.model);
      break;
    case kTagOrientation:
      SetShort(entry, info.orientation);
      break;
    case kTagSoftware:
      SetText(entry, info.software);
      break;
    case kTagDateTime:
      SetText(entry, info.dateTime);
      break;
    case kTagCopyright:
      SetText(entry, info.copyright);
      break;
    // The pointers take the raw value field whatever the type; a failed entry has tag 255
    // and never gets here.
    case kTagExifIfdPointer:
      links.exifIfd = std::uint64_t{entry.valueOffset} + kTiffBase;
      break;
    case kTagGpsIfdPointer:
      links.gpsIfd = std::uint64_t{entry.valueOffset} + kTiffBase;
      break;
    default:
      break;
  }
}

bool ExifWantsValues(std::uint16_t tag) {
  switch (tag) {
    case kTagExposureTime:
    case kTagFNumber:
    case kTagExposureProgram:
    case kTagIsoSpeedRatings:
    case kTagDateTimeOriginal:
    case kTagDateTimeDigitized:
    case kTagShutterSpeedValue:
    case kTagExposureBiasValue:
    case kTagSubjectDistance:
    case kTagMeteringMode:
    case kTagFlash:
    case kTagFocalLength:
    case kTagSubSecTimeOriginal:
    case kTagPixelXDimension:
    case kTagPixelYDimension:
    case kTagFocalPlaneXResolution:
    case kTagFocalPlaneYResolution:
    case kTagFocalPlaneResolutionUnit:
    case kTagFocalLengthIn35mmFilm:
    case kTagLensSpecification:
    case kTagLensMake:
    case kTagLensModel:
      return true;
    default:
      return false;
  }
}

void ApplyExifEntry(const IfdEntry& entry, ExifInfo& info) {
  switch (entry.tag) {
    case kTagExposureTime:
      SetRational(entry, info.exposureTime);
      break;
    case kTagFNumber:
      SetRational(entry, info.fNumber);
      break;
    case kTagExposureProgram:
      SetShort(entry, info.exposureProgram);
      break;
    case kTagIsoSpeedRatings:
      SetShort(entry, info.isoSpeed);
      break;
    case kTagDateTimeOriginal:
      SetText(entry, info.dateTimeOriginal);
      break;
    case kTagDateTimeDigitized:
      SetText(entry, info.dateTimeDigitized);
      break;
    case kTagShutterSpeedValue:
      SetRational(entry, info.shutterSpeedValue);
      break;
    case kTagExposureBiasValue:
      SetRational(entry, info.exposureBias);
      break;
    case kTagSubjectDistance:
      SetRational(entry, info.subjectDistance);
      break;
    case kTagMeteringMode:
      SetShort(entry, info.meteringMode);
      break;
    case kTagFlash:
      if (const std::uint16_t* flash = FirstShort(entry)) {
        info.flashFired = static_cast<std::uint8_t>(*flash & 1);
        info.flashReturn = static_cast<std::uint16_t>((*flash >> 1) & 3);
        info.flashMode = static_cast<std::uint16_t>((*flash >> 3) & 3);
      }
      break;
    case kTagFocalLength:
      SetRational(entry, info.focalLength);
      break;
    case kTagSubSecTimeOriginal:
      SetText(entry, info.subSecTimeOriginal);
      break;
    case kTagPixelXDimension:
      SetDimension(entry, info.pixelWidth);
      break;
    case kTagPixelYDimension:
      SetDimension(entry, info.pixelHeight);
      break;
    case kTagFocalPlaneXResolution:
      SetRational(entry, info.focalPlaneXResolution);
      break;
    case kTagFocalPlaneYResolution:
      SetRational(entry, info.focalPlaneYResolution);
      break;
    case kTagFocalPlaneResolutionUnit:
      SetShort(entry, info.focalPlaneResolutionUnit);
      break;
    case kTagFocalLengthIn35mmFilm:
      SetShort(entry, info.focalLength35mm);
      break;
    case kTagLensSpecification:
      if (const auto* lens = RationalsOf(entry)) {
        info.lensMinFocalLength = RationalToDouble((*lens)[0]);
        if (lens->size() >= 2) info.lensMaxFocalLength = RationalToDouble((*lens)[1]);
        if (lens->size() >= 3) info.lensFNumberAtMinFocal = RationalToDouble((*lens)[2]);
        if (lens->size() >= 4) info.lensFNumberAtMaxFocal = RationalToDouble((*lens)[3]);
      }
      break;
    case kTagLensMake:
      SetText(entry, info.lensMake);
      break;
    case kTagLensModel:
      SetText(entry, info.lensModel);
      break;
    default:
      break;
  }
}

// One GPS entry as it lies in the block; the GPS walk does not use the entry decoder.
struct GpsEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::uint8_t firstByte = 0;
  std::uint32_t valueField = 0;
};

bool IsGpsRationalType(std::uint16_t type) {
  return type == kTypeRational || type == kTypeSRational;
}

// Reference letter from the first byte of the value field, whatever the type and count.
char ReferenceLetter(std::uint8_t firstByte) {
  return firstByte == 0 ? '?' : static_cast<char>(firstByte);
}

// Degrees, minutes and seconds from three rationals at `bytes`. The quotients and their sum
// stay in extended precision and are rounded to double once each, when stored.
double ReadDms(const std::uint8_t* bytes, bool littleEndian, double& degrees, double& minutes,
               double& seconds) {
  long double quotients[3];
  for (std::uint64_t k = 0; k < 3; ++k) {
    const std::uint8_t* r = bytes + kRationalSize * k;
    quotients[k] = ExtendedQuotient(ReadU32(r, littleEndian), ReadU32(r + 4, littleEndian));
  }
  degrees = static_cast<double>(quotients[0]);
  minutes = static_cast<double>(quotients[1]);
  seconds = static_cast<double>(quotients[2]);
  const long double sum = (quotients[0] + quotients[1] / 60) + quotients[2] / 3600;
  return static_cast<double>(sum);
}

// The values of tags 2, 4, 6 and 11 lie at the stored offset; entries whose values do not
// lie wholly inside the block change nothing. Returns false only when the view failed.
template <typename Source>
bool ApplyGpsEntry(BlockView<Source>& view, const GpsEntry& gps, bool littleEndian,
                   ExifInfo& info) {
  const std::uint64_t valuesAt = std::uint64_t{gps.valueField} + kTiffBase;
  const auto valuesFit = [&](std::uint64_t size) { return valuesAt + size <= view.Length(); };
  switch (gps.tag) {
    case kGpsLatitudeRef:
      info.gpsLatRef = ReferenceLetter(gps.firstByte);
      if (info.gpsLatRef == 'S') info.gpsLatitude = -info.gpsLatitude;
      break;
    case kGpsLongitudeRef:
      info.gpsLonRef = ReferenceLetter(gps.firstByte);
      if (info.gpsLonRef == 'W') info.gpsLongitude = -info.gpsLongitude;
      break;
    case kGpsLatitude:
    case kGpsLongitude: {
      if (gps.count != 3 || !IsGpsRationalType(gps.type) || !valuesFit(kDmsSize)) break;
      const std::uint8_t* dms = view.Span(valuesAt, kDmsSize);
      if (dms == nullptr) return false;
      if (gps.tag == kGpsLatitude) {
        info.gpsLatitude =
            ReadDms(dms, littleEndian, info.gpsLatDegrees, info.gpsLatMinutes, info.gpsLatSeconds);
        if (info.gpsLatRef == 'S') info.gpsLatitude = -info.gpsLatitude;
      } else {
        info.gpsLongitude =
            ReadDms(dms, littleEndian, info.gpsLonDegrees, info.gpsLonMinutes, info.gpsLonSeconds);
        if (info.gpsLonRef == 'W') info.gpsLongitude = -info.gpsLongitude;
      }
      break;
    }
    case kGpsAltitudeRef:
      info.gpsAltitudeRef = gps.firstByte;
      if (info.gpsAltitudeRef == 1) info.gpsAltitude = -info.gpsAltitude;
      break;
    case kGpsAltitude:
    case kGpsDop: {
      if (!IsGpsRationalType(gps.type) || !valuesFit(kRationalSize)) break;
      const std::uint8_t* r = view.Span(valuesAt, kRationalSize);
      if (r == nullptr) return false;
      const double value = RationalToDouble(ReadU32(r, littleEndian), ReadU32(r + 4, littleEndian));
      if (gps.tag == kGpsDop) {
        info.gpsDop = value;
      } else {
        info.gpsAltitude = info.gpsAltitudeRef == 1 ? -value : value;
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Directory walks

// The entry table and the 4-byte link after it must lie inside the block.
bool TableFits(std::uint64_t ifd, std::uint16_t entryCount, std::uint32_t blockLength) {
  return ifd + kEntryCountSize + kEntrySize * entryCount + kLinkSize <= blockLength;
}

std::uint64_t EntryPosition(std::uint64_t ifd, std::uint64_t k) {
  return ifd + kEntryCountSize + kEntrySize * k;
}

template <typename Source>
ExifStatus WalkIfd0(BlockView<Source>& view, bool littleEndian, std::uint64_t ifd, ExifInfo& info,
                    Ifd0Links& links) {
  links = Ifd0Links{};
  const std::uint16_t n = view.U16(ifd, littleEndian);
  if (view.Failed() || !TableFits(ifd, n, view.Length())) return ExifMalformed;
  IfdEntry entry;
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!DecodeEntry(view, EntryPosition(ifd, k), littleEndian, Ifd0WantsValues, entry)) {
      return ExifMalformed;
    }
    ApplyIfd0Entry(entry, info, links);
    ReleaseValues(entry);
  }
  return ExifOk;
}

template <typename Source>
ExifStatus WalkExifIfd(BlockView<Source>& view, bool littleEndian, std::optional<std::uint64_t> ifd,
                       ExifInfo& info) {
  // A sub-IFD whose first 4 bytes leave the block counts as absent.
  if (!ifd || *ifd + 4 > view.Length()) return ExifOk;
  const std::uint16_t n = view.U16(*ifd, littleEndian);
  if (view.Failed() || !TableFits(*ifd, n, view.Length())) return ExifMalformed;
  IfdEntry entry;
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!DecodeEntry(view, EntryPosition(*ifd, k), littleEndian, ExifWantsValues, entry)) {
      return ExifMalformed;
    }
    ApplyExifEntry(entry, info);
    ReleaseValues(entry);
  }
  return ExifOk;
}

template <typename Source>
ExifStatus WalkGpsIfd(BlockView<Source>& view, bool littleEndian, std::optional<std::uint64_t> ifd,
                      ExifInfo& info) {
  // A sub-IFD whose first 4 bytes leave the block counts as absent.
  if (!ifd || *ifd + 4 > view.Length()) return ExifOk;
  const std::uint16_t n = view.U16(*ifd, littleEndian);
  if (view.Failed() || !TableFits(*ifd, n, view.Length())) return ExifMalformed;
  for (std::uint64_t k = 0; k < n; ++k) {
    const std::uint8_t* bytes = view.Span(EntryPosition(*ifd, k), kEntrySize);
    if (bytes == nullptr) return ExifMalformed;
    GpsEntry gps;
    gps.tag = ReadU16(bytes, littleEndian);
    gps.type = ReadU16(bytes + 2, littleEndian);
    gps.count = ReadU32(bytes + 4, littleEndian);
    gps.firstByte = bytes[8];
    gps.valueField = ReadU32(bytes + 8, littleEndian);
    if (!ApplyGpsEntry(view, gps, littleEndian, info)) return ExifMalformed;
  }
  return ExifOk;
}

// ---------------------------------------------------------------------------------------
// Block and stream

template <typename Source>
ExifStatus ParseBlock(BlockView<Source>& view, ExifInfo& info) {
  const std::uint32_t length = view.Length();
  if (length < kIdentifierSize) return ExifNoExifBlock;
  const std::uint8_t* identifier = view.Span(0, kIdentifierSize);
  if (identifier == nullptr) return ExifMalformed;
  for (std::uint64_t k = 0; k < kIdentifierSize; ++k) {
    if (identifier[k] != kExifIdentifier[k]) return ExifNoExifBlock;
  }
  if (length < kTiffHeaderEnd) return ExifMalformed;

  const std::uint8_t* header =
      view.Span(kByteOrderMarkOffset, kTiffHeaderEnd - kByteOrderMarkOffset);
  if (header == nullptr) return ExifMalformed;
  bool littleEndian = false;
  if (header[0] == kBigEndianMark) {
    if (header[1] != kBigEndianMark) return ExifBadByteOrder;
    littleEndian = false;
  } else if (header[0] == kLittleEndianMark) {
    if (header[1] != kLittleEndianMark) return ExifBadByteOrder;
    littleEndian = true;
  } else {
    return ExifBadByteOrder;
  }
  info.littleEndian = littleEndian;

  if (ReadU16(header + (kMagicOffset - kByteOrderMarkOffset), littleEndian) != kTiffMagic) {
    return ExifMalformed;
  }
  const std::uint32_t ifd0Offset =
      ReadU32(header + (kIfd0OffsetOffset - kByteOrderMarkOffset), littleEndian);
  // IFD0's first byte, then its 2-byte entry count, must lie inside the block.
  const std::uint64_t ifd0 = std::uint64_t{ifd0Offset} + kTiffBase;
  if (ifd0 >= length) return ExifMalformed;
  if (std::uint64_t{ifd0Offset} + 8 > length) return ExifMalformed;

  Ifd0Links links;
  ExifStatus status = WalkIfd0(view, littleEndian, ifd0, info, links);
  if (status != ExifOk) return status;
  status = WalkExifIfd(view, littleEndian, links.exifIfd, info);
  if (status != ExifOk) return status;
  return WalkGpsIfd(view, littleEndian, links.gpsIfd, info);
}

// Outcome of a marker search over a stream.
struct Found {
  ExifStatus status = ExifOk;  // ExifOk, the search's own failure, or ExifMalformed when
                               // the source could not hand out its bytes
  std::uint64_t position = 0;
};

// Backwards from the end for the last FF D9 pair starting at byte 2 or later; the result's
// position is the effective length, the end of that pair. Windows overlap by one byte so
// that a pair straddling two windows is seen.
template <typename Source>
Found FindEndOfImage(Source& source, std::uint64_t length) {
  std::uint64_t high = length;
  while (true) {
    const std::uint64_t low = high - 2 > kSearchChunk ? high - kSearchChunk : 2;
    const std::uint8_t* window = source.Get(low, high - low);
    if (window == nullptr) return {ExifMalformed, 0};
    for (std::uint64_t p = high - 2;; --p) {
      if (window[p - low] == kMarkerPrefix && window[p - low + 1] == kEndOfImage) {
        return {ExifOk, p + 2};
      }
      if (p == low) break;
    }
    if (low == 2) return {ExifNotJpeg, 0};
    high = low + 1;
  }
}

// Forwards from byte 0 for the first FF E1 pair whose segment payload, the bytes after its
// 2-byte length, begins with the EXIF identifier. Like the end search it ignores the segment
// structure and looks at every byte; other APP1 segments (XMP, for instance) are passed
// over. A pair with fewer than 6 bytes left after its length field before `end` cannot
// carry the identifier. Windows overlap so that each candidate's 10 bytes are in one window.
template <typename Source>
Found FindExifApp1(Source& source, std::uint64_t end) {
  constexpr std::uint64_t kCandidateSize = 4 + kIdentifierSize;
  if (end < kCandidateSize) return {ExifNoExifBlock, 0};
  const std::uint64_t last = end - kCandidateSize;
  for (std::uint64_t start = 0; start <= last; start += kSearchChunk) {
    const std::uint64_t windowEnd = std::min(start + kSearchChunk + kCandidateSize - 1, end);
    const std::uint8_t* window = source.Get(start, windowEnd - start);
    if (window == nullptr) return {ExifMalformed, 0};
    const std::uint64_t stop = std::min(start + kSearchChunk - 1, last);
    for (std::uint64_t i = start; i <= stop; ++i) {
      const std::uint8_t* p = window + (i - start);
      if (p[0] == kMarkerPrefix && p[1] == kApp1 &&
          std::memcmp(p + 4, kExifIdentifier, kIdentifierSize) == 0) {
        return {ExifOk, i};
      }
    }
  }
  return {ExifNoExifBlock, 0};
}

template <typename Source>
ExifStatus ParseStream(Source& source, std::uint64_t length, ExifInfo& info) {
  if (length < 4) return ExifNotJpeg;
  const std::uint8_t* start = source.Get(0, 2);
  if (start == nullptr) {
    Clear(info);
    return ExifMalformed;
  }
  if (start[0] != kMarkerPrefix || start[1] != kStartOfImage) return ExifNotJpeg;

  const Found endOfImage = FindEndOfImage(source, length);
  if (endOfImage.status == ExifMalformed) Clear(info);
  if (endOfImage.status != ExifOk) return endOfImage.status;
  const std::uint64_t effectiveLength = endOfImage.position;

  Clear(info);
  const Found app1 = FindExifApp1(source, effectiveLength);
  if (app1.status != ExifOk) return app1.status;
  const std::uint64_t i = app1.position;
  if (effectiveLength < i + 4) return ExifNoExifBlock;

  const std::uint8_t* lengthField = source.Get(i + 2, 2);
  if (lengthField == nullptr) return ExifMalformed;
  // The APP1 length is big-endian whatever the TIFF header says; it counts itself.
  const std::uint16_t segmentLength = ReadU16(lengthField, false);
  if (segmentLength < kMinApp1Length) return ExifMalformed;
  if (i + segmentLength + 2 > effectiveLength) return ExifMalformed;

  // The block reaches to the end marker, not to the end of the APP1 segment.
  BlockView<Source> view(source, i + 4, static_cast<std::uint32_t>(effectiveLength - i - 4));
  return ParseBlock(view, info);
}

}  // namespace

void Clear(ExifInfo& info) { info = ExifInfo{}; }

void DecodeIfdEntry(const std::uint8_t* block, std::uint32_t entryOffset, bool littleEndian,
                    std::uint32_t blockLength, IfdEntry& entry) {
  MemoryBytes bytes(block);
  BlockView<MemoryBytes> view(bytes, 0, block == nullptr ? 0 : blockLength);
  if (!DecodeEntry(view, entryOffset, littleEndian, EveryTag, entry)) entry.tag = kFailedTag;
}

void ReleaseValues(IfdEntry& entry) { entry.values.reset(); }

ExifStatus ReadIfd0(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                    std::uint64_t ifd0Offset, ExifInfo& info, Ifd0Links& links) {
  MemoryBytes bytes(block);
  BlockView<MemoryBytes> view(bytes, 0, block == nullptr ? 0 : blockLength);
  return WalkIfd0(view, littleEndian, ifd0Offset, info, links);
}

ExifStatus ReadExifIfd(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                       std::optional<std::uint64_t> ifdOffset, ExifInfo& info) {
  MemoryBytes bytes(block);
  BlockView<MemoryBytes> view(bytes, 0, block == nullptr ? 0 : blockLength);
  return WalkExifIfd(view, littleEndian, ifdOffset, info);
}

ExifStatus ReadGpsIfd(const std::uint8_t* block, std::uint32_t blockLength, bool littleEndian,
                      std::optional<std::uint64_t> ifdOffset, ExifInfo& info) {
  MemoryBytes bytes(block);
  BlockView<MemoryBytes> view(bytes, 0, block == nullptr ? 0 : blockLength);
  return WalkGpsIfd(view, littleEndian, ifdOffset, info);
}

ExifStatus ParseExifBlock(const std::uint8_t* block, std::uint32_t blockLength, ExifInfo& info) {
  if (block == nullptr) return ExifNoExifBlock;
  MemoryBytes bytes(block);
  BlockView<MemoryBytes> view(bytes, 0, blockLength);
  return ParseBlock(view, info);
}

ExifStatus ParseJpegExif(const std::uint8_t* buffer, std::uint32_t length, ExifInfo& info) {
  if (buffer == nullptr) return ExifNotJpeg;
  MemoryBytes bytes(buffer);
  return ParseStream(bytes, length, info);
}

ExifStatus ParseJpegExif(ByteSource& source, ExifInfo& info) {
  const std::uint64_t size = source.Size();
  // Offsets and lengths of the format are 32-bit; larger files are the caller's to refuse.
  if (size > std::numeric_limits<std::uint32_t>::max()) return ExifNotJpeg;
  SourceBytes bytes(source);
  return ParseStream(bytes, size, info);
}

}  // namespace velquist
