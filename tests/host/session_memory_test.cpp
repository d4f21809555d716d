// What anonymous visitors can make the server keep: a session that never
// proves a browser came back ends within minutes, and the session table is
// capped by a memory budget, learnt from what sessions really keep.
#include <gtest/gtest.h>

#include <string>

#include "host/sessionmemory.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
using namespace std::chrono_literals;

TIWAppForm* LabelForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  auto* l = Create<TIWLabel>(f);
  l->SetName("Label1");
  l->SetParent(f);
  return f;
}

// A cookieless page load; the new session's ID ("" when refused).
std::string Visit(THostFixture& host, int* code = nullptr) {
  THTTPRequest req;
  req.URL = "/";
  THTTPReply r = host.Send(req);
  if (code) *code = r.Code();
  return r.Cookies().empty() ? std::string() : r.Cookies()[0].Value;
}

// The page's "alive" post, with or without the session's token.
int Alive(THostFixture& host, const std::string& cookie, const std::string& token) {
  THTTPRequest req;
  req.Method = "POST";
  req.URL = "/$/alive";
  req.SetHeader("Cookie", "ZQSESSION=" + cookie);
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.Content = "ZQ_TOKEN=" + token;
  return host.Send(req).Code();
}

TEST(SessionMemory, ASessionNoBrowserCameBackForEndsWithinMinutes) {
  auto now = std::chrono::steady_clock::now();
  THostFixture host(LabelForm, [&](TIWServerController& sc) { sc.SetClock([&] { return now; }); });
  TIWServerController& sc = host.Controller();
  ASSERT_EQ(sc.AnonymousSessionTimeout, 120s);
  ASSERT_EQ(sc.SessionTimeout, 20min);
  const std::string bot = Visit(host);
  const std::string reader = Visit(host);
  const std::string clicker = Visit(host);
  ASSERT_FALSE(bot.empty());
  // The reader's page said it loaded; another session's token proves nothing.
  auto reader_app = sc.FindSession(reader);
  ASSERT_NE(reader_app, nullptr);
  EXPECT_EQ(Alive(host, bot, reader_app->Token()), 403);
  EXPECT_EQ(Alive(host, reader, reader_app->Token()), 204);
  EXPECT_EQ(Alive(host, "no-such-session", reader_app->Token()), 410);
  reader_app.reset();
  // The clicker made a callback.
  {
    auto app = sc.FindSession(clicker);
    TIWThreadSessionSwitch sw(app.get());
    app->CallBacks().Register("PING", [](TStringList&) {});
  }
  THTTPRequest cb;
  cb.Method = "POST";
  cb.URL = "/$/callback?callback=PING";
  cb.SetHeader("Cookie", "ZQSESSION=" + clicker);
  cb.SetHeader("X-ZQ-Token", sc.FindSession(clicker)->Token());
  EXPECT_EQ(host.Send(cb).Code(), 200);
  now += 119s;
  EXPECT_NE(sc.FindSession(bot), nullptr);
  now += 2s;
  EXPECT_EQ(sc.ExpireSessions(), 2u);  // the bot's and the fixture's own: neither came back
  EXPECT_EQ(sc.FindSession(bot), nullptr);
  EXPECT_NE(sc.FindSession(reader), nullptr);
  EXPECT_NE(sc.FindSession(clicker), nullptr);
  // The others keep the full idle time.
  now += 17min;  // 19 minutes after its alive post
  EXPECT_NE(sc.FindSession(reader), nullptr);
  now += 2min;
  EXPECT_EQ(sc.FindSession(reader), nullptr);
  // Only posts count: a GET of the alive path changes nothing.
  THTTPRequest get;
  get.URL = "/$/alive";
  EXPECT_EQ(host.Send(get).Code(), 405);
}

TEST(SessionMemory, TheTableHoldsWhatTheBudgetHolds) {
  THostFixture host(LabelForm, [](TIWServerController& sc) {
    sc.SessionMemory().Fix(100 * 1024);  // as if each session kept 100 KiB
    sc.MaxSessionMemory = 1024 * 1024;   // 1 MiB: ten sessions
  });
  TIWServerController& sc = host.Controller();
  EXPECT_EQ(sc.SessionCapacity(), 10u);
  // The fixture's session came back; nine more fit.
  ASSERT_EQ(Alive(host, host.Cookie(), host.Token()), 204);
  std::vector<std::string> ids;
  for (int i = 0; i < 9; ++i) ids.push_back(Visit(host));
  EXPECT_EQ(sc.SessionCount(), 10u);
  // A flood of anonymous visits keeps the table at the budget: the oldest
  // anonymous session goes, the engaged one stays, nobody is refused.
  std::string last;
  for (int i = 0; i < 50; ++i) {
    int code = 0;
    last = Visit(host, &code);
    EXPECT_EQ(code, 200);
  }
  EXPECT_EQ(sc.SessionCount(), 10u);
  EXPECT_NE(sc.FindSession(host.Cookie()), nullptr);
  EXPECT_EQ(sc.FindSession(ids[0]), nullptr);
  EXPECT_NE(sc.FindSession(last), nullptr);
  // The session count cap still holds below the budget.
  sc.MaxSessions = 4;
  EXPECT_EQ(sc.SessionCapacity(), 4u);
  // A smaller budget: the anonymous sessions make room, and when only
  // sessions that came back are left, a new one is refused.
  sc.MaxSessions = 10000;
  sc.MaxSessionMemory = 100 * 1024;
  EXPECT_EQ(sc.SessionCapacity(), 1u);
  int code = 0;
  EXPECT_TRUE(Visit(host, &code).empty());
  EXPECT_EQ(code, 503);
  EXPECT_EQ(sc.SessionCount(), 1u);
  EXPECT_NE(sc.FindSession(host.Cookie()), nullptr);
}

TEST(SessionMemory, TheEstimateFollowsWhatSessionsKeep) {
  TZQSessionMemory m;
  EXPECT_EQ(m.Estimate(), TZQSessionMemory::kInitialEstimate);
  m.Sample(800 * 1024);  // the first sample is taken as it is
  EXPECT_EQ(m.Estimate(), 800u * 1024);
  m.Sample(0);  // a blurred sample moves it an eighth, within the floor
  EXPECT_EQ(m.Estimate(), 800u * 1024 - 100 * 1024 + TZQSessionMemory::kMinEstimate / 8);
  m.Sample(size_t{1} << 40);  // and never past the ceiling
  EXPECT_LE(m.Estimate(), TZQSessionMemory::kMaxEstimate);
  EXPECT_EQ(m.SessionsWithin(0), 1u);
  m.Fix(1000);
  m.Sample(5000000);
  EXPECT_EQ(m.Estimate(), 1000u);
  EXPECT_EQ(m.SessionsWithin(10000), 10u);
}

// A form that keeps about a mebibyte per session.
TIWAppForm* HeavyForm(TIWApplication& app) {
  auto* f = LabelForm(app);
  auto* l = Create<TIWLabel>(f);
  l->SetName("Big");
  l->SetParent(f);
  l->SetCaption(std::string(1 << 20, 'x'));
  return f;
}

TEST(SessionMemory, ANewSessionIsMeasured) {
  if (ZQHeapInUse() == 0) GTEST_SKIP() << "the heap in use cannot be read with this allocator";
  THostFixture host(HeavyForm);
  // The fixture's first visit was measured: a mebibyte and then some (the
  // page itself, two mebibytes of text and markup, not counted).
  for (int i = 0; i < 8; ++i) Visit(host);
  const size_t estimate = host.Controller().SessionMemory().Estimate();
  EXPECT_GE(estimate, size_t{1} << 20);
  EXPECT_LT(estimate, size_t{6} << 20);
  // With the default budget a server of such sessions holds under a thousand.
  EXPECT_LT(host.Controller().SessionCapacity(), 1024u);
}

}  // namespace
}  // namespace zq
