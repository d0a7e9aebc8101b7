// The Qt window's memory and its record for the chat: the names looked up before as a
// suggestion list under the name box (lookup/history.h), the server of the last one found
// selected at start, and the record copied (Ctrl+C, 复制战绩) as its one line
// (lookup/record_line.h) and the window's picture, or saved as PNG (保存战绩图片…).
//
// The suggestion list: typing shows the remembered names that contain the typed text (ASCII
// letters folded, as Matching does), Down or Alt+Down shows them all, choosing one writes the
// name and selects its server, Delete or Shift+Delete forgets the highlighted one.
//
// Threads: the GUI thread only. The history file is read once, when this is made; every
// write goes through the HistoryKeeper's own thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QObject>
#include <QString>

#include "lookup/context_menu.h"
#include "lookup/history.h"
#include "lookup/query_stages.h"

class QCompleter;
class QLineEdit;
class QComboBox;
class QStandardItemModel;

namespace brenvik {

class MainWindow;

class WindowHistory : public QObject {
  Q_OBJECT

 public:
  // The history at `path` (nothing: none kept), unless `remember` is false. Selects the last
  // server found; owned by `window`.
  WindowHistory(MainWindow& window, std::optional<std::string> path, bool remember);
  ~WindowHistory() override;

  // What the context menu's entries of the record and the history do.
  void Run(menu::Command command);

  // The record's line for the results the window shows ("" before the first query).
  [[nodiscard]] const QString& Line() const { return line_; }
  // The window's client area as it is drawn now.
  [[nodiscard]] QImage Picture() const;
  // The line and the picture onto the clipboard.
  void CopyRecord() const;
  // The picture as PNG at `file`; false when it could not be written.
  bool SavePicture(const QString& file) const;

  [[nodiscard]] HistoryKeeper& Keeper() { return *keeper_; }
  [[nodiscard]] QCompleter* Completer() const { return completer_; }
  // Shows the suggestion list with the entries whose names contain `typed`, or hides it
  // when `typed` is empty or none match; ShowAll shows every entry.
  void Suggest(const QString& typed);
  void ShowAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int Fill(const QString& typed);
  void ShowPopup();
  void OnQueryShown(const QueryRequest& request, const QueryResult& result);
  void Choose(std::size_t entry);
  void SelectServer(const std::string& server);
  void ForgetHighlighted();
  void AskAndSavePicture();

  MainWindow& window_;
  QLineEdit* nameBox_;
  QComboBox* serverList_;
  std::unique_ptr<HistoryKeeper> keeper_;
  QStandardItemModel* model_;
  QCompleter* completer_;
  QString line_;
};

}  // namespace brenvik
