/*
 * Builds the sample site's HTML from a fixed table of players held in a function-local static.
 * KnownPlayers lists the table's names. DetailPage looks a name up and writes a profile page, or a
 * not-found page that echoes the query when no entry matches. HeroListPage reuses DetailPage's
 * output for one fixed player and replaces its hero list with generated items named by
 * HeroListName. Server and player values from the query pass through Escape, while strings from
 * the table go into the page as they stand.
 */
#include "demo/pages.h"

#include <vector>

namespace brenvik::demo {
namespace {

// Query values echoed into a page are escaped: markup in a name must not become markup of the
// page (a name holding "<em>" would otherwise make a not-found page look found), and a "%"
// must not turn into an escape that the lookup decodes.
std::string Escape(const std::string& value) {
  // Builds a new string one character at a time. Every byte of a multi-byte UTF-8 character is
  // 0x80 or above, so none matches a case and each passes through unchanged. Example: "a<b%"
  // becomes "a&lt;b&#37;".
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '%': out += "&#37;"; break;
      default: out += c;
    }
  }
  return out;
}

// One row of a player's statistics table. Every field is preformatted text copied into its cell
// unchanged, so padding such as " 312:05 " reaches the page too.
struct Mode {
  const char* name;
  const char* games;
  const char* winRate;  // written with its "%" right before the closing tag, as the site does
  const char* wins;
  const char* losses;
  const char* time;
};

// One row of the recent-games table, written as picture, result, mode and time cells in that
// order.
struct Game {
  const char* heroPicture;  // under /pictures/
  const char* result;
  const char* mode;
  const char* when;
};

// Everything one page shows. The strings are literals, so the pointers stay valid for the
// program's life. modes always holds three rows, while heroes and games vary in length, down to
// one hero and two games.
struct Player {
  const char* name;
  const char* avatar;
  const char* level;
  const char* likes;
  const char* power;
  const char* title;
  std::vector<const char*> heroes;
  Mode modes[3];
  std::vector<Game> games;
};

// The table is built on the first call and kept until the program ends. C++ initialises a
// function-local static once even when several threads call at the same time, so server workers
// can share it. KnownPlayers reports names in the order written here.
const std::vector<Player>& Players() {
  static const std::vector<Player> players = {
      {"青石过客R2",
       "avatar-qingshi.jpg",
       "30",
       "128",
       "5821",
       "超凡大师",
       {"疾风剑客", "九尾妖狐", "寒冰射手"},
       {{"匹配赛", "1342", "52.3%", "702", "640", " 312:05 "},
        {"排位赛", "  486 ", "48.0%", "57", "429", "118:40"},
        {"大乱斗", "97", "60.8%", "59", "38", "21:15 "}},
       {{"hero-yasuo.jpg", "胜利", "匹配赛", "2026-12-10 21:14"},
        {"hero-ahri.gif", "失败", "排位赛", "2026-12-10 19:02"},
        {"hero-ashe.bmp", "胜利", "大乱斗", "2026-12-09 22:47"},
        {"hero-garen.ico", "胜利", "匹配赛", "2026-12-09 20:30"},
        {"hero-annie.pcx", "失败", "排位赛", "2026-12-08 23:58"}}},
      {"疾风之影",
       "avatar-jifeng.gif",
       "30",
       "2046",
       "7730",
       "最强王者",
       {"影流之主", "疾风剑客"},
       {{"匹配赛", "802", "57.1%", "458", "344", "201:37"},
        {"排位赛", "1205", "61.4%", "740", "465", "388:12"},
        {"大乱斗", "44", "50.0%", "22", "22", "9:50"}},
       {{"hero-ahri.gif", "胜利", "排位赛", "2026-12-11 01:20"},
        {"hero-yasuo.jpg", "胜利", "排位赛", "2026-12-11 00:41"},
        {"hero-garen.ico", "胜利", "排位赛", "2026-12-10 23:55"},
        {"hero-annie.pcx", "失败", "排位赛", "2026-12-10 23:02"},
        {"hero-ashe.bmp", "胜利", "匹配赛", "2026-12-10 22:10"}}},
      {"新来的小兵",
       "avatar-xiaobing.bmp",
       "8",
       "3",
       "412",
       "英勇黄铜",
       {"寒冰射手"},
       {{"匹配赛", "21", "42.9%", "9", "12", "7:31"},
        {"排位赛", "0", "0.0%", "0", "0", "0:00"},
        {"大乱斗", "3", "33.3%", "1", "2", "1:02"}},
       {{"hero-ashe.bmp", "失败", "匹配赛", "2026-12-11 08:12"},
        {"hero-annie.pcx", "胜利", "匹配赛", "2026-12-11 07:40"}}},

      // A whole game: two teams of five, for the team view's demo lobby.
      // Blue side.
      {"北境之风",
       "avatar-beijing.jpg",
       "30",
       "356",
       "6120",
       "璀璨钻石",
       {"德玛西亚之力", "牛头酋长", "琴瑟仙女"},
       {{"匹配赛", "918", "50.4%", "463", "455", "220:48"},
        {"排位赛", "644", "53.3%", "343", "301", "190:05"},
        {"大乱斗", "120", "47.5%", "57", "63", "30:12"}},
       {{"hero-garen.ico", "胜利", "排位赛", "2026-12-11 20:41"},
        {"hero-garen.ico", "胜利", "排位赛", "2026-12-11 19:58"},
        {"hero-ashe.bmp", "失败", "排位赛", "2026-12-11 19:10"},
        {"hero-garen.ico", "胜利", "匹配赛", "2026-12-10 22:30"},
        {"hero-annie.pcx", "失败", "大乱斗", "2026-12-10 21:47"}}},
      {"月下无限连",
       "avatar-yuexia.bmp",
       "30",
       "5120",
       "9015",
       "最强王者",
       {"疾风剑客", "影流之主", "无双剑姬"},
       {{"匹配赛", "411", "63.0%", "259", "152", "96:20"},
        {"排位赛", "2890", "64.2%", "1855", "1035", "901:44"},
        {"大乱斗", "15", "46.7%", "7", "8", "3:40"}},
       {{"hero-yasuo.jpg", "胜利", "排位赛", "2026-12-11 23:02"},
        {"hero-yasuo.jpg", "胜利", "排位赛", "2026-12-11 22:25"},
        {"hero-ahri.gif", "胜利", "排位赛", "2026-12-11 21:49"},
        {"hero-yasuo.jpg", "胜利", "排位赛", "2026-12-11 21:08"},
        {"hero-yasuo.jpg", "失败", "排位赛", "2026-12-11 20:31"}}},
      {"提莫队长正在待命",
       "avatar-timo.jpg",
       "27",
       "41",
       "2380",
       "荣耀黄金",
       {"迅捷斥候", "麦林炮手"},
       {{"匹配赛", "603", "49.1%", "296", "307", "150:09"},
        {"排位赛", "88", "45.5%", "40", "48", "26:51"},
        {"大乱斗", "210", "51.9%", "109", "101", "52:33"}},
       {{"hero-annie.pcx", "失败", "匹配赛", "2026-12-11 18:20"},
        {"hero-annie.pcx", "失败", "匹配赛", "2026-12-11 17:44"},
        {"hero-ashe.bmp", "胜利", "大乱斗", "2026-12-11 17:12"},
        {"hero-annie.pcx", "失败", "匹配赛", "2026-12-10 20:03"},
        {"hero-ahri.gif", "胜利", "大乱斗", "2026-12-10 19:35"}}},
      {"初来乍到",
       "avatar-chulai.bmp",
       "3",
       "0",
       "96",
       "坚韧黑铁",
       {"黑暗之女"},
       {{"匹配赛", "4", "25.0%", "1", "3", "1:52"},
        {"排位赛", "0", "0.0%", "0", "0", "0:00"},
        {"大乱斗", "1", "100.0%", "1", "0", "0:21"}},
       {{"hero-annie.pcx", "失败", "匹配赛", "2026-12-11 16:05"},
        {"hero-annie.pcx", "胜利", "大乱斗", "2026-12-11 15:40"},
        {"hero-annie.pcx", "失败", "匹配赛", "2026-12-11 15:02"}}},
      {"只玩大乱斗",
       "avatar-luandou.jpg",
       "30",
       "77",
       "3305",
       "不屈白银",
       {"寒冰射手", "九尾妖狐", "黑暗之女"},
       {{"匹配赛", "35", "54.3%", "19", "16", "8:40"},
        {"排位赛", "0", "0.0%", "0", "0", "0:00"},
        {"大乱斗", "2204", "52.6%", "1159", "1045", "470:18"}},
       {{"hero-ashe.bmp", "胜利", "大乱斗", "2026-12-11 23:40"},
        {"hero-ahri.gif", "失败", "大乱斗", "2026-12-11 23:19"},
        {"hero-garen.ico", "胜利", "大乱斗", "2026-12-11 22:58"},
        {"hero-annie.pcx", "胜利", "大乱斗", "2026-12-11 22:36"},
        {"hero-yasuo.jpg", "失败", "大乱斗", "2026-12-11 22:15"}}},
      // Red side.
      {"暗夜·猎手",
       "avatar-anye.bmp",
       "30",
       "612",
       "7010",
       "傲世宗师",
       {"暗夜猎手", "寒冰射手"},
       {{"匹配赛", "530", "55.8%", "296", "234", "131:02"},
        {"排位赛", "1480", "56.9%", "842", "638", "455:37"},
        {"大乱斗", "61", "55.7%", "34", "27", "14:10"}},
       {{"hero-ashe.bmp", "胜利", "排位赛", "2026-12-11 22:48"},
        {"hero-ashe.bmp", "失败", "排位赛", "2026-12-11 22:10"},
        {"hero-ashe.bmp", "胜利", "排位赛", "2026-12-11 21:33"},
        {"hero-ahri.gif", "失败", "排位赛", "2026-12-11 20:52"},
        {"hero-ashe.bmp", "胜利", "排位赛", "2026-12-11 20:14"}}},
      {"一个名字非常非常长的召唤师",
       "avatar-changming.jpg",
       "30",
       "205",
       "4470",
       "华贵铂金",
       {"蒸汽机器人", "琴瑟仙女", "牛头酋长"},
       {{"匹配赛", "1120", "51.2%", "573", "547", "280:44"},
        {"排位赛", "350", "50.3%", "176", "174", "104:27"},
        {"大乱斗", "301", "49.8%", "150", "151", "70:05"}},
       {{"hero-garen.ico", "失败", "排位赛", "2026-12-11 21:20"},
        {"hero-ahri.gif", "胜利", "排位赛", "2026-12-11 20:41"},
        {"hero-garen.ico", "失败", "匹配赛", "2026-12-11 19:55"},
        {"hero-ashe.bmp", "胜利", "匹配赛", "2026-12-11 19:15"},
        {"hero-garen.ico", "胜利", "匹配赛", "2026-12-10 23:40"}}},
      {"峡谷清道夫",
       "avatar-xiagu.bmp",
       "30",
       "1388",
       "8260",
       "超凡大师",
       {"盲僧", "疾风剑客", "影流之主"},
       {{"匹配赛", "760", "58.9%", "448", "312", "180:30"},
        {"排位赛", "2105", "59.4%", "1250", "855", "640:12"},
        {"大乱斗", "88", "53.4%", "47", "41", "20:19"}},
       {{"hero-yasuo.jpg", "胜利", "排位赛", "2026-12-11 23:30"},
        {"hero-garen.ico", "胜利", "排位赛", "2026-12-11 22:51"},
        {"hero-yasuo.jpg", "胜利", "排位赛", "2026-12-11 22:12"},
        {"hero-yasuo.jpg", "失败", "排位赛", "2026-12-11 21:35"},
        {"hero-ahri.gif", "胜利", "排位赛", "2026-12-11 20:58"}}},
      {"小鱼人的春天",
       "avatar-xiaoyu.jpg",
       "18",
       "9",
       "1150",
       "英勇黄铜",
       {"九尾妖狐", "黑暗之女"},
       {{"匹配赛", "142", "47.2%", "67", "75", "35:08"},
        {"排位赛", "12", "41.7%", "5", "7", "3:55"},
        {"大乱斗", "40", "57.5%", "23", "17", "9:41"}},
       {{"hero-ahri.gif", "失败", "匹配赛", "2026-12-11 19:40"},
        {"hero-ahri.gif", "胜利", "匹配赛", "2026-12-11 19:02"},
        {"hero-annie.pcx", "失败", "排位赛", "2026-12-10 21:30"},
        {"hero-ahri.gif", "失败", "匹配赛", "2026-12-10 20:48"}}},
      {"NeverGiveUpAdc2026",
       "avatar-never.bmp",
       "30",
       "64",
       "5240",
       "璀璨钻石",
       {"寒冰射手", "暗夜猎手", "麦林炮手"},
       {{"匹配赛", "702", "52.0%", "365", "337", "170:56"},
        {"排位赛", "930", "52.9%", "492", "438", "280:03"},
        {"大乱斗", "155", "48.4%", "75", "80", "37:29"}},
       {{"hero-ashe.bmp", "胜利", "排位赛", "2026-12-11 22:05"},
        {"hero-ashe.bmp", "胜利", "排位赛", "2026-12-11 21:27"},
        {"hero-annie.pcx", "失败", "排位赛", "2026-12-11 20:50"},
        {"hero-ashe.bmp", "失败", "排位赛", "2026-12-11 20:12"},
        {"hero-ashe.bmp", "胜利", "匹配赛", "2026-12-10 22:44"}}},
  };
  return players;
}

// Both values come straight from the query, so both go through Escape. The page carries only the
// notice, none of the profile's blocks.
std::string NotFoundPage(const std::string& server, const std::string& player) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>召唤师查询</title></head><body>\n"
         "<div class=\"notice\">在" + Escape(server) + "没有找到召唤师「" + Escape(player) + "」。</div>\n</body></html>\n";
}

}  // namespace

// Copies the names in table order: the three single players first, then the ten of the lobby's
// game.
std::vector<std::string> KnownPlayers() {
  std::vector<std::string> names;
  for (const Player& p : Players()) names.emplace_back(p.name);
  return names;
}

// Fixed text that mixes line shapes: bracketed times with a join notice, a bare line of three
// names separated by full-width commas, unbracketed times with a notice, and an English notice. It
// names every player in the table after the first three.
std::string DemoLobby() {
  return "[21:03] 北境之风 加入了队伍聊天\n"
         "[21:03] 月下无限连 加入了队伍聊天\n"
         "[21:04] 提莫队长正在待命 加入了队伍聊天\n"
         "[21:04] 初来乍到 加入了队伍聊天\n"
         "[21:05] 只玩大乱斗 加入了队伍聊天\n"
         "暗夜·猎手，一个名字非常非常长的召唤师，峡谷清道夫\n"
         "21:06 小鱼人的春天 进入了房间\n"
         "21:06 NeverGiveUpAdc2026 joined the lobby\n";
}

std::string DetailPage(const std::string& server, const std::string& player, const std::string& origin) {
  // Scans the whole table without stopping, so if two entries shared a name the later one would
  // win. The comparison is byte for byte on the UTF-8, with no trimming or case folding.
  const Player* found = nullptr;
  for (const Player& p : Players()) {
    if (player == p.name) found = &p;
  }
  if (found == nullptr) return NotFoundPage(server, player);
  const Player& p = *found;
  const std::string pictures = origin + "/pictures/";
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + std::string(p.name) +
                     " - 召唤师详情</title></head><body>\n<div class=\"profile\">\n";
  page += "  <div class=\"avatar\"><a href=\"/player?name=" + std::string(p.name) + "\"><img src=\"" + pictures +
          p.avatar + "\" /></a></div>\n";
  // Only the server name is escaped here, because every other value on the page comes from the
  // table.
  page += "  <div class=\"name\">" + std::string(p.name) + " <small>" + Escape(server) + "</small></div>\n";
  page += "  <div class=\"level\">等级 <em>" + std::string(p.level) + "</em></div>\n";
  page += "  <div class=\"likes\">被赞" + std::string(p.likes) + "次</div>\n";
  page += "  <div class=\"power\"><p><em><span title='" + std::string(p.title) + "'>" + p.power +
          "</span></em></p></div>\n</div>\n";
  page += "<ul class=\"heroes\">\n";
  // Each hero becomes an empty link whose title attribute holds the name; every link shares the
  // same href. HeroListPage writes items in the same shape, so a change here should be made there
  // too.
  for (const char* hero : p.heroes) {
    page += "  <li><a href=\"/matches?hero=%E8%8B%B1%E9%9B%84\" class=\"hero\" alt=\"点击查看相关比赛\"  title=\"" +
            std::string(hero) + "\"></a></li>\n";
  }
  page += "</ul>\n<table class=\"stats\">\n  <tr><th>模式</th><th>总场次</th><th>胜率</th><th>胜场</th>"
          "<th>负场</th><th>时间</th></tr>\n";
  // Exactly three rows, one per mode, with cells copied verbatim, including the "%" of winRate.
  for (const Mode& m : p.modes) {
    page += std::string("  <tr><td>") + m.name + "</td><td>" + m.games + "</td><td>" + m.winRate + "</td><td>" +
            m.wins + "</td><td>" + m.losses + "</td><td>" + m.time + "</td></tr>\n";
  }
  // The points and ranking cells hold the same constants for every player; only the tier text
  // varies.
  page += "</table>\n<table class=\"rank\">\n  <tr><td>段位</td><td>" + std::string(p.title) +
          "</td><td>胜点</td><td>75</td><td>排名</td><td>12044</td></tr>\n</table>\n";
  page += "<table class=\"recent\">\n";
  for (const Game& g : p.games) {
    page += "  <tr><td><img src=\"" + pictures + g.heroPicture + "\" /></td><td>" + g.result +
            "</td><td><span class=\"mode\">" + g.mode + "</span></td><td>" + g.when + "</td></tr>\n";
  }
  page += "</table>\n</body></html>\n";
  return page;
}

// Cycles through five names and appends the index, so a base name repeats every five entries but
// the number keeps each name distinct. For example, i = 7 gives kNames[2] followed by "7". i must
// be non-negative for the modulo to select an entry.
std::string HeroListName(int i) {
  static constexpr const char* kNames[] = {"疾风剑豪", "九尾妖狐", "寒冰射手", "德玛西亚之力", "暗夜猎手"};
  return std::string(kNames[i % 5]) + std::to_string(i);
}

// Starting from a real DetailPage keeps everything outside the list identical to a found player's
// page.
std::string HeroListPage(int heroes, const std::string& origin) {
  std::string page = DetailPage("艾欧尼亚", "青石过客R2", origin);
  const std::string open = "<ul class=\"heroes\">\n";
  // from points just past the list's opening tag, and to points at the next "</ul>". The replace
  // therefore swaps only the items and keeps both tags. This depends on the hero list's opening
  // tag being the first match on the page.
  const std::size_t from = page.find(open) + open.size();
  const std::size_t to = page.find("</ul>", from);
  std::string list;
  // A value of 0 or less leaves the list empty. A value of 3 gives three items, as DetailPage
  // does, but named by HeroListName instead of the player's own heroes.
  for (int i = 0; i < heroes; ++i) {
    list += "  <li><a href=\"/matches?hero=%E8%8B%B1%E9%9B%84\" class=\"hero\" alt=\"点击查看相关比赛\"  title=\"" +
            HeroListName(i) + "\"></a></li>\n";
  }
  return page.replace(from, to - from, list);
}

}  // namespace brenvik::demo
