// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_ALBUM_PAGE_H
#define VELQUIST_ALBUM_ALBUM_PAGE_H

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "album/import_host.h"
#include "album/photo_table.h"

namespace velquist {

inline constexpr char AlbumFileName[] = "my_album.html";

// Fills the template at `templatePath` with entries 0..count-1 and saves it at `albumPath`,
// logging through `host` and opening the page with it. With count 0 nothing is read or
// written. Errors reading the template or writing the page raise FileError, after the
// 39-hyphen line and before the closing lines; a count beyond the table raises ListIndexError
// before anything is logged. Returns whether a page was written. `trackList` fills
// {velq_track}: the route drawn from the track logs (RouteListText), empty without one;
// {velq_position_sources} says per photo where its position came from ("" its own GPS,
// "track").
bool WriteAlbumPage(std::span<const PhotoEntry> table, std::size_t count,
                    const std::filesystem::path& albumPath,
                    const std::filesystem::path& templatePath, ImportHost& host,
                    std::string_view trackList = {});

}  // namespace velquist

#endif  // VELQUIST_ALBUM_ALBUM_PAGE_H
