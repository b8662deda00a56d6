// SPDX-License-Identifier: MIT
// A KMZ: a zip whose first .kml entry is the track. minizip reads the zip through the track
// input (so the file is read through platform/ like every other), and the entry inflates in
// chunks straight into the XML reader. An entry that would inflate past 1 GiB, or to more than
// 1000 times its packed size, is refused before a byte of it is inflated: the sizes the zip
// declares bound what minizip inflates, and its CRC check at the end holds them to the truth.
#include <unzip.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "album/track_reading.h"

namespace velquist {

namespace {

constexpr std::uint64_t LargestEntry = std::uint64_t{1} << 30;
constexpr std::uint64_t LargestRatio = 1000;
// Longer than any entry name a KMZ holds; a longer one is read cut, and so not taken as .kml.
constexpr std::size_t LongestName = 1024;

// The zip file as minizip's file functions see it: a cursor over the track input.
struct ZipCursor {
  TrackInput* input = nullptr;
  std::uint64_t position = 0;
  std::string problem;
};

voidpf ZCALLBACK OpenZip(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadZip(voidpf, voidpf stream, void* into, uLong size) {
  auto& cursor = *static_cast<ZipCursor*>(stream);
  const std::size_t count =
      cursor.input->ReadAt(cursor.position, size, static_cast<std::uint8_t*>(into), cursor.problem);
  cursor.position += count;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteZip(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK TellZip(voidpf, voidpf stream) {
  return static_cast<ZipCursor*>(stream)->position;
}

long ZCALLBACK SeekZip(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& cursor = *static_cast<ZipCursor*>(stream);
  const std::uint64_t size = cursor.input->Size();
  std::uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = cursor.position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = size;
      break;
    default:
      return -1;
  }
  if (offset > size || base > size - offset) return -1;
  cursor.position = base + offset;
  return 0;
}

int ZCALLBACK CloseZip(voidpf, voidpf) { return 0; }

int ZCALLBACK ZipError(voidpf, voidpf stream) {
  return static_cast<ZipCursor*>(stream)->problem.empty() ? 0 : 1;
}

struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};

bool EndsWithKml(std::string_view name) {
  if (name.size() < 4 || name.back() == '/') return false;
  std::string suffix(name.substr(name.size() - 4));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return suffix == ".kml";
}

// The open entry, inflated as it is read.
class EntryStream final : public ByteStream {
 public:
  explicit EntryStream(unzFile zip) : zip_(zip) {}
  std::size_t Read(std::uint8_t* into, std::size_t length, std::string& problem) override {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(length, 1u << 20));
    const int count = unzReadCurrentFile(zip_, into, chunk);
    if (count < 0) {
      problem = "the KML inside it is damaged (zip error " + std::to_string(count) + ")";
      return 0;
    }
    return static_cast<std::size_t>(count);
  }

 private:
  unzFile zip_;
};

}  // namespace

std::string ReadZippedTrack(TrackInput& input, TrackBuilder& builder) {
  ZipCursor cursor;
  cursor.input = &input;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &OpenZip;
  functions.zread_file = &ReadZip;
  functions.zwrite_file = &WriteZip;
  functions.ztell64_file = &TellZip;
  functions.zseek64_file = &SeekZip;
  functions.zclose_file = &CloseZip;
  functions.zerror_file = &ZipError;
  functions.opaque = &cursor;
  std::unique_ptr<void, ZipCloser> zip(unzOpen2_64("track.kmz", &functions));
  if (!cursor.problem.empty()) return cursor.problem;
  if (!zip) return "a zip file whose directory cannot be read";

  unz_file_info64 info{};
  char name[LongestName + 1];
  bool found = false;
  for (int status = unzGoToFirstFile(zip.get()); status == UNZ_OK;
       status = unzGoToNextFile(zip.get())) {
    if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      break;
    }
    name[LongestName] = '\0';
    if (EndsWithKml(name)) {
      found = true;
      break;
    }
  }
  if (!cursor.problem.empty()) return cursor.problem;
  if (!found) return "a zip file with no .kml file in it";
  if (info.flag & 1) return "the KML inside it is encrypted";
  if (info.uncompressed_size > LargestEntry) return "the KML inside it would inflate past 1 GiB";
  if (info.uncompressed_size > info.compressed_size * LargestRatio) {
    return "the KML inside it would inflate to more than 1000 times its packed size";
  }
  if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
    return cursor.problem.empty() ? "the KML inside it cannot be read" : cursor.problem;
  }
  EntryStream entry(zip.get());
  std::string problem = ReadXmlTrack(entry, builder);
  const int closed = unzCloseCurrentFile(zip.get());
  if (!cursor.problem.empty()) return cursor.problem;
  if (!problem.empty()) return problem;
  if (closed == UNZ_CRCERROR) return "the KML inside it fails its CRC check";
  if (closed != UNZ_OK) return "the KML inside it is damaged";
  return {};
}

}  // namespace velquist
