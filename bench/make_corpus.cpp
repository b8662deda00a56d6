// SPDX-License-Identifier: MIT
// Writes a corpus of camera-like photos for the import benchmarks.
//
//   make_corpus [--count N] [--size BYTES[K|M]] [--seed S] [--no-thumbnails]
//               [--heif | --heif-thumbnails] [--no-gps] [--start UNIX_SECONDS] FOLDER
//
// Defaults: 1000 photos of 4M (4 MiB), each with a thumbnail. The same arguments always give
// the same bytes. --heif writes the same trip as HEIC files (no thumbnail in them), with the
// same positions and capture times as the JPEG files of the same seed. --heif-thumbnails
// writes them as libheif encodes a phone's photo, a 320-pixel HEVC thumbnail image included
// (a few minutes for 1000 photos: each is encoded). --no-gps leaves the GPS IFD out, as a
// camera without GPS writes, and --start moves the trip's capture times so that the first is
// at that instant (its UTC text taken as the camera's clock): the photos a track log places.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/corpus_photo.h"

namespace {

std::size_t ParseSize(std::string_view text) {
  std::size_t unit = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) unit = 1024;
  if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) unit = 1024 * 1024;
  if (unit != 1) text.remove_suffix(1);
  const std::string digits(text);
  char* end = nullptr;
  const double value = std::strtod(digits.c_str(), &end);
  if (digits.empty() || *end != '\0' || value < 0) {
    throw std::invalid_argument("not a size: " + digits);
  }
  return static_cast<std::size_t>(value * static_cast<double>(unit));
}

// A capture time's text as seconds, reading it as UTC; and back.
std::int64_t SecondsOf(const std::string& taken) {
  std::tm parts{};
  if (std::sscanf(taken.c_str(), "%d:%d:%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
    throw std::invalid_argument("not a capture time: " + taken);
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<std::int64_t>(timegm(&parts));
}

std::string TextOf(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &parts);
  return text;
}

void MoveTrip(std::vector<velquist::bench::CorpusPhotoSpec>& photos, std::int64_t start) {
  const std::int64_t shift = start - SecondsOf(photos.front().taken);
  for (auto& photo : photos) photo.taken = TextOf(SecondsOf(photo.taken) + shift);
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_corpus [--count N] [--size BYTES[K|M]] [--seed S] [--no-thumbnails] "
               "[--heif | --heif-thumbnails] [--no-gps] [--start UNIX_SECONDS] FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 1000;
  std::size_t size = 4 * 1024 * 1024;
  std::uint64_t seed = 2023;
  bool thumbnails = true;
  auto container = velquist::bench::Container::Jpeg;
  bool gps = true;
  std::optional<std::int64_t> start;
  std::string folder;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      const bool hasValue = i + 1 < argc;
      if (arg == "--count" && hasValue) {
        count = ParseSize(argv[++i]);
      } else if (arg == "--size" && hasValue) {
        size = ParseSize(argv[++i]);
      } else if (arg == "--seed" && hasValue) {
        seed = std::strtoull(argv[++i], nullptr, 10);
      } else if (arg == "--no-thumbnails") {
        thumbnails = false;
      } else if (arg == "--heif") {
        container = velquist::bench::Container::Heic;
      } else if (arg == "--no-gps") {
        gps = false;
      } else if (arg == "--start" && hasValue) {
        start = std::strtoll(argv[++i], nullptr, 10);
      } else if (arg == "--heif-thumbnails") {
        container = velquist::bench::Container::HeicWithThumbnail;
      } else if (!arg.starts_with("-") && folder.empty()) {
        folder = arg;
      } else {
        return Usage();
      }
    }
    if (folder.empty()) return Usage();

    auto photos = velquist::bench::PlanTrip(count, size, seed);
    for (auto& photo : photos) {
      photo.thumbnail = thumbnails;
      photo.container = container;
      photo.gps = gps;
    }
    if (start && !photos.empty()) MoveTrip(photos, *start);
    velquist::bench::WriteCorpus(folder, photos);
    std::printf("%zu photos of %zu bytes in %s\n", photos.size(), size, folder.c_str());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_corpus: %s\n", error.what());
    return 1;
  }
}
