/*
 * Connects the main window's name box and server list to a HistoryKeeper. Names whose query showed
 * a found player are remembered, offered back through a QCompleter whose model this class fills
 * itself, and choosing one writes the name and selects its server. It also keeps the current
 * record line and renders the window's client area for the clipboard or a PNG file. Each model row
 * stores the name under kNameRole and the entry's index in the keeper's history under kEntryRole.
 * Choose and ForgetHighlighted act on that index, so the model is refilled after every change to
 * the history.
 */
#include "app/window_history.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>

#include "app/gbk_qstring.h"
#include "app/main_window.h"
#include "lookup/form_names.h"
#include "lookup/record_line.h"

namespace brenvik {
namespace {

constexpr int kNameRole = Qt::UserRole;
constexpr int kEntryRole = Qt::UserRole + 1;

// Builds the string from a pointer and a length, so the view does not need to end in a null
// character.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// The window must already have children named names::kNameBox and names::kServerList; both
// pointers are dereferenced below without a null check.
WindowHistory::WindowHistory(MainWindow& window, std::optional<std::string> path, bool remember)
    : QObject(&window),
      window_(window),
      nameBox_(window.findChild<QLineEdit*>(Utf8(names::kNameBox))),
      serverList_(window.findChild<QComboBox*>(Utf8(names::kServerList))),
      keeper_(std::make_unique<HistoryKeeper>(std::move(path), remember, [](const std::string& problem) {
        std::fprintf(stderr, "brenvik: %s\n", problem.c_str());
      })),
      model_(new QStandardItemModel(this)),
      completer_(new QCompleter(model_, this)) {
  // The server is selected only if the list contains it; otherwise the list keeps its current
  // choice.
  if (const auto server = LastServer(keeper_->Entries())) SelectServer(*server);

  // The list is filtered here, by the core's rule, and shown as it is.
  completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  // Highlighting or choosing a row puts only the name into the box, not the "name  server" text
  // the row displays.
  completer_->setCompletionRole(kNameRole);
  completer_->setWidget(nameBox_);
  completer_->popup()->setObjectName(QStringLiteral("查询记录列表"));
  // The filter lets Delete in the opened list forget an entry.
  completer_->popup()->installEventFilter(this);
  connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& index) { Choose(index.data(kEntryRole).toULongLong()); });
  connect(nameBox_, &QLineEdit::textEdited, this, &WindowHistory::Suggest);
  nameBox_->installEventFilter(this);

  // Ctrl+C anywhere in the window; the name box keeps it while it has a selection to copy.
  auto* copy = new QShortcut(QKeySequence::Copy, &window_);
  copy->setContext(Qt::WindowShortcut);
  connect(copy, &QShortcut::activated, this, &WindowHistory::CopyRecord);

  // The history is a child of the window and so goes after the window's runner, but it may
  // also go first: the handler then finds it gone. The window is not touched from here on its
  // way out (its runner is deleted by then).
  window_.Runner().SetShownHandler([self = QPointer<WindowHistory>(this)](const QueryRequest& request,
                                                                          const QueryResult& result) {
    if (self) self->OnQueryShown(request, result);
  });
}

WindowHistory::~WindowHistory() = default;

void WindowHistory::Run(menu::Command command) {
  switch (command) {
    case menu::Command::kCopyRecord: CopyRecord(); return;
    case menu::Command::kSavePicture: AskAndSavePicture(); return;
    case menu::Command::kClearHistory:
      // The popup is hidden because its rows hold indexes into a history that no longer exists.
      keeper_->Clear();
      completer_->popup()->hide();
      return;
    case menu::Command::kSettings:
    case menu::Command::kTeamView: return;
  }
}

QImage WindowHistory::Picture() const {
  return window_.grab(QRect(0, 0, MainWindow::kClientWidth, MainWindow::kClientHeight)).toImage();
}

void WindowHistory::CopyRecord() const {
  // The clipboard takes ownership of the QMimeData. Text is added only when a line exists, while
  // the picture is always added.
  auto* data = new QMimeData;
  if (!line_.isEmpty()) data->setText(line_);
  data->setImageData(Picture());
  QGuiApplication::clipboard()->setMimeData(data);
}

bool WindowHistory::SavePicture(const QString& file) const { return Picture().save(file, "PNG"); }

void WindowHistory::AskAndSavePicture() {
  const QString suggested = QDir::home().filePath(
      QStringLiteral("战绩-%1.png").arg(nameBox_->text().isEmpty() ? QStringLiteral("brenvik") : nameBox_->text()));
  const QString file = QFileDialog::getSaveFileName(&window_, QStringLiteral("保存战绩图片"), suggested,
                                                    QStringLiteral("PNG 图片 (*.png)"));
  if (file.isEmpty()) return;
  if (!SavePicture(file)) {
    QMessageBox::warning(&window_, QStringLiteral("Brenvik"), QStringLiteral("无法保存图片：%1").arg(file));
  }
}

int WindowHistory::Fill(const QString& typed) {
  const History& history = keeper_->Entries();
  model_->clear();
  // The model is rebuilt from the indexes Matching returns; ShowAll passes an empty string.
  for (const std::size_t i : Matching(history, typed.toStdString())) {
    auto* item = new QStandardItem(Utf8(history[i].name) + QStringLiteral("  ") + Utf8(history[i].server));
    item->setData(Utf8(history[i].name), kNameRole);
    item->setData(static_cast<qulonglong>(i), kEntryRole);
    item->setEditable(false);
    model_->appendRow(item);
  }
  return model_->rowCount();
}

void WindowHistory::Suggest(const QString& typed) {
  if (typed.isEmpty() || Fill(typed) == 0) {
    completer_->popup()->hide();
    return;
  }
  ShowPopup();
}

void WindowHistory::ShowAll() {
  if (Fill(QString()) == 0) {
    completer_->popup()->hide();
    return;
  }
  ShowPopup();
}

void WindowHistory::ShowPopup() {
  // Under the name box, at least as wide as it and wide enough for the longest entry.
  QAbstractItemView* popup = completer_->popup();
  // For a longest entry of 180 pixels, a 17-pixel scroll bar and a 1-pixel frame, wanted is 200,
  // so under a 150-pixel box the list is 200 wide.
  const int wanted =
      popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width() + 2 * popup->frameWidth();
  // The rect is in the name box's own coordinates, so the list opens directly beneath it.
  completer_->complete(QRect(0, 0, std::max(nameBox_->width(), wanted), nameBox_->height()));
}

bool WindowHistory::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (watched == completer_->popup()) {
    // Shift and the keypad flag are masked out, so only Delete or Shift+Delete counts. Returning
    // true keeps the completer from seeing the key.
    if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) == 0) {
      ForgetHighlighted();
      return true;
    }
    return false;
  }
  if (watched == nameBox_) {
    // With a selection, the key falls through and the line edit copies the selected text instead.
    if (key->matches(QKeySequence::Copy) && !nameBox_->hasSelectedText()) {
      CopyRecord();
      return true;
    }
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Down && (modifiers == Qt::NoModifier || modifiers == Qt::AltModifier)) {
      ShowAll();
      return true;
    }
  }
  return false;
}

void WindowHistory::OnQueryShown(const QueryRequest& request, const QueryResult& result) {
  // The line is replaced for every query shown, including a missing player or a failed page.
  line_ = QStringFromGbk(RecordLine(request, result));
  // Only a player found is remembered: not one missing, nor a page that failed.
  if (!result.pageDownload.Failed() && result.page.Found()) {
    keeper_->Remember(EntryOf(request.playerName, request.serverEntry));
  }
}

void WindowHistory::Choose(std::size_t entry) {
  const History& history = keeper_->Entries();
  // Ignores an index the history no longer holds.
  if (entry >= history.size()) return;
  nameBox_->setText(Utf8(history[entry].name));
  SelectServer(history[entry].server);
}

void WindowHistory::SelectServer(const std::string& server) {
  const int index = serverList_->findText(Utf8(server));
  if (index >= 0) serverList_->setCurrentIndex(index);
}

void WindowHistory::ForgetHighlighted() {
  const QModelIndex current = completer_->popup()->currentIndex();
  if (!current.isValid()) return;
  // Records whether the list held every entry, so after the removal it is refilled the same way it
  // was shown.
  const bool all = model_->rowCount() == static_cast<int>(keeper_->Entries().size());
  keeper_->Forget(current.data(kEntryRole).toULongLong());
  const int row = current.row();
  all ? ShowAll() : Suggest(nameBox_->text());
  if (model_->rowCount() > 0) {
    // Keeps the highlight at the same position, or on the last row if the removed entry was the
    // last one: forgetting row 2 of three leaves two rows, and min(2, 1) highlights row 1.
    completer_->popup()->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), 0));
  }
}

}  // namespace brenvik
