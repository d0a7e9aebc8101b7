/*
 * Each closure moves to the heap and travels as lParam. Whichever of RunPostedClosure or
 * DropPostedClosures takes the message owns and deletes it, and a failed post deletes it at once.
 */
#include "win/posted_closures.h"

#include <memory>

namespace brenvik::win {

void PostClosure(HWND target, UINT message, std::function<void()> closure) {
  auto* owned = new std::function<void()>(std::move(closure));
  if (!target || !PostMessageW(target, message, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void RunPostedClosure(LPARAM lParam) {
  const std::unique_ptr<std::function<void()>> closure(reinterpret_cast<std::function<void()>*>(lParam));
  (*closure)();
}

void DropPostedClosures(HWND window, UINT message) {
  MSG posted;
  while (PeekMessageW(&posted, window, message, message, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(posted.lParam);
}

}  // namespace brenvik::win
