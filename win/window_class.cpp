#include "win/window_class.h"

namespace brenvik::win {

bool RegisterTopLevelClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, ClassIcon icon) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = procedure;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = name;
  if (icon == ClassIcon::kProgram) {
    cls.hIcon = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0));
    cls.hIconSm = static_cast<HICON>(LoadImageW(instance, L"DEFAULT_ICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
  }
  return RegisterClassExW(&cls) != 0;
}

bool KeepFocusOverActivation(HWND window, WPARAM wParam, HWND& remembered) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    if (HWND focus = GetFocus(); focus && IsChild(window, focus)) remembered = focus;
    return false;
  }
  if (!remembered || !IsWindowVisible(remembered)) return false;
  SetFocus(remembered);
  return true;
}

}  // namespace brenvik::win
