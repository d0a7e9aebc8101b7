// How much of a label's caption a label can show, toolkit-free: where the caption's own line
// breaks fall, and how many characters of it a label of a given size could show at all, so
// that every front end's label measures and draws that much and never the whole caption (a
// caption holds up to kMaxControlText bytes; a label shows a few hundred characters).
//
// Threads: any; nothing here keeps state.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace brenvik::caption {

// Calls `line(from, length)` for each paragraph of `caption`, the text between its line
// breaks: CR LF, a lone CR and a lone LF each end one. Stops when `line` returns false.
// Example: "a\r\nb\rc\n" gives (0, 1), (3, 1), (5, 1), (7, 0).
template <typename Char, typename Line>
void ForEachParagraph(std::basic_string_view<Char> caption, Line line) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const Char c = caption[i];
    if (c != Char('\r') && c != Char('\n')) continue;
    if (!line(from, i - from)) return;
    if (c == Char('\r') && i + 1 < caption.size() && caption[i + 1] == Char('\n')) ++i;
    from = i + 1;
  }
  line(from, caption.size() - from);
}

// The most characters one line `width` pixels wide can show: a character is at least a
// pixel wide, and one more may start at the right edge.
[[nodiscard]] constexpr std::size_t LineChars(int width) {
  return static_cast<std::size_t>(std::max(width, 0)) + 1;
}

// The most characters of a paragraph a word-wrapped label can show when the paragraph's
// first line starts `top` pixels down a label `width` x `height` with lines `lineHeight`
// pixels high: every line left below `top`, each of LineChars(width). A word wider than the
// whole label is the one case where this cuts off text that would show.
[[nodiscard]] constexpr std::size_t ParagraphChars(int width, int height, int top, int lineHeight) {
  if (top >= height) return 0;
  const int lines = (height - top) / std::max(lineHeight, 1) + 1;
  return static_cast<std::size_t>(lines) * LineChars(width);
}

}  // namespace brenvik::caption
