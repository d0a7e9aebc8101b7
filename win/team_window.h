// The team view (lookup/team_view.h) as a Win32 window: a second top-level window of the
// program, made from the view's description alone, each control a window of the platform's
// own kind (static text, a multi-line edit, an owner-drawn combo box of the 26 servers, a push
// button and a report list view), in the description's places scaled to the DPI, and scaled
// again when the DPI changes (moved to another screen: win/window_dpi.h). Its rows are
// the core's (lookup/team_rows.h) and its downloads the core's TeamRunner's on a worker: this
// window renders the rows and wires the keys and the mouse to the view's actions.
//
// Keys (PreTranslate, which the program's message loop reaches through the main window's
// keysFirst): Tab and Shift+Tab go round the view's Tab order; Ctrl+Enter in the names box and
// Enter on the button query; in the table Enter looks the focused row up in the main window,
// Ctrl+C copies the selected rows and F5 looks the failed ones up again. A double click on a
// row, a click on a column's header (sorted by it, again: the other way) and the table's
// context menu (重新查询) do the same with the mouse. Screen readers read the names box, the
// server list and the button by the description's names, and the table's rows as list items
// (the system's list-view proxy, or where it has none, an object of ours).
//
// Texts: the core's are UTF-8 (captions, cells) or GBK (the server entry for the names'
// checks); both cross into the wide API at this edge only.
//
// Threads: the GUI thread only; the runner's results reach it as posted closures.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/team_rows.h"
#include "lookup/team_runner.h"
#include "win/main_window.h"
#include "win/window_dpi.h"

namespace brenvik::win {

class TeamWindow {
 public:
  using DownloadsFactory = team::TeamRunner::DownloadsFactory;
  static constexpr const wchar_t* kClassName = L"BrenvikTeamView";

  // A view over `main`, which it looks players up in and whose current site its queries ask,
  // with the downloads `downloads` makes. `closed` runs once, on the GUI thread, when the
  // window has gone (it may destroy this object).
  TeamWindow(HINSTANCE instance, MainWindow& main, DownloadsFactory downloads, std::function<void()> closed);
  ~TeamWindow();
  TeamWindow(const TeamWindow&) = delete;
  TeamWindow& operator=(const TeamWindow&) = delete;

  // Makes and shows the window over the main window, its server preset to the main window's;
  // false if it cannot be made.
  bool Open(UINT dpi);
  // Shows it in front, with the focus where it was.
  void BringToFront();
  [[nodiscard]] HWND Handle() const { return window_; }
  // The control of the description named `name`; nullptr for another name.
  [[nodiscard]] HWND Control(std::string_view name) const;

  // Looks up the names of the names box (a query under way is replaced).
  void Query();
  // The rows of the current query, in the order of the names.
  [[nodiscard]] const team::TeamTable& Table() const { return table_; }
  // The table row shown in each row of the list view.
  [[nodiscard]] const std::vector<std::size_t>& Order() const { return order_; }
  [[nodiscard]] bool Busy() const { return runner_ && runner_->Busy(); }
  // Runs when every row of the query has its result (tests).
  std::function<void()> queryFinished;

  // The view's look at a key message before the control it is for; true when it took it, and
  // the message is then not to be translated or dispatched.
  bool PreTranslate(const MSG& message);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK NamedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR data);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Post(std::function<void()> closure);
  [[nodiscard]] int Scaled(int pixels) const;
  void BuildControls();
  void Place(int width, int height);
  void Restyle(UINT before);
  void OnResult(std::uint64_t generation, std::size_t row, const QueryResult& result);
  void OnIdle();
  void ShowRows();
  void ShowRow(int viewRow, std::size_t row);
  void SortBy(int column);
  void LookUpInMain(int viewRow);
  void CopyRows();
  void RetryRows();
  void ShowRetryMenu(LPARAM at);
  void FocusNext(bool back);
  LRESULT DrawCell(NMLVCUSTOMDRAW& draw);
  [[nodiscard]] std::vector<std::size_t> SelectedRows() const;
  [[nodiscard]] int FocusedViewRow() const;

  HINSTANCE instance_;
  MainWindow& main_;
  HWND window_ = nullptr;
  // The window the workers post to: set once made, cleared as it goes.
  std::atomic<HWND> postTarget_{nullptr};
  WindowDpi dpi_;
  std::map<std::string, HWND, std::less<>> controls_;
  std::map<HWND, COLORREF> textColours_;
  HWND focusWhenInactive_ = nullptr;
  std::function<void()> closed_;
  team::TeamTable table_;
  std::vector<std::size_t> order_;  // the table row shown in each row of the list view
  int sortColumn_ = -1;             // none: the order of the names
  bool ascending_ = true;
  std::unique_ptr<team::TeamRunner> runner_;
};

}  // namespace brenvik::win
