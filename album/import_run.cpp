// SPDX-License-Identifier: MIT
#include "album/import_run.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "album/album_page.h"
#include "album/coordinates.h"
#include "album/photo_file.h"
#include "album/photo_reader.h"
#include "album/photo_table.h"
#include "platform/paths.h"
#include "platform/read_ahead.h"

namespace velquist {
namespace {

constexpr char DialogTitle[] = "Open photos files:";
constexpr char DialogFilter[] =
    "Photos(*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif)"
    "|*.jpg;*.jpeg;*.raw;*.tiff;*.tif;*.heic;*.heif;*.hif;*.avif";
constexpr int DialogFilterIndex = 1;

constexpr std::size_t HeaderRuleLength = 64;

void LogReaderOutcome(ImportHost& host, int code, const PhotoTexts& texts) {
  switch (code) {
    case PhotoReadOk:
      host.AppendLog("latitude=" + texts.latitudeText + ", longitude=" + texts.longitudeText +
                     ", OriginalDateTime=" + texts.captureTimeText);
      break;
    case PhotoOpenFailed:
      host.AppendLog("Open file failed. failed code=" + std::to_string(code));
      break;
    case PhotoReadFailed:
      host.AppendLog("Read file failed. failed code=" + std::to_string(code));
      break;
    case PhotoParseFailed:
      host.AppendLog("Parsing exif failed. failed code=" + std::to_string(code));
      break;
    default:
      break;
  }
}

// Only a photo whose two texts are both exactly "0" carries no position: a photo on the
// equator or the prime meridian still has the other coordinate.
bool HasPosition(const PhotoTexts& texts) {
  return texts.latitudeText != "0" || texts.longitudeText != "0";
}

}  // namespace

ImportOutcome ImportRun(ImportHost& host, const std::filesystem::path& templatePath,
                        const ReadAheadSettings& readAhead) {
  const OpenDialogSettings settings{DialogTitle, DialogFilter, DialogFilterIndex};
  host.ClearLog();
  std::vector<std::filesystem::path> picked;
  if (!host.PickFiles(settings, picked)) return ImportOutcome::Cancelled;

  host.AppendLog("Beginning to parse exif information of photos...");
  host.AppendLog(std::string(HeaderRuleLength, '-'));
  host.FlushLog();
  host.AppendLog("");

  if (picked.size() > MaxPhotoFiles) {
    host.ShowMessage("You select too many files! The max files count is " +
                     std::to_string(MaxPhotoFiles) + ".");
    return ImportOutcome::TooManyFiles;
  }

  // Reading a photo waits on the device, and keeping its thumbnail costs fresh memory: both
  // are done ahead, on reader threads, and only the log and the table stay here, in the
  // picked order. The pool outlives the photos read ahead, whose files go back to it.
  struct ReadPhoto {
    int code = PhotoOpenFailed;
    PhotoTexts texts;
    std::string_view thumbnail;
  };
  PhotoThumbnails.Clear();
  PhotoFilePool files;
  ReadAhead<ReadPhoto> read(
      picked.size(), readAhead.depth, readAhead.threads, [&](std::size_t index) {
        if (readAhead.beforeOpen) readAhead.beforeOpen(index);
        ReadPhoto photo;
        photo.code = PhotoReader(picked[index], photo.texts, files, readAhead.photo);
        // The reader's own copy goes at once, so the next photo's
        // thumbnail reuses its memory.
        photo.thumbnail = PhotoThumbnails.Keep(photo.texts.thumbnail);
        std::string().swap(photo.texts.thumbnail);
        return photo;
      });

  std::size_t count = 0;
  std::filesystem::path albumPath;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    host.PhotoStarted(i, picked.size());
    const std::filesystem::path& photoPath = picked[i];
    // The last component by this system's own rules: on Linux a colon or a backslash is an
    // ordinary character of a name.
    // The table keeps the name's own bytes, so the page links to exactly this file even when
    // the name is not UTF-8; the log shows it as readable text.
    const std::string fileName = PathBytes(photoPath.filename());
    host.AppendLog("file_" + std::to_string(i + 1) + ": " + PathText(photoPath.filename()));
    host.FlushLog();
    // The first pick fixes the page's folder even when that photo fails or is rejected.
    if (i == 0) albumPath = photoPath.parent_path() / AlbumFileName;

    auto [code, texts, thumbnail] = read.Take(i);
    LogReaderOutcome(host, code, texts);
    if (code == PhotoReadOk) {
      if (HasPosition(texts)) {
        host.AppendLog("Added OK!");
        PhotoEntry& entry = PhotoTable[count];
        entry.fileName = fileName;
        entry.captureTime = texts.captureTimeText;
        entry.latitude = texts.latitudeText;
        entry.latitudeShort = ShortCoordinateText(texts.latitudeText);
        entry.longitude = texts.longitudeText;
        entry.longitudeShort = ShortCoordinateText(texts.longitudeText);
        entry.thumbnail = thumbnail;
        entry.orientation = texts.orientation;
        entry.directionDegrees = texts.directionDegrees;
        entry.directionNorth = texts.directionNorth;
        ++count;
      } else {
        host.AppendLog("No latitude and lonitude information found! Not added.");
      }
    }
    host.AppendLog("");
  }

  SortByCaptureTime(PhotoTable, count);
  if (count > 0) SpreadCoincidentPositions(PhotoTable, count);
  const bool written = WriteAlbumPage(PhotoTable, count, albumPath, templatePath, host);
  return written ? ImportOutcome::PageWritten : ImportOutcome::NoPhotoAccepted;
}

}  // namespace velquist
