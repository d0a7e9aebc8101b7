// The settings dialog (lookup/settings_dialog.h) as a Win32 window: a modeless popup owned by
// the main window, which it disables while it is open, with a Win32 control for each control
// of the description (static text, edit, check box, push button), in the description's
// places scaled to the DPI, each with the GB2312 default font; moved to a screen of another
// DPI, it lays itself out again at it as the program's other windows do (win/window_dpi.h).
// Tab, Enter and Esc work as in a dialog: the program's message loop hands the owned popup's
// keys to IsDialogMessageW. Screen readers meet the controls in the description's order, with
// its names (the edit boxes and the note answer WM_GETOBJECT with them, the note's text as its
// description).
//
// Threads: the GUI thread only; the dialog's worker reaches it through a posted message.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/settings_dialog.h"
#include "win/window_dpi.h"

namespace brenvik::win {

class SettingsWindow final : public settings::View {
 public:
  static constexpr const wchar_t* kClassName = L"BrenvikSettings";
  // The id of the control named `name` (its GetDlgCtrlID), by which a program outside the
  // process finds it: IDOK and IDCANCEL for the buttons that Enter and Esc click (they reach
  // the window as those), else kFirstControlId plus the control's place in
  // settings::kControls; 0 for a name the dialog does not have.
  static constexpr int kFirstControlId = 200;
  static constexpr int ControlId(std::string_view name) {
    for (std::size_t i = 0; i < settings::kControls.size(); ++i) {
      const settings::Control& control = settings::kControls[i];
      if (control.name != name) continue;
      if (control.flags & settings::kDefaultButton) return IDOK;
      if (control.flags & settings::kEscapeButton) return IDCANCEL;
      return kFirstControlId + static_cast<int>(i);
    }
    return 0;
  }
  // `closed` runs once, on the GUI thread, when the window has gone (saved or not).
  SettingsWindow(HINSTANCE instance, HWND owner, std::optional<std::string> configPath,
                 settings::Dialog::DownloadsFactory downloads, std::function<void(bool saved)> closed);
  ~SettingsWindow() override;
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Makes and shows the window, centred on its owner, and fills it from the file.
  bool Open(UINT dpi);
  [[nodiscard]] HWND Handle() const { return window_; }
  [[nodiscard]] UINT Dpi() const { return dpi_.Dpi(); }
  // The control of the description named `name`, for tests; nullptr for another name.
  [[nodiscard]] HWND Control(std::string_view name) const;
  [[nodiscard]] const settings::Dialog& Logic() const { return *dialog_; }

  // settings::View
  std::string EditText(std::string_view edit) const override;
  void SetEditText(std::string_view edit, const std::string& text) override;
  bool Checked(std::string_view box) const override;
  void SetChecked(std::string_view box, bool checked) override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void ShowNote(const std::string& text, std::uint32_t colour) override;
  void Close(bool saved) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Post(std::function<void()> closure);
  // Each control in its place at the DPI now set, with its font of it.
  void PlaceControls();

  HINSTANCE instance_;
  HWND owner_;
  HWND window_ = nullptr;
  // The window the worker posts to: set once made, cleared as it goes.
  std::atomic<HWND> postTarget_{nullptr};
  WindowDpi dpi_;
  std::map<std::string, HWND, std::less<>> controls_;
  COLORREF noteColour_ = 0;
  std::function<void(bool)> closed_;
  bool saved_ = false;
  std::unique_ptr<settings::Dialog> dialog_;
};

}  // namespace brenvik::win
