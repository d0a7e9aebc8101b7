/*
 * Builds a Qt dialog from the static settings description. Each control is created as a direct
 * child of the dialog and named and placed from the description; buddies and tab order are wired
 * after that. The settings::Dialog logic is made last, with this object as its View, so its reads
 * and writes reach widgets found by objectName. Buttons and the demo check box only forward to
 * that logic. Work posted from its worker runs on the GUI thread through queued invokeMethod
 * calls.
 */
#include "app/settings_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "lookup/accessible_form.h"

namespace brenvik {
namespace {

using settings::ControlKind;

// Converts from a pointer and a size, so views that have no terminating null convert correctly.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Makes the widget for one described control, and the caller then names and places it. The flags
// are read only by labels (kWordWrap) and buttons (kDefaultButton).
QWidget* MakeControl(const settings::Control& c, QWidget* parent) {
  switch (c.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(Utf8(c.caption), parent);
      label->setWordWrap((c.flags & settings::kWordWrap) != 0);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      return label;
    }
    case ControlKind::EditBox: return new QLineEdit(parent);
    case ControlKind::CheckBox: return new QCheckBox(Utf8(c.caption), parent);
    case ControlKind::PushButton: {
      auto* button = new QPushButton(Utf8(c.caption), parent);
      // With autoDefault off, a focused button does not take Enter; only the one flagged
      // kDefaultButton answers it.
      button->setAutoDefault(false);
      button->setDefault((c.flags & settings::kDefaultButton) != 0);
      return button;
    }
  }
  return nullptr;
}

}  // namespace

SettingsDialog::SettingsDialog(std::optional<std::string> configPath, settings::Dialog::DownloadsFactory downloads,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(Utf8(settings::kTitle));
  setFixedSize(settings::kClientWidth, settings::kClientHeight);
  // Blocks input to the window hierarchy it belongs to, not the whole application.
  setWindowModality(Qt::WindowModal);
  // Every control is a direct child of the dialog, which Control's FindDirectChildrenOnly lookup
  // relies on.
  for (const settings::Control& c : settings::kControls) {
    QWidget* control = MakeControl(c, this);
    control->setObjectName(Utf8(c.name));
    control->setGeometry(c.place.left, c.place.top, c.place.width, c.place.height);
    if (!c.accessibleName.empty()) control->setAccessibleName(Utf8(c.accessibleName));
  }
  // Runs once all controls exist, because a buddy may name a control listed later in kControls.
  for (const layout::Buddy& buddy : settings::kBuddies)
    Control<QLabel>(buddy.label)->setBuddy(Control<QWidget>(buddy.control));
  // Labels leave the focus chain. Every other control is chained in description order: an edit, a
  // check box and a button become edit, then check box, then button.
  QWidget* previous = nullptr;
  for (const settings::Control& c : settings::kControls) {
    if (c.kind == ControlKind::Label) {
      Control<QWidget>(c.name)->setFocusPolicy(Qt::NoFocus);
      continue;
    }
    if (previous) setTabOrder(previous, Control<QWidget>(c.name));
    previous = Control<QWidget>(c.name);
  }

  // Made only after the widgets exist, because the logic reads and writes them through the View
  // methods. Its posting closure queues each call onto this dialog's thread.
  dialog_ = std::make_unique<settings::Dialog>(*this, std::move(configPath), std::move(downloads),
                                               [this](std::function<void()> call) {
                                                 QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
                                               });
  // The buttons decide nothing themselves; whether to save, close or show a note is up to the
  // logic.
  connect(Control<QPushButton>(settings::kSaveButton), &QPushButton::clicked, this, [this] { dialog_->OnSave(); });
  connect(Control<QPushButton>(settings::kCancelButton), &QPushButton::clicked, this, [this] { dialog_->OnCancel(); });
  connect(Control<QPushButton>(settings::kTryButton), &QPushButton::clicked, this, [this] { dialog_->OnTry(); });
  connect(Control<QCheckBox>(settings::kDemoCheck), &QCheckBox::clicked, this, [this] { dialog_->OnDemoToggled(); });
  // Open runs on the finished dialog, and focus then goes to the kStatsEdit box.
  dialog_->Open();
  Control<QWidget>(settings::kStatsEdit)->setFocus();
}

// The logic goes first: its worker ends before the widgets it reports to.
SettingsDialog::~SettingsDialog() { dialog_.reset(); }

template <typename W>
W* SettingsDialog::Control(std::string_view name) const {
  // Null when no direct child has that name or the child is not a W; every View method below
  // checks for it.
  return findChild<W*>(Utf8(name), Qt::FindDirectChildrenOnly);
}

std::string SettingsDialog::EditText(std::string_view edit) const {
  const auto* box = Control<QLineEdit>(edit);
  // An unknown name reads as an empty string.
  return box ? box->text().toStdString() : std::string();
}

void SettingsDialog::SetEditText(std::string_view edit, const std::string& text) {
  if (auto* box = Control<QLineEdit>(edit)) box->setText(QString::fromStdString(text));
}

bool SettingsDialog::Checked(std::string_view box) const {
  const auto* check = Control<QCheckBox>(box);
  // A missing box reads as unchecked.
  return check && check->isChecked();
}

void SettingsDialog::SetChecked(std::string_view box, bool checked) {
  if (auto* check = Control<QCheckBox>(box)) check->setChecked(checked);
}

void SettingsDialog::SetEnabled(std::string_view control, bool enabled) {
  if (auto* target = Control<QWidget>(control)) target->setEnabled(enabled);
}

void SettingsDialog::ShowNote(const std::string& text, std::uint32_t colour) {
  auto* note = Control<QLabel>(settings::kNote);
  if (!note) return;
  QPalette palette = note->palette();
  // The colour keeps red in its low byte, green in the next and blue in the third: 0x0000FF is
  // pure red, 0xFF0000 pure blue.
  palette.setColor(QPalette::WindowText, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  note->setPalette(palette);
  note->setText(QString::fromStdString(text));
  // Its accessible name is fixed: a reader hears what it says as its description.
  if (const auto described = settings::FindControl(settings::kNote); described && access::DescribedByItsText(*described))
    note->setAccessibleDescription(note->text());
}

// Accepted or Rejected becomes exec()'s result, which tells the caller whether the settings were
// saved.
void SettingsDialog::Close(bool saved) { done(saved ? QDialog::Accepted : QDialog::Rejected); }

// QDialog::reject is not called, so the dialog stays open until the logic's cancel path calls
// Close.
void SettingsDialog::reject() { dialog_->OnCancel(); }

}  // namespace brenvik
