// A picture box: shows a picture given as the bytes of an image file and gives those bytes
// back exactly as written, whether or not they could be shown.
#pragma once

#include <memory>

#include <QIcon>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "pictures/gif_animation.h"
#include "text/text.h"

namespace brenvik {

// A picture decoded from the bytes of its file, ready for a box to show. Decode touches no
// widget and may run on any thread (the window decodes a query's pictures on its worker);
// the box that is given one owns it and plays it on the GUI thread.
class DecodedPicture {
 public:
  // What `bytes` show (BMP, JPEG, ICO, CUR, GIF, PCX), or nothing.
  [[nodiscard]] static std::unique_ptr<DecodedPicture> Decode(const Bytes& bytes);
  ~DecodedPicture();

 private:
  friend class PictureBox;
  DecodedPicture();
  QImage still_;
  std::unique_ptr<GifAnimation> gif_;
  QImage canvas_;  // the animation's canvas, its pixels not copied
};

class PictureBox : public QWidget {
  Q_OBJECT

 public:
  enum class Mode {
    TopLeft,  // natural size from the top-left corner, cut at the box's edges
    Stretch,  // scaled to exactly the box's size, proportions not kept
  };

  explicit PictureBox(Mode mode, QWidget* parent = nullptr);
  ~PictureBox() override;

  // Stores a copy of `bytes` and shows what they decode to (BMP, JPEG, ICO, CUR, GIF, PCX),
  // or nothing. Never fails.
  void SetPicture(const Bytes& bytes);
  // The same with the picture already decoded from `bytes` (DecodedPicture::Decode(bytes)),
  // nothing decoded here.
  void SetPicture(const Bytes& bytes, std::unique_ptr<DecodedPicture> decoded);
  // Exactly the bytes of the last SetPicture; empty if none.
  [[nodiscard]] const Bytes& Picture() const;
  [[nodiscard]] Mode DisplayMode() const;
  // True while a decoded picture is shown.
  [[nodiscard]] bool HasShownPicture() const;

 signals:
  // The left mouse button went down over the box.
  void LeftButtonPressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void NextGifFrame();
  // Where the animation's canvas lies in the box, for drawing and for repainting a part.
  [[nodiscard]] QRectF CanvasPlace(const GifRect& part) const;

  Mode mode_;
  Bytes stored_;
  std::unique_ptr<DecodedPicture> shown_;
  QTimer gifTimer_;
};

// Every image of an ICO file as one icon (for a window's title bar and task bar); an empty
// icon if the bytes are no ICO file Qt can read.
[[nodiscard]] QIcon IconFromIcoFile(const Bytes& ico);

}  // namespace brenvik
