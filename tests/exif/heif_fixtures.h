// SPDX-License-Identifier: MIT
// HEIF files shared by the container's tests and the fuzzer's seed writer: one named case for
// each layout the reader meets and each way a container or its Exif item can be damaged.
#ifndef VELQUIST_TESTS_EXIF_HEIF_FIXTURES_H
#define VELQUIST_TESTS_EXIF_HEIF_FIXTURES_H

#include <functional>
#include <vector>

#include "exif/exif.h"
#include "tests/support/exif_builder.h"
#include "tests/support/heif_builder.h"

namespace velquist::testing {

// The EXIF block every case's Exif item holds: every field of the record (FullExif) and a
// thumbnail in IFD1, so that the walks reach from the header to the block's last bytes.
ExifBlockSpec HeifCaseBlock(ByteOrder order);

// What a JPEG carrying the same block gives; the record of every case that parses.
ExifInfo HeifCaseRecord(ByteOrder order);

struct HeifCase {
  const char* name;
  std::function<Bytes(ByteOrder)> make;
  // For ExifOk, the record is HeifCaseRecord's: a second Exif item, where a case has one,
  // holds a block with another position and time.
  ExifStatus expected;
};

const std::vector<HeifCase>& HeifCases();

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_EXIF_HEIF_FIXTURES_H
