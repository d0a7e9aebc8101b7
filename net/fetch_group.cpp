/*
 * Runs several HTTP downloads at once on one libcurl multi handle that only the caller's calls
 * drive. Start prepares a transfer and registers its easy handle under a new ticket. TakeResult or
 * Wait then loop over curl_multi_perform and curl_multi_poll until a download finishes, a limit
 * passes, or the cancel flag is set. slots (keyed by ticket) and active (keyed by easy handle) are
 * kept in step: a handle is in active only while its slot is not done. Taking or abandoning a
 * ticket erases its slot.
 */
#include "net/fetch_group.h"

#include <curl/curl.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/transfer.h"

namespace brenvik {
namespace {

// How long one wait for socket activity lasts at most, so that a cancel is seen soon.
constexpr int kPollMs = 20;

struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

}  // namespace

struct FetchGroup::State {
  struct Slot {
    std::unique_ptr<detail::Transfer> transfer;  // null: nothing was sent, or already taken
    bool done = false;
    // A slot dropped before libcurl finished keeps this code, and TakeResult passes it on to the
    // transfer.
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;  // what libcurl reported once done; abandoned otherwise
    Text address;  // kept only when nothing was sent, for the result's reason
  };
  const std::atomic<bool>* cancel = nullptr;
  std::unique_ptr<CURLM, MultiDeleter> multi;
  // The downloads not yet taken or abandoned: a long run of many downloads holds only those.
  std::unordered_map<Ticket, Slot> slots;
  std::unordered_map<CURL*, Ticket> active;  // the handles libcurl still runs
  Ticket nextTicket = 0;

  [[nodiscard]] bool Cancelled() const { return cancel != nullptr && cancel->load(std::memory_order_relaxed); }

  // Marks the downloads libcurl reports finished; true when there was one.
  bool CollectFinished() {
    bool any = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto found = active.find(message->easy_handle);
      if (found == active.end()) continue;
      // at() relies on every entry in active having a slot. The handle leaves the multi handle as
      // soon as it finishes.
      Slot& slot = slots.at(found->second);
      active.erase(found);
      curl_multi_remove_handle(multi.get(), message->easy_handle);
      slot.done = true;
      slot.code = message->data.result;
      any = true;
    }
    return any;
  }

  void Drop(Slot& slot) {
    // Only a running transfer is still in the multi handle; a finished one was already removed in
    // CollectFinished.
    if (slot.transfer && !slot.done) {
      curl_multi_remove_handle(multi.get(), slot.transfer->Handle());
      active.erase(slot.transfer->Handle());
    }
    slot.done = true;
  }

  void DropAll() {
    for (auto& [ticket, slot] : slots) Drop(slot);
  }
};

FetchGroup::FetchGroup(const std::atomic<bool>* cancel) : state_(std::make_unique<State>()) {
  state_->cancel = cancel;
}

// Every running handle leaves the multi handle here, before the members are destroyed. slots,
// which holds the transfers, is destroyed before multi because multi is declared first.
FetchGroup::~FetchGroup() { state_->DropAll(); }

FetchGroup::Ticket FetchGroup::Start(const Text& address, const FetchOptions& options) {
  State& s = *state_;
  State::Slot slot;
  slot.transfer = detail::Transfer::Prepare(address, options, s.cancel);
  // A transfer that could not be prepared still gets a ticket, already done, so TakeResult reports
  // it as not sent with its address.
  slot.done = slot.transfer == nullptr;
  if (!slot.transfer) slot.address = address;
  if (slot.transfer) {
    if (!s.multi) {
      s.multi.reset(curl_multi_init());
      // HTTP/1.0 requests of their own: nothing is pipelined or multiplexed.
      if (s.multi) curl_multi_setopt(s.multi.get(), CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
    }
    // If the handle cannot be added, the transfer is freed and the slot counts as done without
    // one.
    if (!s.multi || curl_multi_add_handle(s.multi.get(), slot.transfer->Handle()) != CURLM_OK) {
      slot.transfer.reset();
      slot.done = true;
    }
  }
  const Ticket ticket = s.nextTicket++;
  if (slot.transfer) s.active.emplace(slot.transfer->Handle(), ticket);
  s.slots.emplace(ticket, std::move(slot));
  return ticket;
}

Bytes FetchGroup::Take(Ticket ticket) { return TakeResult(ticket).body; }

FetchResult FetchGroup::TakeResult(Ticket ticket) {
  State& s = *state_;
  const auto found = s.slots.find(ticket);
  // A ticket that was already taken, abandoned or never issued gives a not-sent result with an
  // empty address. Taking a ticket twice therefore lands here the second time.
  if (found == s.slots.end()) return detail::Transfer::NotSent({});
  State::Slot& slot = found->second;
  // curl_multi_perform drives every download in the group, so others may finish and be marked
  // while this one is waited for.
  while (!slot.done) {
    if (s.Cancelled()) {
      s.Drop(slot);
      break;
    }
    int running = 0;
    if (curl_multi_perform(s.multi.get(), &running) != CURLM_OK) {
      s.Drop(slot);
      break;
    }
    s.CollectFinished();
    if (slot.done) break;
    if (curl_multi_poll(s.multi.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
      s.Drop(slot);
      break;
    }
  }
  if (!slot.transfer) {
    FetchResult result = detail::Transfer::NotSent(slot.address);
    s.slots.erase(found);
    return result;
  }
  FetchResult result = slot.transfer->TakeResult(slot.code);
  s.slots.erase(found);
  return result;
}

bool FetchGroup::Done(Ticket ticket) const {
  const auto found = state_->slots.find(ticket);
  return found == state_->slots.end() || found->second.done;
}

void FetchGroup::Wait(std::chrono::milliseconds limit) {
  State& s = *state_;
  if (!s.multi) return;
  const auto stop = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (s.Cancelled()) {
      s.DropAll();
      return;
    }
    int running = 0;
    if (curl_multi_perform(s.multi.get(), &running) != CURLM_OK) {
      s.DropAll();
      return;
    }
    // Wait returns on the first finished download, or when nothing runs, not after all of them
    // have finished.
    if (s.CollectFinished() || running == 0) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stop - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // Each poll lasts no longer than 20 ms or the time left. With a 50 ms limit and 45 ms spent,
    // the last poll waits 5 ms.
    const int pollMs = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), kPollMs));
    if (curl_multi_poll(s.multi.get(), nullptr, 0, pollMs, nullptr) != CURLM_OK) {
      s.DropAll();
      return;
    }
  }
}

// Abandon drops a download that is still running and then erases its slot, which frees its
// transfer.
void FetchGroup::Abandon(Ticket ticket) {
  State& s = *state_;
  const auto found = s.slots.find(ticket);
  if (found == s.slots.end()) return;
  s.Drop(found->second);
  s.slots.erase(found);
}

}  // namespace brenvik
