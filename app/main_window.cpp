/*
 * Builds the window from the layout table and then acts as the lookup's Form. BuildControls
 * creates each control by kind, names it after its form name, places it, then sets stacking and
 * tab order. The Form methods find controls through that name and convert between GBK Text and
 * Unicode. Appends to edit boxes collect in pendingAppends_ and are written once per box in
 * FlushAppends. Queries run through runner_, whose start and finish signals lock and unlock the
 * query button. Pictures the runner decodes on its workers wait in decodedAhead_ until SetPicture
 * takes them by their bytes.
 */
#include "app/main_window.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QUrl>

#include "app/accessibility.h"
#include "app/fonts.h"
#include "app/gbk_qstring.h"
#include "app/label.h"
#include "app/picture_box.h"
#include "pictures/embedded.h"
#include "app/theme.h"
#include "lookup/form_layout.h"
#include "lookup/downloads.h"

namespace brenvik {

namespace {

using layout::ControlKind;

// Passes the length explicitly, so the view needs no terminating NUL and may contain embedded
// NULs.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A colour value 0x00BBGGRR (red in the low byte); the button-face colour is the palette's.
QColor FromColourValue(std::uint32_t colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Entries taller than the platform's.
class TallerItems : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += layout::kServerItemExtraHeight;
    return size;
  }
};

// The drop-down list: list only, and its list opens below the box to its reach in all.
class ServerList : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void showPopup() override {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    // When the list is not in a window of its own there is no separate popup to move.
    if (popup == window()) return;
    const QPoint below = mapToGlobal(QPoint(0, height()));
    // The popup's top edge is the box's bottom edge, and its height is the reach less the box's
    // height. For example, a reach of 300 and a box 20 high give a list 280 high, so box and list
    // together end at the reach.
    popup->setGeometry(below.x(), below.y(), width(), layout::kServerListReach - height());
    view()->scrollTo(view()->currentIndex());
  }
};

void SetColours(QWidget* widget, std::initializer_list<QPalette::ColorRole> backgroundRoles,
                std::initializer_list<QPalette::ColorRole> textRoles, const layout::Control& c) {
  QPalette pal = widget->palette();
  // A background equal to the button face leaves the platform palette's own colours in place; only
  // other values are written.
  if (c.background != layout::kButtonFace)
    for (auto role : backgroundRoles) pal.setColor(role, FromColourValue(c.background));
  for (auto role : textRoles) pal.setColor(role, FromColourValue(c.textColour));
  widget->setPalette(pal);
}

// A control made in its parent with its font, before it gets its text: a change of font or
// parent lays out again all the text a control holds (a drop-down list: every entry).
template <typename W, typename... Args>
W* NewControl(const layout::Control& c, QWidget* parent, Args... args) {
  // The parent goes last, after the kind-specific arguments, matching the widget constructors used
  // here.
  auto* widget = new W(args..., parent);
  widget->setFont(fonts::FormFont(c.font));
  return widget;
}

QWidget* MakeLabel(const layout::Control& c, QWidget* parent) {
  auto* label = NewControl<Label>(c, parent, c.flags & layout::kWordWrap ? Label::Lines::WordWrapped : Label::Lines::Single);
  label->SetCaption(Utf8(c.content));
  label->SetTextColour(FromColourValue(c.textColour));
  return label;
}

QWidget* MakeEdit(const layout::Control& c, QWidget* parent) {
  auto* edit = NewControl<QLineEdit>(c, parent);
  // Lifts QLineEdit's default length limit so long texts are not cut on entry. Their length is
  // bounded by FittingTextBytes instead.
  edit->setMaxLength(std::numeric_limits<int>::max());
  SetColours(edit, {QPalette::Base}, {QPalette::Text}, c);
  edit->setText(Utf8(c.content));
  // Shows the start of a long text rather than its end.
  edit->setCursorPosition(0);
  return edit;
}

QWidget* MakeServerList(const layout::Control& c, QWidget* parent) {
  auto* list = NewControl<ServerList>(c, parent);
  list->setEditable(false);
  list->setItemDelegate(new TallerItems(list));
  SetColours(list, {QPalette::Base, QPalette::Button, QPalette::Window},
             {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}, c);
  for (std::string_view server : names::kServerEntries) list->addItem(Utf8(server));
  list->setCurrentIndex(0);
  list->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return list;
}

QWidget* MakeButton(const layout::Control& c, QWidget* parent) {
  auto* button = NewControl<QPushButton>(c, parent);
  button->setText(Utf8(c.content));
  button->setDefault(c.flags & layout::kDefaultButton);
  return button;
}

QWidget* MakeGroup(const layout::Control& c, QWidget* parent) {
  auto* group = NewControl<QGroupBox>(c, parent);
  group->setTitle(Utf8(c.content));
  group->setAlignment(Qt::AlignLeft);
  SetColours(group, {}, {QPalette::WindowText, QPalette::Text}, c);
  return group;
}

QWidget* MakeControl(const layout::Control& c, QWidget* parent) {
  switch (c.kind) {
    case ControlKind::Label: return MakeLabel(c, parent);
    case ControlKind::EditBox: return MakeEdit(c, parent);
    case ControlKind::DropDownList: return MakeServerList(c, parent);
    case ControlKind::PushButton: return MakeButton(c, parent);
    case ControlKind::GroupBox: return MakeGroup(c, parent);
    case ControlKind::PictureBox:
      return NewControl<PictureBox>(c, parent,
                                    c.flags & layout::kStretch ? PictureBox::Mode::Stretch : PictureBox::Mode::TopLeft);
  }
  // Reached only for a kind value outside the enum.
  return nullptr;
}

template <std::size_t N>
void Restack(QWidget* parent, const std::array<std::string_view, N>& top) {
  // Raising bottom-up leaves the first name on top.
  for (std::size_t i = N; i-- > 0;) {
    // Names not found among the direct children are skipped. Raising works only among siblings, so
    // each group is restacked separately.
    if (auto* w = parent->findChild<QWidget*>(Utf8(top[i]), Qt::FindDirectChildrenOnly)) w->raise();
  }
}

}  // namespace

namespace {

std::unique_ptr<Downloads> RealDownloads(const std::atomic<bool>* cancel) {
  return std::make_unique<NetworkDownloads>(cancel);
}

}  // namespace

// Delegates with the real downloads factory; the QueryHandler constructor below does the same, so
// its promotional picture still downloads for real.
MainWindow::MainWindow(const Site& site, QWidget* parent) : MainWindow(site, DownloadsFactory(RealDownloads), parent) {}

MainWindow::MainWindow(const Site& site, QueryHandler onQuery, QWidget* parent)
    : MainWindow(site, DownloadsFactory(RealDownloads), parent) {
  onQuery_ = std::move(onQuery);
}

MainWindow::MainWindow(const Site& site, DownloadsFactory downloads, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      site_(site),
      runner_(new QueryRunner(*this, site, std::move(downloads), this)) {
  connect(runner_, &QueryRunner::QueryStarted, this, &MainWindow::OnQueryStarted);
  connect(runner_, &QueryRunner::QueryFinished, this, &MainWindow::OnQueryFinished);
  connect(runner_, &QueryRunner::PromoShown, this, &MainWindow::DropDecodedAhead);
  // The callback runs on the runner's worker threads and only fills decodedAhead_; no widget is
  // touched there.
  runner_->SetDecodeAhead([this](const Bytes& picture) { DecodeAhead(picture); });
  fonts::InstallSubstitutes();
  setWindowTitle(Utf8(layout::kTitle));
  setWindowIcon(IconFromIcoFile(ProgramIcon()));
  setFixedSize(kClientWidth, kClientHeight);
  UseFormReadingOrder();
  BuildControls();
  // Runs after BuildControls, because the controls it describes must already exist.
  DescribeForScreenReaders(this);
  // Must come after BuildControls: WatchKeys installs the filter only on children that exist at
  // that moment.
  WatchKeys();
}

// The runner goes first: it stops its workers before any control is destroyed.
MainWindow::~MainWindow() { delete runner_; }

void MainWindow::BuildControls() {
  for (const layout::Control& c : layout::kControls) {
    // A parent is found by name among the controls built so far, so in kControls a group must come
    // before the controls placed in it.
    QWidget* control = MakeControl(c, c.parent.empty() ? this : Control<QWidget>(c.parent));
    control->setObjectName(Utf8(c.name));
    control->setGeometry(c.place.left, c.place.top, c.place.width, c.place.height);
    if (c.flags & layout::kHidden) {
      control->hide();
      // Never shown, so nothing of its text is laid out: a line edit shapes the whole text
      // it shows at every change, which for a long hero list costs more than the list.
      if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setEchoMode(QLineEdit::NoEcho);
    }
    if (!(c.flags & layout::kTabStop)) control->setFocusPolicy(Qt::NoFocus);
    if (c.flags & layout::kOpensAuthorPage) {
      // The cast is unchecked, so this flag must be set only on PictureBox entries of the layout.
      auto* link = static_cast<PictureBox*>(control);
      link->setCursor(Qt::ArrowCursor);
      link->SetPicture(LinkIcon());
      connect(link, &PictureBox::LeftButtonPressed, this, &MainWindow::OnLinkIconPressed);
    }
  }
  Restack(this, layout::kWindowStacking);
  Restack(Control<QWidget>(layout::kInfoGroup), layout::kInfoGroupStacking);
  connect(Control<QPushButton>(names::kQueryButton), &QPushButton::clicked, this, &MainWindow::OnQueryButton);

  for (std::size_t i = 0; i + 1 < layout::kTabOrder.size(); ++i)
    setTabOrder(Control<QWidget>(layout::kTabOrder[i]), Control<QWidget>(layout::kTabOrder[i + 1]));
  // The first control of the tab order starts with the focus.
  Control<QWidget>(layout::kTabOrder[0])->setFocus();
}

void MainWindow::WatchKeys() {
  // The window sees every key of its own controls first; the opened list of the
  // drop-down list is a window of its own and keeps its keys.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>())
    if (child->window() == this) child->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the key, so the focused control never sees Tab, Return or Escape.
  if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
  return QWidget::eventFilter(watched, event);
}

bool MainWindow::HandleKey(QKeyEvent* key) {
  // Keys with Ctrl, Shift or Alt go to the control unchanged; Shift+Tab, for example, is not
  // handled here.
  if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) return false;
  switch (key->key()) {
    case Qt::Key_Tab:
      FocusNext();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Return is always consumed, but it clicks only while the button is enabled, so a running
      // query ignores it.
      if (auto* query = Control<QPushButton>(names::kQueryButton); query && query->isEnabled()) query->click();
      return true;
    case Qt::Key_Escape:
      close();
      return true;
    default:
      return false;
  }
}

void MainWindow::FocusNext() {
  std::array<QWidget*, layout::kTabOrder.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = Control<QWidget>(layout::kTabOrder[i]);
  // Starting at the last index makes the first step, (last + 1) % size, land on index 0.
  std::size_t current = order.size() - 1;  // no control of the order focused: start at the first
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] && order[i]->hasFocus()) current = i;
  for (std::size_t step = 1; step <= order.size(); ++step) {
    QWidget* next = order[(current + step) % order.size()];
    // Hidden or disabled controls are passed over; if none qualifies after a full loop, focus
    // stays where it is.
    if (next && next->isVisible() && next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void MainWindow::OnLinkIconPressed() {
  // The result is not used: no browser, no message.
  QDesktopServices::openUrl(QUrl(Utf8(layout::kAuthorPage)));
}

void MainWindow::OnQueryButton() {
  if (onQuery_) {
    onQuery_(*this);
    // The handler runs synchronously, so its appends are written before control returns to the
    // event loop.
    FlushAppends();
    return;
  }
  runner_->StartQuery();  // refused while one runs: nothing is queued
}

void MainWindow::OnQueryStarted() {
  // QPointer clears itself if that widget is destroyed during the query.
  focusBeforeQuery_ = QApplication::focusWidget();
  Control<QPushButton>(names::kQueryButton)->setEnabled(false);
  setCursor(Qt::BusyCursor);
}

void MainWindow::OnQueryFinished() {
  FlushAppends();
  DropDecodedAhead();
  Control<QPushButton>(names::kQueryButton)->setEnabled(true);
  unsetCursor();
  // Focus is restored only to a widget still inside this window; the list's popup, for example, is
  // its own window.
  if (focusBeforeQuery_ && focusBeforeQuery_->window() == this) focusBeforeQuery_->setFocus(Qt::OtherFocusReason);
  focusBeforeQuery_.clear();
}

bool MainWindow::QueryRunning() const { return runner_->Busy(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing ends the program: what is still downloading is abandoned.
  runner_->Cancel();
  QWidget::closeEvent(event);
}

void MainWindow::OnWindowCreated() {
  ThemeLook(LookScheme::OliveGreen);
  runner_->StartPromo();
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // Centres using the outer size with its frame and caption, not the fixed client size, so the
  // whole frame is centred.
  move(area.x() + (area.width() - layout::kOuterWidth) / 2, area.y() + (area.height() - layout::kOuterHeight) / 2);
}

template <typename W>
W* MainWindow::Control(std::string_view name) const {
  return findChild<W*>(Utf8(name));
}

Text MainWindow::EditText(std::string_view edit) const {
  // Flushes first, so the read text includes appends made since the last write.
  FlushAppends();
  const auto* box = Control<QLineEdit>(edit);
  return box ? GbkFromQString(box->text()) : Text();
}

std::string MainWindow::EditTextUtf8(std::string_view edit) const {
  const auto* box = Control<QLineEdit>(edit);
  return box ? box->text().toStdString() : std::string();
}

void MainWindow::SetEditText(std::string_view edit, const Text& text) {
  // Pending appends for this edit are dropped so that a later flush does not add them onto the
  // replaced text.
  std::erase_if(pendingAppends_, [&](const PendingAppend& p) { return p.edit == edit; });
  if (auto* box = Control<QLineEdit>(edit)) {
    // Text is cut to the bytes FittingTextBytes allows before conversion.
    box->setText(QStringFromGbk(text.substr(0, FittingTextBytes(text))));
    box->setCursorPosition(0);
  }
}

void MainWindow::EditAppendText(std::string_view edit, const Text& text) {
  auto it = std::find_if(pendingAppends_.begin(), pendingAppends_.end(),
                         [&](const PendingAppend& p) { return p.edit == edit; });
  if (it == pendingAppends_.end()) {
    // Appends to a name with no edit box are dropped without queuing anything.
    if (!Control<QLineEdit>(edit)) return;
    it = pendingAppends_.insert(it, {std::string(edit), {}});
  }
  // Each pending text grows to at most kMaxControlText + 1 bytes. With 5 bytes pending and a limit
  // of 8, at most 4 more bytes are taken; once the size exceeds the limit, further appends add
  // nothing.
  if (it->text.size() <= kMaxControlText) it->text += text.substr(0, kMaxControlText + 1 - it->text.size());
  // One queued flush per batch: flushPosted_ stays true until FlushAppends runs, so later appends
  // reuse the posted call.
  if (!flushPosted_) {
    flushPosted_ = true;
    QMetaObject::invokeMethod(
        this, [this] { FlushAppends(); }, Qt::QueuedConnection);
  }
}

void MainWindow::FlushAppends() const {
  std::vector<PendingAppend> pending;
  // The vector is emptied and the flag reset before writing, so the list and the posted flag start
  // over for the next batch.
  pending.swap(pendingAppends_);
  flushPosted_ = false;
  for (const PendingAppend& append : pending) {
    auto* box = Control<QLineEdit>(append.edit);
    if (!box) continue;
    // The caret to the end and the text inserted there, as one write.
    const Text whole = GbkFromQString(box->text()) + append.text;
    // The combined text is cut again to the fitting size, because the box may already hold text
    // near the limit.
    box->setText(QStringFromGbk(whole.substr(0, FittingTextBytes(whole))));
    // Moves the caret to the end without selecting, leaving the last appended text in view.
    box->end(false);
  }
}

void MainWindow::SetCaption(std::string_view label, const Text& caption) {
  if (auto* target = Control<Label>(label)) target->SetCaption(QStringFromGbk(caption.substr(0, FittingTextBytes(caption))));
}

void MainWindow::SetTextColour(std::string_view label, std::uint32_t colour) {
  if (auto* target = Control<Label>(label)) target->SetTextColour(FromColourValue(colour));
}

int MainWindow::ComboSelection(std::string_view combo) const {
  const auto* list = Control<QComboBox>(combo);
  // A missing list gives -1, the same as a list with no current entry.
  return list ? list->currentIndex() : -1;
}

Text MainWindow::ComboItemText(std::string_view combo, int index) const {
  const auto* list = Control<QComboBox>(combo);
  // An index outside the list, or a missing list, gives empty Text.
  if (!list || index < 0 || index >= list->count()) return {};
  return GbkFromQString(list->itemText(index));
}

Bytes MainWindow::Picture(std::string_view box) const {
  const auto* target = Control<PictureBox>(box);
  return target ? target->Picture() : Bytes();
}

void MainWindow::DecodeAhead(const Bytes& picture) { decodedAhead_.Keep(picture, DecodedPicture::Decode(picture)); }

void MainWindow::DropDecodedAhead() { decodedAhead_.Clear(); }

void MainWindow::SetPicture(std::string_view box, const Bytes& bytes) {
  auto* target = Control<PictureBox>(box);
  if (!target) return;
  // Uses a decoding made ahead for these same bytes when one is waiting; otherwise the box decodes
  // on the GUI thread.
  if (std::optional<std::unique_ptr<DecodedPicture>> decoded = decodedAhead_.Take(bytes)) {
    target->SetPicture(bytes, std::move(*decoded));
  } else {
    target->SetPicture(bytes);
  }
}

}  // namespace brenvik
