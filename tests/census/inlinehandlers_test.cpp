// Every component class the libraries register, placed on a page (controls
// in the form, non-visual components in it): the page and a callback that
// renders them again hold no event-handler attribute. Handlers travel as
// data-zq-on<event> attributes whose functions the page defines in a script
// with its nonce (docs/security.md).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/classinfo.h"
#include "foundation/component.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/testing.h"

namespace zq {
namespace {

TEST(InlineHandlerCensus, EveryControlRendersWithoutInlineHandlers) {
  hosttest::THostFixture host([](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    return f;
  });
  TIWAppForm& form = host.Form();
  std::vector<TComponent*> placed;
  int n = 0;
  for (const ClassInfo* cls : ZQRegisteredClasses()) {
    if (!cls->InheritsFrom(TIWBaseHTML40Component::StaticClass()) ||
        cls->InheritsFrom(TIWAppForm::StaticClass()) || !cls->CanCreate<TComponent, TComponent*>())
      continue;
    TComponent* comp = nullptr;
    try {
      comp = cls->CreateInstance<TComponent, TComponent*>(&form);
      comp->SetName("Census" + std::to_string(++n));
      if (auto* control = dynamic_cast<TIWBaseControl*>(comp)) control->SetParent(&form);
    } catch (const Exception&) {
      if (comp) Free(comp);
      continue;  // a component that cannot be placed on a form alone
    }
    placed.push_back(comp);
    // Buttons both ways: submit, and callback.
    if (auto* b = dynamic_cast<TIWButton*>(comp); b && n % 2 == 0)
      b->OnAsyncClick = TNotifyEvent(b, [](TObject*) {});
  }
  ASSERT_GT(placed.size(), 20u) << "the census found too few component classes";
  THTTPReply page = host.Get("/");
  ASSERT_EQ(page.Code(), 200) << page.Body();
  EXPECT_EQ(hosttest::InlineEventHandlers(page.Body()), std::vector<std::string>{});
  EXPECT_NE(page.Body().find("data-zq-onclick="), std::string::npos);
  // A callback that renders every component again.
  host.Session().CallBacks().Register("CensusRefresh", [&](TStringList&) {
    for (TComponent* c : placed)
      if (auto* h = dynamic_cast<TIWBaseHTML40Component*>(c)) h->Invalidate();
  });
  auto r = host.Callback("CensusRefresh");
  ASSERT_EQ(r.Code, 200) << r.Body;
  for (const auto& [id, html] : r.Updates) EXPECT_EQ(hosttest::InlineEventHandlers(html), std::vector<std::string>{}) << id;
  // Markup inside script strings (re-rendered regions) has its "<" and
  // quotes escaped: read it back first.
  for (std::string s : r.Scripts) {
    s = std::regex_replace(s, std::regex("\\\\u003c"), "<");
    s = std::regex_replace(s, std::regex("\\\\\""), "\"");
    EXPECT_EQ(hosttest::InlineEventHandlers(s), std::vector<std::string>{}) << s;
  }
}

}  // namespace
}  // namespace zq
