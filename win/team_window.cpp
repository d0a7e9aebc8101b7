/*
 * Shows the results for a batch of names in a separate top-level window. Query reads the names box
 * and the server list, asks table_ to begin a batch, and hands the requests to a team::TeamRunner;
 * the runner's workers send each result back through posted closures to OnResult. table_ holds the
 * rows, while order_ maps each list-view row to a table row for the current sort, and drawing,
 * copying, retrying and double-clicks all go through order_. The window draws the recent-results
 * column itself, gives screen readers the rows' texts, handles Tab and its shortcuts in
 * PreTranslate, and can send a row's name to the main window's query.
 */
#include "win/team_window.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <optional>

#include "lookup/form_names.h"
#include "lookup/team_view.h"
#include "text/codepage.h"
#include "win/accessible_object.h"
#include "win/clipboard.h"
#include "win/posted_closures.h"
#include "win/server_entry.h"
#include "win/wide.h"
#include "win/window_class.h"
#include "win/window_dpi.h"
#include "win/window_owner.h"

namespace brenvik::win {
namespace {

using team::Column;
using team::ControlKind;

// A closure posted by the runner (win/posted_closures.h).
constexpr UINT kRunPosted = WM_APP + 4;
// Each control's id is this base plus the control's index in team::kControls.
constexpr int kFirstControlId = 300;
// The only command of the table's context menu; TrackPopupMenu returns 0 when nothing is chosen,
// so this value must be nonzero.
constexpr UINT kRetryCommand = 1;

COLORREF ColourRef(std::uint32_t value) { return value & 0x00FFFFFF; }  // 0x00BBGGRR is a COLORREF

// Any mark other than a win or a loss is drawn in black.
COLORREF MarkColour(team::Mark mark) {
  switch (mark) {
    case team::Mark::kWin: return ColourRef(team::kWinColour);
    case team::Mark::kLoss: return ColourRef(team::kLossColour);
    case team::Mark::kOther: break;
  }
  return ColourRef(layout::kBlack);
}

int ColumnFormat(team::Align align) {
  switch (align) {
    case team::Align::kLeft: return LVCFMT_LEFT;
    case team::Align::kRight: return LVCFMT_RIGHT;
    case team::Align::kCentre: return LVCFMT_CENTER;
  }
  return LVCFMT_LEFT;
}

// ROLE_SYSTEM_CLIENT is reached only for a kind the switch does not list.
long RoleOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return ROLE_SYSTEM_STATICTEXT;
    case ControlKind::MultiLineEdit: return ROLE_SYSTEM_TEXT;
    case ControlKind::DropDownList: return ROLE_SYSTEM_COMBOBOX;
    case ControlKind::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case ControlKind::Table: return ROLE_SYSTEM_LIST;
  }
  return ROLE_SYSTEM_CLIENT;
}

}  // namespace

TeamWindow::TeamWindow(HINSTANCE instance, MainWindow& main, DownloadsFactory downloads, std::function<void()> closed)
    : instance_(instance), main_(main), closed_(std::move(closed)) {
  // Both events reach the GUI thread through Post. OnResult receives the batch generation, so
  // table_ can turn away a result that belongs to an earlier Query.
  runner_ = std::make_unique<team::TeamRunner>(
      main_.CurrentSite(), std::move(downloads), [this](std::function<void()> call) { Post(std::move(call)); },
      team::TeamRunner::Events{
          [this](std::uint64_t generation, std::size_t row, const QueryResult& result) { OnResult(generation, row, result); },
          [this] { OnIdle(); }});
}

// The runner goes first: its workers stop before the window they post to.
TeamWindow::~TeamWindow() {
  runner_.reset();
  // Clearing closed_ keeps the callback from running while the window is being destroyed from
  // here.
  closed_ = nullptr;
  if (window_) DestroyWindow(window_);
}

void TeamWindow::Post(std::function<void()> closure) { PostClosure(postTarget_.load(), kRunPosted, std::move(closure)); }

// Every pixel size in this window comes from the description at 96-based units, scaled to the
// current DPI.
int TeamWindow::Scaled(int pixels) const { return dpi_.Scaled(pixels); }

bool TeamWindow::Open(UINT dpi) {
  // The lambda runs once per process, so the list-view classes are loaded and the window class
  // registered only once; a failure stays false for every later Open.
  static const bool registered = [this] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    return RegisterTopLevelClass(instance_, kClassName, WindowProc, ClassIcon::kProgram);
  }();
  if (!registered) return false;
  dpi_.SetDpi(dpi);
  // A window of its own (its own taskbar button, and the main window may come in front of it),
  // centred over the main window and kept on the screen.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;
  RECT outer{0, 0, Scaled(team::kClientWidth), Scaled(team::kClientHeight)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT over{};
  GetWindowRect(main_.Handle(), &over);
  RECT room{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &room, 0);
  // Example: work area right edge 1920, window 600 wide, centring gives left 1500; min picks 1320
  // so the right edge stays on screen, and max keeps the left edge inside the work area.
  const int left = std::max<int>(room.left, std::min<int>((over.left + over.right - width) / 2, room.right - width));
  const int top = std::max<int>(room.top, std::min<int>((over.top + over.bottom - height) / 2, room.bottom - height));
  window_ = CreateWindowExW(exStyle, kClassName, WideFromUtf8(team::kTitle).c_str(), style, left, top, width, height,
                            nullptr, nullptr, instance_, this);
  if (!window_) return false;
  // Set only once the window exists, so the runner's closures have a target before any query
  // starts.
  postTarget_ = window_;
  BuildControls();
  RECT client{};
  GetClientRect(window_, &client);
  // GetClientRect's left and top are zero, so right and bottom are the client width and height.
  Place(client.right, client.bottom);
  const int server = main_.ComboSelection(names::kServerList);
  // The main window's server choice is copied in; a negative selection becomes the first entry.
  SendMessageW(Control(team::kServerList), CB_SETCURSEL, static_cast<WPARAM>(std::max(server, 0)), 0);
  focusWhenInactive_ = Control(team::kNamesBox);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  SetFocus(focusWhenInactive_);
  return true;
}

void TeamWindow::BringToFront() {
  if (!window_) return;
  // A minimised window is restored first, because SW_SHOW alone would leave it iconic.
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  SetActiveWindow(window_);
}

HWND TeamWindow::Control(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

void TeamWindow::BuildControls() {
  for (std::size_t i = 0; i < team::kControls.size(); ++i) {
    const team::Control& described = team::kControls[i];
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + static_cast<int>(i)));
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | (described.flags & team::kTabStop ? WS_TABSTOP : 0);
    const std::wstring caption = WideFromUtf8(described.caption);
    HWND control = nullptr;
    switch (described.kind) {
      case ControlKind::Label:
        // Labels without kWordWrap stay on one line. Each label's colour is recorded for
        // WM_CTLCOLORSTATIC.
        control = CreateWindowExW(0, WC_STATICW, caption.c_str(),
                                  child | SS_NOPREFIX | (described.flags & team::kWordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP),
                                  0, 0, 0, 0, window_, id, instance_, nullptr);
        textColours_[control] = ColourRef(described.textColour);
        break;
      case ControlKind::MultiLineEdit:
        // Enter makes a new line; Ctrl+Enter queries (PreTranslate).
        control = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                                  child | WS_VSCROLL | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0, 0,
                                  0, window_, id, instance_, nullptr);
        // A limit of zero lifts the edit box's default text limit, so long lists of names fit.
        SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
        break;
      case ControlKind::DropDownList:
        // Owner-drawn with strings: the entries keep their text for DrawServerEntry and
        // CB_GETLBTEXT, while WM_MEASUREITEM and WM_DRAWITEM size and paint them.
        control = CreateWindowExW(0, WC_COMBOBOXW, L"",
                                  child | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 0, 0, 0, 0,
                                  window_, id, instance_, nullptr);
        // Open and LookUpInMain copy selection indexes between this list and the main window's, so
        // both must hold the same entries in the same order.
        for (std::string_view entry : names::kServerEntries)
          SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(entry).c_str()));
        break;
      case ControlKind::PushButton:
        control = CreateWindowExW(0, WC_BUTTONW, caption.c_str(), child | BS_PUSHBUTTON, 0, 0, 0, 0, window_, id,
                                  instance_, nullptr);
        break;
      case ControlKind::Table: {
        control = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", child | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 0,
                                  0, window_, id, instance_, nullptr);
        SendMessageW(control, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                     LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP);
        // The font is set before the columns are inserted, and again after the switch like every
        // other control.
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dpi_.Font(described.font)), FALSE);
        for (const team::ColumnSpec& column : team::kColumns) {
          std::wstring text = WideFromUtf8(column.caption);
          LVCOLUMNW heading{};
          heading.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
          heading.fmt = ColumnFormat(column.align);
          heading.cx = Scaled(column.width);
          heading.pszText = text.data();
          // Each column is inserted at, and tagged with, its team::Column value, so sub-item
          // indices equal Column values in DrawCell, ShowRow and SortBy.
          heading.iSubItem = static_cast<int>(column.column);
          SendMessageW(control, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column.column), reinterpret_cast<LPARAM>(&heading));
        }
        break;
      }
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dpi_.Font(described.font)), FALSE);
    if (!described.accessibleName.empty())
      SetWindowSubclass(control, NamedControlProc, 1, reinterpret_cast<DWORD_PTR>(&described));
    controls_.emplace(std::string(described.name), control);
  }
}

// The controls in the description's places, those that grow taking what the client area
// has beyond the size it opened with.
void TeamWindow::Place(int width, int height) {
  // Example: a window opened at 600 client pixels wide and now 750 gives wider = 150, which only
  // kGrowsWide controls receive; a window smaller than its opening size adds nothing.
  const int wider = std::max(0, width - Scaled(team::kClientWidth));
  const int taller = std::max(0, height - Scaled(team::kClientHeight));
  for (const team::Control& described : team::kControls) {
    HWND control = Control(described.name);
    if (!control) continue;
    const layout::Rect& place = described.place;
    int h = Scaled(place.height) + (described.flags & team::kGrowsTall ? taller : 0);
    // For a drop-down list, the window height sets how far the opened list reaches, so it gets a
    // fixed reach instead of its described height.
    if (described.kind == ControlKind::DropDownList) h = Scaled(layout::kServerListReach);  // with its opened list
    SetWindowPos(control, nullptr, Scaled(place.left), Scaled(place.top),
                 Scaled(place.width) + (described.flags & team::kGrowsWide ? wider : 0), h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The last column takes what the others leave of the table's width.
  if (HWND table = Control(team::kTable))
    SendMessageW(table, LVM_SETCOLUMNWIDTH, team::kColumnCount - 1, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
}

// At a new DPI (`before` the one the controls had): each control with its font of the new set,
// the table's columns as wide as they were at the DPI before (as the user left them), the
// server list's entries as tall as its font's lines, the controls in their places.
void TeamWindow::Restyle(UINT before) {
  // Fonts are set first, so the server entries below are measured with the new sizes.
  for (const team::Control& described : team::kControls) {
    if (HWND control = Control(described.name))
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dpi_.Font(described.font)), TRUE);
  }
  HWND table = Control(team::kTable);
  for (int column = 0; column < static_cast<int>(team::kColumnCount); ++column) {
    const auto width = static_cast<int>(SendMessageW(table, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    // MulDiv rescales each width, for example 120 pixels at 96 DPI to 180 at 144, so widths the
    // user dragged keep their proportion.
    SendMessageW(table, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                 MAKELPARAM(MulDiv(width, static_cast<int>(dpi_.Dpi()), static_cast<int>(before)), 0));
  }
  // Without closedHeight, FitServerList sets only the entry and field heights.
  FitServerList(Control(team::kServerList), dpi_.Font(layout::FontUse::ServerList),
                Scaled(layout::kServerItemExtraHeight));
  RECT client{};
  GetClientRect(window_, &client);
  Place(client.right, client.bottom);
}

// --- messages ---------------------------------------------------------------------------

LRESULT CALLBACK TeamWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowOwner<TeamWindow>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) self->window_ = window;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->postTarget_ = nullptr;
    self->runner_.reset();  // its workers have ended: nothing is posted after this
    // Closures queued before the runner stopped are discarded, because they capture this
    // TeamWindow.
    DropPostedClosures(window, kRunPosted);
    self->window_ = nullptr;
    // closed_ is moved out so it runs once and stays alive even if the TeamWindow is destroyed
    // inside it.
    const auto closed = std::move(self->closed_);
    self->closed_ = nullptr;
    if (closed) closed();  // may destroy the TeamWindow: the last thing here
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

// The names box, the server list, the button and the table tell MSAA clients the names the
// description gives them; the table, where the system cannot, its rows too. `data` is the
// control's description.
LRESULT CALLBACK TeamWindow::NamedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR data) {
  if (message == WM_GETOBJECT) {
    const auto& described = *reinterpret_cast<const team::Control*>(data);
    auto facts = [window, &described] {
      AccessibleFacts facts;
      facts.name = WideFromUtf8(described.accessibleName);
      facts.description = WideFromUtf8(described.accessibleDescription);
      facts.role = RoleOf(described.kind);
      if (described.kind == ControlKind::PushButton) {
        facts.defaultAction = L"Press";
        facts.doDefaultAction = [window] { SendMessageW(window, BM_CLICK, 0, 0); };
      }
      return facts;
    };
    // The parent's user data is the TeamWindow, or zero once WM_NCDESTROY has cleared it; in that
    // case the table gives no answer and default processing runs.
    auto* self = reinterpret_cast<TeamWindow*>(GetWindowLongPtrW(GetParent(window), GWLP_USERDATA));
    LRESULT answer = 0;
    if (described.kind == ControlKind::Table && self) {
      answer = AnswerListGetObject(window, wParam, lParam, facts, [self, window] {
        std::vector<AccessibleRow> rows;
        // Rows are reported in view order through order_, so the i-th accessible row matches
        // list-view item i.
        for (std::size_t i = 0; i < self->order_.size(); ++i) {
          const team::Row& row = self->table_.Rows()[self->order_[i]];
          AccessibleRow out;
          out.name = WideFromUtf8(row.At(Column::kName).text);
          for (const team::ColumnSpec& column : team::kColumns) {
            const std::string& text = row.At(column.column).text;
            // The description lists every non-empty cell except the name as "caption: text",
            // joined by commas.
            if (column.column == Column::kName || text.empty()) continue;
            if (!out.description.empty()) out.description += L", ";
            out.description += WideFromUtf8(column.caption) + L": " + WideFromUtf8(text);
          }
          const auto state = static_cast<UINT>(SendMessageW(window, LVM_GETITEMSTATE, i, LVIS_SELECTED | LVIS_FOCUSED));
          out.selected = (state & LVIS_SELECTED) != 0;
          out.focused = (state & LVIS_FOCUSED) != 0 && GetFocus() == window;
          // LVM_GETITEMRECT takes the part to measure in left; the rectangle is then mapped to
          // screen coordinates, which is where the row is reported to be.
          out.place.left = LVIR_BOUNDS;
          SendMessageW(window, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&out.place));
          MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&out.place), 2);
          rows.push_back(std::move(out));
        }
        return rows;
      });
    } else if (described.kind != ControlKind::Table) {
      answer = AnswerGetObject(window, wParam, lParam, facts);
    }
    if (answer) return answer;
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, NamedControlProc, 1);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT TeamWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunPosted:
      RunPostedClosure(lParam);
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && reinterpret_cast<HWND>(lParam) == Control(team::kQueryButton)) {
        Query();
        return 0;
      }
      break;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      // Only the table's notifications are handled here; everything else goes to default
      // processing.
      if (header.hwndFrom != Control(team::kTable)) break;
      switch (header.code) {
        case NM_CUSTOMDRAW: return DrawCell(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        // A double-click sends the clicked row to the main window; iItem is -1 on empty space,
        // which LookUpInMain ignores.
        case NM_DBLCLK: LookUpInMain(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem); return 0;
        case LVN_COLUMNCLICK: SortBy(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem); return 0;
        default: break;
      }
      break;
    }
    case WM_CONTEXTMENU:
      // For WM_CONTEXTMENU, wParam is the window that was right-clicked; lParam holds the screen
      // position, or -1 when the menu was opened from the keyboard.
      if (reinterpret_cast<HWND>(wParam) == Control(team::kTable)) {
        ShowRetryMenu(lParam);
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_COMBOBOX) DrawServerEntry(item, Scaled(2));
      // The server list is the only owner-drawn control in this window.
      return TRUE;
    }
    case WM_MEASUREITEM: {
      // The server entries, one pixel taller than their font's lines.
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (item.CtlType != ODT_COMBOBOX) break;
      // The height uses the server-list font at the current DPI, the same height Restyle later
      // applies through FitServerList.
      item.itemHeight = static_cast<UINT>(
          ServerEntryHeight(dpi_.Font(layout::FontUse::ServerList), Scaled(layout::kServerItemExtraHeight)));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const auto colour = textColours_.find(reinterpret_cast<HWND>(lParam));
      SetTextColor(dc, colour != textColours_.end() ? colour->second : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SIZE:
      // LOWORD and HIWORD of lParam are the new client width and height.
      Place(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_DPICHANGED:
      dpi_.FollowDpiChange(window_, wParam, lParam, [this](UINT before) { Restyle(before); });
      return 0;
    case WM_GETMINMAXINFO: {
      // No smaller than it opens.
      auto& sizes = *reinterpret_cast<MINMAXINFO*>(lParam);
      RECT outer{0, 0, Scaled(team::kClientWidth), Scaled(team::kClientHeight)};
      AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
      // The smallest track size is the opening client size plus the frame for the window's current
      // styles.
      sizes.ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
      return 0;
    }
    case WM_ACTIVATE:
      if (KeepFocusOverActivation(window_, wParam, focusWhenInactive_)) return 0;
      break;
    case WM_SETCURSOR:
      // While the runner is busy the client area shows the working cursor; OnIdle nudges the mouse
      // so the cursor is set again when the work ends.
      if (Busy() && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // Whatever is still downloading is abandoned at once; nothing is written after.
      runner_->Cancel();
      DestroyWindow(window_);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// Each cell in the colour of its row's state or value; the last five results mark by mark,
// each in its own colour.
LRESULT TeamWindow::DrawCell(NMLVCUSTOMDRAW& draw) {
  switch (draw.nmcd.dwDrawStage) {
    // Custom drawing is asked for per item and then per sub-item, so each cell can get its own
    // colour.
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: break;
    default: return CDRF_DODEFAULT;
  }
  const std::size_t viewRow = draw.nmcd.dwItemSpec;
  // Cells outside order_ or outside the known columns are left to default drawing.
  if (viewRow >= order_.size() || draw.iSubItem < 0 || static_cast<std::size_t>(draw.iSubItem) >= team::kColumnCount)
    return CDRF_DODEFAULT;
  const team::Row& row = table_.Rows()[order_[viewRow]];
  const auto column = static_cast<Column>(draw.iSubItem);
  draw.clrText = ColourRef(row.At(column).colour);
  // Cells other than a non-empty recent column draw normally; CDRF_NEWFONT makes the list view use
  // the clrText just set.
  if (column != Column::kRecent || row.recent.empty()) return CDRF_NEWFONT;

  HWND table = Control(team::kTable);
  RECT cell{};
  cell.top = draw.iSubItem;  // LVM_GETSUBITEMRECT: the column in top, the part in left
  cell.left = LVIR_BOUNDS;
  SendMessageW(table, LVM_GETSUBITEMRECT, viewRow, reinterpret_cast<LPARAM>(&cell));
  const bool selected = (SendMessageW(table, LVM_GETITEMSTATE, viewRow, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  RECT inside = cell;
  inside.bottom -= 1;  // the grid line
  FillRect(draw.nmcd.hdc, &inside,
           GetSysColorBrush(!selected ? COLOR_WINDOW : GetFocus() == table ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  const std::wstring marks = WideFromUtf8(row.At(column).text);
  SIZE all{};
  GetTextExtentPoint32W(draw.nmcd.hdc, marks.c_str(), static_cast<int>(marks.size()), &all);
  // The marks are centred as a whole, then drawn one at a time, moving x along by each mark's
  // width.
  int x = (cell.left + cell.right - all.cx) / 2;
  SetBkMode(draw.nmcd.hdc, TRANSPARENT);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // Mark i takes the colour of row.recent[i]; any character beyond the recorded marks is black.
    SetTextColor(draw.nmcd.hdc, i < row.recent.size() ? MarkColour(row.recent[i]) : ColourRef(layout::kBlack));
    SIZE one{};
    GetTextExtentPoint32W(draw.nmcd.hdc, &marks[i], 1, &one);
    RECT at{x, cell.top, x + one.cx, cell.bottom};
    DrawTextW(draw.nmcd.hdc, &marks[i], 1, &at, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    x += one.cx;
  }
  // CDRF_SKIPDEFAULT stops the list view from drawing the cell's text over the marks.
  return CDRF_SKIPDEFAULT;
}

// --- the view's actions -------------------------------------------------------------------

void TeamWindow::Query() {
  const Site site = main_.CurrentSite();
  // The runner and table_ both take the main window's site as it is at query time, not as it was
  // when this window opened.
  runner_->SetSite(site);
  HWND server = Control(team::kServerList);
  const auto selected = static_cast<int>(SendMessageW(server, CB_GETCURSEL, 0, 0));
  // With no selection, CB_GETLBTEXTLEN and CB_GETLBTEXT return CB_ERR, which is negative; clamping
  // to zero leaves the entry empty.
  std::wstring entry(static_cast<std::size_t>(std::max<LRESULT>(0, SendMessageW(server, CB_GETLBTEXTLEN, selected, 0))) + 1,
                     L'\0');
  entry.resize(static_cast<std::size_t>(
      std::max<LRESULT>(0, SendMessageW(server, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(entry.data())))));
  std::vector<team::TeamRequest> requests =
      table_.Begin(Utf8FromWide(WindowTextOf(Control(team::kNamesBox))), site, GbkFromWide(entry));
  SetWindowTextW(Control(team::kNotice), WideFromUtf8(table_.Notice()).c_str());
  // The rows are shown before the runner starts, so every posted result finds its row already in
  // the list.
  ShowRows();
  runner_->Start(std::move(requests));
  // A batch that leaves the runner idle still ends with OnIdle, so queryFinished runs.
  if (!runner_->Busy()) OnIdle();
}

void TeamWindow::OnResult(std::uint64_t generation, std::size_t row, const QueryResult& result) {
  if (!table_.SetResult(generation, row, result)) return;
  if (sortColumn_ >= 0) return ShowRows();  // the row may move
  // Unsorted, the row is shown with its own index as the view row, and only that row is rewritten.
  ShowRow(static_cast<int>(row), row);
}

void TeamWindow::OnIdle() {
  POINT mouse{};
  if (GetCursorPos(&mouse)) SetCursorPos(mouse.x, mouse.y);  // the cursor is asked for again
  if (queryFinished) queryFinished();
}

void TeamWindow::ShowRows() {
  // order_ holds table row indices in display order; a sortColumn_ below zero means unsorted.
  order_ = table_.Sorted(sortColumn_ < 0 ? std::nullopt : std::optional(static_cast<Column>(sortColumn_)), ascending_);
  HWND table = Control(team::kTable);
  const auto count = static_cast<std::size_t>(SendMessageW(table, LVM_GETITEMCOUNT, 0, 0));
  // Items are rebuilt only when the count changes; otherwise their texts are rewritten in place,
  // which keeps the list view's selection and scroll position.
  if (count != order_.size()) {
    SendMessageW(table, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < order_.size(); ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(i);
      item.pszText = const_cast<wchar_t*>(L"");
      SendMessageW(table, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  for (std::size_t i = 0; i < order_.size(); ++i) ShowRow(static_cast<int>(i), order_[i]);
}

void TeamWindow::ShowRow(int viewRow, std::size_t row) {
  HWND table = Control(team::kTable);
  const team::Row& shown = table_.Rows()[row];
  for (const team::ColumnSpec& column : team::kColumns) {
    std::wstring text = WideFromUtf8(shown.At(column.column).text);
    LVITEMW item{};
    item.iSubItem = static_cast<int>(column.column);
    item.pszText = text.data();
    SendMessageW(table, LVM_SETITEMTEXTW, static_cast<WPARAM>(viewRow), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(table, LVM_REDRAWITEMS, static_cast<WPARAM>(viewRow), viewRow);  // the colours, should only they change
}

void TeamWindow::SortBy(int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= team::kColumnCount) return;
  // Clicking the sorted column again flips the direction; a new column starts ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  HWND header = reinterpret_cast<HWND>(SendMessageW(Control(team::kTable), LVM_GETHEADER, 0, 0));
  for (int i = 0; i < static_cast<int>(team::kColumnCount); ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    // Every header's arrow is cleared, and only the sorted column gets one.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) item.fmt |= ascending_ ? HDF_SORTUP : HDF_SORTDOWN;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  ShowRows();
}

std::vector<std::size_t> TeamWindow::SelectedRows() const {
  std::vector<std::size_t> rows;
  HWND table = Control(team::kTable);
  // Selected items are walked in view order and mapped through order_ to table rows; the walk
  // stops at -1 or at an item beyond order_.
  for (auto at = static_cast<int>(SendMessageW(table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
       at >= 0 && static_cast<std::size_t>(at) < order_.size();
       at = static_cast<int>(SendMessageW(table, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED))) {
    rows.push_back(order_[static_cast<std::size_t>(at)]);
  }
  return rows;
}

int TeamWindow::FocusedViewRow() const {
  HWND table = Control(team::kTable);
  const auto focused = static_cast<int>(SendMessageW(table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // With no focused item the first selected one is used; the result is -1 when there is neither.
  return focused >= 0 ? focused : static_cast<int>(SendMessageW(table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TeamWindow::LookUpInMain(int viewRow) {
  if (viewRow < 0 || static_cast<std::size_t>(viewRow) >= order_.size()) return;
  const team::Row& row = table_.Rows()[order_[static_cast<std::size_t>(viewRow)]];
  main_.SetEditText(names::kNameBox, Utf8ToAnsi(row.name));
  // A CB_GETCURSEL of -1, meaning no selection, clears the main list's selection.
  SendMessageW(main_.Control(names::kServerList), CB_SETCURSEL,
               static_cast<WPARAM>(SendMessageW(Control(team::kServerList), CB_GETCURSEL, 0, 0)), 0);
  // The query button's click, as the main window gets it (not while its query runs).
  if (HWND button = main_.Control(names::kQueryButton); button && IsWindowEnabled(button)) {
    SendMessageW(main_.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  // The main window is brought forward so its query and results are seen.
  SetForegroundWindow(main_.Handle());
  SetActiveWindow(main_.Handle());
}

void TeamWindow::CopyRows() {
  const std::vector<std::size_t> rows = SelectedRows();
  if (rows.empty()) return;
  // The rows are joined with CRLF, the clipboard's line ending.
  const std::wstring text = WideFromUtf8(table_.Copy(rows, "\r\n"));
  // OpenClipboard fails while another window holds the clipboard; nothing is copied then.
  if (!OpenClipboard(window_)) return;
  EmptyClipboard();
  PutOnClipboard(text);
  CloseClipboard();
}

void TeamWindow::RetryRows() {
  for (std::size_t row : SelectedRows()) {
    // Only rows that table_ agrees to retry produce a request, which is added to the runner's
    // batch.
    if (std::optional<team::TeamRequest> request = table_.Retry(row)) runner_->Add(std::move(*request));
  }
  ShowRows();
}

void TeamWindow::ShowRetryMenu(LPARAM at) {
  HWND table = Control(team::kTable);
  // The coordinates are read as signed, so positions on monitors left of or above the primary one
  // stay negative.
  POINT where{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {
    // From the keyboard (Shift+F10, the menu key): under the focused row.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    const int focused = FocusedViewRow();
    // With no focused row, or no rectangle for it, the menu opens at the table's top-left corner.
    if (focused < 0 || !SendMessageW(table, LVM_GETITEMRECT, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&row)))
      row = {};
    where = {row.left, row.bottom};
    ClientToScreen(table, &where);
  }
  bool any = false;
  // The Retry item is greyed unless at least one selected row can be retried.
  for (std::size_t row : SelectedRows()) any = any || table_.Rows()[row].CanRetry();
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING | (any ? 0 : MF_GRAYED), kRetryCommand, (WideFromUtf8(team::kRetryCaption) + L"\tF5").c_str());
  const auto chosen = static_cast<UINT>(
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, where.x, where.y, 0, window_, nullptr));
  DestroyMenu(popup);
  if (chosen == kRetryCommand) RetryRows();
}

// --- keyboard ---------------------------------------------------------------------------

bool TeamWindow::PreTranslate(const MSG& message) {
  if (!window_ || message.message != WM_KEYDOWN) return false;
  // Only keys for this window or its controls are handled; keys for other windows pass through.
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // Any combination with Alt is left alone, so system keys and mnemonics still work.
  if (GetKeyState(VK_MENU) < 0) return false;
  HWND table = Control(team::kTable);
  switch (message.wParam) {
    case VK_TAB:
      // The opened list of the server list keeps its keys.
      if (ctrl || SendMessageW(Control(team::kServerList), CB_GETDROPPEDSTATE, 0, 0)) return false;
      FocusNext(shift);
      return true;
    case VK_RETURN:
      // Shift+Enter is left to the focused control.
      if (shift) return false;
      // Ctrl+Enter in the names box, or Enter on the query button, runs the query; plain Enter in
      // the names box makes a new line.
      if ((ctrl && message.hwnd == Control(team::kNamesBox)) || (!ctrl && message.hwnd == Control(team::kQueryButton))) {
        Query();
        return true;
      }
      // Enter on the table looks up the focused row in the main window, as a double-click does.
      if (!ctrl && message.hwnd == table) {
        LookUpInMain(FocusedViewRow());
        return true;
      }
      return false;
    case 'C':
      // Ctrl+C copies only while the table has focus; Ctrl+Shift+C is left alone.
      if (!ctrl || shift || message.hwnd != table) return false;
      CopyRows();
      return true;
    case VK_F5:
      if (ctrl || shift || message.hwnd != table) return false;
      RetryRows();
      return true;
    default:
      return false;
  }
}

void TeamWindow::FocusNext(bool back) {
  constexpr std::size_t kStops = team::kTabOrder.size();
  const HWND focus = GetFocus();
  // Example with 4 stops and none focused: forward starts from 3 and moves to 0, back starts from
  // 0 and moves to 3.
  std::size_t current = back ? 0 : kStops - 1;  // none of them focused: from the first (or the last)
  for (std::size_t i = 0; i < kStops; ++i) {
    HWND stop = Control(team::kTabOrder[i]);
    // IsChild lets a focused window inside a stop count as that stop.
    if (stop == focus || IsChild(stop, focus)) current = i;
  }
  for (std::size_t step = 1; step <= kStops; ++step) {
    // Adding kStops - step instead of subtracting keeps the unsigned index from wrapping: going
    // back one from stop 0 with 4 stops gives (0 + 3) % 4 = 3.
    HWND next = Control(team::kTabOrder[(current + (back ? kStops - step : step)) % kStops]);
    // Missing, hidden or disabled stops are skipped; if every stop is skipped, focus stays where
    // it is.
    if (next && IsWindowVisible(next) && IsWindowEnabled(next)) {
      SetFocus(next);
      return;
    }
  }
}

}  // namespace brenvik::win
