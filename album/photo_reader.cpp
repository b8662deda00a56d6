// SPDX-License-Identifier: MIT
#include "album/photo_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "album/photo_file.h"
#include "base/number_text.h"
#include "exif/exif.h"
#include "platform/heif_thumbnail.h"

namespace velquist {
namespace {

// The decoder's reads go through the photo file's buffers, which already hold the head with
// the boxes.
class PhotoFileBytes final : public HeifBytes {
 public:
  explicit PhotoFileBytes(PhotoFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  bool Read(std::uint64_t offset, std::size_t length, std::uint8_t* into) override {
    const std::uint8_t* bytes = file_.Bytes(offset, length);
    if (bytes == nullptr) return false;
    std::memcpy(into, bytes, length);
    return true;
  }

 private:
  PhotoFile& file_;
};

constexpr std::uint16_t Upright = 1;
constexpr std::uint16_t LastOrientation = 8;

std::uint16_t ThumbnailOrientation(const ExifInfo& info, bool heif) {
  if (heif || info.orientation < Upright || info.orientation > LastOrientation) return Upright;
  return info.orientation;
}

// EXIF gives GPSImgDirectionRef "T" as the default.
char DirectionNorth(char reference) {
  if (reference == 'T' || reference == 'M') return reference;
  return reference == '?' ? 'T' : 0;
}

}  // namespace

int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts, PhotoFilePool& files,
                const PhotoReadSettings& settings) {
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
  if (readFailed || status != ExifOk) {
    files.Give(std::move(file));
    return readFailed ? PhotoReadFailed : PhotoParseFailed;
  }
  // A thumbnail image made into a JPEG is what browsers show; the EXIF block's own stays the
  // one of a HEIF photo without such an image, or whose image cannot be had.
  const bool heif = IsHeifPhoto(*file);
  if (settings.heifThumbnails && heif) {
    PhotoFileBytes bytes(*file);
    std::string jpeg;
    if (HeifThumbnailJpeg(bytes, jpeg) == HeifThumbnailStatus::Ok) info.thumbnail.swap(jpeg);
  }
  files.Give(std::move(file));
  texts.latitudeText = FloatToText(info.gpsLatitude);
  texts.longitudeText = FloatToText(info.gpsLongitude);
  const std::string& taken = info.dateTimeOriginal;
  texts.captureTimeText = taken.substr(0, taken.find('\0'));
  texts.thumbnail = std::move(info.thumbnail);
  texts.orientation = ThumbnailOrientation(info, heif);
  const char north = DirectionNorth(info.gpsImgDirectionRef);
  if (info.gpsImgDirection && north != 0) {
    texts.directionDegrees = FloatToText(*info.gpsImgDirection);
    texts.directionNorth = north;
  } else {
    texts.directionDegrees.clear();
    texts.directionNorth = 0;
  }
  return PhotoReadOk;
}

int PhotoReader(const std::filesystem::path& path, PhotoTexts& texts,
                const PhotoReadSettings& settings) {
  PhotoFilePool files;
  return PhotoReader(path, texts, files, settings);
}

}  // namespace velquist
