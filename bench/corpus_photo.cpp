// SPDX-License-Identifier: MIT
#include "bench/corpus_photo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "bench/heic_encoded.h"
#include "tests/support/heif_builder.h"

namespace velquist::bench {
namespace {

using testing::Ascii;
using testing::ByteOrder;
using testing::Bytes;
using testing::EntrySpec;
using testing::IfdSpec;

// Tags the test builder does not name.
constexpr std::uint16_t kTagCompression = 259;
constexpr std::uint16_t kTagXResolution = 282;
constexpr std::uint16_t kTagYResolution = 283;
constexpr std::uint16_t kTagResolutionUnit = 296;
constexpr std::uint16_t kTagThumbnailOffset = 513;
constexpr std::uint16_t kTagThumbnailLength = 514;
constexpr std::uint16_t kTagYCbCrPositioning = 531;
constexpr std::uint16_t kTagExifVersion = 36864;
constexpr std::uint16_t kTagComponentsConfiguration = 37121;
constexpr std::uint16_t kTagMakerNote = 37500;
constexpr std::uint16_t kTagFlashpixVersion = 40960;
constexpr std::uint16_t kTagColorSpace = 40961;
// The GPS directory numbers its tags on its own, so these small values do not clash with the tags
// above.
constexpr std::uint16_t kGpsVersionId = 0;
constexpr std::uint16_t kGpsTimeStamp = 7;
constexpr std::uint16_t kGpsDateStamp = 29;

// splitmix64: the same bytes for the same seed on every machine and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // The state moves by a fixed step, wrapping at 2^64, and only a copy of it is mixed. The n-th
  // result therefore depends on nothing but the seed and n.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Between(double low, double high) { return low + (high - low) * Unit(); }
  // `bound` must not be 0, since the remainder would then be a division by zero. The result runs
  // from 0 to bound - 1.
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

// `more` must be a different vector from `out`: inserting a vector's own range into itself is
// undefined.
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void Append16(Bytes& out, std::uint16_t value, ByteOrder order) {
  if (order == ByteOrder::Little) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
  } else {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  }
}

// The value 72 comes out as 48 00 00 00 in little-endian order and as 00 00 00 48 in big-endian
// order, in hexadecimal.
void Append32(Bytes& out, std::uint32_t value, ByteOrder order) {
  for (int i = 0; i < 4; ++i) {
    const int shift = order == ByteOrder::Little ? 8 * i : 8 * (3 - i);
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

// Entropy-coded data: random bytes with every FF followed by a stuffed 00, so that no marker
// (and above all no end-of-image marker) appears inside the scan.
Bytes ScanData(std::size_t size, std::uint64_t seed) {
  // The result has exactly `size` bytes, stuffed zeros included; the callers rely on that to reach
  // a planned file size.
  Bytes scan(size);
  Random random(seed);
  std::size_t i = 0;
  while (i < size) {
    std::uint64_t word = random.Next();
    for (int k = 0; k < 8 && i < size; ++k, word >>= 8) {
      const auto byte = static_cast<std::uint8_t>(word);
      scan[i++] = byte;
      // The stuffed zero takes a place in the scan but no byte of the random word, so `k` and
      // `word` do not move for it.
      if (byte == 0xFF && i < size) scan[i++] = 0x00;
    }
  }
  // An FF in the last place has no room left for its stuffed zero and would run into whatever the
  // caller puts behind the scan, so it is replaced. The size test also keeps `size - 1` from
  // wrapping for an empty scan.
  if (size > 0 && scan[size - 1] == 0xFF) scan[size - 1] = 0x00;
  return scan;
}

// The example tables of the JPEG standard, scaled to a camera's high quality.
Bytes QuantisationTables() {
  static constexpr std::array<std::uint8_t, 64> kLuminance = {
      16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  static constexpr std::array<std::uint8_t, 64> kChrominance = {
      17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
      99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  Bytes payload;
  // The ids 0 and 1 are the ones the components in Frame refer to. With the upper four bits zero
  // they also announce 8-bit entries.
  std::uint8_t id = 0;
  for (const auto* table : {&kLuminance, &kChrominance}) {
    payload.push_back(id++);
    for (std::uint8_t q : *table) {
      // Scales to 16 percent with rounding: 16 gives (256 + 50) / 100 = 3 and 121 gives 19. The
      // lower limit of 1 keeps a smaller table value from becoming 0, which is no valid divisor.
      payload.push_back(static_cast<std::uint8_t>(std::max(1, (q * 16 + 50) / 100)));
    }
  }
  return testing::Segment(0xDB, payload);
}

Bytes Frame(std::uint16_t width, std::uint16_t height) {
  Bytes payload = {8};
  // Height comes before width in a frame header, and both are big-endian whatever byte order the
  // EXIF block uses.
  Append16(payload, height, ByteOrder::Big);
  Append16(payload, width, ByteOrder::Big);
  // Three components, luminance subsampled 2x2 against chrominance.
  payload.insert(payload.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  return testing::Segment(0xC0, payload);
}

// The code-length counts of the standard's example Huffman tables; the symbols are every
// symbol such a table holds, listed roughly by frequency.
Bytes HuffmanTables() {
  static constexpr std::array<std::uint8_t, 16> kDcLuminance = {0, 1, 5, 1, 1, 1, 1, 1,
                                                                1, 0, 0, 0, 0, 0, 0, 0};
  static constexpr std::array<std::uint8_t, 16> kDcChrominance = {0, 3, 1, 1, 1, 1, 1, 1,
                                                                  1, 1, 1, 0, 0, 0, 0, 0};
  // The counts of a table must add up to the number of symbols passed with it: 162 for both AC
  // tables, which is 160 run/size pairs plus two special symbols, and 12 for both DC tables.
  static constexpr std::array<std::uint8_t, 16> kAcLuminance = {0, 2, 1, 3, 3, 2, 4, 3,
                                                                5, 5, 4, 4, 0, 0, 1, 0x7D};
  static constexpr std::array<std::uint8_t, 16> kAcChrominance = {0, 2, 1, 2, 4, 4, 3, 4,
                                                                  7, 5, 4, 4, 0, 1, 2, 0x77};
  Bytes dcSymbols;
  for (std::uint8_t s = 0; s < 12; ++s) dcSymbols.push_back(s);
  // Run/size pairs, shorter runs and sizes first; end-of-block and the run of sixteen zeros.
  Bytes acSymbols;
  // `weight` is run + size, so it ends at 15 + 10 = 25 and each of the 160 pairs is met exactly
  // once. Weight 2, for example, gives 0x02 and then 0x11.
  for (int weight = 1; weight <= 25; ++weight) {
    for (int run = 0; run < 16; ++run) {
      const int size = weight - run;
      if (size >= 1 && size <= 10) acSymbols.push_back(static_cast<std::uint8_t>(run << 4 | size));
    }
    // End-of-block is placed fourth, after 0x01, 0x02 and 0x11, and so gets one of the short
    // codes.
    if (weight == 2) acSymbols.push_back(0x00);
  }
  // The loop cannot produce this symbol, because its size part is 0.
  acSymbols.push_back(0xF0);

  Bytes payload;
  const auto table = [&payload](std::uint8_t classAndId, const std::array<std::uint8_t, 16>& bits,
                                const Bytes& symbols) {
    // Built whole, then appended: GCC 12 takes a one-byte vector grown by an insert for an
    // out-of-bounds copy (a false -Warray-bounds).
    Bytes entry(1 + bits.size() + symbols.size());
    // The upper four bits hold the class, 0 for DC and 1 for AC, and the lower four the table id
    // that ScanHeader selects.
    entry[0] = classAndId;
    std::copy(bits.begin(), bits.end(), entry.begin() + 1);
    std::copy(symbols.begin(), symbols.end(),
              entry.begin() + static_cast<std::ptrdiff_t>(1 + bits.size()));
    payload.insert(payload.end(), entry.begin(), entry.end());
  };
  table(0x00, kDcLuminance, dcSymbols);
  table(0x10, kAcLuminance, acSymbols);
  table(0x01, kDcChrominance, dcSymbols);
  table(0x11, kAcChrominance, acSymbols);
  return testing::Segment(0xC4, payload);
}

// Component 1 uses the Huffman tables with id 0, components 2 and 3 those with id 1. The closing
// 0, 63, 0 makes it a single scan over all coefficients at full precision.
Bytes ScanHeader() { return testing::Segment(0xDA, {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}); }

// Tables, frame and scan header: everything between the metadata and the scan data.
Bytes ImageHeaders(std::uint16_t width, std::uint16_t height) {
  Bytes out = QuantisationTables();
  Append(out, Frame(width, height));
  Append(out, HuffmanTables());
  Append(out, ScanHeader());
  return out;
}

// A complete small JPEG of its own, from start-of-image to end-of-image marker. Its length does
// not depend on the seed, which changes only the scan bytes.
Bytes Thumbnail(std::uint64_t seed) {
  Bytes out = {0xFF, 0xD8};
  Append(out, ImageHeaders(160, 120));
  Append(out, ScanData(6000, seed));
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

Bytes XmpPacket(const CorpusPhotoSpec& desc) {
  // The capture time in XMP form: 2023-06-10T08:12:00.
  std::string created = desc.taken;
  // Only a text of the 19-character EXIF form is rewritten: "2023:06:10 08:12:00" has its two date
  // colons and its blank at these positions. A text of another length goes into the packet as it
  // is, and an empty one is never indexed.
  if (created.size() == 19) {
    created[4] = '-';
    created[7] = '-';
    created[10] = 'T';
  }
  std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
      "   xmp:CreateDate=\"" +
      created + "\"\n   xmp:ModifyDate=\"" + created +
      "\"\n   xmp:Rating=\"3\"\n   photoshop:DateCreated=\"" + created +
      "\"/>\n </rdf:RDF>\n</x:xmpmeta>\n";
  packet.append(2048, ' ');  // room for edits in place, as writers leave it
  packet += "\n<?xpacket end=\"w\"?>";
  return testing::XmpSegment(packet);
}

// The entry's count equals the number of bytes, since a value of the undefined type is one byte
// long.
EntrySpec Undefined(std::uint16_t tag, const Bytes& bytes) {
  return testing::RawEntry(tag, testing::kTypeUndefined, static_cast<std::uint32_t>(bytes.size()),
                           bytes);
}

// Shared by the JPEG and both HEIC forms. Its random parts come from desc.seed alone, so the same
// description gives the same block each time.
testing::ExifBlockSpec CameraBlock(const CorpusPhotoSpec& desc) {
  using namespace testing;
  ExifBlockSpec exif;
  exif.order = desc.order;
  exif.ifd0.entries = {
      Ascii(kTagMake, desc.make),
      Ascii(kTagModel, desc.model),
      Shorts(kTagOrientation, {1}),
      Rationals(kTagXResolution, {{72, 1}}),
      Rationals(kTagYResolution, {{72, 1}}),
      Shorts(kTagResolutionUnit, {2}),
      Ascii(kTagSoftware, "Firmware 1.0.7"),
      Ascii(kTagDateTime, desc.taken),
      Shorts(kTagYCbCrPositioning, {1}),
  };

  // The changed seed starts a stream different from the one ScanData draws from desc.seed, so the
  // maker note does not repeat the start of the scan.
  Random random(desc.seed ^ 0x5EED);
  // The length lies between 2048 and 6143 bytes and thus differs from photo to photo; callers must
  // measure the finished block and not assume a size.
  Bytes makerNote(2048 + random.Below(4096));
  for (auto& b : makerNote) b = static_cast<std::uint8_t>(random.Next());
  IfdSpec exifIfd;
  exifIfd.entries = {
      Rationals(kTagExposureTime, {{1, 250}}),
      Rationals(kTagFNumber, {{18, 10}}),
      Shorts(kTagExposureProgram, {2}),
      Shorts(kTagIsoSpeed, {100}),
      Undefined(kTagExifVersion, {'0', '2', '3', '2'}),
      Ascii(kTagDateTimeOriginal, desc.taken),
      Ascii(kTagDateTimeDigitized, desc.taken),
      Undefined(kTagComponentsConfiguration, {1, 2, 3, 0}),
      SignedRationals(kTagShutterSpeedValue, {{797, 100}}),
      SignedRationals(kTagExposureBias, {{0, 1}}),
      Shorts(kTagMeteringMode, {5}),
      Shorts(kTagFlash, {16}),
      Rationals(kTagFocalLength, {{425, 100}}),
      Undefined(kTagMakerNote, makerNote),
      Ascii(kTagSubSecTimeOriginal, "123"),
      Undefined(kTagFlashpixVersion, {'0', '1', '0', '0'}),
      Shorts(kTagColorSpace, {1}),
      Longs(kTagPixelXDimension, {4032}),
      Longs(kTagPixelYDimension, {3024}),
      Shorts(kTagFocalLength35mm, {26}),
      Ascii(kTagLensModel, desc.model + " back camera 4.25mm f/1.8"),
  };
  exif.exifIfd = exifIfd;

  // The coordinate's sign is expressed by the reference letters below: a longitude of -0.12462
  // gets "W", and 0 counts as "E" or "N".
  const auto latitude = DegreesToDms(desc.latitude);
  const auto longitude = DegreesToDms(desc.longitude);
  IfdSpec gps;
  gps.entries = {
      ByteValues(kGpsVersionId, {2, 3, 0, 0}),
      Ascii(kGpsLatitudeRef, desc.latitude < 0 ? "S" : "N"),
      Rationals(kGpsLatitude, {latitude.begin(), latitude.end()}),
      Ascii(kGpsLongitudeRef, desc.longitude < 0 ? "W" : "E"),
      Rationals(kGpsLongitude, {longitude.begin(), longitude.end()}),
      ByteValues(kGpsAltitudeRef, {0}),
      Rationals(kGpsAltitude, {{35000 + static_cast<std::uint32_t>(random.Below(20000)), 1000}}),
      Rationals(kGpsTimeStamp, {{8, 1}, {12, 1}, {0, 1}}),
      Ascii(kGpsDateStamp, desc.taken.substr(0, 10)),
  };
  // The directory is put together in either case but attached only on request, so a photo without
  // a position has no GPS directory.
  if (desc.gps) exif.gpsIfd = gps;
  return exif;
}

// The camera block with IFD1 and its thumbnail behind the TIFF structure.
Bytes ExifSegment(const CorpusPhotoSpec& desc) {
  // The result becomes the content of one JPEG segment, whose length field has 16 bits. Maker note
  // and thumbnail, at most about 6 and 7 KB here, must stay well within 64 KB together with the
  // entries.
  testing::ExifBlockSpec exif = CameraBlock(desc);
  if (!desc.thumbnail) return testing::BuildExifBlock(exif);
  // A first build without the thumbnail shows where the structure ends. The offsets written into
  // IFD1 are computed from that, and the block is then built again with IFD1 as its tail.
  const std::uint32_t end = testing::BuildExifBlockWithLayout(exif).layout.end;
  // TIFF wants directories at even offsets: an end of 501 gives 502, and one of 502 stays.
  const std::uint32_t ifd1 = end + (end & 1);
  const Bytes thumbnail = Thumbnail(desc.seed ^ 0x7B);
  constexpr std::uint32_t kIfd1Entries = 6;
  // An entry count of 2 bytes, six entries of 12 bytes and the 4-byte link to a next directory: 78
  // bytes. With IFD1 at 1000 the resolutions start at 1078 and the thumbnail at 1094.
  constexpr std::uint32_t kIfd1Size = 2 + kIfd1Entries * 12 + 4;
  const std::uint32_t resolution = ifd1 + kIfd1Size;  // two rationals 72/1
  const std::uint32_t thumbnailStart = resolution + 16;

  // Starts with the padding byte when `end` is odd, so that what follows really lies at `ifd1`.
  Bytes tail(ifd1 - end, 0);
  // The count must match the calls of `entry` below, which stand in ascending tag order as TIFF
  // requires.
  Append16(tail, kIfd1Entries, desc.order);
  const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    Append16(tail, tag, desc.order);
    Append16(tail, type, desc.order);
    Append32(tail, 1, desc.order);
    // A short occupies the first two bytes of the four-byte value field. Written as a 32-bit
    // number in big-endian order, 6 would land in the last two and read as 0.
    if (type == testing::kTypeShort) {
      Append16(tail, static_cast<std::uint16_t>(value), desc.order);
      Append16(tail, 0, desc.order);
    } else {
      Append32(tail, value, desc.order);
    }
  };
  entry(kTagCompression, testing::kTypeShort, 6);
  entry(kTagXResolution, testing::kTypeRational, resolution);
  entry(kTagYResolution, testing::kTypeRational, resolution + 8);
  entry(kTagResolutionUnit, testing::kTypeShort, 2);
  entry(kTagThumbnailOffset, testing::kTypeLong, thumbnailStart);
  entry(kTagThumbnailLength, testing::kTypeLong, static_cast<std::uint32_t>(thumbnail.size()));
  // A link of 0 ends the chain of directories.
  Append32(tail, 0, desc.order);
  for (int i = 0; i < 2; ++i) {
    Append32(tail, 72, desc.order);
    Append32(tail, 1, desc.order);
  }
  // Must come right after the two rationals, because `thumbnailStart` leaves exactly 16 bytes for
  // them.
  Append(tail, thumbnail);

  // IFD0 now leads to IFD1. The offsets hold only as long as this second build keeps the layout
  // that was measured without the tail.
  exif.ifd0.nextIfd = ifd1;
  exif.tail = tail;
  return testing::BuildExifBlock(exif);
}

std::string CaptureText(std::time_t when) {
  std::tm parts{};
  // Broken down as UTC, so the texts do not depend on the time zone of the machine.
  gmtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

namespace {

// The coded image's properties, which every HEIC file carries and the readers must step over:
// an HEVC configuration without parameter sets (Main profile, 4:2:0, 8 bits) and the image's
// size, both associated with item 1.
Bytes ItemProperties() {
  Bytes hvcc = {1, 0x01, 0x60, 0, 0, 0, 0x90, 0, 0, 0, 0, 0, 90};
  // The final 0 is the number of parameter set arrays. The record is complete for a reader that
  // steps over it, but gives a decoder nothing to start from.
  hvcc.insert(hvcc.end(), {0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0, 0, 0x0F, 0});
  Bytes size;
  // The same size as the pixel dimensions in CameraBlock and the frame in BuildCorpusPhoto; a
  // change belongs in all three places.
  Append32(size, 4032, ByteOrder::Big);
  Append32(size, 3024, ByteOrder::Big);
  // The order of the boxes is their numbering, counted from 1: the configuration is property 1 and
  // the size property 2. The associations below refer to these numbers.
  Bytes properties = testing::IsoBox("hvcC", hvcc);
  Append(properties, testing::IsoFullBox("ispe", 0, size));
  // One entry: item 1, two properties, the configuration marked essential.
  Bytes associations;
  Append32(associations, 1, ByteOrder::Big);
  Append16(associations, 1, ByteOrder::Big);
  // Two associations follow: 0x81 is property 1 with the essential bit set, 0x02 is property 2
  // without it.
  associations.insert(associations.end(), {2, 0x81, 0x02});
  Bytes iprp = testing::IsoBox("ipco", properties);
  Append(iprp, testing::IsoFullBox("ipma", 0, associations));
  return testing::IsoBox("iprp", iprp);
}

// The camera block as the Exif item, ahead of the coded image in mdat; the coded image's
// bytes make up the rest of the file's size.
Bytes BuildHeicPhoto(const CorpusPhotoSpec& desc) {
  testing::HeifSpec heif = testing::HeifPhotoSpec(CameraBlock(desc));
  // After the swap items[0] is the Exif item and items[1] the coded image, the one emptied and
  // refilled below.
  std::swap(heif.items[0], heif.items[1]);
  heif.extraMetaBoxes.push_back(ItemProperties());
  heif.imageData.clear();
  heif.items[1].data.clear();
  // Measured with an empty image, so that the image data can fill the file up to desc.size:
  // 3,000,000 planned and 9,000 fixed leave 2,991,000 bytes. If the fixed part alone is larger,
  // the image stays empty and the file exceeds the planned size.
  const std::size_t fixed = testing::BuildHeif(heif).size();
  heif.items[1].data = ScanData(desc.size > fixed ? desc.size - fixed : 0, desc.seed);
  return testing::BuildHeif(heif);
}

}  // namespace

// The bytes depend only on the description, so a photo can be rebuilt identically. The `xmp` and
// `thumbnail` settings take effect only in the JPEG form; both HEIC branches return before they
// are looked at.
Bytes BuildCorpusPhoto(const CorpusPhotoSpec& desc) {
  if (desc.container == Container::Heic) return BuildHeicPhoto(desc);
  if (desc.container == Container::HeicWithThumbnail) {
    return EncodeHeicWithThumbnail(testing::BuildExifBlock(CameraBlock(desc)), desc.size,
                                   desc.seed);
  }
  testing::JpegSpec jpeg;
  const Bytes xmp = desc.xmp == XmpPlace::None ? Bytes{} : XmpPacket(desc);
  // Segments are listed in file order, so the packet must be added ahead of the EXIF segment here
  // and behind it in the other case.
  if (desc.xmp == XmpPlace::BeforeExif) jpeg.before.push_back(xmp);
  // The EXIF block goes in as a prepared segment so that it can hold the thumbnail.
  jpeg.before.push_back(testing::Segment(0xE1, ExifSegment(desc)));
  if (desc.xmp == XmpPlace::AfterExif) jpeg.after.push_back(xmp);
  jpeg.body = ImageHeaders(4032, 3024);

  const std::size_t fixed = testing::BuildJpeg(jpeg).size();
  // The measured size covers everything but the scan. The comparison comes before the subtraction
  // because an unsigned difference would wrap to a huge scan length.
  Append(jpeg.body, ScanData(desc.size > fixed ? desc.size - fixed : 0, desc.seed));
  return testing::BuildJpeg(jpeg);
}

std::vector<CorpusPhotoSpec> PlanTrip(std::size_t count, std::size_t photoSize,
                                      std::uint64_t seed) {
  // One generator serves the whole trip, so adding, dropping or moving a draw changes the photos
  // after it. Container, position and thumbnail settings are left at their defaults for the caller
  // to change.
  Random random(seed);
  // A route that starts in a city on the prime meridian and heads east-south-east, so that
  // both W and E longitudes occur.
  double stopLatitude = 51.50072;
  double stopLongitude = -0.12462;
  std::time_t clock = 1686384720;  // 2023-06-10 08:12:00
  constexpr double kMetresPerDegree = 111'320.0;

  std::vector<CorpusPhotoSpec> photos;
  photos.reserve(count);
  // Starting at 0 makes the first pass travel a leg, so the first stop already lies away from the
  // starting point.
  std::size_t leftAtStop = 0;
  CorpusPhotoSpec previous;
  while (photos.size() < count) {
    if (leftAtStop == 0) {
      // On to the next stop: a few hundred metres to tens of kilometres, an hour or a night.
      const double kilometres = random.Between(0.3, 40.0);
      // The heading runs clockwise from north, hence cosine for the northward and sine for the
      // eastward part. One kilometre at 60 degrees adds 500 m, about 0.0045 degrees, to the
      // latitude.
      const double heading = random.Between(60.0, 150.0) * std::numbers::pi / 180.0;
      stopLatitude += kilometres * 1000 * std::cos(heading) / kMetresPerDegree;
      // A degree of longitude shrinks with the cosine of the latitude, to roughly 69,300 m at 51.5
      // degrees. The latitude used is the one just updated.
      stopLongitude += kilometres * 1000 * std::sin(heading) /
                       (kMetresPerDegree * std::cos(stopLatitude * std::numbers::pi / 180));
      // The stay between stops lasts at least 20 minutes; in one case out of five it may reach
      // almost 14 hours, otherwise two.
      clock += static_cast<std::time_t>(random.Between(1200, random.Below(5) == 0 ? 50000 : 7200));
      // Between 5 and 64 photos per stop, never 0, so the decrement that follows cannot wrap.
      leftAtStop = 5 + random.Below(60);
    }
    --leftAtStop;

    CorpusPhotoSpec photo;
    const bool phone = random.Below(10) < 7;
    photo.make = phone ? "Orvan" : "Pellucid";
    photo.model = phone ? "Orvan X3" : "Pellucid PX-200";
    // The two makes differ in byte order, which lets one trip contain both little- and big-endian
    // EXIF blocks.
    photo.order = phone ? ByteOrder::Little : ByteOrder::Big;
    const std::uint64_t xmp = random.Below(8);
    // On average one photo in eight has the packet before the EXIF segment, one has it after, and
    // six have none.
    photo.xmp = xmp == 0 ? XmpPlace::BeforeExif : xmp == 1 ? XmpPlace::AfterExif : XmpPlace::None;
    photo.size = photoSize;
    // Adding the index gives each photo of the trip its own image bytes. The factor keeps trips
    // with neighbouring seeds apart for up to 1,000,003 photos.
    photo.seed = seed * 1'000'003 + photos.size();

    if (!photos.empty() && random.Below(4) == 0) {
      // A burst: same place, same second.
      photo.latitude = previous.latitude;
      photo.longitude = previous.longitude;
    } else {
      // Within a few metres of the stop.
      const double north = random.Between(-4.0, 4.0);
      const double east = random.Between(-4.0, 4.0);
      photo.latitude = stopLatitude + north / kMetresPerDegree;
      photo.longitude = stopLongitude +
                        east / (kMetresPerDegree * std::cos(stopLatitude * std::numbers::pi / 180));
      // The clock only ever moves forward, here by 0 to 89 seconds, so the photos come out in
      // order of capture time.
      clock += static_cast<std::time_t>(random.Below(90));
    }
    photo.taken = CaptureText(clock);
    previous = photo;
    photos.push_back(photo);
  }
  return photos;
}

std::vector<std::filesystem::path> WriteCorpus(const std::filesystem::path& folder,
                                               const std::vector<CorpusPhotoSpec>& photos) {
  // A folder that already exists is accepted; one that cannot be created ends the call with a
  // filesystem error.
  std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> paths;
  paths.reserve(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    char name[32];
    // Numbers start at 1 and are padded to four digits, as in IMG_0001.jpg, so sorting by name
    // follows the plan up to photo 9999.
    std::snprintf(name, sizeof name, "IMG_%04zu.%s", i + 1,
                  photos[i].container == Container::Jpeg ? "jpg" : "heic");
    const std::filesystem::path path = folder / name;
    // Built inside the loop, so only one photo's bytes are in memory at a time however large the
    // corpus is.
    const Bytes bytes = BuildCorpusPhoto(photos[i]);
    // Binary mode keeps line-end translation away from the image bytes, and truncation replaces a
    // file left by an earlier run.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
    paths.push_back(path);
  }
  return paths;
}

}  // namespace velquist::bench
