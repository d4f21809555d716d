// The flow layout: a container's CSS for rows, columns and grids, the rule
// that stacks it below its breakpoint, and its children rendered in the flow
// (no absolute position, no left and top, also in callback updates).
#include <gtest/gtest.h>

#include "foundation/html.h"
#include "host/context.h"
#include "host/flow.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;
using TKind = TZQFlowLayout::TKind;

TEST(FlowLayout, ContainerDeclarations) {
  TZQFlowLayout f;
  EXPECT_EQ(ZQFlowContainerCSS(f), "");
  f.Kind = TKind::Row;
  EXPECT_EQ(ZQFlowContainerCSS(f), "display:flex;flex-direction:row;flex-wrap:wrap;gap:8px;");
  f.Wrap = false;
  f.Gap = 0;
  f.AlignItems = "center";
  EXPECT_EQ(ZQFlowContainerCSS(f),
            "display:flex;flex-direction:row;flex-wrap:nowrap;gap:0px;align-items:center;");
  f.Kind = TKind::Column;
  f.Gap = -5;  // no negative gap
  f.AlignItems = "flex-start";
  f.Padding = 16;
  EXPECT_EQ(ZQFlowContainerCSS(f),
            "display:flex;flex-direction:column;gap:0px;align-items:flex-start;padding:16px;");
  f.Padding = 0;
  f.Kind = TKind::Grid;
  f.Gap = 10;
  f.Columns = 3;
  f.AlignItems = "start;}body{display:none";  // not a keyword: left out
  EXPECT_EQ(ZQFlowContainerCSS(f),
            "display:grid;grid-template-columns:repeat(3,minmax(0,1fr));gap:10px;");
  f.Columns = 0;
  f.MinColumnWidth = 260;
  EXPECT_EQ(ZQFlowContainerCSS(f),
            "display:grid;grid-template-columns:repeat(auto-fill,minmax(min(260px,100%),1fr));"
            "gap:10px;");
}

TEST(FlowLayout, StackRuleBelowTheBreakpoint) {
  TZQFlowLayout f;
  f.Kind = TKind::Row;
  EXPECT_EQ(ZQFlowStackRule("R1", f), "");  // no breakpoint
  f.StackBelow = 600;
  EXPECT_EQ(ZQFlowStackRule("R1", f),
            "@media (max-width:599px){#R1{flex-direction:column;flex-wrap:nowrap;"
            "align-items:stretch}}");
  f.Kind = TKind::Grid;
  EXPECT_EQ(ZQFlowStackRule("R1", f), "@media (max-width:599px){#R1{grid-template-columns:minmax(0,1fr)}}");
  f.Kind = TKind::Column;  // already one column
  EXPECT_EQ(ZQFlowStackRule("R1", f), "");
}

TIWAppForm* FlowForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("FlowForm");
  f->Flow.Kind = TKind::Column;
  f->Flow.Gap = 16;
  auto* region = Create<TIWRegion>(f);
  region->SetName("Row1");
  region->SetParent(f);
  region->SetBounds(40, 50, 700, 120);
  region->Flow.Kind = TKind::Row;
  region->Flow.Gap = 12;
  region->Flow.StackBelow = 600;
  auto* label = Create<TIWLabel>(f);
  label->SetName("LblFlow");
  label->SetParent(region);
  label->SetCaption("in a row");
  label->SetBounds(300, 80, 180, 24);
  auto* button = Create<TIWButton>(f);
  button->SetName("BtnFlow");
  button->SetParent(region);
  button->SetCaption("Go");
  button->SetBounds(500, 80, 90, 28);
  auto* fixed = Create<TIWRegion>(f);  // bounds as before inside a non-flowing region
  fixed->SetName("Fixed");
  fixed->SetParent(f);
  fixed->SetBounds(0, 0, 200, 100);
  auto* inner = Create<TIWLabel>(f);
  inner->SetName("LblFixed");
  inner->SetParent(fixed);
  inner->SetBounds(7, 9, 50, 20);
  return f;
}

TEST(FlowLayout, ChildrenRenderInTheFlow) {
  THostFixture host(FlowForm);
  const std::string& page = host.FirstPage().Body();
  // The form is a column, the region a row that stacks below 600 px and
  // grows with its children; neither child has an absolute position.
  EXPECT_NE(page.find("<form id=\"SubmitForm\""), std::string::npos);
  EXPECT_NE(page.find("display:flex;flex-direction:column;gap:16px;\""), std::string::npos)
      << page;
  EXPECT_NE(page.find("<div id=\"ROW1\" style=\"position:relative;width:700px;max-width:100%;"
                      "min-height:120px;font-size:10pt;display:flex;flex-direction:row;"
                      "flex-wrap:wrap;gap:12px;"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<span id=\"LBLFLOW\" style=\"position:relative;width:180px;max-width:100%;"
                      "height:24px;font-size:10pt;\">in a row</span>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("id=\"BTNFLOW\""), std::string::npos);
  EXPECT_EQ(page.find("left:500px"), std::string::npos);
  EXPECT_EQ(page.find("left:300px"), std::string::npos);
  EXPECT_EQ(page.find("left:40px"), std::string::npos);
  // The stacking rule is in the page's style once.
  const std::string rule =
      "@media (max-width:599px){#ROW1{flex-direction:column;flex-wrap:nowrap;align-items:stretch}}";
  const size_t at = page.find(rule);
  ASSERT_NE(at, std::string::npos) << page;
  EXPECT_EQ(page.find(rule, at + 1), std::string::npos);
  EXPECT_LT(at, page.find("</head>"));
  // A non-flowing region keeps its children's bounds.
  EXPECT_NE(page.find("<span id=\"LBLFIXED\" style=\"position:absolute;left:7px;top:9px;width:50px;"
                      "height:20px;"),
            std::string::npos)
      << page;
}

TEST(FlowLayout, CallbackUpdatesSendNoPositionInAFlow) {
  THostFixture host(FlowForm);
  host.FirstPage();
  auto* form = host.Session().GetActiveForm();
  ASSERT_NE(form, nullptr);
  auto* region = dynamic_cast<TIWRegion*>(form->FindComponent("Row1"));
  auto* fixed = dynamic_cast<TIWRegion*>(form->FindComponent("Fixed"));
  ASSERT_TRUE(region && fixed);
  // Row1 sits in the flowing form: visible, enabled, size, no left and top.
  TIWXMLTag flowing("control");
  region->RenderAsyncCommonProperties(flowing, 0);
  std::string r = flowing.RenderToString();
  EXPECT_NE(r.find("width:700px"), std::string::npos) << r;
  EXPECT_EQ(r.find("left:"), std::string::npos) << r;
  EXPECT_EQ(r.find("top:"), std::string::npos) << r;
  // Fixed, too, is a child of the flowing form; its own child is not.
  auto* inner = dynamic_cast<TIWBaseControl*>(form->FindComponent("LblFixed"));
  ASSERT_NE(inner, nullptr);
  TIWXMLTag placed("control");
  inner->RenderAsyncCommonProperties(placed, 0);
  r = placed.RenderToString();
  EXPECT_NE(r.find("left:7px"), std::string::npos) << r;
  EXPECT_NE(r.find("top:9px"), std::string::npos) << r;
}

}  // namespace
}  // namespace zq
