// SPDX-License-Identifier: MIT
// Writes the sample photos of examples/: small real pictures drawn by ImageMagick, each given
// an EXIF block by the fixture writer. Together they make a day's walk: photos in another
// order by name than by capture time, three taken at the same spot, one in big-endian byte
// order, one saved as a phone saves it, HEIC with a thumbnail image, which heif-enc encodes
// keeping the EXIF block as its item, and three without a position, as a camera without GPS
// takes them: the album leaves them out, unless the walk's track (track/walk.gpx, the phone's
// log of the same day, in a folder of its own so that the folder of photos alone gives the
// album without it) places them by their time.
//
// Usage: make_examples CONVERT HEIF_ENC OUT_DIR (and OUT_DIR/track/walk.gpx)
//   (CONVERT: ImageMagick's convert program; HEIF_ENC: heif-enc of libheif-examples)
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <locale>
#include <sstream>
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
  // Where it was taken: in the photo's GPS block, or, without one, where the walk's track
  // passes at its time.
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
    {"tile-shop.jpg", "Tile shop", "#e0f7fa-#b2ebf2",
     "rectangle 80,140 560,440 fill #1565c0 rectangle 120,180 220,280 rectangle 260,180 360,280 "
     "rectangle 400,180 500,280 rectangle 120,320 220,420 rectangle 260,320 360,420 "
     "rectangle 400,320 500,420",
     "#fafafa", false, 38.70990, -9.13360, "2023:05:14 10:40:00", ByteOrder::Little},
    {"stairs-to-alfama.jpg", "Stairs to Alfama", "#fff3e0-#ffe0b2",
     "polygon 0,480 0,400 120,400 120,330 240,330 240,260 360,260 360,190 480,190 480,120 "
     "640,120 640,480",
     "#a1887f", false, 38.71270, -9.13110, "2023:05:14 11:50:00", ByteOrder::Little},
    {"lunch-no-position.jpg", "Lunch", "#fbe7c6-#f7c59f", "circle 320,300 320,420", "#ffffff",
     false, 38.71080, -9.13290, "2023:05:14 13:05:00", ByteOrder::Little},
    {"belem-tower.jpg", "Belem tower", "#a1c4fd-#e0f7fa",
     "rectangle 0,400 640,480 rectangle 280,170 360,410 rectangle 260,150 380,190", "#8d7b68", true,
     38.69157, -9.21598, "2023:05:14 16:40:00", ByteOrder::Little},
    {"tram-28.heic", "Tram 28", "#b3e5fc-#fff8e1",
     "rectangle 0,420 640,480 fill #f2b705 roundrectangle 120,220 520,400 24,24 "
     "fill #e0f2f1 rectangle 155,250 245,320 rectangle 275,250 365,320 rectangle 395,250 485,320 "
     "fill #37474f circle 190,405 190,425 circle 450,405 450,425 line 320,220 300,150",
     "#78909c", true, 38.71172, -9.13041, "2023:05:14 14:20:15", ByteOrder::Little, true},
};

// The walk as the phone in a pocket logged it (UTC; the photos' clocks show Lisbon's summer
// time, an hour ahead): where it was at each turn, dwells as two rows at one place. The photos
// without GPS were taken where it passes at their times.
struct Waypoint {
  int hour;
  int minute;
  int second;
  double latitude;
  double longitude;
};

const Waypoint Walk[] = {
    {8, 5, 0, 38.70590, -9.14380},      {8, 12, 5, 38.70775, -9.13652},
    {8, 20, 0, 38.70775, -9.13652},     {8, 40, 0, 38.71040, -9.13780},
    {9, 3, 40, 38.71211, -9.13939},     {9, 15, 0, 38.71211, -9.13939},
    {9, 40, 0, 38.70990, -9.13360},     {10, 5, 0, 38.71200, -9.13250},
    {10, 25, 12, 38.713905, -9.133453}, {10, 27, 0, 38.713905, -9.133453},
    {10, 50, 0, 38.71270, -9.13110},    {11, 10, 30, 38.71168, -9.13033},
    {11, 30, 0, 38.71168, -9.13033},    {11, 50, 0, 38.71100, -9.13180},
    {12, 5, 0, 38.71080, -9.13290},     {13, 0, 0, 38.71080, -9.13290},
    {13, 20, 15, 38.71172, -9.13041},   {13, 30, 0, 38.71172, -9.13041},
    {13, 45, 0, 38.70590, -9.14380},    {14, 30, 0, 38.69700, -9.19000},
    {15, 20, 0, 38.69500, -9.20600},    {15, 40, 0, 38.69157, -9.21598},
    {15, 50, 0, 38.69157, -9.21598},
};

// A fix every 20 seconds along the walk, each a metre or two off the line as a phone's are.
std::string WalkGpx() {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"Velquist examples\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<trk><name>A day's walk in Lisbon</name><trkseg>\n";
  const auto secondsOf = [](const Waypoint& w) { return w.hour * 3600 + w.minute * 60 + w.second; };
  const int first = secondsOf(Walk[0]);
  const int last = secondsOf(Walk[std::size(Walk) - 1]);
  std::size_t leg = 0;
  for (int t = first, k = 0; t <= last; t += 20, ++k) {
    while (leg + 2 < std::size(Walk) && secondsOf(Walk[leg + 1]) <= t) ++leg;
    const Waypoint& a = Walk[leg];
    const Waypoint& b = Walk[leg + 1];
    const double f = static_cast<double>(t - secondsOf(a)) / (secondsOf(b) - secondsOf(a));
    const double latitude =
        a.latitude + (b.latitude - a.latitude) * f + 0.000015 * std::sin(k * 0.7);
    const double longitude =
        a.longitude + (b.longitude - a.longitude) * f + 0.000018 * std::cos(k * 1.3);
    char time[32];
    std::snprintf(time, sizeof time, "2023-05-14T%02d:%02d:%02dZ", t / 3600, t / 60 % 60, t % 60);
    out << std::fixed << std::setprecision(7) << "<trkpt lat=\"" << latitude << "\" lon=\""
        << longitude << "\"><time>" << time << "</time></trkpt>\n";
  }
  out << "</trkseg></trk>\n</gpx>\n";
  return out.str();
}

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
  const std::string gpx = WalkGpx();
  std::filesystem::create_directories(out / "track");
  std::ofstream(out / "track" / "walk.gpx", std::ios::binary)
      .write(gpx.data(), static_cast<std::streamsize>(gpx.size()));
  std::cout << "walk.gpx " << gpx.size() << " bytes\n";
  return 0;
}

}  // namespace
}  // namespace velquist::testing

int main(int argc, char** argv) { return velquist::testing::Main(argc, argv); }
