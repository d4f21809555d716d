// Request bodies against the embedded server: slow and broken-off uploads,
// many at once, from one address or several, beside a session whose lock
// the upload's handler holds.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
// (A condition variable, not std::timed_mutex, whose timed lock ThreadSanitizer
// cannot follow.)
struct SessionLockStandIn {
  std::mutex m;
  std::condition_variable cv;
  bool locked = false;
  std::atomic<bool> held{false};  // by an upload's handler
  std::atomic<int> waiting{0};
  bool TryLockFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, timeout, [this] { return !locked; })) return false;
    locked = true;
    return true;
  }
  void Unlock() {
    {
      std::lock_guard<std::mutex> lock(m);
      locked = false;
    }
    cv.notify_one();
  }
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
      if (!session.TryLockFor(10s)) return r.SetCode(503);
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
        session.Unlock();
        ++uploadsEnded;
        throw;
      }
      session.held = false;
      session.Unlock();
      ++uploadsEnded;
      return r.WriteString("stored " + std::to_string(total));
    }
    ++session.waiting;
    const bool got = session.TryLockFor(15s);
    --session.waiting;
    if (!got) return r.SetCode(503);
    r.WriteString("callback " + req.GetField("n"));
    session.Unlock();
  });
  const std::string body(2 * 1024 * 1024, 'b');
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool slow = round % 2 == 0;  // else: whole, then gone while handled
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
  }
  EXPECT_LE(uploadsEnded.load(), rounds);
  const auto drained = Clock::now() + 10s;
  while (server_->OpenConnections() > 0 && Clock::now() < drained) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(server_->OpenConnections(), 0u);
}

// The least time a request may take and still count as answered at its usual
// pace (sanitizers and a busy machine slow everything; a server whose workers
// are all taken does not answer at all).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kUsualFloor = 2s;
#else
constexpr auto kUsualFloor = 500ms;
#endif

// What a browser of another client asks for: a page, a static file, a
// callback (a small form post). Each answered as an application would.
void ServeLikeAnApplication(THTTPRequest& req, THTTPReply& r) {
  if (req.PathInfo() == "/app.js") {
    r.SetContentType("text/javascript");
    return r.WriteString(std::string(20000, ';'));
  }
  if (req.PathInfo() == "/callback") {
    r.SetContentType("text/xml");
    return r.WriteString("<r>" + req.GetField("v") + "</r>");
  }
  if (req.BodyPending()) {
    // An upload: read whole, as the upload component's receiver does.
    char buf[65536];
    while (req.BodySource().Read(buf, sizeof buf) > 0) {
    }
  }
  r.SetContentType("text/html");
  r.WriteString("<html><body>page</body></html>");
}

// A page, a static file and a callback of a fresh client; the longest of
// the three.
Clock::duration ThreeRequests(int port) {
  Clock::duration longest{};
  const std::string requests[] = {
      "GET /page HTTP/1.1\r\nHost: x\r\n\r\n", "GET /app.js HTTP/1.1\r\nHost: x\r\n\r\n",
      "POST /callback HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\nv=7"};
  for (const std::string& request : requests) {
    const auto t0 = Clock::now();
    Raw c(port, 5000);
    EXPECT_TRUE(c.Send(request));
    const std::string reply = c.ReadReply();
    EXPECT_EQ(Status(reply), 200) << request.substr(0, 20) << ": " << reply;
    longest = std::max(longest, Clock::now() - t0);
  }
  return longest;
}

// The head of a body that will take its time: raw and multipart uploads (the
// server spools those) and a plain form post, each far longer than what
// follows it.
std::string DrippingHead(int i) {
  switch (i % 3) {
    case 0:
      return "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: application/octet-stream\r\n"
             "Content-Length: 10485760\r\n\r\n";
    case 1:
      return "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
             "boundary=XyZ\r\nContent-Length: 10485760\r\n\r\n--XyZ\r\nContent-Disposition: "
             "form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n";
    default:
      return "POST /page HTTP/1.1\r\nHost: x\r\nContent-Type: "
             "application/x-www-form-urlencoded\r\nContent-Length: 100000\r\n\r\nv=";
  }
}

// 64 connections, eight from each of eight client addresses, send a body a
// byte at a time; another client's page, static file and callback requests
// are answered as fast as before they came, although the server has far
// fewer workers than there are dripping bodies.
TEST_F(ServerBodies, SixtyFourDrippingBodiesLeaveOtherClientsTheirUsualTime) {
  TServerOptions opt;
  opt.Workers = 4;
  Start(opt, ServeLikeAnApplication);
  const Clock::duration before = ThreeRequests(port_);
  std::vector<std::unique_ptr<Raw>> drips;
  for (int i = 0; i < 64; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i / 8);
    drips.push_back(std::make_unique<Raw>(port_, 5000, from.c_str()));
    ASSERT_TRUE(drips.back()->Ok()) << from;
    ASSERT_TRUE(drips.back()->Send(DrippingHead(i)));
  }
  // They drip for two seconds (slow bodies by then), then the other client
  // comes, while they go on.
  Clock::duration during{};
  for (int tick = 0; tick < 8; ++tick) {
    for (auto& d : drips) EXPECT_TRUE(d->Send("a")) << "a dripping body was cut off early";
    std::this_thread::sleep_for(250ms);
    if (tick >= 5) during = std::max(during, ThreeRequests(port_));
  }
  const auto usual = std::max<Clock::duration>(10 * before, kUsualFloor);
  EXPECT_LT(during, usual) << "before: "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(before).count()
                           << " ms";
  // None of them was cut off: they are all still waiting for their answer.
  for (auto& d : drips) {
    pollfd p{d->Fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0);
  }
  EXPECT_GE(server_->OpenConnections(), 64u);
}

// The bodies of one client address that are still arriving a second after
// their head are capped; other addresses keep their own share, and a body
// that completes gives its place back.
TEST_F(ServerBodies, SlowBodiesArePerAddressCapped) {
  TServerOptions opt;
  opt.MaxSlowBodiesPerAddress = 3;
  opt.MinBodyBytesPerSecond = 1;
  opt.BodyRateWindowSeconds = 1;
  Start(opt, ServeLikeAnApplication);
  auto open = [this](const char* from) {
    auto c = std::make_unique<Raw>(port_, 3000, from);
    EXPECT_TRUE(
        c->Send("POST /page HTTP/1.1\r\nHost: x\r\nContent-Type: "
                "application/x-www-form-urlencoded\r\nContent-Length: 40\r\n\r\nv="));
    return c;
  };
  std::vector<std::unique_ptr<Raw>> mine;
  for (int i = 0; i < 5; ++i) mine.push_back(open("127.0.0.20"));
  auto other = open("127.0.0.21");
  for (int tick = 0; tick < 6; ++tick) {  // 1.5 s, a byte every 250 ms
    std::this_thread::sleep_for(250ms);
    for (auto& c : mine) c->Send("a");
    other->Send("a");
  }
  int cut = 0;
  for (auto& c : mine) {
    pollfd p{c->Fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && c->Closed()) ++cut;
  }
  EXPECT_EQ(cut, 2) << "five slow bodies of one address, three allowed";
  // The other address is not touched: its body completes and is answered.
  EXPECT_TRUE(other->Send(std::string(32, 'b')));
  EXPECT_EQ(Status(other->ReadReply()), 200);
  // One of the three completes: a new slow body of the address is let in.
  std::unique_ptr<Raw>* done = nullptr;
  for (auto& c : mine) {
    pollfd p{c->Fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) == 0) {
      done = &c;
      break;
    }
  }
  ASSERT_NE(done, nullptr);
  EXPECT_TRUE((*done)->Send(std::string(32, 'b')));
  EXPECT_EQ(Status((*done)->ReadReply()), 200);
  auto next = open("127.0.0.20");
  for (int tick = 0; tick < 6; ++tick) {
    std::this_thread::sleep_for(250ms);
    EXPECT_TRUE(next->Send("a"));
  }
  EXPECT_TRUE(next->Send(std::string(32, 'b')));
  EXPECT_EQ(Status(next->ReadReply()), 200);
}

// A body must keep a minimum rate over each window, and be whole within the
// total body time however steadily it comes.
TEST_F(ServerBodies, ASlowBodyIsClosedAtTheMinimumRateOrTheTotalTime) {
  TServerOptions opt;
  opt.MinBodyBytesPerSecond = 1000;
  opt.BodyRateWindowSeconds = 1;
  opt.BodyTimeoutSeconds = 3;
  Start(opt, ServeLikeAnApplication);
  auto post = [this](size_t length) {
    auto c = std::make_unique<Raw>(port_, 6000);
    EXPECT_TRUE(
        c->Send("POST /page HTTP/1.1\r\nHost: x\r\nContent-Type: "
                "application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(length) + "\r\n\r\n"));
    return c;
  };
  // A byte every 100 ms: far below the rate, closed after its first window.
  {
    auto c = post(1000);
    const auto t0 = Clock::now();
    bool cut = false;
    for (int i = 0; i < 40 && !cut; ++i) {
      cut = !c->Send("a");
      pollfd p{c->Fd(), POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) cut = c->Closed();
    }
    EXPECT_TRUE(cut);
    EXPECT_LT(Clock::now() - t0, 2500ms);
  }
  // 2,000 bytes a second for two seconds: above the rate, and in time.
  {
    auto c = post(4000);
    for (int i = 0; i < 20; ++i) {
      EXPECT_TRUE(c->Send(std::string(200, 'a')));
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(Status(c->ReadReply()), 200);
  }
  // The same rate, but a body that would take five seconds: cut at three.
  {
    auto c = post(10000);
    const auto t0 = Clock::now();
    bool cut = false;
    for (int i = 0; i < 50 && !cut; ++i) {
      cut = !c->Send(std::string(200, 'a'));
      pollfd p{c->Fd(), POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) cut = c->Closed();
    }
    EXPECT_TRUE(cut);
    EXPECT_GT(Clock::now() - t0, 2500ms);
    EXPECT_LT(Clock::now() - t0, 4500ms);
  }
  // The server is free for the next client.
  EXPECT_LT(ThreeRequests(port_), 1s);
}

// Descriptors of this process open on files in `dir` (spool files have no
// name there, but their descriptors still say where they were made).
int OpenFilesIn(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec && target.string().rfind(dir.string() + "/", 0) == 0) ++n;
  }
  return n;
}

// A large upload goes to a spool file in the spool folder as it arrives, not
// into memory, and the handler reads back every byte; one broken off part-way
// leaves nothing behind, nor does one the handler has read; one past the
// spool budget is refused.
TEST_F(ServerBodies, LargeUploadsAreSpooledAndLeaveNothingBehind) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zq-spool-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  TServerOptions opt;
  opt.SpoolDirectory = dir.string();
  opt.MaxBufferedBodyBytes = 64 * 1024;
  opt.MaxSpoolBytes = 6 * 1024 * 1024;
  std::string body(4 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 131) >> 7);
  std::atomic<int> whole{0};
  std::atomic<int> filesWhileHandled{-1};
  Start(opt, [&](THTTPRequest& req, THTTPReply& r) {
    filesWhileHandled = OpenFilesIn(dir);
    EXPECT_TRUE(req.Content.empty());
    std::string got;
    char buf[65536];
    while (size_t n = req.BodySource().Read(buf, sizeof buf)) got.append(buf, n);
    if (got == body) ++whole;
    r.WriteString("got " + std::to_string(got.size()));
  });
  const std::string head =
      "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/octet-stream\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  auto spoolFiles = [&](int want) {
    const auto until = Clock::now() + 3s;
    while (OpenFilesIn(dir) != want && Clock::now() < until) std::this_thread::sleep_for(5ms);
    return OpenFilesIn(dir);
  };
  // Broken off half-way: the spool file existed, and is gone.
  {
    Raw c(port_);
    ASSERT_TRUE(c.Send(head + body.substr(0, body.size() / 2)));
    EXPECT_EQ(spoolFiles(1), 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "spool files have no name";
    c.Abort();
    EXPECT_EQ(spoolFiles(0), 0);
  }
  // Whole: the handler reads it back byte for byte, then it is gone.
  {
    Raw c(port_);
    ASSERT_TRUE(c.Send(head + body));
    const std::string r = c.ReadReply();
    EXPECT_EQ(Status(r), 200) << r;
    EXPECT_EQ(whole.load(), 1);
    EXPECT_EQ(filesWhileHandled.load(), 1);
    EXPECT_EQ(spoolFiles(0), 0);
  }
  // Two at once would pass the 6 MiB budget: the second is refused at its
  // head, the first still arrives whole.
  {
    Raw a(port_), b(port_);
    ASSERT_TRUE(a.Send(head + body.substr(0, 3 * 1024 * 1024)));
    EXPECT_EQ(spoolFiles(1), 1);
    ASSERT_TRUE(b.Send(head));
    EXPECT_EQ(Status(b.ReadUntil("\r\n\r\n")), 503);
    ASSERT_TRUE(a.Send(body.substr(3 * 1024 * 1024)));
    EXPECT_EQ(Status(a.ReadReply()), 200);
    EXPECT_EQ(whole.load(), 2);
  }
  EXPECT_EQ(spoolFiles(0), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zq
