// SPDX-License-Identifier: MIT
// What the EXIF reader's fuzz targets share: the input served through a ByteSource that hands
// out short-lived copies, and the record and status checks that both forms of a parse must
// pass alike.
#ifndef VELQUIST_TESTS_FUZZ_EXIF_FUZZ_SUPPORT_H
#define VELQUIST_TESTS_FUZZ_EXIF_FUZZ_SUPPORT_H

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "exif/exif.h"

namespace velquist::fuzzing {

// Serves the input through fresh allocations, freed on the next request, so that a pointer
// used past its life is caught by AddressSanitizer; a request outside the input is a bug.
class InputSource : public velquist::ByteSource {
 public:
  InputSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint64_t Size() const override { return size_; }

  const std::uint8_t* Bytes(std::uint64_t offset, std::uint64_t length) override {
    if (offset > size_ || length > size_ - offset || length == 0) std::abort();
    last_ = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(last_.get(), data_ + offset, length);
    return last_.get();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::unique_ptr<std::uint8_t[]> last_;
};

inline bool Same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

inline bool SameRecord(const ExifInfo& a, const ExifInfo& b) {
  return a.littleEndian == b.littleEndian && a.imageDescription == b.imageDescription &&
         a.make == b.make && a.model == b.model && a.orientation == b.orientation &&
         a.bitsPerSample == b.bitsPerSample && a.software == b.software &&
         a.dateTime == b.dateTime && a.dateTimeOriginal == b.dateTimeOriginal &&
         a.dateTimeDigitized == b.dateTimeDigitized &&
         a.subSecTimeOriginal == b.subSecTimeOriginal && a.copyright == b.copyright &&
         Same(a.exposureTime, b.exposureTime) && Same(a.fNumber, b.fNumber) &&
         a.exposureProgram == b.exposureProgram && a.isoSpeed == b.isoSpeed &&
         Same(a.shutterSpeedValue, b.shutterSpeedValue) && Same(a.exposureBias, b.exposureBias) &&
         Same(a.subjectDistance, b.subjectDistance) && Same(a.focalLength, b.focalLength) &&
         a.focalLength35mm == b.focalLength35mm && a.flashFired == b.flashFired &&
         a.flashReturn == b.flashReturn && a.flashMode == b.flashMode &&
         a.meteringMode == b.meteringMode && a.pixelWidth == b.pixelWidth &&
         a.pixelHeight == b.pixelHeight && Same(a.gpsLatitude, b.gpsLatitude) &&
         Same(a.gpsLongitude, b.gpsLongitude) && Same(a.gpsAltitude, b.gpsAltitude) &&
         a.gpsAltitudeRef == b.gpsAltitudeRef && Same(a.gpsDop, b.gpsDop) &&
         Same(a.gpsLatDegrees, b.gpsLatDegrees) && Same(a.gpsLatMinutes, b.gpsLatMinutes) &&
         Same(a.gpsLatSeconds, b.gpsLatSeconds) && a.gpsLatRef == b.gpsLatRef &&
         Same(a.gpsLonDegrees, b.gpsLonDegrees) && Same(a.gpsLonMinutes, b.gpsLonMinutes) &&
         Same(a.gpsLonSeconds, b.gpsLonSeconds) && a.gpsLonRef == b.gpsLonRef &&
         a.gpsImgDirection.has_value() == b.gpsImgDirection.has_value() &&
         Same(a.gpsImgDirection.value_or(0), b.gpsImgDirection.value_or(0)) &&
         a.gpsImgDirectionRef == b.gpsImgDirectionRef &&
         Same(a.lensFNumberAtMinFocal, b.lensFNumberAtMinFocal) &&
         Same(a.lensFNumberAtMaxFocal, b.lensFNumberAtMaxFocal) &&
         Same(a.lensMinFocalLength, b.lensMinFocalLength) &&
         Same(a.lensMaxFocalLength, b.lensMaxFocalLength) &&
         Same(a.focalPlaneXResolution, b.focalPlaneXResolution) &&
         Same(a.focalPlaneYResolution, b.focalPlaneYResolution) &&
         a.focalPlaneResolutionUnit == b.focalPlaneResolutionUnit && a.lensMake == b.lensMake &&
         a.lensModel == b.lensModel && a.thumbnailOffset == b.thumbnailOffset &&
         a.thumbnailLength == b.thumbnailLength && a.thumbnail == b.thumbnail;
}

inline bool KnownStatus(velquist::ExifStatus status) {
  return status == velquist::ExifOk || status == velquist::ExifNotJpeg ||
         status == velquist::ExifNoExifBlock || status == velquist::ExifBadByteOrder ||
         status == velquist::ExifMalformed;
}

}  // namespace velquist::fuzzing

#endif  // VELQUIST_TESTS_FUZZ_EXIF_FUZZ_SUPPORT_H
