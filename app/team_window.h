// The team view of the Qt window: a second window that looks a whole lobby up at once, built
// from its description in the core (lookup/team_view.h), each control named as there through
// objectName ("整队编辑框", "整队表格" ...). Its rows are the core's (lookup/team_rows.h), its
// downloads the core's TeamRunner's on a worker: this window only renders and wires.
//
// Threads: the GUI thread only; the runner's results reach it as queued calls.
#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "lookup/team_rows.h"
#include "lookup/team_runner.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace brenvik {

class Label;
class MainWindow;

class TeamWindow : public QWidget {
  Q_OBJECT

 public:
  using DownloadsFactory = team::TeamRunner::DownloadsFactory;

  // A window of its own over `main` (which it looks players up in), hidden, its server preset
  // to the main window's; queries ask the main window's current site with the downloads
  // `downloads` makes (the real ones by default). Deleted when closed.
  explicit TeamWindow(MainWindow& main, DownloadsFactory downloads = {});
  ~TeamWindow() override;

  // Looks up the names of the names box (a query under way is replaced).
  void Query();
  // The rows of the current query, in the order of the names (tests).
  [[nodiscard]] const team::TeamTable& Table() const { return table_; }
  [[nodiscard]] bool Busy() const { return runner_->Busy(); }

 signals:
  // Every row of the query has its result.
  void QueryFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void ShowRows();
  void ShowRow(int viewRow, std::size_t row);
  void OnResult(std::uint64_t generation, std::size_t row, const QueryResult& result);
  void LookUpInMain(int viewRow);
  void CopyRows();
  void RetryRows();
  void SortBy(int column);
  [[nodiscard]] std::vector<std::size_t> SelectedRows() const;

  MainWindow& main_;
  QPlainTextEdit* names_ = nullptr;
  QComboBox* server_ = nullptr;
  QPushButton* query_ = nullptr;
  Label* notice_ = nullptr;
  QTableWidget* tableView_ = nullptr;
  team::TeamTable table_;
  std::vector<std::size_t> order_;  // the table row shown in each row of the view
  int sortColumn_ = -1;            // none: the order of the names
  bool ascending_ = true;
  std::unique_ptr<team::TeamRunner> runner_;
};

}  // namespace brenvik
