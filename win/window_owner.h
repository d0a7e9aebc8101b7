// The object of ours a window belongs to: handed to CreateWindowExW as its creation parameter,
// kept in the window's GWLP_USERDATA from WM_NCCREATE on and read back for every message.
//
// Threads: the window's own thread, inside its window procedure.
#pragma once

#include <windows.h>

namespace brenvik::win {

// The owner of `window` as of this message: stored when the message is WM_NCCREATE; nullptr
// for the messages before it, and after the owner has cleared GWLP_USERDATA.
template <class Owner>
Owner* WindowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return owner;
  }
  return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace brenvik::win
