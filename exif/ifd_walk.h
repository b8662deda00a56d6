// SPDX-License-Identifier: MIT
// The directory walks over IFD0, the EXIF sub-IFD and the GPS IFD.
#ifndef VELQUIST_EXIF_IFD_WALK_H
#define VELQUIST_EXIF_IFD_WALK_H

#include <cstdint>
#include <optional>

#include "exif/byte_view.h"
#include "exif/exif.h"

namespace velquist::exif_detail {

// Each returns ExifOk, or ExifMalformed when the directory's entry table and link do not fit
// the block or the view failed. IFD0's entry count is known to lie inside the block; a
// sub-IFD whose first 4 bytes leave the block counts as absent.
ExifStatus WalkIfd0(BlockView& view, bool littleEndian, std::uint64_t ifd, ExifInfo& info,
                    Ifd0Links& links);
ExifStatus WalkExifIfd(BlockView& view, bool littleEndian, std::optional<std::uint64_t> ifd,
                       ExifInfo& info);
ExifStatus WalkGpsIfd(BlockView& view, bool littleEndian, std::optional<std::uint64_t> ifd,
                      ExifInfo& info);

// IFD1 and the thumbnail it points to. Nothing here fails the parse: a directory or a
// thumbnail that does not fit, or bytes that are not a JPEG stream, leave no thumbnail.
void ReadThumbnail(BlockView& view, bool littleEndian, std::optional<std::uint64_t> ifd1,
                   ExifInfo& info);

}  // namespace velquist::exif_detail

#endif  // VELQUIST_EXIF_IFD_WALK_H
