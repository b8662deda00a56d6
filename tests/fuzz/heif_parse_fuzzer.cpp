// SPDX-License-Identifier: MIT
// Fuzz entry point of the photo parse that tells the containers apart, seeded with HEIF and
// AVIF files so that it works on the HEIF boxes and the Exif item. Every input is parsed from
// memory and through a ByteSource that hands out short-lived copies, and the two outcomes must
// agree; a file of neither container leaves the record untouched, and a JPEG stream gives what
// the JPEG parse gives.
#include <cstdint>
#include <cstdlib>

#include "exif/exif.h"
#include "tests/fuzz/exif_fuzz_support.h"

namespace {

using velquist::ExifInfo;
using velquist::ExifStatus;
using velquist::fuzzing::InputSource;
using velquist::fuzzing::KnownStatus;
using velquist::fuzzing::SameRecord;

constexpr char kUntouched[] = "untouched";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > UINT32_MAX) return 0;
  const auto length = static_cast<std::uint32_t>(size);

  ExifInfo fromBuffer;
  fromBuffer.make = kUntouched;
  const ExifStatus status = velquist::ParsePhotoExif(data, length, fromBuffer);
  if (!KnownStatus(status)) std::abort();
  if (status == velquist::ExifNotJpeg && fromBuffer.make != kUntouched) std::abort();

  InputSource source(data, size);
  ExifInfo fromSource;
  fromSource.make = kUntouched;
  if (velquist::ParsePhotoExif(source, fromSource) != status) std::abort();
  if (!SameRecord(fromBuffer, fromSource)) std::abort();

  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    ExifInfo fromJpeg;
    fromJpeg.make = kUntouched;
    if (velquist::ParseJpegExif(data, length, fromJpeg) != status) std::abort();
    if (!SameRecord(fromBuffer, fromJpeg)) std::abort();
  }
  return 0;
}
