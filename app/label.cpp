#include "app/label.h"

#include <algorithm>
#include <string_view>

#include <QPainter>
#include <QTextLayout>

#include "lookup/caption_lines.h"

namespace brenvik {

namespace {

// Calls `line(from, length)` for each line of the caption, split at its line breaks
// (caption::ForEachParagraph). Stops when `line` returns false.
template <typename Line>
void ForEachCaptionLine(const QString& caption, Line line) {
  caption::ForEachParagraph(
      std::u16string_view(reinterpret_cast<const char16_t*>(caption.constData()), static_cast<std::size_t>(caption.size())),
      [&](std::size_t from, std::size_t length) { return line(qsizetype(from), qsizetype(length)); });
}

// What a screen reader reads of a caption: its text as the label shows it, without the line
// break bytes. A single-line label's lines run together, as it draws them; a word-wrapped
// label's lines that hold something, without the spaces around them, one a line.
QString SpokenText(const QString& caption, Label::Lines lines) {
  QStringList spoken;
  ForEachCaptionLine(caption, [&](qsizetype from, qsizetype length) {
    const QString part = caption.mid(from, length);
    if (lines == Label::Lines::Single) {
      spoken.append(part);
    } else if (const QString trimmed = part.trimmed(); !trimmed.isEmpty()) {
      spoken.append(trimmed);
    }
    return true;
  });
  return spoken.join(lines == Label::Lines::Single ? QString() : QString(u'\n'));
}

}  // namespace

Label::Label(Lines lines, QWidget* parent) : QLabel(parent), lines_(lines) {
  setTextFormat(Qt::PlainText);
  setWordWrap(lines == Lines::WordWrapped);
}

void Label::SetCaption(const QString& caption) {
  caption_ = caption;
  QLabel::setText(SpokenText(caption, lines_));  // for accessibility; the drawing is ours
  update();
  emit CaptionChanged();
}

void Label::SetTextColour(const QColor& colour) {
  colour_ = colour;
  update();
}

void Label::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (caption_.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(colour_);
  painter.setClipRect(rect());

  const auto lineChars = static_cast<qsizetype>(caption::LineChars(width()));
  if (lines_ == Lines::Single) {
    // One line whatever the caption holds; no mnemonic flag, so "&" is drawn as it is.
    QString line;
    ForEachCaptionLine(caption_, [&](qsizetype from, qsizetype length) {
      line += QStringView(caption_).mid(from, std::min(length, lineChars - line.size()));
      return line.size() < lineChars;
    });
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    return;
  }

  const QFontMetrics metrics(font());
  const int lineHeight = std::max(1, metrics.height());
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WordWrap);
  qreal y = 0;
  ForEachCaptionLine(caption_, [&](qsizetype from, qsizetype length) {
    if (y >= height()) return false;
    if (length == 0) {
      y += lineHeight;
      return true;
    }
    const auto shown = static_cast<qsizetype>(caption::ParagraphChars(width(), height(), static_cast<int>(y), lineHeight));
    QTextLayout layout(caption_.mid(from, std::min(length, shown)), font(), this);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid() && y < height(); line = layout.createLine()) {
      line.setLineWidth(width());
      line.setPosition(QPointF(0, y));
      y += lineHeight;
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
    return true;
  });
}

}  // namespace brenvik
