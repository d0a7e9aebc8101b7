// Runs the window's queries without making it wait for the network: a query's request is read
// and every result written on the GUI thread, in the handler's order; its downloads and the
// cutting of the page run on a worker thread, which touches no control. A worker hands its
// result back through `post`, which runs a closure on the GUI thread (the window posts itself
// a message).
//
// Threads: every member function is called on the GUI thread. A runner that is destroyed
// cancels its workers and waits for them; a closure they posted that runs later finds the
// runner cancelled and writes nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "lookup/downloads.h"
#include "lookup/form.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"

namespace brenvik::win {

class QueryRunner {
 public:
  // Makes the downloads of one query, on the worker; `cancel` is the runner's flag.
  using DownloadsFactory = std::function<std::unique_ptr<Downloads>(const std::atomic<bool>* cancel)>;
  // Runs a closure on the GUI thread, later; callable from any thread.
  using Post = std::function<void(std::function<void()>)>;

  QueryRunner(Form& form, Site site, DownloadsFactory makeDownloads, Post post);
  ~QueryRunner();
  QueryRunner(const QueryRunner&) = delete;
  QueryRunner& operator=(const QueryRunner&) = delete;

  // Starts a query unless one is running or the runner was cancelled; false then.
  bool StartQuery();
  [[nodiscard]] bool Busy() const { return busy_; }
  // Downloads the promotional picture into the avatar box, unless a query starts first.
  void StartPromo();
  // Abandons whatever is under way, for good (the window is closing).
  void Cancel();

  // Run on the GUI thread when a query starts and when its writes are done (or it was
  // cancelled); and when the promotional picture has been written.
  std::function<void()> onQueryStarted;
  std::function<void()> onQueryFinished;
  std::function<void()> onPromoShown;

 private:
  void DeliverQuery();
  void DeliverPromo();

  Form& form_;
  Site site_;
  DownloadsFactory makeDownloads_;
  Post post_;
  // Shared with the posted closures, which may outlive the runner.
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  bool queried_ = false;
  std::mutex handOver_;
  std::unique_ptr<QueryResult> finishedQuery_;
  std::unique_ptr<Bytes> arrivedPromo_;
  std::thread queryWorker_;
  std::thread promoWorker_;
};

}  // namespace brenvik::win
