// Async region rendering: the script sent for a region rendered again during
// a callback (placement, removal, files, lazy loading, the try/catch
// fallback), the failure messages, the callback flag, hostile content, the
// region and component bases' AjaxReRender, and two sessions at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "framework/region.h"
#include "framework/rerender.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/context.h"
#include "host/testing.h"
#include "host/zqhelpers.h"

namespace zq {

// A control with raw content that adds a hidden field and a content file,
// records whether it saw a callback, and can fail.
class TRerenderProbe : public TIWBaseControl {
  ZQ_CLASS(TRerenderProbe, TIWBaseControl)
 public:
  using TIWBaseControl::TIWBaseControl;
  // Written into the probe's div as raw text, so it is not escaped by the tag.
  std::string Content = "probe";
  // A hidden field is added only when Hidden is not empty.
  std::string Hidden, HiddenValue;
  std::string ScriptFile, CssFile;
  bool Fail = false;
  bool Pause = false;  // widens the window in which two renders overlap
  // Counts every call of RenderHTML, including calls that throw.
  int Renders = 0;
  // Starts true so that a false reading proves a render ran while the callback flag was off.
  bool SawCallBack = true;
  // Records the callback flag before it might throw, so a failing render adds no fields, files or
  // init code. Every render that succeeds adds "probeInit();" to the init code.
  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) override {
    ++Renders;
    SawCallBack = ZQIsCallBack();
    // Thrown as the library's own exception class; the failure test expects its message to come
    // back as an alert.
    if (Fail) throw EIWZQJQuery("Probe failed!");
    if (Pause) std::this_thread::sleep_for(std::chrono::microseconds(300));
    if (!Hidden.empty()) AContext.PageContext()->AddHiddenField(Hidden, HiddenValue);
    if (!ScriptFile.empty()) AContext.PageContext()->AddScriptFile(ScriptFile);
    if (!CssFile.empty()) AContext.PageContext()->AddLinkFile(CssFile);
    AContext.AddToInitProc("probeInit();");
    auto tag = std::make_unique<TIWHTMLTag>("div");
    tag->AddRawText(Content);
    return tag;
  }
};
ZQ_IMPLEMENT_CLASS(TRerenderProbe) {}

// A script container whose destroy script "destroyBox();" appears among the removal pieces of its
// parent region.
class TRerenderBox : public TIWZQJSContainer {
  ZQ_CLASS(TRerenderBox, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
  std::string GetPluginDestroyJs() override { return "destroyBox();"; }
};
ZQ_IMPLEMENT_CLASS(TRerenderBox) {}

namespace {

using hosttest::TCallbackResult;
using hosttest::THostFixture;

// Builds the tree Form > Outer > (Panel > Probe, Box, Frame1 > Inner), with Top directly on the
// form. The rendered scripts use these names in upper case as element ids, such as PANEL and
// OUTER.
struct Fixture {
  TIWRegion* outer = nullptr;
  TIWRegion* panel = nullptr;
  TRerenderProbe* probe = nullptr;
  TIWEdit* edit = nullptr;
  TRerenderBox* box = nullptr;
  TIWFrame* frame = nullptr;
  TIWRegion* inner = nullptr;
  TIWRegion* top = nullptr;
  // Declared after the pointers, so their nullptr initializers run first. If the host's
  // constructor calls the lambda, the pointers it sets are not reset afterwards.
  THostFixture host;
  Fixture()
      : host([this](TIWApplication& app) {
          auto* f = Create<TIWAppForm>(&app);
          f->SetName("MainForm");
          outer = Create<TIWRegion>(f);
          outer->SetName("Outer");
          outer->SetParent(f);
          panel = Create<TIWRegion>(f);
          panel->SetName("Panel");
          panel->SetParent(outer);
          probe = Create<TRerenderProbe>(f);
          probe->SetName("Probe");
          probe->SetParent(panel);
          box = Create<TRerenderBox>(f);
          box->SetName("Box");
          box->SetParent(outer);
          frame = Create<TIWFrame>(f);
          frame->SetName("Frame1");
          frame->SetParent(outer);
          inner = Create<TIWRegion>(f);
          inner->SetName("Inner");
          inner->SetParent(frame);
          top = Create<TIWRegion>(f);
          top->SetName("Top");
          top->SetParent(f);
          return f;
        }) {}
  // Runs AFn inside a real callback named "Probe" and returns the parsed response. AFn is captured
  // by reference, which holds because the callback runs before Callback returns.
  TCallbackResult InCallback(const std::function<void()>& AFn) {
    // The texts below are compared without the page's script nonce (the
    // nonce is tested in tests/host/csp_test.cpp).
    host.Session().SetScriptNonce("");
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    return host.Callback("Probe", {});
  }
  // The script of the region during a callback.
  std::string Script(TIWBaseControl* ARegion, bool AKeep = false,
                     TRenderRegionAsyncMethod AMethod = rramOldMethod, bool AResize = false,
                     const std::string& AAfter = "", const std::string& AAppend = "") {
    std::string s;
    InCallback([&] {
      s = GetRenderRegionAsyncToHTMLName(ARegion, false, "", AResize, AKeep, AMethod, AAfter,
                                         AAppend);
    });
    return s;
  }
};

// Decodes the first double-quoted script string literal after APrefix.
std::string LiteralAfter(const std::string& AScript, const std::string& APrefix) {
  // Returns a visible marker instead of throwing when the prefix is missing or no quote follows
  // it, so the failing expectation shows why.
  size_t i = AScript.find(APrefix);
  if (i == std::string::npos) return "<missing " + APrefix + ">";
  i += APrefix.size();
  if (AScript[i] != '"') return "<no literal>";
  std::string out;
  for (++i; i < AScript.size() && AScript[i] != '"'; ++i) {
    char c = AScript[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    c = AScript[++i];
    switch (c) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        const unsigned v = std::stoul(AScript.substr(i + 1, 4), nullptr, 16);
        i += 4;
        if (v < 0x80)
          out += static_cast<char>(v);
        else
          out += "<u" + std::to_string(v) + ">";
        break;
      }
      // Any other escape keeps the next character, so \" gives a quote and \/ gives a slash.
      default:
        out += c;
    }
  }
  return out;
}

size_t Count(const std::string& AText, const std::string& ASub) {
  size_t n = 0;
  // The search restarts one character after each match, so overlapping matches count: Count("aaa",
  // "aa") is 2.
  for (size_t i = AText.find(ASub); i != std::string::npos; i = AText.find(ASub, i + 1)) ++n;
  return n;
}

// The panel rendered with script debugging on. Its script, with the PANEL_script id, removes
// itself once run; its init function calls the probe's "probeInit();"; the probe's div sits inside
// the panel's div.
const char* kPanelContent =
    "<script type=\"text/javascript\" id=\"PANEL_script\">\r\n\r\nfunction InitIWCLObjects_PANEL() "
    "{\r\n\r\n}\r\n"
    "function Initialize_PANEL() { \r\nInitIWCLObjects_PANEL();\r\nprobeInit();\r\n\r\n}\r\n"
    "$(function() {\r\n  $(\"#PANEL_script\").remove();\r\n  "
    "$(\"body\").on(\"load\",Initialize_PANEL());\r\n});\r\n</script>\r\n</HEAD>\r\n"
    "<body><div id=\"PANEL\" "
    "style=\"position:absolute;left:0px;top:0px;font-size:10pt;border-style:none;"
    "overflow-x:hidden;overflow-y:hidden;\"><div id=\"PROBE\" "
    "style=\"position:absolute;left:0px;top:0px;"
    "font-size:10pt;\">probe</div></div></body></HTML>\r\n";

TEST(RenderRegionAsync, OldMethodScriptWithScriptDebugging) {
  Fixture fx;
  fx.host.Controller().JavaScriptDebug = true;
  const std::string expected =
      "if (typeof(PANELIWCL) != \"undefined\") Release_IWCL(PANELIWCL);\r\n"
      "$(\"#PANEL\").remove();\r\n"
      "var links = \"\";\r\nif (AddLinkTags) {\r\n}\r\n"
      "var scripts = \"\";\r\nif (AddScriptTags) {\r\n}\r\n"
      "var htm = \"\\u003cHTML>\\u003cHEAD>\\r\\n\" + links + scripts;\r\n"
      "htm += " +
      ZQJsEscape(kPanelContent) +
      ";\r\n"
      "$(\"#OUTER\").append(htm);\r\n";
  EXPECT_EQ(fx.Script(fx.panel), expected);
  // The default method with ZQRenderAsyncMethod at its start value is the old one.
  ASSERT_EQ(ZQRenderAsyncMethod, rramOldMethod);
  EXPECT_EQ(fx.Script(fx.panel, false, rramDefaultMethod), expected);
  // The region was rendered with the callback flag off, and it is back on after.
  EXPECT_FALSE(fx.probe->SawCallBack);
  bool after = false;
  fx.InCallback([&] {
    (void)GetRenderRegionAsyncToHTMLName(fx.panel, false, "", false, false, rramOldMethod, "", "");
    after = ZQIsCallBack();
  });
  // The flag reads true again once the render call returns, still inside the callback.
  EXPECT_TRUE(after);
}

TEST(RenderRegionAsync, WithoutScriptDebuggingTheScriptFallsBackToAFullSubmit) {
  Fixture fx;
  // Without debugging, the script is one line of steps joined by spaces inside try. The catch
  // alerts the error and submits the region with a full submit instead.
  const std::string s = fx.Script(fx.panel);
  const std::string head =
      "try { if (typeof(PANELIWCL) != \"undefined\") Release_IWCL(PANELIWCL); "
      "$(\"#PANEL\").remove(); ";
  EXPECT_EQ(s.substr(0, head.size()), head);
  const std::string tail =
      "$(\"#OUTER\").append(htm); } catch(err) { alert(\"Script Error \\\"\" + err.message + "
      "\"\\\" in Render Async! "
      "Processing Full Submit...\"); SubmitClickConfirm(\"PANEL\",false,true,\"\") }";
  // Guards the substr below against a script shorter than the tail.
  ASSERT_GE(s.size(), tail.size());
  EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
  EXPECT_EQ(LiteralAfter(s, "htm += "), kPanelContent);
}

TEST(RenderRegionAsync, RemovalPiecesInsideOutWithTheirSeparators) {
  Fixture fx;
  // An edit and a script container inside the panel: input lines, destroy,
  // release, then the children's texts, last child first.
  TIWEdit* edit = Create<TIWEdit>(&fx.host.Form());
  edit->SetName("Edit1");
  edit->SetParent(fx.panel);
  fx.box->SetParent(fx.panel);
  // The box's destroy script comes first, then the release of its client object by quoted name.
  const std::string box = "destroyBox(); ZQRelease_IWCL(\"BOXIWCL\");";
  std::string s = fx.Script(fx.panel);
  // Without debugging the pieces are joined by single spaces: the form lookup, the box pieces, the
  // edit's input removal, then the panel's own release.
  EXPECT_NE(s.find("try { var frm = $(getSubmitForm()); " + box +
                   " frm.find(\"input[name='EDIT1']\").remove(); "
                   "if (typeof(PANELIWCL)"),
            std::string::npos)
      << s;
  fx.host.Controller().JavaScriptDebug = true;
  s = fx.Script(fx.panel);
  // With debugging the pieces are joined by "\r\n", with an empty line after the box's pieces.
  // Finding the text at position 0 of the first 200 characters means the script starts with it.
  EXPECT_EQ(
      s.substr(0, 200).find(
          "var frm = $(getSubmitForm());\r\ndestroyBox();\r\nZQRelease_IWCL(\"BOXIWCL\");\r\n\r\n"
          "frm.find(\"input[name='EDIT1']\").remove();\r\nif (typeof(PANELIWCL)"),
      0u)
      << s;
}

TEST(RenderRegionAsync, Placement) {
  Fixture fx;
  fx.host.Controller().JavaScriptDebug = true;
  // A frame parent: placed relative to the frame's parent.
  EXPECT_NE(fx.Script(fx.inner).find("\r\n$(\"#OUTER\").append(htm);\r\n"), std::string::npos);
  // A region on the form goes to the body.
  EXPECT_NE(fx.Script(fx.top).find("\r\n$(\"body\").append(htm);\r\n"), std::string::npos);
  // Keep position, script container: the placeholder takes the old element's place.
  std::string s = fx.Script(fx.box, true);
  // Keeping position swaps the old element for an empty placeholder div, which the new HTML later
  // replaces. If the placeholder is gone, the HTML is appended to the parent.
  EXPECT_NE(
      s.find("var htmlElem = $(\"#BOX\");if (htmlElem.length > 0) { htmlElem.replaceWith($(\"<div "
             "id='BOX_temp_id'></div>\")); }\r\n"),
      std::string::npos)
      << s;
  EXPECT_NE(s.find("var tempHtmlElem = $(\"#BOX_temp_id\");\r\nif (tempHtmlElem.length > 0) { "
                   "tempHtmlElem.replaceWith(htm);\r\n}else{ $(\"#OUTER\").append(htm); }\r\n"),
            std::string::npos);
  // With a placeholder in its place, the box is not removed separately.
  EXPECT_EQ(s.find("$(\"#BOX\").remove();"), std::string::npos);
  // Without keep position it is removed and appended.
  s = fx.Script(fx.box, false);
  EXPECT_NE(s.find("$(\"#BOX\").remove();\r\n"), std::string::npos);
  EXPECT_NE(s.find("\r\n$(\"#OUTER\").append(htm);\r\n"), std::string::npos);
  // Keep position, plain region: removed; nothing holds its place, so appended.
  s = fx.Script(fx.panel, true);
  EXPECT_NE(s.find("$(\"#PANEL\").remove();\r\n"), std::string::npos);
  EXPECT_NE(s.find("}else{ $(\"#OUTER\").append(htm); }"), std::string::npos);
  // A target element: replaced or appended to.
  fx.InCallback([&] {
    s = GetRenderRegionAsyncToHTMLName(fx.panel, true, "Target", false, false, rramOldMethod, "",
                                       "");
  });
  EXPECT_NE(s.find("\r\n$(\"#Target\").html(htm);\r\n"), std::string::npos);
  fx.InCallback([&] {
    s = GetRenderRegionAsyncToHTMLName(fx.panel, false, "Target", false, false, rramOldMethod, "",
                                       "");
  });
  EXPECT_NE(s.find("\r\n$(\"#Target\").append(htm);\r\n"), std::string::npos);
  // Replace flag without a target: the parent's content is replaced.
  fx.InCallback([&] {
    s = GetRenderRegionAsyncToHTMLName(fx.panel, true, "", false, false, rramOldMethod, "", "");
  });
  EXPECT_NE(s.find("\r\n$(\"#OUTER\").html(htm);\r\n"), std::string::npos);
  // An element to append to, checked in the browser; hostile IDs stay inside their literal.
  s = fx.Script(fx.panel, false, rramOldMethod, false, "", "Dest\"</script>");
  EXPECT_NE(s.find("var $element = $(\"#Dest\\\"\\u003c\\/script>\");\r\nif ($element.length) {\r\n  "
                   "$element.append(htm);\r\n}else{\r\n"
                   " debug.error(\"RenderRegionAsync: DOM Element with ID = "
                   "\\\"Dest\\\"\\u003c\\/script>\\\" is not found!\"); \r\n}\r\n"),
            std::string::npos)
      << s;
}

TEST(RenderRegionAsync, BrowserResizeKeepsOrCutsTheBodyResize) {
  Fixture fx;
  fx.host.Controller().JavaScriptDebug = true;
  // Without the resize flag the content has no Body_OnResize call; with it, the call follows
  // probeInit() inside the init function.
  EXPECT_EQ(LiteralAfter(fx.Script(fx.panel, false, rramOldMethod, false), "htm += ")
                .find("Body_OnResize();"),
            std::string::npos);
  const std::string with = LiteralAfter(fx.Script(fx.panel, false, rramOldMethod, true), "htm += ");
  EXPECT_NE(with.find("probeInit();\r\n\r\nBody_OnResize();\r\n}\r\n"), std::string::npos) << with;
}

TEST(RenderRegionAsync, FilesOfTheNewContent) {
  Fixture fx;
  fx.host.Controller().JavaScriptDebug = true;
  fx.probe->ScriptFile = "/jq/a.js?v=1";
  fx.probe->CssFile = "/css/a.css";
  const std::string s = fx.Script(fx.panel);
  // Each file becomes a call of AddLinkTags or AddScriptTags, made only when that function exists,
  // with '/' written as \/.
  EXPECT_NE(s.find("var links = \"\";\r\nif (AddLinkTags) {\r\n  links += "
                   "AddLinkTags(\"\\/css\\/a.css\");\r\n}\r\n"
                   "var scripts = \"\";\r\nif (AddScriptTags) {\r\n  scripts += "
                   "AddScriptTags(\"\\/jq\\/a.js?v=1\");\r\n}\r\n"
                   "var htm = \"\\u003cHTML>\\u003cHEAD>\\r\\n\" + links + scripts;"),
            std::string::npos)
      << s;
}

TEST(RenderRegionAsync, LazyOrderContentRemovalLoader) {
  Fixture fx;
  fx.host.Controller().JavaScriptDebug = true;
  fx.probe->Hidden = "H1";
  fx.probe->HiddenValue = "v";
  fx.probe->ScriptFile = "/x.js";
  // Lazy method with resize and an after script. The expected order is the content function, then
  // the release and removal of the old element, then the loader at the end.
  const std::string s = fx.Script(fx.panel, false, rramLazyLoadMethod, true, "after();");
  ASSERT_EQ(s.rfind("function ZQGetContent_", 0), 0u) << s;
  // "function ZQGetContent_" is 9 + 13 = 22 characters, so the six characters at offset 22 are
  // this render's suffix.
  const std::string suffix = s.substr(22, 6);
  const std::string fn = "ZQGetContent_" + suffix;
  EXPECT_EQ(s.find("function " + fn + "(){\r\nvar htm = \"\\u003cHTML>\\u003cHEAD>\\r\\n\";\r\nhtm += "), 0u)
      << s;
  const size_t content = s.find("htm += ");
  const size_t close = s.find("$(\"#OUTER\").append(htm);\r\n}\r\n");
  const size_t release = s.find(
      "if (typeof(PANELIWCL) != \"undefined\") "
      "Release_IWCL(PANELIWCL);\r\n$(\"#PANEL\").remove();\r\n");
  // The loader filters out files that are already loaded, then loads the CSS and the JS. After
  // that it replaces hidden inputs of the same name in the submit form, calls the content function
  // and runs the after script.
  const std::string loader =
      "var filteredCssList_" + suffix +
      " = ZQFilterLoadedFiles([],true);\r\n"
      "var filteredJsList_" +
      suffix +
      " = ZQFilterLoadedFiles([\"\\/x.js\"],false);\r\n"
      "LazyLoad.css(filteredCssList_" +
      suffix +
      ", function () {\r\n"
      "  LazyLoad.js(filteredJsList_" +
      suffix +
      ", function () {\r\n"
      "var hid = \"\\u003cinput type=\\\"hidden\\\" name=\\\"H1\\\" id=\\\"H1\\\" value=\\\"v\\\">\";\r\n"
      "var tempDiv = $(\"<div />\").append(hid);\r\n"
      "var ninps = tempDiv.find(\"input\");\r\n"
      "var frm = $(getSubmitForm());\r\n"
      "ninps.each( function(i) {\r\n"
      " var old = frm.find('input[name=\"'+ninps[i].name+'\"]');\r\n"
      " if (old && old.length) old.remove();\r\n"
      "});\r\n"
      "frm.append(hid);\r\n\r\n"
      "    " +
      fn +
      "();\r\n"
      "after();\r\n"
      "  });\r\n"
      "});\r\n";
  ASSERT_NE(content, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  ASSERT_NE(release, std::string::npos);
  EXPECT_LT(content, close);
  EXPECT_LT(close, release);
  EXPECT_EQ(s.substr(s.size() - loader.size()), loader) << s;
  // The content initialises itself directly; the hidden input is not in it.
  const std::string html = LiteralAfter(s, "htm += ");
  // In lazy mode the content calls Initialize_PANEL() directly inside its ready handler, instead
  // of binding it to the body's load.
  EXPECT_NE(
      html.find(
          "$(function() {\r\n  $(\"#PANEL_script\").remove();\r\n  Initialize_PANEL();\r\n});"),
      std::string::npos)
      << html;
  EXPECT_EQ(html.find("H1"), std::string::npos);
  // Each lazy render has its own function name.
  EXPECT_EQ(Count(fx.Script(fx.panel, false, rramLazyLoadMethod), fn), 0u);
}

TEST(RenderRegionAsync, HiddenInputsOfTheOldMethodRunBeforeTheContentScript) {
  Fixture fx;
  fx.probe->Hidden = "H1";
  fx.probe->HiddenValue = "new";
  const std::string html = LiteralAfter(fx.Script(fx.panel), "htm += ");
  // With the old method the hidden inputs are set up first inside the content's own ready handler,
  // before the rest of its script.
  EXPECT_EQ(html.find("<script type=\"text/javascript\" id=\"PANEL_script\">\r\n$(function() { var "
                      "hid = \"\\u003cinput type=\\\"hidden\\\" "
                      "name=\\\"H1\\\" id=\\\"H1\\\" value=\\\"new\\\">\"; var tempDiv"),
            0u)
      << html;
}

TEST(RenderRegionAsync, HostileContentArrivesIntact) {
  Fixture fx;
  const std::string hostile = "</script><script>alert(1)</script><!--<script>x]]>\"'\\";
  fx.probe->Content = hostile;
  // Script mode: the HTML literal reads back exactly, and the script holds no
  // closing script tag.
  const std::string s = fx.Script(fx.panel);
  EXPECT_NE(
      LiteralAfter(s, "htm += ")
          .find("<div id=\"PROBE\" style=\"position:absolute;left:0px;top:0px;font-size:10pt;\">" +
                hostile + "</div>"),
      std::string::npos);
  // No "</script" appears anywhere in the script, so embedding it in a page cannot end its script
  // element early.
  EXPECT_EQ(s.find("</script"), std::string::npos);
  // It reaches the browser through the callback response unchanged.
  auto r = fx.InCallback([&] { RenderRegionAsync(fx.panel, false); });
  // The callback response carries exactly one script, equal to the one built directly.
  ASSERT_EQ(r.Scripts.size(), 1u) << r.Body;
  EXPECT_EQ(r.Scripts[0], fx.Script(fx.panel));
}

TEST(RenderRegionAsync, LazyHTMLWithoutAScriptListInsertsItself) {
  Fixture fx;
  fx.host.Controller().JavaScriptDebug = true;
  fx.probe->Content = "<!--<script>";
  fx.probe->ScriptFile = "/x.js";
  std::string html;
  fx.InCallback([&] {
    html = GetRenderRegionAsyncHTML(fx.panel, nullptr, false, false, rramLazyLoadMethod, "done();",
                                    "");
  });
  const std::string head =
      "<div id=\"PANEL_temp_id\"></div>\r\n<script type=\"text/javascript\">\r\nfunction "
      "ZQGetContent_";
  ASSERT_EQ(html.rfind(head, 0), 0u) << html;
  // head ends with "ZQGetContent_", which is 13 characters, so head.size() - 13 is where the name
  // starts. The name is 19 characters: 13 plus the 6-character suffix.
  const std::string fn = html.substr(head.size() - 13, 19);
  // The function the loader calls is defined by the loader itself, and puts
  // the content where the placeholder stands.
  EXPECT_EQ(Count(html, "function " + fn + "(){"), 1u);
  EXPECT_EQ(Count(html, "    " + fn + "();"), 1u);
  EXPECT_NE(html.find("var tempHtmlElem = $(\"#PANEL_temp_id\");\r\nif (tempHtmlElem.length > 0) { "
                      "tempHtmlElem.replaceWith(htm);\r\n}else{ $(\"body\").append(htm); }"),
            std::string::npos);
  const std::string content = LiteralAfter(html, "var htm = ");
  // The literal decodes back to plain HTML, with '<' restored.
  EXPECT_EQ(content.rfind("<HTML><HEAD>\r\n\r\n<script", 0), 0u) << content;
  EXPECT_NE(content.find("font-size:10pt;\"><!--<script></div>"), std::string::npos) << content;
  // One script element: nothing inside closes it early.
  EXPECT_EQ(Count(html, "</script"), 1u) << html;
  // Nor can it switch the HTML parser into its escaped script states.
  EXPECT_EQ(html.find("<!--"), std::string::npos) << html;
  // The last 11 characters are "\r\n</script>", the HTML's only closing script tag.
  EXPECT_EQ(html.substr(html.size() - 11), "\r\n</script>");
  // The old method without a list: loader, then the content with its files.
  fx.InCallback([&] {
    html = GetRenderRegionAsyncHTML(fx.panel, nullptr, false, false, rramOldMethod, "", "");
  });
  EXPECT_EQ(html.rfind("<script type=\"text/javascript\">\r\nif (typeof(PANELIWCL)", 0), 0u)
      << html;
  // The loader's script ends by appending the collected script tags to the head, and the content
  // HTML follows it.
  EXPECT_NE(html.find("if (scripts!= \"\") "
                      "$(\"head\").append(scripts);\r\n</script>\r\n<HTML><HEAD>\r\n\r\n<script"),
            std::string::npos)
      << html;
  // With a list, the loader goes into it.
  TStringList list;
  fx.InCallback([&] {
    html = GetRenderRegionAsyncHTML(fx.panel, &list, false, false, rramOldMethod, "", "");
  });
  // With a list given, the loader goes into the list as one entry, and the returned HTML starts
  // with the content's script.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0].rfind("if (typeof(PANELIWCL)", 0), 0u);
  EXPECT_EQ(html.rfind("<script type=\"text/javascript\" id=\"PANEL_script\">", 0), 0u) << html;
}

TEST(RenderRegionAsync, FailureMessages) {
  Fixture fx;
  // Outside a callback.
  TIWThreadSessionSwitch sw(&fx.host.Session());
  try {
    RenderRegionAsync(fx.panel, false);
    ADD_FAILURE() << "no error";
  } catch (const EIWZQJQuery& e) {
    EXPECT_STREQ(e.what(), "Method \"RenderRegionAsync\" it's only allowed in Ajax Processing!");
  }
  // No container parent: raised to the caller.
  TIWRegion* loose = Create<TIWRegion>(&fx.host.Form());
  loose->SetName("Loose");
  fx.InCallback([&] {
    try {
      // A region with no parent throws inside the callback.
      RenderRegionAsync(loose, false);
      ADD_FAILURE() << "no error";
    } catch (const EIWZQJQuery& e) {
      EXPECT_STREQ(e.what(), "Region \"Loose\" does not have a valid container Parent!");
    }
    // A null region is rejected with EInvalidPointer.
    EXPECT_THROW((void)GetRenderRegionAsyncToHTMLName(nullptr, false, "", false, false,
                                                      rramOldMethod, "", ""),
                 EInvalidPointer);
  });
  // Not owned by a form: shown to the session, nothing sent.
  TIWRegion* orphanParent = Create<TIWRegion>(&fx.host.Session());
  orphanParent->SetName("OrphanParent");
  TIWRegion* orphan = Create<TIWRegion>(&fx.host.Session());
  orphan->SetName("Orphan");
  orphan->SetParent(orphanParent);
  // A region owned by the session instead of a form sends only an alert script.
  auto r = fx.InCallback([&] { RenderRegionAsync(orphan, false); });
  EXPECT_EQ(
      r.Scripts,
      (std::vector<std::string>{"alert(\"Region \\\"Orphan\\\" is not owned by a IWForm!\");\r\n"}))
      << r.Body;
  // A render error of the library's class: shown, the callback flag restored,
  // nothing sent.
  fx.probe->Fail = true;
  bool flag = false;
  r = fx.InCallback([&] {
    // The probe's exception is caught; its message becomes the only script, and the flag is back
    // on when the call returns.
    RenderRegionAsync(fx.panel, false);
    flag = ZQIsCallBack();
  });
  EXPECT_TRUE(flag);
  EXPECT_EQ(r.Scripts, (std::vector<std::string>{"alert(\"Probe failed!\");\r\n"})) << r.Body;
  // The form keeps no page context after the failed render.
  EXPECT_EQ(fx.host.Form().PageContext(), nullptr);
  // A missing region in the HTML form: shown with a session, raised without.
  fx.probe->Fail = false;
  r = fx.InCallback([&] {
    // With a session, a null region gives an empty string and an alert script.
    EXPECT_EQ(GetRenderRegionAsyncHTML(nullptr, nullptr, false, false, rramOldMethod, "", ""), "");
  });
  EXPECT_EQ(r.Scripts, (std::vector<std::string>{"alert(\"Region not assigned!\");\r\n"}));
  // With no session, the same call throws the message instead.
  TIWThreadSessionSwitch none(nullptr);
  try {
    (void)GetRenderRegionAsyncHTML(nullptr, nullptr, false, false, rramOldMethod, "", "");
    ADD_FAILURE() << "no error";
  } catch (const EIWZQJQuery& e) {
    EXPECT_STREQ(e.what(), "Region not assigned!");
  }
}

// The region base's and the component base's re-render go through the
// renderer the library start-up installs.
class TRerenderZQRegion : public TIWZQCustomRegion {
  ZQ_CLASS(TRerenderZQRegion, TIWZQCustomRegion)
 public:
  using TIWZQCustomRegion::TIWZQCustomRegion;
};

TEST(RenderRegionAsync, RegionAndComponentAjaxReRender) {
  Fixture fx;
  auto* zq = Create<TRerenderZQRegion>(&fx.host.Form());
  zq->SetName("ZqPanel");
  zq->SetParent(fx.outer);
  // With default arguments, the region is removed and appended to its parent with the old method.
  auto r = fx.InCallback([&] { zq->AjaxReRender(); });
  ASSERT_EQ(r.Scripts.size(), 1u) << r.Body;
  EXPECT_NE(r.Scripts[0].find("$(\"#ZQPANEL\").remove();"), std::string::npos);
  EXPECT_NE(r.Scripts[0].find("$(\"#OUTER\").append(htm);"), std::string::npos);
  // The lazy script is wrapped in try without debugging, targets Dest, and places the after script
  // right after the content function call, joined by spaces.
  r = fx.InCallback([&] { zq->AjaxReRender(false, rramLazyLoadMethod, "done();", "Dest"); });
  ASSERT_EQ(r.Scripts.size(), 1u) << r.Body;
  EXPECT_EQ(r.Scripts[0].rfind("try { function ZQGetContent_", 0), 0u);
  EXPECT_NE(r.Scripts[0].find("var $element = $(\"#Dest\");"), std::string::npos);
  EXPECT_NE(r.Scripts[0].find("(); done();   });"), std::string::npos);
}

}  // namespace
ZQ_IMPLEMENT_CLASS(TRerenderZQRegion) {}
namespace {

TEST(RenderRegionAsync, TwoSessionsAtOnceGetTheirOwnScripts) {
  std::atomic<int> made{0};
  THostFixture host([&made](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    auto* outer = Create<TIWRegion>(f);
    outer->SetName("Outer");
    outer->SetParent(f);
    auto* panel = Create<TIWRegion>(f);
    panel->SetName("Panel");
    panel->SetParent(outer);
    auto* probe = Create<TRerenderProbe>(f);
    probe->SetName("Probe");
    probe->SetParent(panel);
    // The counter gives each session's probe its own text, starting at "session-0", and reuses
    // that text as the hidden field's value.
    probe->Content = "session-" + std::to_string(made++);
    probe->Hidden = "H1";
    probe->HiddenValue = probe->Content;
    // Makes each render sleep, so the two threads' renders are more likely to overlap.
    probe->Pause = true;
    return f;
  });
  // A second session with its own cookie.
  THTTPRequest first;
  first.Method = "GET";
  first.URL = "/";
  THTTPReply firstReply;
  // A GET with no cookie makes the second session, whose cookie is read below.
  host.Controller().HandleRequest(first, firstReply);
  firstReply.DrainStream();
  std::atomic<int> bad{0}, good{0};
  // Makes 25 calls and checks each result. Only the first bad result is reported in detail.
  auto run = [&](const std::function<hosttest::TCallbackResult()>& call, const std::string& own,
                 const std::string& other) {
    for (int i = 0; i < 25; ++i) {
      hosttest::TCallbackResult r = call();
      if (r.Scripts.size() != 1) {
        if (bad++ == 0) ADD_FAILURE() << r.Code << " " << r.Body;
        continue;
      }
      const std::string& s = r.Scripts[0];
      const size_t at = s.find("function ZQGetContent_");
      // Skips "function " (9 characters) and takes the 19-character function name; "?" stands when
      // none is found.
      const std::string fn = at == std::string::npos ? "?" : s.substr(at + 9, 19);
      // The name must appear twice, as definition and call. ZQGetContent_ must appear exactly
      // twice, so no other render's function got in. The session's own text must be present and
      // the other's absent, and its hidden value must appear once.
      const bool ok = Count(s, fn) == 2 && Count(s, "ZQGetContent_") == 2 &&
                      s.find(own) != std::string::npos && s.find(other) == std::string::npos &&
                      Count(s, "value=\\\"" + own) == 1;
      ok ? ++good : ++bad;
    }
  };
  // Session 0 is the fixture's; session 1 is the one made above.
  std::string cookie1;
  for (const auto& c : firstReply.Cookies())
    if (c.Name == "ZQSESSION") cookie1 = c.Value;
  std::shared_ptr<TIWApplication> second = host.Controller().FindSession(cookie1);
  ASSERT_TRUE(second);
  ASSERT_NE(second.get(), &host.Session());
  // Sent below as the ZQ_TOKEN form field with the second session's cookie.
  const std::string token1 = second->Token();
  for (TIWApplication* app : {&host.Session(), second.get()}) {
    // Each session has its own form, so each session looks up its own panel by HTML name and
    // registers the "Again" callback on it.
    auto* panel = dynamic_cast<TIWBaseControl*>(app->GetActiveForm()->FindByHTMLName("PANEL"));
    ASSERT_NE(panel, nullptr);
    app->CallBacks().Register("Again", [panel](TStringList&) {
      RenderRegionAsync(panel, false, true, false, rramLazyLoadMethod, "after();");
    });
  }
  // Thread a calls the fixture's session through its helper, and thread b posts raw requests with
  // the second session's cookie.
  std::thread a([&] { run([&] { return host.Callback("Again"); }, "session-0", "session-1"); });
  std::thread b([&] {
    run(
        [&] {
          THTTPRequest req;
          req.Method = "POST";
          req.URL = "/$/callback?callback=Again";
          req.SetHeader("Cookie", "ZQSESSION=" + cookie1);
          req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
          req.Content = hosttest::EncodeFields({{"ZQ_TOKEN", token1}});
          THTTPReply reply;
          host.Controller().HandleRequest(req, reply);
          reply.DrainStream();
          return hosttest::ParseCallbackResponse(reply.Code(), reply.Body());
        },
        "session-1", "session-0");
  });
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
  // Two threads times 25 calls each gives 50.
  EXPECT_EQ(good.load(), 50);
}

}  // namespace
}  // namespace zq
