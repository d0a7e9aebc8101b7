// A label of the window: its own drawing, not QLabel's. It fills its rectangle with the
// window's background colour and draws its caption over it in its text colour and font; an
// "&" shows as itself. A single-line label draws one line, left aligned and vertically
// centred, cut at the right edge, line breaks in the caption left out. A word-wrapped label
// draws from its top-left corner and starts a new line at each line break (CR LF, or a lone
// CR or LF) and wherever the next word, or the next Chinese character, would pass the right
// edge; lines below the bottom edge are cut off. Screen readers get the caption without its
// line break bytes (QLabel::text): a single line run together, or the lines that hold
// something, trimmed, one a line.
//
// Drawing costs what the label can show, not what its caption holds: a line cannot show
// more characters than the label is pixels wide, so of each line break's paragraph only as
// many characters are laid out as the lines left below it could show (a character at least
// a pixel wide), and the single line only as many as the label is wide. A word wider than
// the whole label is the one case where that bound cuts off text that would show.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

namespace brenvik {

class Label : public QLabel {
  Q_OBJECT

 public:
  enum class Lines { Single, WordWrapped };

  explicit Label(Lines lines, QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  [[nodiscard]] QString Caption() const { return caption_; }
  void SetTextColour(const QColor& colour);
  [[nodiscard]] QColor TextColour() const { return colour_; }
  [[nodiscard]] Lines LineMode() const { return lines_; }

 signals:
  // SetCaption has written a caption (what a reader hears of it may have changed).
  void CaptionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Lines lines_;
  QString caption_;
  QColor colour_{Qt::black};
};

}  // namespace brenvik
