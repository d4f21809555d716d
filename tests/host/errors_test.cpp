// Failures of application code: each is logged once through the log hook
// (with the session's label, never its cookie), the browser learns no more
// than a generic message unless the debug switch is on, and a failed submit
// shows the page again, usable. Also the framing and referrer headers.
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <vector>

#include "foundation/exception.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/log.h"
#include "host/testing.h"

namespace zq {

// A label that fails to render while Broken is set.
class TFragileLabel : public TIWLabel {
  ZQ_CLASS(TFragileLabel, TIWLabel)
 public:
  using TIWLabel::TIWLabel;
  // static inline gives one switch shared by every instance and every test, so a test that sets it
  // must clear it again.
  static inline bool Broken = false;
  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) override {
    // The message carries the text of kSecret, which the tests then look for in replies.
    if (Broken) throw std::logic_error("render: dsn=postgres://admin:hunter2@db");
    return TIWLabel::RenderHTML(AContext);
  }
};
ZQ_IMPLEMENT_CLASS(TFragileLabel) {}

namespace {

using hosttest::TCallbackResult;
using hosttest::THostFixture;

// Thrown texts include this, and the tests search reply bodies for it to show that details stay in
// the log.
const std::string kSecret = "hunter2";

// Collects what the log hook gets while it lives; the hook it replaced is
// put back afterwards.
class LogCapture {
 public:
  LogCapture() {
    // ZQSetLogHook returns the hook it replaces; it is kept to be put back in the destructor.
    previous_ = ZQSetLogHook([this](const TZQLogRecord& r) {
      // records_ is appended under the lock, and Records() copies it under the same lock.
      std::lock_guard<std::mutex> g(lock_);
      records_.push_back(r);
    });
  }
  // Moving previous_ back restores the hook that was installed before this capture.
  ~LogCapture() { ZQSetLogHook(std::move(previous_)); }
  std::vector<TZQLogRecord> Records() {
    std::lock_guard<std::mutex> g(lock_);
    return records_;
  }
  // True if a hook was installed before this capture replaced it.
  bool HadHook() const { return static_cast<bool>(previous_); }

 private:
  std::mutex lock_;
  std::vector<TZQLogRecord> records_;
  TZQLogHook previous_;
};

struct Handles {
  TIWButton* button = nullptr;
  TIWEdit* edit = nullptr;
};

THostFixture::TFormFactory FormWith(Handles& h) {
  return [&h](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    auto* l = Create<TFragileLabel>(f);
    l->SetName("Label1");
    l->SetParent(f);
    l->SetCaption("still here");
    h.edit = Create<TIWEdit>(f);
    h.edit->SetName("Edit1");
    h.edit->SetParent(f);
    h.button = Create<TIWButton>(f);
    h.button->SetName("Save");
    h.button->SetParent(f);
    return f;
  };
}

// sw switches the thread to app for this scope while the callback is registered.
void RegisterThrowing(TIWApplication& app, std::function<void()> fn) {
  TIWThreadSessionSwitch sw(&app);
  // Registering "FAIL" again replaces the earlier handler, so the tests can change its behaviour
  // between calls.
  app.CallBacks().Register("FAIL", [fn](TStringList&) { fn(); });
}

TEST(Errors, ACallbackFailureIsLoggedAndTheBrowserGetsNoDetail) {
  Handles h;
  THostFixture host(FormWith(h));
  LogCapture log;
  EXPECT_TRUE(log.HadHook());  // the library's start-up installed the default writer
  RegisterThrowing(host.Session(), [] { throw std::runtime_error("password=" + kSecret); });
  TCallbackResult r = host.Callback("FAIL");
  EXPECT_EQ(r.Code, 500);
  // Without the debug switch the browser gets only ZQGenericErrorMessage, and the body holds no
  // trace of kSecret.
  EXPECT_EQ(r.Error, std::string(ZQGenericErrorMessage));
  EXPECT_EQ(r.Body.find(kSecret), std::string::npos);
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Where, "callback");
  EXPECT_EQ(records[0].Path, "/$/callback");
  EXPECT_EQ(records[0].ExceptionClass, "std::runtime_error");
  EXPECT_EQ(records[0].Message, "password=" + kSecret);
  EXPECT_EQ(records[0].SessionLabel, ZQLogSessionLabel(host.Session()));
  // The label names the session without its secret.
  EXPECT_EQ(records[0].SessionLabel.find(host.Cookie()), std::string::npos);
  // Neither text contains the other, so the label cannot be read back as the cookie.
  EXPECT_EQ(host.Cookie().find(records[0].SessionLabel), std::string::npos);
  EXPECT_EQ(ZQFormatLogRecord(records[0]).find(host.Cookie()), std::string::npos);
  // The session goes on: the next callback is answered.
  RegisterThrowing(host.Session(), [] {});
  EXPECT_EQ(host.Callback("FAIL").Code, 200);
  // The library's own messages (written for the user) still reach the browser.
  RegisterThrowing(host.Session(), [] { throw Exception("Ajax event not found!"); });
  EXPECT_EQ(host.Callback("FAIL").Error, "Ajax event not found!");
  EXPECT_EQ(log.Records().size(), 2u);
  // An exception of no standard class is logged as such.
  RegisterThrowing(host.Session(), [] { throw 42; });
  EXPECT_EQ(host.Callback("FAIL").Error, std::string(ZQGenericErrorMessage));
  EXPECT_EQ(log.Records().back().ExceptionClass, "unknown");
}

TEST(Errors, TheDebugSwitchSendsTheText) {
  Handles h;
  // With ShowErrorDetails set the exception's text reaches the browser, and it is still logged
  // once.
  THostFixture host(FormWith(h), [](TIWServerController& sc) { sc.ShowErrorDetails = true; });
  LogCapture log;
  RegisterThrowing(host.Session(), [] { throw std::runtime_error("password=" + kSecret); });
  EXPECT_EQ(host.Callback("FAIL").Error, "password=" + kSecret);
  EXPECT_EQ(log.Records().size(), 1u);
}

TEST(Errors, AFailedSubmitShowsThePageAgainWithANotice) {
  Handles h;
  THostFixture host(FormWith(h));
  LogCapture log;
  h.button->OnClick = TNotifyEvent(h.button, [](TObject*) {
    throw std::runtime_error("<script>alert(1)</script> " + kSecret);
  });
  // Edit1's typed value is posted with the failing click, so the page shown again must keep it.
  THTTPReply page = host.Submit("SAVE", "", {{"EDIT1", "typed"}});
  ASSERT_EQ(page.Code(), 200);
  EXPECT_EQ(page.ContentType(), "text/html; charset=utf-8");
  const std::string& body = page.Body();
  EXPECT_EQ(body.find(kSecret), std::string::npos);
  // The thrown text is neither in the page nor echoed unescaped; only the generic notice appears.
  EXPECT_EQ(body.find("<script>alert(1)"), std::string::npos);
  // The whole page, with the value the user typed, the token and a notice.
  EXPECT_NE(body.find("still here"), std::string::npos);
  EXPECT_NE(body.find("value=\"typed\""), std::string::npos);
  EXPECT_NE(body.find(host.Token()), std::string::npos);
  EXPECT_NE(body.find("alert(\"The server could not complete this request."), std::string::npos)
      << body;
  auto records = log.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Where, "submit");
  EXPECT_EQ(records[0].Path, "/");
  // The page stays usable: the next submit works and shows no notice.
  h.button->OnClick = TNotifyEvent(h.button, [&](TObject*) { h.edit->SetText("saved"); });
  THTTPReply next = host.Submit("SAVE", "");
  EXPECT_EQ(next.Code(), 200);
  EXPECT_NE(next.Body().find("value=\"saved\""), std::string::npos);
  EXPECT_EQ(next.Body().find("could not complete"), std::string::npos);
  // A silent abort is no failure: no notice, nothing logged.
  h.button->OnClick = TNotifyEvent(h.button, [](TObject*) { throw EAbort(); });
  THTTPReply aborted = host.Submit("SAVE", "");
  EXPECT_EQ(aborted.Code(), 200);
  EXPECT_EQ(aborted.Body().find("could not complete"), std::string::npos);
  EXPECT_EQ(log.Records().size(), 1u);
}

TEST(Errors, AFailedRenderAndAFailedHandlerAreLoggedWithoutDetail) {
  Handles h;
  THostFixture host(FormWith(h));
  LogCapture log;
  // Broken is set only around this one GET, so the following render succeeds.
  TFragileLabel::Broken = true;
  THTTPReply page = host.Get("/");
  TFragileLabel::Broken = false;
  EXPECT_EQ(page.Code(), 500);
  EXPECT_EQ(page.Body(), std::string(ZQGenericErrorMessage));
  ASSERT_EQ(log.Records().size(), 1u);
  EXPECT_EQ(log.Records()[0].Where, "render");
  EXPECT_EQ(log.Records()[0].ExceptionClass, "std::logic_error");
  EXPECT_EQ(host.Get("/").Code(), 200);  // and the next render works

  // Writes a body and then throws; the reply that goes out carries only the generic message.
  struct TThrowing : TContentBase {
    bool Execute(THTTPRequest&, THTTPReply& AReply, const std::string&, TIWApplication*) override {
      AReply.SetBody("half written");
      throw std::runtime_error("open /srv/data/" + kSecret);
    }
  };
  // Registered under the "/broken/" prefix, so "/broken/x" reaches it.
  host.Controller().Handlers().Add("/broken/", "", std::make_unique<TThrowing>());
  THTTPReply r = host.Get("/broken/x?q=1");
  EXPECT_EQ(r.Code(), 500);
  EXPECT_EQ(r.Body(), std::string(ZQGenericErrorMessage));
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Where, "handler");
  // The logged path drops the query string.
  EXPECT_EQ(records[1].Path, "/broken/x");
  EXPECT_EQ(records[1].SessionLabel, ZQLogSessionLabel(host.Session()));
}

TEST(Errors, EachSessionsFailureCarriesItsOwnLabel) {
  Handles ha, hb;
  THostFixture a(FormWith(ha)), b(FormWith(hb));
  LogCapture log;
  RegisterThrowing(a.Session(), [] { throw std::runtime_error("a"); });
  RegisterThrowing(b.Session(), [] { throw std::runtime_error("b"); });
  a.Callback("FAIL");
  b.Callback("FAIL");
  auto records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].SessionLabel, records[1].SessionLabel);
  EXPECT_EQ(records[0].SessionLabel, ZQLogSessionLabel(a.Session()));
  EXPECT_EQ(records[1].SessionLabel, ZQLogSessionLabel(b.Session()));
}

TEST(Errors, TheDefaultLineIsOneLineWhateverTheClientSent) {
  TZQLogRecord r;
  // The time is built from milliseconds since the epoch, and the line shows it as an ISO UTC time
  // with milliseconds.
  r.Time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
  r.SessionLabel = "ab12cd34";
  // A path holding CR/LF and the start of a fake log line, to test that it cannot start a second
  // line.
  r.Path = "/x\r\n2026-01-01T00:00:00.000Z zq error forged";
  r.Where = "callback";
  r.ExceptionClass = "std::runtime_error";
  r.Message = "bad\nvalue\\";
  const std::string line = ZQFormatLogRecord(r);
  // CR, LF and backslash are written as \x0d, \x0a and \x5c, so the forged text stays inside the
  // one line.
  EXPECT_EQ(line,
            "2023-11-14T22:13:20.123Z zq error session=ab12cd34 "
            "path=/x\\x0d\\x0a2026-01-01T00:00:00.000Z zq error forged where=callback "
            "std::runtime_error: bad\\x0avalue\\x5c");
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
  r.SessionLabel.clear();
  r.Path.clear();
  // An empty label or path is written as "-".
  EXPECT_NE(ZQFormatLogRecord(r).find("session=- path=- "), std::string::npos);
}

TEST(Errors, ALogHookThatFailsDoesNotFailTheRequestTwice) {
  Handles h;
  THostFixture host(FormWith(h));
  // A hook that throws on every record.
  TZQLogHook previous = ZQSetLogHook([](const TZQLogRecord&) { throw std::runtime_error("disk full"); });
  RegisterThrowing(host.Session(), [] { throw std::runtime_error("x"); });
  TCallbackResult r = host.Callback("FAIL");
  // Put back before the checks, so later tests log through the earlier hook again.
  ZQSetLogHook(std::move(previous));
  EXPECT_EQ(r.Code, 500);
  // The hook's own failure does not change the answer: still 500 with the generic message.
  EXPECT_EQ(r.Error, std::string(ZQGenericErrorMessage));
}

TEST(Errors, NoReplyMayBeFramedByAnotherSiteOrLeakItsURL) {
  Handles h;
  THostFixture host(FormWith(h));
  RegisterThrowing(host.Session(), [] {});
  THTTPReply callback;
  {
    // A hand-built callback request that carries the token in the header.
    THTTPRequest req = host.MakeRequest("POST", "/$/callback?callback=FAIL");
    req.SetHeader("X-ZQ-Token", host.Token());
    callback = host.Send(req);
  }
  // The cast gives both pointers the same type, which the braced list needs to deduce one element
  // type.
  for (const THTTPReply* r : {&host.FirstPage(), static_cast<const THTTPReply*>(&callback)}) {
    EXPECT_EQ(r->GetHeader("X-Frame-Options"), "SAMEORIGIN");
    const std::string policy = r->GetHeader("Content-Security-Policy");
    EXPECT_NE(policy.find("frame-ancestors 'self'"), std::string::npos) << policy;
    EXPECT_EQ(r->GetHeader("Referrer-Policy"), "same-origin");
  }
  // Even a 404 carries the framing header.
  THTTPReply missing = host.Get("/missing");
  EXPECT_EQ(missing.Code(), 404);
  EXPECT_EQ(missing.GetHeader("X-Frame-Options"), "SAMEORIGIN");
}

}  // namespace
}  // namespace zq
