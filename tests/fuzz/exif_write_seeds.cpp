// SPDX-License-Identifier: MIT
// Writes the EXIF reader's test photos, one file each, as seeds for its fuzzers:
//   exif_write_seeds <directory>          the JPEG photos, for exif_parse
//   exif_write_seeds --heif <directory>   the HEIF container's cases, for heif_parse
// The committed corpora are these files after minimisation (libFuzzer -merge=1).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/exif/exif_fixtures.h"
#include "tests/exif/heif_fixtures.h"

int main(int argc, char** argv) {
  const bool heif = argc == 3 && std::string(argv[1]) == "--heif";
  if (argc != 2 && !heif) {
    std::cerr << "usage: exif_write_seeds [--heif] <directory>\n";
    return 2;
  }
  const std::filesystem::path directory(argv[argc - 1]);
  std::filesystem::create_directories(directory);
  std::vector<velquist::testing::NamedPhoto> photos;
  if (heif) {
    using velquist::testing::ByteOrder;
    for (const auto& row : velquist::testing::HeifCases()) {
      for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
        photos.push_back({std::string(row.name) + (order == ByteOrder::Little ? "_le" : "_be"),
                          row.make(order)});
      }
    }
  } else {
    photos = velquist::testing::SamplePhotos();
    // A bare block too, for the block parse that the fuzzer runs on such inputs.
    photos.push_back(
        {"bare_block_be", velquist::testing::BuildExifBlock(
                              velquist::testing::FullExif(velquist::testing::ByteOrder::Big))});
  }
  const char* extension = heif ? ".heic" : ".jpg";
  for (const auto& photo : photos) {
    std::ofstream out(directory / (photo.name + extension), std::ios::binary);
    out.write(reinterpret_cast<const char*>(photo.bytes.data()),
              static_cast<std::streamsize>(photo.bytes.size()));
    if (!out) {
      std::cerr << "cannot write " << photo.name << '\n';
      return 1;
    }
  }
  std::cout << photos.size() << " seeds written to " << directory << '\n';
  return 0;
}
