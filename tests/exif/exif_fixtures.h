// SPDX-License-Identifier: MIT
// Photos shared by the EXIF reader's tests and the fuzzer's seed writer.
#ifndef VELQUIST_TESTS_EXIF_EXIF_FIXTURES_H
#define VELQUIST_TESTS_EXIF_EXIF_FIXTURES_H

#include <string>
#include <vector>

#include "exif/exif.h"
#include "tests/support/exif_builder.h"

namespace velquist::testing {

// A photo that sets every field of the record: IFD0, EXIF sub-IFD and GPS IFD, values inline
// and at offsets, the GPS position of the worked example (48/1 51/1 2958/100 N,
// 2/1 17/1 4032/100 E).
ExifBlockSpec FullExif(ByteOrder order);
JpegSpec FullPhotoSpec(ByteOrder order);
Bytes FullPhoto(ByteOrder order);
// The record that FullPhoto must give.
ExifInfo FullPhotoRecord(ByteOrder order);

// Every field of the record, one "name=value" line each; doubles with 17 digits and sign,
// so that two records compare equal exactly when their descriptions do.
std::string Describe(const ExifInfo& info);

struct NamedPhoto {
  std::string name;
  Bytes bytes;
};

// A spread of valid, odd and broken photos in both byte orders: the seeds of the fuzzer and
// the inputs on which the buffer and the source forms of the parse must agree.
std::vector<NamedPhoto> SamplePhotos();

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_EXIF_EXIF_FIXTURES_H
