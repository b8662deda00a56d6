// SPDX-License-Identifier: MIT
// Writes the sample photos of examples/: small real pictures drawn by ImageMagick, each given
// an EXIF block by the fixture writer. Together they make a day's walk: photos in another
// order by name than by capture time, three taken at the same spot, one in big-endian byte
// order, one without a position, which the album leaves out, and one saved as a phone saves
// it, HEIC with a thumbnail image, which heif-enc encodes keeping the EXIF block as its item.
//
// Usage: make_examples CONVERT HEIF_ENC OUT_DIR
//   (CONVERT: ImageMagick's convert program; HEIF_ENC: heif-enc of libheif-examples)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/exif_builder.h"
#include "tests/support/sample_photos.h"

extern char** environ;

namespace velquist::testing {
namespace {

struct Example {
  const char* file;
  const char* title;
  const char* sky;      // ImageMagick gradient, top to bottom
  const char* drawing;  // ImageMagick -draw primitives
  const char* ink;      // colour of the drawing
  bool hasPosition;
  double latitude;
  double longitude;
  const char* captureTime;
  ByteOrder order;
  bool heic = false;  // encoded by heif-enc, with a thumbnail image as phones store one
};

constexpr char CastleHill[] =
    "polygon 0,480 90,330 200,370 330,250 420,300 520,230 640,290 640,480";

const Example Examples[] = {
    {"riverside-square.jpg", "Riverside square", "#9fd3f0-#f6e3b4",
     "rectangle 0,380 640,480 arc 220,200 420,400 180,360", "#3d7ea6", true, 38.70775, -9.13652,
     "2023:05:14 09:12:05", ByteOrder::Little},
    {"santa-justa-lift.jpg", "Santa Justa lift", "#c9d6ff-#e2e2e2",
     "rectangle 270,120 370,480 rectangle 250,100 390,140", "#4a4e69", true, 38.71211, -9.13939,
     "2023:05:14 10:03:40", ByteOrder::Big},
    {"castle-view-1.jpg", "Castle view 1", "#ffecd2-#fcb69f", CastleHill, "#6d4c41", true,
     38.713905, -9.133453, "2023:05:14 11:25:12", ByteOrder::Little},
    {"castle-view-2.jpg", "Castle view 2", "#fddb92-#d1fdff", CastleHill, "#5d6d3a", true,
     38.713905, -9.133453, "2023:05:14 11:25:48", ByteOrder::Little},
    {"castle-view-3.jpg", "Castle view 3", "#a1c4fd-#c2e9fb", CastleHill, "#37474f", true,
     38.713905, -9.133453, "2023:05:14 11:26:30", ByteOrder::Little},
    {"alfama-viewpoint.jpg", "Alfama viewpoint", "#ffd3a5-#fd6585",
     "polygon 0,480 0,330 80,280 160,330 160,300 250,240 340,300 340,280 430,220 520,280 "
     "640,240 640,480",
     "#b5523b", true, 38.71168, -9.13033, "2023:05:14 12:10:30", ByteOrder::Little},
    {"lunch-no-position.jpg", "Lunch", "#fbe7c6-#f7c59f", "circle 320,300 320,420", "#ffffff",
     false, 0, 0, "2023:05:14 13:05:00", ByteOrder::Little},
    {"belem-tower.jpg", "Belem tower", "#a1c4fd-#e0f7fa",
     "rectangle 0,400 640,480 rectangle 280,170 360,410 rectangle 260,150 380,190", "#8d7b68", true,
     38.69157, -9.21598, "2023:05:14 16:40:00", ByteOrder::Little},
    {"tram-28.heic", "Tram 28", "#b3e5fc-#fff8e1",
     "rectangle 0,420 640,480 fill #f2b705 roundrectangle 120,220 520,400 24,24 "
     "fill #e0f2f1 rectangle 155,250 245,320 rectangle 275,250 365,320 rectangle 395,250 485,320 "
     "fill #37474f circle 190,405 190,425 circle 450,405 450,425 line 320,220 300,150",
     "#78909c", true, 38.71172, -9.13041, "2023:05:14 14:20:15", ByteOrder::Little, true},
};

// heif-enc's thumbnail box: the size a phone's own thumbnail has.
constexpr char kHeicThumbnailBox[] = "320";

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ExifBlockSpec ExifOf(const Example& example) {
  return SampleExif(example.hasPosition, example.latitude, example.longitude, example.captureTime,
                    example.order);
}

int Main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Usage: make_examples CONVERT HEIF_ENC OUT_DIR\n";
    return 2;
  }
  const std::string convert = argv[1];
  const std::string heifEnc = argv[2];
  const std::filesystem::path out = argv[3];
  std::filesystem::create_directories(out);
  const std::filesystem::path picture = out / ".picture.jpg";
  for (const Example& example : Examples) {
    // clang-format off
    const std::vector<std::string> arguments = {
        convert, "-size", "640x480", std::string("gradient:") + example.sky,
        "-fill", example.ink, "-draw", example.drawing,
        "-fill", "#263238", "-pointsize", "40", "-gravity", "northwest",
        "-annotate", "+28+24", example.title,
        "-strip", "-quality", "80", picture.string()};
    // clang-format on
    if (!RunProgram(arguments)) {
      std::cerr << "make_examples: " << convert << " failed for " << example.file << "\n";
      return 1;
    }
    const Bytes photo = InsertExif(ReadFile(picture), ExifOf(example));
    const std::filesystem::path written = example.heic ? picture : out / example.file;
    std::ofstream(written, std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()),
               static_cast<std::streamsize>(photo.size()));
    if (example.heic && !RunProgram({heifEnc, "-q", "50", "-t", kHeicThumbnailBox, "-o",
                                     (out / example.file).string(), picture.string()})) {
      std::cerr << "make_examples: " << heifEnc << " failed for " << example.file << "\n";
      return 1;
    }
    std::cout << example.file << " " << std::filesystem::file_size(out / example.file)
              << " bytes\n";
  }
  std::filesystem::remove(picture);
  return 0;
}

}  // namespace
}  // namespace velquist::testing

int main(int argc, char** argv) { return velquist::testing::Main(argc, argv); }
