/*
 * Hosts a settings::Dialog in a Win32 popup and acts as its view. The constructor builds the
 * dialog with a poster that routes worker closures to the window through a private message. Open
 * creates the window and one child per described control, subclassing those that have an
 * accessible name, then disables the owner and lets the dialog fill the controls. Clicks, Esc and
 * the close box go to the dialog, which answers through the View overrides. Close hides the window
 * and posts kEnd, and WM_NCDESTROY later reports the saved flag through `closed`.
 */
#include "win/settings_window.h"

#include <commctrl.h>

#include "win/accessible_object.h"
#include "win/posted_closures.h"
#include "win/wide.h"
#include "win/window_class.h"
#include "win/window_owner.h"

namespace brenvik::win {
namespace {

using settings::ControlKind;

// A closure posted by the dialog's worker (win/posted_closures.h).
constexpr UINT kRunPosted = WM_APP + 2;
// Ends the window from the message loop, not from inside the dialog's handler that closed it.
constexpr UINT kEnd = WM_APP + 3;

// A control the core names apart from what it shows (the edit boxes, the note) tells MSAA
// clients that name, and the note its text as its description; `data` is its description.
LRESULT CALLBACK NamedControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  // The name comes from the control's description; the facts are built only when a client asks,
  // using the control's current text.
  if (message == WM_GETOBJECT) {
    const std::string_view name = reinterpret_cast<const settings::Control*>(data)->name;
    // A zero answer means the request was not handled here, so the message goes on to the default
    // subclass procedure.
    if (const LRESULT answer =
            AnswerGetObject(window, wParam, lParam, [window, name] { return SettingsFacts(name, WindowTextOf(window)); }))
      return answer;
  } else if (message == WM_NCDESTROY) {
    // The subclass is removed as the control is destroyed, using the same id 1 it was installed
    // with in Open.
    RemoveWindowSubclass(window, NamedControlProc, 1);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

SettingsWindow::SettingsWindow(HINSTANCE instance, HWND owner, std::optional<std::string> configPath,
                               settings::Dialog::DownloadsFactory downloads, std::function<void(bool saved)> closed)
    : instance_(instance), owner_(owner), closed_(std::move(closed)) {
  // The poster captures `this`, so the dialog must not outlive this object; the destructor resets
  // it first for that reason.
  dialog_ = std::make_unique<settings::Dialog>(*this, std::move(configPath), std::move(downloads),
                                               [this](std::function<void()> call) { Post(std::move(call)); });
}

SettingsWindow::~SettingsWindow() {
  dialog_.reset();  // the worker has ended: nothing is posted after this
  // Clearing `closed_` before DestroyWindow keeps WM_NCDESTROY from calling back into an object
  // that is being destroyed.
  closed_ = nullptr;
  if (window_) {
    // The owner is enabled again before the popup goes, so activation can return to it.
    EnableWindow(owner_, TRUE);
    DestroyWindow(window_);
  }
}

// postTarget_ is atomic because the worker reads it. Before Open and after WM_NCDESTROY, the
// target handed over is null.
void SettingsWindow::Post(std::function<void()> closure) { PostClosure(postTarget_.load(), kRunPosted, std::move(closure)); }

void SettingsWindow::PlaceControls() {
  for (const settings::Control& described : settings::kControls) {
    HWND control = Control(described.name);
    // Both font and position are derived from dpi_, so this runs after the controls are created
    // and again on every DPI change.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(dpi_.Font(layout::FontUse::Default)), TRUE);
    SetWindowPos(control, nullptr, dpi_.Scaled(described.place.left), dpi_.Scaled(described.place.top),
                 dpi_.Scaled(described.place.width), dpi_.Scaled(described.place.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

bool SettingsWindow::Open(UINT dpi) {
  // Registration happens once per process; a failure is remembered, and every later Open fails
  // too.
  static const bool registered = RegisterTopLevelClass(instance_, kClassName, WindowProc, ClassIcon::kNone);
  if (!registered) return false;
  dpi_.SetDpi(dpi);
  // The client area is the described size scaled to the DPI; AdjustWindowRectEx grows it by the
  // caption and frame, so the outer size holds exactly that client area.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  RECT outer{0, 0, dpi_.Scaled(settings::kClientWidth), dpi_.Scaled(settings::kClientHeight)};
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_DLGMODALFRAME);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  RECT owner{};
  GetWindowRect(owner_, &owner);
  // Example: an owner 800 wide at left 100 and a dialog 400 wide give left 100 + (800 - 400) / 2 =
  // 300. The result is not clamped to the work area.
  const int left = owner.left + ((owner.right - owner.left) - width) / 2;
  const int top = owner.top + ((owner.bottom - owner.top) - height) / 2;
  window_ = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName,
                            WideFromUtf8(settings::kTitle).c_str(), style, left, top, width, height, owner_, nullptr,
                            instance_, this);
  if (!window_) return false;
  // From here on the worker's closures have a window to reach; the dialog is only opened after
  // this, so anything it posts finds a target.
  postTarget_ = window_;
  for (std::size_t i = 0; i < settings::kControls.size(); ++i) {
    const settings::Control& described = settings::kControls[i];
    // Labels keep these defaults; the switch only replaces class and style for the other kinds.
    const wchar_t* cls = WC_STATICW;
    DWORD kind = SS_LEFT | SS_NOPREFIX;
    DWORD exStyle = 0;
    switch (described.kind) {
      case ControlKind::Label:
        break;
      case ControlKind::EditBox:
        cls = WC_EDITW, kind = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, exStyle = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::CheckBox:
        cls = WC_BUTTONW, kind = WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case ControlKind::PushButton:
        cls = WC_BUTTONW;
        kind = WS_TABSTOP | (described.flags & settings::kDefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    }
    HWND control = CreateWindowExW(exStyle, cls, WideFromUtf8(described.caption).c_str(), WS_CHILD | WS_VISIBLE | kind,
                                   0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(described.name))), instance_, nullptr);
    if (!described.accessibleName.empty())
      SetWindowSubclass(control, NamedControlProc, 1, reinterpret_cast<DWORD_PTR>(&described));
    controls_.emplace(std::string(described.name), control);
  }
  PlaceControls();
  // The owner is disabled only after the controls exist, making the popup modal until Close or the
  // destructor enables the owner again.
  EnableWindow(owner_, FALSE);
  dialog_->Open();
  ShowWindow(window_, SW_SHOWNORMAL);
  // The stats edit box takes the first focus.
  SetFocus(Control(settings::kStatsEdit));
  return true;
}

HWND SettingsWindow::Control(std::string_view name) const {
  const auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : it->second;
}

LRESULT CALLBACK SettingsWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = WindowOwner<SettingsWindow>(window, message, lParam);
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // window_ is set at WM_NCCREATE, so messages handled while CreateWindowExW is still running
  // already find the handle.
  if (message == WM_NCCREATE) self->window_ = window;
  if (message == WM_NCDESTROY) {
    // With the user data cleared, later messages for this handle find no owner and go straight to
    // DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->postTarget_ = nullptr;
    self->window_ = nullptr;
    // Closures still queued for this window are discarded, because the object they capture may be
    // gone once `closed` runs.
    DropPostedClosures(window, kRunPosted);
    // closed_ is moved into a local before the call, so it runs once and stays alive even if the
    // SettingsWindow is destroyed inside it.
    const auto closed = std::move(self->closed_);
    self->closed_ = nullptr;
    if (closed) closed(self->saved_);  // may destroy the SettingsWindow: the last thing here
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT SettingsWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunPosted:
      RunPostedClosure(lParam);
      return 0;
    case kEnd:
      DestroyWindow(window_);
      return 0;
    case WM_DPICHANGED:
      dpi_.FollowDpiChange(window_, wParam, lParam, [this](UINT) { PlaceControls(); });
      return 0;
    case DM_GETDEFID:
      // Reports IDOK as the default button to the dialog manager, so Enter in an edit box acts as
      // the Save button.
      return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND: {
      // Only button clicks are handled here; other notifications, such as those from edit boxes,
      // go to default processing.
      if (HIWORD(wParam) != BN_CLICKED) break;
      const int id = LOWORD(wParam);
      // Save and Cancel are told apart by id; the other two buttons are matched by window handle.
      if (id == IDOK) dialog_->OnSave();
      else if (id == IDCANCEL) dialog_->OnCancel();
      else if (reinterpret_cast<HWND>(lParam) == Control(settings::kTryButton)) dialog_->OnTry();
      else if (reinterpret_cast<HWND>(lParam) == Control(settings::kDemoCheck)) dialog_->OnDemoToggled();
      return 0;
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      const bool note = reinterpret_cast<HWND>(lParam) == Control(settings::kNote);
      // Every static control gets the button-face background; only the note gets the colour last
      // given to ShowNote.
      SetTextColor(dc, note ? noteColour_ : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // The close box acts like the Esc button: the dialog decides what happens and calls Close
      // itself.
      dialog_->OnCancel();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

std::string SettingsWindow::EditText(std::string_view edit) const {
  HWND box = Control(edit);
  return box ? Utf8FromWide(WindowTextOf(box)) : std::string();
}

void SettingsWindow::SetEditText(std::string_view edit, const std::string& text) {
  if (HWND box = Control(edit)) SetWindowTextW(box, WideFromUtf8(text).c_str());
}

bool SettingsWindow::Checked(std::string_view box) const {
  HWND check = Control(box);
  // A missing control reads as unchecked.
  return check && SendMessageW(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SettingsWindow::SetChecked(std::string_view box, bool checked) {
  if (HWND check = Control(box)) SendMessageW(check, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SettingsWindow::SetEnabled(std::string_view control, bool enabled) {
  if (HWND target = Control(control)) EnableWindow(target, enabled);
}

void SettingsWindow::ShowNote(const std::string& text, std::uint32_t colour) {
  HWND note = Control(settings::kNote);
  if (!note) return;
  // The colour is stored before the repaint, because WM_CTLCOLORSTATIC reads it when the note is
  // drawn again.
  noteColour_ = colour & 0x00FFFFFF;  // 0x00BBGGRR is a COLORREF
  SetWindowTextW(note, WideFromUtf8(text).c_str());
  // The invalidation makes the note repaint in the new colour even when its text has not changed.
  InvalidateRect(note, nullptr, TRUE);
}

void SettingsWindow::Close(bool saved) {
  // saved_ is read at WM_NCDESTROY and handed to `closed`.
  saved_ = saved;
  EnableWindow(owner_, TRUE);
  SetActiveWindow(owner_);
  // The window is hidden now and destroyed later by kEnd from the message loop, so the dialog's
  // handler that called Close returns before this object can be destroyed.
  ShowWindow(window_, SW_HIDE);
  PostMessageW(window_, kEnd, 0, 0);
}

}  // namespace brenvik::win
