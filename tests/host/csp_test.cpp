// The page's Content-Security-Policy and script nonce: a fresh nonce per page
// response, on every script element the library writes, never on markup that
// came from the application's data.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "foundation/html.h"
#include "foundation/properties.h"
#include "host/context.h"
#include "host/testing.h"

namespace zq {

// Test-only: writes its Html into the page as it is, unescaped (an
// application that forgot to escape a text).
class TRawHtmlControl : public TIWBaseControl {
  ZQ_CLASS(TRawHtmlControl, TIWBaseControl)
 public:
  using TIWBaseControl::TIWBaseControl;
  // Written into the div with AddRawText, so any markup in it, scripts included, reaches the page
  // unchanged.
  std::string Html;
  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& ctx) override {
    // Adds a once-only script and a script file, so that the page holds library-written script
    // elements besides the raw markup; both must get the nonce.
    ctx.AddToJavaScriptOnce("var rawControls = 1;");
    ctx.PageContext()->AddScriptFile("/jq/raw.js?v=1");
    auto tag = std::make_unique<TIWHTMLTag>("div");
    tag->AddRawText(Html);
    return tag;
  }
};
ZQ_IMPLEMENT_CLASS(TRawHtmlControl) {}

namespace {

using hosttest::THostFixture;

// A script tag with no attributes plus an inline onerror handler; the bare "<script>" is the one
// tag the first test expects to stay without a nonce.
const char kInjected[] = "<script>window.pwned=1</script><img src=x onerror=\"window.pwned=2\">";

TIWAppForm* BuildForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  auto* lbl = Create<TIWLabel>(f);
  lbl->SetName("Label1");
  lbl->SetParent(f);
  // Script markup in a caption is escaped by the label, so it adds no script tag to the page.
  lbl->SetCaption("<script>alert(1)</script>");
  auto* edit = Create<TIWEdit>(f);
  edit->SetName("Edit1");
  edit->SetParent(f);
  auto* btn = Create<TIWButton>(f);
  btn->SetName("Button1");
  btn->SetParent(f);
  // An empty async click handler is enough to make the button render a callback handler.
  btn->OnAsyncClick = TNotifyEvent(btn, [](TObject*) {});
  auto* raw = Create<TRawHtmlControl>(f);
  raw->SetName("Raw1");
  raw->SetParent(f);
  raw->Html = kInjected;
  // Text that tries to close a script element; the first test still counts only one bare
  // "<script>", so it is written without closing the element.
  app.ShowMessage("</script><script>alert(2)</script>");
  return f;
}

// The value of the nonce source in the header's script-src.
std::string HeaderNonce(const std::string& policy) {
  std::smatch m;
  // Captures the nonce value between 'nonce- and the closing quote that precedes 'strict-dynamic'.
  // If the policy lacks that pair the result is empty, and the 24-character check fails.
  static const std::regex re("script-src 'nonce-([A-Za-z0-9+/=_-]+)' 'strict-dynamic'");
  return std::regex_search(policy, m, re) ? m[1].str() : std::string();
}

// Every opening script tag of the page.
std::vector<std::string> ScriptTags(const std::string& html) {
  std::vector<std::string> tags;
  // \b keeps "<scripts>" from matching, and icase lets "<SCRIPT" match.
  static const std::regex re("<script\\b[^>]*>", std::regex::icase);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
    tags.push_back(it->str());
  return tags;
}

TEST(PagePolicy, EveryPageResponseHasAFreshNonceOnEveryLibraryScript) {
  THostFixture host(BuildForm);
  std::set<std::string> seen;
  // Four page responses: the fixture's first page and three more GETs of "/"; each must bring a
  // nonce not seen before.
  for (int i = 0; i < 4; ++i) {
    THTTPReply page;
    // page is only assigned when i > 0; r then binds either to the fixture's stored first page or
    // to this local.
    if (i > 0) page = host.Get("/");
    const THTTPReply& r = i == 0 ? host.FirstPage() : page;
    ASSERT_EQ(r.Code(), 200);
    const std::string policy = r.GetHeader("Content-Security-Policy");
    const std::string nonce = HeaderNonce(policy);
    ASSERT_EQ(nonce.size(), 24u) << policy;
    EXPECT_TRUE(seen.insert(nonce).second) << "nonce used twice: " << nonce;
    EXPECT_NE(policy.find("object-src 'none'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("base-uri 'self'"), std::string::npos) << policy;
    EXPECT_NE(policy.find("frame-ancestors 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos) << policy;
    const std::string& html = r.Body();
    // The page's session now answers that nonce for its callbacks.
    EXPECT_EQ(host.Session().ScriptNonce(), nonce);
    // Every script tag but the smuggled one carries the response's nonce.
    size_t library = 0, smuggled = 0;
    for (const std::string& tag : ScriptTags(html)) {
      // Every tag the library writes has attributes, so an exact "<script>" can only come from
      // kInjected.
      if (tag == "<script>") {
        ++smuggled;
        continue;
      }
      ++library;
      EXPECT_NE(tag.find("nonce=\"" + nonce + "\""), std::string::npos) << tag;
    }
    EXPECT_GE(library, 4u);  // jQuery, runtime, file, global script, page script
    EXPECT_EQ(smuggled, 1u) << html;
    // The raw control's markup is present unchanged, so the missing nonce is all that sets its
    // script apart.
    EXPECT_NE(html.find(kInjected), std::string::npos);
  }
  // A second session gets nonces of its own.
  THostFixture other(BuildForm);
  // A nonce from a new fixture must not match any of the four collected above.
  EXPECT_EQ(seen.count(HeaderNonce(other.FirstPage().GetHeader("Content-Security-Policy"))), 0u);
}

TEST(PagePolicy, SettingsTurnItOffOrAddSourcesAndCannotBreakTheHeader) {
  THostFixture off(BuildForm, [](TIWServerController& c) { c.CSPEnabled = false; });
  // Off: only the framing rule every reply has.
  EXPECT_EQ(off.FirstPage().GetHeader("Content-Security-Policy"), "frame-ancestors 'self'");
  // With the policy off, script tags still carry nonce attributes.
  EXPECT_NE(off.FirstPage().Body().find("nonce=\""), std::string::npos);

  THostFixture more(BuildForm, [](TIWServerController& c) {
    c.CSPScriptSources = "https://cdn.example.com";
    // Both settings carry CR/LF and header-like text; the resulting header must hold no CR or LF,
    // and a ";" inside a source must not start a directive.
    c.CSPStyleSources = "https://fonts.example.com;\r\nSet-Cookie: x=1";
    c.CSPExtraDirectives = "img-src 'self' data:\r\nX-Evil: 1";
  });
  const std::string policy = more.FirstPage().GetHeader("Content-Security-Policy");
  EXPECT_NE(policy.find("'strict-dynamic' https://cdn.example.com;"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline' https://fonts.example.com"), std::string::npos)
      << policy;
  EXPECT_NE(policy.find("; img-src 'self' data:"), std::string::npos) << policy;
  EXPECT_EQ(policy.find_first_of("\r\n"), std::string::npos) << policy;
  // The style source's ";" cannot start a directive of its own.
  EXPECT_EQ(policy.find("; Set-Cookie"), std::string::npos) << policy;
}

TEST(PagePolicy, AddScriptNonceMarksOpeningTagsOnce) {
  // The nonce is inserted right after the tag name, and the tag's case is kept.
  EXPECT_EQ(AddScriptNonce("<script src=\"a.js\"></script><SCRIPT>x</SCRIPT>", "N1"),
            "<script nonce=\"N1\" src=\"a.js\"></script><SCRIPT nonce=\"N1\">x</SCRIPT>");
  // Already marked, other tags, and text that merely starts like the tag.
  EXPECT_EQ(AddScriptNonce("<script nonce=\"old\">1</script><scripts><p>", "N1"),
            "<script nonce=\"old\">1</script><scripts><p>");
  // An empty nonce leaves the tag as it is.
  EXPECT_EQ(AddScriptNonce("<script>", ""), "<script>");
  // "<script" with no closing ">" is left alone, as is a plain "<" in text.
  EXPECT_EQ(AddScriptNonce("a < b <script", "N1"), "a < b <script");
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

using hosttest::THostFixture;

struct Handlers {
  TIWButton* async = nullptr;
  TIWButton* submit = nullptr;
};

// Async1 has an async click that changes its caption, so a callback re-renders it; Submit1 has no
// handler set here.
TIWAppForm* HandlerForm(TIWApplication& app, Handlers& h) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  auto* edit = Create<TIWEdit>(f);
  edit->SetName("Edit1");
  edit->SetParent(f);
  h.async = Create<TIWButton>(f);
  h.async->SetName("Async1");
  h.async->SetParent(f);
  // The lambda captures h by reference; HandlerAttributes tests keep h alive for as long as their
  // host lives.
  h.async->OnAsyncClick = TNotifyEvent(h.async, [&h](TObject*) { h.async->SetCaption("clicked"); });
  h.submit = Create<TIWButton>(f);
  h.submit->SetName("Submit1");
  h.submit->SetParent(f);
  return f;
}

TEST(HandlerAttributes, PageWritesHandlersAsDataWithTheirFunctionsInTheNonceScript) {
  Handlers h;
  THostFixture host([&h](TIWApplication& app) { return HandlerForm(app, h); });
  const std::string& html = host.FirstPage().Body();
  // The whole page must yield an empty list from hosttest::InlineEventHandlers, while the handler
  // texts below appear on data-zq-* attributes.
  EXPECT_EQ(hosttest::InlineEventHandlers(html), std::vector<std::string>{}) << html;
  const std::string nonce = host.Session().ScriptNonce();
  // The texts as they were, now on data attributes ...
  const std::string click = "SubmitClickConfirm(\"SUBMIT1\", false, true, \"\"); return false;";
  const std::string async =
      "executeAjaxEvent(\"\", null, \"ASYNC1.DoOnAsyncClick\", true, null, true); return false;";
  const std::string input = "AddChangedControl(\"EDIT1\");";
  // The attribute holds the HTML-escaped handler text, so the table key below is that same text
  // before escaping.
  EXPECT_NE(html.find("data-zq-onclick=\"" + HTMLEscape(click) + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("data-zq-onclick=\"" + HTMLEscape(async) + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("data-zq-oninput=\"" + HTMLEscape(input) + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("data-zq-onsubmit=\"return FormDefaultSubmit();\""), std::string::npos) << html;
  // ... and each defined once as a function in a script with the nonce.
  const size_t table = html.find("<script type=\"text/javascript\" nonce=\"" + nonce + "\">\r\nZQAddHandlers({");
  ASSERT_NE(table, std::string::npos) << html;
  const std::string script = html.substr(table, html.find("</script>", table) - table);
  for (const std::string& text : {click, async, input, std::string("return FormDefaultSubmit();")}) {
    // Each entry maps the text, as a JS string key, to function(event) with the text wrapped
    // between CRLFs.
    const std::string fn = JSString(text) + ":function(event){\r\n" + text + "\r\n}";
    EXPECT_NE(script.find(fn), std::string::npos) << text << "\n" << script;
    // find and rfind agree only when the function occurs once in the table.
    EXPECT_EQ(script.find(fn), script.rfind(fn)) << "defined twice: " << text;
  }
}

TEST(HandlerAttributes, CallbackSendsTheFunctionsOfWhatItRendered) {
  Handlers h;
  THostFixture host([&h](TIWApplication& app) { return HandlerForm(app, h); });
  auto r = host.Callback("ASYNC1.DoOnAsyncClick");
  ASSERT_EQ(r.Code, 200) << r.Body;
  // The caption change flags Async1, so its markup comes back as the single update.
  ASSERT_EQ(r.Updates.size(), 1u) << r.Body;
  EXPECT_EQ(hosttest::InlineEventHandlers(r.Updates[0].second), std::vector<std::string>{}) << r.Updates[0].second;
  EXPECT_NE(r.Updates[0].second.find("data-zq-onclick="), std::string::npos);
  ASSERT_FALSE(r.Scripts.empty());
  // rfind(..., 0) == 0 is a starts-with test: the last script is the handler table for the markup
  // just rendered.
  EXPECT_EQ(r.Scripts.back().rfind("ZQAddHandlers({", 0), 0u) << r.Scripts.back();
  EXPECT_NE(r.Scripts.back().find("\"ASYNC1.DoOnAsyncClick\""), std::string::npos) << r.Scripts.back();
  // A callback that renders nothing sends no table.
  h.async->OnAsyncClick = TNotifyEvent(h.async, [](TObject*) {});
  auto quiet = host.Callback("ASYNC1.DoOnAsyncClick");
  for (const std::string& s : quiet.Scripts) EXPECT_EQ(s.find("ZQAddHandlers"), std::string::npos) << s;
}

TEST(HandlerAttributes, HandlerTextCannotEndTheScriptElement) {
  TIWHTMLTag tag("a");
  // The onClick parameter is written as data-zq-onclick, with quotes and angle brackets escaped to
  // entities.
  tag.AddStringParam("onClick", "x = '</script><script>alert(1)</script><!--';");
  // The test finds one text in collect after rendering, although collect is never passed to the
  // tag.
  TIWHandlerScripts collect;
  EXPECT_EQ(tag.RenderToString(),
            "<a data-zq-onclick=\"x = &#39;&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;!--&#39;;\"></a>");
  ASSERT_EQ(collect.Texts().size(), 1u);
  const std::string table = ZQHandlerTableScript(collect.Texts());
  EXPECT_EQ(table.find("</"), std::string::npos) << table;
  EXPECT_EQ(table.find("<!--"), std::string::npos) << table;
  // In the table "</" becomes "<\/" and "<!--" becomes "<\!--"; JavaScript reads both escapes as
  // the plain characters, but HTML parsing can no longer end the script there.
  EXPECT_NE(table.find("x = '<\\/script><script>alert(1)<\\/script><\\!--';"), std::string::npos) << table;
  // XML tags of callback responses keep their attributes.
  TIWXMLTag xml("control");
  xml.AddStringParam("onx", "1");
  // XML tags keep their on* attributes as written.
  EXPECT_EQ(xml.RenderToString(), "<control onx=\"1\"/>");
}

}  // namespace
}  // namespace zq
