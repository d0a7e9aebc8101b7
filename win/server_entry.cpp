/*
 * Draws and sizes the entries of an owner-drawn server combo box. DrawServerEntry paints one entry
 * for WM_DRAWITEM, reading the entry's text back from the combo box itself. ServerEntryHeight
 * measures a font's line height on the screen DC. FitServerList applies that height to the list
 * entries and to the closed field, then shrinks the field until the whole box is the requested
 * height.
 */
#include "win/server_entry.h"

#include <string>

#include "lookup/form_layout.h"

namespace brenvik::win {

void DrawServerEntry(const DRAWITEMSTRUCT& item, int indent) {
  const HDC dc = item.hDC;
  // The closed box's field (ODS_COMBOBOXEDIT) keeps the normal colours even while marked selected;
  // only entries in the opened list swap them.
  const bool selected = (item.itemState & ODS_SELECTED) && !(item.itemState & ODS_COMBOBOXEDIT);
  const COLORREF back = (selected ? layout::kCyan : layout::kBlue) & 0x00FFFFFF;  // 0x00BBGGRR is a COLORREF
  const COLORREF fore = (selected ? layout::kBlue : layout::kCyan) & 0x00FFFFFF;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &item.rcItem, brush);
  DeleteObject(brush);
  // An item ID of -1 means the list is empty or nothing is selected: only the background is
  // painted, so the field still shows blue.
  if (item.itemID == static_cast<UINT>(-1)) return;
  const LRESULT length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
  if (length == CB_ERR) return;
  // One extra character makes room for the terminating null that CB_GETLBTEXT writes; the resize
  // then drops it, so DrawTextW gets the exact length.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  SetTextColor(dc, fore);
  SetBkMode(dc, TRANSPARENT);
  RECT area = item.rcItem;
  area.left += indent;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
  // The focus rectangle covers the whole entry, not just the indented text, and is left out when
  // the system hides focus cues.
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &item.rcItem);
}

int ServerEntryHeight(HFONT font, int extra) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight + extra;
}

void FitServerList(HWND list, HFONT font, int extra, std::optional<int> closedHeight) {
  const int entry = ServerEntryHeight(font, extra);
  // Index 0 sets the height of every list entry of a fixed owner-drawn box; index -1 sets the
  // height of the closed field.
  SendMessageW(list, CB_SETITEMHEIGHT, 0, entry);
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), entry);
  if (!closedHeight) return;
  // The box's frame around the field is the system's: the field made shorter by what the box
  // is too tall, until it fits (a few rounds at most).
  for (int attempt = 0; attempt < 3; ++attempt) {
    const LRESULT field = SendMessageW(list, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    RECT box{};
    GetWindowRect(list, &box);
    // Example: closedHeight 24 and a box measuring 28 give an excess of 4, so a 20-pixel field
    // becomes 16; a box that is too short gives a negative excess, and the field grows instead.
    const int excess = (box.bottom - box.top) - *closedHeight;
    // The loop stops when the query fails, when the box fits exactly, or when the field would
    // shrink to nothing or less.
    if (field == CB_ERR || excess == 0 || field - excess <= 0) break;
    SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field - excess);
  }
}

}  // namespace brenvik::win
