// Out-of-band requests (action-map entries) and a session's state: a request
// touches its session only under the session's lock, whatever it asks for;
// entries of no session run under the application's lock; the session an
// entry reaches by ID lives until its lock is released.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <future>
#include <string>
#include <thread>

#include "actionmap/map.h"
#include "actionmap/responder.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/http.h"
#include "host/sessionlock.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::TCallbackResult;
using hosttest::THostFixture;
using namespace std::chrono_literals;

const std::string kLive = "11111111111111111111111111111111";
const std::string kGone = "22222222222222222222222222222222";
const std::string kOther = "33333333333333333333333333333333";

TIWAppForm* MainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

// A one-shot gate between two threads.
struct Gate {
  std::promise<void> p;
  std::shared_future<void> f = p.get_future().share();
  void Open() { p.set_value(); }
  bool Wait(std::chrono::milliseconds d = 10s) const {
    return f.wait_for(d) == std::future_status::ready;
  }
};

TIWZQJQMapEvent Handler(void* owner, std::function<void(THTTPRequest&, THTTPReply&)> body) {
  return TIWZQJQMapEvent(owner, [body](const std::string&, TStringList*, THTTPRequest& req,
                                       THTTPReply& reply) { body(req, reply); });
}

THTTPReply WithoutCookie(THostFixture& host, const std::string& url) {
  THTTPRequest req;
  req.URL = url;
  return host.Send(req);
}

// A callback is being served while action-map requests arrive for the same
// session: one for an entry that is gone, one for a live entry (it waits for
// the lock), one for an entry of another session, and one from another
// session for the live entry. The callback's queued response, its reply and
// its flags stay its own; its response arrives whole and in order.
TEST(ActionMapSessionState, CallbackInProgressKeepsItsResponseWhole) {
  THostFixture host(MainForm);
  TIWApplication& app = host.Session();
  auto other = host.Controller().NewSession();
  ASSERT_TRUE(other);
  Gate inside, resume;
  std::atomic<bool> replySwapped{false}, flagsLost{false};
  {
    TIWThreadSessionSwitch sw(&app);
    app.CallBacks().Register("SLOW", [&](TStringList&) {
      THTTPReply* mine = app.Response();
      THTTPRequest* myRequest = app.Request();
      app.CallBackResponse().AddJavaScriptToExecute("first();");
      inside.Open();
      resume.Wait();
      if (app.Response() != mine || app.Request() != myRequest) replySwapped = true;
      if (!app.IsCallBack() || !app.CallBackProcessing()) flagsLost = true;
      app.CallBackResponse().AddJavaScriptToExecute("second();");
    });
  }
  std::atomic<int> liveCalls{0};
  std::atomic<bool> liveAttached{false};
  const std::string live = AddZQJQMapEvent(
      kLive, "Get", app.AppID(), Handler(&liveCalls, [&](THTTPRequest& req, THTTPReply& r) {
        ++liveCalls;
        liveAttached = app.Request() == &req && app.Response() == &r && !app.IsCallBack();
        r.SetBody("live");
      }),
      mrtText);
  const std::string gone = AddZQJQMapEvent(
      kGone, "Get", app.AppID(), Handler(&liveCalls, [](THTTPRequest&, THTTPReply&) {}), mrtText);
  DelZQJQMapEvent(kGone, "Get");
  const std::string foreign = AddZQJQMapEvent(
      kOther, "Get", other->AppID(), Handler(&liveCalls, [&](THTTPRequest&, THTTPReply&) {
        ++liveCalls;
      }),
      mrtText);

  auto callback = std::async(std::launch::async, [&] { return host.Callback("SLOW"); });
  ASSERT_TRUE(inside.Wait());
  // The entry that is gone and the entry of another session are answered at
  // once, without the session's lock.
  THTTPReply goneReply = host.Get(gone);
  EXPECT_EQ(goneReply.Code(), 500);
  EXPECT_NE(goneReply.CodeText().find("no longer existant"), std::string::npos);
  THTTPReply foreignReply = host.Get(foreign);
  EXPECT_NE(foreignReply.Body().find("Mapping Session different"), std::string::npos);
  // Another session's cookie on this session's entry: refused at once too.
  THTTPRequest fromOther = host.MakeRequest("GET", live);
  fromOther.SetHeader("Cookie", "ZQSESSION=" + other->AppID());
  THTTPReply otherReply = host.Send(fromOther);
  EXPECT_NE(otherReply.Body().find("Mapping Session different"), std::string::npos);
  // The live entry waits for the callback to end.
  auto waiting = std::async(std::launch::async, [&] { return host.Get(live); });
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(liveCalls, 0);
  resume.Open();

  TCallbackResult r = callback.get();
  EXPECT_EQ(r.Code, 200);
  ASSERT_GE(r.Scripts.size(), 2u) << r.Body;
  EXPECT_EQ(r.Scripts[0], "first();");
  EXPECT_EQ(r.Scripts[1], "second();");
  EXPECT_FALSE(replySwapped);
  EXPECT_FALSE(flagsLost);
  EXPECT_EQ(waiting.get().Body(), "live");
  EXPECT_EQ(liveCalls, 1);
  EXPECT_TRUE(liveAttached);  // the entry's request is the session's while it runs
  // And nothing of either request stays attached afterwards.
  EXPECT_EQ(app.Request(), nullptr);
  EXPECT_EQ(app.Response(), nullptr);
  host.Controller().EndSession(other->AppID());
}

// A session found by the entry's ID (the bare URL form) that ends while its
// handler runs: only the request keeps it alive, and it must until the
// session's lock is released (ASan sees a use after free otherwise). The
// session is made here so that no test reference keeps it.
TEST(ActionMapSessionState, SessionEndingInItsHandlerOutlivesItsLock) {
  THostFixture host(MainForm, [](TIWServerController& sc) { sc.SessionInURL = true; });
  std::string appID = host.Controller().NewSession()->AppID();
  ASSERT_FALSE(appID.empty());
  std::atomic<int> calls{0};
  AddZQJQMapEvent(kLive, "End", appID,
                  Handler(&calls,
                          [&](THTTPRequest&, THTTPReply& r) {
                            ++calls;
                            host.Controller().EndSession(appID);
                            r.SetBody("ended");
                          }),
                  mrtText);
  THTTPReply reply = WithoutCookie(host, "/IWZQJQ/ID" + kLive + "ActionEnd");
  EXPECT_EQ(reply.Body(), "ended");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(host.Controller().FindSession(appID), nullptr);
  DelZQJQMapEvent(kLive, "End");
}

// With sessions in URL paths the URLs the map hands out reach their entry,
// with the cookie or without it; another session's cookie does not. Every
// request that reaches a session refreshes its idle time, the bare form too.
TEST(ActionMapSessionState, SessionInURLAnswersItsURLsAndKeepsTheSessionAlive) {
  auto now = std::chrono::steady_clock::now();
  THostFixture host(MainForm, [&](TIWServerController& sc) {
    sc.SessionInURL = true;
    sc.SetClock([&] { return now; });
  });
  std::atomic<int> calls{0};
  const std::string url = AddZQJQMapEvent(
      kLive, "Get", host.Session().AppID(), Handler(&calls, [&](THTTPRequest&, THTTPReply& r) {
        ++calls;
        r.SetBody("ok");
      }),
      mrtText);
  ASSERT_EQ(url, "/" + host.Session().AppID() + "/IWZQJQ/ID" + kLive + "ActionGet");
  EXPECT_EQ(host.Get(url).Body(), "ok");
  EXPECT_EQ(WithoutCookie(host, url).Body(), "ok");
  EXPECT_EQ(calls, 2);
  auto stranger = host.Controller().NewSession();
  THTTPRequest req = host.MakeRequest("GET", url);
  req.SetHeader("Cookie", "ZQSESSION=" + stranger->AppID());
  EXPECT_EQ(host.Send(req).Code(), 404);
  EXPECT_EQ(calls, 2);
  // The bare form, request after request, keeps the session from expiring
  // (a session its browser came back for, which keeps the full idle time).
  host.Session().SetEngaged();
  const auto timeout = host.Controller().SessionTimeout;
  for (int i = 0; i < 3; ++i) {
    now += timeout - 1s;
    EXPECT_EQ(WithoutCookie(host, "/IWZQJQ/ID" + kLive + "ActionGet").Body(), "ok") << i;
  }
  EXPECT_NE(host.Controller().FindSession(host.Session().AppID()), nullptr);
  EXPECT_EQ(calls, 5);
  DelZQJQMapEvent(kLive, "Get");
}

// An entry registered outside any session belongs to the application: its
// handlers run one at a time under the application's lock, and deleting it
// waits for a handler that runs, so the control it calls may be freed after.
TEST(ActionMapSessionState, ApplicationEntriesRunUnderTheApplicationLock) {
  THostFixture host(MainForm);
  Gate inside, resume;
  std::atomic<int> running{0}, most{0}, calls{0};
  std::atomic<bool> alive{true}, usedAfterDelete{false};
  const std::string url = AddZQJQMapEvent(
      kLive, "Get", "", Handler(&calls, [&](THTTPRequest&, THTTPReply& r) {
        const int n = ++running;
        most = std::max(most.load(), n);
        if (++calls == 1) {
          inside.Open();
          resume.Wait();
        }
        if (!alive) usedAfterDelete = true;
        --running;
        r.SetBody("ok");
      }),
      mrtText);
  auto first = std::async(std::launch::async, [&] { return WithoutCookie(host, url); });
  ASSERT_TRUE(inside.Wait());
  auto second = std::async(std::launch::async, [&] { return WithoutCookie(host, url); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 1);  // the second waits for the application's lock
  auto deleted = std::async(std::launch::async, [&] {
    DelZQJQMapEvent(kLive, "Get");
    alive = false;  // the control would be freed now
  });
  EXPECT_EQ(deleted.wait_for(200ms), std::future_status::timeout);
  resume.Open();
  deleted.get();
  EXPECT_EQ(first.get().Body(), "ok");
  // The second request and the deletion both waited for the lock: the
  // request either ran before the deletion or found its entry gone; never
  // after the deletion returned.
  THTTPReply late = second.get();
  if (late.Body() == "ok") {
    EXPECT_EQ(calls, 2);
  } else {
    EXPECT_EQ(late.Body(), HTMLEscape("Browser is requesting the action \"Get\" for a control "
                                      "no longer existant!"));
    EXPECT_EQ(calls, 1);
  }
  EXPECT_EQ(most, 1);
  EXPECT_FALSE(usedAfterDelete);
}

// The requests waiting for one session are capped; the rest are told to come
// back (503, Retry-After) at once, whatever the entry's type.
TEST(ActionMapSessionState, BusyAnswersAre503WithRetryAfter) {
  THostFixture host(MainForm);
  ZQMapMaxSessionWaiters = 1;
  TIWApplication& app = host.Session();
  std::atomic<int> calls{0};
  std::string urls[3];
  const TIWZQJQMapResponseType types[3] = {mrtText, mrtJSon, mrtCustom};
  for (int i = 0; i < 3; ++i)
    urls[i] = AddZQJQMapEvent(kLive, "T" + std::to_string(i), app.AppID(),
                              Handler(&calls, [&](THTTPRequest&, THTTPReply& r) {
                                ++calls;
                                r.SetBody("done");
                              }),
                              types[i]);
  Gate locked, release;
  std::thread holder([&] {
    app.Lock();
    locked.Open();
    release.Wait();
    app.Unlock();
  });
  ASSERT_TRUE(locked.Wait());
  auto waiting = std::async(std::launch::async, [&] { return host.Get(urls[0]); });
  for (int i = 0; i < 100 && app.LockWaiters() == 0; ++i) std::this_thread::sleep_for(10ms);
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    THTTPReply busy = host.Get(urls[i]);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << i;
    EXPECT_EQ(busy.Code(), 503) << i;
    EXPECT_EQ(busy.GetHeader("Retry-After"), "1") << i;
    EXPECT_NE(busy.Body().find("Server Busy!"), std::string::npos) << i;
  }
  release.Open();
  holder.join();
  EXPECT_EQ(waiting.get().Body(), "done");
  EXPECT_EQ(calls, 1);
  ZQMapMaxSessionWaiters = 4;
  for (int i = 0; i < 3; ++i) DelZQJQMapEvent(kLive, "T" + std::to_string(i));
}

// A body still on its way is read before the session's lock is taken: a
// client that sends slowly holds no lock while it sends.
TEST(ActionMapSessionState, PendingBodyIsReadBeforeTheLock) {
  THostFixture host(MainForm);
  TIWApplication& app = host.Session();
  std::atomic<bool> lockedWhileReading{false};
  std::string received;
  const std::string url = AddZQJQMapEvent(
      kLive, "Up", app.AppID(), Handler(&received, [&](THTTPRequest& req, THTTPReply& r) {
        char buf[4096];
        while (size_t n = req.BodySource().Read(buf, sizeof buf)) received.append(buf, n);
        r.SetBody(std::to_string(received.size()));
      }),
      mrtCustom);
  // A source that hands out its bytes slowly and notes whether the request
  // holds the session's lock while it is read.
  class SlowSource : public THTTPBodySource {
   public:
    SlowSource(TIWApplication& app, std::atomic<bool>& seen) : app_(app), seen_(seen) {}
    std::optional<uint64_t> Length() const override { return 3 * 1000; }

   protected:
    size_t ReadSome(char* buffer, size_t size) override {
      if (left_ == 0) return 0;
      std::this_thread::sleep_for(20ms);
      if (app_.LockHeldByCurrentThread()) seen_ = true;
      const size_t n = std::min<size_t>({size, left_, 1000});
      std::memset(buffer, 'x', n);
      left_ -= n;
      return n;
    }

   private:
    TIWApplication& app_;
    std::atomic<bool>& seen_;
    size_t left_ = 3000;
  };
  THTTPRequest req = host.MakeRequest("POST", url);
  req.SetHeader("Content-Type", "application/octet-stream");
  req.SetBodySource(std::make_unique<SlowSource>(app, lockedWhileReading));
  THTTPReply reply = host.Send(req);
  EXPECT_EQ(reply.Body(), "3000");
  EXPECT_EQ(received, std::string(3000, 'x'));
  EXPECT_FALSE(lockedWhileReading);
  // A body over the host's upload limit is refused before the handler runs.
  host.Controller().MaxUploadSize = 1000;
  received.clear();
  THTTPRequest big = host.MakeRequest("POST", url);
  big.SetHeader("Content-Type", "application/octet-stream");
  big.SetBodySource(std::make_unique<SlowSource>(app, lockedWhileReading));
  EXPECT_EQ(host.Send(big).Code(), 413);
  EXPECT_TRUE(received.empty());
  DelZQJQMapEvent(kLive, "Up");
}

}  // namespace
}  // namespace zq
