// The test's own message loop for the Windows window: the thread's messages handled as the
// program's loop handles them, for a time or until a condition holds.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "win/main_window.h"

namespace brenvik::win {

// Handles the thread's messages as the program's loop does, until `done` or `timeout`.
inline bool PumpUntil(MainWindow* window, const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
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

}  // namespace brenvik::win
