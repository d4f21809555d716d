/*
 * Holds one learned byte count per session: a TProbe reads heap in use on creation and again in
 * Done, subtracts the page bytes, and hands the growth to Sample, which folds it into the estimate
 * unless Fix has pinned it; only one probe measures at a time.
 */
#include "host/sessionmemory.h"

#include <malloc.h>

#include <algorithm>

namespace zq {

size_t ZQHeapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#else
  return 0;
#endif
}

void TZQSessionMemory::Fix(size_t ABytes) {
  fixed_.store(ABytes != 0);
  if (ABytes) estimate_.store(std::clamp(ABytes, size_t{1}, kMaxEstimate));
}

void TZQSessionMemory::Sample(size_t ABytes) {
  if (fixed_.load()) return;
  const size_t s = std::clamp(ABytes, kMinEstimate, kMaxEstimate);
  // The exchange lets exactly one caller take the first sample as is.
  if (!sampled_.exchange(true)) {
    estimate_.store(s);
    return;
  }
  size_t old = estimate_.load();
  size_t next;
  do {
    // Example: old 512 KiB, sample 1 MiB gives 512 - 64 + 128 = 576 KiB; if another thread stored
    // first, the loop retries from its value.
    next = old - old / 8 + s / 8;
  } while (!estimate_.compare_exchange_weak(old, next));
}

size_t TZQSessionMemory::SessionsWithin(size_t ABudget) const {
  return std::max<size_t>(1, ABudget / std::max<size_t>(1, Estimate()));
}

TZQSessionMemory::TProbe::TProbe(TZQSessionMemory& AOwner)
    : owner_(AOwner), active_(!AOwner.fixed_.load() && !AOwner.measuring_.exchange(true)) {
  if (active_) start_ = ZQHeapInUse();
}

TZQSessionMemory::TProbe::~TProbe() {
  if (active_) owner_.measuring_.store(false);
}

void TZQSessionMemory::TProbe::Done(size_t APageBytes) {
  if (!active_) return;
  const size_t end = ZQHeapInUse();
  if (start_ == 0 || end == 0) return;  // nothing to read here
  // Growth at or below the page bytes counts as 0, which Sample raises to kMinEstimate.
  const size_t grown = end > start_ + APageBytes ? end - start_ - APageBytes : 0;
  owner_.Sample(grown);
}

}  // namespace zq
