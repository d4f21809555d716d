// Request bodies against the embedded server: slow and broken-off uploads,
// many at once, from one address or several, beside a session whose lock
// the upload's handler holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/http.h"
#include "host/server/server.h"
#include "tests/host/server_client.h"

namespace zq {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testclient::Raw;
using testclient::Status;

// Raw bodies of this type are uploads (claimed by a content parser, as the
// upload component claims its own).
constexpr const char* kUploadType = "application/octet-stream";

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v ? std::max(1, std::atoi(v)) : fallback;
}

class ServerBodies : public ::testing::Test {
 protected:
  ServerBodies()
      : claim_(RegisterContentParser([](const THTTPRequest& ARequest) {
          return ARequest.GetHeader("Content-Type") == kUploadType;
        })) {}
  ~ServerBodies() override { UnregisterContentParser(claim_); }
  void Start(TServerOptions opt, TZQHTTPServer::Handler h) {
    opt.Port = 0;
    server_ = std::make_unique<TZQHTTPServer>(std::move(h), opt);
    port_ = server_->Start();
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }
  const int claim_;
  std::unique_ptr<TZQHTTPServer> server_;
  int port_ = 0;
};

// One session's lock, as the host's controller takes it: an upload's handler
// holds it while it reads the body, callbacks of the same session wait for it.
struct SessionLockStandIn {
  std::timed_mutex lock;
  std::atomic<bool> held{false};
  std::atomic<int> waiting{0};
};

// A slow upload whose handler holds the session's lock is broken off while
// 40 callbacks of the same session wait for that lock; then a complete
// upload whose client goes away while its handler still reads. Round after
// round: every callback is answered, nothing is touched after it is freed
// (run under ASan and TSan; ZQ_STRESS_ROUNDS sets the count).
TEST_F(ServerBodies, ABrokenOffUploadHoldingTheSessionLockWhileCallbacksWaitStress) {
  const int rounds = EnvInt("ZQ_STRESS_ROUNDS", 6);
  constexpr int kCallbacks = 40;
  TServerOptions opt;
  opt.Workers = 32;
  opt.MaxBufferedBodyBytes = 64 * 1024;
  opt.ReadTimeoutSeconds = 5;
  SessionLockStandIn session;
  std::atomic<int> uploadsEnded{0};
  Start(opt, [&](THTTPRequest& req, THTTPReply& r) {
    r.SetContentType("text/plain");
    if (req.PathInfo() == "/upload") {
      std::unique_lock<std::timed_mutex> lock(session.lock, std::defer_lock);
      if (!lock.try_lock_for(10s)) return r.SetCode(503);
      session.held = true;
      std::vector<char> buf(256 * 1024);
      uint64_t total = 0;
      try {
        while (size_t n = req.BodySource().Read(buf.data(), buf.size())) {
          total += n;
          std::this_thread::sleep_for(1ms);  // a handler that takes its time
        }
      } catch (...) {
        session.held = false;
        ++uploadsEnded;
        throw;
      }
      session.held = false;
      ++uploadsEnded;
      return r.WriteString("stored " + std::to_string(total));
    }
    ++session.waiting;
    std::unique_lock<std::timed_mutex> lock(session.lock, std::defer_lock);
    const bool got = lock.try_lock_for(15s);
    --session.waiting;
    if (!got) return r.SetCode(503);
    r.WriteString("callback " + req.GetField("n"));
  });
  const std::string body(2 * 1024 * 1024, 'b');
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool slow = round % 2 == 0;  // else: whole, then gone while handled
    const int endedBefore = uploadsEnded.load();
    auto upload = std::make_unique<Raw>(port_, 10000);
    ASSERT_TRUE(upload->Ok());
    ASSERT_TRUE(upload->Send(
        "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: " + std::string(kUploadType) +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
    ASSERT_TRUE(upload->Send(std::string_view(body).substr(0, slow ? 300 * 1024 : body.size())));
    // The handler takes the lock (at once where bodies stream to it, once
    // the body is whole where they do not).
    const auto until = Clock::now() + 2s;
    while (!session.held && Clock::now() < until) std::this_thread::sleep_for(1ms);
    std::vector<std::unique_ptr<Raw>> callbacks;
    for (int i = 0; i < kCallbacks; ++i) {
      callbacks.push_back(std::make_unique<Raw>(port_, 20000));
      const std::string form = "n=" + std::to_string(i);
      ASSERT_TRUE(
          callbacks.back()->Send("POST /callback HTTP/1.1\r\nHost: x\r\nContent-Type: "
                                 "application/x-www-form-urlencoded\r\nContent-Length: " +
                                 std::to_string(form.size()) + "\r\n\r\n" + form));
    }
    const auto queued = Clock::now() + 1s;
    while (session.held && session.waiting < kCallbacks && Clock::now() < queued)
      std::this_thread::sleep_for(1ms);
    upload->Abort();
    upload.reset();
    for (int i = 0; i < kCallbacks; ++i) {
      const std::string reply = callbacks[i]->ReadReply();
      EXPECT_EQ(Status(reply), 200) << "callback " << i << ": " << reply;
      EXPECT_NE(reply.find("callback " + std::to_string(i)), std::string::npos) << reply;
    }
    // The upload's handler, where one ran, has ended.
    const auto ended = Clock::now() + 10s;
    while (session.held && Clock::now() < ended) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(session.held.load());
    EXPECT_LE(uploadsEnded.load() - endedBefore, 1);
  }
  const auto drained = Clock::now() + 10s;
  while (server_->OpenConnections() > 0 && Clock::now() < drained) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(server_->OpenConnections(), 0u);
}

}  // namespace
}  // namespace zq
