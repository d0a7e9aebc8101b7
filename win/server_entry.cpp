#include "win/server_entry.h"

#include <string>

#include "lookup/form_layout.h"

namespace brenvik::win {

void DrawServerEntry(const DRAWITEMSTRUCT& item, int indent) {
  const HDC dc = item.hDC;
  const bool selected = (item.itemState & ODS_SELECTED) && !(item.itemState & ODS_COMBOBOXEDIT);
  const COLORREF back = (selected ? layout::kCyan : layout::kBlue) & 0x00FFFFFF;  // 0x00BBGGRR is a COLORREF
  const COLORREF fore = (selected ? layout::kBlue : layout::kCyan) & 0x00FFFFFF;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &item.rcItem, brush);
  DeleteObject(brush);
  if (item.itemID == static_cast<UINT>(-1)) return;
  const LRESULT length = SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0);
  if (length == CB_ERR) return;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  SetTextColor(dc, fore);
  SetBkMode(dc, TRANSPARENT);
  RECT area = item.rcItem;
  area.left += indent;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &item.rcItem);
}

}  // namespace brenvik::win
