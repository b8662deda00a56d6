// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_IMPORT_RUN_H
#define VELQUIST_ALBUM_IMPORT_RUN_H

#include <filesystem>

#include "album/import_host.h"

namespace velquist {

enum class ImportOutcome { Cancelled, TooManyFiles, NoPhotoAccepted, PageWritten };

// One Add Photos run: asks the host for files, reads and logs each, keeps the photos with a
// position in PhotoTable, orders and spreads them, and writes the album page from the
// template. Errors of the template or the page (FileError) and of number texts
// (ConvertError) are not caught here.
ImportOutcome ImportRun(ImportHost& host, const std::filesystem::path& templatePath);

}  // namespace velquist

#endif  // VELQUIST_ALBUM_IMPORT_RUN_H
