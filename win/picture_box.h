// A picture box: a small window class of ours that shows a picture given as the bytes of an
// image file and gives those bytes back exactly as written, whether or not they could be
// shown. It fills itself with the button-face colour, then draws the picture at its natural
// size from the top-left corner (cut at the edges) or stretched to the box; icons keep their
// transparency, and a GIF of several frames plays on a timer of the box's window, at a cost
// bounded as every front end's is (GifNextFrameDelayMs).
//
// Threads: the GUI thread only; a picture given already decoded may have been decoded on
// any thread (DecodedPicture::Decode).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "text/text.h"
#include "win/accessible_object.h"
#include "win/picture_decode.h"

namespace brenvik::win {

class PictureBox {
 public:
  static constexpr const wchar_t* kClassName = L"BrenvikPictureBox";
  // Once per process, before the first box is made.
  static void RegisterWindowClass(HINSTANCE instance);
  // The box of a window of our class; nullptr for any other window.
  [[nodiscard]] static PictureBox* From(HWND window);

  explicit PictureBox(bool stretch) : stretch_(stretch) {}
  ~PictureBox();
  PictureBox(const PictureBox&) = delete;
  PictureBox& operator=(const PictureBox&) = delete;

  // Makes the box's window; the box must outlive it.
  HWND Create(HWND parent, const RECT& place, int id, HINSTANCE instance);

  // Stores a copy of `bytes` and shows what they decode to, or nothing. Never fails.
  void SetPicture(const Bytes& bytes);
  // The same with the picture already decoded from `bytes` (DecodedPicture::Decode(bytes),
  // possibly nothing): nothing is decoded here.
  void SetPicture(const Bytes& bytes, std::unique_ptr<DecodedPicture> decoded);
  [[nodiscard]] const Bytes& Picture() const { return stored_; }
  [[nodiscard]] bool Stretched() const { return stretch_; }
  // The picture shown now (for a GIF, its canvas with the current frame); nullptr while the
  // box is blank.
  [[nodiscard]] const DecodedPicture* Shown() const { return shown_.get(); }
  [[nodiscard]] bool Playing() const { return shown_ && shown_->Gif() && shown_->Gif()->FrameCount() > 1; }
  // Draws the box into `dc` as it shows on the screen, `size` its client size.
  void Paint(HDC dc, SIZE size) const;

  // Runs on every press of the left mouse button over the box.
  std::function<void()> onLeftButtonDown;
  // What the box tells screen readers, asked at each question; without it the system's
  // standard object answers.
  std::function<AccessibleFacts()> accessibleFacts;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void NextFrame();
  // Where a part of a GIF's canvas lies in a box of `size`.
  [[nodiscard]] RECT CanvasPlace(const GifRect& part, SIZE size) const;
  void DropScaled() const;

  bool stretch_;
  HWND window_ = nullptr;
  Bytes stored_;
  std::unique_ptr<DecodedPicture> shown_;
  // A still picture scaled to the stretched box, made at its first paint and kept until the
  // picture or the box's size changes.
  mutable HBITMAP scaled_ = nullptr;
  mutable SIZE scaledSize_{};
};

}  // namespace brenvik::win
