// The summoner names in text pasted from the game client's lobby or chat, for the team view
// of both windows and for brenvik-lookup's lobby mode. UTF-8 in, names out, a small scanner
// of its own (linear in the text, whatever its size). Pure; any thread.
//
// Lines end at LF, CR LF or a lone CR. Each line:
//   1. loses its surrounding blanks (space, tab, U+3000 full-width space, U+00A0, U+200B,
//      U+FEFF; a UTF-8 byte-order mark at the start of the text among them);
//   2. loses a leading time stamp: H:MM or HH:MM, seconds optional, ":" or the full-width
//      "：", either in brackets ("[21:03]", "【21:03】", no blank needed after them) or bare
//      ("21:03 " with a blank after it, or the whole line);
//   3. is cut into names at "，" "," "、" ";" "；" (only these code points: look-alikes
//      such as "﹐" U+FE50, "､" U+FF64 or ";" U+037E stay inside the name);
//   4. each piece loses its blanks, then a trailing join notice (加入了队伍聊天, 进入了房间,
//      加入了房间, "joined the lobby" in any case of ASCII) with an optional final "。" "."
//      "!" or "！", then its blanks again; a piece left empty is no name.
// A name that comes again (the same bytes) is dropped. Only the first kMaxLobbyNames names
// are kept; the further distinct ones are counted. Bytes that begin no UTF-8 character stay
// where they are, so that the name check says what is wrong with such a name.
//
// Example: "[21:03] 青石过客R2 加入了队伍聊天\n疾风之影，新来的小兵" gives 青石过客R2, 疾风之影,
// 新来的小兵.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/name_check.h"
#include "lookup/site.h"
#include "text/text.h"

namespace brenvik {

// The most names one team query looks up.
inline constexpr std::size_t kMaxLobbyNames = 10;

struct LobbyNames {
  std::vector<std::string> names;  // UTF-8, in the order of the text, at most kMaxLobbyNames
  std::size_t leftOut = 0;         // distinct names after the first kMaxLobbyNames
};

[[nodiscard]] LobbyNames ExtractLobbyNames(std::string_view pasted);

// One extracted name and, when it may not be sent, why (CheckName, as the main window checks
// its name box).
struct CheckedLobbyName {
  std::string name;
  std::optional<NameProblem> problem;
};
struct CheckedLobbyNames {
  std::vector<CheckedLobbyName> names;
  std::size_t leftOut = 0;
};

// ExtractLobbyNames, each name then checked for `serverEntry` (GBK) of `site`.
[[nodiscard]] CheckedLobbyNames ReadLobbyNames(std::string_view pasted, const Site& site, const Text& serverEntry);

}  // namespace brenvik
