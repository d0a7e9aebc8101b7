// Handling the test thread's messages as the program's loop does (the window's look at each
// key first), for the Windows window's tests. The test thread is the window's GUI thread.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "win/main_window.h"

namespace brenvik::win::testing {

// Handles the thread's messages until `done` or `timeout`; whether `done` came true.
inline bool PumpUntil(MainWindow* window, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      if (window && window->Handle() && window->PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

inline void Pump(MainWindow* window, std::chrono::milliseconds time) {
  PumpUntil(window, [] { return false; }, time);
}

}  // namespace brenvik::win::testing
