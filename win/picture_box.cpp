#include "win/picture_box.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace brenvik::win {
namespace {

constexpr UINT_PTR kFrameTimer = 1;

// A device-independent bitmap of the image's pixels, for AlphaBlend.
HBITMAP BitmapOf(HDC dc, const Image& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) std::memcpy(bits, image.pixels.data(), image.pixels.size() * 4);
  return bitmap;
}

// The image scaled to `width` x `height`, proportions not kept: each pixel the average of the
// source pixels under it (premultiplied, so transparency averages right), or the nearest
// one where the picture is enlarged.
Image ScaledTo(const Image& image, int width, int height) {
  Image out{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
  for (int y = 0; y < height; ++y) {
    const int y0 = int(std::int64_t(y) * image.height / height);
    const int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * image.height / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = int(std::int64_t(x) * image.width / width);
      const int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * image.width / width));
      std::uint64_t sum[4] = {};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = image.pixels[std::size_t(sy) * std::size_t(image.width) + std::size_t(sx)];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      const std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
      std::uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) pixel |= std::uint32_t((sum[c] + n / 2) / n) << (8 * c);
      out.pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel;
    }
  }
  return out;
}

}  // namespace

void PictureBox::RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = WindowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.lpszClassName = kClassName;
  RegisterClassExW(&cls);
}

PictureBox* PictureBox::From(HWND window) {
  wchar_t name[64] = {};
  if (!window || !GetClassNameW(window, name, 64) || std::wcscmp(name, kClassName) != 0) return nullptr;
  return reinterpret_cast<PictureBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

PictureBox::~PictureBox() {
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

HWND PictureBox::Create(HWND parent, const RECT& place, int id, HINSTANCE instance) {
  window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  return window_;
}

void PictureBox::SetPicture(const Bytes& bytes) {
  stored_ = bytes;
  still_.reset();
  gif_.reset();
  if (window_) {
    KillTimer(window_, kFrameTimer);
    InvalidateRect(window_, nullptr, FALSE);
  }
  if (stored_.empty()) return;
  gif_ = GifPlayer::Open(stored_);
  if (gif_) {
    if (window_) SetTimer(window_, kFrameTimer, static_cast<UINT>(gif_->CurrentDelayMs()), nullptr);
    return;
  }
  still_ = DecodeStill(stored_);
}

const Image* PictureBox::Shown() const {
  if (gif_) return &gif_->Current();
  return still_ ? &*still_ : nullptr;
}

void PictureBox::NextFrame() {
  KillTimer(window_, kFrameTimer);
  if (!gif_) return;
  if (!gif_->Advance()) {
    gif_.reset();
  } else {
    SetTimer(window_, kFrameTimer, static_cast<UINT>(gif_->CurrentDelayMs()), nullptr);
  }
  InvalidateRect(window_, nullptr, FALSE);
}

void PictureBox::Paint(HDC dc, SIZE size) const {
  // Drawn off the screen first, so that a playing GIF does not flicker.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);
  const RECT all{0, 0, size.cx, size.cy};
  FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
  const Image* image = Shown();
  std::optional<Image> stretched;
  if (image && stretch_ && size.cx > 0 && size.cy > 0) {
    stretched = ScaledTo(*image, size.cx, size.cy);
    image = &*stretched;
  }
  const int w = image ? std::min<int>(image->width, size.cx) : 0;
  const int h = image ? std::min<int>(image->height, size.cy) : 0;
  if (w > 0 && h > 0) {
    HDC source = CreateCompatibleDC(dc);
    HBITMAP bitmap = BitmapOf(dc, *image);
    HGDIOBJ oldBitmap = SelectObject(source, bitmap);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(memory, 0, 0, w, h, source, 0, 0, w, h, blend);
    SelectObject(source, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(source);
  }
  BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(memory);
}

LRESULT CALLBACK PictureBox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* box = reinterpret_cast<PictureBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!box) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client;
      GetClientRect(window, &client);
      box->Paint(dc, SIZE{client.right, client.bottom});
      EndPaint(window, &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client;
      GetClientRect(window, &client);
      box->Paint(reinterpret_cast<HDC>(wParam), SIZE{client.right, client.bottom});
      return 0;
    }
    case WM_TIMER:
      if (wParam == kFrameTimer) box->NextFrame();
      return 0;
    case WM_LBUTTONDOWN:
      if (box->onLeftButtonDown) box->onLeftButtonDown();
      return 0;
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(window, wParam, lParam, box->accessibleFacts)) return answer;
      break;
    case WM_NCDESTROY:
      box->window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace brenvik::win
