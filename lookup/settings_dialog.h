// The settings dialog, described once for every window: its controls, captions, places and
// tab order as data, and what it does as a toolkit-free class over a small View interface
// that each front end implements with its own controls (the Qt window with widgets, the
// Windows window with Win32 controls). It edits the configuration file (lookup/config_file.h):
// the statistics site's and the image server's origins, checked as the programs check them,
// or the sample site instead; it tries the site on a worker and writes the file whole
// (lookup/config_write.h).
//
// Threads: the Dialog and its View are made, called and destroyed on the GUI thread; the
// try of the site runs on a worker of the Dialog's, which reaches the GUI thread only
// through the front end's post function, and a Dialog destroyed first cancels and waits for
// it. TrySite may run on any thread (it blocks on the network).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "lookup/background_runner.h"
#include "lookup/config_file.h"
#include "lookup/downloads.h"
#include "lookup/form.h"
#include "lookup/form_layout.h"

namespace brenvik::settings {

inline constexpr std::string_view kTitle = "设置";
// The client area, in pixels at 96 dots an inch; the controls are placed in it.
inline constexpr int kClientWidth = 420;
inline constexpr int kClientHeight = 210;

enum class ControlKind { Label, EditBox, CheckBox, PushButton };

enum ControlFlag : unsigned {
  kNone = 0,
  kDefaultButton = 1u << 0,  // Enter clicks it
  kEscapeButton = 1u << 1,   // Esc clicks it (and closing the dialog does what it does)
  kWordWrap = 1u << 2,       // label: wraps its caption
};

struct Control {
  std::string_view name;            // the object name (Qt) or the control's identity (Windows)
  ControlKind kind;
  layout::Rect place;
  std::string_view caption;         // UTF-8; an edit box's starts empty
  std::string_view accessibleName;  // "" where the caption or the buddy names it
  unsigned flags;
};

inline constexpr std::string_view kIntro = "设置说明";
inline constexpr std::string_view kStatsPrompt = "战绩网站标签";
inline constexpr std::string_view kStatsEdit = "战绩网站";
inline constexpr std::string_view kImagePrompt = "图片服务器标签";
inline constexpr std::string_view kImageEdit = "图片服务器";
inline constexpr std::string_view kDemoCheck = "示例网站";
inline constexpr std::string_view kTryButton = "试连";
inline constexpr std::string_view kNote = "设置结果";
inline constexpr std::string_view kSaveButton = "保存";
inline constexpr std::string_view kCancelButton = "取消";

// In creation order, which is also the tab order of the controls that take the focus.
inline constexpr std::array<Control, 10> kControls = {{
    {kIntro, ControlKind::Label, {12, 10, 396, 20}, "地址形如 http://stats.example:8080，留空即不设置。", "", kNone},
    {kStatsPrompt, ControlKind::Label, {12, 42, 84, 20}, "战绩网站：", "", kNone},
    {kStatsEdit, ControlKind::EditBox, {100, 40, 308, 24}, "", "战绩网站地址", kNone},
    {kImagePrompt, ControlKind::Label, {12, 74, 84, 20}, "图片服务器：", "", kNone},
    {kImageEdit, ControlKind::EditBox, {100, 72, 308, 24}, "", "图片服务器地址", kNone},
    {kDemoCheck, ControlKind::CheckBox, {100, 104, 308, 22}, "使用示例网站（只想看看时）", "", kNone},
    {kTryButton, ControlKind::PushButton, {12, 134, 84, 26}, "试连网站", "", kNone},
    {kNote, ControlKind::Label, {100, 134, 308, 34}, "", "设置结果", kWordWrap},
    {kSaveButton, ControlKind::PushButton, {236, 174, 80, 26}, "保存", "", kDefaultButton},
    {kCancelButton, ControlKind::PushButton, {328, 174, 80, 26}, "取消", "", kEscapeButton},
}};

// A prompt that names the edit box beside it, for screen readers.
inline constexpr std::array<layout::Buddy, 2> kBuddies = {{{kStatsPrompt, kStatsEdit}, {kImagePrompt, kImageEdit}}};

// The colours of the note: a problem in red, a good answer in green, progress in black.
inline constexpr std::uint32_t kProblemColour = layout::kRed;
inline constexpr std::uint32_t kGoodColour = layout::Rgb(0, 128, 0);
inline constexpr std::uint32_t kPlainColour = layout::kBlack;

// The control named `name`, if the dialog has one.
constexpr std::optional<Control> FindControl(std::string_view name) {
  for (const Control& control : kControls)
    if (control.name == name) return control;
  return std::nullopt;
}

// The site a window asks, at start and again once the settings are saved: chosen as the
// programs choose it (ChooseConfiguredSite: the command line's origins still win), and where
// the file chose the sample site, the one `startDemo` gives ("http://127.0.0.1:<port>", started
// once by the window program; nothing when it cannot start, which is then the error).
using StartDemo = std::function<std::optional<std::string>()>;
[[nodiscard]] SiteChoice ChooseWindowSite(const OriginOptions& options, const Environment& environment,
                                          const StartDemo& startDemo);

// The window's word on its site, on the GUI thread at start and after the settings change:
// when nothing configured the statistics site, 标签3 says so in red (FirstLaunchNote); else,
// after a change (`changed`), 标签3 is emptied of what the old site gave.
void ShowSiteNote(Form& form, const Site& site, bool changed = false);

// What the dialog needs of its rendering. Texts are UTF-8; names are those of kControls.
class View {
 public:
  virtual ~View() = default;
  [[nodiscard]] virtual std::string EditText(std::string_view edit) const = 0;
  virtual void SetEditText(std::string_view edit, const std::string& text) = 0;
  [[nodiscard]] virtual bool Checked(std::string_view box) const = 0;
  virtual void SetChecked(std::string_view box, bool checked) = 0;
  virtual void SetEnabled(std::string_view control, bool enabled) = 0;
  // The note's caption and colour (kNote).
  virtual void ShowNote(const std::string& text, std::uint32_t colour) = 0;
  // Ends the dialog; `saved` when the file was written.
  virtual void Close(bool saved) = 0;
};

// What one try of a site gave.
enum class TryKind {
  kReachable,  // an answer came (a not-found page is one)
  kRefused,    // no answer: refused, no such host, timed out, broken off ...
  kHttpError,  // an answer with a status of 400 or more
};
struct TryAnswer {
  TryKind kind;
  std::string text;  // for the note, UTF-8
};

// One request of the detail page for a name no site has, at `statsOrigin` (a ParseOrigin
// origin), through `downloads`; blocks until it ends.
[[nodiscard]] TryAnswer TrySite(const Text& statsOrigin, Downloads& downloads);

// The values the dialog shows and saves. An empty origin is not set.
struct Values {
  std::string statsOrigin;
  std::string imageOrigin;
  bool demo = false;
};

class Dialog {
 public:
  using DownloadsFactory = BackgroundRunner::DownloadsFactory;
  using PostToGuiThread = BackgroundRunner::PostToGuiThread;

  // Edits the file at `configPath` (DefaultConfigPath; nothing when there is no place for
  // one, and then nothing can be saved).
  Dialog(View& view, std::optional<std::string> configPath, DownloadsFactory makeDownloads, PostToGuiThread post);
  ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Fills the view from the file as it is now; a file that cannot be read is said in the note.
  void Open();
  // The check box of the sample site was clicked: the origins' controls follow it.
  void OnDemoToggled();
  // Checks the statistics site's origin (an empty one: the default) and tries it on the
  // worker; the answer shows in the note. Nothing starts while a try runs.
  void OnTry();
  // Checks both origins: a bad one is named in red in the note and nothing is saved. Else
  // writes the file and closes the view with saved = true; a failed write is said in red.
  void OnSave();
  void OnCancel();
  [[nodiscard]] bool Trying() const { return trying_; }
  // What the view held when it was last saved or opened.
  [[nodiscard]] const Values& Saved() const { return values_; }

 private:
  struct Liveness {
    bool alive = true;
  };
  [[nodiscard]] Values Read() const;
  // The origin typed in `edit`, or nothing with the note saying what is wrong.
  [[nodiscard]] std::optional<Text> Checked(std::string_view edit, std::string_view what);

  View& view_;
  std::optional<std::string> path_;
  DownloadsFactory makeDownloads_;
  PostToGuiThread post_;
  Values values_;
  bool trying_ = false;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
};

}  // namespace brenvik::settings
