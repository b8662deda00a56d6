// SPDX-License-Identifier: MIT
// Fuzz entry point of the whole photo path: file bytes -> PhotoReader -> table entry with its
// short texts -> capture-time order -> spreading. As in the import, the reader's file and its
// buffers pass from one photo to the next, so nothing of one photo may show in the next.
//
// An input holds up to eight photos separated by kSeparator. The first byte of each photo
// lays out its file: the rest is written to a memory-backed file, with a hole of
// kHoleBytes[byte & 3] zero bytes at ((byte >> 2) & 31) / 31 of the way through, so that small
// inputs still reach the reader's head, tail and window reads of large files, and cross a
// window's edge. The reader must give exactly what the in-memory parse of the same bytes
// gives. Every accepted photo goes into the table twice, so that the spreading always has
// coinciding positions to move apart.
//
// Seeds: each sample photo with a leading 0 byte, and a few photos joined by kSeparator.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "album/coordinates.h"
#include "album/photo_file.h"
#include "album/photo_reader.h"
#include "album/photo_table.h"
#include "base/number_text.h"
#include "exif/exif.h"

namespace {

using velquist::PhotoEntry;

constexpr std::string_view kSeparator = "--velquist-next-photo--";
constexpr std::size_t kMaxPhotos = 8;
// Past the head and tail together (12 KiB), and past one aligned 64 KiB window. Most holes
// are short because the parse scans a photo without an end marker byte by byte from its end.
constexpr std::size_t kHoleBytes[4] = {0, 5003, 14009, 70001};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "photo_path_fuzzer: %s\n", what);
  std::abort();
}

void Check(bool condition, const char* what) {
  if (!condition) Fail(what);
}

// One file reused for every photo, reached by a path as a picked photo would be.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("photo", MFD_CLOEXEC)) {
    Check(fd_ >= 0, "memfd_create failed");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  const std::string& path() const { return path_; }

  void Write(std::string_view head, std::size_t hole, std::string_view tail) {
    Check(::ftruncate(fd_, 0) == 0, "ftruncate failed");
    WriteAt(head, 0);
    // The hole reads back as zeros without being written.
    Check(::ftruncate(fd_, static_cast<off_t>(head.size() + hole)) == 0, "ftruncate failed");
    WriteAt(tail, head.size() + hole);
  }

 private:
  void WriteAt(std::string_view bytes, std::size_t offset) {
    while (!bytes.empty()) {
      const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
      Check(put > 0, "pwrite failed");
      bytes.remove_prefix(static_cast<std::size_t>(put));
      offset += static_cast<std::size_t>(put);
    }
  }

  int fd_;
  std::string path_;
};

std::vector<std::string_view> SplitPhotos(std::string_view input) {
  std::vector<std::string_view> photos;
  while (photos.size() < kMaxPhotos) {
    // memmem rather than find: the search is the harness's, not worth tracing byte by byte.
    const void* at = ::memmem(input.data(), input.size(), kSeparator.data(), kSeparator.size());
    if (at == nullptr) {
      photos.push_back(input);
      break;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(at) - input.data());
    photos.push_back(input.substr(0, length));
    input.remove_prefix(length + kSeparator.size());
  }
  return photos;
}

// What the reader must return for these bytes, worked out from the parse of the whole file
// in memory.
int ExpectedReaderResult(const std::string& bytes, velquist::PhotoTexts& texts) {
  velquist::ExifInfo info;
  const auto status = velquist::ParseJpegExif(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              static_cast<std::uint32_t>(bytes.size()), info);
  if (status != velquist::ExifOk) return velquist::PhotoParseFailed;
  texts.latitudeText = velquist::FloatToText(info.gpsLatitude);
  texts.longitudeText = velquist::FloatToText(info.gpsLongitude);
  texts.captureTimeText = info.dateTimeOriginal.substr(0, info.dateTimeOriginal.find('\0'));
  texts.thumbnail = info.thumbnail;
  return velquist::PhotoReadOk;
}

// "-ddd.ddddd": what every short text of the table looks like.
bool IsShortText(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point == 0 || text.size() - point != 6) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

void CheckShortText(const std::string& full, const std::string& shortText) {
  Check(IsShortText(shortText), "a short text is not a five-decimal number");
  const double value = velquist::TextToFloat(full);
  const double rounded = velquist::TextToFloat(shortText);
  // Half a unit of the fifth decimal, plus what the double texts themselves may be off by.
  const double slack = 5e-6 * (1 + 1e-9) + 4 * std::abs(value) * 0x1p-52;
  Check(std::abs(rounded - value) <= slack, "a short text is not its coordinate rounded");
}

PhotoEntry EntryFor(std::size_t index, const velquist::PhotoTexts& texts) {
  PhotoEntry entry;
  entry.fileName = "photo-" + std::to_string(index) + ".jpg";
  entry.captureTime = texts.captureTimeText;
  entry.latitude = texts.latitudeText;
  entry.latitudeShort = velquist::ShortCoordinateText(texts.latitudeText);
  entry.longitude = texts.longitudeText;
  entry.longitudeShort = velquist::ShortCoordinateText(texts.longitudeText);
  entry.thumbnail = texts.thumbnail;
  CheckShortText(entry.latitude, entry.latitudeShort);
  CheckShortText(entry.longitude, entry.longitudeShort);
  return entry;
}

void CheckSpreading(const std::vector<PhotoEntry>& before, const std::vector<PhotoEntry>& after) {
  Check(before.size() == after.size(), "the spreading changed the count");
  for (std::size_t i = 0; i < after.size(); ++i) {
    const PhotoEntry& was = before[i];
    const PhotoEntry& is = after[i];
    Check(is.fileName == was.fileName && is.captureTime == was.captureTime &&
              is.latitude == was.latitude && is.longitude == was.longitude &&
              is.thumbnail == was.thumbnail,
          "the spreading changed more than the short texts");
    Check(IsShortText(is.latitudeShort) && IsShortText(is.longitudeShort),
          "the spreading wrote a text that is not a five-decimal number");
    if (i == 0) {
      Check(is.latitudeShort == was.latitudeShort && is.longitudeShort == was.longitudeShort,
            "the spreading moved the first photo");
    }
    const bool moved =
        is.latitudeShort != was.latitudeShort || is.longitudeShort != was.longitudeShort;
    if (moved) {
      // Photos move only north and east, and never far.
      const double north =
          velquist::TextToFloat(is.latitudeShort) - velquist::TextToFloat(was.latitudeShort);
      const double east =
          velquist::TextToFloat(is.longitudeShort) - velquist::TextToFloat(was.longitudeShort);
      Check(north > 0 && east > 0 && north < 0.1 && east < 0.1,
            "the spreading moved a photo the wrong way or too far");
    }
    for (std::size_t j = 0; j < i; ++j) {
      Check(is.latitudeShort != after[j].latitudeShort ||
                is.longitudeShort != after[j].longitudeShort,
            "two photos still share a short position");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  static velquist::PhotoFilePool files;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  std::vector<PhotoEntry> table;
  std::size_t index = 0;
  for (const std::string_view photo : SplitPhotos(input)) {
    ++index;
    if (photo.empty()) continue;
    const auto layout = static_cast<std::uint8_t>(photo.front());
    const std::string_view content = photo.substr(1);
    const std::size_t hole = kHoleBytes[layout & 3u];
    const std::size_t split = content.size() * ((layout >> 2) & 31u) / 31;
    file.Write(content.substr(0, split), hole, content.substr(split));

    // One buffer for every photo: a fresh one each time costs more than the parse.
    static std::string bytes;
    bytes.assign(content.substr(0, split));
    bytes.append(hole, '\0');
    bytes.append(content.substr(split));
    velquist::PhotoTexts expected;
    const int expectedResult = ExpectedReaderResult(bytes, expected);

    velquist::PhotoTexts texts;
    const int result = velquist::PhotoReader(file.path(), texts, files);
    Check(result == expectedResult, "the reader and the in-memory parse disagree");
    if (result != velquist::PhotoReadOk) {
      Check(texts.latitudeText.empty() && texts.longitudeText.empty() &&
                texts.captureTimeText.empty() && texts.thumbnail.empty(),
            "a failed read wrote texts");
      continue;
    }
    Check(texts.latitudeText == expected.latitudeText &&
              texts.longitudeText == expected.longitudeText &&
              texts.captureTimeText == expected.captureTimeText &&
              texts.thumbnail == expected.thumbnail,
          "the reader's texts differ from the in-memory parse");
    // A thumbnail is a whole JPEG stream from the photo's own EXIF block.
    Check(texts.thumbnail.empty() ||
              (texts.thumbnail.size() >= 4 && texts.thumbnail.starts_with("\xFF\xD8") &&
               texts.thumbnail.ends_with("\xFF\xD9") &&
               std::string_view(bytes).find(texts.thumbnail) != std::string_view::npos),
          "a thumbnail that is not a JPEG stream of the photo");
    if (texts.latitudeText != "0" || texts.longitudeText != "0") {
      table.push_back(EntryFor(index, texts));
    }
  }

  // Each photo twice: a second copy always stands on the same place as its first.
  const std::size_t accepted = table.size();
  for (std::size_t i = 0; i < accepted; ++i) table.push_back(table[i]);

  velquist::SortByCaptureTime(table, table.size());
  for (std::size_t i = 1; i < table.size(); ++i) {
    Check(!velquist::CaptureTimeLess(table[i], table[i - 1]), "the table is out of order");
  }
  const std::vector<PhotoEntry> sorted = table;
  velquist::SpreadCoincidentPositions(table, table.size());
  CheckSpreading(sorted, table);
  return 0;
}
