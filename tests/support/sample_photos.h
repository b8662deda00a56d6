// SPDX-License-Identifier: MIT
// What the tools that remake the committed sample photos share (examples/ and the HEIF
// samples of tests/exif/samples/): running an encoder, and the EXIF block every sample
// carries. Linux only, as the tools are.
#ifndef VELQUIST_TESTS_SUPPORT_SAMPLE_PHOTOS_H
#define VELQUIST_TESTS_SUPPORT_SAMPLE_PHOTOS_H

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/exif_builder.h"

namespace velquist::testing {

// Runs `arguments[0]` (a path, not looked up in PATH) with the rest as its arguments; true
// when it exits with status 0.
inline bool RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A sample's EXIF block: the camera's make and model, the capture time, and the GPS position
// when it has one.
inline ExifBlockSpec SampleExif(bool hasPosition, double latitude, double longitude,
                                const char* captureTime, ByteOrder order) {
  ExifBlockSpec exif;
  if (hasPosition) {
    exif = GpsExif(latitude, longitude, captureTime, order);
  } else {
    exif.order = order;
    IfdSpec exifIfd;
    exifIfd.entries = {Ascii(kTagDateTimeOriginal, captureTime)};
    exif.exifIfd = exifIfd;
  }
  exif.ifd0.entries.insert(exif.ifd0.entries.begin(),
                           {Ascii(kTagMake, "Velquist"), Ascii(kTagModel, "Sample photo")});
  return exif;
}

}  // namespace velquist::testing

#endif  // VELQUIST_TESTS_SUPPORT_SAMPLE_PHOTOS_H
