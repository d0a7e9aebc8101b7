// The control properties through which the lookup reads and writes the window. Controls are
// addressed by the form's names in UTF-8 ("编辑框1", "标签3", "图片框1" ...); values are GBK
// Text or picture Bytes. Writes never fail; a name the form does not have is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <string>

#include "text/codepage.h"
#include "text/text.h"

namespace brenvik {

// The most GBK bytes an edit box's text or a label's caption holds in a window: a longer text
// is cut to its first kMaxControlText bytes where it enters the control (edit texts read back
// so). 1 MiB is about 80,000 hero names, some hundred times what the largest label can show,
// and keeps every write of a caption or an edit text (converted, laid out, drawn) within
// about 50 ms, however large a page within the download cap makes it.
inline constexpr std::size_t kMaxControlText = std::size_t{1} << 20;

// How many of `text`'s first bytes fit in `max` without splitting a two-byte character.
[[nodiscard]] inline std::size_t FittingTextBytes(const Text& text, std::size_t max = kMaxControlText) {
  if (text.size() <= max) return text.size();
  std::size_t at = 0;
  while (at < max) {
    const std::size_t step = static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
    if (at + step > max) break;
    at += step;
  }
  return at;
}

class Form {
 public:
  virtual ~Form() = default;
  // The whole current text of an edit box.
  virtual Text EditText(std::string_view edit) const = 0;
  // The same in UTF-8, before anything is lost to GBK: a window whose boxes hold Unicode
  // gives it as typed, so that a character GBK lacks can be named instead of sent as "?".
  virtual std::string EditTextUtf8(std::string_view edit) const { return AnsiToUtf8(EditText(edit)); }
  // Replaces the whole text of an edit box.
  virtual void SetEditText(std::string_view edit, const Text& text) = 0;
  // Caret to the end, `text` inserted there.
  virtual void EditAppendText(std::string_view edit, const Text& text) = 0;
  virtual void SetCaption(std::string_view label, const Text& caption) = 0;
  // 0x00BBGGRR, red in the low byte.
  virtual void SetTextColour(std::string_view label, std::uint32_t colour) = 0;
  // 0-based index of the selected entry, -1 when none is selected.
  virtual int ComboSelection(std::string_view combo) const = 0;
  // The text of entry `index`; the empty text when `index` is outside the list.
  virtual Text ComboItemText(std::string_view combo, int index) const = 0;
  // Exactly the bytes last written to the box, whether or not they could be shown.
  virtual Bytes Picture(std::string_view box) const = 0;
  virtual void SetPicture(std::string_view box, const Bytes& bytes) = 0;
};

}  // namespace brenvik
