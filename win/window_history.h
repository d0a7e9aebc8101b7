// The Windows window's memory and its record for the chat, as the Qt window has them
// (app/window_history.h): the names looked up before in a list under the name box (a popup
// list box of ours), the server of the last one found selected at start, and the record on
// the clipboard (Ctrl+C, 复制战绩) as Unicode text, a DIB and the registered "PNG" format, or
// saved as PNG through the Windows Imaging Component (保存战绩图片…).
//
// Keys in the name box: typing shows the remembered names containing the text (ASCII letters
// folded), Down or Alt+Down shows them all, Up and Down move in the open list, Enter chooses
// (the name written, its server selected), Delete or Shift+Delete forgets the highlighted
// entry, Esc closes the list.
//
// Threads: the GUI thread only. The history file is read once, when this is made; every
// write goes through the HistoryKeeper's own thread.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lookup/context_menu.h"
#include "lookup/history.h"
#include "win/main_window.h"

namespace brenvik::win {

class WindowHistory {
 public:
  WindowHistory(MainWindow& window, std::optional<std::string> path, bool remember);
  ~WindowHistory();
  WindowHistory(const WindowHistory&) = delete;
  WindowHistory& operator=(const WindowHistory&) = delete;

  // After the window is created (and after WindowSettings::Install, whose messages it passes
  // on): the last server selected, the keys and the query results watched.
  void Install();
  // What the context menu's entries of the record and the history do.
  void Run(menu::Command command);

  // The record's line for the results the window shows (empty before the first query).
  [[nodiscard]] const std::wstring& Line() const { return line_; }
  // The line, a DIB and a PNG of the client area onto the clipboard; false when it could not
  // be opened.
  bool CopyRecord();
  // The client area as PNG at `file`; false when it could not be written.
  bool SavePicture(const std::wstring& file);

  [[nodiscard]] HistoryKeeper& Keeper() { return keeper_; }
  // The popup list while it is shown, else nullptr (tests).
  [[nodiscard]] HWND List() const { return IsWindowVisible(list_) ? list_ : nullptr; }
  // The entries the list shows, as its rows.
  [[nodiscard]] std::vector<std::wstring> Rows() const;

 private:
  bool OnKey(const MSG& message);
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Suggest(bool all);
  void Hide();
  void Choose(int row);
  void ForgetHighlighted();
  void SelectServer(const std::string& server);
  void AskAndSavePicture();

  MainWindow& window_;
  HistoryKeeper keeper_;
  HWND nameBox_ = nullptr;
  HWND list_ = nullptr;
  std::vector<std::size_t> shown_;  // the history's positions of the list's rows
  bool writing_ = false;            // the name box's text is being set by us
  std::wstring line_;
  std::function<bool(UINT, WPARAM, LPARAM)> before_;
  std::function<bool(const MSG&)> keysBefore_;
};

}  // namespace brenvik::win
