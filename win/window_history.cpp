#include "win/window_history.h"

#include <commdlg.h>
#include <objidl.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "lookup/form_names.h"
#include "lookup/record_line.h"
#include "text/codepage.h"
#include "win/clipboard.h"
#include "win/wide.h"

namespace brenvik::win {
namespace {

constexpr int kMostRowsShown = 8;

struct Release {
  void operator()(IUnknown* p) const {
    if (p) p->Release();
  }
};
template <typename T>
using Owned = std::unique_ptr<T, Release>;

// The window's client area as drawn now: 32-bit BGRA rows, top row first.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<BYTE> bgra;
};

Shot Capture(HWND window) {
  Shot shot;
  RECT client{};
  GetClientRect(window, &client);
  shot.width = client.right;
  shot.height = client.bottom;
  if (shot.width <= 0 || shot.height <= 0) return shot;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), shot.width, -shot.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* from = static_cast<const BYTE*>(bits);
    shot.bgra.assign(from, from + static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 4);
    for (std::size_t i = 3; i < shot.bgra.size(); i += 4) shot.bgra[i] = 0xFF;
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return shot;
}

// CF_DIB: the header and the rows bottom-up, as a packed DIB is.
std::vector<BYTE> PackedDib(const Shot& shot) {
  BITMAPINFOHEADER header = {sizeof(BITMAPINFOHEADER), shot.width, shot.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  header.biSizeImage = static_cast<DWORD>(shot.bgra.size());
  std::vector<BYTE> dib(sizeof header + shot.bgra.size());
  std::memcpy(dib.data(), &header, sizeof header);
  const std::size_t row = static_cast<std::size_t>(shot.width) * 4;
  for (int y = 0; y < shot.height; ++y) {
    std::memcpy(dib.data() + sizeof header + row * static_cast<std::size_t>(shot.height - 1 - y),
                shot.bgra.data() + row * static_cast<std::size_t>(y), row);
  }
  return dib;
}

// The shot as a PNG file's bytes, encoded by the Windows Imaging Component; empty on failure.
std::vector<BYTE> Png(const Shot& shot) {
  std::vector<BYTE> png;
  if (shot.bgra.empty()) return png;
  IWICImagingFactory* rawFactory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&rawFactory))))
    return png;
  Owned<IWICImagingFactory> factory(rawFactory);
  IWICBitmap* rawBitmap = nullptr;
  const UINT stride = static_cast<UINT>(shot.width) * 4;
  if (FAILED(factory->CreateBitmapFromMemory(static_cast<UINT>(shot.width), static_cast<UINT>(shot.height),
                                             GUID_WICPixelFormat32bppBGRA, stride, static_cast<UINT>(shot.bgra.size()),
                                             const_cast<BYTE*>(shot.bgra.data()), &rawBitmap)))
    return png;
  Owned<IWICBitmap> bitmap(rawBitmap);
  IStream* rawStream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream))) return png;
  Owned<IStream> stream(rawStream);
  IWICBitmapEncoder* rawEncoder = nullptr;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &rawEncoder))) return png;
  Owned<IWICBitmapEncoder> encoder(rawEncoder);
  IWICBitmapFrameEncode* rawFrame = nullptr;
  if (FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&rawFrame, nullptr)))
    return png;
  Owned<IWICBitmapFrameEncode> frame(rawFrame);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(shot.width), static_cast<UINT>(shot.height))) ||
      FAILED(frame->SetPixelFormat(&format)) || FAILED(frame->WriteSource(bitmap.get(), nullptr)) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return png;
  HGLOBAL memory = nullptr;
  STATSTG about{};
  if (FAILED(GetHGlobalFromStream(stream.get(), &memory)) || FAILED(stream->Stat(&about, STATFLAG_NONAME))) return png;
  if (const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory))) {
    png.assign(bytes, bytes + about.cbSize.QuadPart);
    GlobalUnlock(memory);
  }
  return png;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

WindowHistory::WindowHistory(MainWindow& window, std::optional<std::string> path, bool remember)
    : window_(window), keeper_(std::move(path), remember, [](const std::string& problem) {
        std::fprintf(stderr, "brenvik: %s\n", problem.c_str());
      }) {}

WindowHistory::~WindowHistory() {
  window_.keysFirst = keysBefore_;
  window_.queryShown = nullptr;
  if (list_) {
    window_.extraMessages = before_;
    DestroyWindow(list_);
  }
}

void WindowHistory::Install() {
  nameBox_ = window_.Control(names::kNameBox);
  if (const auto server = LastServer(keeper_.Entries())) SelectServer(*server);
  list_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, L"LISTBOX", L"查询记录列表",
                          WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
                          window_.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(list_, WM_SETFONT, SendMessageW(nameBox_, WM_GETFONT, 0, 0), FALSE);
  before_ = window_.extraMessages;
  window_.extraMessages = [this](UINT message, WPARAM wParam, LPARAM lParam) {
    return OnMessage(message, wParam, lParam);
  };
  // The keys the window's settings watch (Ctrl+T, the team view's) after the history's.
  keysBefore_ = window_.keysFirst;
  window_.keysFirst = [this](const MSG& message) { return OnKey(message) || (keysBefore_ && keysBefore_(message)); };
  window_.queryShown = [this](const QueryRequest& request, const QueryResult& result) {
    line_ = WideFromUtf8(AnsiToUtf8(RecordLine(request, result)));
    // Only a player found is remembered: not one missing, nor a page that failed.
    if (!result.pageDownload.Failed() && result.page.Found()) {
      keeper_.Remember(EntryOf(request.playerName, request.serverEntry));
    }
  };
}

void WindowHistory::Run(menu::Command command) {
  switch (command) {
    case menu::Command::kCopyRecord: CopyRecord(); return;
    case menu::Command::kSavePicture: AskAndSavePicture(); return;
    case menu::Command::kClearHistory:
      keeper_.Clear();
      Hide();
      return;
    case menu::Command::kSettings:
    case menu::Command::kTeamView: return;
  }
}

bool WindowHistory::CopyRecord() {
  const Shot shot = Capture(window_.Handle());
  const std::vector<BYTE> dib = PackedDib(shot);
  const std::vector<BYTE> png = Png(shot);
  if (!OpenClipboard(window_.Handle())) return false;
  EmptyClipboard();
  if (!line_.empty()) PutOnClipboard(line_);
  if (!shot.bgra.empty()) PutOnClipboard(CF_DIB, dib.data(), dib.size());
  if (!png.empty()) PutOnClipboard(RegisterClipboardFormatW(L"PNG"), png.data(), png.size());
  CloseClipboard();
  return true;
}

bool WindowHistory::SavePicture(const std::wstring& file) {
  const std::vector<BYTE> png = Png(Capture(window_.Handle()));
  if (png.empty()) return false;
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool done = WriteFile(out, png.data(), static_cast<DWORD>(png.size()), &written, nullptr) && written == png.size();
  CloseHandle(out);
  if (!done) DeleteFileW(file.c_str());
  return done;
}

void WindowHistory::AskAndSavePicture() {
  wchar_t file[MAX_PATH] = L"战绩.png";
  OPENFILENAMEW ask{};
  ask.lStructSize = sizeof ask;
  ask.hwndOwner = window_.Handle();
  ask.lpstrFilter = L"PNG 图片 (*.png)\0*.png\0";
  ask.lpstrFile = file;
  ask.nMaxFile = MAX_PATH;
  ask.lpstrTitle = L"保存战绩图片";
  ask.lpstrDefExt = L"png";
  ask.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // comdlg32 is loaded only when the dialog is wanted.
  HMODULE dialogs = LoadLibraryW(L"comdlg32.dll");
  using AskForFile = BOOL(WINAPI*)(OPENFILENAMEW*);
  const auto askForFile =
      dialogs ? reinterpret_cast<AskForFile>(reinterpret_cast<void*>(GetProcAddress(dialogs, "GetSaveFileNameW"))) : nullptr;
  const bool chosen = askForFile && askForFile(&ask);
  if (dialogs) FreeLibrary(dialogs);
  if (!chosen) return;
  if (!SavePicture(file)) {
    MessageBoxW(window_.Handle(), (L"无法保存图片：" + std::wstring(file)).c_str(), L"Brenvik", MB_OK | MB_ICONWARNING);
  }
}

std::vector<std::wstring> WindowHistory::Rows() const {
  std::vector<std::wstring> rows;
  const auto count = static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    std::wstring row(static_cast<std::size_t>(SendMessageW(list_, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1, L'\0');
    row.resize(static_cast<std::size_t>(
        SendMessageW(list_, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()))));
    rows.push_back(row);
  }
  return rows;
}

bool WindowHistory::OnKey(const MSG& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  if (message.hwnd != window_.Handle() && !IsChild(window_.Handle(), message.hwnd)) return false;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = message.message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (ctrl && !alt && !shift && message.wParam == 'C') {
    DWORD start = 0, end = 0;
    if (message.hwnd == nameBox_) SendMessageW(nameBox_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (start != end) return false;  // the name box copies its selection
    CopyRecord();
    return true;
  }
  if (message.hwnd != nameBox_ || ctrl) return false;
  const bool open = IsWindowVisible(list_);
  const auto row = static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
  const auto rows = static_cast<int>(SendMessageW(list_, LB_GETCOUNT, 0, 0));
  switch (message.wParam) {
    case VK_DOWN:
      if (shift) return false;
      if (!open) {
        Suggest(true);
      } else if (!alt) {
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(std::min(row + 1, rows - 1)), 0);
      }
      return true;
    case VK_UP:
      if (!open || alt || shift) return false;
      SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(std::max(row - 1, 0)), 0);
      return true;
    case VK_RETURN:
      if (!open || row < 0 || alt || shift) return false;
      Choose(row);
      return true;
    case VK_ESCAPE:
      if (!open) return false;
      Hide();
      return true;
    case VK_DELETE:
      if (!open || row < 0 || alt) return false;
      ForgetHighlighted();
      return true;
    default:
      return false;
  }
}

bool WindowHistory::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Only what is typed there: not a name another window (the team view) writes into it.
      if (reinterpret_cast<HWND>(lParam) == nameBox_ && HIWORD(wParam) == EN_CHANGE && !writing_ && GetFocus() == nameBox_)
        Suggest(false);
      if (reinterpret_cast<HWND>(lParam) == list_ && HIWORD(wParam) == LBN_SELCHANGE && GetKeyState(VK_LBUTTON) < 0) {
        Choose(static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0)));
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) Hide();
      break;
    case WM_MOVE:
    case WM_LBUTTONDOWN:
    case WM_DESTROY:
      Hide();
      break;
    default:
      break;
  }
  return before_ && before_(message, wParam, lParam);
}

void WindowHistory::Suggest(bool all) {
  const std::string typed = all ? std::string() : Utf8FromWide(WindowText(nameBox_));
  shown_ = typed.empty() && !all ? std::vector<std::size_t>() : Matching(keeper_.Entries(), typed);
  if (shown_.empty()) {
    Hide();
    return;
  }
  SendMessageW(list_, LB_RESETCONTENT, 0, 0);
  const History& history = keeper_.Entries();
  for (const std::size_t i : shown_) {
    const std::wstring row = WideFromUtf8(history[i].name + "  " + history[i].server);
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  RECT box{};
  GetWindowRect(nameBox_, &box);
  const UINT dpi = window_.Dpi();
  const int item = static_cast<int>(SendMessageW(list_, LB_GETITEMHEIGHT, 0, 0));
  const int shownRows = std::min(static_cast<int>(shown_.size()), kMostRowsShown);
  const int width = std::max(static_cast<int>(box.right - box.left), MulDiv(240, static_cast<int>(dpi), 96));
  const int height = item * shownRows + 2 * GetSystemMetrics(SM_CYBORDER) + 2;
  SetWindowPos(list_, HWND_TOPMOST, box.left, box.bottom, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void WindowHistory::Hide() {
  if (list_ && IsWindowVisible(list_)) ShowWindow(list_, SW_HIDE);
}

void WindowHistory::Choose(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
  const HistoryEntry entry = keeper_.Entries().at(shown_[static_cast<std::size_t>(row)]);
  writing_ = true;
  SetWindowTextW(nameBox_, WideFromUtf8(entry.name).c_str());
  writing_ = false;
  const auto length = static_cast<WPARAM>(GetWindowTextLengthW(nameBox_));
  SendMessageW(nameBox_, EM_SETSEL, length, static_cast<LPARAM>(length));
  SelectServer(entry.server);
  Hide();
}

void WindowHistory::ForgetHighlighted() {
  const auto row = static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
  if (row < 0 || static_cast<std::size_t>(row) >= shown_.size()) return;
  const bool all = shown_.size() == keeper_.Entries().size();
  keeper_.Forget(shown_[static_cast<std::size_t>(row)]);
  Suggest(all);
  if (IsWindowVisible(list_)) {
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(std::min(row, static_cast<int>(shown_.size()) - 1)), 0);
  }
}

void WindowHistory::SelectServer(const std::string& server) {
  const auto found = std::find(names::kServerEntries.begin(), names::kServerEntries.end(), server);
  if (found == names::kServerEntries.end()) return;
  SendMessageW(window_.Control(names::kServerList), CB_SETCURSEL,
               static_cast<WPARAM>(found - names::kServerEntries.begin()), 0);
}

}  // namespace brenvik::win
