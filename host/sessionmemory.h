// What the sessions of a server keep in memory. The server controller caps
// its session table by a memory budget (TIWServerController::MaxSessionMemory):
// the sessions it may keep are the budget divided by what one session keeps,
// which this estimator learns from the sessions the server makes (the heap
// growth across a new session's making and first page, the page's bytes not
// counted), so that the cap follows what the application's pages really cost.
#pragma once

#include <atomic>
#include <cstddef>

namespace zq {

// Bytes of the process's heap in use (glibc's allocator), 0 where that cannot
// be read (e.g. under a sanitizer's allocator).
size_t ZQHeapInUse();

class TZQSessionMemory {
 public:
  // Before anything is measured, a session counts this much.
  static constexpr size_t kInitialEstimate = 512 * 1024;
  // A sample is taken into this range (another thread's work may blur one).
  static constexpr size_t kMinEstimate = 16 * 1024;
  static constexpr size_t kMaxEstimate = 64 * 1024 * 1024;

  // Bytes one session is taken to keep.
  size_t Estimate() const { return estimate_.load(std::memory_order_relaxed); }
  // Fixes the estimate (an application that measured its own pages, tests);
  // 0 goes back to learning from samples.
  void Fix(size_t ABytes);
  // A measured session: the estimate moves an eighth of the way to it (the
  // first sample is taken as it is).
  void Sample(size_t ABytes);
  // How many sessions a budget holds (at least one).
  size_t SessionsWithin(size_t ABudget) const;

  // Measures one new session: the heap in use when made and when its first
  // page is done, less the page's own bytes. One probe measures at a time
  // (others measure nothing), so that sessions made at once do not count
  // each other.
  class TProbe {
   public:
    explicit TProbe(TZQSessionMemory& AOwner);
    ~TProbe();
    void Done(size_t APageBytes);

   private:
    TZQSessionMemory& owner_;
    bool active_;
    size_t start_ = 0;
  };

 private:
  std::atomic<size_t> estimate_{kInitialEstimate};
  std::atomic<bool> fixed_{false};
  std::atomic<bool> sampled_{false};
  std::atomic<bool> measuring_{false};
};

}  // namespace zq
