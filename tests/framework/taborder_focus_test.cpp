// The tab order a page renders and the focus a submit handler asks for: what
// SetTabOrder arranged is what the browser tabs through, and SetFocus from a
// submit handler (or before any page) reaches the page that follows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/properties.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/testing.h"

namespace zq {

class TTabBox : public TIWZQJSContainer {
  ZQ_CLASS(TTabBox, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
  void RenderRealTabIndex(TIWHTMLTag& ATag, int AIndex) override {
    ATag.AddIntegerParam("tabindex", AIndex);
  }
};
ZQ_IMPLEMENT_CLASS(TTabBox) {}

namespace {

using hosttest::THostFixture;

// The tabindex rendered for each of the named elements ("" when none).
std::map<std::string, std::string> TabIndexes(const std::string& page,
                                              const std::vector<std::string>& ids) {
  std::map<std::string, std::string> r;
  for (const std::string& id : ids) {
    const size_t at = page.find("id=\"" + id + "\"");
    if (at == std::string::npos) continue;
    const size_t open = page.rfind('<', at), close = page.find('>', at);
    const std::string tag = page.substr(open, close - open);
    const size_t t = tag.find("tabindex=\"");
    r[id] = t == std::string::npos ? "" : tag.substr(t + 10, tag.find('"', t + 10) - t - 10);
  }
  return r;
}

struct TabForm {
  std::vector<TTabBox*> boxes;
  THostFixture host{[this](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    for (const char* n : {"T0", "T1", "T2"}) {
      auto* b = Create<TTabBox>(f);
      b->SetName(n);
      b->SetParent(f);
      b->SetTabOrder(-1);
      boxes.push_back(b);
    }
    return f;
  }};
};

TEST(TabOrderAndFocus, ThePageTabsInTheOrderSetTabOrderArranged) {
  TabForm fx;
  // Made in order: T0, T1, T2.
  EXPECT_EQ(TabIndexes(fx.host.FirstPage().Body(), {"T0", "T1", "T2"}),
            (std::map<std::string, std::string>{{"T0", "1"}, {"T1", "2"}, {"T2", "3"}}));
  // T2 first: T2, T0, T1.
  fx.boxes[2]->SetTabOrder(0);
  EXPECT_EQ(TabIndexes(fx.host.Get("/").Body(), {"T0", "T1", "T2"}),
            (std::map<std::string, std::string>{{"T0", "2"}, {"T1", "3"}, {"T2", "1"}}));
  // Then T1 to the second place: T2, T1, T0.
  fx.boxes[1]->SetTabOrder(1);
  EXPECT_EQ(TabIndexes(fx.host.Get("/").Body(), {"T0", "T1", "T2"}),
            (std::map<std::string, std::string>{{"T0", "3"}, {"T1", "2"}, {"T2", "1"}}));
  // A value beyond the list appends (and is stored as written): T2, T0, T1.
  fx.boxes[1]->SetTabOrder(99);
  EXPECT_EQ(fx.boxes[1]->TabOrder, 99);
  EXPECT_EQ(TabIndexes(fx.host.Get("/").Body(), {"T0", "T1", "T2"}),
            (std::map<std::string, std::string>{{"T0", "2"}, {"T1", "3"}, {"T2", "1"}}));
  // A control that leaves closes the gap.
  Free(fx.boxes[2]);
  EXPECT_EQ(TabIndexes(fx.host.Get("/").Body(), {"T0", "T1"}),
            (std::map<std::string, std::string>{{"T0", "1"}, {"T1", "2"}}));
}

// A button whose click, in a full submit, runs the given code.
struct FocusForm {
  TTabBox* box = nullptr;
  TIWButton* button = nullptr;
  std::function<void()> onClick;
  THostFixture host{[this](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    box = Create<TTabBox>(f);
    box->SetName("Target");
    box->SetParent(f);
    button = Create<TIWButton>(f);
    button->SetName("Go");
    button->SetParent(f);
    button->OnClick = TNotifyEvent(button, [this](TObject*) {
      if (onClick) onClick();
    });
    return f;
  }};
};

TEST(TabOrderAndFocus, SetFocusInASubmitHandlerReachesThePageThatFollows) {
  FocusForm fx;
  const std::string focus = "SetFocusOnElement($(\"#TARGET\"));";
  EXPECT_EQ(fx.host.FirstPage().Body().find(focus), std::string::npos);
  fx.onClick = [&] { fx.box->SetFocus(); };
  THTTPReply page = fx.host.Submit("GO", "");
  ASSERT_EQ(page.Code(), 200);
  const std::string& body = page.Body();
  const size_t at = body.find(focus);
  ASSERT_NE(at, std::string::npos) << body;
  // Once, in the page script, after the controls are initialised.
  EXPECT_EQ(body.find(focus, at + 1), std::string::npos);
  EXPECT_LT(body.find("Initialize();"), at);
  // Asked once, it is not asked again by the pages after.
  fx.onClick = nullptr;
  EXPECT_EQ(fx.host.Submit("GO", "").Body().find(focus), std::string::npos);
  EXPECT_EQ(fx.host.Get("/").Body().find(focus), std::string::npos);
  // During a callback it goes to the callback's response, not to a later page.
  auto r = [&] {
    fx.host.Session().CallBacks().Register("Probe", [&](TStringList&) { fx.box->SetFocus(); });
    return fx.host.Callback("Probe", {});
  }();
  EXPECT_EQ(r.Scripts, (std::vector<std::string>{focus}));
  EXPECT_EQ(fx.host.Get("/").Body().find(focus), std::string::npos);
}

}  // namespace
}  // namespace zq
