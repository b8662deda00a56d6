// SPDX-License-Identifier: MIT
// Writes the HEIF and AVIF samples of tests/exif/samples/: a small JPEG is given an EXIF block
// by the fixture writer, and heif-enc (Debian's libheif-examples) encodes it, keeping that block
// as the file's Exif item. The photo reader's tests read them with the texts given here.
//
// Usage: make_heif_samples HEIF_ENC OUT_DIR
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/exif_builder.h"

extern char** environ;

namespace velquist::testing {
namespace {

struct Sample {
  const char* file;
  std::vector<std::string> options;  // heif-enc's, before the output
  bool hasPosition;
  double latitude;
  double longitude;
  const char* captureTime;
  ByteOrder order;
};

const Sample Samples[] = {
    {"harbour.heic",
     {"-q", "40"},
     true,
     38.70775,
     -9.13652,
     "2023:05:14 09:12:05",
     ByteOrder::Little},
    {"harbour-big-endian.avif",
     {"-q", "40"},
     true,
     -33.856784,
     151.215297,
     "2019:12:31 23:59:59",
     ByteOrder::Big},
    // A second image, the thumbnail, and its reference make more items and boxes.
    {"with-thumbnail.heic",
     {"-q", "40", "-t", "8"},
     true,
     48.858222,
     2.2945,
     "2021:06:01 10:00:00",
     ByteOrder::Big},
    {"no-position.heic", {"-q", "40"}, false, 0, 0, "2023:05:14 13:05:00", ByteOrder::Little},
};

bool Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ExifBlockSpec ExifOf(const Sample& sample) {
  ExifBlockSpec exif;
  if (sample.hasPosition) {
    exif = GpsExif(sample.latitude, sample.longitude, sample.captureTime, sample.order);
  } else {
    exif.order = sample.order;
    IfdSpec exifIfd;
    exifIfd.entries = {Ascii(kTagDateTimeOriginal, sample.captureTime)};
    exif.exifIfd = exifIfd;
  }
  exif.ifd0.entries.insert(exif.ifd0.entries.begin(),
                           {Ascii(kTagMake, "Velquist"), Ascii(kTagModel, "Sample photo")});
  return exif;
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: make_heif_samples HEIF_ENC OUT_DIR\n";
    return 2;
  }
  const std::string encoder = argv[1];
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  const std::filesystem::path picture = out / ".picture.jpg";
  for (const Sample& sample : Samples) {
    const Bytes jpeg = InsertExif(MinimalJpeg(), ExifOf(sample));
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    std::vector<std::string> arguments = {encoder};
    arguments.insert(arguments.end(), sample.options.begin(), sample.options.end());
    arguments.insert(arguments.end(), {"-o", (out / sample.file).string(), picture.string()});
    if (!Run(arguments)) {
      std::cerr << "make_heif_samples: " << encoder << " failed for " << sample.file << "\n";
      return 1;
    }
    std::cout << sample.file << " " << std::filesystem::file_size(out / sample.file) << " bytes\n";
  }
  std::filesystem::remove(picture);
  return 0;
}

}  // namespace
}  // namespace velquist::testing

int main(int argc, char** argv) { return velquist::testing::Main(argc, argv); }
