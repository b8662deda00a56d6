// SPDX-License-Identifier: MIT
// Photos for the benchmarks: JPEG files laid out the way cameras write them (EXIF APP1 with
// IFD0, EXIF sub-IFD, GPS IFD and a thumbnail, optional XMP, quantisation, frame, Huffman and
// scan headers, a pseudo-random scan body of the requested size), and the plan of a trip that
// gives them positions and capture times.
#ifndef VELQUIST_BENCH_CORPUS_PHOTO_H
#define VELQUIST_BENCH_CORPUS_PHOTO_H

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/exif_builder.h"

namespace velquist::bench {

enum class XmpPlace { None, BeforeExif, AfterExif };

// JPEG; or HEIC: ftyp, a meta box with the coded image as the primary item ("hvc1") and the
// Exif item describing it, and an mdat holding both; or HEIC as libheif encodes it, with a
// real thumbnail image besides (slow to make: each photo is encoded).
enum class Container { Jpeg, Heic, HeicWithThumbnail };

struct CorpusPhotoSpec {
  std::size_t size = 4 * 1024 * 1024;  // bytes of the whole file
  double latitude = 0;
  double longitude = 0;
  std::string taken;  // DateTimeOriginal, "YYYY:MM:DD HH:MM:SS"
  std::string make;
  std::string model;
  testing::ByteOrder order = testing::ByteOrder::Little;
  XmpPlace xmp = XmpPlace::None;  // JPEG only
  // IFD1 with a 6.6 KB JPEG, as cameras and phones write; without it the EXIF block ends
  // after IFD0's chain (a photo saved by an editor that dropped the thumbnail). A HEIC
  // photo's Exif item never has one: its thumbnail is an item of its own.
  bool thumbnail = true;
  Container container = Container::Jpeg;
  // Without it the block has no GPS IFD, as a camera without GPS writes it: the photos that a
  // track log places.
  bool gps = true;
  std::uint64_t seed = 1;  // of the scan body and the maker note
};

// The photo's bytes; exactly desc.size long unless its headers alone are longer.
testing::Bytes BuildCorpusPhoto(const CorpusPhotoSpec& desc);

// `count` photos of one trip: a route of stops, several photos within a few metres of each
// stop, bursts that share a position and a second, capture times never going backwards, two
// cameras with opposite byte orders, XMP in about one photo of four.
std::vector<CorpusPhotoSpec> PlanTrip(std::size_t count, std::size_t photoSize, std::uint64_t seed);

// Writes the photos as IMG_0001.jpg, IMG_0002.jpg, ... (IMG_0001.heic, ... for HEIC) into
// `folder` (created if missing) and returns their paths.
std::vector<std::filesystem::path> WriteCorpus(const std::filesystem::path& folder,
                                               const std::vector<CorpusPhotoSpec>& photos);

}  // namespace velquist::bench

#endif  // VELQUIST_BENCH_CORPUS_PHOTO_H
