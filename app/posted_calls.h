// Closures handed from any thread to the thread of this object (the GUI thread), run there in
// the order they came: each is left under a mutex and a queued call by name, which carries
// nothing that thread would have to read, makes that thread take them out. Calls posted when
// the object is gone are dropped with its event queue.
//
// Threads: Post from any thread; the calls run on the thread the object lives in.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <QObject>

namespace brenvik {

class PostedCalls : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  void Post(std::function<void()> call);

 private:
  Q_INVOKABLE void RunPosted();

  std::mutex mutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace brenvik
