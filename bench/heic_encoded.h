// SPDX-License-Identifier: MIT
// HEIC photos encoded by libheif, as a phone writes them: a coded image, a thumbnail image of
// 320 pixels that describes it, and the Exif item. For the benchmark of the thumbnails' decoding,
// which needs real HEVC in the thumbnail item.
#ifndef VELQUIST_BENCH_HEIC_ENCODED_H
#define VELQUIST_BENCH_HEIC_ENCODED_H

#include <cstddef>
#include <cstdint>

#include "tests/support/exif_builder.h"

namespace velquist::bench {

// The photo's bytes: libheif's file (a small coded image of a picture painted from `seed`, a
// 320x240 thumbnail image of it, and `exifBlock`, built by BuildExifBlock, as the Exif item),
// then a `free` box that brings it to `size`, standing for the bytes of a full-size image that
// the album never reads.
testing::Bytes EncodeHeicWithThumbnail(const testing::Bytes& exifBlock, std::size_t size,
                                       std::uint64_t seed);

}  // namespace velquist::bench

#endif  // VELQUIST_BENCH_HEIC_ENCODED_H
