/*
 * Tests TSessionLock, a lock one thread holds at a time. Its holder may take it again at any depth
 * and must release each level, and an unlock from another thread does nothing. Timed waits end
 * when the lock is released or at their deadline. try_lock_for with a cap returns Busy at once
 * when the cap's waiting places are all taken.
 */
#include "host/sessionlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zq {
namespace {

using namespace std::chrono_literals;

TEST(SessionLock, ReentrantForItsHolderOnly) {
  TSessionLock lock;
  lock.lock();
  EXPECT_TRUE(lock.try_lock());
  EXPECT_TRUE(lock.try_lock_for(1ms));
  EXPECT_TRUE(lock.HeldByCurrentThread());
  bool other = true;
  // Neither an immediate nor a timed attempt succeeds from another thread, and that thread is not
  // reported as the holder.
  std::thread([&] { other = lock.try_lock() || lock.try_lock_for(20ms) || lock.HeldByCurrentThread(); }).join();
  EXPECT_FALSE(other);
  // Three levels taken: still held after two releases.
  lock.unlock();
  lock.unlock();
  std::thread([&] { other = lock.try_lock(); }).join();
  EXPECT_FALSE(other);
  lock.unlock();
  EXPECT_FALSE(lock.HeldByCurrentThread());
  std::thread([&] {
    other = lock.try_lock();
    if (other) lock.unlock();
  }).join();
  EXPECT_TRUE(other);
}

TEST(SessionLock, ReleaseByAnotherThreadReleasesNothing) {
  TSessionLock lock;
  lock.lock();
  // The other thread's unlock does not release the main thread's hold.
  std::thread([&] { lock.unlock(); }).join();
  bool other = true;
  std::thread([&] { other = lock.try_lock(); }).join();
  EXPECT_FALSE(other);
  lock.unlock();
  lock.unlock();  // not held: nothing happens
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST(SessionLock, TimedWaitEndsWhenReleasedOrAtTheDeadline) {
  TSessionLock lock;
  lock.lock();
  auto t0 = std::chrono::steady_clock::now();
  bool got = true;
  // The 50ms attempt fails and takes at least its full 50ms.
  std::thread([&] { got = lock.try_lock_for(50ms); }).join();
  EXPECT_FALSE(got);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 50ms);
  std::thread waiter([&] {
    // This wait would last 10s but ends soon after the main thread's unlock.
    got = lock.try_lock_for(10s);
    if (got) lock.unlock();
  });
  std::this_thread::sleep_for(20ms);
  t0 = std::chrono::steady_clock::now();
  lock.unlock();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

TEST(SessionLock, WaitersBeyondTheCapAreBusyAtOnce) {
  using W = TSessionLock::TWait;
  TSessionLock lock;
  lock.lock();
  // A cap of 0 still lets the holder in, as re-entry never waits.
  EXPECT_EQ(lock.try_lock_for(0ms, 0), W::Acquired);  // the holder never waits
  lock.unlock();
  std::atomic<int> acquired{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      // With a cap of 2, both threads can wait until the lock is released.
      if (lock.try_lock_for(10s, 2) == W::Acquired) {
        ++acquired;
        lock.unlock();
      }
    });
  // Polls for up to 2s until both waiters have taken their places.
  for (int i = 0; i < 400 && lock.Waiters() < 2; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(lock.Waiters(), 2u);
  W third = W::Acquired;
  auto t0 = std::chrono::steady_clock::now();
  std::thread([&] { third = lock.try_lock_for(10s, 2); }).join();
  EXPECT_EQ(third, W::Busy);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  // A place ends with its wait: a timed-out waiter gives it back.
  std::thread([&] { third = lock.try_lock_for(30ms, 3); }).join();
  EXPECT_EQ(third, W::TimedOut);
  EXPECT_EQ(lock.Waiters(), 2u);
  lock.unlock();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(acquired, 2);
  EXPECT_EQ(lock.Waiters(), 0u);
}

TEST(SessionLock, ExcludesConcurrentHolders) {
  TSessionLock lock;
  int inside = 0, maxInside = 0, total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        lock.lock();
        // Both levels are released before another thread can enter; 4 threads × 500 = 2000
        // entries, with plain ints guarded only by the lock.
        lock.lock();  // nested, as a handler calling back into the session does
        ++inside;
        if (inside > maxInside) maxInside = inside;
        ++total;
        --inside;
        lock.unlock();
        lock.unlock();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(maxInside, 1);
  EXPECT_EQ(total, 2000);
}

}  // namespace
}  // namespace zq
