/*
 * Decodes picture files into a bitmap a box can draw. Decode recognises the format and picks a
 * path, and each path fills the DIB section that MakeBitmap creates: one copies a shared decoder's
 * Image, one lets WIC's format converter write into it, and one copies a GIF animation's canvas.
 * Com and ComOnThisThread tie COM references and COM initialisation to the scope of one
 * DecodeWithWic call. AdvanceGif later copies only the changed part of each next frame into the
 * same bitmap.
 */
#include "win/picture_decode.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "pictures/bounds.h"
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
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  // The held pointer is released before the address is handed out, so reusing a Com as an
  // out-parameter does not leak.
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

// COM for the life of the object on a thread that has none yet (a worker); a thread that
// has it (the GUI thread, single-threaded) keeps its own.
class ComOnThisThread {
 public:
  // On a thread already in a single-threaded apartment this call fails and COM is left as it was.
  ComOnThisThread() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComOnThisThread() {
    // Only a successful initialisation, including S_FALSE for an already multithreaded thread, is
    // balanced by CoUninitialize.
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComOnThisThread(const ComOnThisThread&) = delete;
  ComOnThisThread& operator=(const ComOnThisThread&) = delete;

 private:
  HRESULT result_;
};

}  // namespace

DecodedPicture::~DecodedPicture() {
  if (bitmap_) DeleteObject(bitmap_);
}

bool DecodedPicture::MakeBitmap(int width, int height) {
  // Zero, negative and oversized dimensions are refused before any memory is allocated. The
  // product is taken in 64 bits.
  if (width <= 0 || height <= 0 || std::int64_t{width} * height > kMaxPicturePixels) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap_ || !bits) return false;
  width_ = width;
  height_ = height;
  bits_ = static_cast<std::uint32_t*>(bits);
  return true;
}

namespace {

// Through WIC: frame `index` of the file, its size checked against the shared bound before
// any pixel is decoded, written straight into the picture's bitmap by `make`.
template <typename MakeBitmap>
bool DecodeWithWic(const Bytes& bytes, UINT index, MakeBitmap make) {
  // InitializeFromMemory takes a DWORD size, so larger inputs are refused.
  if (bytes.empty() || bytes.size() > MAXDWORD) return false;
  // Declared before the Com pointers so it is destroyed after them: every reference is released
  // before COM is uninitialised.
  const ComOnThisThread com;
  Com<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.Out()))))
    return false;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.Out()))) return false;
  // The stream reads the caller's bytes in place, which outlive it inside this call.
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
    return false;
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out())))
    return false;
  UINT count = 0;
  // An index past the last frame gives nothing.
  if (FAILED(decoder->GetFrameCount(&count)) || index >= count) return false;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(index, frame.Out()))) return false;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0) return false;
  // The pixel bound is checked before the converter decodes any pixel.
  if (std::uint64_t{width} * height > std::uint64_t(kMaxPicturePixels)) return false;
  Com<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.Out()))) return false;
  // 32bppPBGRA, read as a little-endian uint32, is 0xAARRGGBB premultiplied, the layout AlphaBlend
  // and Pixels() expect.
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return false;
  std::uint32_t* pixels = make(static_cast<int>(width), static_cast<int>(height));
  // The rows are tightly packed, width*4 bytes apart, straight into the DIB section.
  return pixels && SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4, reinterpret_cast<BYTE*>(pixels)));
}

}  // namespace

std::unique_ptr<DecodedPicture> DecodedPicture::Decode(const Bytes& bytes) {
  std::unique_ptr<DecodedPicture> picture(new DecodedPicture);
  // Creates the bitmap and returns its pixels, or null on failure. Both the WIC paths and `still`
  // use it.
  const auto make = [&picture](int width, int height) -> std::uint32_t* {
    return picture->MakeBitmap(width, height) ? picture->bits_ : nullptr;
  };
  const auto still = [&](std::optional<Image> image) {
    if (!image || !make(image->width, image->height)) return false;
    // The decoder's pixels are copied as they are into a bitmap just sized to the image.
    std::memcpy(picture->bits_, image->pixels.data(), image->pixels.size() * 4);
    return true;
  };
  bool decoded = false;
  const PictureFormat format = RecognisePictureFormat(bytes);
  switch (format) {
    case PictureFormat::None:
      return nullptr;
    case PictureFormat::Bmp:
      decoded = BmpWithinBounds(bytes) && DecodeWithWic(bytes, 0, make);
      break;
    case PictureFormat::Jpeg:
      decoded = still(DecodeJpeg(bytes));
      break;
    case PictureFormat::Ico:
    case PictureFormat::Cur: {
      // A negative index means the directory named no usable image.
      const int index = ChooseIconImage(bytes);
      if (index < 0 || !IconImageWithinBounds(bytes, index)) return nullptr;
      if (format == PictureFormat::Ico) {
        decoded = DecodeWithWic(bytes, static_cast<UINT>(index), make);
      } else {
        // WIC's icon decoder knows only the icon type word; a cursor differs in that word
        // and in hot-spot fields drawing does not use.
        Bytes icon = bytes;
        // Byte 2 is the low byte of the directory's type word, where 1 marks an icon and 2 a
        // cursor.
        icon[2] = 1;
        decoded = DecodeWithWic(icon, static_cast<UINT>(index), make);
      }
      break;
    }
    case PictureFormat::Pcx8:
    case PictureFormat::Pcx1:
      decoded = still(DecodePcx(bytes));
      break;
    case PictureFormat::Gif: {
      // The first frame must be whole and decode, or the box stays blank.
      if (!GifFirstImageComplete(bytes)) return nullptr;
      picture->gif_ = GifAnimation::Open(bytes);
      if (!picture->gif_) return nullptr;
      const GifRect& canvas = picture->gif_->Canvas();
      if (!make(canvas.width, canvas.height)) return nullptr;
      // The whole canvas is copied once, so the bitmap starts with the first frame.
      picture->CopyFromGif({0, 0, canvas.width, canvas.height});
      decoded = true;
      break;
    }
  }
  if (!decoded) return nullptr;
  return picture;
}

GifRect DecodedPicture::AdvanceGif() {
  // Any picture that is not a GIF reports no change.
  if (!gif_) return {};
  const GifRect changed = gif_->Advance();
  CopyFromGif(changed);
  return changed;
}

void DecodedPicture::CopyFromGif(const GifRect& part) {
  if (!gif_ || part.Empty()) return;
  const std::vector<std::uint32_t>& from = gif_->Pixels();
  // Rows past the bitmap are skipped, and `count` trims columns past its right edge. With x = 90
  // and width 20 on a canvas 100 wide, count = 10. The same index `at` serves both buffers, which
  // therefore share the canvas width.
  for (int y = part.y; y < part.y + part.height && y < height_; ++y) {
    const std::size_t at = std::size_t(y) * std::size_t(width_) + std::size_t(part.x);
    const int count = std::min(part.width, width_ - part.x);
    if (count > 0) std::memcpy(bits_ + at, from.data() + at, std::size_t(count) * 4);
  }
}

}  // namespace brenvik::win
