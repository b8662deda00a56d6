// SPDX-License-Identifier: MIT
// The HEIF container (HEVC and AV1 coded stills alike): an ISO base media file whose `meta`
// box lists the file's items, one of them the EXIF block. This finds that item and the TIFF
// header in it; what lies inside the block is exif.cpp's.
//
//   ftyp | meta: hdlr pitm iinf(infe...) iref(cdsc...) iloc idat iprp | mdat: items' bytes
//
// Every box starts with its size, counting the header, and its type; integers are big-endian:
//
//   0        4        8                   16
//   +--------+--------+-------------------+
//   |  size  |  type  | 64-bit size       |  payload...
//   +--------+--------+-------------------+
//                       only when size is 1; size 0: the box runs to the end of what holds it
//
// A "full" box's payload begins with a version byte and 3 bytes of flags; the version chooses
// the widths of the fields after it.
#ifndef VELQUIST_EXIF_HEIF_H
#define VELQUIST_EXIF_HEIF_H

#include <cstdint>
#include <vector>

#include "exif/byte_view.h"
#include "exif/exif.h"

namespace velquist::exif_detail {

// True when the stream begins with an ftyp box that names, as its major brand or among its
// first compatible brands, a brand of HEIF or AVIF stills or sequences. A stream that begins
// with a JPEG start marker is never taken for one.
bool IsHeif(StreamBytes& source, std::uint64_t length);

// The most bytes an Exif item made of several extents may take when they are copied into one
// block. The EXIF block of a photo holds a few tens of kilobytes with its thumbnail.
inline constexpr std::uint64_t kLargestGatheredItem = 16 * 1024 * 1024;

// Where the EXIF block of a HEIF stream lies.
struct HeifExif {
  // ExifOk; ExifNoExifBlock when the file has no meta box or no Exif item; ExifMalformed when
  // a box or the item cannot be read as its layout says, the source failed, or the item's
  // extents would take more than kLargestGatheredItem together (the source is then told that
  // memory ran out).
  ExifStatus status = ExifOk;
  // An item of several extents, copied into one block after kTiffBase bytes of room; empty
  // when the item is one extent, read in place in the stream.
  std::vector<std::uint8_t> gathered;
  // The TIFF header and the end of the item: stream offsets, or offsets in `gathered`. The
  // header lies at kTiffBase or later, and the block from kTiffBase bytes before it to the
  // end of the item fits a 32-bit length.
  std::uint64_t tiffHeader = 0;
  std::uint64_t end = 0;
};

// Finds the Exif item that a `cdsc` reference links to the primary item, else the first Exif
// item, reads where its extents lie, and finds the TIFF header in it. Only the boxes up to
// the item's bytes are read, never the image data.
HeifExif FindHeifExif(StreamBytes& source, std::uint64_t length);

}  // namespace velquist::exif_detail

#endif  // VELQUIST_EXIF_HEIF_H
