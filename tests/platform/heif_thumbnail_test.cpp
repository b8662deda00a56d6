// SPDX-License-Identifier: MIT
#include "platform/heif_thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_dirs.h"

#ifndef _WIN32
#include <turbojpeg.h>

#include <atomic>
#include <new>

// The largest block asked of operator new since the last reset, the libraries' own included:
// what a crafted file could make the decoder take.
namespace {
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

void* operator new(std::size_t size) {
  std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
  while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Kept out of line: inlined, the compiler would see malloc's blocks freed from a delete.
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

namespace velquist {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Sample(const char* name) {
  std::ifstream in(testing::SourceDir() / "tests" / "exif" / "samples" / name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The photo in memory, with the reads the decoder made, and a point from which reads fail.
class MemoryBytes final : public HeifBytes {
 public:
  explicit MemoryBytes(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool Read(std::uint64_t offset, std::size_t length, std::uint8_t* into) override {
    EXPECT_LE(offset + length, bytes_.size());
    reads.push_back({offset, length});
    if (offset + length > failFrom) return false;
    std::memcpy(into, bytes_.data() + offset, length);
    return true;
  }

  struct Range {
    std::uint64_t offset;
    std::size_t length;
  };
  std::vector<Range> reads;
  std::uint64_t failFrom = UINT64_MAX;

 private:
  Bytes bytes_;
};

HeifThumbnailStatus Thumbnail(Bytes bytes, std::string& jpeg) {
  MemoryBytes source(std::move(bytes));
  return HeifThumbnailJpeg(source, jpeg);
}

// A baseline JPEG: a start marker and a baseline frame header, no progressive one.
bool IsBaselineJpeg(const std::string& jpeg) {
  if (jpeg.size() < 4 || jpeg.compare(0, 2, "\xFF\xD8") != 0) return false;
  return jpeg.find("\xFF\xC0") != std::string::npos && jpeg.find("\xFF\xC2") == std::string::npos;
}

// The four corners' colours of a sample made of four quadrants.
enum Colour { Red, Green, Blue, White, Other };

#ifndef _WIN32
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  Colour At(int x, int y) const {
    const unsigned char* pixel = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
    const auto high = [](unsigned char value) { return value > 190; };
    const auto low = [](unsigned char value) { return value < 65; };
    if (high(pixel[0]) && low(pixel[1]) && low(pixel[2])) return Red;
    if (low(pixel[0]) && high(pixel[1]) && low(pixel[2])) return Green;
    if (low(pixel[0]) && low(pixel[1]) && high(pixel[2])) return Blue;
    if (high(pixel[0]) && high(pixel[1]) && high(pixel[2])) return White;
    return Other;
  }
  // The colours in the middle of each quadrant: top left, top right, bottom left, bottom right.
  std::vector<Colour> Quadrants() const {
    return {At(width / 4, height / 4), At(width * 3 / 4, height / 4), At(width / 4, height * 3 / 4),
            At(width * 3 / 4, height * 3 / 4)};
  }
};

Picture Decode(const std::string& jpeg) {
  Picture picture;
  tjhandle decompressor = tjInitDecompress();
  int subsampling = 0;
  int colourspace = 0;
  auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(jpeg.data()));
  const auto size = static_cast<unsigned long>(jpeg.size());
  if (tjDecompressHeader3(decompressor, data, size, &picture.width, &picture.height, &subsampling,
                          &colourspace) == 0) {
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    if (tjDecompress2(decompressor, data, size, picture.rgb.data(), picture.width, 0,
                      picture.height, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0) {
      picture = Picture{};
    }
  }
  tjDestroy(decompressor);
  return picture;
}

// Each sample's thumbnail image, turned as the file says: its size and its corners. The turned
// samples store 64 x 48 pixels (red, green / blue, white) with a 32 x 24 thumbnail.
TEST(HeifThumbnail, SamplesGiveTheirThumbnailImagesTurnedUpright) {
  const struct {
    const char* file;
    HeifThumbnailStatus status;
    int width;
    int height;
    std::vector<Colour> quadrants;  // none: not checked
  } rows[] = {
      {"with-thumbnail.heic", HeifThumbnailStatus::Ok, 8, 8, {}},
      {"with-thumbnail.avif", HeifThumbnailStatus::Ok, 8, 8, {}},
      // Turned a quarter clockwise: the stored left column becomes the top row.
      {"turned-right.heic", HeifThumbnailStatus::Ok, 24, 32, {Blue, Red, White, Green}},
      {"mirrored.heic", HeifThumbnailStatus::Ok, 32, 24, {Green, Red, White, Blue}},
      {"harbour.heic", HeifThumbnailStatus::NoThumbnail, 0, 0, {}},
      {"harbour-big-endian.avif", HeifThumbnailStatus::NoThumbnail, 0, 0, {}},
      {"no-position.heic", HeifThumbnailStatus::NoThumbnail, 0, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    std::string jpeg = "untouched";
    ASSERT_EQ(Thumbnail(Sample(row.file), jpeg), row.status);
    if (row.status != HeifThumbnailStatus::Ok) {
      EXPECT_EQ(jpeg, "untouched");
      continue;
    }
    EXPECT_TRUE(IsBaselineJpeg(jpeg));
    const Picture picture = Decode(jpeg);
    EXPECT_EQ(picture.width, row.width);
    EXPECT_EQ(picture.height, row.height);
    if (!row.quadrants.empty() && picture.width > 0) {
      EXPECT_EQ(picture.Quadrants(), row.quadrants);
    }
  }
}

// The thumbnail's own coded bytes are the last the decoder reads; damaged, cut off or
// unreadable, they give no thumbnail.
TEST(HeifThumbnail, DamagedThumbnailItemGivesNone) {
  const Bytes sample = Sample("turned-right.heic");
  MemoryBytes clean(sample);
  std::string jpeg;
  ASSERT_EQ(HeifThumbnailJpeg(clean, jpeg), HeifThumbnailStatus::Ok);
  ASSERT_FALSE(clean.reads.empty());
  const MemoryBytes::Range item = clean.reads.back();
  ASSERT_GT(item.length, 16u);
  EXPECT_LT(item.offset + item.length, sample.size() + 1);

  const struct {
    const char* name;
    bool cut;
    bool failRead;
    std::uint8_t fill;
  } rows[] = {
      {"zeroed", false, false, 0x00},
      {"cut off", true, false, 0},
      {"read fails", false, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes damaged = sample;
    if (row.cut) damaged.resize(item.offset + item.length / 2);
    if (!row.cut && !row.failRead) {
      std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(item.offset), item.length,
                  row.fill);
    }
    MemoryBytes source(damaged);
    if (row.failRead) source.failFrom = item.offset;
    std::string out = "untouched";
    EXPECT_NE(HeifThumbnailJpeg(source, out), HeifThumbnailStatus::Ok);
    EXPECT_EQ(out, "untouched");
  }
}

// Sets the size that the ispe property holding `width` x `height` declares.
bool PatchDeclaredSize(Bytes& bytes, std::uint32_t width, std::uint32_t height,
                       std::uint32_t newWidth, std::uint32_t newHeight) {
  const auto big = [](const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           std::uint32_t{at[3]};
  };
  const auto put = [](std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  for (std::size_t i = 0; i + 16 <= bytes.size(); ++i) {
    if (std::memcmp(&bytes[i], "ispe", 4) != 0) continue;
    std::uint8_t* size = &bytes[i + 8];
    if (big(size) == width && big(size + 4) == height) {
      put(size, newWidth);
      put(size + 4, newHeight);
      return true;
    }
  }
  return false;
}

// A thumbnail that declares more than the largest side is refused before it is decoded (libheif
// itself refuses some sizes as the file is read).
TEST(HeifThumbnail, ThumbnailDeclaringTooManyPixelsIsRefused) {
  const struct {
    std::uint32_t width;
    std::uint32_t height;
    bool toldTooLarge;
  } rows[] = {
      {kLargestHeifThumbnailSide + 1, 8, true},
      {8, kLargestHeifThumbnailSide + 1, true},
      {65535, 8, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    Bytes bytes = Sample("with-thumbnail.heic");
    ASSERT_TRUE(PatchDeclaredSize(bytes, 8, 8, row.width, row.height));
    std::string jpeg;
    const HeifThumbnailStatus status = Thumbnail(bytes, jpeg);
    EXPECT_NE(status, HeifThumbnailStatus::Ok);
    if (row.toldTooLarge) {
      EXPECT_EQ(status, HeifThumbnailStatus::TooLarge);
    }
    EXPECT_EQ(jpeg, "");
  }
}
// heif-enc wraps each image in a grid of one tile, described in idat (version, flags, rows - 1,
// columns - 1, 16-bit width and height); the thumbnail's description is the second. A grid
// much larger than the 8 x 8 its item declares must be refused before its pixels are
// allocated: libheif sizes the grid by the description.
TEST(HeifThumbnail, GridLargerThanItsItemDeclaresIsRefused) {
  const struct {
    std::uint16_t width;
    std::uint16_t height;
  } rows[] = {
      {kLargestHeifThumbnailSide + 1, 8}, {8, kLargestHeifThumbnailSide + 1}, {26482, 26991}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
    Bytes bytes = Sample("with-thumbnail.heic");
    const auto idat =
        std::search(bytes.begin(), bytes.end(), std::begin("idat"), std::begin("idat") + 4);
    ASSERT_NE(idat, bytes.end());
    const std::size_t thumbnailGrid = static_cast<std::size_t>(idat - bytes.begin()) + 4 + 8;
    ASSERT_LE(thumbnailGrid + 8, bytes.size());
    ASSERT_EQ(bytes[thumbnailGrid + 4], 0);
    ASSERT_EQ(bytes[thumbnailGrid + 5], 8);
    bytes[thumbnailGrid + 4] = static_cast<std::uint8_t>(row.width >> 8);
    bytes[thumbnailGrid + 5] = static_cast<std::uint8_t>(row.width);
    bytes[thumbnailGrid + 6] = static_cast<std::uint8_t>(row.height >> 8);
    bytes[thumbnailGrid + 7] = static_cast<std::uint8_t>(row.height);
    std::string jpeg;
    largestAllocation = 0;
    EXPECT_NE(Thumbnail(bytes, jpeg), HeifThumbnailStatus::Ok);
    EXPECT_LT(largestAllocation.load(), std::size_t{16} << 20);
    EXPECT_EQ(jpeg, "");
  }
}
#endif

// Whatever the system can decode, a file that is not a HEIF file, or is cut short, gives no
// thumbnail and no crash, and a thumbnail that comes is a baseline JPEG.
TEST(HeifThumbnail, AnyFileGivesAStatus) {
  const Bytes thumbnailSample = Sample("with-thumbnail.heic");
  ASSERT_FALSE(thumbnailSample.empty());
  const struct {
    const char* name;
    Bytes bytes;
    bool mayGiveOne;
  } rows[] = {
      {"empty", {}, false},
      {"JPEG", {0xFF, 0xD8, 0xFF, 0xD9}, false},
      {"first box only", Bytes(thumbnailSample.begin(), thumbnailSample.begin() + 24), false},
      {"half", Bytes(thumbnailSample.begin(), thumbnailSample.begin() + 200), false},
      {"whole", thumbnailSample, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string jpeg;
    const HeifThumbnailStatus status = Thumbnail(row.bytes, jpeg);
    if (status == HeifThumbnailStatus::Ok) {
      EXPECT_TRUE(row.mayGiveOne);
      EXPECT_TRUE(IsBaselineJpeg(jpeg));
    } else {
      EXPECT_EQ(jpeg, "");
    }
  }
}

// The decoder reads the boxes and the thumbnail's bytes, never the primary image: ten
// megabytes more of coded data at the end of mdat cost no read.
TEST(HeifThumbnail, ReadsNoMoreThanTheBoxesAndTheThumbnail) {
  Bytes bytes = Sample("turned-right.heic");
  const auto mdat =
      std::search(bytes.begin(), bytes.end(), std::begin("mdat"), std::begin("mdat") + 4);
  ASSERT_NE(mdat, bytes.end());
  const std::size_t header = static_cast<std::size_t>(mdat - bytes.begin()) - 4;
  // mdat is the last box: it grows by the padding, and no item moves.
  ASSERT_EQ(header + (std::size_t{bytes[header]} << 24 | std::size_t{bytes[header + 1]} << 16 |
                      std::size_t{bytes[header + 2]} << 8 | bytes[header + 3]),
            bytes.size());
  const std::size_t padded = bytes.size() - header + (std::size_t{10} << 20);
  bytes.resize(bytes.size() + (std::size_t{10} << 20), 0x5A);
  for (int i = 0; i < 4; ++i)
    bytes[header + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(padded >> (24 - 8 * i));
  MemoryBytes source(bytes);
  std::string jpeg;
  const HeifThumbnailStatus status = HeifThumbnailJpeg(source, jpeg);
#ifndef _WIN32
  EXPECT_EQ(status, HeifThumbnailStatus::Ok);
#else
  static_cast<void>(status);
#endif
  std::uint64_t read = 0;
  for (const MemoryBytes::Range& range : source.reads) read += range.length;
  EXPECT_LT(read, 16u * 1024);
}

}  // namespace
}  // namespace velquist
