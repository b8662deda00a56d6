// SPDX-License-Identifier: MIT
#ifndef VELQUIST_ALBUM_IMPORT_RUN_H
#define VELQUIST_ALBUM_IMPORT_RUN_H

#include <cstddef>
#include <filesystem>
#include <functional>

#include "album/import_host.h"
#include "album/photo_instant.h"
#include "album/photo_reader.h"
#include "album/track_match.h"

namespace velquist {

enum class ImportOutcome { Cancelled, TooManyFiles, NoPhotoAccepted, PageWritten };

// One Add Photos run: asks the host for files, reads and logs each, keeps the photos with a
// position in PhotoTable, orders and spreads them, and writes the album page from the
// template. Errors of the template or the page (FileError) and of number texts
// (ConvertError) are not caught here.
// How far the run reads ahead of the photo it logs. On a card reader or a network share every
// request waits for the device; with reads in flight those waits overlap instead of adding
// up. What the run reports does not depend on it.
struct ReadAheadSettings {
  // Photos opened ahead of the one being logged; 0 reads none ahead. Well beyond the number
  // of threads, so that one slow photo does not hold the others up.
  std::size_t depth = 64;
  // Reader threads: more than the 16 requests in flight that saturate a share here, since a
  // photo takes a read or two more than its head and tail when its EXIF block is large.
  std::size_t threads = 32;
  // Called on a reader thread before photo `index` is opened: a seam for tests, which make
  // the reads finish in a scrambled order with it.
  std::function<void(std::size_t index)> beforeOpen;
  // What each reader thread does with a photo beyond its texts.
  PhotoReadSettings photo;
};

// How photos without a position are placed from the track logs the host names.
struct TrackSettings {
  ClockSettings clock;
  std::int64_t maxGapSeconds = DefaultMaxGapSeconds;
};

// With track logs (ImportHost::TrackFiles) the run reads them and every photo before it logs
// the first photo's block, since a camera's zone may come from a later photo; the host's
// progress still follows the reading. Without any, the log is that of a run before tracks.
ImportOutcome ImportRun(ImportHost& host, const std::filesystem::path& templatePath,
                        const ReadAheadSettings& readAhead = {},
                        const TrackSettings& trackSettings = {});

}  // namespace velquist

#endif  // VELQUIST_ALBUM_IMPORT_RUN_H
