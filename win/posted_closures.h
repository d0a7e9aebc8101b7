// Closures handed to a window's thread through its message queue: a worker posts one as a
// message whose lParam owns a std::function<void()>, the window's procedure runs it. What is
// posted and never run (the window went first) is deleted by DropPostedClosures.
//
// Threads: PostClosure on any thread; the others on the window's thread.
#pragma once

#include <windows.h>

#include <functional>

namespace brenvik::win {

// Posts `closure` to `target` as `message`; when there is no target or the post fails, the
// closure is dropped unrun.
void PostClosure(HWND target, UINT message, std::function<void()> closure);
// Runs and deletes the closure of a posted message.
void RunPostedClosure(LPARAM lParam);
// Deletes the closures still queued as `message` for `window` (nullptr: any window of the thread).
void DropPostedClosures(HWND window, UINT message);

}  // namespace brenvik::win
