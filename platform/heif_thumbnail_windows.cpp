// SPDX-License-Identifier: MIT
// WIC decodes the thumbnail and encodes the JPEG: the system's own codecs, so the program
// stays one static .exe. WIC has a HEIF decoder only where the system's HEIF extension is
// installed (not under wine); without it there is no thumbnail, and the page shows the photo
// by name.
#include <objidl.h>
#include <propidl.h>
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "platform/heif_thumbnail.h"

namespace velquist {
namespace {

using Microsoft::WRL::ComPtr;

// The photo as a read-only stream, so that WIC reads the boxes and the thumbnail's bytes
// through the reader's buffers instead of the whole file.
class HeifStream final : public IStream {
 public:
  explicit HeifStream(HeifBytes& bytes) : bytes_(bytes), size_(bytes.Size()) {}
  HeifStream(const HeifStream&) = delete;
  HeifStream& operator=(const HeifStream&) = delete;
  virtual ~HeifStream() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream) ||
        IsEqualIID(id, IID_IStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
    if (read != nullptr) *read = 0;
    if (into == nullptr) return STG_E_INVALIDPOINTER;
    const std::uint64_t left = position_ < size_ ? size_ - position_ : 0;
    const ULONG length = static_cast<ULONG>(std::min<std::uint64_t>(count, left));
    if (length > 0 && !bytes_.Read(position_, length, static_cast<std::uint8_t*>(into))) {
      return STG_E_READFAULT;
    }
    position_ += length;
    if (read != nullptr) *read = length;
    return length == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override {
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* newPosition) override {
    std::int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<std::int64_t>(position_);
        break;
      case STREAM_SEEK_END:
        base = static_cast<std::int64_t>(size_);
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    const std::int64_t target = base + move.QuadPart;
    if (target < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<std::uint64_t>(target);
    if (newPosition != nullptr) newPosition->QuadPart = position_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  LONG references_ = 1;
  HeifBytes& bytes_;
  const std::uint64_t size_;
  std::uint64_t position_ = 0;
};

// The turn that shows the picture upright, from the orientation the decoder reports in the
// EXIF numbering (HEIF's irot and imir are told that way by WIC); none when it reports none.
WICBitmapTransformOptions UprightTurn(IWICBitmapFrameDecode& frame) {
  ComPtr<IWICMetadataQueryReader> metadata;
  if (FAILED(frame.GetMetadataQueryReader(&metadata))) return WICBitmapTransformRotate0;
  PROPVARIANT value;
  PropVariantInit(&value);
  int orientation = 1;
  if (SUCCEEDED(metadata->GetMetadataByName(L"System.Photo.Orientation", &value)) &&
      value.vt == VT_UI2) {
    orientation = value.uiVal;
  }
  PropVariantClear(&value);
  // WIC turns clockwise, and turns before it flips.
  switch (orientation) {
    case 2:
      return WICBitmapTransformFlipHorizontal;
    case 3:
      return WICBitmapTransformRotate180;
    case 4:
      return WICBitmapTransformFlipVertical;
    case 5:
      return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate90 |
                                                    WICBitmapTransformFlipHorizontal);
    case 6:
      return WICBitmapTransformRotate90;
    case 7:
      return static_cast<WICBitmapTransformOptions>(WICBitmapTransformRotate270 |
                                                    WICBitmapTransformFlipHorizontal);
    case 8:
      return WICBitmapTransformRotate270;
    default:
      return WICBitmapTransformRotate0;
  }
}

bool SideFits(UINT side) { return side > 0 && side <= kLargestHeifThumbnailSide; }

HeifThumbnailStatus Encode(IWICImagingFactory& factory, IWICBitmapSource& source,
                           std::string& jpeg) {
  UINT width = 0;
  UINT height = 0;
  if (FAILED(source.GetSize(&width, &height))) return HeifThumbnailStatus::DecodeFailed;
  ComPtr<IStream> out;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &out))) {
    return HeifThumbnailStatus::EncodeFailed;
  }
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> properties;
  if (FAILED(factory.CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(out.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, &properties))) {
    return HeifThumbnailStatus::EncodeFailed;
  }
  PROPBAG2 option{};
  wchar_t qualityName[] = L"ImageQuality";
  option.pstrName = qualityName;
  VARIANT quality;
  VariantInit(&quality);
  quality.vt = VT_R4;
  quality.fltVal = static_cast<float>(kHeifThumbnailJpegQuality) / 100.0f;
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(properties->Write(1, &option, &quality)) ||
      FAILED(frame->Initialize(properties.Get())) || FAILED(frame->SetSize(width, height)) ||
      FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ||
      FAILED(frame->WriteSource(&source, nullptr)) || FAILED(frame->Commit()) ||
      FAILED(encoder->Commit())) {
    return HeifThumbnailStatus::EncodeFailed;
  }
  STATSTG stat{};
  HGLOBAL memory = nullptr;
  if (FAILED(out->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(GetHGlobalFromStream(out.Get(), &memory))) {
    return HeifThumbnailStatus::EncodeFailed;
  }
  const void* bytes = GlobalLock(memory);
  if (bytes == nullptr) return HeifThumbnailStatus::EncodeFailed;
  jpeg.assign(static_cast<const char*>(bytes), static_cast<std::size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return HeifThumbnailStatus::Ok;
}

HeifThumbnailStatus DecodeAndEncode(HeifBytes& bytes, std::string& jpeg) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory)))) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  ComPtr<IStream> stream;
  stream.Attach(new (std::nothrow) HeifStream(bytes));
  if (!stream) return HeifThumbnailStatus::DecodeFailed;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame))) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  ComPtr<IWICBitmapSource> thumbnail;
  const HRESULT found = frame->GetThumbnail(&thumbnail);
  if (found == WINCODEC_ERR_CODECNOTHUMBNAIL) return HeifThumbnailStatus::NoThumbnail;
  if (FAILED(found)) return HeifThumbnailStatus::DecodeFailed;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(thumbnail->GetSize(&width, &height))) return HeifThumbnailStatus::DecodeFailed;
  if (!SideFits(width) || !SideFits(height)) return HeifThumbnailStatus::TooLarge;

  ComPtr<IWICBitmapFlipRotator> turned;
  ComPtr<IWICFormatConverter> converted;
  if (FAILED(factory->CreateBitmapFlipRotator(&turned)) ||
      FAILED(turned->Initialize(thumbnail.Get(), UprightTurn(*frame.Get()))) ||
      FAILED(factory->CreateFormatConverter(&converted)) ||
      FAILED(converted->Initialize(turned.Get(), GUID_WICPixelFormat24bppBGR,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return HeifThumbnailStatus::DecodeFailed;
  }
  return Encode(*factory.Get(), *converted.Get(), jpeg);
}

}  // namespace

HeifThumbnailStatus HeifThumbnailJpeg(HeifBytes& bytes, std::string& jpeg) {
  // Reader threads start without COM; each call sets it up for its own thread and takes it
  // down again, after every object it made is released. A thread that already has COM in
  // another mode keeps it, and can use WIC as it is.
  const HRESULT started = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(started) && started != RPC_E_CHANGED_MODE) return HeifThumbnailStatus::DecodeFailed;
  const HeifThumbnailStatus status = DecodeAndEncode(bytes, jpeg);
  if (SUCCEEDED(started)) CoUninitialize();
  return status;
}

}  // namespace velquist
