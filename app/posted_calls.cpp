/*
 * Post queues a closure under the mutex and schedules RunPosted on the object's thread; RunPosted
 * drains the queue.
 */
#include "app/posted_calls.h"

namespace brenvik {

void PostedCalls::Post(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back(std::move(call));
  }
  QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void PostedCalls::RunPosted() {
  std::deque<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping the queue out lets each closure run unlocked. A closure may then call Post without
    // deadlock, and its call lands in the fresh queue. A RunPosted that finds the queue already
    // drained does nothing.
    calls.swap(posted_);
  }
  for (auto& call : calls) call();
}

}  // namespace brenvik
