// Controls made for a flowing container: a row that wraps and centres, a
// label and a button in it without a position of their own, the label's
// width only when asked for, and the button's click reaching its function.
#include <gtest/gtest.h>

#include "host/controls.h"
#include "host/flowcontrols.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

int gClicks = 0;

TIWAppForm* RowForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("RowForm");
  f->Flow.Kind = TZQFlowLayout::TKind::Column;
  auto* row = ZQFlowRow(f, "Bar", f);
  ZQFlowLabel(f, "LblPlain", "as wide as <its> text", row);
  ZQFlowLabel(f, "LblWide", "wide", row, 150);
  ZQFlowButton(f, "BtnGo", "Go", row, 90, [] { ++gClicks; });
  return f;
}

TEST(FlowControls, RowLabelsAndButtonFlowAndTheClickArrives) {
  gClicks = 0;
  THostFixture host(RowForm);
  const std::string& page = host.FirstPage().Body();
  EXPECT_NE(page.find("display:flex;flex-direction:row;flex-wrap:wrap;gap:8px;align-items:center;"),
            std::string::npos)
      << page;
  const size_t plain = page.find("<span id=\"LBLPLAIN\"");
  const size_t wide = page.find("<span id=\"LBLWIDE\"");
  ASSERT_NE(plain, std::string::npos) << page;
  ASSERT_NE(wide, std::string::npos) << page;
  const std::string plainTag = page.substr(plain, page.find('>', plain) - plain);
  const std::string wideTag = page.substr(wide, page.find('>', wide) - wide);
  EXPECT_NE(plainTag.find("position:relative"), std::string::npos) << plainTag;
  EXPECT_EQ(wideTag.find("left:"), std::string::npos) << wideTag;
  EXPECT_NE(wideTag.find("width:150px"), std::string::npos) << wideTag;
  EXPECT_NE(page.find("as wide as &lt;its&gt; text"), std::string::npos);
  EXPECT_NE(page.find("id=\"BTNGO\""), std::string::npos);

  EXPECT_EQ(host.Callback("BTNGO.DoOnAsyncClick").Code, 200);
  EXPECT_EQ(host.Callback("BTNGO.DoOnAsyncClick").Code, 200);
  EXPECT_EQ(gClicks, 2);
}

}  // namespace
}  // namespace zq
