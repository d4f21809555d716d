/*
 * Implements a re-entrant lock from a mutex, a condition variable, an owner thread id and a depth
 * count. Each acquire succeeds when the lock is free or already the caller's, then records the
 * owner and adds a level. Unlock removes a level and wakes waiters only when the depth reaches
 * zero.
 */
#include "host/sessionlock.h"

namespace zq {

void TSessionLock::lock() {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> g(m_);
  // Waits with no limit; the predicate lets the owner re-enter without blocking on itself.
  released_.wait(g, [&] { return depth_ == 0 || owner_ == me; });
  owner_ = me;
  ++depth_;
}

bool TSessionLock::try_lock() {
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard<std::mutex> g(m_);
  if (depth_ != 0 && owner_ != me) return false;
  owner_ = me;
  ++depth_;
  return true;
}

bool TSessionLock::try_lock_for(std::chrono::milliseconds timeout) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> g(m_);
  auto mine = [&] { return depth_ == 0 || owner_ == me; };
  // A free lock is taken without reading the clock for a deadline.
  if (!mine() && !released_.wait_for(g, timeout, mine)) return false;
  owner_ = me;
  ++depth_;
  return true;
}

TSessionLock::TWait TSessionLock::try_lock_for(std::chrono::milliseconds timeout,
                                               unsigned maxWaiters) {
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> g(m_);
  auto mine = [&] { return depth_ == 0 || owner_ == me; };
  if (!mine()) {
    // With maxWaiters 4 and four threads already waiting, a fifth gets Busy at once; with
    // maxWaiters 0 a taken lock is always Busy.
    if (waiters_ >= maxWaiters) return TWait::Busy;
    ++waiters_;
    const bool got = released_.wait_for(g, timeout, mine);
    // Decremented whether or not the wait succeeded, so a timed-out waiter gives up its slot.
    --waiters_;
    if (!got) return TWait::TimedOut;
  }
  owner_ = me;
  ++depth_;
  return TWait::Acquired;
}

unsigned TSessionLock::Waiters() const {
  std::lock_guard<std::mutex> g(m_);
  return waiters_;
}

void TSessionLock::unlock() {
  {
    std::lock_guard<std::mutex> g(m_);
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
    if (--depth_ != 0) return;
    owner_ = std::thread::id();
  }
  // Notified after the mutex is released; every waiter wakes and rechecks, and the first to get
  // the mutex takes the lock.
  released_.notify_all();
}

bool TSessionLock::HeldByCurrentThread() const {
  std::lock_guard<std::mutex> g(m_);
  return depth_ != 0 && owner_ == std::this_thread::get_id();
}

}  // namespace zq
