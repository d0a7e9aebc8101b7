/*
 * Implements the picture box's window. The class's procedure finds the box through WindowOwner,
 * paints it off screen and then copies the result to the screen, and drives a GIF's frames from a
 * single timer. SetPicture replaces the stored bytes and the decoded picture, drops the cached
 * scaled bitmap and restarts the timer. NextFrame advances the GIF and invalidates only the
 * changed part, which CanvasPlace maps into the box. A stretched still picture is scaled once into
 * scaled_ and reused until the picture or the client size changes.
 */
#include "win/picture_box.h"
#include "win/window_owner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cwchar>

namespace brenvik::win {
namespace {

// The id of the box's only timer. WM_TIMER checks it before advancing a frame, and SetPicture and
// NextFrame kill it before setting it again, so at most one such timer is pending.
constexpr UINT_PTR kFrameTimer = 1;

// A device-independent bitmap of `width` x `height` pixels, top row first; its pixels in
// `bits`.
HBITMAP NewBitmap(int width, int height, std::uint32_t** bits) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 is the top row, the same order the decoded
  // pixels use.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  *bits = static_cast<std::uint32_t*>(memory);
  // A bitmap is returned only together with its pixel memory, so callers can check the handle
  // alone.
  return *bits ? bitmap : nullptr;
}

// The picture scaled to `width` x `height`, proportions not kept: each pixel the average of
// the source pixels under it (premultiplied, so transparency averages right), or the nearest
// one where the picture is enlarged.
HBITMAP ScaledTo(const DecodedPicture& picture, int width, int height) {
  std::uint32_t* out = nullptr;
  HBITMAP bitmap = NewBitmap(width, height, &out);
  if (!bitmap || !out) return bitmap;
  const int sourceWidth = picture.Width(), sourceHeight = picture.Height();
  const std::uint32_t* source = picture.Pixels();
  for (int y = 0; y < height; ++y) {
    // Output row y covers source rows [y*sh/h, (y+1)*sh/h), with at least one row. Shrinking 10
    // rows to 4 gives row 1 the rows 2..4 (20/4 = 5 exclusive). Enlarging 2 rows to 5 gives row 3
    // the range y0 = 6/5 = 1, y1 = max(2, 8/5) = 2, so only the nearest row. The 64-bit products
    // keep large sizes from overflowing.
    const int y0 = int(std::int64_t(y) * sourceHeight / height);
    const int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * sourceHeight / height));
    for (int x = 0; x < width; ++x) {
      const int x0 = int(std::int64_t(x) * sourceWidth / width);
      const int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * sourceWidth / width));
      std::uint64_t sum[4] = {};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p = source[std::size_t(sy) * std::size_t(sourceWidth) + std::size_t(sx)];
          // Each of the four bytes (channel c at bits 8c) is summed on its own, so the channels
          // never carry into each other.
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      const std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
      std::uint32_t pixel = 0;
      // Adding half the count before dividing rounds to the nearest value. For example, a sum of 5
      // over n = 2 gives (5 + 1) / 2 = 3.
      for (int c = 0; c < 4; ++c) pixel |= std::uint32_t((sum[c] + n / 2) / n) << (8 * c);
      out[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pixel;
    }
  }
  return bitmap;
}

void Blend(HDC target, const RECT& to, HDC source, HBITMAP bitmap, int width, int height) {
  // Nothing is drawn into an empty target or from an empty bitmap.
  if (to.right <= to.left || to.bottom <= to.top || width <= 0 || height <= 0) return;
  // The bitmap is selected only for the call and the previous object is put back, so the caller
  // can reuse `source` and delete it afterwards.
  HGDIOBJ old = SelectObject(source, bitmap);
  // With a constant alpha of 255 and AC_SRC_ALPHA, the premultiplied alpha of each pixel alone
  // decides its transparency.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(target, to.left, to.top, to.right - to.left, to.bottom - to.top, source, 0, 0, width, height, blend);
  SelectObject(source, old);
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
  // The class name is checked before GWLP_USERDATA is read, so a foreign window's data is never
  // taken for a box. A longer name is cut at the buffer size and so does not match.
  if (!window || !GetClassNameW(window, name, 64) || std::wcscmp(name, kClassName) != 0) return nullptr;
  return reinterpret_cast<PictureBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

PictureBox::~PictureBox() {
  // Clearing the pointer means From finds no box for a window that outlives it.
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DropScaled();
}

HWND PictureBox::Create(HWND parent, const RECT& place, int id, HINSTANCE instance) {
  window_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  return window_;
}

// Decodes on the calling thread. The other overload takes a picture decoded elsewhere.
void PictureBox::SetPicture(const Bytes& bytes) { SetPicture(bytes, DecodedPicture::Decode(bytes)); }

void PictureBox::SetPicture(const Bytes& bytes, std::unique_ptr<DecodedPicture> decoded) {
  // The bytes are kept even when `decoded` is null, so Picture() gives them back unchanged.
  stored_ = bytes;
  shown_ = std::move(decoded);
  // The cached scaled bitmap belongs to the old picture.
  DropScaled();
  if (!window_) return;
  // The old picture's timer is stopped first, so a new still picture or a blank box does not keep
  // advancing.
  KillTimer(window_, kFrameTimer);
  InvalidateRect(window_, nullptr, FALSE);
  // Playing() holds only for a GIF of more than one frame, so shown_ and Gif() are non-null here.
  if (Playing()) SetTimer(window_, kFrameTimer, static_cast<UINT>(GifFrameDelayMs(shown_->Gif()->FileDelayMs())), nullptr);
}

void PictureBox::DropScaled() const {
  if (scaled_) DeleteObject(scaled_);
  scaled_ = nullptr;
}

// The frames follow each other over and over while the box holds the picture; only the part
// of the box the step changed is painted again.
void PictureBox::NextFrame() {
  // The timer is killed at every tick and set anew, so each wait is computed for that frame alone.
  KillTimer(window_, kFrameTimer);
  if (!Playing()) return;
  const auto start = std::chrono::steady_clock::now();
  const GifRect changed = shown_->AdvanceGif();
  if (!changed.Empty()) {
    RECT client{};
    GetClientRect(window_, &client);
    RECT part = CanvasPlace(changed, SIZE{client.right, client.bottom});
    // Widens the changed area by one pixel on every side before it is invalidated.
    InflateRect(&part, 1, 1);
    InvalidateRect(window_, &part, FALSE);
  }
  // The time spent advancing and invalidating is passed on, so GifNextFrameDelayMs can shorten the
  // next wait by it.
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  SetTimer(window_, kFrameTimer, static_cast<UINT>(GifNextFrameDelayMs(shown_->Gif()->FileDelayMs(), spent.count())),
           nullptr);
}

RECT PictureBox::CanvasPlace(const GifRect& part, SIZE size) const {
  const GifAnimation& gif = *shown_->Gif();
  const GifRect& canvas = gif.Canvas();
  // `part` is in canvas coordinates, and adding the canvas offset puts it on the logical screen.
  // 64-bit values keep the later multiplication by the box size from overflowing.
  const std::int64_t x = canvas.x + part.x, y = canvas.y + part.y;
  if (!stretch_) return RECT{LONG(x), LONG(y), LONG(x + part.width), LONG(y + part.height)};
  // Scaled from the logical screen to the box: the pixels the part touches, at least one.
  const std::int64_t sw = std::max(1, gif.ScreenWidth()), sh = std::max(1, gif.ScreenHeight());
  // Left and top round down, right and bottom round up. With a screen 100 wide and a box 250 wide,
  // x = 3 and width = 1 give left = 750/100 = 7 and right = (1000 + 99)/100 = 10.
  RECT place{LONG(x * size.cx / sw), LONG(y * size.cy / sh), LONG(((x + part.width) * size.cx + sw - 1) / sw),
             LONG(((y + part.height) * size.cy + sh - 1) / sh)};
  // A part that maps to zero width or height still gets one pixel.
  place.right = std::max(place.right, place.left + 1);
  place.bottom = std::max(place.bottom, place.top + 1);
  return place;
}

void PictureBox::Paint(HDC dc, SIZE size) const {
  // Drawn off the screen first, so that a playing GIF does not flicker.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, size.cx, size.cy);
  HGDIOBJ oldCanvas = SelectObject(memory, canvas);
  const RECT all{0, 0, size.cx, size.cy};
  // The background is filled first, so transparent pixels and the area outside the picture show
  // the button-face colour.
  FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
  if (shown_ && size.cx > 0 && size.cy > 0) {
    HDC source = CreateCompatibleDC(dc);
    const int width = shown_->Width(), height = shown_->Height();
    // A stretched GIF is scaled by AlphaBlend at every paint, straight from the decoded bitmap,
    // into its canvas's place on the screen.
    if (shown_->Gif() && stretch_) {
      Blend(memory, CanvasPlace({0, 0, width, height}, size), source, shown_->Bitmap(), width, height);
    } else if (stretch_) {
      // The scaled copy is rebuilt only when it is missing or the client size changed. The mutable
      // fields let this const method do that.
      if (!scaled_ || scaledSize_.cx != size.cx || scaledSize_.cy != size.cy) {
        DropScaled();
        scaled_ = ScaledTo(*shown_, size.cx, size.cy);
        scaledSize_ = size;
      }
      Blend(memory, all, source, scaled_, size.cx, size.cy);
    } else {
      // At its natural size, cut at the box's edges: only the part inside is blended.
      const RECT place = shown_->Gif() ? CanvasPlace({0, 0, width, height}, size) : RECT{0, 0, width, height};
      // Clipped to the box. A picture 300 wide at left 0 in a box 200 wide gives w = 200. Source
      // and target sizes are equal, so nothing is scaled.
      const int w = std::min<int>(width, size.cx - place.left), h = std::min<int>(height, size.cy - place.top);
      if (w > 0 && h > 0) {
        HGDIOBJ old = SelectObject(source, shown_->Bitmap());
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        AlphaBlend(memory, place.left, place.top, w, h, source, 0, 0, w, h, blend);
        SelectObject(source, old);
      }
    }
    DeleteDC(source);
  }
  BitBlt(dc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  // The canvas is deselected before it is deleted.
  SelectObject(memory, oldCanvas);
  DeleteObject(canvas);
  DeleteDC(memory);
}

LRESULT CALLBACK PictureBox::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = WindowOwner<PictureBox>(window, message, lParam);
  // Messages with no box behind the window get default handling.
  if (!box) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      // Erasing is skipped because Paint covers every pixel itself.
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
      // WM_PRINTCLIENT brings the target DC in wParam.
      box->Paint(reinterpret_cast<HDC>(wParam), SIZE{client.right, client.bottom});
      return 0;
    }
    case WM_TIMER:
      // Only the frame timer's ticks advance the GIF.
      if (wParam == kFrameTimer) box->NextFrame();
      return 0;
    case WM_LBUTTONDOWN:
      if (box->onLeftButtonDown) box->onLeftButtonDown();
      return 0;
    case WM_GETOBJECT:
      // A zero answer falls through to DefWindowProcW.
      if (const LRESULT answer = AnswerGetObject(window, wParam, lParam, box->accessibleFacts)) return answer;
      break;
    case WM_NCDESTROY:
      // After this the window is gone. With window_ null, SetPicture no longer touches the timer
      // or repaints, and the cleared user data keeps From from returning the box.
      box->window_ = nullptr;
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace brenvik::win
