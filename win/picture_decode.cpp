#include "win/picture_decode.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "pictures/format.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/pcx_decoder.h"

namespace brenvik::win {
namespace {

// A COM pointer that releases what it holds.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() { Reset(); }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** Out() {
    Reset();
    return &p_;
  }
  explicit operator bool() const { return p_ != nullptr; }
  void Reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

IWICImagingFactory* Factory() {
  // One per thread: made on first use, kept for the thread's life.
  thread_local Com<IWICImagingFactory> factory;
  if (!factory)
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(factory.Out()));
  return factory.get();
}

// A decoder over `bytes`, which must outlive it.
Com<IWICBitmapDecoder> OpenDecoder(const Bytes& bytes) {
  Com<IWICBitmapDecoder> decoder;
  IWICImagingFactory* factory = Factory();
  if (!factory || bytes.empty() || bytes.size() > MAXDWORD) return decoder;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.Out()))) return decoder;
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
    return decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out())))
    decoder.Reset();
  return decoder;
}

std::optional<Image> Pixels(IWICBitmapSource* source) {
  UINT width = 0, height = 0;
  if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0) return std::nullopt;
  if (std::uint64_t{width} * height > kMaxPicturePixels) return std::nullopt;
  Com<IWICFormatConverter> converter;
  if (FAILED(Factory()->CreateFormatConverter(converter.Out()))) return std::nullopt;
  if (FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return std::nullopt;
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(std::size_t{width} * height);
  if (FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                   reinterpret_cast<BYTE*>(image.pixels.data()))))
    return std::nullopt;
  return image;
}

std::optional<Image> DecodeFrame(const Bytes& bytes, UINT index) {
  Com<IWICBitmapDecoder> decoder = OpenDecoder(bytes);
  if (!decoder) return std::nullopt;
  UINT count = 0;
  if (FAILED(decoder->GetFrameCount(&count)) || index >= count) return std::nullopt;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(index, frame.Out()))) return std::nullopt;
  return Pixels(frame.get());
}

std::uint32_t Dword(const Bytes& b, std::size_t at) {
  return b[at] | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// ICO and CUR: the directory's choice, decoded by WIC's icon decoder, which knows only the
// icon type word (a cursor differs in that word and in hot-spot fields drawing does not use).
std::optional<Image> DecodeIcon(const Bytes& bytes, bool cursor) {
  const int index = ChooseIconImage(bytes);
  if (index < 0) return std::nullopt;
  const std::size_t entry = 6 + 16 * std::size_t(index);
  const std::uint64_t size = Dword(bytes, entry + 8);
  const std::uint64_t offset = Dword(bytes, entry + 12);
  if (size < 24 || offset < 6 || offset + size > bytes.size()) return std::nullopt;
  if (!cursor) return DecodeFrame(bytes, static_cast<UINT>(index));
  Bytes icon = bytes;
  icon[2] = 1;
  return DecodeFrame(icon, static_cast<UINT>(index));
}

}  // namespace

std::optional<Image> DecodeStill(const Bytes& bytes) {
  switch (RecognisePictureFormat(bytes)) {
    case PictureFormat::None:
      return std::nullopt;
    case PictureFormat::Bmp:
      return DecodeFrame(bytes, 0);
    case PictureFormat::Jpeg:
      return DecodeJpeg(bytes);
    case PictureFormat::Ico:
      return DecodeIcon(bytes, false);
    case PictureFormat::Cur:
      return DecodeIcon(bytes, true);
    case PictureFormat::Pcx8:
    case PictureFormat::Pcx1:
      return DecodePcx(bytes);
    case PictureFormat::Gif:
      if (!GifFirstImageComplete(bytes)) return std::nullopt;
      return DecodeFrame(bytes, 0);
  }
  return std::nullopt;
}

// --- GIF --------------------------------------------------------------------------------

struct GifPlayer::Com {
  brenvik::win::Com<IWICBitmapDecoder> decoder;
};

namespace {

// A number from a metadata reader, or `fallback`.
unsigned MetadataNumber(IWICMetadataQueryReader* reader, const wchar_t* name, unsigned fallback) {
  if (!reader) return fallback;
  PROPVARIANT value;
  PropVariantInit(&value);
  unsigned result = fallback;
  if (SUCCEEDED(reader->GetMetadataByName(name, &value))) {
    if (value.vt == VT_UI1) result = value.bVal;
    if (value.vt == VT_UI2) result = value.uiVal;
    if (value.vt == VT_UI4) result = value.ulVal;
    if (value.vt == VT_BOOL) result = value.boolVal ? 1 : 0;
  }
  PropVariantClear(&value);
  return result;
}

}  // namespace

GifPlayer::GifPlayer() : com_(std::make_unique<Com>()) {}
GifPlayer::~GifPlayer() = default;

std::unique_ptr<GifPlayer> GifPlayer::Open(const Bytes& bytes) {
  if (RecognisePictureFormat(bytes) != PictureFormat::Gif || !GifFirstImageComplete(bytes)) return nullptr;
  std::unique_ptr<GifPlayer> player(new GifPlayer);
  player->bytes_ = bytes;
  player->com_->decoder = OpenDecoder(player->bytes_);
  if (!player->com_->decoder) return nullptr;
  UINT count = 0;
  if (FAILED(player->com_->decoder->GetFrameCount(&count)) || count < 2) return nullptr;
  player->frameCount_ = static_cast<int>(count);

  brenvik::win::Com<IWICMetadataQueryReader> screen;
  player->com_->decoder->GetMetadataQueryReader(screen.Out());
  unsigned width = MetadataNumber(screen.get(), L"/logscrdesc/Width", 0);
  unsigned height = MetadataNumber(screen.get(), L"/logscrdesc/Height", 0);
  if (width == 0 || height == 0) {
    brenvik::win::Com<IWICBitmapFrameDecode> first;
    UINT w = 0, h = 0;
    if (FAILED(player->com_->decoder->GetFrame(0, first.Out())) || FAILED(first->GetSize(&w, &h))) return nullptr;
    width = w;
    height = h;
  }
  if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxPicturePixels) return nullptr;
  player->canvas_.width = static_cast<int>(width);
  player->canvas_.height = static_cast<int>(height);
  player->canvas_.pixels.assign(std::size_t{width} * height, 0);
  if (!player->ShowFrame(0)) return nullptr;
  return player;
}

bool GifPlayer::Advance() {
  if (index_ + 1 < frameCount_ && ShowFrame(index_ + 1)) return true;
  std::fill(canvas_.pixels.begin(), canvas_.pixels.end(), 0u);
  return ShowFrame(0);
}

bool GifPlayer::ShowFrame(int index) {
  brenvik::win::Com<IWICBitmapFrameDecode> frame;
  if (FAILED(com_->decoder->GetFrame(static_cast<UINT>(index), frame.Out()))) return false;
  std::optional<Image> pixels = Pixels(frame.get());
  if (!pixels) return false;
  brenvik::win::Com<IWICMetadataQueryReader> meta;
  frame->GetMetadataQueryReader(meta.Out());
  const int left = static_cast<int>(MetadataNumber(meta.get(), L"/imgdesc/Left", 0));
  const int top = static_cast<int>(MetadataNumber(meta.get(), L"/imgdesc/Top", 0));
  const unsigned disposal = MetadataNumber(meta.get(), L"/grctlext/Disposal", 0);
  const int delay = static_cast<int>(MetadataNumber(meta.get(), L"/grctlext/Delay", 0)) * 10;

  // Disposal 3 puts back what was under the frame once it has been shown.
  const std::vector<std::uint32_t> before = disposal == 3 ? canvas_.pixels : std::vector<std::uint32_t>();
  const int right = std::min(canvas_.width, left + pixels->width);
  const int bottom = std::min(canvas_.height, top + pixels->height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const std::uint32_t pixel = pixels->pixels[std::size_t(y - top) * std::size_t(pixels->width) + std::size_t(x - left)];
      if (pixel >> 24) canvas_.pixels[std::size_t(y) * std::size_t(canvas_.width) + std::size_t(x)] = pixel;
    }
  }
  shown_ = canvas_;
  if (disposal == 2) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) canvas_.pixels[std::size_t(y) * std::size_t(canvas_.width) + std::size_t(x)] = 0;
  } else if (disposal == 3) {
    canvas_.pixels = before;
  }
  index_ = index;
  delayMs_ = GifFrameDelayMs(delay);
  return true;
}

}  // namespace brenvik::win
