#include "app/accessibility.h"

#include <optional>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLineEdit>

#include "app/label.h"
#include "app/picture_box.h"
#include "lookup/accessible_form.h"
#include "lookup/form_layout.h"

namespace brenvik {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QWidget* Named(QWidget* window, std::string_view name) { return window->findChild<QWidget*>(Utf8(name)); }

bool InFormWindow(const QWidget* widget) { return widget->window()->inherits("brenvik::MainWindow"); }

// The form's description of `widget`, when it is one of a MainWindow's controls.
std::optional<layout::Control> FormControlOf(const QWidget* widget) {
  if (!InFormWindow(widget)) return std::nullopt;
  return layout::FindControl(widget->objectName().toStdString());
}

// The widget of the container a reader finds `widget` in: the window or a group box.
QWidget* ReaderParentWidget(QWidget* widget) {
  const auto container = access::ReaderParent(widget->objectName().toStdString());
  if (!container || !InFormWindow(widget)) return widget->parentWidget();
  return container->empty() ? widget->window() : Named(widget->window(), *container);
}

// Qt names a group box's child "labelled by" the group; here the group is the child's
// container, which says as much, and a label or a picture has no other label.
QList<QPair<QAccessibleInterface*, QAccessible::Relation>> WithoutGroupLabels(
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> related) {
  related.removeIf([](const auto& relation) {
    return relation.second == QAccessible::Label && relation.first && relation.first->role() == QAccessible::Grouping;
  });
  return related;
}

// The window and its group boxes: children in the form's reading order, wherever they lie in
// the widget tree. A child of the window the form does not name (a later dialog's part) comes
// after, in its own order.
class FormContainer : public QAccessibleWidget {
 public:
  FormContainer(QWidget* widget, QAccessible::Role role, std::string_view container)
      : QAccessibleWidget(widget, role), container_(container) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && !container_.empty() && widget()->accessibleName().isEmpty()) {
      if (const auto control = layout::FindControl(container_)) return Utf8(access::NameOf(*control));
    }
    return QAccessibleWidget::text(t);
  }
  QAccessibleInterface* parent() const override {
    if (container_.empty()) return QAccessibleWidget::parent();
    return QAccessible::queryAccessibleInterface(ReaderParentWidget(widget()));
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    return WithoutGroupLabels(QAccessibleWidget::relations(match));
  }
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
    for (std::string_view name : access::ReadingOrder(container_))
      if (QWidget* w = Named(widget()->window(), name)) ordered.append(w);
    if (!container_.empty()) return ordered;
    for (QObject* object : widget()->children()) {
      auto* w = qobject_cast<QWidget*>(object);
      if (w != nullptr && !w->isWindow() && !layout::FindControl(w->objectName().toStdString())) ordered.append(w);
    }
    return ordered;
  }

  std::string_view container_;
};

// A label: static text named by what it shows (QLabel::text, the caption without its line
// break bytes), labelling its buddy, read where the form reads it.
class LabelAccess : public QAccessibleWidget {
 public:
  explicit LabelAccess(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(ReaderParentWidget(widget()));
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    auto related = WithoutGroupLabels(QAccessibleWidget::relations(match));
    if (match & QAccessible::Labelled) {
      if (QWidget* buddy = static_cast<QLabel*>(widget())->buddy())
        related.append({QAccessible::queryAccessibleInterface(buddy), QAccessible::Labelled});
    }
    return related;
  }
};

// A picture box: an image named by the form, described by its game's result line once a query
// has written one; the link icon a link that the press action follows.
class PictureAccess : public QAccessibleWidget {
 public:
  PictureAccess(QWidget* widget, const layout::Control& control)
      : QAccessibleWidget(widget, access::RoleOf(control) == access::Role::Link ? QAccessible::Link : QAccessible::Graphic),
        control_(control) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Utf8(access::NameOf(control_));
    if (t == QAccessible::Description) {
      if (const std::string_view by = access::DescribedBy(control_.name); !by.empty()) {
        auto* line = qobject_cast<QLabel*>(Named(widget()->window(), by));
        return line ? line->text() : QString();
      }
    }
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    return IsLink() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (IsLink() && action == pressAction()) {
      emit static_cast<PictureBox*>(widget())->LeftButtonPressed();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
    return WithoutGroupLabels(QAccessibleWidget::relations(match));
  }

 private:
  bool IsLink() const { return access::RoleOf(control_) == access::Role::Link; }
  layout::Control control_;
};

// A control no reader is to meet (the hidden hero collector): no text, no children, invisible,
// and listed by no container.
class UnreadControl : public QAccessibleWidget {
 public:
  explicit UnreadControl(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = true;
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* MakeFormAccess(const QString& key, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (key == QLatin1String("brenvik::MainWindow")) return new FormContainer(widget, QAccessible::Window, {});
  // The team view is a window of its own (access::kTeamViewRole), not a part of the main one.
  if (key == QLatin1String("brenvik::TeamWindow")) return new QAccessibleWidget(widget, QAccessible::Window);
  if (key == QLatin1String("brenvik::Label")) return new LabelAccess(widget);
  const std::optional<layout::Control> control = FormControlOf(widget);
  if (!control) return nullptr;
  if (key == QLatin1String("brenvik::PictureBox")) return new PictureAccess(widget, *control);
  if (key == QLatin1String("QGroupBox")) return new FormContainer(widget, QAccessible::Grouping, control->name);
  if (key == QLatin1String("QLineEdit") && !access::ReaderParent(control->name)) return new UnreadControl(widget);
  return nullptr;
}

}  // namespace

void DescribeForScreenReaders(QWidget* window) {
  // A control made before it had its name may already have an interface of Qt's own, cached
  // by an accessibility event of its making (a group box's title): dropped, so that the next
  // question gets the form's.
  for (const layout::Control& control : layout::kControls) {
    if (QWidget* widget = Named(window, control.name)) {
      if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
  }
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
  // A hero's description is its result line: a reader is told when the line changes.
  for (const layout::DescribedBy& pair : layout::kDescribedBy) {
    auto* line = qobject_cast<Label*>(Named(window, pair.by));
    QWidget* described = Named(window, pair.control);
    if (line == nullptr || described == nullptr) continue;
    QObject::connect(line, &Label::CaptionChanged, described, [described] {
      QAccessibleEvent event(described, QAccessible::DescriptionChanged);
      QAccessible::updateAccessibility(&event);
    });
  }
}

void UseFormReadingOrder() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeFormAccess);
    return true;
  }();
  (void)installed;
}

}  // namespace brenvik
