// SPDX-License-Identifier: MIT
#include "bench/heic_encoded.h"

#include <libheif/heif.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace velquist::bench {
namespace {

using testing::Bytes;

void Check(heif_error error, const char* what) {
  if (error.code != heif_error_Ok) {
    throw std::runtime_error(std::string("libheif: ") + what + ": " + error.message);
  }
}

heif_error Collect(heif_context*, const void* data, std::size_t size, void* userdata) {
  auto* out = static_cast<Bytes*>(userdata);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The thumbnail's source: a little over the thumbnail's box, since libheif makes no thumbnail
// of a picture that already fits it. The coded image is a small picture of the same: the
// album never decodes it, and a full-size one would cost seconds of x265 per photo.
constexpr int kWidth = 336;
constexpr int kHeight = 252;
constexpr int kThumbnailBox = 320;
constexpr int kCodedWidth = 64;
constexpr int kCodedHeight = 48;

using Image = std::unique_ptr<heif_image, decltype(&heif_image_release)>;

// A sky and a ground of the seed's colours with a diagonal, so that every thumbnail codes to a
// few kilobytes of real HEVC, as a photo's does, rather than to a flat block.
Image Painting(int width, int height, std::uint64_t seed) {
  heif_image* raw = nullptr;
  Check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw),
        "image");
  Image image(raw, heif_image_release);
  Check(heif_image_add_plane(raw, heif_channel_interleaved, width, height, 8), "plane");
  int stride = 0;
  std::uint8_t* pixels = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
  const auto hue = static_cast<std::uint8_t>(seed * 37);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = pixels + y * stride + x * 3;
      const bool ground = y > height / 2 + (x - width / 2) / 4;
      pixel[0] = static_cast<std::uint8_t>(ground ? hue / 2 + x / 4 : 120 + y / 2);
      pixel[1] = static_cast<std::uint8_t>(ground ? 90 + (x / 12 + y / 12) % 2 * 30 : hue);
      pixel[2] = static_cast<std::uint8_t>(ground ? 40 : 200 - y / 2);
    }
  }
  return image;
}

}  // namespace

Bytes EncodeHeicWithThumbnail(const Bytes& exifBlock, std::size_t size, std::uint64_t seed) {
  const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                            heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  Check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder),
        "encoder");
  const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(
      rawEncoder, heif_encoder_release);
  Check(heif_encoder_set_lossy_quality(encoder.get(), 50), "quality");

  const Image coded = Painting(kCodedWidth, kCodedHeight, seed);
  heif_image_handle* rawHandle = nullptr;
  Check(heif_context_encode_image(context.get(), coded.get(), encoder.get(), nullptr, &rawHandle),
        "encode");
  const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
      rawHandle, heif_image_handle_release);
  const Image source = Painting(kWidth, kHeight, seed);
  heif_image_handle* rawThumbnail = nullptr;
  Check(heif_context_encode_thumbnail(context.get(), source.get(), handle.get(), encoder.get(),
                                      nullptr, kThumbnailBox, &rawThumbnail),
        "thumbnail");
  if (rawThumbnail == nullptr) throw std::logic_error("libheif made no thumbnail");
  heif_image_handle_release(rawThumbnail);

  // libheif takes the block from its TIFF header on, without the "Exif\0\0" identifier.
  constexpr std::size_t kIdentifier = 6;
  if (exifBlock.size() <= kIdentifier) throw std::invalid_argument("no EXIF block");
  Check(heif_context_add_exif_metadata(context.get(), handle.get(), exifBlock.data() + kIdentifier,
                                       static_cast<int>(exifBlock.size() - kIdentifier)),
        "exif");
  Bytes file;
  heif_writer writer{1, Collect};
  Check(heif_context_write(context.get(), &writer, &file), "write");

  constexpr std::size_t kBoxHeader = 8;
  if (size >= file.size() + kBoxHeader) {
    const std::size_t padding = size - file.size();
    if (padding > 0xFFFFFFFFu) throw std::invalid_argument("a photo over 4 GiB");
    for (int shift = 24; shift >= 0; shift -= 8) {
      file.push_back(static_cast<std::uint8_t>(padding >> shift));
    }
    file.insert(file.end(), {'f', 'r', 'e', 'e'});
    file.resize(size, 0);
  }
  return file;
}

}  // namespace velquist::bench
