/*
 * Tests that render a form's first page through THostFixture and compare the HTML. Most tests
 * build their form with BuildForm. BuildForm's two TTestWidget twins ask for the same files and
 * scripts, so the page must merge those requests. WithoutNonces strips the script nonces before
 * any text comparison, and Count checks that a merged item appears once. Other tests cover
 * script-section filters, container bookkeeping, colour and font CSS, the rarer page lists, frames
 * without a form tag, content files and the default look.
 */
#include <gtest/gtest.h>

#include <regex>

#include "foundation/asciicase.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/context.h"
#include "host/testing.h"

namespace zq {

// A non-visual component that asks for the same files and scripts as its
// twin, so that the page must write each once.
class TTestWidget : public TIWComponent {
  ZQ_CLASS(TTestWidget, TIWComponent)
 public:
  using TIWComponent::TIWComponent;
  // Each twin calls this while the page renders. The stylesheet, the shared script and "var
  // widgets = 0;" are the same text for both twins, and the expected page holds each of them once.
  // The per-name file, the "widgets++" line and the init, last and ready calls differ per twin, so
  // both copies appear.
  void RenderScripts(TIWCompContext& ctx) override {
    TIWPageContext40* page = ctx.PageContext();
    page->AddLinkFile("/css/widget.css?v=1");
    page->AddScriptFile("/jq/widget.js?v=1");
    // For "WidgetA", Lower() gives "widgeta", so this asks for "/jq/widgeta.js?v=1".
    page->AddScriptFile("/jq/" + Lower() + ".js?v=1");
    ctx.AddToJavaScriptOnce("var widgets = 0;");
    // HTMLName is the upper-cased name ("WIDGETA" in the expected page). The text differs per
    // twin, so both lines survive the once-only check.
    ctx.AddToJavaScriptOnce("widgets++; // " + HTMLName());
    ctx.AddToIWCLInitProc(HTMLName() + "IWCL = NewIWCL(IWCLForm,\"" + HTMLName() + "\",false);");
    // The expected Initialize() lists both init lines before both last lines. Do-last code
    // therefore follows all init code, whatever the order of the components.
    ctx.AddToInitProc("init(\"" + HTMLName() + "\");");
    ctx.AddToInitProcDoLastCode("last(\"" + HTMLName() + "\");");
    // Each on-ready line is gathered into one jQuery(function(){...}) block at the end of the body
    // script.
    ctx.AddToOnReady("ready(\"" + HTMLName() + "\");");
  }
  std::string Lower() const { return LowerAscii(GetName()); }
};
ZQ_IMPLEMENT_CLASS(TTestWidget) {}

namespace {

using hosttest::THostFixture;

// The page without its script nonces (tests/host/csp_test.cpp checks them).
std::string WithoutNonces(const std::string& APage) {
  // Compiled once per process. The leading space is part of the match, so removing it leaves the
  // tag's other attributes as they were. The class allows only base64 characters.
  static const std::regex re(" nonce=\"[A-Za-z0-9+/=]*\"");
  return std::regex_replace(APage, re, "");
}

// Label1, Region1 and Hidden1 sit on the form, and Edit1 and Button1 sit inside Region1. The two
// widgets have no parent. The title, the caption and the edit text carry <, >, &, quote and
// apostrophe so that the escaping of each can be checked.
TIWAppForm* BuildForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  f->Title = "Demo <page>";
  auto* lbl = Create<TIWLabel>(f);
  lbl->SetName("Label1");
  lbl->SetParent(f);
  lbl->SetCaption("Hello & <welcome>");
  lbl->SetBounds(8, 16, 100, 20);
  auto* region = Create<TIWRegion>(f);
  region->SetName("Region1");
  region->SetParent(f);
  region->SetBounds(0, 40, 300, 200);
  auto* edit = Create<TIWEdit>(f);
  edit->SetName("Edit1");
  edit->SetParent(region);
  edit->SetText("it's \"quoted\"");
  auto* btn = Create<TIWButton>(f);
  btn->SetName("Button1");
  btn->SetParent(region);
  btn->SetCaption("Go");
  auto* hidden = Create<TIWLabel>(f);
  hidden->SetName("Hidden1");
  hidden->SetParent(f);
  // A hidden control is still written, as a span styled "visibility: hidden".
  hidden->SetVisible(false);
  // Components without a parent render no markup of their own, only the scripts and files above.
  Create<TTestWidget>(f)->SetName("WidgetA");
  Create<TTestWidget>(f)->SetName("WidgetB");
  return f;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one byte after each hit, so overlapping matches count. For example, "aa"
  // in "aaa" gives 2.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(HostPage, FullPageWritesEachLinkOnceAndScriptsInOrder) {
  THostFixture host(BuildForm);
  const THTTPReply& reply = host.FirstPage();
  ASSERT_EQ(reply.Code(), 200);
  EXPECT_EQ(reply.ContentType(), "text/html; charset=utf-8");
  // The token is per session, so the expected text is built from it rather than fixed.
  const std::string page = WithoutNonces(reply.Body());
  const std::string& token = host.Token();

  // Head order: charset and viewport meta, then the theme and look links and the look script, then
  // the title, the component link files, the library scripts, the component script files, the
  // once-only JavaScript, and last the event handlers keyed by their own text.
  std::string head =
      "<!DOCTYPE html>\r\n<html><head>\r\n<meta charset=\"utf-8\">\r\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
      "<link id=\"zq-theme\" rel=\"stylesheet\" type=\"text/css\" href=\"/ui-themes/base/jquery-ui.min.css?v=" ZQ_VERSION_STRING "\">\r\n"
      "<link id=\"zq-look\" rel=\"stylesheet\" type=\"text/css\" href=\"/css/zqlook.min.css?v=" ZQ_VERSION_STRING "\">\r\n"
      "<script type=\"text/javascript\" defer src=\"/zq.look.min.js?v=" ZQ_VERSION_STRING "\"></script>\r\n"
      "<title>Demo &lt;page&gt;</title>\r\n"
      "<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/widget.css?v=1\">\r\n"
      "<script type=\"text/javascript\" src=\"/jq/jquery.min.js?v=" ZQ_VERSION_STRING "\"></script>\r\n"
      "<script type=\"text/javascript\" src=\"/zq.runtime.min.js?v=" ZQ_VERSION_STRING "\"></script>\r\n"
      "<script type=\"text/javascript\" src=\"/jq/widget.js?v=1\"></script>\r\n"
      "<script type=\"text/javascript\" src=\"/jq/widgeta.js?v=1\"></script>\r\n"
      "<script type=\"text/javascript\" src=\"/jq/widgetb.js?v=1\"></script>\r\n"
      "<script type=\"text/javascript\">\r\nvar widgets = 0;\r\nwidgets++; // WIDGETA\r\nwidgets++; // WIDGETB\r\n"
      "</script>\r\n"
      // The page's event handlers, in the order rendered (the form's first).
      "<script type=\"text/javascript\">\r\nZQAddHandlers({\r\n"
      "\"return FormDefaultSubmit();\":function(event){\r\nreturn FormDefaultSubmit();\r\n},\r\n"
      "\"AddChangedControl(\\\"EDIT1\\\");\":function(event){\r\nAddChangedControl(\"EDIT1\");\r\n},\r\n"
      "\"SubmitClickConfirm(\\\"BUTTON1\\\", false, true, \\\"\\\"); return false;\":function(event){\r\n"
      "SubmitClickConfirm(\"BUTTON1\", false, true, \"\"); return false;\r\n}});\r\n"
      "</script>\r\n</head>\r\n";
  // ASSERT stops the test here, so the body comparison below never runs against a wrongly aligned
  // remainder.
  ASSERT_EQ(page.substr(0, head.size()), head);

  std::string body =
      "<body><form id=\"SubmitForm\" name=\"SubmitForm\" method=\"POST\" action=\"/\" "
      "data-zq-onsubmit=\"return FormDefaultSubmit();\">"
      "<span id=\"LABEL1\" style=\"position:absolute;left:8px;top:16px;width:100px;height:20px;font-size:10pt;\">"
      "Hello &amp; &lt;welcome&gt;</span>"
      "<div id=\"REGION1\" style=\"position:absolute;left:0px;top:40px;width:300px;height:200px;font-size:10pt;"
      "border-style:none;overflow-x:hidden;overflow-y:hidden;\">"
      "<input type=\"text\" id=\"EDIT1\" name=\"EDIT1\" value=\"it&#39;s &quot;quoted&quot;\" "
      "data-zq-oninput=\"AddChangedControl(&quot;EDIT1&quot;);\" style=\"position:absolute;left:0px;top:0px;font-size:10pt;\">"
      "<input type=\"button\" id=\"BUTTON1\" name=\"BUTTON1\" value=\"Go\" "
      "data-zq-onclick=\"SubmitClickConfirm(&quot;BUTTON1&quot;, false, true, &quot;&quot;); return false;\" "
      "style=\"position:absolute;left:0px;top:0px;font-size:10pt;\">"
      "</div>"
      "<span id=\"HIDDEN1\" style=\"visibility: hidden; position:absolute;left:0px;top:0px;font-size:10pt;\"></span>"
      "<input type=\"hidden\" name=\"ZQ_TOKEN\" value=\"" + token + "\">"
      "<input type=\"hidden\" name=\"ZQ_SUBMITTER\" value=\"\">"
      "<input type=\"hidden\" name=\"ZQ_SUBMITPARAM\" value=\"\">"
      "</form>\r\n<script type=\"text/javascript\">\r\n"
      "var GZQToken=\"" + token + "\", GZQCallbackUrl=\"/$/callback\";\r\n"
      "function InitIWCLObjects() {\r\nWIDGETAIWCL = NewIWCL(IWCLForm,\"WIDGETA\",false);\r\n"
      "WIDGETBIWCL = NewIWCL(IWCLForm,\"WIDGETB\",false);\r\n}\r\n"
      "function Initialize() {\r\ninit(\"WIDGETA\");\r\ninit(\"WIDGETB\");\r\nlast(\"WIDGETA\");\r\nlast(\"WIDGETB\");\r\n}\r\n"
      "if (typeof InitRects != \"function\") window.InitRects = function () {};\r\n"
      "InitRects();\r\nInitIWCLObjects();\r\nInitialize();\r\nBody_OnResize();\r\n"
      "jQuery(function(){\r\nready(\"WIDGETA\");\r\nready(\"WIDGETB\");\r\n});\r\n"
      "</script>\r\n</body></html>\r\n";
  // The token appears twice in the body, once in the ZQ_TOKEN field and once in GZQToken.
  EXPECT_EQ(page.substr(head.size()), body);
  EXPECT_EQ(Count(page, "widget.css"), 1u);
  EXPECT_EQ(Count(page, "/jq/widget.js"), 1u);
  EXPECT_EQ(Count(page, "var widgets = 0;"), 1u);
}

// JavaScriptDebug switches to the unminified file names, URLBase prefixes every path and the
// callback URL, and FileVersion replaces ZQ_VERSION_STRING in the "v=" query.
TEST(HostPage, ScriptDebugLinksPlainFilesAndUrlBase) {
  THostFixture host(BuildForm, [](TIWServerController& sc) {
    sc.JavaScriptDebug = true;
    sc.URLBase = "/app/";
    sc.FileVersion = "2.0";
  });
  const std::string page = WithoutNonces(host.FirstPage().Body());
  EXPECT_NE(page.find("src=\"/app/jq/jquery.js?v=2.0\"></script>\r\n"
                      "<script type=\"text/javascript\" src=\"/app/zq.runtime.js?v=2.0\">"),
            std::string::npos);
  EXPECT_NE(page.find("GZQCallbackUrl=\"/app/$/callback\""), std::string::npos);
  // Requests under the URL base reach the application.
  THTTPReply again = host.Get("/app/");
  EXPECT_EQ(again.Code(), 200);
  // 15 is the length of "<!DOCTYPE html>", so a full page was served under the base.
  EXPECT_EQ(again.Body().substr(0, 15), "<!DOCTYPE html>");
}

TEST(HostPage, ScriptSectionFiltersWrapTheHostSection) {
  // Each call returns a handle that RemoveScriptSectionFilter takes. The filter added later runs
  // as the inner one: the outer filter reaches it through next().
  int outer = TIWLayoutMgr::AddScriptSectionFilter(
      [](TIWLayoutMgr&, TIWPageContext40& page, const std::function<std::string()>& next) {
        // The file is added before next() runs, so the host section it wraps still writes it.
        page.AddScriptFile("/jq/added-by-filter.js");
        return "<!--outer-->" + next();
      });
  int inner = TIWLayoutMgr::AddScriptSectionFilter(
      [](TIWLayoutMgr&, TIWPageContext40& page, const std::function<std::string()>& next) {
        std::string s = next();
        // BodyScript is changed after the inner section has rendered, yet the expected page shows
        // the line after Body_OnResize(). The body script is therefore written after the head
        // sections.
        page.BodyScript() += "\r\nfromFilter();";
        return s + "<!--inner-->";
      });
  THostFixture host(BuildForm);
  // The test expects host's page to keep both filters' output even though they are removed before
  // FirstPage is called. Only the later fixture is checked for their absence.
  TIWLayoutMgr::RemoveScriptSectionFilter(outer);
  TIWLayoutMgr::RemoveScriptSectionFilter(inner);
  const std::string page = WithoutNonces(host.FirstPage().Body());
  size_t o = page.find("<!--outer--><script type=\"text/javascript\" src=\"/jq/jquery.min.js");
  size_t f = page.find("src=\"/jq/added-by-filter.js\"");
  // The inner marker sits between the script-file block and the handlers block. The inner filter
  // wraps that part of the section and nothing after it.
  size_t i = page.find("</script>\r\n<!--inner--><script type=\"text/javascript\">\r\nZQAddHandlers(");
  EXPECT_NE(o, std::string::npos);
  EXPECT_NE(f, std::string::npos);
  EXPECT_NE(i, std::string::npos);
  EXPECT_NE(page.find("Body_OnResize();\r\nfromFilter();\r\n"), std::string::npos);
  // Removed filters no longer run.
  THostFixture later(BuildForm);
  EXPECT_EQ(later.FirstPage().Body().find("<!--outer-->"), std::string::npos);
}

TEST(HostPage, ContainersKnowTheirChildrenAndComponents) {
  THostFixture host(BuildForm);
  TIWAppForm& form = host.Form();
  auto* region = dynamic_cast<TIWRegion*>(form.FindComponent("Region1"));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->ControlCount(), 2);
  EXPECT_EQ(region->Controls(0)->GetName(), "Edit1");
  // This counts only the non-visual components, WidgetA and WidgetB.
  EXPECT_EQ(form.get_IWComponentsCount(), 2);
  EXPECT_EQ(region->Controls(0)->ParentForm(), &form);
  std::vector<std::string> names;
  for (auto* c : form.AllComponents()) names.push_back(c->HTMLName());
  // The names come back in the order BuildForm created the components, widgets included.
  EXPECT_EQ(names, (std::vector<std::string>{"LABEL1", "REGION1", "EDIT1", "BUTTON1", "HIDDEN1", "WIDGETA", "WIDGETB"}));
  // A control cannot be parented by a non-container or by its own child.
  auto* lbl = dynamic_cast<TIWBaseControl*>(form.FindComponent("Label1"));
  // Label1 is not a container, so it cannot be a parent.
  EXPECT_THROW(region->SetParent(lbl), EInvalidCast);
  auto* inner = Create<TIWRegion>(&form);
  inner->SetParent(region);
  // inner is Region1's child, so making it Region1's parent would form a cycle.
  EXPECT_THROW(region->SetParent(inner), EInvalidCast);
  // Freeing a control takes it out of its container.
  Free(form.FindComponent("Edit1"));
  EXPECT_EQ(region->ControlCount(), 2);
  EXPECT_EQ(region->Controls(1), inner);
  Free(form.FindComponent("WidgetA"));
  EXPECT_EQ(form.get_IWComponentsCount(), 1);
}

TEST(HostPage, ColoursAndFonts) {
  // Colours are held with blue in the high byte: "#FF8000" becomes 0x0080FF. IWColorToCSS writes
  // them back in lower case.
  EXPECT_EQ(StringToIWColor("#FF8000"), 0x0080FF);
  EXPECT_EQ(StringToIWColor("clRed"), 0x0000FF);
  // Surrounding spaces are ignored, and plain names work with or without the "cl" prefix.
  EXPECT_EQ(StringToIWColor(" blue "), 0xFF0000);
  EXPECT_EQ(StringToIWColor("nonsense"), clNone);
  // A non-hex digit makes the whole text invalid, which gives clNone.
  EXPECT_EQ(StringToIWColor("#12345G"), clNone);
  EXPECT_EQ(IWColorToCSS(0x0080FF), "#ff8000");
  EXPECT_EQ(IWColorToCSS(clNone), "");
  TIWFont font;
  font.Color = StringToIWColor("red");
  font.Style = TIWFont::fsBold | TIWFont::fsUnderline | TIWFont::fsStrikeOut;
  font.FontName = "Arial";
  EXPECT_EQ(font.RenderCSS(),
            "font-family:Arial;font-size:10pt;color:#ff0000;font-weight:bold;text-decoration:underline line-through;");
  font.Enabled = false;
  // A disabled font writes no CSS at all, even with colour and style set.
  EXPECT_EQ(font.RenderCSS(), "");
}

}  // namespace
}  // namespace zq

namespace zq {

// A component that fills the page lists a page rarely needs.
class TPageListsComponent : public TIWComponent {
  ZQ_CLASS(TPageListsComponent, TIWComponent)
 public:
  using TIWComponent::TIWComponent;
  // Each call fills a separate page list. The test below checks where each lands.
  void RenderScripts(TIWCompContext& ctx) override {
    TIWPageContext40* p = ctx.PageContext();
    p->AddToExtraHeader("<meta name=\"x\" content=\"1\">");
    p->AddPreScriptFile("/jq/pre.js");
    p->AddStyle(".a{color:red}");
    p->AddHiddenField("H1_POS", "1,2");
    // Hidden field values are HTML-escaped, so the quotes become &quot;.
    p->AddHiddenField("H1_SIZE", "\"3\"");
    p->BodyTag().AddStringParam("class", "page");
    // The raw text goes right after the body's start tag, before the form.
    p->BodyTag().AddRawText("<div id=\"top\"></div>");
    // The focus code is the last line of the body script, after Body_OnResize().
    p->SetFocusInitCode("SetFocusOnElement(\"EDIT1\");");
  }
};
ZQ_IMPLEMENT_CLASS(TPageListsComponent) {}

namespace {

TEST(HostPage, PageListsExtraHeaderStylesHiddenFieldsBodyAndFocus) {
  hosttest::THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("F");
    Create<TPageListsComponent>(f)->SetName("Lists");
    return f;
  });
  const std::string page = WithoutNonces(host.FirstPage().Body());
  // No Title is set, so the title is empty. Extra header lines follow it, ahead of the script
  // tags.
  EXPECT_NE(page.find("<title></title>\r\n<meta name=\"x\" content=\"1\">\r\n<script"), std::string::npos);
  // Pre-script files come right after the runtime library and before other script files.
  EXPECT_NE(page.find("zq.runtime.min.js?v=" ZQ_VERSION_STRING "\"></script>\r\n<script type=\"text/javascript\" src=\"/jq/pre.js\">"),
            std::string::npos);
  EXPECT_NE(page.find("<style type=\"text/css\">.a{color:red}</style>\r\n</head>\r\n"
                      "<body class=\"page\"><div id=\"top\"></div><form id=\"SubmitForm\""),
            std::string::npos);
  EXPECT_NE(page.find("<input type=\"hidden\" name=\"ZQ_SUBMITPARAM\" value=\"\">"
                      "<input type=\"hidden\" name=\"H1_POS\" id=\"H1_POS\" value=\"1,2\">"
                      "<input type=\"hidden\" name=\"H1_SIZE\" id=\"H1_SIZE\" value=\"&quot;3&quot;\"></form>"),
            std::string::npos);
  EXPECT_NE(page.find("Body_OnResize();\r\nSetFocusOnElement(\"EDIT1\");\r\n</script>"), std::string::npos);
}

TEST(HostPage, FramesAndTemplatesWithoutFormTag) {
  hosttest::THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("F");
    auto layout = std::make_unique<TIWTemplateProcessorHTML>();
    // Without the form tag, the controls go straight into the body. The hidden ZQ_TOKEN field is
    // still written after them.
    layout->RenderFormTag = false;
    f->SetLayoutMgr(std::move(layout));
    auto* frame = Create<TIWFrame>(f);
    frame->SetName("Frame1");
    frame->SetParent(f);
    auto* region = Create<TIWRegion>(f);
    region->SetName("IWFrameRegion");
    region->SetParent(frame);
    // With every option false, the region has no style attribute at all.
    region->StyleRenderOptions = TIWStyleRenderOptions{false, false, false, false, false, false, false};
    auto* lbl = Create<TIWLabel>(f);
    lbl->SetName("InFrame");
    lbl->SetParent(region);
    // Turning off only position and font also leaves the label without a style attribute.
    lbl->StyleRenderOptions.RenderPosition = false;
    lbl->StyleRenderOptions.RenderFont = false;
    return f;
  });
  const std::string page = WithoutNonces(host.FirstPage().Body());
  EXPECT_NE(page.find("<body><div id=\"FRAME1\" style=\"position:absolute;left:0px;top:0px;font-size:10pt;\">"
                      "<div id=\"IWFRAMEREGION\"><span id=\"INFRAME\"></span></div></div>"
                      "<input type=\"hidden\" name=\"ZQ_TOKEN\""),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<form"), std::string::npos);
}

}  // namespace
}  // namespace zq

namespace zq {

class TFilesLabel : public TIWLabel, public IIWContentFiles {
  ZQ_CLASS(TFilesLabel, TIWLabel)
 public:
  using TIWLabel::TIWLabel;
  std::vector<std::string> GetContentFiles() const override {
    // The relative paths get a leading "/" and the library's "v=" version. The absolute path keeps
    // its own query. The repeated "jq/x.js" is written once.
    return {"css/x.css", "jq/x.js", "/abs/y.css?v=3", "jq/x.js"};
  }
  std::string GetOnReadyScript() const override { return "xReady();"; }
};
ZQ_IMPLEMENT_CLASS(TFilesLabel) {}

namespace {

TEST(HostPage, ContentFilesAndClippedRegions) {
  hosttest::THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("F");
    auto* l = Create<TFilesLabel>(f);
    l->SetName("L");
    l->SetParent(f);
    auto* r = Create<TIWRegion>(f);
    r->SetName("R");
    r->SetParent(f);
    // Clipping adds the class " IWCLIPCONTROL", leading space included.
    r->ClipRegion = true;
    return f;
  });
  const std::string page = WithoutNonces(host.FirstPage().Body());
  EXPECT_NE(page.find("<link rel=\"stylesheet\" type=\"text/css\" href=\"/css/x.css?v=" ZQ_VERSION_STRING "\">\r\n"
                      "<link rel=\"stylesheet\" type=\"text/css\" href=\"/abs/y.css?v=3\">\r\n"),
            std::string::npos);
  EXPECT_EQ(Count(page, "src=\"/jq/x.js?v=" ZQ_VERSION_STRING "\""), 1u);
  EXPECT_NE(page.find("jQuery(function(){\r\nxReady();\r\n});"), std::string::npos);
  EXPECT_NE(page.find("<div id=\"R\" class=\" IWCLIPCONTROL\""), std::string::npos);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The default look: every page has the viewport meta, links the theme the
// controller names and the library's look; an application turns it off.
TEST(HostPageLook, ThemeSettingDebugFilesAndTurningItOff) {
  {
    // URLBase "/app" has no trailing slash, yet the expected paths read "/app/ui-themes/...". The
    // base and the path are joined with one slash.
    THostFixture host(BuildForm, [](TIWServerController& sc) {
      sc.Theme = "redmond";
      sc.JavaScriptDebug = true;
      sc.URLBase = "/app";
      sc.FileVersion = "3";
    });
    const std::string page = WithoutNonces(host.FirstPage().Body());
    const std::string look =
        "<meta charset=\"utf-8\">\r\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
        "<link id=\"zq-theme\" rel=\"stylesheet\" type=\"text/css\" "
        "href=\"/app/ui-themes/redmond/jquery-ui.css?v=3\">\r\n"
        "<link id=\"zq-look\" rel=\"stylesheet\" type=\"text/css\" href=\"/app/css/zqlook.css?v=3\">\r\n"
        "<script type=\"text/javascript\" defer src=\"/app/zq.look.js?v=3\"></script>\r\n<title>";
    // On failure the first 600 characters show what the head held instead.
    EXPECT_NE(page.find(look), std::string::npos) << page.substr(0, 600);
    // The look comes before the page's own stylesheets, which win over it.
    EXPECT_LT(page.find("zq-look"), page.find("/css/widget.css"));
  }
  {
    // With DefaultLook off, the viewport meta, the theme and look links and the look script all
    // go. The charset meta and the title stay.
    THostFixture host(BuildForm, [](TIWServerController& sc) { sc.DefaultLook = false; });
    const std::string& page = host.FirstPage().Body();
    EXPECT_EQ(page.find("viewport"), std::string::npos);
    EXPECT_EQ(page.find("ui-themes/"), std::string::npos);
    EXPECT_EQ(page.find("zqlook"), std::string::npos);
    EXPECT_EQ(page.find("zq.look"), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">\r\n<title>Demo &lt;page&gt;</title>"),
              std::string::npos);
  }
  {
    // A theme name is the application's setting, yet it cannot end the
    // attribute it is written into; no theme: no theme link.
    THostFixture host(BuildForm, [](TIWServerController& sc) { sc.Theme = "x\"><script>"; });
    const std::string& page = host.FirstPage().Body();
    EXPECT_NE(page.find("href=\"/ui-themes/x&quot;&gt;&lt;script&gt;/jquery-ui.min.css"),
              std::string::npos);
    EXPECT_EQ(page.find("x\"><script>"), std::string::npos);
  }
  {
    // An empty theme drops only the theme link. The look link stays.
    THostFixture host(BuildForm, [](TIWServerController& sc) { sc.Theme.clear(); });
    const std::string& page = host.FirstPage().Body();
    EXPECT_EQ(page.find("zq-theme"), std::string::npos);
    EXPECT_NE(page.find("id=\"zq-look\""), std::string::npos);
  }
}

}  // namespace
}  // namespace zq
