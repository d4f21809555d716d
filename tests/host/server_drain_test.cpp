// Shutting the server down for a SIGTERM (Drain) and its health URL: a
// request in flight completes, new connections are refused, idle ones close
// at once, and the drain ends within its bound even when a handler hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "host/http.h"
#include "host/server/server.h"
#include "server_client.h"

namespace zq {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testclient::Raw;
using testclient::Status;

class ServerDrain : public ::testing::Test {
 protected:
  void SetUp() override {
    TServerOptions opt;
    opt.Port = 0;
    opt.Workers = 4;
    server_ = std::make_unique<TZQHTTPServer>(
        [this](THTTPRequest& req, THTTPReply& reply) {
          if (req.PathInfo() == "/slow") std::this_thread::sleep_for(600ms);
          if (req.PathInfo() == "/block") {
            ++blocked_;
            release_.wait();
          }
          reply.WriteString("done " + req.PathInfo());
        },
        opt);
    port_ = server_->Start();
  }
  void TearDown() override {
    releaser_.set_value();
    server_->Stop();
  }
  std::string Get(Raw& c, const std::string& path) {
    if (!c.Send("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n")) return {};
    return c.ReadReply();
  }

  std::promise<void> releaser_;
  std::shared_future<void> release_ = releaser_.get_future().share();
  std::atomic<int> blocked_{0};
  std::unique_ptr<TZQHTTPServer> server_;
  int port_ = 0;
};

TEST_F(ServerDrain, TheHealthUrlSaysAliveAndReady) {
  Raw c(port_);
  ASSERT_TRUE(c.Ok());
  std::string r = Get(c, "/$/health");
  EXPECT_EQ(Status(r), 200);
  EXPECT_NE(r.find("\r\n\r\nready\n"), std::string::npos) << r;
  EXPECT_NE(r.find("Cache-Control: no-store"), std::string::npos) << r;
  r = Get(c, "/$/health/live");
  EXPECT_EQ(Status(r), 200);
  EXPECT_NE(r.find("\r\n\r\nalive\n"), std::string::npos) << r;
  // Anything else under it is the application's.
  r = Get(c, "/$/health/other");
  EXPECT_NE(r.find("done /$/health/other"), std::string::npos) << r;
  EXPECT_TRUE(server_->Ready());
}

TEST_F(ServerDrain, ARequestInFlightCompletesNewConnectionsAreRefusedIdleOnesClose) {
  Raw idle(port_);
  ASSERT_EQ(Status(Get(idle, "/fast")), 200);  // kept alive, now idle
  Raw busy(port_);
  ASSERT_TRUE(busy.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::this_thread::sleep_for(150ms);  // in the handler now
  const auto t0 = Clock::now();
  auto drained = std::async(std::launch::async, [this] { return server_->Drain(5s); });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(server_->Ready());
  Raw late(port_);
  EXPECT_FALSE(late.Ok());     // refused: nobody accepts any more
  EXPECT_TRUE(idle.Closed());  // the idle connection went at once
  const std::string r = busy.ReadReply();
  EXPECT_EQ(Status(r), 200);
  EXPECT_NE(r.find("Connection: close"), std::string::npos) << r;
  EXPECT_NE(r.find("done /slow"), std::string::npos) << r;
  // The client closes on "Connection: close" (one that does not is let go
  // after a short linger, within the bound too).
  EXPECT_TRUE(busy.Closed());
  ::shutdown(busy.Fd(), SHUT_RDWR);
  EXPECT_TRUE(drained.get());
  EXPECT_LT(Clock::now() - t0, 2s);
  EXPECT_FALSE(server_->Running());
  EXPECT_TRUE(server_->Drain(5s));  // again: nothing left to do
}

TEST_F(ServerDrain, AHangingHandlerDoesNotHoldTheDrainPastItsBound) {
  Raw hung(port_);
  ASSERT_TRUE(hung.Send("GET /block HTTP/1.1\r\nHost: x\r\n\r\n"));
  for (int i = 0; i < 100 && blocked_ == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(blocked_.load(), 1);
  const auto t0 = Clock::now();
  EXPECT_FALSE(server_->Drain(300ms));  // the handler still runs
  const auto took = Clock::now() - t0;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);
  EXPECT_TRUE(hung.Closed());  // its client was let go
  EXPECT_TRUE(server_->Running());
  // Once the handler returns, Stop() joins the threads.
  releaser_.set_value();
  releaser_ = std::promise<void>();
  const auto t1 = Clock::now();
  server_->Stop();
  EXPECT_LT(Clock::now() - t1, 2s);
  EXPECT_FALSE(server_->Running());
}

}  // namespace
}  // namespace zq
