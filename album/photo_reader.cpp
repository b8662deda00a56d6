// SPDX-License-Identifier: MIT
#include "album/photo_reader.h"

#include <memory>
#include <string>
#include <utility>

#include "album/photo_file.h"
#include "base/number_text.h"
#include "exif/exif.h"

namespace velquist {

int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts, PhotoFilePool& files) {
  std::unique_ptr<PhotoFile> file = files.Take();
  const int opened = file->Open(path);
  if (opened != PhotoReadOk) {
    files.Give(std::move(file));
    return opened;
  }
  ExifInfo info;
  const ExifStatus status = ParsePhotoExif(*file, info);
  // A range that could not be read ends the parse with some status; which one says nothing
  // about the photo, so the read failure is what is reported.
  const bool readFailed = file->ReadFailed();
  files.Give(std::move(file));
  if (readFailed) return PhotoReadFailed;
  if (status != ExifOk) return PhotoParseFailed;
  texts.latitudeText = FloatToText(info.gpsLatitude);
  texts.longitudeText = FloatToText(info.gpsLongitude);
  const std::string& taken = info.dateTimeOriginal;
  texts.captureTimeText = taken.substr(0, taken.find('\0'));
  texts.thumbnail = std::move(info.thumbnail);
  return PhotoReadOk;
}

int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts) {
  PhotoFilePool files;
  return PhotoReader(path, texts, files);
}

}  // namespace velquist
