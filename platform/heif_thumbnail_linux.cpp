// SPDX-License-Identifier: MIT
// libheif decodes the thumbnail (its HEVC and AV1 decoders come with Debian's package) and
// TurboJPEG encodes it. libheif reads through our own reader, so it asks for the boxes and the
// thumbnail's bytes and never reads the primary image.
#include <libheif/heif.h>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "platform/heif_thumbnail.h"

namespace velquist {
namespace {

struct ReaderState {
  HeifBytes* bytes;
  std::uint64_t size;
  std::uint64_t position;
  bool readFailed;
};

int64_t GetPosition(void* userdata) {
  return static_cast<int64_t>(static_cast<ReaderState*>(userdata)->position);
}

int Read(void* data, size_t size, void* userdata) {
  auto& state = *static_cast<ReaderState*>(userdata);
  if (state.position > state.size || size > state.size - state.position) return 1;
  if (size == 0) return 0;
  // libheif 1.15 asserts that reading an item's bytes succeeds, and aborts the program when it
  // does not. Bytes that cannot be read are given as zeros instead, which the decoder takes
  // for damaged ones, and the failure is remembered to refuse whatever comes of them.
  if (!state.bytes->Read(state.position, size, static_cast<std::uint8_t*>(data))) {
    std::memset(data, 0, size);
    state.readFailed = true;
  }
  state.position += size;
  return 0;
}

int Seek(int64_t position, void* userdata) {
  auto& state = *static_cast<ReaderState*>(userdata);
  if (position < 0 || static_cast<std::uint64_t>(position) > state.size) return 1;
  state.position = static_cast<std::uint64_t>(position);
  return 0;
}

heif_reader_grow_status WaitForFileSize(int64_t target, void* userdata) {
  const auto& state = *static_cast<ReaderState*>(userdata);
  return target >= 0 && static_cast<std::uint64_t>(target) <= state.size
             ? heif_reader_grow_status_size_reached
             : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader Reader = {1, GetPosition, Read, Seek, WaitForFileSize};

struct ContextFree {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct CompressorDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct JpegFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

bool SideFits(int side) { return side > 0 && side <= kLargestHeifThumbnailSide; }

HeifThumbnailStatus DecodeAndEncode(HeifBytes& bytes, std::string& jpeg) {
  ReaderState state{&bytes, bytes.Size(), 0, false};
  if (state.size > static_cast<std::uint64_t>(std::numeric_limits<int64_t>::max())) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
  if (!context) return HeifThumbnailStatus::DecodeFailed;
  // The reader threads already keep the cores busy; a thumbnail is one small coded image.
  heif_context_set_max_decoding_threads(context.get(), 0);
  if (heif_context_read_from_reader(context.get(), &Reader, &state, nullptr).code !=
          heif_error_Ok ||
      state.readFailed) {
    return HeifThumbnailStatus::DecodeFailed;
  }

  // libheif 1.15 sizes a grid image by its grid description, which need not agree with the
  // size the item declares: a thumbnail of 8 x 8 pixels can make it allocate gigabytes. Its
  // limit is checked when the file is read, against the primary image too, and again when an
  // image is decoded; lowered after the reading, it bounds only what is decoded.
  heif_context_set_maximum_image_size_limit(context.get(), kLargestHeifThumbnailSide + 1);
  heif_image_handle* primaryHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primaryHandle).code != heif_error_Ok) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  std::unique_ptr<heif_image_handle, HandleRelease> primary(primaryHandle);
  heif_item_id thumbnailId = 0;
  if (heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), &thumbnailId, 1) < 1) {
    return HeifThumbnailStatus::NoThumbnail;
  }
  heif_image_handle* thumbnailHandle = nullptr;
  if (heif_image_handle_get_thumbnail(primary.get(), thumbnailId, &thumbnailHandle).code !=
      heif_error_Ok) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  std::unique_ptr<heif_image_handle, HandleRelease> thumbnail(thumbnailHandle);
  if (!SideFits(heif_image_handle_get_width(thumbnail.get())) ||
      !SideFits(heif_image_handle_get_height(thumbnail.get()))) {
    return HeifThumbnailStatus::TooLarge;
  }

  // Left at their defaults, the options turn and mirror the pixels as the file's irot and
  // imir say, which a JPEG without an orientation tag needs done before it is encoded.
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  if (!options) return HeifThumbnailStatus::DecodeFailed;
  options->convert_hdr_to_8bit = 1;
  heif_image* decoded = nullptr;
  if (heif_decode_image(thumbnail.get(), &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                        options.get())
          .code != heif_error_Ok) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  std::unique_ptr<heif_image, ImageRelease> image(decoded);
  if (state.readFailed) return HeifThumbnailStatus::DecodeFailed;
  // The coded stream, not the declared size, decides what was decoded.
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!SideFits(width) || !SideFits(height)) return HeifThumbnailStatus::TooLarge;
  if (heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  int stride = 0;
  const std::uint8_t* pixels =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (pixels == nullptr || stride < width * 3) return HeifThumbnailStatus::DecodeFailed;

  std::unique_ptr<void, CompressorDestroy> compressor(tjInitCompress());
  if (!compressor) return HeifThumbnailStatus::EncodeFailed;
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  const int failed =
      tjCompress2(compressor.get(), pixels, width, stride, height, TJPF_RGB, &encoded, &encodedSize,
                  TJSAMP_420, kHeifThumbnailJpegQuality, TJFLAG_ACCURATEDCT);
  std::unique_ptr<unsigned char, JpegFree> owned(encoded);
  if (failed != 0 || encoded == nullptr) return HeifThumbnailStatus::EncodeFailed;
  jpeg.assign(reinterpret_cast<const char*>(encoded), encodedSize);
  return HeifThumbnailStatus::Ok;
}

}  // namespace

HeifThumbnailStatus HeifThumbnailJpeg(HeifBytes& bytes, std::string& jpeg) {
  // libheif is C++ inside: memory that runs out while it reads a damaged file may come out of
  // its C functions as an exception. A thumbnail is never worth ending the run for.
  try {
    return DecodeAndEncode(bytes, jpeg);
  } catch (const std::exception&) {
    return HeifThumbnailStatus::DecodeFailed;
  }
}

}  // namespace velquist
