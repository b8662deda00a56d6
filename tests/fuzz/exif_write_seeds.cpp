// SPDX-License-Identifier: MIT
// Writes the EXIF reader's test photos, one file each, as seeds for its fuzzer:
//   exif_write_seeds <directory>
// The committed corpus is these files after minimisation (libFuzzer -merge=1).
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/exif/exif_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: exif_write_seeds <directory>\n";
    return 2;
  }
  const std::filesystem::path directory(argv[1]);
  std::filesystem::create_directories(directory);
  auto photos = velquist::testing::SamplePhotos();
  // A bare block too, for the block parse that the fuzzer runs on such inputs.
  photos.push_back({"bare_block_be", velquist::testing::BuildExifBlock(velquist::testing::FullExif(
                                         velquist::testing::ByteOrder::Big))});
  for (const auto& photo : photos) {
    std::ofstream out(directory / (photo.name + ".jpg"), std::ios::binary);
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
