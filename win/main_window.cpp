/*
 * Builds the program's main Win32 window from the form description and serves it as the lookup's
 * Form. Create registers the window classes and makes the frame. BuildControls makes each
 * described control as a child window, and Layout places and sizes them at the window's DPI.
 * Handle draws the owner-drawn labels and server list, and GroupProc draws the group boxes. The
 * Form methods find controls by name in controls_ and boxes_, and keep the text of hidden edit
 * boxes in heldTexts_. The BackgroundRunner's workers reach the window only through closures
 * posted to postTarget_ as kRunPosted messages, which Handle runs, and through DecodeAhead, whose
 * results SetPicture takes when the same bytes arrive. Create must precede OnWindowCreated and
 * Show, and RunMessageLoop gives PreTranslate the first look at each key.
 */
#include "win/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "lookup/caption_lines.h"
#include "lookup/form_layout.h"
#include "lookup/form_names.h"
#include "pictures/embedded.h"
#include "win/posted_closures.h"
#include "win/server_entry.h"
#include "win/wide.h"
#include "win/window_class.h"
#include "win/window_dpi.h"
#include "win/window_owner.h"

namespace brenvik::win {
namespace {

using layout::ControlKind;

// A closure posted by Post (win/posted_closures.h).
constexpr UINT kRunPosted = WM_APP + 1;

// Clears the top byte, which a COLORREF leaves zero: 0x12345678 becomes 0x00345678.
COLORREF ColourRef(std::uint32_t value) { return value & 0x00FFFFFF; }  // 0x00BBGGRR is a COLORREF

// Characters from this code point up can end or start a line on their own, with no space needed;
// DrawWrapped may break between them anywhere.
bool IsCjk(wchar_t c) { return c >= 0x2E80; }

// Draws the lines of a word-wrapped caption from the top of `area` down, until the bottom:
// a new line at each line break and wherever the next word, or for Chinese the next
// character, would pass the right edge. Only what the area can show is measured
// (caption::ParagraphChars, caption::LineChars).
void DrawWrapped(HDC dc, std::wstring_view text, const RECT& area, int lineHeight) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  // The offset of the next line below area.top; it grows by lineHeight per drawn line.
  int y = 0;
  caption::ForEachParagraph(text, [&](std::size_t from, std::size_t length) {
    // Returning false once the area is full means no more paragraphs are wanted.
    if (y >= height) return false;
    std::wstring_view paragraph = text.substr(from, std::min(length, caption::ParagraphChars(width, height, y, lineHeight)));
    do {
      // Only LineChars(width) characters are handed to the measuring call, so a long paragraph is
      // never measured whole.
      const std::wstring_view measured = paragraph.substr(0, caption::LineChars(width));
      int fit = 0;
      SIZE size{};
      // `fit` receives how many of the measured characters fit within `width` pixels.
      GetTextExtentExPointW(dc, measured.data(), static_cast<int>(measured.size()), width, &fit, nullptr, &size);
      // At least one character per line, so a character wider than the area still advances and the
      // loop ends: fit 0 gives cut 1.
      std::size_t cut = static_cast<std::size_t>(std::max(fit, 1));
      // The cut falls inside a word only when both characters around it are non-CJK; next to a CJK
      // character any place is a break.
      if (cut < paragraph.size() && !IsCjk(paragraph[cut]) && !IsCjk(paragraph[cut - 1])) {
        // Inside a word: back to the last space, if the line has one.
        const std::size_t space = paragraph.substr(0, cut + 1).find_last_of(L' ');
        // A space at 0 is ignored, so a leading space does not shrink the line to one character;
        // with no space the word is split where it stops fitting.
        if (space != std::wstring_view::npos && space > 0) cut = space + 1;
      }
      // Needed for an empty paragraph: fit 0 gives cut 1, clamped to 0, so the paragraph still
      // takes one blank line.
      cut = std::min(cut, paragraph.size());
      TextOutW(dc, area.left, area.top + y, paragraph.data(), static_cast<int>(cut));
      paragraph.remove_prefix(cut);
      y += lineHeight;
    } while (!paragraph.empty() && y < height);
    // True asks for the next paragraph, which starts on a new line.
    return true;
  });
}

// The one line of a single-line caption: its paragraphs run together, as many characters
// as a line `width` pixels wide can show.
std::wstring SingleLine(std::wstring_view text, int width) {
  // The cap on the joined line: with most 10 and a first paragraph of 6 characters, the second
  // adds at most 4.
  const std::size_t most = caption::LineChars(width);
  std::wstring line;
  caption::ForEachParagraph(text, [&](std::size_t from, std::size_t length) {
    // Paragraphs join with nothing between them; most - line.size() never goes below zero, because
    // the walk stops once the line is full.
    line += text.substr(from, std::min(length, most - line.size()));
    return line.size() < most;
  });
  return line;
}

// The default for openPage; it can be replaced, since openPage is a public member.
void OpenWithShell(const std::wstring& url) {
  // The result is not used: no browser, no message.
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

MainWindow::DownloadsFactory MainWindow::NetworkDownloadsFactory() {
  // Each call makes a new NetworkDownloads bound to the cancel flag that its caller passes.
  return [](const std::atomic<bool>* cancel) -> std::unique_ptr<Downloads> {
    return std::make_unique<NetworkDownloads>(cancel);
  };
}

MainWindow::MainWindow(HINSTANCE instance, Site site, DownloadsFactory downloads)
    : openPage(OpenWithShell), instance_(instance), site_(std::move(site)) {
  // The runner's callbacks capture `this`, so the runner has to go before the members they touch;
  // the destructor resets it first.
  BackgroundRunner::Events events;
  events.queryStarted = [this] { OnQueryStarted(); };
  events.queryFinished = [this] { OnQueryFinished(); };
  // Once the start-up picture is shown, any pictures decoded for it are no longer needed.
  events.promoShown = [this] { decodedAhead_.Clear(); };
  // queryShown is checked at each call, so it can be set after construction.
  events.queryShown = [this](const QueryRequest& request, const QueryResult& result) {
    if (queryShown) queryShown(request, result);
  };
  // The runner posts through Post, so its closures run on the GUI thread as kRunPosted messages.
  runner_ = std::make_unique<BackgroundRunner>(
      *this, site_, std::move(downloads), [this](std::function<void()> call) { Post(std::move(call)); },
      std::move(events));
  // DecodeAhead is called on the runner's workers.
  runner_->SetDecodeAhead([this](const Bytes& picture) { DecodeAhead(picture); });
}

MainWindow::~MainWindow() {
  runner_.reset();  // cancels and waits for the workers: nothing is posted after this
  // window_ is cleared at WM_NCDESTROY, so a window already destroyed by WM_CLOSE is not destroyed
  // again.
  if (window_) DestroyWindow(window_);
  DropPostedClosures(nullptr, kRunPosted);  // posted but never run
  // The brushes are deleted only after the window that paints its edit boxes with whiteBrush_ is
  // gone.
  if (whiteBrush_) DeleteObject(whiteBrush_);
  if (listBrush_) DeleteObject(listBrush_);
}

// postTarget_ is atomic because workers call Post; it is null before Create and after
// WM_NCDESTROY.
void MainWindow::Post(std::function<void()> closure) { PostClosure(postTarget_.load(), kRunPosted, std::move(closure)); }

bool MainWindow::Create() {
  // A function-local static: the classes are registered once per process, with the first window's
  // instance_, and a failure is remembered, so every later Create also returns false.
  static const bool registered = [this] {
    PictureBox::RegisterWindowClass(instance_);
    return RegisterTopLevelClass(instance_, kClassName, WindowProc, ClassIcon::kProgram);
  }();
  if (!registered) return false;
  whiteBrush_ = CreateSolidBrush(ColourRef(layout::kWhite));
  listBrush_ = CreateSolidBrush(ColourRef(layout::kBlue));
  // A fixed caption-bar frame with the system menu and a close button only.
  window_ = CreateWindowExW(0, kClassName, WideFromUtf8(layout::kTitle).c_str(),
                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            layout::kOuterWidth, layout::kOuterHeight, nullptr, nullptr, instance_, this);
  if (!window_) return false;
  // Closures from the workers go to this window from here on.
  postTarget_ = window_;
  if (HMENU menu = GetSystemMenu(window_, FALSE)) {
    // Each item is removed by its command; an item the menu lacks is simply not deleted.
    for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) DeleteMenu(menu, item, MF_BYCOMMAND);
  }
  // The DPI must be known before BuildControls and Layout, which size everything through Scaled
  // and dpi_.Font.
  dpi_.SetDpi(DpiOf(window_));
  BuildControls();
  Layout();
  // The outer size, centred on the primary screen.
  const int width = Scaled(layout::kOuterWidth);
  const int height = Scaled(layout::kOuterHeight);
  // Centred: on a 1920-pixel screen a 600-pixel-wide window gets left 660.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

int MainWindow::Scaled(int pixels) const { return dpi_.Scaled(pixels); }

void MainWindow::BuildControls() {
  for (std::size_t i = 0; i < layout::kControls.size(); ++i) {
    const layout::Control& described = layout::kControls[i];
    // The parent is looked up among controls already made, so it must come earlier in kControls;
    // otherwise Control gives nullptr.
    HWND parent = described.parent.empty() ? window_ : Control(described.parent);
    const std::wstring content = WideFromUtf8(described.content);
    // The id is kFirstControlId plus the index in kControls, as ControlId computes it; DrawLabel
    // turns CtlID back into this index.
    const HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(described.name)));
    const DWORD visible = described.flags & layout::kHidden ? 0 : WS_VISIBLE;
    const DWORD tabStop = described.flags & layout::kTabStop ? WS_TABSTOP : 0;
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS | visible | tabStop;
    HWND control = nullptr;
    switch (described.kind) {
      case ControlKind::Label:
        // Drawn by the window (DrawLabel); the window text is the caption, for screen readers.
        control = CreateWindowExW(0, WC_STATICW, content.c_str(), child | SS_OWNERDRAW | SS_NOPREFIX, 0, 0, 0, 0,
                                  parent, id, instance_, nullptr);
        // The colour is kept by window handle for DrawLabel and WM_CTLCOLORSTATIC.
        textColours_[control] = ColourRef(described.textColour);
        break;
      case ControlKind::EditBox: {
        // The sunken flag trades the thin border for a client edge.
        const DWORD border = described.flags & layout::kSunkenBorder ? 0 : WS_BORDER;
        const DWORD exStyle = described.flags & layout::kSunkenBorder ? WS_EX_CLIENTEDGE : 0;
        control = CreateWindowExW(exStyle, WC_EDITW, content.c_str(), child | border | ES_LEFT | ES_AUTOHSCROLL, 0, 0,
                                  0, 0, parent, id, instance_, nullptr);
        SendMessageW(control, EM_SETLIMITTEXT, 0, 0);  // no limit but the system's
        // A hidden box's held text starts as the form's initial content in GBK; a repeated name
        // keeps the first.
        if (described.flags & layout::kHidden) heldTexts_.emplace(std::string(described.name), GbkFromWide(content));
        break;
      }
      case ControlKind::DropDownList:
        // Owner-drawn with fixed heights: WM_MEASUREITEM reaches this window during creation, and
        // DrawServerItem draws each entry.
        control = CreateWindowExW(0, WC_COMBOBOXW, L"",
                                  child | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_NOINTEGRALHEIGHT, 0, 0, 0,
                                  0, parent, id, instance_, nullptr);
        // The temporary wide string lives to the end of the full expression, so its pointer is
        // valid during SendMessageW.
        for (std::string_view entry : names::kServerEntries)
          SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(entry).c_str()));
        SendMessageW(control, CB_SETCURSEL, 0, 0);
        break;
      case ControlKind::PushButton: {
        const DWORD kind = described.flags & layout::kDefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        control = CreateWindowExW(0, WC_BUTTONW, content.c_str(), child | kind | BS_CENTER | BS_VCENTER | BS_MULTILINE,
                                  0, 0, 0, 0, parent, id, instance_, nullptr);
        break;
      }
      case ControlKind::GroupBox:
        control = CreateWindowExW(0, WC_BUTTONW, content.c_str(), child | WS_CLIPCHILDREN | BS_GROUPBOX | BS_LEFT, 0,
                                  0, 0, 0, parent, id, instance_, nullptr);
        textColours_[control] = ColourRef(described.textColour);
        // The group box passes its children's notifications and drawing on to the window.
        SetWindowSubclass(control, GroupProc, 1, reinterpret_cast<DWORD_PTR>(this));
        break;
      case ControlKind::PictureBox: {
        // The PictureBox object is owned by boxes_; the window handle alone goes into controls_.
        auto box = std::make_unique<PictureBox>((described.flags & layout::kStretch) != 0);
        control = box->Create(parent, RECT{0, 0, 0, 0}, ControlId(described.name), instance_);
        if (described.flags & layout::kOpensAuthorPage) {
          box->SetPicture(LinkIcon());
          box->onLeftButtonDown = [this] { OnLinkIconPressed(); };
        }
        // Screen readers: the name as the window text too, for clients that read only that.
        box->accessibleFacts = [this, name = described.name] {
          return PictureFacts(name, [this](std::string_view n) { return WindowTextOf(Control(n)); },
                              [this] { OnLinkIconPressed(); });
        };
        // The facts are taken once now for the window text.
        SetWindowTextW(control, box->accessibleFacts().name.c_str());
        boxes_.emplace(std::string(described.name), std::move(box));
        break;
      }
    }
    // A repeated name keeps the first handle.
    controls_.emplace(std::string(described.name), control);
  }
  // Among siblings the first listed lies on top: place each, from the bottom up, on top.
  const auto restack = [this](auto const& order) {
    // Walking the list in reverse lifts the first listed control last, leaving it on top.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      SetWindowPos(Control(*it), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  };
  restack(layout::kWindowStacking);
  restack(layout::kInfoGroupStacking);
  // Caret at the start of the name box, nothing selected.
  SendMessageW(Control(names::kNameBox), EM_SETSEL, 0, 0);
  // The first control of the tab order, which KeepFocusOverActivation works with.
  focusWhenInactive_ = Control(layout::kTabOrder.front());
}

// The controls in their places at the window's DPI, each with its font at that DPI.
void MainWindow::Layout() {
  // Runs once from Create and again at each DPI change.
  for (const layout::Control& described : layout::kControls) {
    HWND control = Control(described.name);
    int height = Scaled(described.place.height);
    // A drop-down's window height is the reach of its open list; the closed box's height is set by
    // FitServerList.
    if (described.kind == ControlKind::DropDownList) height = Scaled(layout::kServerListReach);
    SetWindowPos(control, nullptr, Scaled(described.place.left), Scaled(described.place.top), Scaled(described.place.width), height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Picture boxes take no font; the others redraw with the new font.
    if (described.kind != ControlKind::PictureBox) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dpi_.Font(described.font)), TRUE);
    // Entries one pixel taller than the font's lines; the closed box as tall as the form says.
    if (described.kind == ControlKind::DropDownList)
      FitServerList(control, dpi_.Font(described.font), Scaled(layout::kServerItemExtraHeight), Scaled(described.place.height));
  }
}

void MainWindow::OnWindowCreated() { runner_->StartPromo(); }

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

HWND MainWindow::Control(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

PictureBox* MainWindow::Box(std::string_view name) const {
  const auto it = boxes_.find(name);
  return it == boxes_.end() ? nullptr : it->second.get();
}

// --- messages ---------------------------------------------------------------------------

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages that come before the owner is known go to DefWindowProcW.
  auto* self = WindowOwner<MainWindow>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // Set at WM_NCCREATE so that Handle can use window_ for messages that arrive before
  // CreateWindowExW returns.
  if (message == WM_NCCREATE) self->window_ = window;
  // At WM_NCDESTROY the owner pointer in the user data, the post target and window_ are all
  // cleared, so Post gets no target and the destructor does not destroy the window again.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->postTarget_ = nullptr;
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::GroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR mainWindow) {
  switch (message) {
    // Controls inside a group box are its children and report to it; these messages are forwarded
    // so that the main window handles them as for its own children.
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return SendMessageW(reinterpret_cast<MainWindow*>(mainWindow)->window_, message, wParam, lParam);
    case WM_PAINT: {
      // Drawn here rather than by the system, which keeps a group box's caption in the
      // theme's colour (Wine's in black): the inside filled, the etched frame, the caption
      // in the form's colour over a gap in the frame.
      auto* self = reinterpret_cast<MainWindow*>(mainWindow);
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
      HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      RECT frame = client;
      // The frame starts half a text line down, so the caption's line crosses the top edge:
      // tmHeight 16 lowers it by 8 pixels.
      frame.top += metrics.tmHeight / 2;
      DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
      const std::wstring caption = WindowTextOf(window);
      if (!caption.empty()) {
        SIZE size{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
        // The caption goes 8 scaled pixels in; filling its rectangle with the face colour cuts the
        // gap in the etched line.
        RECT text{self->Scaled(8), 0, self->Scaled(8) + size.cx, metrics.tmHeight};
        FillRect(dc, &text, GetSysColorBrush(COLOR_BTNFACE));
        const auto colour = self->textColours_.find(window);
        // The form's colour when one is kept; otherwise the system text colour.
        SetTextColor(dc, colour != self->textColours_.end() ? colour->second : GetSysColor(COLOR_WINDOWTEXT));
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
      }
      SelectObject(dc, oldFont);
      EndPaint(window, &paint);
      return 0;
    }
    // Nothing is erased, since WM_PAINT fills the whole client area.
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, GroupProc, 1);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  // extraMessages sees every message first; any message it takes returns 0.
  if (extraMessages && extraMessages(message, wParam, lParam)) return 0;
  switch (message) {
    case kRunPosted:
      RunPostedClosure(lParam);
      return 0;
    case WM_COMMAND:
      // Only the query button's clicks are handled; other commands go on to DefWindowProcW.
      if (HIWORD(wParam) == BN_CLICKED && reinterpret_cast<HWND>(lParam) == Control(names::kQueryButton)) {
        OnQueryButton();
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.CtlType == ODT_STATIC) DrawLabel(item);
      if (item.CtlType == ODT_COMBOBOX) DrawServerItem(item);
      // TRUE for every owner-drawn item.
      return TRUE;
    }
    case WM_MEASUREITEM: {
      // The entries, while the list is made; Layout sets the height at the window's DPI.
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // 14 scaled pixels while the list is made; Layout later sets the heights through
      // FitServerList.
      if (item.CtlType == ODT_COMBOBOX) item.itemHeight = static_cast<UINT>(Scaled(14));
      return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const auto colour = textColours_.find(reinterpret_cast<HWND>(lParam));
      // Static controls are drawn on the button-face colour, with the kept colour where there is
      // one.
      SetTextColor(dc, colour != textColours_.end() ? colour->second : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Every edit box is black on white; whiteBrush_ has to live as long as the window.
      SetTextColor(dc, ColourRef(layout::kBlack));
      SetBkColor(dc, ColourRef(layout::kWhite));
      return reinterpret_cast<LRESULT>(whiteBrush_);
    }
    case WM_SETCURSOR:
      // While the runner is busy, the app-starting cursor replaces any cursor this window is asked
      // for.
      if (runner_->Busy()) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (KeepFocusOverActivation(window_, wParam, focusWhenInactive_)) return 0;
      break;
    case WM_DPICHANGED:
      // The controls are placed again and given fonts at the new DPI.
      dpi_.FollowDpiChange(window_, wParam, lParam, [this](UINT) { Layout(); });
      return 0;
    case WM_CLOSE:
      // Closing ends the program: what is still downloading or decoding is abandoned.
      closing_ = true;
      runner_->Cancel();
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      // Ends RunMessageLoop with exit code 0.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::DrawLabel(const DRAWITEMSTRUCT& item) {
  const HDC dc = item.hDC;
  const RECT area = item.rcItem;
  // The whole item is filled first, so an empty caption leaves a cleared area.
  FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
  const std::wstring caption = WindowTextOf(item.hwndItem);
  if (caption.empty()) return;
  const auto colour = textColours_.find(item.hwndItem);
  // Black when no colour is kept.
  SetTextColor(dc, colour != textColours_.end() ? colour->second : 0);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
  // SaveDC and RestoreDC undo the clip to the item's rectangle.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  const bool wrapped = [&] {
    // CtlID minus kFirstControlId is the index in kControls: CtlID 103 gives kControls[3], whose
    // name leads to its description and flags.
    const auto described = layout::FindControl(layout::kControls[static_cast<std::size_t>(item.CtlID - kFirstControlId)].name);
    return described && (described->flags & layout::kWordWrap);
  }();
  if (wrapped) {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // A line height of at least 1, so each drawn line moves y down.
    DrawWrapped(dc, caption, area, std::max<int>(1, metrics.tmHeight));
  } else {
    RECT text = area;
    // A label without word wrap shows its paragraphs joined on one line, centred vertically.
    const std::wstring line = SingleLine(caption, area.right - area.left);
    DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &text, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
  }
  RestoreDC(dc, saved);
  SelectObject(dc, oldFont);
}

void MainWindow::DrawServerItem(const DRAWITEMSTRUCT& item) { DrawServerEntry(item, Scaled(2)); }

// --- keyboard ---------------------------------------------------------------------------

bool MainWindow::PreTranslate(const MSG& message) {
  // keysFirst sees every message, not only key-downs.
  if (keysFirst && keysFirst(message)) return true;
  // Only key-downs for this window or one of its children are looked at.
  if (message.message != WM_KEYDOWN || !window_) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  // A negative state means the key is down; with any modifier held, the key is left to the
  // controls, so Shift+Tab is not handled here.
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0) return false;
  // The opened list of the server list keeps its keys.
  if (SendMessageW(Control(names::kServerList), CB_GETDROPPEDSTATE, 0, 0)) return false;
  switch (message.wParam) {
    case VK_TAB:
      FocusNext();
      return true;
    case VK_RETURN:
      // Enter runs the query only when the button is enabled, but the key is taken in any case.
      if (IsWindowEnabled(Control(names::kQueryButton))) OnQueryButton();
      return true;
    case VK_ESCAPE:
      // Esc closes the window by the same path as the close button.
      SendMessageW(window_, WM_CLOSE, 0, 0);
      return true;
    default:
      return false;
  }
}

void MainWindow::FocusNext() {
  // The array has one slot per tab-order name; a name the form lacks leaves nullptr, which is
  // skipped.
  std::array<HWND, layout::kTabOrder.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = Control(layout::kTabOrder[i]);
  const HWND focus = GetFocus();
  std::size_t current = order.size() - 1;  // no control of the order focused: start at the first
  for (std::size_t i = 0; i < order.size(); ++i)
    if (order[i] == focus) current = i;
  // Up to one full round, so the focused control itself comes last: with five controls and focus
  // on the last, step 1 gives index 0. Hidden, disabled and missing controls are passed over.
  for (std::size_t step = 1; step <= order.size(); ++step) {
    HWND next = order[(current + step) % order.size()];
    if (next && IsWindowVisible(next) && IsWindowEnabled(next)) {
      SetFocus(next);
      // The name box gets all its text selected when Tab reaches it.
      if (next == Control(names::kNameBox)) SendMessageW(next, EM_SETSEL, 0, -1);
      return;
    }
  }
}

int RunMessageLoop(MainWindow& window) {
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.PreTranslate(message)) continue;
    // A dialog the window owns (the settings) takes its Tab, Enter and Esc as a dialog does.
    if (HWND active = GetActiveWindow(); active && active != window.Handle() &&
                                         GetWindow(active, GW_OWNER) == window.Handle() &&
                                         IsDialogMessageW(active, &message))
      continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // For WM_QUIT, wParam carries the PostQuitMessage code.
  return static_cast<int>(message.wParam);
}

// --- queries and the link ---------------------------------------------------------------

void MainWindow::OnQueryButton() {
  // A set handler replaces the query altogether.
  if (onQuery_) {
    onQuery_(*this);
    return;
  }
  runner_->StartQuery();  // refused while one runs: nothing is queued
}

void MainWindow::OnQueryStarted() {
  // Counted at each start event from the runner.
  ++queriesStarted_;
  // The focus is remembered so that it can be given back when the query finishes.
  focusBeforeQuery_ = GetFocus();
  EnableWindow(Control(names::kQueryButton), FALSE);
  POINT mouse{};
  RECT area{};
  // The busy cursor is set at once only when the pointer is inside the window; otherwise
  // WM_SETCURSOR shows it when the pointer enters.
  if (GetCursorPos(&mouse) && GetWindowRect(window_, &area) && PtInRect(&area, mouse))
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
}

void MainWindow::OnQueryFinished() {
  // Pictures decoded for this query and not yet taken are dropped.
  decodedAhead_.Clear();
  EnableWindow(Control(names::kQueryButton), TRUE);
  // The focus goes back only to a child of this window, and only while the window is active, so an
  // inactive window does not take the focus.
  if (focusBeforeQuery_ && IsChild(window_, focusBeforeQuery_) && GetActiveWindow() == window_)
    SetFocus(focusBeforeQuery_);
  focusBeforeQuery_ = nullptr;
  POINT mouse{};
  if (GetCursorPos(&mouse)) SetCursorPos(mouse.x, mouse.y);  // the cursor is asked for again
}

void MainWindow::OnLinkIconPressed() {
  // Nothing happens when openPage is empty.
  if (openPage) openPage(WideFromUtf8(layout::kAuthorPage));
}

// --- Form -------------------------------------------------------------------------------

HWND MainWindow::ControlOfKind(std::string_view name, layout::ControlKind kind) const {
  const auto described = layout::FindControl(name);
  // A name missing from the form, or one of another kind, gives nullptr, so a Form call on it does
  // nothing.
  return described && described->kind == kind ? Control(name) : nullptr;
}

Text MainWindow::EditText(std::string_view edit) const {
  if (const auto held = heldTexts_.find(edit); held != heldTexts_.end())
    return held->second.substr(0, FittingTextBytes(held->second));
  HWND box = ControlOfKind(edit, ControlKind::EditBox);
  // An unknown name or one that is not an edit box gives an empty Text.
  return box ? GbkFromWide(WindowTextOf(box)) : Text();
}

std::string MainWindow::EditTextUtf8(std::string_view edit) const {
  // A held text goes from GBK to UTF-8 after the same cut as EditText.
  if (const auto held = heldTexts_.find(edit); held != heldTexts_.end()) return AnsiToUtf8(EditText(edit));
  HWND box = ControlOfKind(edit, ControlKind::EditBox);
  return box ? Utf8FromWide(WindowTextOf(box)) : std::string();
}

void MainWindow::SetEditText(std::string_view edit, const Text& text) {
  // Cut before storing, so a held text set here is never over the bound.
  const Text cut = text.substr(0, FittingTextBytes(text));
  if (const auto held = heldTexts_.find(edit); held != heldTexts_.end()) {
    held->second = cut;
  } else if (HWND box = ControlOfKind(edit, ControlKind::EditBox)) {
    SetWindowTextW(box, Wide(cut).c_str());
    // Caret at the start after the text is replaced.
    SendMessageW(box, EM_SETSEL, 0, 0);
  }
}

void MainWindow::EditAppendText(std::string_view edit, const Text& text) {
  if (const auto held = heldTexts_.find(edit); held != heldTexts_.end()) {
    // Kept to one byte past the bound, and cut where it is read: a full text costs an
    // append nothing.
    Text& whole = held->second;
    // Worked case: with kMaxControlText N and a held text of N-2 bytes, a 10-byte append adds only
    // 3 bytes, reaching N+1; from then on the test fails and appends add nothing.
    if (whole.size() <= kMaxControlText) whole.append(text, 0, kMaxControlText + 1 - whole.size());
  } else if (HWND box = ControlOfKind(edit, ControlKind::EditBox)) {
    // A box that shows its text: one append through the control itself.
    const Text whole = GbkFromWide(WindowTextOf(box)) + text;
    // The control's text is read back, joined with the new text, cut and written whole; the caret
    // then goes to the end.
    SetWindowTextW(box, Wide(whole.substr(0, FittingTextBytes(whole))).c_str());
    const int end = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(end), end);
  }
}

void MainWindow::SetCaption(std::string_view label, const Text& caption) {
  HWND target = ControlOfKind(label, ControlKind::Label);
  if (!target) return;
  SetWindowTextW(target, Wide(caption.substr(0, FittingTextBytes(caption))).c_str());
  // No erase is asked for, since DrawLabel fills its own background.
  InvalidateRect(target, nullptr, FALSE);
}

void MainWindow::SetTextColour(std::string_view label, std::uint32_t colour) {
  HWND target = ControlOfKind(label, ControlKind::Label);
  if (!target) return;
  // Replaces the form's colour; the top byte is dropped.
  textColours_[target] = ColourRef(colour);
  InvalidateRect(target, nullptr, FALSE);
}

int MainWindow::ComboSelection(std::string_view combo) const {
  HWND list = ControlOfKind(combo, ControlKind::DropDownList);
  if (!list) return -1;
  const LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  // -1 for an unknown name or when nothing is selected.
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

Text MainWindow::ComboItemText(std::string_view combo, int index) const {
  HWND list = ControlOfKind(combo, ControlKind::DropDownList);
  if (!list || index < 0) return {};
  // The length in characters without the terminator; an index past the end gives CB_ERR and an
  // empty Text.
  const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  // One more character for the terminator that CB_GETLBTEXT writes; the resize drops it again.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return GbkFromWide(text);
}

Bytes MainWindow::Picture(std::string_view box) const {
  const PictureBox* target = Box(box);
  // Empty Bytes for a name with no picture box.
  return target ? target->Picture() : Bytes();
}

void MainWindow::DecodeAhead(const Bytes& picture) {
  // closing_ is atomic because this runs on the workers; after close nothing more is decoded.
  if (closing_) return;
  // The decoded result is kept together with the bytes it came from, for SetPicture to find.
  decodedAhead_.Keep(picture, DecodedPicture::Decode(picture));
}

void MainWindow::SetPicture(std::string_view box, const Bytes& bytes) {
  PictureBox* target = Box(box);
  if (!target) return;
  // A picture decoded ahead for these bytes is handed over with them; otherwise the box is given
  // only the bytes.
  if (std::optional<std::unique_ptr<DecodedPicture>> decoded = decodedAhead_.Take(bytes)) {
    target->SetPicture(bytes, std::move(*decoded));
  } else {
    target->SetPicture(bytes);
  }
}

}  // namespace brenvik::win
