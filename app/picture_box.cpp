#include "app/picture_box.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "pictures/bounds.h"
#include "pictures/format.h"
#include "pictures/jpeg_decoder.h"
#include "pictures/pcx_decoder.h"

namespace brenvik {
namespace {

// A QByteArray over `bytes` without a copy; valid while `bytes` lives unchanged.
QByteArray View(const Bytes& bytes) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Qt's BMP reader after our bounds, which it does not keep itself.
QImage DecodeBmp(const Bytes& bytes) {
  if (!BmpWithinBounds(bytes)) return {};
  QImage image;
  if (!image.loadFromData(View(bytes), "BMP")) return {};
  return image;
}

// ICO and CUR: our directory choice, Qt's ico reader for the image itself (a DIB or a PNG).
QImage DecodeIcon(const Bytes& bytes, bool cursor) {
  const int index = ChooseIconImage(bytes);
  if (index < 0 || !IconImageWithinBounds(bytes, index)) return {};
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  // Qt's reader knows only the icon type word; a cursor file differs from an icon in that
  // word and in its hot-spot fields, which are not needed for drawing.
  if (cursor) data[2] = 1;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  if (!reader.jumpToImage(index)) return {};
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The shared decoders' pixels as a QImage over the same memory, not copied.
QImage ToQImage(std::optional<Image> decoded) {
  if (!decoded || decoded->pixels.empty()) return {};
  auto* pixels = new std::vector<std::uint32_t>(std::move(decoded->pixels));
  return QImage(
      reinterpret_cast<uchar*>(pixels->data()), decoded->width, decoded->height, qsizetype{decoded->width} * 4,
      QImage::Format_RGB32, [](void* p) { delete static_cast<std::vector<std::uint32_t>*>(p); }, pixels);
}

}  // namespace

DecodedPicture::DecodedPicture() = default;
DecodedPicture::~DecodedPicture() = default;

std::unique_ptr<DecodedPicture> DecodedPicture::Decode(const Bytes& bytes) {
  std::unique_ptr<DecodedPicture> decoded(new DecodedPicture);
  switch (RecognisePictureFormat(bytes)) {
    case PictureFormat::None:
      return nullptr;
    case PictureFormat::Bmp:
      decoded->still_ = DecodeBmp(bytes);
      break;
    case PictureFormat::Jpeg:
      decoded->still_ = ToQImage(DecodeJpeg(bytes));
      break;
    case PictureFormat::Ico:
    case PictureFormat::Cur:
      decoded->still_ = DecodeIcon(bytes, RecognisePictureFormat(bytes) == PictureFormat::Cur);
      break;
    case PictureFormat::Pcx8:
    case PictureFormat::Pcx1:
      decoded->still_ = ToQImage(DecodePcx(bytes));
      break;
    case PictureFormat::Gif: {
      // The first frame must be whole and decode, or the box stays blank.
      if (!GifFirstImageComplete(bytes)) return nullptr;
      std::optional<GifAnimation> gif = GifAnimation::Open(bytes);
      if (!gif) return nullptr;
      decoded->gif_ = std::make_unique<GifAnimation>(std::move(*gif));
      const GifRect& canvas = decoded->gif_->Canvas();
      decoded->canvas_ = QImage(reinterpret_cast<const uchar*>(decoded->gif_->Pixels().data()), canvas.width,
                                canvas.height, qsizetype{canvas.width} * 4, QImage::Format_ARGB32_Premultiplied);
      return decoded;
    }
  }
  if (decoded->still_.isNull()) return nullptr;
  return decoded;
}

PictureBox::PictureBox(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
  gifTimer_.setSingleShot(true);
  connect(&gifTimer_, &QTimer::timeout, this, &PictureBox::NextGifFrame);
}

PictureBox::~PictureBox() = default;

void PictureBox::SetPicture(const Bytes& bytes) { SetPicture(bytes, DecodedPicture::Decode(bytes)); }

void PictureBox::SetPicture(const Bytes& bytes, std::unique_ptr<DecodedPicture> decoded) {
  stored_ = bytes;
  gifTimer_.stop();
  shown_ = std::move(decoded);
  update();
  if (shown_ && shown_->gif_ && shown_->gif_->FrameCount() > 1) {
    gifTimer_.start(GifFrameDelayMs(shown_->gif_->FileDelayMs()));
  }
}

// The frames follow each other over and over while the box holds the picture; only the
// part of the box the step changed is painted again.
void PictureBox::NextGifFrame() {
  if (!shown_ || !shown_->gif_) return;
  GifAnimation& gif = *shown_->gif_;
  QElapsedTimer clock;
  clock.start();
  const GifRect changed = gif.Advance();
  const qint64 spent = clock.elapsed();
  if (!changed.Empty()) update(CanvasPlace(changed).toAlignedRect().adjusted(-1, -1, 1, 1));
  gifTimer_.start(static_cast<int>(GifNextFrameDelayMs(gif.FileDelayMs(), spent)));
}

QRectF PictureBox::CanvasPlace(const GifRect& part) const {
  const GifAnimation& gif = *shown_->gif_;
  const GifRect& canvas = gif.Canvas();
  const QRectF onScreen(canvas.x + part.x, canvas.y + part.y, part.width, part.height);
  if (mode_ == Mode::TopLeft) return onScreen;
  const qreal sx = qreal(width()) / std::max(1, gif.ScreenWidth());
  const qreal sy = qreal(height()) / std::max(1, gif.ScreenHeight());
  return QRectF(onScreen.x() * sx, onScreen.y() * sy, onScreen.width() * sx, onScreen.height() * sy);
}

const Bytes& PictureBox::Picture() const { return stored_; }

PictureBox::Mode PictureBox::DisplayMode() const { return mode_; }

bool PictureBox::HasShownPicture() const { return shown_ != nullptr; }

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  if (!shown_) return;
  if (mode_ == Mode::Stretch) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (shown_->gif_) {
    const GifRect& canvas = shown_->gif_->Canvas();
    painter.drawImage(CanvasPlace({0, 0, canvas.width, canvas.height}), shown_->canvas_);
  } else if (mode_ == Mode::TopLeft) {
    painter.drawImage(QPoint(0, 0), shown_->still_);
  } else {
    painter.drawImage(rect(), shown_->still_);
  }
}

QIcon IconFromIcoFile(const Bytes& ico) {
  QIcon icon;
  if (RecognisePictureFormat(ico) != PictureFormat::Ico) return icon;
  QByteArray view = View(ico);
  QBuffer buffer(&view);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  const int count = reader.imageCount();
  for (int i = 0; i < count; ++i) {
    if (!reader.jumpToImage(i)) break;
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit LeftButtonPressed();
  QWidget::mousePressEvent(event);
}

}  // namespace brenvik
