/*
 * Gives the settings dialog its behaviour over the View: Open fills the controls from the
 * configuration file, OnDemoToggled enables the origin controls only while the sample site is off,
 * OnTry runs TrySite on a worker and posts the answer back, and OnSave checks the origins and
 * writes the file. values_ holds what was last opened or saved; trying_ keeps tries from
 * overlapping, and a shared Liveness flag lets a posted answer find the dialog gone. It also
 * chooses the window's site and writes its site note.
 */
#include "lookup/settings_dialog.h"

#include "lookup/config_file.h"
#include "lookup/config_write.h"
#include "lookup/form_names.h"
#include "lookup/query_stages.h"
#include "lookup/texts.h"
#include "text/codepage.h"

namespace brenvik::settings {
namespace {

// A name no player has: the try asks for its page, which a working site answers with its
// not-found page.
constexpr std::string_view kNobody = "试连用的不存在的玩家";

std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

SiteChoice ChooseWindowSite(const OriginOptions& options, const Environment& environment, const StartDemo& startDemo) {
  SiteChoice choice = ChooseConfiguredSite(options, environment);
  // An error, or a site the user configured, is returned unchanged; only a valid choice of the
  // sample site starts it.
  if (!choice.site || !choice.demo) return choice;
  const std::optional<std::string> origin = startDemo();
  if (!origin) return SiteChoice{std::nullopt, "the sample site could not start on 127.0.0.1", false, true};
  // SiteAt leaves statsOriginDefault false, so the started sample site brings no first-launch
  // note.
  choice.site = SiteAt(*origin, *origin);
  return choice;
}

void ShowSiteNote(Form& form, const Site& site, bool changed) {
  if (site.statsOriginDefault) {
    form.SetTextColour(names::kProfileLabel, layout::kRed);
    form.SetCaption(names::kProfileLabel, FirstLaunchNote());
  } else if (changed) {
    // Without a change the label keeps what it shows.
    form.SetCaption(names::kProfileLabel, Text());
  }
}

TryAnswer TrySite(const Text& statsOrigin, Downloads& downloads) {
  const Site site = SiteAt(statsOrigin, statsOrigin);
  const Text address =
      DetailPageAddress(site, Utf8ToAnsi(kNobody), Utf8ToAnsi(names::kServerEntries.front()));
  const FetchResult result = downloads.TakeResult(downloads.Start(address, {.kind = FetchKind::kPage}));
  const std::string status = std::to_string(result.status);
  // The status is checked before the failure: 400 or more is an HTTP error even when the download
  // failed. Only a failure with no status is refused. Anything else, a failed download with a
  // lower status included, counts as reachable.
  if (result.status >= 400) return {TryKind::kHttpError, "网站返回错误：HTTP " + status};
  if (result.Failed() && result.status == 0) {
    return {TryKind::kRefused, "无法连接：" + AnsiToUtf8(FailureWords(result))};
  }
  return {TryKind::kReachable, "可以连接：网站回答了（HTTP " + status + "）"};
}

Dialog::Dialog(View& view, std::optional<std::string> configPath, DownloadsFactory makeDownloads, PostToGuiThread post)
    : view_(view), path_(std::move(configPath)), makeDownloads_(std::move(makeDownloads)), post_(std::move(post)) {}

Dialog::~Dialog() {
  // cancel_ is set before the join so the worker's downloads can end early.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  liveness_->alive = false;  // what the worker posted finds the dialog gone
}

void Dialog::Open() {
  // Reset first, so a missing or unreadable file leaves the boxes empty and the demo box unticked.
  values_ = {};
  if (!path_) {
    view_.ShowNote("没有保存设置的地方（未设置 APPDATA 或 HOME）", kProblemColour);
  } else {
    const ConfigRead read = ReadConfig(*path_);
    if (!read.error.empty()) {
      view_.ShowNote("配置文件有错：" + read.error, kProblemColour);
    } else {
      values_.statsOrigin = read.file.statsOrigin.value_or("");
      values_.imageOrigin = read.file.imageOrigin.value_or("");
      values_.demo = read.demo;
      view_.ShowNote("", kPlainColour);
    }
  }
  view_.SetEditText(kStatsEdit, values_.statsOrigin);
  view_.SetEditText(kImageEdit, values_.imageOrigin);
  view_.SetChecked(kDemoCheck, values_.demo);
  // Run last, so the enabled controls match the box just set.
  OnDemoToggled();
}

void Dialog::OnDemoToggled() {
  const bool own = !view_.Checked(kDemoCheck);
  for (std::string_view control : {kStatsPrompt, kStatsEdit, kImagePrompt, kImageEdit})
    view_.SetEnabled(control, own);
  view_.SetEnabled(kTryButton, own && !trying_);
}

Values Dialog::Read() const {
  return {Trimmed(view_.EditText(kStatsEdit)), Trimmed(view_.EditText(kImageEdit)), view_.Checked(kDemoCheck)};
}

std::optional<Text> Dialog::Checked(std::string_view edit, std::string_view what) {
  const std::string typed = Trimmed(view_.EditText(edit));
  // An empty box stands for the default origin and passes with no note.
  if (typed.empty()) return DefaultOrigin();
  std::optional<Text> origin = ParseOrigin(typed);
  if (!origin) {
    view_.ShowNote(std::string(what) + "的地址不对：应为 http:// 或 https://、主机和可选的端口", kProblemColour);
  }
  return origin;
}

void Dialog::OnTry() {
  // The try's button is also disabled in both cases.
  if (trying_ || view_.Checked(kDemoCheck)) return;
  const std::optional<Text> origin = Checked(kStatsEdit, "战绩网站");
  if (!origin) return;
  trying_ = true;
  view_.SetEnabled(kTryButton, false);
  view_.ShowNote("正在试连 " + *origin + " …", kPlainColour);
  // A joinable std::thread must be joined before it is assigned again, or the program terminates.
  if (worker_.joinable()) worker_.join();  // the last try has posted and ended
  // The lambda copies the origin and the liveness pointer, so the Liveness outlives the Dialog for
  // as long as an answer is pending.
  worker_ = std::thread([this, origin = *origin, liveness = liveness_] {
    auto downloads = makeDownloads_(&cancel_);
    auto answer = std::make_shared<const TryAnswer>(TrySite(origin, *downloads));
    // The downloads end on the worker before the answer is posted.
    downloads.reset();
    post_([this, liveness, answer] {
      // Runs on the GUI thread; a dialog destroyed meanwhile has cleared alive.
      if (!liveness->alive) return;
      trying_ = false;
      view_.ShowNote(answer->text, answer->kind == TryKind::kReachable ? kGoodColour : kProblemColour);
      OnDemoToggled();
    });
  });
}

void Dialog::OnSave() {
  Values values = Read();
  if (values.demo) {
    // The origins' boxes are off: the file keeps the origins it had, for when the demo is
    // switched off again.
    values.statsOrigin = values_.statsOrigin;
    values.imageOrigin = values_.imageOrigin;
  } else if (!Checked(kStatsEdit, "战绩网站") || !Checked(kImageEdit, "图片服务器")) {
    return;
  }
  if (!path_) {
    view_.ShowNote("无法保存：没有保存设置的地方（未设置 APPDATA 或 HOME）", kProblemColour);
    return;
  }
  // An empty origin is passed as nothing, and the demo setting as "yes" or nothing.
  const auto setting = [](const std::string& value) {
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
  };
  // The file as it is now, in UTF-8 whatever it was saved in (a UTF-16 file is written back
  // as UTF-8 with its other lines kept); one that cannot be read is not overwritten.
  const ConfigText existing = ReadConfigText(*path_);
  if (!existing.error.empty()) {
    view_.ShowNote("无法保存：" + existing.error, kProblemColour);
    return;
  }
  const std::string contents =
      ChangedConfig(existing.utf8, {{kStatsOriginSetting, setting(values.statsOrigin)},
                                          {kImageOriginSetting, setting(values.imageOrigin)},
                                          {kDemoSetting, values.demo ? std::optional<std::string>("yes") : std::nullopt}});
  if (const std::string error = WriteFileAtomically(*path_, contents); !error.empty()) {
    view_.ShowNote("无法保存：" + error, kProblemColour);
    return;
  }
  // Updated only after the write succeeds, so Saved() matches the file.
  values_ = values;
  view_.Close(true);
}

// Nothing is written and values_ stays as it was.
void Dialog::OnCancel() { view_.Close(false); }

}  // namespace brenvik::settings
