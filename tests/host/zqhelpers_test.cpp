/*
 * Tests the host helper functions: the debug switch, colour, cursor and path text, request URLs,
 * fields and cookies, callback checks and script injection into replies, callback registration,
 * lock timeouts, per-thread request state, content types and the web-root version check. The
 * HostHelpers fixture builds a server controller and one session bound to the calling thread
 * before each test and removes them afterwards, so gServerController is null between tests, which
 * the fixture-less tests assert. WwwRoot adds a temporary content directory and restores the
 * process-wide check settings after each test. TinyServer plays a remote web root over loopback,
 * answering once or staying silent.
 */
#include "host/zqhelpers.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/context.h"
#include "host/controls.h"
#include "foundation/html.h"
#include "host/http.h"
#include "host/servercontroller.h"
#include "error_message.h"

namespace zq {
namespace {
using test::Message;

// A server controller (the process's gServerController) and one session
// that is the thread's current session.
class HostHelpers : public ::testing::Test {
 protected:
  // The helpers read the process-wide gServerController, so a controller left over from another
  // test would change every result; the session gets the fixture's request and reply and becomes
  // the thread's current session only after its form is active.
  void SetUp() override {
    ASSERT_EQ(gServerController, nullptr);
    sc = CreateOwned<TIWServerController>();
    app = sc->NewSession();
    form = Create<TIWAppForm>(app.get());
    form->SetName("MainForm");
    app->SetActiveForm(form);
    app->SetRequest(&request);
    app->SetResponse(&reply);
    session = std::make_unique<TIWThreadSessionSwitch>(app.get());
  }
  // Reverses SetUp: the thread switch goes before the session loses its request and reply,
  // sessions end before the controller is freed, and ZQScriptDebugCatch is cleared because it is
  // process-wide and DebugCatchWrapsInjectedScript sets it.
  void TearDown() override {
    session.reset();
    app->SetRequest(nullptr);
    app->SetResponse(nullptr);
    sc->EndAllSessions();
    app.reset();
    sc.reset();
    ZQScriptDebugCatch = false;
  }
  // Marks the session as being in a callback; processing=false is a callback not yet processing,
  // which the checks below reject where true passes.
  void Callback(bool processing) {
    app->SetIsCallBack(true);
    app->SetCallBackProcessing(processing);
  }
  Owned<TIWServerController> sc;
  std::shared_ptr<TIWApplication> app;
  TIWAppForm* form = nullptr;
  THTTPRequest request;
  THTTPReply reply;
  std::unique_ptr<TIWThreadSessionSwitch> session;
};

// Runs without the fixture, so there is neither controller nor session: the debug helpers give
// empty text, the version lookup and script injection raise, but an empty script returns before
// the session check.
TEST(HostHelpersNoController, DebugSwitchIsOffWithoutAController) {
  ASSERT_EQ(gServerController, nullptr);
  EXPECT_FALSE(ZQJavascriptDebug());
  EXPECT_EQ(JQIdent(3), "");
  EXPECT_EQ(ZQIfDebug("x"), "");
  EXPECT_TRUE(ZQCheckWwwRoot());  // nothing to check, nothing cached
  EXPECT_EQ(Message([] { IW12_Version(); }), "GServerController not Assigned in IW12_Version!");
  EXPECT_FALSE(ZQIsCallBack());
  EXPECT_EQ(Message([] { ZQAddJavaScriptToAjaxResponse("x();"); }),
            "Session not assigned for AddJavaScriptToExecute!");
  ZQAddJavaScriptToAjaxResponse("");  // empty script: nothing, not even the session check
}

TEST_F(HostHelpers, DebugSwitchFollowsTheController) {
  EXPECT_EQ(JQIdent(2), "");
  EXPECT_FALSE(JSonIdent());
  // With debug on, JQIdent(2) gives four spaces: two per level.
  sc->JavaScriptDebug = true;
  EXPECT_EQ(JQIdent(2), "    ");
  EXPECT_TRUE(JSonIdent());
  EXPECT_EQ(ZQIfDebug("dbg"), "dbg");
}

TEST(HostHelpersText, ColoursRoundTripWithRedInTheLowByte) {
  // Red sits in the low byte: 0x00332211 has red 0x11, green 0x22, blue 0x33, so it reads
  // "#112233" and parses back to the same number.
  EXPECT_EQ(ColorToZQColor(0x00332211), "#112233");
  EXPECT_EQ(ZQColorToColor("#112233"), 0x00332211);
  // Parsing trims spaces and takes either case; empty text, five digits or a non-hex digit give
  // clNone, and a name goes to StringToIWColor.
  EXPECT_EQ(ZQColorToColor(" #AbCdEf "), 0x00EFCDAB);
  EXPECT_EQ(ZQColorToColor(""), clNone);
  EXPECT_EQ(ZQColorToColor("#12345"), clNone);
  EXPECT_EQ(ZQColorToColor("#12x456"), clNone);
  EXPECT_EQ(ZQColorToColor("red"), StringToIWColor("red"));
  EXPECT_EQ(ColorToZQColor(clNone), "");
  EXPECT_EQ(ColorToZQColor(0x000000FF), "#ff0000");
}

TEST(HostHelpersText, Cursors) {
  EXPECT_EQ(ZQCursorToString(TIWCursor::crAuto), "");
  // crAuto gives empty text unless the second argument asks for the word "auto".
  EXPECT_EQ(ZQCursorToString(TIWCursor::crAuto, true), "auto");
  EXPECT_EQ(ZQCursorToString(TIWCursor::crHandPoint), "pointer");
  EXPECT_EQ(ZQCursorToString(TIWCursor::crNEResize), "ne-resize");
  EXPECT_EQ(ZQCursorToString(TIWCursor::crPointer), "pointer");
  EXPECT_EQ(ZQCursorToString(TIWCursor::crHelp), "help");
  // Ordinals outside the cursor range, such as 17 or -1, fall back to "auto".
  EXPECT_EQ(ZQCursorToStringByOrdinal(17), "auto");
  EXPECT_EQ(ZQCursorToStringByOrdinal(-1), "auto");
  EXPECT_EQ(ZQCursorToCss(TIWCursor::crWait), "cursor: wait;");
}

TEST(HostHelpersText, PathsAndLinks) {
  EXPECT_TRUE(ZQIsHttpLink("HTTPS://x"));
  EXPECT_TRUE(ZQIsHttpLink("http://x"));
  EXPECT_FALSE(ZQIsHttpLink("ftp://x"));
  EXPECT_FALSE(ZQIsHttpLink("/http://"));
  EXPECT_EQ(ZQRemoveSlash("/a/b"), "a/b");
  EXPECT_EQ(ZQRemoveSlash("a"), "a");
  // A bare name ("a") does not count as relative, nor do drive or UNC paths; a path with a folder
  // does.
  EXPECT_TRUE(IsRelativePath("jq/a.js"));
  EXPECT_FALSE(IsRelativePath("C:\\x"));
  EXPECT_FALSE(IsRelativePath("\\\\srv"));
  EXPECT_FALSE(IsRelativePath("a"));
  // Absolute URLs pass through; otherwise a doubled slash collapses, and with no session no URL
  // base is put in front.
  EXPECT_EQ(ZQCheckRelativePath("https://cdn/x.js"), "https://cdn/x.js");
  EXPECT_EQ(ZQCheckRelativePath("jq//a.js"), "jq/a.js");  // no session: no URL base
}

TEST(HostHelpersText, FullUrl) {
  // With port argument 0 the server port is used and the Host header's port is dropped: "h:8080"
  // with server port 80 gives ":80" in the third case too.
  EXPECT_EQ(ZQGetRequestFullUrl("/x", "example.com", "", 0, 80, "IWZQJQ/a"), "http://example.com:80/IWZQJQ/a");
  // A full URL as first argument supplies the scheme, and a nonzero port argument (8443) beats the
  // server port (443).
  EXPECT_EQ(ZQGetRequestFullUrl("https://h/x", "h:443", "", 8443, 443, "a"), "https://h:8443/a");
  EXPECT_EQ(ZQGetRequestFullUrl("/", "h:8080", "", 0, 80, "/a"), "http://h:80/a");
  // IPv6 literals: the port follows the bracket, the address keeps its colons.
  EXPECT_EQ(ZQGetRequestFullUrl("/", "[::1]:8080", "", 9090, 80, "p"), "http://[::1]:9090/p");
  // An IPv6 literal with no port of its own still gets the server port after its closing bracket.
  EXPECT_EQ(ZQGetRequestFullUrl("/", "[::1]", "", 0, 8080, "p"), "http://[::1]:8080/p");
  EXPECT_EQ(ZQGetRequestFullUrl("/", "[fe80::1:2]:80", "", 0, 81, ""), "http://[fe80::1:2]:81/");
  // A null request gives empty text instead of raising.
  EXPECT_EQ(ZQGetRequestFullUrl(static_cast<const THTTPRequest*>(nullptr), "a"), "");
  THTTPRequest r;
  r.URL = "/$/callback";
  r.Host = "[::1]:8080";
  r.ServerPort = 8080;
  EXPECT_EQ(ZQGetRequestFullUrl(&r, "IWZQJQ/IDxAction"), "http://[::1]:8080/IWZQJQ/IDxAction");
  r.ScriptName = "/lib.dll";
  // As a library module the request's ScriptName goes between host and path, and the port argument
  // 81 beats ServerPort 8080; the flag is process-wide, so it is cleared again at once.
  ZQRunsAsLibraryModule = true;
  EXPECT_EQ(ZQGetRequestFullUrl(&r, "x", 81), "http://[::1]:81/lib.dll/x");
  ZQRunsAsLibraryModule = false;
  // Behind a proxy that terminates TLS (the server set Scheme, Host and
  // ServerPort from the proxy's forwarded headers): the browser's URL.
  THTTPRequest p;
  p.URL = "/$/callback";
  p.Scheme = "https";
  p.Host = "app.example";
  p.ServerPort = 443;
  // Scheme, Host and ServerPort come straight from the request, so a proxy-set https yields an
  // https URL.
  EXPECT_EQ(ZQGetRequestFullUrl(&p, "IWZQJQ/IDxAction"), "https://app.example:443/IWZQJQ/IDxAction");
}

TEST(HostHelpersText, RequestFields) {
  THTTPRequest r;
  r.Method = "POST";
  r.ContentFields().Add("Name", "a");
  r.ContentFields().Add("x", "1");
  // Lookups ignore case unless the third argument is true: "name" finds "Name" only without it.
  EXPECT_EQ(ZQGetRequestField(r, "name"), "a");
  EXPECT_EQ(ZQGetRequestField(r, "name", true), "");
  // A case-insensitive set overwrites the existing "Name"; the case-sensitive set below appends a
  // separate "NAME" instead.
  ZQSetRequestField(r, "NAME", "b");
  EXPECT_EQ(ZQGetRequestField(r, "Name", true), "b");
  ZQSetRequestField(r, "NAME", "c", true);  // case-sensitive: a new field
  EXPECT_EQ(ZQGetRequestField(r, "NAME", true), "c");
  TStringList l;
  ZQGetRequestList(r, l, true);
  // The list keeps insertion order, one name=value per CRLF-ended line, and takes the case
  // sensitivity asked for.
  EXPECT_EQ(l.Text(), "Name=b\r\nx=1\r\nNAME=c\r\n");
  EXPECT_TRUE(l.CaseSensitive());
  THTTPRequest g;
  g.URL = "/?q=1&Z=2";
  ASSERT_TRUE(g.Parse(100));
  // For a GET the fields come from the parsed query string, and setting one overwrites it there.
  EXPECT_EQ(ZQGetRequestField(g, "z"), "2");
  ZQSetRequestField(g, "q", "9");
  EXPECT_EQ(ZQGetRequestField(g, "q"), "9");
}

TEST(HostHelpersText, IW12VersionParsing) {
  // "12.x.y" becomes the number x.y; a patch of 0 is read as 14, a fourth part is cut off, and a
  // major other than 12 or fewer than two parts raises.
  EXPECT_DOUBLE_EQ(ZQParseIW12Version("12.2.14"), 2.14);
  EXPECT_DOUBLE_EQ(ZQParseIW12Version("12.2.0"), 2.14);   // 2.0 is read as 2.14
  EXPECT_DOUBLE_EQ(ZQParseIW12Version("12.2.15.3"), 2.15);  // cut before the last "."
  EXPECT_DOUBLE_EQ(ZQParseIW12Version("12.1"), 1.0);
  EXPECT_EQ(Message([] { ZQParseIW12Version("11.2.14"); }), "Invalid IW12 version: \"11.2.14\"!");
  EXPECT_EQ(Message([] { ZQParseIW12Version("1.0.0"); }), "Invalid IW12 version: \"1.0.0\"!");
  EXPECT_EQ(Message([] { ZQParseIW12Version("12"); }), "Invalid IW12 version: \"12\"!");
  EXPECT_EQ(Message([] { ZQParseIW12Version("12.a.b.c"); }), "Invalid IW12 version: \"12.a.b.c\"!");
}

TEST_F(HostHelpers, CallbackStateAndAjaxInjection) {
  EXPECT_FALSE(ZQIsCallBack());
  EXPECT_EQ(Message([] { ZQCheckIsCallBack("Refresh"); }), "Method \"Refresh\" it's only allowed in Ajax Processing!");
  // Outside a callback: check set, raise clear does nothing; raise set raises.
  ZQAddJavaScriptToAjaxResponse("a();", true, false);
  EXPECT_TRUE(app->CallBackResponse().Scripts().empty());
  EXPECT_EQ(Message([] { ZQAddJavaScriptToAjaxResponse("a();", true, true); }),
            "The IW Session is not processing ajax!");
  EXPECT_TRUE(ZQCheckSubmitResponse(true, true));
  // In a callback that is not processing, the processing checks raise, and the submit check raises
  // or returns false depending on its raise flag.
  Callback(false);
  EXPECT_TRUE(ZQIsCallBack());
  EXPECT_FALSE(ZQIsCallBackProcessing());
  EXPECT_EQ(Message([] { ZQCheckIsCallBackProcessing("Refresh"); }),
            "Method \"Refresh\" it's only allowed in Ajax Requests Processing!");
  EXPECT_EQ(Message([] { ZQCheckSubmitResponse(true, true); }), "The IW Session is not processing submit!");
  EXPECT_FALSE(ZQCheckSubmitResponse(true, false));
  Callback(true);
  ZQCheckIsCallBackProcessing("Refresh");
  ZQAddJavaScriptToAjaxResponse("a();");
  // ZQAjaxExecuteSubmit queues a SubmitClickConfirm call for the named control after the script
  // already queued, so the order below is a() then the submit.
  ZQAjaxExecuteSubmit("BUTTON1");
  ASSERT_EQ(app->CallBackResponse().Scripts().size(), 2u);
  EXPECT_EQ(app->CallBackResponse().Scripts()[0], "a();");
  EXPECT_EQ(app->CallBackResponse().Scripts()[1], "SubmitClickConfirm(\"BUTTON1\",false,true,\"\");");
  // Disabled ajax response: the injections find no callback.
  ZQCallBackDisableAjaxResponse();
  ZQAddJavaScriptToAjaxResponse("b();");
  EXPECT_EQ(app->CallBackResponse().Scripts().size(), 2u);
  ZQCallBackEnableAjaxResponse();
  ZQAddJavaScriptToAjaxResponse("c();", false);
  EXPECT_EQ(app->CallBackResponse().Scripts().size(), 3u);
  // Design mode never counts as processing.
  app->SetDesignMode(true);
  EXPECT_FALSE(ZQCheckAjaxResponse(true, false));
  EXPECT_TRUE(ZQCheckAjaxResponse(false, true));
}

TEST_F(HostHelpers, DebugCatchWrapsInjectedScript) {
  Callback(true);
  ZQScriptDebugCatch = true;
  // Wrapping needs both ZQScriptDebugCatch and the controller's JavaScriptDebug, so a() goes in
  // unchanged.
  ZQAddJavaScriptToAjaxResponse("a();");  // switch off: not wrapped
  sc->JavaScriptDebug = true;
  ZQAddJavaScriptToAjaxResponse("b();");
  ASSERT_EQ(app->CallBackResponse().Scripts().size(), 2u);
  EXPECT_EQ(app->CallBackResponse().Scripts()[0], "a();");
  EXPECT_EQ(app->CallBackResponse().Scripts()[1],
            "try { b();} catch(err) { alert(\"Script Error \" + err.message + \" in IW Ajax Response!\") }");
  TIWPageContext40 page(app.get(), form);
  ZQAddJavaScriptToSubmit(page, "c();");
  // An empty script adds nothing; with debug off again, d() is not wrapped, and the third argument
  // sends it to the do-last code instead of the init procedure.
  ZQAddJavaScriptToSubmit(page, "");
  sc->JavaScriptDebug = false;
  ZQAddJavaScriptToSubmit(page, "d();", true);
  EXPECT_EQ(page.GetInitProc(),
            "try { c();} catch(err) { alert(\"Script Error \" + err.message + \" in IW Ajax Response!\") }");
  EXPECT_EQ(page.GetInitProcDoLastCode(), "d();");
}

TEST_F(HostHelpers, CallbackRegistration) {
  std::string got;
  // Callback names are stored under the active form's upper-cased name, so "CHART1.DoAjaxRequest"
  // becomes "MAINFORM.CHART1.DoAjaxRequest".
  ZQRegisterCallBack(app.get(), "CHART1.DoAjaxRequest", [&](TStringList& p) { got = "first " + p.Values("a"); });
  TIWCallback* cb = app->CallBacks().Find("MAINFORM.CHART1.DoAjaxRequest");
  ASSERT_NE(cb, nullptr);
  // A null application means the current session's; registering the same name again replaces the
  // handler, so the count stays at 1 and the old pointer runs the new handler.
  ZQRegisterCallBack(nullptr, "CHART1.DoAjaxRequest", [&](TStringList& p) { got = "second " + p.Values("a"); });
  EXPECT_EQ(app->CallBacks().Count(), 1u);
  TStringList params;
  params.Add("a=1");
  cb->Handler()(params);
  EXPECT_EQ(got, "second 1");
  // Unregistering keeps the entry (count still 1) but its handler no longer reaches the lambda, so
  // got stays empty.
  ZQUnregisterCallBack(app.get(), "CHART1.DoAjaxRequest");
  got.clear();
  app->CallBacks().Find("MAINFORM.CHART1.DoAjaxRequest")->Handler()(params);
  EXPECT_EQ(got, "");
  EXPECT_EQ(app->CallBacks().Count(), 1u);
}

TEST_F(HostHelpers, LockAppTimeoutWaitsForTheLock) {
  std::atomic<bool> locked{false}, release{false};
  // The holder thread keeps the application locked until release is set, so the calls below must
  // wait or give up.
  std::thread holder([&] {
    app->Lock();
    locked = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    app->Unlock();
  });
  while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // A timeout of 0 gives up at once; 60 ms polled every 5 ms gives up only after at least 60 ms
  // have passed.
  EXPECT_FALSE(ZQLockAppTimeout(app.get(), 0, 5));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(ZQLockAppTimeout(app.get(), 60, 5));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(60));
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release = true;
  });
  // The releaser frees the lock after about 30 ms, well inside 5000 ms; success leaves this thread
  // holding the lock, so it unlocks before joining.
  EXPECT_TRUE(ZQLockAppTimeout(app.get(), 5000, 5));
  app->Unlock();
  releaser.join();
  holder.join();
}

TEST_F(HostHelpers, Cookies) {
  request.SetHeader("Cookie", "my%20name=a%3Bb; other=1");
  ASSERT_TRUE(request.Parse(100));
  // Names and values are percent-decoded on reading, and with no request given the session's
  // request is read.
  EXPECT_EQ(ZQGetCookieValue("my name"), "a;b");
  EXPECT_EQ(ZQGetCookieValue("missing", &request), "");
  EXPECT_EQ(ZQGetCookieValue("x", static_cast<const THTTPRequest*>(nullptr)), "");
  EXPECT_EQ(ZQGetCookieBasePath(), "/");
  TStringList values;
  values.Add("k1=v 1");
  values.Add("k2=v2");
  // Values are percent-encoded on writing ("v 1" becomes "v%201"); an empty path gives the base
  // path "/" and the date gives an Expires.
  ZQSetCookieValues(values, app.get(), EncodeDateTime(2030, 1, 2, 3, 4, 5, 0), "");
  // An empty TDateTime sets no Expires, and the explicit path "/app" is kept.
  ZQSetCookieValue("k3", "x", &reply, TDateTime(), "/app");
  ZQSetCookieValue("k4", "x", static_cast<THTTPReply*>(nullptr));  // no reply: nothing happens
  ASSERT_EQ(reply.Cookies().size(), 3u);
  EXPECT_EQ(reply.Cookies()[0].Name, "k1");
  EXPECT_EQ(reply.Cookies()[0].Value, "v%201");
  EXPECT_EQ(reply.Cookies()[0].Path, "/");
  ASSERT_TRUE(reply.Cookies()[0].Expires.has_value());
  EXPECT_EQ(reply.Cookies()[2].Path, "/app");
  EXPECT_FALSE(reply.Cookies()[2].Expires.has_value());
  // What was set reads back through the request form.
  THTTPRequest back;
  // Feeding the written value back as a request cookie decodes it to the original text.
  back.SetHeader("Cookie", reply.Cookies()[0].Name + "=" + reply.Cookies()[0].Value);
  ASSERT_TRUE(back.Parse(100));
  EXPECT_EQ(ZQGetCookieValue("k1", &back), "v 1");
}

TEST_F(HostHelpers, ScriptNameIsKeptFromTheRequest) {
  request.ScriptName = "/lib.dll";
  EXPECT_EQ(ZQGetScriptName(), "/lib.dll");
  std::string seen;
  // A thread with no session gets the name last read from a request, not empty text.
  std::thread other([&] { seen = ZQGetScriptName(); });  // no session there: the kept name
  other.join();
  EXPECT_EQ(seen, "/lib.dll");
  // An empty ScriptName on the session's request is read back as empty, replacing the kept name.
  request.ScriptName = "";
  EXPECT_EQ(ZQGetScriptName(), "");
}

TEST_F(HostHelpers, VersionOfTheHost) {
  sc->Version = "12.2.14";
  // Computed once per process: the first successful call decides.
  double v = IW12_Version();
  EXPECT_DOUBLE_EQ(v, 2.14);
  sc->Version = "12.5.1";
  EXPECT_DOUBLE_EQ(IW12_Version(), v);
}

// A component that answers its HTML name like a script container would.
class TInner : public TIWBaseControl {
  ZQ_CLASS(TInner, TIWBaseControl)
  using TIWBaseControl::TIWBaseControl;
};
ZQ_IMPLEMENT_CLASS(TInner) {}

class TCached : public TComponent, public IIWZQCache {
  ZQ_CLASS(TCached, TComponent)
  using TComponent::TComponent;
  // GetUniqueCacheName uses this ID, without its braces, in place of the component's own name.
  std::string GetCacheID() const override { return "{AB-CD}"; }
};
ZQ_IMPLEMENT_CLASS(TCached) {}

TEST_F(HostHelpers, ParseScriptAndHTMLNames) {
  auto* edit = Create<TIWEdit>(form);
  edit->SetName("Edit1");
  auto* inner = Create<TInner>(form);
  inner->SetName("Inner1");
  auto* plain = Create<TComponent>(form);
  plain->SetName("Plain1");
  // A marker "<#Name#>" becomes a quoted "#"-selector; a control on the form gives its upper-case
  // HTML name.
  EXPECT_EQ(ParseScript(form, "$(<#Edit1#>).val()"), "$(\"#EDIT1\").val()");
  // An unclosed marker runs to the end of the text.
  EXPECT_EQ(ParseScript(form, "$(<#Edit1"), "$(\"#EDIT1\"");
  // An unknown name or a component that is not a control keeps the name as written.
  EXPECT_EQ(ParseScript(form, "<#Nope#>+<#Plain1#>"), "\"#Nope\"+\"#Plain1\"");
  EXPECT_EQ(ParseScript(nullptr, "<#Edit1#>"), "\"#Edit1\"");
  EXPECT_EQ(ParseScript(form, "a <# Edit1#>"), "a \"# Edit1\"");  // names are not trimmed
  EXPECT_EQ(ParseScript(form, "no markers #> here"), "no markers #> here");
  // A resolver answers only for the controls it claims; returning false leaves the name to the
  // default, and the returned id is what unregistering needs.
  int id = ZQRegisterHTMLNameResolver([inner](const TObject* c, std::string& name) {
    if (c != inner) return false;
    name = "INNER1_CNT";
    return true;
  });
  EXPECT_EQ(ZQGetCtrlHTMLName(inner), "INNER1_CNT");
  EXPECT_EQ(ParseScript(form, "<#Inner1#>"), "\"#INNER1_CNT\"");
  ZQUnregisterHTMLNameResolver(id);
  EXPECT_EQ(ZQGetCtrlHTMLName(inner), "INNER1");
  EXPECT_EQ(ZQGetCtrlHTMLName(plain), "");
  EXPECT_EQ(ZQGetCtrlHTMLName(nullptr), "");
}

TEST_F(HostHelpers, UniqueCacheNames) {
  auto* frame = Create<TComponent>(form);
  frame->SetName("Frame1");
  auto* pic = Create<TComponent>(frame);
  pic->SetName("Pic1");
  // Owner names are joined by "_" from the form down, and the dot in the file name becomes "_".
  EXPECT_EQ(GetUniqueCacheName(pic, "big.png"), "MainForm_Frame1_Pic1_big_png");
  EXPECT_EQ(GetUniqueCacheName(pic, ""), "MainForm_Frame1_Pic1");
  auto* cached = Create<TCached>(frame);
  EXPECT_EQ(GetUniqueCacheName(cached, "x"), "MainForm_Frame1_AB-CD_x");
  auto* unnamed = Create<TComponent>(frame);
  std::string n = GetUniqueCacheName(unnamed, "");
  // A component without a name gets "INSTANCE" and its address, so two unnamed components on one
  // frame still differ.
  EXPECT_EQ(n, "MainForm_Frame1_INSTANCE" + std::to_string(reinterpret_cast<std::uintptr_t>(unnamed)));
}

TEST_F(HostHelpers, ParentNoFormTag) {
  auto* region = Create<TIWRegion>(form);
  region->SetName("Region1");
  region->SetParent(form);
  auto* edit = Create<TIWEdit>(form);
  edit->SetName("Edit1");
  edit->SetParent(region);
  EXPECT_FALSE(ZQGetParentNoFormTag(edit));
  auto tp = std::make_unique<TIWTemplateProcessorHTML>();
  tp->RenderFormTag = true;
  form->SetLayoutMgr(std::move(tp));
  // Only once the form's layout manager is a template processor that renders the form tag does a
  // nested control report its parent as having no form tag.
  EXPECT_TRUE(ZQGetParentNoFormTag(edit));
  EXPECT_FALSE(ZQGetParentNoFormTag(nullptr));
}

TEST_F(HostHelpers, ThreadStateIsResetByTheRequestScope) {
  SetZQIsMobile(true);
  SetZQLoadIWCLProcOnReady(true);
  SetCurrentThreadWebRequest(&request);
  EXPECT_TRUE(GetZQIsMobile());
  EXPECT_EQ(GetCurrentThreadWebRequest(), &request);
  bool otherThread = true;
  // These values are per thread: another thread still sees the default.
  std::thread t([&] { otherThread = GetZQIsMobile(); });
  t.join();
  EXPECT_FALSE(otherThread);
  { TIWRequestScope scope(app.get(), &request, &reply); }
  EXPECT_FALSE(GetZQIsMobile());
  EXPECT_FALSE(GetZQLoadIWCLProcOnReady());
  EXPECT_EQ(GetCurrentThreadWebRequest(), nullptr);
}

TEST_F(HostHelpers, ContentTypesReachTheHostRegistry) {
  // Registering adds types the host lacks but leaves the host's own entries, such as the css
  // charset, as they were.
  ZQRegisterContentTypes(sc->MimeTypes());
  EXPECT_EQ(sc->MimeTypes().TypeOf("a.woff2"), "font/woff2");
  EXPECT_EQ(sc->MimeTypes().TypeOf("a.bmp"), "image/bmp");
  EXPECT_EQ(sc->MimeTypes().TypeOf("a.css"), "text/css; charset=utf-8");  // the host's own stays
}

// ------------------------------------------------------------ web root check

class WwwRoot : public HostHelpers {
 protected:
  void SetUp() override {
    HostHelpers::SetUp();
    root = std::filesystem::temp_directory_path() / ("zq_wwwroot_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "jq");
    sc->ContentPath = root.string();
    // Clears the cached result so each test starts with the check not yet made.
    ZQResetWwwRootCheck();
  }
  void TearDown() override {
    // Restores the process-wide defaults the tests change: base "jq/", a 3000 ms fetch timeout and
    // a 60 s retry delay.
    ZQJsUrlBase = "jq/";
    ZQWwwRootFetchTimeout = std::chrono::milliseconds(3000);
    ZQWwwRootRetryDelay = std::chrono::seconds(60);
    ZQResetWwwRootCheck();
    std::filesystem::remove_all(root);
    HostHelpers::TearDown();
  }
  void WriteVersion(const std::string& text) { std::ofstream(root / "jq" / "ZQVersion.txt", std::ios::binary) << text; }
  std::filesystem::path root;
};

TEST_F(WwwRoot, LocalVersionFile) {
  EXPECT_FALSE(ZQCheckWwwRoot());  // missing file
  WriteVersion("2.6.0.86\r\nmore");
  // A failure is cached until the retry delay passes; a success stays cached even after the file
  // changes.
  EXPECT_FALSE(ZQCheckWwwRoot());  // a failed check is kept for a while
  ZQResetWwwRootCheck();
  EXPECT_TRUE(ZQCheckWwwRoot());
  WriteVersion("2.6.0.85");
  EXPECT_TRUE(ZQCheckWwwRoot());   // a good result stays
  ZQResetWwwRootCheck();
  // With no retry delay the next call reads the file again.
  ZQWwwRootRetryDelay = std::chrono::seconds(0);
  EXPECT_FALSE(ZQCheckWwwRoot());
  WriteVersion("2.6.0.86");
  EXPECT_TRUE(ZQCheckWwwRoot());   // retried once the delay is over
  ZQResetWwwRootCheck();
  WriteVersion("2.6.0.86 ");
  EXPECT_FALSE(ZQCheckWwwRoot());  // exact comparison
}

TEST_F(WwwRoot, TheShippedWebRootHasThisVersion) {
  // The comparison is made against the web root shipped in the source tree.
  sc->ContentPath = ZQ_SOURCE_DIR "/webroot";
  EXPECT_TRUE(ZQCheckWwwRoot());
}

// A loopback listener that accepts and either answers or stays silent.
class TinyServer {
 public:
  explicit TinyServer(std::string answer) : answer_(std::move(answer)) {
    // The address's port is left 0, so bind takes any free loopback port, which getsockname then
    // reads back.
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 4);
    // Serves one connection: reads one chunk of the request, then sends the answer or holds the
    // connection open until stop_ is set.
    thread_ = std::thread([this] {
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[1024];
      (void)recv(c, buf, sizeof buf, 0);
      if (!answer_.empty()) (void)send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      else while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      close(c);
    });
  }
  ~TinyServer() {
    // shutdown wakes an accept that never got a connection, so the join cannot hang.
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  int Port() const { return port_; }

 private:
  std::string answer_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(WwwRoot, RemoteVersionFileIsFetchedInTheBackground) {
  {
    TinyServer server("HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\n2.6.0.86");
    ZQJsUrlBase = "http://127.0.0.1:" + std::to_string(server.Port()) + "/jq/";
    // With a remote base the first call starts a background fetch and answers true, since an
    // unknown result is not reported as outdated.
    EXPECT_TRUE(ZQCheckWwwRoot());  // not known yet: not reported as outdated
    ASSERT_TRUE(ZQWaitWwwRootCheck(std::chrono::seconds(10)));
    EXPECT_TRUE(ZQCheckWwwRoot());
  }
  ZQResetWwwRootCheck();
  {
    TinyServer server("HTTP/1.0 404 Not Found\r\n\r\n2.6.0.86");
    ZQJsUrlBase = "http://127.0.0.1:" + std::to_string(server.Port()) + "/jq/";
    EXPECT_TRUE(ZQCheckWwwRoot());
    ASSERT_TRUE(ZQWaitWwwRootCheck(std::chrono::seconds(10)));
    // A 404 is an answer, so the file counts as missing and the check fails.
    EXPECT_FALSE(ZQCheckWwwRoot());  // answered: the file is not there
  }
  ZQResetWwwRootCheck();
  {
    TinyServer server("HTTP/1.0 200 OK\r\n\r\n2.6.0.85");
    ZQJsUrlBase = "http://127.0.0.1:" + std::to_string(server.Port()) + "/jq/";
    // ZQCheckWwwRootNow fetches before returning, and its result is cached for ZQCheckWwwRoot.
    EXPECT_FALSE(ZQCheckWwwRootNow());  // the start-up form checks at once
    EXPECT_FALSE(ZQCheckWwwRoot());     // and the answer is cached
  }
}

// Controls ask for the answer from their constructors, on request threads:
// a slow web-root server must not hold any of them up.
TEST_F(WwwRoot, CallersNeverWaitForASilentServer) {
  TinyServer server("");  // accepts, never answers
  ZQJsUrlBase = "http://127.0.0.1:" + std::to_string(server.Port()) + "/jq/";
  ZQWwwRootFetchTimeout = std::chrono::milliseconds(1500);
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> callers;
  std::atomic<int> answeredTrue{0};
  // Four callers ask at once while the server stays silent; each must return true within 500 ms
  // without waiting for the fetch.
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&] {
      if (ZQCheckWwwRoot()) ++answeredTrue;
    });
  for (auto& t : callers) t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_EQ(answeredTrue.load(), 4);
  // The fetch gives up after its timeout; no answer counts as unknown, not outdated.
  ASSERT_TRUE(ZQWaitWwwRootCheck(std::chrono::seconds(10)));
  EXPECT_TRUE(ZQCheckWwwRoot());
}

TEST_F(WwwRoot, UnreachableAndHttpsBasesAreUnknownNotOutdated) {
  // Nothing listens on port 1, and an https base is not fetched; both leave the result unknown, so
  // the checks pass.
  ZQJsUrlBase = "http://127.0.0.1:1/jq/";
  EXPECT_TRUE(ZQCheckWwwRootNow());
  ZQResetWwwRootCheck();
  ZQJsUrlBase = "https://127.0.0.1:1/jq/";
  EXPECT_TRUE(ZQCheckWwwRootNow());
  EXPECT_TRUE(ZQCheckWwwRoot());
}

}  // namespace
}  // namespace zq
