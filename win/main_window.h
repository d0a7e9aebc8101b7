// The program's one window as a native Win32 window, built from the form (lookup/form_layout.h):
// a fixed frame with a close button and a system menu of Move and Close, and the 24 controls,
// each a child window of the platform's own kind (static text, edit, combo box, push button,
// group box; the picture boxes a class of ours). It is the lookup's Form: captions and edit
// texts cross it as GBK Text and go to the wide API as UTF-16; pictures as the exact bytes of
// their files.
//
// The hidden edit boxes (the hero collector) keep their text in the window, not in their
// control: a query appends to the collector once a hero, and the platform's edit control
// copies its whole text at each append. Appends then cost only what they add; the control,
// never shown, keeps the form's initial text. Every text and caption is cut to
// kMaxControlText bytes where it enters the window, as in every front end.
//
// Threads: everything runs on the GUI thread that created the window, but for the runner's
// workers, which reach the window only through a posted message and DecodeAhead.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "lookup/background_runner.h"
#include "lookup/decoded_ahead.h"
#include "lookup/form.h"
#include "lookup/form_layout.h"
#include "lookup/site.h"
#include "win/picture_box.h"
#include "win/window_dpi.h"

namespace brenvik::win {

class MainWindow final : public Form {
 public:
  using DownloadsFactory = BackgroundRunner::DownloadsFactory;
  // What a click of the query button runs instead of the query, at once (tests).
  using QueryHandler = std::function<void(Form& form)>;

  static constexpr const wchar_t* kClassName = L"BrenvikMainWindow";
  // The id of the control named `name` (its GetDlgCtrlID), by which a program outside the
  // process finds it: kFirstControlId plus the control's place in layout::kControls; 0 for a
  // name the form does not have.
  static constexpr int kFirstControlId = 100;
  static constexpr int ControlId(std::string_view name) {
    for (std::size_t i = 0; i < layout::kControls.size(); ++i)
      if (layout::kControls[i].name == name) return kFirstControlId + static_cast<int>(i);
    return 0;
  }
  // The real downloads, cancelled by `cancel`.
  [[nodiscard]] static DownloadsFactory NetworkDownloadsFactory();

  MainWindow(HINSTANCE instance, Site site, DownloadsFactory downloads = NetworkDownloadsFactory());
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Makes the window, hidden, with all its controls, placed centred on the primary screen;
  // false if it cannot be made.
  bool Create();
  // The created event: the promotional picture asked for; it returns at once and the picture
  // is written into 图片框1 when it arrives, unless a query has started by then.
  void OnWindowCreated();
  void Show();

  [[nodiscard]] HWND Handle() const { return window_; }
  // The control named as in the form; nullptr for a name the form does not have.
  [[nodiscard]] HWND Control(std::string_view name) const;
  [[nodiscard]] PictureBox* Box(std::string_view name) const;
  [[nodiscard]] bool QueryRunning() const { return runner_->Busy(); }
  // How many queries the runner has started.
  [[nodiscard]] int QueriesStarted() const { return queriesStarted_; }
  void SetQueryHandler(QueryHandler handler) { onQuery_ = std::move(handler); }
  // What a press on the link icon opens the author's page with (ShellExecuteW).
  std::function<void(const std::wstring& url)> openPage;
  // Sees the window's messages first (the settings' menus); true when it handled one.
  std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)> extraMessages;
  // Sees a key message before the window's own look at it (the history's suggestion list
  // and copy key); true when it took the key.
  std::function<bool(const MSG& message)> keysFirst;
  // Called when a query's results have been written (the history and the copied record).
  std::function<void(const QueryRequest& request, const QueryResult& result)> queryShown;
  // The site of the queries from the next one on (win/window_settings.h).
  void SetSite(Site site) { runner_->SetSite(std::move(site)); }
  [[nodiscard]] const Site& CurrentSite() const { return runner_->CurrentSite(); }
  [[nodiscard]] UINT Dpi() const { return dpi_.Dpi(); }

  // The window's look at a key message before the control it is for: Tab, Enter and Esc
  // without Ctrl, Shift or Alt. True when the window took the key; the message is then not
  // to be translated or dispatched.
  bool PreTranslate(const MSG& message);

  // Any thread: decodes `picture` for a later SetPicture of the same Bytes object, which
  // then shows it without decoding on the GUI thread (the runner calls it on its workers).
  void DecodeAhead(const Bytes& picture);

  // Form
  Text EditText(std::string_view edit) const override;
  std::string EditTextUtf8(std::string_view edit) const override;
  void SetEditText(std::string_view edit, const Text& text) override;
  void EditAppendText(std::string_view edit, const Text& text) override;
  void SetCaption(std::string_view label, const Text& caption) override;
  void SetTextColour(std::string_view label, std::uint32_t colour) override;
  int ComboSelection(std::string_view combo) const override;
  Text ComboItemText(std::string_view combo, int index) const override;
  Bytes Picture(std::string_view box) const override;
  void SetPicture(std::string_view box, const Bytes& bytes) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK GroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR mainWindow);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Post(std::function<void()> closure);
  void BuildControls();
  void Layout();
  [[nodiscard]] int Scaled(int pixels) const;
  [[nodiscard]] HWND ControlOfKind(std::string_view name, layout::ControlKind kind) const;
  void DrawLabel(const DRAWITEMSTRUCT& item);
  void DrawServerItem(const DRAWITEMSTRUCT& item);
  void FocusNext();
  void OnQueryButton();
  void OnQueryStarted();
  void OnQueryFinished();
  void OnLinkIconPressed();

  HINSTANCE instance_;
  Site site_;
  HWND window_ = nullptr;
  // The window the workers post to: set once made, cleared as it goes.
  std::atomic<HWND> postTarget_{nullptr};
  WindowDpi dpi_;
  std::map<std::string, HWND, std::less<>> controls_;
  std::map<HWND, COLORREF> textColours_;
  std::map<std::string, std::unique_ptr<PictureBox>, std::less<>> boxes_;
  HBRUSH whiteBrush_ = nullptr;
  HBRUSH listBrush_ = nullptr;
  HWND focusBeforeQuery_ = nullptr;
  HWND focusWhenInactive_ = nullptr;
  QueryHandler onQuery_;
  int queriesStarted_ = 0;
  // The texts of the hidden edit boxes, by name: up to kMaxControlText + 1 bytes, read
  // cut to kMaxControlText.
  std::map<std::string, Text, std::less<>> heldTexts_;
  // Pictures decoded on a worker, waiting for their write; dropped when a query or the
  // start-up picture has been shown. Made before the runner, whose workers fill it.
  PicturesDecodedAhead<DecodedPicture> decodedAhead_;
  // Set when the window closes: the workers decode nothing more.
  std::atomic<bool> closing_{false};
  std::unique_ptr<BackgroundRunner> runner_;
};

// Runs the messages of the thread until WM_QUIT, giving the window its look at each key
// first; the quit message's exit code.
int RunMessageLoop(MainWindow& window);

}  // namespace brenvik::win
