// The window as data: its title and outer size, the three fonts, every control with its place,
// initial content and look, the stacking and tab orders. Every front end builds its window by
// reading this table, so no name, rectangle, colour or caption is spelled anywhere else.
// Toolkit-free and constexpr; texts are UTF-8 (the front end converts them as it shows them).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "lookup/form_names.h"

namespace brenvik::layout {

inline constexpr std::string_view kTitle = "Brenvik by:Torvane";
// The outer size the window is made for, frame included; it starts centred on the screen.
inline constexpr int kOuterWidth = 541;
inline constexpr int kOuterHeight = 382;
// The author's web page, opened by a left-button press on the link icon.
inline constexpr std::string_view kAuthorPage = "http://brenvik.github.io/";

// Colour values are 0x00BBGGRR (red in the low byte); as a background, kButtonFace stands for
// the system's button-face colour.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }
inline constexpr std::uint32_t kButtonFace = 0xFF000000;
inline constexpr std::uint32_t kBlack = Rgb(0, 0, 0);
inline constexpr std::uint32_t kWhite = Rgb(255, 255, 255);
inline constexpr std::uint32_t kRed = Rgb(255, 0, 0);
inline constexpr std::uint32_t kDarkRed = Rgb(128, 0, 0);
inline constexpr std::uint32_t kBlue = Rgb(0, 96, 192);
inline constexpr std::uint32_t kCyan = Rgb(0, 255, 255);
inline constexpr std::uint32_t kOrange = Rgb(255, 128, 0);
inline constexpr std::uint32_t kPurple = Rgb(128, 0, 128);

// A face the form asks for and the installed faces that stand in for it, the first found
// winning: on Linux through fontconfig, on Windows where the face itself is missing.
struct FontFace {
  std::string_view face;
  std::array<std::string_view, 2> linuxSubstitutes;
  std::array<std::string_view, 2> windowsSubstitutes;
};
inline constexpr FontFace kKai = {"楷体_GB2312", {"AR PL KaitiM GB", "AR PL UKai CN"}, {"楷体", "KaiTi"}};
inline constexpr FontFace kHei = {"黑体", {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}, {"SimHei", "Microsoft YaHei"}};

// The fonts of the form, by what they are used for; every other control has the platform's
// default GUI font.
enum class FontUse {
  Default,
  Prompt,      // the two prompts and the query button: Kai, 12 px, bold
  Result,      // the information group's caption, the profile and the statistics: Kai, 14 px, bold
  ServerList,  // the server list: Hei, 12 px, normal
};
struct FontSpec {
  const FontFace* face;
  int pixelHeight;  // character height (a logical font's negative height)
  int weight;       // 400 normal, 700 bold
};
constexpr FontSpec Font(FontUse use) {
  switch (use) {
    case FontUse::Prompt: return {&kKai, 12, 700};
    case FontUse::Result: return {&kKai, 14, 700};
    case FontUse::ServerList: return {&kHei, 12, 400};
    case FontUse::Default: break;
  }
  return {nullptr, 0, 0};
}

enum class ControlKind { Label, EditBox, DropDownList, PushButton, PictureBox, GroupBox };

// Flags of a control; what a kind does not use is not set.
enum ControlFlag : unsigned {
  kNone = 0,
  kWordWrap = 1u << 0,       // label: wraps its caption
  kStretch = 1u << 1,        // picture box: the picture stretched to the box (else natural size, top-left)
  kHidden = 1u << 2,         // never shown
  kTabStop = 1u << 3,        // takes the focus
  kDefaultButton = 1u << 4,  // Enter clicks it
  kSunkenBorder = 1u << 5,   // edit box: sunken border (else a plain one-pixel border)
  kOpensAuthorPage = 1u << 6,  // picture box: holds the link icon; a left-button press opens kAuthorPage
};

struct Rect {
  int left, top, width, height;
};

struct Control {
  std::string_view name;
  ControlKind kind;
  std::string_view parent;   // "" for the window, else a group box's name
  Rect place;                // in the parent's client area
  std::string_view content;  // caption or text at start (UTF-8); the list's entries are kServerEntries
  FontUse font;
  std::uint32_t textColour;
  std::uint32_t background;
  unsigned flags;
};

// The server list's opened list reaches this far below the top edge of the box, box and list
// together; its entries are one pixel taller than the platform's.
inline constexpr int kServerListReach = 160;
inline constexpr int kServerItemExtraHeight = 1;

// Names of the controls the lookup does not address.
inline constexpr std::string_view kNamePrompt = "标签1";
inline constexpr std::string_view kServerPrompt = "标签2";
inline constexpr std::string_view kInfoGroup = "分组框1";
inline constexpr std::string_view kGamesGroup = "分组框2";

namespace detail {

using K = ControlKind;
using F = FontUse;
constexpr Control PlainLabel(std::string_view name, std::string_view parent, Rect place) {
  return {name, K::Label, parent, place, "", F::Default, kBlack, kButtonFace, kNone};
}
constexpr Control IconBox(std::string_view name, Rect place) {
  return {name, K::PictureBox, kGamesGroup, place, "", F::Default, kBlack, kButtonFace, kNone};
}

}  // namespace detail

// In creation order: a group box before its children.
inline constexpr std::array<Control, 24> kControls = [] {
  using namespace names;
  using detail::F;
  using detail::K;
  using detail::PlainLabel;
  using detail::IconBox;
  return std::array<Control, 24>{{
      {kNamePrompt, K::Label, "", {8, 8, 72, 24}, "召唤师名称：", F::Prompt, kRed, kButtonFace, kNone},
      {kNameBox, K::EditBox, "", {80, 8, 152, 24}, "青石过客R2", F::Default, kBlack, kWhite, kTabStop},
      {kServerPrompt, K::Label, "", {248, 8, 64, 24}, "所在大区：", F::Prompt, kBlue, kButtonFace, kNone},
      {kServerList, K::DropDownList, "", {316, 11, 132, 20}, "", F::ServerList, kCyan, kBlue, kTabStop},
      {kQueryButton, K::PushButton, "", {456, 8, 56, 24}, "查询", F::Prompt, kBlack, kButtonFace,
       kTabStop | kDefaultButton},
      {kLinkIcon, K::PictureBox, "", {512, 48, 24, 24}, "", F::Default, kBlack, kButtonFace, kStretch | kOpensAuthorPage},
      PlainLabel(kResultLabels[0], "", {392, 136, 168, 24}),
      PlainLabel(kResultLabels[1], "", {392, 176, 168, 24}),
      PlainLabel(kResultLabels[2], "", {392, 216, 168, 24}),
      PlainLabel(kResultLabels[3], "", {392, 256, 168, 24}),
      PlainLabel(kResultLabels[4], "", {392, 296, 168, 24}),
      {kInfoGroup, K::GroupBox, "", {7, 40, 505, 312}, "查询信息", F::Result, kOrange, kButtonFace, kNone},
      {kAvatarBox, K::PictureBox, kInfoGroup, {10, 17, 60, 60}, "", F::Default, kBlack, kButtonFace, kStretch},
      {kProfileLabel, K::Label, kInfoGroup, {81, 8, 416, 80}, "", F::Result, kDarkRed, kButtonFace, kWordWrap},
      {kGamesGroup, K::GroupBox, kInfoGroup, {345, 80, 187, 200}, "     最近战绩查询", F::Default, kBlack,
       kButtonFace, kNone},
      IconBox(kIconBoxes[0], {0, 16, 24, 24}),
      IconBox(kIconBoxes[1], {0, 54, 24, 24}),
      IconBox(kIconBoxes[2], {0, 96, 24, 24}),
      IconBox(kIconBoxes[3], {0, 136, 24, 24}),
      IconBox(kIconBoxes[4], {0, 176, 24, 24}),
      {kStatisticsLabel, K::Label, kInfoGroup, {7, 97, 354, 179}, "", F::Result, kPurple, kButtonFace, kWordWrap},
      PlainLabel(kTitleLabel, kInfoGroup, {331, 288, 200, 16}),
      PlainLabel(kStatusLabel, kInfoGroup, {1, 288, 248, 24}),
      {kHeroCollector, K::EditBox, kInfoGroup, {1, 312, 16, 24}, "", F::Default, kBlack, kWhite,
       kHidden | kTabStop | kSunkenBorder},
  }};
}();

// Among siblings, the first listed lies on top.
inline constexpr std::array<std::string_view, 12> kWindowStacking = {
    names::kLinkIcon,        names::kResultLabels[0], names::kResultLabels[4], names::kResultLabels[3],
    names::kResultLabels[2], names::kResultLabels[1], names::kServerList,      names::kQueryButton,
    kServerPrompt,           kNamePrompt,             kInfoGroup,              names::kNameBox};
inline constexpr std::array<std::string_view, 7> kInfoGroupStacking = {
    names::kStatusLabel, kGamesGroup, names::kStatisticsLabel, names::kHeroCollector,
    names::kTitleLabel,  names::kProfileLabel, names::kAvatarBox};

// Tab moves through these, after the last to the first again; hidden controls are skipped.
inline constexpr std::array<std::string_view, 3> kTabOrder = {names::kNameBox, names::kQueryButton,
                                                             names::kServerList};

// For screen readers. A prompt that names the control beside it (its buddy), so that the
// control is read with the prompt's caption as its name.
struct Buddy {
  std::string_view label;
  std::string_view control;
};
inline constexpr std::array<Buddy, 2> kBuddies = {{{kNamePrompt, names::kNameBox}, {kServerPrompt, names::kServerList}}};

// The name, and where it helps a description, of the controls that show no text of their own.
struct AccessibleText {
  std::string_view control;
  std::string_view name;
  std::string_view description;  // "" for none
};
inline constexpr std::array<AccessibleText, 7> kAccessibleTexts = {{
    {names::kAvatarBox, "头像", ""},
    {names::kIconBoxes[0], "第1场英雄", ""},
    {names::kIconBoxes[1], "第2场英雄", ""},
    {names::kIconBoxes[2], "第3场英雄", ""},
    {names::kIconBoxes[3], "第4场英雄", ""},
    {names::kIconBoxes[4], "第5场英雄", ""},
    {names::kLinkIcon, "作者主页", "在浏览器中打开作者主页 http://brenvik.github.io/"},
}};
static_assert(kAccessibleTexts[6].description.ends_with(kAuthorPage), "the link says where it goes");

// The order a screen reader goes through the window and its groups, each list the children
// of one container: each prompt before what it names, the avatar before the profile, each
// game's hero before its result line. The game lines are children of the window on screen
// (they lie over the groups) but are read as the games group's, beside their heroes. The
// stacking above decides only what covers what, and a front end whose accessibility follows
// its stacking or its window tree reorders for this. The hidden hero collector is in none.
inline constexpr std::array<std::string_view, 7> kWindowReadingOrder = {
    kNamePrompt, names::kNameBox, kServerPrompt, names::kServerList, names::kQueryButton, names::kLinkIcon, kInfoGroup};
inline constexpr std::array<std::string_view, 6> kInfoGroupReadingOrder = {
    names::kAvatarBox, names::kProfileLabel, names::kStatisticsLabel, kGamesGroup, names::kStatusLabel,
    names::kTitleLabel};
inline constexpr std::array<std::string_view, 10> kGamesGroupReadingOrder = {
    names::kIconBoxes[0], names::kResultLabels[0], names::kIconBoxes[1], names::kResultLabels[1],
    names::kIconBoxes[2], names::kResultLabels[2], names::kIconBoxes[3], names::kResultLabels[3],
    names::kIconBoxes[4], names::kResultLabels[4]};

// A control whose description is what another one shows: each game's hero is described by its
// result line, once a query has written it.
struct DescribedBy {
  std::string_view control;
  std::string_view by;
};
inline constexpr std::array<DescribedBy, 5> kDescribedBy = {{{names::kIconBoxes[0], names::kResultLabels[0]},
                                                             {names::kIconBoxes[1], names::kResultLabels[1]},
                                                             {names::kIconBoxes[2], names::kResultLabels[2]},
                                                             {names::kIconBoxes[3], names::kResultLabels[3]},
                                                             {names::kIconBoxes[4], names::kResultLabels[4]}}};

// The control named `name`, if the form has one.
constexpr std::optional<Control> FindControl(std::string_view name) {
  for (const Control& control : kControls)
    if (control.name == name) return control;
  return std::nullopt;
}

}  // namespace brenvik::layout
