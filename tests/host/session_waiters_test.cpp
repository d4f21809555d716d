// One session cannot take every worker of the embedded server: the requests
// waiting for one session's lock are capped, the rest are answered 503 with
// Retry-After at once, and other sessions are served as usual meanwhile.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "foundation/stringlist.h"
#include "host/server/server.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct TExchange {
  int Status = 0;  // 0: no reply in time
  std::string Head, Body;
  Clock::duration Took{};
};

// One request on a fresh loopback connection, its reply read whole.
TExchange Exchange(int port, const std::string& request, int timeoutMs = 10000) {
  TExchange r;
  const auto t0 = Clock::now();
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string in;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buf[16384];
    size_t end = std::string::npos, length = 0;
    for (;;) {
      if (end == std::string::npos && (end = in.find("\r\n\r\n")) != std::string::npos) {
        const size_t cl = in.find("Content-Length: ");
        if (cl != std::string::npos && cl < end) length = std::stoul(in.substr(cl + 16));
      }
      if (end != std::string::npos && in.size() >= end + 4 + length) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<size_t>(n));
    }
    if (end != std::string::npos && in.size() >= end + 4 + length && in.size() > 12) {
      r.Status = std::stoi(in.substr(9, 3));
      r.Head = in.substr(0, end);
      r.Body = in.substr(end + 4, length);
    }
  }
  ::close(fd);
  r.Took = Clock::now() - t0;
  return r;
}

std::string CallbackRequest(const TIWApplication& app) {
  const std::string body = "ZQ_TOKEN=" + app.Token();
  return "POST /$/callback?callback=PING HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
         "Cookie: ZQSESSION=" + app.AppID() +
         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string PageRequest(const TIWApplication& app) {
  return "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: ZQSESSION=" + app.AppID() +
         "\r\n\r\n";
}

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

void RegisterPing(TIWApplication& app) {
  TIWThreadSessionSwitch sw(&app);
  app.CallBacks().Register("PING", [](TStringList&) {});
}

// A request of session A holds its lock (a slow upload, a long callback)
// while 100 more callbacks of A arrive: at most MaxSessionWaiters of them
// wait, every other one is told at once to come back later, and session B's
// callbacks and pages are answered in their usual time all along.
TEST(SessionWaiters, OneSessionsCallbacksLeaveTheServerToOthers) {
  THostFixture host(PlainForm);
  TIWApplication& a = host.Session();
  std::shared_ptr<TIWApplication> b = host.Controller().NewSession();
  ASSERT_TRUE(b);
  RegisterPing(a);
  RegisterPing(*b);
  TServerOptions opt;
  opt.Port = 0;
  opt.Workers = 8;
  TZQHTTPServer server([&](THTTPRequest& req, THTTPReply& reply) {
    host.Controller().HandleRequest(req, reply);
  }, opt);
  const int port = server.Start();

  std::promise<void> release;
  std::promise<void> locked;
  std::thread holder([&, f = release.get_future()] {
    a.Lock();
    locked.set_value();
    f.wait();
    a.Unlock();
  });
  locked.get_future().wait();

  constexpr int kCallbacks = 100;
  std::vector<std::future<TExchange>> ofA;
  for (int i = 0; i < kCallbacks; ++i)
    ofA.push_back(std::async(std::launch::async,
                             [&] { return Exchange(port, CallbackRequest(a), 20000); }));
  std::this_thread::sleep_for(300ms);
  // Session B meanwhile: callbacks and pages, each in its usual time (loose
  // enough for sanitizer builds; a starved server does not answer at all).
  for (int i = 0; i < 10; ++i) {
    TExchange cb = Exchange(port, CallbackRequest(*b), 5000);
    EXPECT_EQ(cb.Status, 200) << i << cb.Head;
    EXPECT_LT(cb.Took, 2s) << i;
    TExchange page = Exchange(port, PageRequest(*b), 5000);
    EXPECT_EQ(page.Status, 200) << i << page.Head;
    EXPECT_LT(page.Took, 2s) << i;
  }
  // Those of A that were refused were refused quickly, with Retry-After.
  int refused = 0;
  for (auto& f : ofA) {
    if (f.wait_for(0s) != std::future_status::ready) continue;
    TExchange r = f.get();
    EXPECT_EQ(r.Status, 503) << r.Head;
    EXPECT_NE(r.Head.find("Retry-After: "), std::string::npos) << r.Head;
    EXPECT_LT(r.Took, 2s);
    ++refused;
  }
  const int capped = static_cast<int>(host.Controller().MaxSessionWaiters);
  EXPECT_GE(refused, kCallbacks - capped);
  // The ones that waited are served once the lock is free.
  release.set_value();
  holder.join();
  int served = 0;
  for (auto& f : ofA) {
    if (!f.valid()) continue;
    TExchange r = f.get();
    EXPECT_EQ(r.Status, 200) << r.Head;
    ++served;
  }
  EXPECT_EQ(refused + served, kCallbacks);
  EXPECT_LE(served, capped);
  server.Stop();
  b.reset();
}

// Pages and callbacks of one session share its waiting places, and a place
// is given back when its request is served.
TEST(SessionWaiters, PagesAndCallbacksShareTheCap) {
  THostFixture host(PlainForm, [](TIWServerController& sc) { sc.MaxSessionWaiters = 2; });
  TIWApplication& a = host.Session();
  RegisterPing(a);
  std::promise<void> release, locked;
  std::thread holder([&, f = release.get_future()] {
    a.Lock();
    locked.set_value();
    f.wait();
    a.Unlock();
  });
  locked.get_future().wait();
  auto page = std::async(std::launch::async, [&] { return host.Get("/"); });
  auto cb = std::async(std::launch::async, [&] { return host.Callback("PING"); });
  for (int i = 0; i < 400 && a.LockWaiters() < 2; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(a.LockWaiters(), 2u);
  THTTPReply page2 = host.Get("/");
  EXPECT_EQ(page2.Code(), 503);
  EXPECT_EQ(page2.GetHeader("Retry-After"), "1");
  auto cb2 = host.Callback("PING");
  EXPECT_EQ(cb2.Code, 503);
  EXPECT_EQ(cb2.Error, "Server busy, please retry");
  release.set_value();
  holder.join();
  EXPECT_EQ(page.get().Code(), 200);
  EXPECT_EQ(cb.get().Code, 200);
  EXPECT_EQ(a.LockWaiters(), 0u);
  EXPECT_EQ(host.Get("/").Code(), 200);
  EXPECT_EQ(host.Callback("PING").Code, 200);
}

}  // namespace
}  // namespace zq
