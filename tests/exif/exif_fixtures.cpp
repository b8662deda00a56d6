// SPDX-License-Identifier: MIT
#include "tests/exif/exif_fixtures.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace velquist::testing {

ExifBlockSpec FullExif(ByteOrder order) {
  ExifBlockSpec desc;
  desc.order = order;
  desc.ifd0.entries = {
      Shorts(kTagBitsPerSample, {8, 8, 8}),
      Ascii(kTagImageDescription, "Tower at noon"),
      Ascii(kTagMake, "Maker"),
      Ascii(kTagModel, "M1"),
      Shorts(kTagOrientation, {6}),
      Ascii(kTagSoftware, "Firmware 1.02"),
      Ascii(kTagDateTime, "2021:06:01 10:00:00"),
      Ascii(kTagCopyright, "(c) A. Photographer"),
  };
  desc.exifIfd = IfdSpec{};
  desc.exifIfd->entries = {
      Rationals(kTagExposureTime, {{1, 250}}),
      Rationals(kTagFNumber, {{28, 10}}),
      Shorts(kTagExposureProgram, {2}),
      Shorts(kTagIsoSpeed, {200}),
      Ascii(kTagDateTimeOriginal, "2021:06:01 09:59:58"),
      Ascii(kTagDateTimeDigitized, "2021:06:01 09:59:59"),
      Rationals(kTagShutterSpeedValue, {{797, 100}}),
      Rationals(kTagExposureBias, {{1, 3}}),
      Rationals(kTagSubjectDistance, {{5, 2}}),
      Shorts(kTagMeteringMode, {5}),
      Shorts(kTagFlash, {25}),
      Rationals(kTagFocalLength, {{50, 1}}),
      Ascii(kTagSubSecTimeOriginal, "42"),
      Longs(kTagPixelXDimension, {4000}),
      Shorts(kTagPixelYDimension, {3000}),
      Rationals(kTagFocalPlaneXResolution, {{1000000, 237}}),
      Rationals(kTagFocalPlaneYResolution, {{1000000, 238}}),
      Shorts(kTagFocalPlaneResolutionUnit, {3}),
      Shorts(kTagFocalLength35mm, {75}),
      Rationals(kTagLensSpecification, {{24, 1}, {70, 1}, {28, 10}, {4, 1}}),
      Ascii(kTagLensMake, "LensCo"),
      Ascii(kTagLensModel, "Zoom 24-70mm"),
  };
  desc.gpsIfd = IfdSpec{};
  desc.gpsIfd->entries = {
      Ascii(kGpsLatitudeRef, "N"),      Rationals(kGpsLatitude, {{48, 1}, {51, 1}, {2958, 100}}),
      Ascii(kGpsLongitudeRef, "E"),     Rationals(kGpsLongitude, {{2, 1}, {17, 1}, {4032, 100}}),
      ByteValues(kGpsAltitudeRef, {0}), Rationals(kGpsAltitude, {{3512, 100}}),
      Rationals(kGpsDop, {{12, 10}}),
  };
  return desc;
}

JpegSpec FullPhotoSpec(ByteOrder order) {
  JpegSpec jpeg;
  jpeg.exif = FullExif(order);
  jpeg.body = MinimalJpegBody();
  return jpeg;
}

Bytes FullPhoto(ByteOrder order) { return BuildJpeg(FullPhotoSpec(order)); }

ExifInfo FullPhotoRecord(ByteOrder order) {
  ExifInfo info;
  info.littleEndian = order == ByteOrder::Little;
  info.imageDescription = "Tower at noon";
  info.make = "Maker";
  info.model = "M1";
  info.orientation = 6;
  info.bitsPerSample = 8;
  info.software = "Firmware 1.02";
  info.dateTime = "2021:06:01 10:00:00";
  info.dateTimeOriginal = "2021:06:01 09:59:58";
  info.dateTimeDigitized = "2021:06:01 09:59:59";
  info.subSecTimeOriginal = "42";
  info.copyright = "(c) A. Photographer";
  info.exposureTime = 1.0 / 250;
  info.fNumber = 28.0 / 10;
  info.exposureProgram = 2;
  info.isoSpeed = 200;
  info.shutterSpeedValue = 797.0 / 100;
  info.exposureBias = 1.0 / 3;
  info.subjectDistance = 5.0 / 2;
  info.focalLength = 50;
  info.focalLength35mm = 75;
  info.flashFired = 1;
  info.flashReturn = 0;
  info.flashMode = 3;
  info.meteringMode = 5;
  info.pixelWidth = 4000;
  info.pixelHeight = 3000;
  info.gpsLatitude = 48.858216666666664;
  info.gpsLongitude = 2.2945333333333333;
  info.gpsAltitude = 3512.0 / 100;
  info.gpsAltitudeRef = 0;
  info.gpsDop = 12.0 / 10;
  info.gpsLatDegrees = 48;
  info.gpsLatMinutes = 51;
  info.gpsLatSeconds = 29.58;
  info.gpsLatRef = 'N';
  info.gpsLonDegrees = 2;
  info.gpsLonMinutes = 17;
  info.gpsLonSeconds = 40.32;
  info.gpsLonRef = 'E';
  info.lensFNumberAtMinFocal = 2.8;
  info.lensFNumberAtMaxFocal = 4;
  info.lensMinFocalLength = 24;
  info.lensMaxFocalLength = 70;
  info.focalPlaneXResolution = 1000000.0 / 237;
  info.focalPlaneYResolution = 1000000.0 / 238;
  info.focalPlaneResolutionUnit = 3;
  info.lensMake = "LensCo";
  info.lensModel = "Zoom 24-70mm";
  return info;
}

std::string Describe(const ExifInfo& info) {
  std::ostringstream out;
  out << std::setprecision(17);
  const auto text = [&](const char* name, const std::string& value) {
    out << name << "=\"";
    for (char c : value) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7F) {
        out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << unsigned{byte} << std::dec
            << std::setfill(' ');
      } else {
        out << c;
      }
    }
    out << "\"\n";
  };
  const auto number = [&](const char* name, double value) {
    // -0 and 0 differ for the reader (a lone "S" leaves -0), so the sign is shown.
    out << name << '=' << (std::signbit(value) && value == 0 ? "-0" : "") << value << '\n';
  };
  const auto integer = [&](const char* name, unsigned long long value) {
    out << name << '=' << value << '\n';
  };
  const auto letter = [&](const char* name, char value) {
    out << name << "=" << static_cast<int>(static_cast<unsigned char>(value)) << '\n';
  };
  integer("littleEndian", info.littleEndian);
  text("imageDescription", info.imageDescription);
  text("make", info.make);
  text("model", info.model);
  integer("orientation", info.orientation);
  integer("bitsPerSample", info.bitsPerSample);
  text("software", info.software);
  text("dateTime", info.dateTime);
  text("dateTimeOriginal", info.dateTimeOriginal);
  text("dateTimeDigitized", info.dateTimeDigitized);
  text("subSecTimeOriginal", info.subSecTimeOriginal);
  text("copyright", info.copyright);
  number("exposureTime", info.exposureTime);
  number("fNumber", info.fNumber);
  integer("exposureProgram", info.exposureProgram);
  integer("isoSpeed", info.isoSpeed);
  number("shutterSpeedValue", info.shutterSpeedValue);
  number("exposureBias", info.exposureBias);
  number("subjectDistance", info.subjectDistance);
  number("focalLength", info.focalLength);
  integer("focalLength35mm", info.focalLength35mm);
  integer("flashFired", info.flashFired);
  integer("flashReturn", info.flashReturn);
  integer("flashMode", info.flashMode);
  integer("meteringMode", info.meteringMode);
  integer("pixelWidth", info.pixelWidth);
  integer("pixelHeight", info.pixelHeight);
  number("gpsLatitude", info.gpsLatitude);
  number("gpsLongitude", info.gpsLongitude);
  number("gpsAltitude", info.gpsAltitude);
  integer("gpsAltitudeRef", info.gpsAltitudeRef);
  number("gpsDop", info.gpsDop);
  number("gpsLatDegrees", info.gpsLatDegrees);
  number("gpsLatMinutes", info.gpsLatMinutes);
  number("gpsLatSeconds", info.gpsLatSeconds);
  letter("gpsLatRef", info.gpsLatRef);
  number("gpsLonDegrees", info.gpsLonDegrees);
  number("gpsLonMinutes", info.gpsLonMinutes);
  number("gpsLonSeconds", info.gpsLonSeconds);
  letter("gpsLonRef", info.gpsLonRef);
  if (info.gpsImgDirection) {
    number("gpsImgDirection", *info.gpsImgDirection);
  } else {
    out << "gpsImgDirection=none\n";
  }
  letter("gpsImgDirectionRef", info.gpsImgDirectionRef);
  number("lensFNumberAtMinFocal", info.lensFNumberAtMinFocal);
  number("lensFNumberAtMaxFocal", info.lensFNumberAtMaxFocal);
  number("lensMinFocalLength", info.lensMinFocalLength);
  number("lensMaxFocalLength", info.lensMaxFocalLength);
  number("focalPlaneXResolution", info.focalPlaneXResolution);
  number("focalPlaneYResolution", info.focalPlaneYResolution);
  integer("focalPlaneResolutionUnit", info.focalPlaneResolutionUnit);
  text("lensMake", info.lensMake);
  text("lensModel", info.lensModel);
  integer("thumbnailOffset", info.thumbnailOffset);
  integer("thumbnailLength", info.thumbnailLength);
  text("thumbnail", info.thumbnail);
  return out.str();
}

std::vector<NamedPhoto> SamplePhotos() {
  std::vector<NamedPhoto> photos;
  for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
    const std::string suffix = order == ByteOrder::Little ? "_le" : "_be";
    const auto add = [&](const std::string& name, Bytes bytes) {
      photos.push_back({name + suffix, std::move(bytes)});
    };
    const auto addSpec = [&](const std::string& name, const JpegSpec& desc) {
      add(name, BuildJpeg(desc));
    };

    add("full", FullPhoto(order));
    add("gps_south_west", GpsPhoto(-33.856784, -151.215297, "2019:12:31 23:59:59", order));

    JpegSpec xmpFirst = FullPhotoSpec(order);
    xmpFirst.before = {JfifSegment(), XmpSegment()};
    addSpec("xmp_app1_before_exif", xmpFirst);

    JpegSpec trailing = FullPhotoSpec(order);
    trailing.trailing = {0x00, 0xFF, 0xD8, 0x12, 0x34};
    addSpec("trailing_bytes", trailing);

    JpegSpec noEnd = FullPhotoSpec(order);
    noEnd.body = {0x01, 0x02};
    noEnd.endMarker = false;
    addSpec("no_end_marker", noEnd);

    JpegSpec short15 = FullPhotoSpec(order);
    short15.app1Length = 15;
    addSpec("app1_length_15", short15);

    JpegSpec mixedMark = FullPhotoSpec(order);
    mixedMark.exif->byteOrderMark = std::array<std::uint8_t, 2>{0x49, 0x4D};
    addSpec("byte_order_mark_49_4d", mixedMark);

    JpegSpec magic = FullPhotoSpec(order);
    magic.exif->magic = 43;
    addSpec("magic_43", magic);

    JpegSpec farIfd0 = FullPhotoSpec(order);
    farIfd0.exif->ifd0Offset = 0xFFFFFFFA;
    addSpec("ifd0_offset_near_2_32", farIfd0);

    JpegSpec longExif = FullPhotoSpec(order);
    longExif.body.clear();
    longExif.exif->exifIfd->entryCount = 0xFFFF;
    addSpec("exif_table_too_long", longExif);

    JpegSpec longGps = FullPhotoSpec(order);
    longGps.body.clear();
    longGps.exif->gpsIfd->entryCount = 200;
    addSpec("gps_table_too_long", longGps);

    JpegSpec refsAfter;
    refsAfter.exif = ExifBlockSpec{};
    refsAfter.exif->order = order;
    refsAfter.exif->gpsIfd = IfdSpec{};
    refsAfter.exif->gpsIfd->entries = {
        SignedRationals(kGpsLatitude, {{48, 1}, {51, 1}, {24, 1}}),
        SignedRationals(kGpsLongitude, {{2, 1}, {17, 1}, {4032, 0}}),
        Ascii(kGpsLatitudeRef, "S"),
        Ascii(kGpsLongitudeRef, "W"),
        ByteValues(kGpsAltitudeRef, {1}),
        SignedRationals(kGpsAltitude, {{-5, 1}}),
        Ascii(kGpsLatitudeRef, "S"),
    };
    addSpec("gps_srational_refs_after", refsAfter);

    JpegSpec hostile;
    hostile.exif = ExifBlockSpec{};
    hostile.exif->order = order;
    hostile.exif->ifd0.entries = {
        FieldEntry(kTagMake, kTypeAscii, 0xFFFFFFFF, 8),
        FieldEntry(kTagBitsPerSample, kTypeShort, 0x80000001, 8),
        FieldEntry(kTagModel, kTypeRational, 0x20000000, 0),
        AsciiBytes(kTagSoftware, std::string("two zeros\0\0", 11)),
        FieldEntry(kTagExifIfdPointer, 13, 1, 8),
        FieldEntry(kTagGpsIfdPointer, kTypeAscii, 4, 0xFFFFFFF0),
    };
    addSpec("hostile_counts_and_offsets", hostile);

    JpegSpec twice;
    twice.exif = ExifBlockSpec{};
    twice.exif->order = order;
    twice.exif->exifIfd = IfdSpec{};
    twice.exif->exifIfd->entries = {Ascii(kTagDateTimeOriginal, "2001:01:01 00:00:00"),
                                    Ascii(kTagDateTimeOriginal, "2002:02:02 00:00:00"),
                                    Longs(kTagGpsIfdPointer, {8})};
    addSpec("two_date_entries", twice);

    JpegSpec thumbnail = FullPhotoSpec(order);
    thumbnail.exif->thumbnail = MinimalJpeg();
    addSpec("thumbnail", thumbnail);

    JpegSpec notJpegThumbnail = FullPhotoSpec(order);
    notJpegThumbnail.exif->thumbnail = {0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xD8};
    addSpec("thumbnail_without_end_marker", notJpegThumbnail);

    JpegSpec farThumbnail = FullPhotoSpec(order);
    farThumbnail.exif->ifd1 = IfdSpec{};
    farThumbnail.exif->ifd1->entries = {Longs(kTagThumbnailOffset, {0xFFFFFFF0}),
                                        Longs(kTagThumbnailLength, {6000})};
    addSpec("thumbnail_past_block", farThumbnail);

    JpegSpec longIfd1 = FullPhotoSpec(order);
    longIfd1.body.clear();
    longIfd1.exif->thumbnail = MinimalJpeg();
    longIfd1.exif->ifd1->entryCount = 0xFFFF;
    addSpec("ifd1_table_too_long", longIfd1);
  }

  photos.push_back({"not_jpeg_tiff", {0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00}});
  photos.push_back({"no_app1", MinimalJpeg()});
  return photos;
}

}  // namespace velquist::testing
