/*
 * Replaces the application's style with a Fusion-based proxy that paints push buttons, edit boxes,
 * drop-down lists and group boxes in one of three colour schemes, and can switch that look off
 * again. SchemeColours turns a scheme number into a Scheme. ThemeStyle keeps one Scheme for its
 * whole life and reads it in its palette, metric, hint and drawing overrides, handing every other
 * element to Fusion. ThemeLook installs a new ThemeStyle with its palette, or rebuilds the style
 * whose name it recorded on its first call. g_scheme, g_saved and g_originalStyle are the state
 * ThemeLook and ThemeScheme share.
 */
#include "app/theme.h"

#include <QApplication>
#include <QFrame>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace brenvik {
namespace {

// The colours of one scheme. `frame` is the fixed frame colour of bordered edit boxes and
// opened lists; the rest follow the classic look of the same name.
struct Scheme {
  QColor frame;
  QColor face;          // window, labels, group boxes, button face
  QColor buttonBorder;  // outline of push buttons and of the list's arrow button
  QColor buttonBottom;  // lower end of the push button's gradient
  QColor ring;          // inner line of the default or focused button
  QColor hot;           // inner line while the mouse is over a button
  QColor highlight;     // selected entry of a list, selected text
};

// Only 1 and 2 have their own case; every other number, 3 included, takes the default, so callers
// range-check before calling (ThemeFrameColour and ThemeLook do). Each brace list fills Scheme's
// fields in declaration order.
Scheme SchemeColours(int scheme) {
  switch (scheme) {
    case 1:
      return {{123, 158, 189}, {236, 233, 216}, {0, 60, 116}, {214, 208, 197},
              {105, 130, 238}, {248, 179, 48}, {49, 106, 197}};
    case 2:
      return {{164, 185, 127}, {236, 233, 216}, {55, 98, 6}, {207, 216, 175},
              {174, 200, 125}, {250, 199, 120}, {147, 160, 112}};
    default:
      return {{198, 197, 215}, {224, 223, 227}, {21, 66, 139}, {205, 205, 216},
              {156, 157, 185}, {255, 198, 72}, {178, 180, 191}};
  }
}

class ThemeStyle : public QProxyStyle {
 public:
  // QProxyStyle takes ownership of the Fusion style it wraps. The Scheme is copied in once, so
  // changing schemes means building a new ThemeStyle.
  explicit ThemeStyle(int scheme)
      : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), s_(SchemeColours(scheme)) {}

  // Active and Inactive get the same colours, so a window that loses focus keeps its look;
  // Disabled only gets Window and Button, so disabled text keeps Fusion's greyed colours. The
  // bevel roles are derived from face in HSV value: darker(160) divides the value by 1.6, so
  // silver's face with value 227 gives Dark a value of about 141.
  QPalette standardPalette() const override {
    QPalette pal = QProxyStyle::standardPalette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      pal.setColor(group, QPalette::Window, s_.face);
      pal.setColor(group, QPalette::Button, s_.face);
      pal.setColor(group, QPalette::Base, Qt::white);
      pal.setColor(group, QPalette::WindowText, Qt::black);
      pal.setColor(group, QPalette::ButtonText, Qt::black);
      pal.setColor(group, QPalette::Text, Qt::black);
      pal.setColor(group, QPalette::Highlight, s_.highlight);
      pal.setColor(group, QPalette::HighlightedText, Qt::white);
      pal.setColor(group, QPalette::Light, s_.face.lighter(112));
      pal.setColor(group, QPalette::Midlight, s_.face.lighter(105));
      pal.setColor(group, QPalette::Mid, s_.face.darker(130));
      pal.setColor(group, QPalette::Dark, s_.face.darker(160));
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, s_.face);
    pal.setColor(QPalette::Disabled, QPalette::Button, s_.face);
    return pal;
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Edit boxes have a plain one-pixel border.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QLineEdit*>(widget)) return 1;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    switch (hint) {
      case SH_ComboBox_Popup:  // a plain list that opens below the box, not a menu
        return 0;
      case SH_ComboBox_PopupFrameStyle:
        return QFrame::Box | QFrame::Plain;
      // Makes the caption follow the palette's WindowText, which is black under standardPalette;
      // without an option it is plain black.
      case SH_GroupBox_TextLabelColor:
        return option ? int(option->palette.color(QPalette::WindowText).rgba())
                      : int(QColor(Qt::black).rgba());
      default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    switch (element) {
      // Fills the box with Base (white here) and frames it only when the option's lineWidth is
      // positive. With the pixelMetric override a framed QLineEdit reports 1, while a frameless
      // one reports 0 and stays unbordered. The recursive call goes back through this switch to
      // the PE_FrameLineEdit case.
      case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        painter->fillRect(option->rect, option->palette.brush(QPalette::Base));
        if (frame && frame->lineWidth > 0) drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        return;
      }
      case PE_FrameLineEdit:
        FrameRect(painter, option->rect, s_.frame);
        return;
      case PE_PanelButtonCommand:
        DrawButton(painter, option);
        return;
      // Fusion's default-button frame is suppressed so that the button's outline is not drawn
      // twice.
      case PE_FrameDefaultButton:
        return;  // the default button shows it by its inner ring
      case PE_FrameGroupBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(s_.frame, 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset puts an antialiased one-pixel pen on whole pixels instead of
        // smearing it across two.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        painter->restore();
        return;
      }
      default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // The frame of the opened list of a drop-down list.
    if (element == CE_ShapedFrame && widget && widget->inherits("QComboBoxPrivateContainer")) {
      FrameRect(painter, option->rect, s_.frame);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    // If the cast fails, the call falls through to Fusion rather than drawing with a mismatched
    // option.
    if (control == CC_ComboBox) {
      if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
        DrawCombo(painter, combo, widget);
        return;
      }
    }
    if (control == CC_GroupBox) {
      if (const auto* group = qstyleoption_cast<const QStyleOptionGroupBox*>(option)) {
        DrawGroupBox(painter, group, widget);
        return;
      }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }

 private:
  // A one-pixel pen draws a QRect one pixel wider and taller than the rect itself, so the rect is
  // shrunk first. For a 100×20 rect at the origin, the lines cover x 0..99 and y 0..19, keeping
  // the right and bottom edges inside.
  static void FrameRect(QPainter* painter, const QRect& rect, const QColor& colour) {
    painter->save();
    painter->setPen(colour);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }

  void DrawButton(QPainter* painter, const QStyleOption* option) const {
    // A checked button (State_On) is drawn pressed just like one held down.
    const bool down = option->state & (State_Sunken | State_On);
    // Hover needs State_Enabled, so a disabled button under the mouse gets no hover ring.
    const bool hot = (option->state & State_MouseOver) && (option->state & State_Enabled);
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    const bool ringed = (option->state & State_HasFocus) ||
                        (button && (button->features & QStyleOptionButton::DefaultButton));
    const QRectF outer = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The gradient is vertical. Raised, it runs white to a barely lighter face by 85% of the
    // height, then to buttonBottom in the last 15%. Pressed, it runs from a darkened buttonBottom
    // at the top to a light face at the bottom, which reads as sunken.
    QLinearGradient fill(outer.topLeft(), outer.bottomLeft());
    if (down) {
      fill.setColorAt(0, s_.buttonBottom.darker(108));
      fill.setColorAt(1, s_.face.lighter(104));
    } else {
      fill.setColorAt(0, Qt::white);
      fill.setColorAt(0.85, s_.face.lighter(103));
      fill.setColorAt(1, s_.buttonBottom);
    }
    painter->setPen(QPen(s_.buttonBorder, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(outer, 3, 3);
    if (hot || ringed) {
      // Hover takes precedence over the focus or default ring when both apply.
      painter->setPen(QPen(hot ? s_.hot : s_.ring, 1.5));
      painter->setBrush(Qt::NoBrush);
      // With a 1.5-pixel pen, insetting by 1.5 keeps the ring just inside the outline instead of
      // on top of it.
      painter->drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), 2, 2);
    }
    painter->restore();
  }

  void DrawCombo(QPainter* painter, const QStyleOptionComboBox* combo,
                 const QWidget* widget) const {
    painter->save();
    // The whole box is painted white and framed like an edit box; only the arrow part looks like a
    // button.
    painter->fillRect(combo->rect, combo->palette.brush(QPalette::Base));
    FrameRect(painter, combo->rect, s_.frame);

    QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
    // Clipping to the inside of the one-pixel frame keeps the arrow button from painting over the
    // box's border.
    arrow = arrow.intersected(combo->rect.adjusted(1, 1, -1, -1));
    QStyleOptionButton face;
    // Copies only the QStyleOption base part (state, rect, palette, font metrics, direction) into
    // the button option.
    face.QStyleOption::operator=(*combo);
    face.rect = arrow;
    // Focus is dropped and features are cleared further down, so DrawButton never rings the arrow.
    // The arrow is sunken only while that part itself is pressed.
    face.state &= ~(State_HasFocus);
    if (combo->activeSubControls & SC_ComboBoxArrow && combo->state & State_Sunken)
      face.state |= State_Sunken;
    face.features = QStyleOptionButton::None;
    DrawButton(painter, &face);

    QStyleOption glyph = *combo;
    glyph.rect = arrow.adjusted(3, 3, -3, -3);
    // Both text roles are set so the glyph takes the border colour whichever role the base style
    // reads for the arrow.
    glyph.palette.setColor(QPalette::ButtonText, s_.buttonBorder);
    glyph.palette.setColor(QPalette::WindowText, s_.buttonBorder);
    QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &glyph, painter, widget);

    if (combo->state & State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(*combo);
      // The focus rectangle sits in the edit field, trimmed one pixel at the top and bottom so it
      // stays off the frame.
      focus.rect = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget).adjusted(0, 1, 0, -1);
      focus.backgroundColor = combo->palette.color(QPalette::Base);
      QProxyStyle::drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }

  // The frame's top line runs through the middle of the caption, which interrupts it, as a
  // dialog group box does; the caption starts 8 pixels in.
  void DrawGroupBox(QPainter* painter, const QStyleOptionGroupBox* group,
                    const QWidget* widget) const {
    // The widget's font is preferred when there is a widget; the option's metrics are used
    // otherwise.
    const QFontMetrics metrics = widget ? widget->fontMetrics() : group->fontMetrics;
    const bool titled = (group->subControls & SC_GroupBoxLabel) && !group->text.isEmpty();
    // For a 60-pixel caption in a 16-pixel font, the title rect is (8, 0, 62, 16). The frame then
    // starts at y 8 so its top line crosses the caption's middle, and the background fill widened
    // 2 pixels to the left (x 6..69) erases that line under the caption.
    const QRect title(8, 0, metrics.horizontalAdvance(group->text) + 2, metrics.height());
    if (group->subControls & SC_GroupBoxFrame) {
      QStyleOptionFrame frame;
      frame.QStyleOption::operator=(*group);
      frame.rect = group->rect.adjusted(0, metrics.height() / 2, 0, 0);
      drawPrimitive(PE_FrameGroupBox, &frame, painter, widget);
    }
    if (titled) {
      painter->save();
      painter->fillRect(title.adjusted(-2, 0, 0, 0), group->palette.brush(QPalette::Window));
      painter->setPen(group->textColor.isValid() ? group->textColor
                                                  : group->palette.color(QPalette::WindowText));
      // The caption is drawn as written: an "&" is not a mnemonic.
      painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, group->text);
      painter->restore();
    }
  }

  // Fixed at construction.
  Scheme s_;
};

// 0 while the look is off, otherwise the scheme 1..3 in force.
int g_scheme = 0;
// Ensures the style name is recorded only once, before any ThemeStyle is installed; recording it
// again would capture the themed style's name instead of the one the application started with.
bool g_saved = false;
QString g_originalStyle;

}  // namespace

QColor ThemeFrameColour(LookScheme look) {
  const int scheme = static_cast<int>(look);
  // Numbers outside 1..3 give an invalid QColor instead of the default case's colours.
  if (scheme < 1 || scheme > 3) return {};
  return SchemeColours(scheme).frame;
}

LookScheme ThemeScheme() { return static_cast<LookScheme>(g_scheme); }

void ThemeLook(LookScheme look) {
  const int scheme = static_cast<int>(look);
  if (!g_saved) {
    g_originalStyle = QApplication::style()->name();
    g_saved = true;
  }
  if (scheme >= 1 && scheme <= 3) {
    // QApplication::setStyle takes ownership of the new style and deletes the previous one, so
    // switching schemes repeatedly does not pile up styles.
    auto* style = new ThemeStyle(scheme);
    QApplication::setStyle(style);
    // Set explicitly: a desktop's platform theme would otherwise keep its own palette.
    QApplication::setPalette(style->standardPalette());
    g_scheme = scheme;
    return;
  }
  // Already off: there is nothing to restore, and no style is created.
  if (g_scheme == 0) return;
  QStyle* original = QStyleFactory::create(g_originalStyle);
  // Fusion stands in when the factory no longer knows the recorded name.
  if (!original) original = QStyleFactory::create(QStringLiteral("Fusion"));
  QApplication::setStyle(original);
  QApplication::setPalette(QPalette());  // nothing set: every colour from the style or desktop
  g_scheme = 0;
}

}  // namespace brenvik
