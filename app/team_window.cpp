/*
 * Builds the team window's widgets from the team description, keeps the table view in step with a
 * TeamTable, and drives a TeamRunner whose events arrive on the GUI thread through PostedCalls.
 * Query asks the table for requests, shows the rows and starts the runner. Each OnResult redraws
 * one row, or all rows when a sort is active. order_ maps each view row to a table row and is
 * rebuilt by ShowRows; selection, double-click, copy and retry all go through it. An event filter
 * handles keys on the names box and table, and resizing grows flagged controls by the window's
 * extra size.
 */
#include "app/team_window.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "app/fonts.h"
#include "app/label.h"
#include "app/main_window.h"
#include "app/posted_calls.h"
#include "lookup/form_names.h"
#include "lookup/team_view.h"
#include "text/codepage.h"

namespace brenvik {
namespace {

using team::Column;
using team::ControlKind;

// Converts from a pointer and a size, so views without a terminating null convert correctly.
QString U(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// Red is in the low byte, green in the next, blue in the third: 0x00FF00 gives pure green.
QColor FromColourValue(std::uint32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// kOther, and any value outside the switch, draws in black.
QColor MarkColour(team::Mark mark) {
  switch (mark) {
    case team::Mark::kWin: return FromColourValue(team::kWinColour);
    case team::Mark::kLoss: return FromColourValue(team::kLossColour);
    case team::Mark::kOther: break;
  }
  return Qt::black;
}

// Where the last five results' marks keep their colours, one a mark.
constexpr int kMarkColoursRole = Qt::UserRole + 1;

// The last five results: each mark in its own colour (the item's text, which screen readers
// and the copy get, is the marks run together).
class MarksDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // With no colours stored, the cell paints as usual. Otherwise the style draws the background and
  // selection without text, and the text is drawn centred, one character at a time, each in its
  // stored colour. Characters beyond the stored colours are black. For example, text 30 pixels
  // wide in a cell centred at x 100 starts at x 85.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariantList colours = index.data(kMarkColoursRole).toList();
    if (colours.isEmpty()) return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    // Clearing the text lets the style draw background, selection and focus without painting the
    // text a second time.
    plain.text.clear();
    plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
    const QFontMetrics metrics(plain.font);
    int x = option.rect.center().x() - metrics.horizontalAdvance(text) / 2;
    // Saving and restoring keeps the pen and font changes out of the view's later painting.
    painter->save();
    painter->setFont(plain.font);
    for (qsizetype i = 0; i < text.size(); ++i) {
      painter->setPen(i < colours.size() ? colours[i].value<QColor>() : QColor(Qt::black));
      const QString mark = text.mid(i, 1);
      painter->drawText(QRect(x, option.rect.top(), metrics.horizontalAdvance(mark), option.rect.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, mark);
      x += metrics.horizontalAdvance(mark);
    }
    painter->restore();
  }
};

// Values outside the switch fall back to left, vertically centred.
Qt::Alignment AlignmentOf(team::Align align) {
  switch (align) {
    case team::Align::kLeft: return Qt::AlignLeft | Qt::AlignVCenter;
    case team::Align::kRight: return Qt::AlignRight | Qt::AlignVCenter;
    case team::Align::kCentre: return Qt::AlignCenter;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// A control left at the kButtonFace background keeps the style's own colours. Any other background
// goes to the base, button and window roles. The text colour is set on all three text roles in
// every case.
void SetColours(QWidget* widget, const team::Control& c) {
  QPalette pal = widget->palette();
  if (c.background != layout::kButtonFace) {
    for (auto role : {QPalette::Base, QPalette::Button, QPalette::Window}) pal.setColor(role, FromColourValue(c.background));
  }
  for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) pal.setColor(role, FromColourValue(c.textColour));
  widget->setPalette(pal);
}

// Every kind gets the description's font. A kind outside the switch yields null.
QWidget* MakeControl(const team::Control& c, QWidget* parent) {
  switch (c.kind) {
    case ControlKind::Label: {
      auto* label = new Label(c.flags & team::kWordWrap ? Label::Lines::WordWrapped : Label::Lines::Single, parent);
      label->setFont(fonts::FormFont(c.font));
      label->SetCaption(U(c.caption));
      label->SetTextColour(FromColourValue(c.textColour));
      return label;
    }
    case ControlKind::MultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setFont(fonts::FormFont(c.font));
      // Tab moves focus on instead of being typed into the names box.
      edit->setTabChangesFocus(true);
      SetColours(edit, c);
      return edit;
    }
    case ControlKind::DropDownList: {
      auto* list = new QComboBox(parent);
      list->setFont(fonts::FormFont(c.font));
      list->setEditable(false);
      SetColours(list, c);
      // Entries come from names::kServerEntries; the selection is copied to and from the main
      // window's server list by index.
      for (std::string_view server : names::kServerEntries) list->addItem(U(server));
      return list;
    }
    case ControlKind::PushButton: {
      auto* button = new QPushButton(U(c.caption), parent);
      button->setFont(fonts::FormFont(c.font));
      return button;
    }
    case ControlKind::Table: {
      // Starts with no rows; ShowRows sets the count.
      auto* table = new QTableWidget(0, static_cast<int>(team::kColumnCount), parent);
      table->setFont(fonts::FormFont(c.font));
      table->setEditTriggers(QAbstractItemView::NoEditTriggers);
      table->setSelectionBehavior(QAbstractItemView::SelectRows);
      table->setSelectionMode(QAbstractItemView::ExtendedSelection);
      // Tab leaves the table rather than stepping between cells.
      table->setTabKeyNavigation(false);
      table->setWordWrap(false);
      table->verticalHeader()->hide();
      // Row height is the font height plus 6 pixels, so a 14-pixel font gives 20-pixel rows.
      table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
      for (const team::ColumnSpec& column : team::kColumns) {
        const int i = static_cast<int>(column.column);
        auto* header = new QTableWidgetItem(U(column.caption));
        header->setTextAlignment(AlignmentOf(column.align));
        table->setHorizontalHeaderItem(i, header);
        table->setColumnWidth(i, column.width);
      }
      // Header clicks drive SortBy. The indicator stays hidden until the first sort.
      table->horizontalHeader()->setSectionsClickable(true);
      table->horizontalHeader()->setStretchLastSection(true);
      table->horizontalHeader()->setSortIndicatorShown(false);
      // The table owns the delegate, which applies only to the recent-results column.
      table->setItemDelegateForColumn(static_cast<int>(Column::kRecent), new MarksDelegate(table));
      table->setContextMenuPolicy(Qt::CustomContextMenu);
      return table;
    }
  }
  return nullptr;
}

// Used when the caller passes no factory. Each call makes NetworkDownloads bound to the given
// cancel flag.
std::unique_ptr<Downloads> RealDownloads(const std::atomic<bool>* cancel) {
  return std::make_unique<NetworkDownloads>(cancel);
}

}  // namespace

TeamWindow::TeamWindow(MainWindow& main, DownloadsFactory downloads)
    : QWidget(&main, Qt::Window), main_(main) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(U(team::kTitle));
  resize(team::kClientWidth, team::kClientHeight);
  // The described size is the minimum; resizeEvent grows controls from it.
  setMinimumSize(team::kClientWidth, team::kClientHeight);
  // The controls are built before the runner, whose events write into them.
  BuildControls();
  runner_ = std::make_unique<team::TeamRunner>(
      main_.Runner().CurrentSite(), downloads ? std::move(downloads) : DownloadsFactory(RealDownloads),
      [posted = new PostedCalls(this)](std::function<void()> call) { posted->Post(std::move(call)); },
      team::TeamRunner::Events{
          [this](std::uint64_t generation, std::size_t row, const QueryResult& result) { OnResult(generation, row, result); },
          [this] {
            // Ends the busy cursor set by Query or RetryRows.
            unsetCursor();
            emit QueryFinished();
          }});
}

// The runner goes first: its workers stop before the queue they post into and the controls.
TeamWindow::~TeamWindow() { runner_.reset(); }

void TeamWindow::BuildControls() {
  for (const team::Control& c : team::kControls) {
    QWidget* control = MakeControl(c, this);
    control->setObjectName(U(c.name));
    control->setGeometry(c.place.left, c.place.top, c.place.width, c.place.height);
    if (!c.accessibleName.empty()) control->setAccessibleName(U(c.accessibleName));
    if (!c.accessibleDescription.empty()) control->setAccessibleDescription(U(c.accessibleDescription));
    // Controls without kTabStop never take focus, by Tab or by click.
    if (!(c.flags & team::kTabStop)) control->setFocusPolicy(Qt::NoFocus);
  }
  const auto find = [this](std::string_view name) { return findChild<QWidget*>(U(name)); };
  for (const layout::Buddy& buddy : team::kBuddies) {
    // The qobject_cast skips an entry whose label is not a QLabel.
    if (auto* label = qobject_cast<QLabel*>(find(buddy.label))) label->setBuddy(find(buddy.control));
  }
  // Chains consecutive pairs: names A, B, C give A to B and B to C.
  for (std::size_t i = 0; i + 1 < team::kTabOrder.size(); ++i) setTabOrder(find(team::kTabOrder[i]), find(team::kTabOrder[i + 1]));

  names_ = findChild<QPlainTextEdit*>(U(team::kNamesBox));
  server_ = findChild<QComboBox*>(U(team::kServerList));
  query_ = findChild<QPushButton*>(U(team::kQueryButton));
  notice_ = findChild<Label*>(U(team::kNotice));
  tableView_ = findChild<QTableWidget*>(U(team::kTable));
  // A negative selection in the main window falls back to the first entry here.
  server_->setCurrentIndex(std::max(0, main_.ComboSelection(names::kServerList)));
  // The filter catches Ctrl+Enter in the names box, and Enter, Copy and F5 in the table.
  names_->installEventFilter(this);
  tableView_->installEventFilter(this);
  connect(query_, &QPushButton::clicked, this, &TeamWindow::Query);
  connect(tableView_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { LookUpInMain(row); });
  connect(tableView_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TeamWindow::SortBy);
  // A new menu is made on each request and deletes itself when closed. Retry is enabled only when
  // at least one selected row reports CanRetry.
  connect(tableView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* retry = menu->addAction(U(team::kRetryCaption), this, &TeamWindow::RetryRows);
    retry->setShortcut(QKeySequence(Qt::Key_F5));
    bool any = false;
    for (std::size_t row : SelectedRows()) any = any || table_.Rows()[row].CanRetry();
    retry->setEnabled(any);
    menu->popup(tableView_->viewport()->mapToGlobal(at));
  });
  names_->setFocus();
}

// The runner takes the main window's current site each time, so a site changed there applies to
// the next query. The server's text is converted to ANSI before it reaches the table.
void TeamWindow::Query() {
  const Site site = main_.Runner().CurrentSite();
  runner_->SetSite(site);
  std::vector<team::TeamRequest> requests =
      table_.Begin(names_->toPlainText().toStdString(), site, Utf8ToAnsi(server_->currentText().toStdString()));
  notice_->SetCaption(U(table_.Notice()));
  ShowRows();
  runner_->Start(std::move(requests));
  // If the runner is not busy after Start, no result will arrive to end the query, so it ends
  // here.
  if (runner_->Busy()) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
    emit QueryFinished();
  }
}

// Results that SetResult refuses draw nothing. Unsorted, view row `row` is drawn from table row
// `row`, so only that row is redrawn.
void TeamWindow::OnResult(std::uint64_t generation, std::size_t row, const QueryResult& result) {
  if (!table_.SetResult(generation, row, result)) return;
  if (sortColumn_ >= 0) return ShowRows();  // the row may move
  ShowRow(static_cast<int>(row), row);
}

// Rebuilds order_ and sizes the view to match, so later selections map through the new order.
void TeamWindow::ShowRows() {
  order_ = table_.Sorted(sortColumn_ < 0 ? std::nullopt : std::optional(static_cast<Column>(sortColumn_)), ascending_);
  tableView_->setRowCount(static_cast<int>(order_.size()));
  for (std::size_t i = 0; i < order_.size(); ++i) ShowRow(static_cast<int>(i), order_[i]);
}

// Each cell gets a new read-only, selectable item in place of the old one. The recent column also
// stores one colour per mark for MarksDelegate.
void TeamWindow::ShowRow(int viewRow, std::size_t row) {
  const team::Row& shown = table_.Rows()[row];
  for (const team::ColumnSpec& column : team::kColumns) {
    const team::Cell& cell = shown.At(column.column);
    auto* item = new QTableWidgetItem(U(cell.text));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(AlignmentOf(column.align));
    item->setForeground(FromColourValue(cell.colour));
    if (!cell.text.empty()) item->setToolTip(item->text());  // the whole text where the column cuts it
    if (column.column == Column::kRecent && !shown.recent.empty()) {
      QVariantList colours;
      for (const team::Mark mark : shown.recent) colours.push_back(MarkColour(mark));
      item->setData(kMarkColoursRole, colours);
    }
    tableView_->setItem(viewRow, static_cast<int>(column.column), item);
  }
}

// Clicking the sorted column again flips the direction, and a new column starts ascending. Clicks
// on columns 2, 2, then 3 give ascending, descending, then ascending.
void TeamWindow::SortBy(int column) {
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  tableView_->horizontalHeader()->setSortIndicatorShown(true);
  tableView_->horizontalHeader()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  ShowRows();
}

// Sorts the selected view rows top to bottom and maps them through order_; rows past its end are
// skipped. With order_ {2,0,1} and view rows 1 and 0 selected, the result is {2,0}.
std::vector<std::size_t> TeamWindow::SelectedRows() const {
  std::vector<int> viewRows;
  for (const QModelIndex& index : tableView_->selectionModel()->selectedRows()) viewRows.push_back(index.row());
  std::sort(viewRows.begin(), viewRows.end());
  std::vector<std::size_t> rows;
  for (int viewRow : viewRows) {
    if (viewRow >= 0 && static_cast<std::size_t>(viewRow) < order_.size()) rows.push_back(order_[static_cast<std::size_t>(viewRow)]);
  }
  return rows;
}

// Out-of-range rows do nothing, such as -1 when no row is current. Otherwise the row's name and
// the server index go to the main window, whose query button is pressed only if enabled. The main
// window is then brought forward.
void TeamWindow::LookUpInMain(int viewRow) {
  if (viewRow < 0 || static_cast<std::size_t>(viewRow) >= order_.size()) return;
  const team::Row& row = table_.Rows()[order_[static_cast<std::size_t>(viewRow)]];
  main_.SetEditText(names::kNameBox, Utf8ToAnsi(row.name));
  if (auto* list = main_.findChild<QComboBox*>(U(names::kServerList))) list->setCurrentIndex(server_->currentIndex());
  if (auto* button = main_.findChild<QPushButton*>(U(names::kQueryButton)); button && button->isEnabled()) button->click();
  main_.show();
  main_.raise();
  main_.activateWindow();
}

// With nothing selected, the clipboard is left as it was.
void TeamWindow::CopyRows() {
  const std::vector<std::size_t> rows = SelectedRows();
  if (!rows.empty()) QGuiApplication::clipboard()->setText(U(table_.Copy(rows)));
}

// Each selected row for which table_.Retry returns a request is added to the runner while it runs.
// The rows are redrawn even when none was retried.
void TeamWindow::RetryRows() {
  for (std::size_t row : SelectedRows()) {
    if (std::optional<team::TeamRequest> request = table_.Retry(row)) runner_->Add(std::move(*request));
  }
  ShowRows();
  if (runner_->Busy()) setCursor(Qt::BusyCursor);
}

// A handled key returns true, so the widget never sees it. In the table, plain Enter looks up the
// current row, the platform's Copy keys copy and plain F5 retries. Other events go to the base
// filter.
bool TeamWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (watched == names_ && enter && key->modifiers() == Qt::ControlModifier) {
    Query();
    return true;
  }
  if (watched == tableView_) {
    if (enter && key->modifiers() == Qt::NoModifier) {
      LookUpInMain(tableView_->currentRow());
      return true;
    }
    if (key->matches(QKeySequence::Copy)) {
      CopyRows();
      return true;
    }
    if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
      RetryRows();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Growth is measured from the described size, and positions stay put. A window 40 pixels wider
// makes each kGrowsWide control its described width plus 40.
void TeamWindow::resizeEvent(QResizeEvent* event) {
  const int wider = width() - team::kClientWidth;
  const int taller = height() - team::kClientHeight;
  for (const team::Control& c : team::kControls) {
    if (!(c.flags & (team::kGrowsWide | team::kGrowsTall))) continue;
    if (auto* control = findChild<QWidget*>(U(c.name))) {
      control->resize(c.place.width + (c.flags & team::kGrowsWide ? wider : 0),
                      c.place.height + (c.flags & team::kGrowsTall ? taller : 0));
    }
  }
  QWidget::resizeEvent(event);
}

// Cancelling comes before the base handler, which accepts the close; WA_DeleteOnClose then deletes
// the window.
void TeamWindow::closeEvent(QCloseEvent* event) {
  // Whatever is still downloading is abandoned; nothing is written after.
  runner_->Cancel();
  QWidget::closeEvent(event);
}

}  // namespace brenvik
