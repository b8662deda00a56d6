// SPDX-License-Identifier: MIT
// Fuzz entry point of the EXIF reader. Every input is parsed twice, from memory and through a
// ByteSource that hands out short-lived copies, and the two outcomes must agree; inputs that
// start with the EXIF identifier are also parsed as a bare block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "exif/exif.h"
#include "tests/fuzz/exif_fuzz_support.h"

namespace {

using velquist::ExifInfo;
using velquist::fuzzing::InputSource;
using velquist::fuzzing::KnownStatus;
using velquist::fuzzing::SameRecord;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > UINT32_MAX) return 0;
  const auto length = static_cast<std::uint32_t>(size);

  ExifInfo fromBuffer;
  const velquist::ExifStatus status = velquist::ParseJpegExif(data, length, fromBuffer);
  if (!KnownStatus(status)) std::abort();

  InputSource source(data, size);
  ExifInfo fromSource;
  if (velquist::ParseJpegExif(source, fromSource) != status) std::abort();
  if (!SameRecord(fromBuffer, fromSource)) std::abort();

  static constexpr std::uint8_t kIdentifier[] = {0x45, 0x78, 0x69, 0x66, 0x00, 0x00};
  if (size >= sizeof kIdentifier && std::memcmp(data, kIdentifier, sizeof kIdentifier) == 0) {
    ExifInfo fromBlock;
    if (!KnownStatus(velquist::ParseExifBlock(data, length, fromBlock))) std::abort();
  }
  return 0;
}
