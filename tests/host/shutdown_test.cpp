// A shutdown as the runner does it on SIGTERM, through the real server: the
// server drains (the request in flight is answered), then the sessions end
// and every session-end hook runs once for each of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "host/server/server.h"
#include "host/server_client.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
using namespace std::chrono_literals;

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

TEST(Shutdown, DrainThenEndSessionsRunsTheirEndHooks) {
  THostFixture host(PlainForm);
  std::mutex m;
  std::multiset<std::string> ended;
  const int hook = RegisterSessionEndHook([&](TIWApplication& app) {
    std::lock_guard<std::mutex> lock(m);
    ended.insert(app.AppID());
  });
  TServerOptions opt;
  opt.Port = 0;
  TZQHTTPServer server(
      [&](THTTPRequest& req, THTTPReply& reply) {
        if (req.PathInfo() == "/slow") {
          std::this_thread::sleep_for(400ms);
          reply.WriteString("slow");
          return;
        }
        host.Controller().HandleRequest(req, reply);
      },
      opt);
  const int port = server.Start();
  // Two browsers with a session each.
  std::set<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    testclient::Raw c(port);
    ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const std::string r = c.ReadReply();
    const size_t at = r.find("ZQSESSION=");
    ASSERT_NE(at, std::string::npos) << r;
    ids.insert(r.substr(at + 10, r.find(';', at) - at - 10));
  }
  // (The fixture's own session is held by the fixture, so it ends, with its
  // hooks, when the fixture lets it go; not counted here.)
  const std::string own = host.Cookie();
  testclient::Raw inFlight(port);
  ASSERT_TRUE(inFlight.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(server.Drain(5s));
  EXPECT_EQ(testclient::Status(inFlight.ReadReply()), 200);
  {
    std::lock_guard<std::mutex> lock(m);
    EXPECT_TRUE(ended.empty());  // draining ends no session by itself
  }
  host.Controller().EndAllSessions();
  EXPECT_EQ(host.Controller().SessionCount(), 0u);
  {
    std::lock_guard<std::mutex> lock(m);
    std::multiset<std::string> browsers = ended;
    browsers.erase(own);
    EXPECT_EQ(std::set<std::string>(browsers.begin(), browsers.end()), ids);
    EXPECT_EQ(browsers.size(), ids.size());  // once each
  }
  UnregisterSessionEndHook(hook);
}

}  // namespace
}  // namespace zq
