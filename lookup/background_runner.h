// Runs a window's queries without making it wait for the network, toolkit-free: every front
// end (the Qt window, the Windows window) supplies one function that runs a closure on its GUI
// thread, and the runner does the rest. A query's request is read and every result written on
// the GUI thread, in the handler's order; its downloads and the cutting of the page run on a
// worker thread of the runner's, which touches no control. The start-up download of the
// promotional picture runs on a worker of its own.
//
// Threads: every member function is called on the GUI thread (the thread that made the
// runner), and so are the events. A worker hands its result to the GUI thread through the
// front end's function; a runner destroyed first cancels its workers, waits for them, and
// the closures it had posted then do nothing, so no write reaches a form that is gone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "lookup/downloads.h"
#include "lookup/form.h"
#include "lookup/query_stages.h"
#include "lookup/site.h"

namespace brenvik {

class BackgroundRunner {
 public:
  // Makes the downloads of one query, on the worker; `cancel` is the runner's flag.
  using DownloadsFactory = std::function<std::unique_ptr<Downloads>(const std::atomic<bool>* cancel)>;
  // Called on a worker: arranges for `call` to run later on the GUI thread (Qt: a queued call;
  // Windows: a posted message), never at once on the calling thread. A call may run after
  // the runner is gone, or be dropped unrun when the GUI thread ends first.
  using PostToGuiThread = std::function<void(std::function<void()> call)>;
  // What the front end hears of, on the GUI thread; any of them may be left empty.
  struct Events {
    std::function<void()> queryStarted;
    std::function<void()> queryFinished;  // the query's writes are done (or it was cancelled)
    std::function<void()> promoShown;
    // A query's results were written into the form (not for a cancelled one), before
    // queryFinished: what it asked for and what it got.
    std::function<void(const QueryRequest& request, const QueryResult& result)> queryShown;
  };

  BackgroundRunner(Form& form, Site site, DownloadsFactory makeDownloads, PostToGuiThread post, Events events = {});
  ~BackgroundRunner();
  BackgroundRunner(const BackgroundRunner&) = delete;
  BackgroundRunner& operator=(const BackgroundRunner&) = delete;

  // Starts a query unless one is running or the typed name may not be sent (NameAccepted
  // then says why in the form); false when none starts.
  bool StartQuery();
  [[nodiscard]] bool Busy() const { return busy_; }
  // Downloads the promotional picture into the avatar box, unless a query starts before it
  // arrives. Once per runner.
  void StartPromo();
  // The site of the queries and start-up download that start from now on (the user changed
  // the settings); what is under way goes on with the site it started with.
  void SetSite(Site site) { site_ = std::move(site); }
  [[nodiscard]] const Site& CurrentSite() const { return site_; }
  // Abandons whatever is under way, for good (the window is closing): nothing more is
  // written into the form and no query starts.
  void Cancel();

  // Called on a worker with each picture a query (or the start-up download) is about to
  // write into a picture box, before it is handed over, as the very Bytes object the write
  // will pass: a front end decodes it there and keeps what it decoded for that write, so that
  // the GUI thread decodes nothing. Set before the first query or start-up download.
  using DecodeAhead = std::function<void(const Bytes& picture)>;
  void SetDecodeAhead(DecodeAhead decode) { decodeAhead_ = std::move(decode); }

 private:
  // Whether the runner still exists, read and written on the GUI thread only.
  struct Liveness {
    bool alive = true;
  };

  void DeliverQuery(const QueryRequest& request, const QueryResult& result);
  void DeliverPromo(const Bytes& promo);

  Form& form_;
  Site site_;  // GUI thread only: a worker has a copy of its own
  DownloadsFactory makeDownloads_;
  PostToGuiThread post_;
  Events events_;
  DecodeAhead decodeAhead_;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  bool queried_ = false;  // a query has started: the promotional picture is no longer wanted
  std::thread queryWorker_;
  std::thread promoWorker_;
};

}  // namespace brenvik
