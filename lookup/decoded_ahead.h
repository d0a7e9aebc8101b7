// The pictures a front end decoded on the runner's worker (BackgroundRunner::SetDecodeAhead),
// each kept for the one write that passes the very same Bytes object, so that the GUI thread
// decodes nothing. A picture is known by the address of that object, its size and a hash of
// its bytes: an address alone could be a later picture's. Toolkit-free; `Decoded` is the
// front end's decoded picture, and nothing (a null pointer) is kept too, for bytes that do
// not decode, so that the write does not try again.
//
// Threads: every member may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace brenvik {

template <typename Decoded>
class PicturesDecodedAhead {
 public:
  void Keep(const Bytes& picture, std::unique_ptr<Decoded> decoded) {
    Entry entry{&picture, picture.size(), HashOf(picture), std::move(decoded)};
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
  }

  // What was kept for `picture` (possibly a null pointer), taken out; nothing when nothing
  // was kept for it.
  [[nodiscard]] std::optional<std::unique_ptr<Decoded>> Take(const Bytes& picture) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->bytes != &picture || it->size != picture.size() || it->hash != HashOf(picture)) continue;
      std::unique_ptr<Decoded> decoded = std::move(it->decoded);
      entries_.erase(it);
      return decoded;
    }
    return std::nullopt;
  }

  // Drops what no write took (a query's or the start-up picture's writes are done).
  void Clear() {
    std::vector<Entry> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(entries_);
  }

 private:
  struct Entry {
    const Bytes* bytes;
    std::size_t size;
    std::size_t hash;
    std::unique_ptr<Decoded> decoded;
  };

  static std::size_t HashOf(const Bytes& bytes) {
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace brenvik
