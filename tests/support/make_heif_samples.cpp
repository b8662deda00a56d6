// SPDX-License-Identifier: MIT
// Writes the HEIF and AVIF samples of tests/exif/samples/: a small JPEG is given an EXIF block
// by the fixture writer, and heif-enc (Debian's libheif-examples) encodes it, keeping that block
// as the file's Exif item. The photo reader's tests read them with the texts given here.
//
// The turned samples are encoded through libheif itself, since heif-enc cannot ask for a turn:
// a picture of four coloured quadrants, stored as the camera saw it, with the irot or imir
// that shows it upright, and a thumbnail image carrying the same. A thumbnail shown unturned,
// or the primary image taken for it, then has the wrong colours in its corners or the wrong
// size.
//
// Usage: make_heif_samples HEIF_ENC OUT_DIR
#include <libheif/heif.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/exif_builder.h"
#include "tests/support/sample_photos.h"

extern char** environ;

namespace velquist::testing {
namespace {

struct Sample {
  const char* file;
  std::vector<std::string> options;  // heif-enc's, before the output
  bool hasPosition;
  double latitude;
  double longitude;
  const char* captureTime;
  ByteOrder order;
};

const Sample Samples[] = {
    {"harbour.heic",
     {"-q", "40"},
     true,
     38.70775,
     -9.13652,
     "2023:05:14 09:12:05",
     ByteOrder::Little},
    {"harbour-big-endian.avif",
     {"-q", "40"},
     true,
     -33.856784,
     151.215297,
     "2019:12:31 23:59:59",
     ByteOrder::Big},
    // A second image, the thumbnail, and its reference make more items and boxes.
    {"with-thumbnail.heic",
     {"-q", "40", "-t", "8"},
     true,
     48.858222,
     2.2945,
     "2021:06:01 10:00:00",
     ByteOrder::Big},
    {"no-position.heic", {"-q", "40"}, false, 0, 0, "2023:05:14 13:05:00", ByteOrder::Little},
    // An AV1 thumbnail image, for the thumbnail's other decoder.
    {"with-thumbnail.avif",
     {"-A", "-q", "40", "-t", "8"},
     true,
     35.658581,
     139.745433,
     "2020:03:21 06:30:00",
     ByteOrder::Little},
};

ExifBlockSpec ExifOf(const Sample& sample);

struct TurnedSample {
  const char* file;
  heif_orientation orientation;
  double latitude;
  double longitude;
  const char* captureTime;
};

const TurnedSample TurnedSamples[] = {
    {"turned-right.heic", heif_orientation_rotate_90_cw, 41.38583, 2.17694, "2022:08:02 18:30:00"},
    {"mirrored.heic", heif_orientation_flip_horizontally, 41.38583, 2.17694, "2022:08:02 18:31:00"},
};

// The picture as stored: 64 x 48, top left red, top right green, bottom left blue, bottom
// right white.
constexpr int kTurnedWidth = 64;
constexpr int kTurnedHeight = 48;
constexpr int kTurnedThumbnailBox = 32;

bool Ok(heif_error error, const char* what) {
  if (error.code == heif_error_Ok) return true;
  std::cerr << "make_heif_samples: " << what << ": " << error.message << "\n";
  return false;
}

bool WriteTurned(const TurnedSample& sample, const std::filesystem::path& path) {
  heif_image* image = nullptr;
  if (!Ok(heif_image_create(kTurnedWidth, kTurnedHeight, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &image),
          "image")) {
    return false;
  }
  bool done =
      Ok(heif_image_add_plane(image, heif_channel_interleaved, kTurnedWidth, kTurnedHeight, 8),
         "plane");
  if (done) {
    int stride = 0;
    std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < kTurnedHeight; ++y) {
      for (int x = 0; x < kTurnedWidth; ++x) {
        const bool right = x >= kTurnedWidth / 2;
        const bool bottom = y >= kTurnedHeight / 2;
        std::uint8_t* pixel = pixels + y * stride + x * 3;
        pixel[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
        pixel[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
        pixel[2] = bottom ? 255 : 0;
      }
    }
  }
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_encoding_options* options = heif_encoding_options_alloc();
  options->image_orientation = sample.orientation;
  heif_image_handle* handle = nullptr;
  done = done &&
         Ok(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder),
            "encoder") &&
         Ok(heif_encoder_set_lossy_quality(encoder, 90), "quality") &&
         Ok(heif_context_encode_image(context, image, encoder, options, &handle), "encode");
  heif_image_handle* thumbnail = nullptr;
  done = done && Ok(heif_context_encode_thumbnail(context, image, handle, encoder, options,
                                                  kTurnedThumbnailBox, &thumbnail),
                    "thumbnail");
  if (done) {
    // libheif takes the block from its TIFF header on.
    const Bytes block = BuildExifBlock(ExifOf({sample.file,
                                               {},
                                               true,
                                               sample.latitude,
                                               sample.longitude,
                                               sample.captureTime,
                                               ByteOrder::Little}));
    constexpr std::size_t kIdentifier = 6;
    done = Ok(heif_context_add_exif_metadata(context, handle, block.data() + kIdentifier,
                                             static_cast<int>(block.size() - kIdentifier)),
              "exif") &&
           Ok(heif_context_write_to_file(context, path.c_str()), "write");
  }
  if (thumbnail != nullptr) heif_image_handle_release(thumbnail);
  if (handle != nullptr) heif_image_handle_release(handle);
  heif_encoding_options_free(options);
  if (encoder != nullptr) heif_encoder_release(encoder);
  heif_context_free(context);
  heif_image_release(image);
  return done;
}

ExifBlockSpec ExifOf(const Sample& sample) {
  return SampleExif(sample.hasPosition, sample.latitude, sample.longitude, sample.captureTime,
                    sample.order);
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: make_heif_samples HEIF_ENC OUT_DIR\n";
    return 2;
  }
  const std::string encoder = argv[1];
  const std::filesystem::path out = argv[2];
  std::filesystem::create_directories(out);
  const std::filesystem::path picture = out / ".picture.jpg";
  for (const Sample& sample : Samples) {
    const Bytes jpeg = InsertExif(MinimalJpeg(), ExifOf(sample));
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    std::vector<std::string> arguments = {encoder};
    arguments.insert(arguments.end(), sample.options.begin(), sample.options.end());
    arguments.insert(arguments.end(), {"-o", (out / sample.file).string(), picture.string()});
    if (!RunProgram(arguments)) {
      std::cerr << "make_heif_samples: " << encoder << " failed for " << sample.file << "\n";
      return 1;
    }
    std::cout << sample.file << " " << std::filesystem::file_size(out / sample.file) << " bytes\n";
  }
  std::filesystem::remove(picture);
  for (const TurnedSample& sample : TurnedSamples) {
    if (!WriteTurned(sample, out / sample.file)) return 1;
    std::cout << sample.file << " " << std::filesystem::file_size(out / sample.file) << " bytes\n";
  }
  return 0;
}

}  // namespace
}  // namespace velquist::testing

int main(int argc, char** argv) { return velquist::testing::Main(argc, argv); }
