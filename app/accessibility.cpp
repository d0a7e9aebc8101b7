#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "lookup/form_layout.h"

namespace brenvik {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QWidget* Named(QWidget* window, std::string_view name) { return window->findChild<QWidget*>(Utf8(name)); }

// A window whose direct children are read in the form's order; a child the order does not
// name comes after, in its own order.
class ReadingOrderWindow : public QAccessibleWidget {
 public:
  explicit ReadingOrderWindow(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = Children();
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr || !child->object() || !child->object()->isWidgetType()) return -1;
    return static_cast<int>(Children().indexOf(static_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Children() const {
    QList<QWidget*> ordered;
    for (std::string_view name : layout::kWindowReadingOrder) {
      if (auto* w = widget()->findChild<QWidget*>(Utf8(name), Qt::FindDirectChildrenOnly)) ordered.append(w);
    }
    for (QObject* object : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(object);
      if (w != nullptr && !w->isWindow() && !ordered.contains(w)) ordered.append(w);
    }
    return ordered;
  }
};

QAccessibleInterface* MakeReadingOrderWindow(const QString& key, QObject* object) {
  if (key == QLatin1String("brenvik::MainWindow") && object != nullptr && object->isWidgetType()) {
    return new ReadingOrderWindow(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

void DescribeForScreenReaders(QWidget* window) {
  for (const layout::Buddy& buddy : layout::kBuddies) {
    auto* label = qobject_cast<QLabel*>(Named(window, buddy.label));
    QWidget* control = Named(window, buddy.control);
    if (label != nullptr && control != nullptr) label->setBuddy(control);
  }
  for (const layout::AccessibleText& text : layout::kAccessibleTexts) {
    if (QWidget* control = Named(window, text.control)) {
      control->setAccessibleName(Utf8(text.name));
      control->setAccessibleDescription(Utf8(text.description));
    }
  }
}

void UseFormReadingOrder() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeReadingOrderWindow);
    return true;
  }();
  (void)installed;
}

}  // namespace brenvik
