// The host controls' typed events as a browser drives them: the button's
// callback click with its modifier keys and pointer position
// (events/hostevents.h), a bad field rejected with a log line, the plain
// notify form beside it, and the edit's change with the new and old text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/hostevents.h"
#include "foundation/stringlist.h"
#include "host/context.h"
#include "host/log.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::TCallbackResult;
using hosttest::TFields;
using hosttest::THostFixture;

// Every record the log hook receives while it lives.
struct LogCapture {
  LogCapture() {
    saved = ZQSetLogHook([this](const TZQLogRecord& r) { Records.push_back(r); });
  }
  ~LogCapture() { ZQSetLogHook(saved); }
  std::vector<TZQLogRecord> Records;
  TZQLogHook saved;
};

const TFields kClick = {{"shiftKey", "true"}, {"ctrlKey", "false"}, {"altKey", "true"},
                        {"metaKey", "false"}, {"clientX", "130"},   {"clientY", "-4"}};

struct ClickFixture {
  TIWButton* button = nullptr;
  TIWEdit* edit = nullptr;
  std::vector<TClickEvent> clicks;
  THostFixture host{[this](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("F");
    edit = Create<TIWEdit>(f);
    edit->SetName("Edit1");
    edit->SetParent(f);
    button = Create<TIWButton>(f);
    button->SetName("Btn");
    button->SetParent(f);
    ZQSetOnAsyncClick(button, [this](const TClickEvent& e) { clicks.push_back(e); });
    return f;
  }};
  // The click with one field replaced (or left out when AValue is null).
  TCallbackResult Click(const std::string& AParam = {}, const char* AValue = "") {
    TFields fields;
    for (const auto& [name, value] : kClick) {
      if (name != AParam)
        fields.push_back({name, value});
      else if (AValue)
        fields.push_back({name, AValue});
    }
    return host.Callback("BTN.DoOnAsyncClick", fields);
  }
};

TEST(HostTypedClick, TheButtonSendsTheFieldsAndTheHandlerGetsThemConverted) {
  ClickFixture fx;
  const std::string body = fx.host.FirstPage().Body();
  // The click's script appends every field to the callback's URL.
  EXPECT_NE(body.find("executeAjaxEvent(&quot;&quot;+&quot;&amp;shiftKey=&quot;+"
                      "encodeURIComponent(!!event.shiftKey)"),
            std::string::npos)
      << body;
  EXPECT_NE(body.find("+&quot;&amp;clientY=&quot;+encodeURIComponent(Math.round(event.clientY||0))"
                      ", null, &quot;BTN.DoOnAsyncClick&quot;"),
            std::string::npos)
      << body;
  LogCapture log;
  TCallbackResult r = fx.Click();
  EXPECT_EQ(r.Code, 200) << r.Error;
  ASSERT_EQ(fx.clicks.size(), 1u);
  const TClickEvent& e = fx.clicks[0];
  EXPECT_EQ(e.Sender, fx.button);
  EXPECT_TRUE(e.ShiftKey);
  EXPECT_FALSE(e.CtrlKey);
  EXPECT_TRUE(e.AltKey);
  EXPECT_FALSE(e.MetaKey);
  EXPECT_EQ(e.ClientX, 130);
  EXPECT_EQ(e.ClientY, -4);
  EXPECT_TRUE(log.Records.empty());
  // The parameters are not kept past the handler.
  EXPECT_EQ(fx.button->AsyncClickParams(), nullptr);
}

TEST(HostTypedClick, AFieldThatDoesNotConvertReachesNoHandler) {
  struct Bad {
    const char* Param;
    const char* Value;
    const char* Logged;
  };
  const std::vector<Bad> cases = {
      {"shiftKey", "1", "parameter \"shiftKey\" (boolean) is not true or false: \"1\""},
      {"clientX", "NaN", "parameter \"clientX\" (pixels) is not an integer: \"NaN\""},
      {"clientY", "2000000",
       "parameter \"clientY\" (pixels) is outside -1000000..1000000: \"2000000\""},
      {"clientX", "1e9", "parameter \"clientX\" (pixels) is not an integer: \"1e9\""},
      {"metaKey", nullptr, "parameter \"metaKey\" (boolean) is missing"},
  };
  ClickFixture fx;
  fx.host.FirstPage();
  for (const Bad& c : cases) {
    LogCapture log;
    TCallbackResult r = fx.Click(c.Param, c.Value);
    // The browser gets the ordinary answer, without the reason.
    EXPECT_EQ(r.Code, 200);
    EXPECT_TRUE(r.Error.empty()) << r.Error;
    EXPECT_EQ(r.Body.find("parameter"), std::string::npos);
    EXPECT_TRUE(fx.clicks.empty()) << c.Param;
    ASSERT_EQ(log.Records.size(), 1u) << c.Param;
    EXPECT_EQ(log.Records[0].Where, "event");
    EXPECT_EQ(log.Records[0].Message,
              std::string("TClickEvent: ") + c.Logged + "; the handler was not called");
  }
}

TEST(HostTypedClick, ThePlainFormsStillWorkAndAnEmptyHandlerRemovesTheClick) {
  ClickFixture fx;
  fx.host.FirstPage();
  // The notify form, with the parameters readable through the button.
  std::string shift;
  fx.button->OnAsyncClick = TNotifyEvent(&shift, [&](TObject* ASender) {
    auto* b = static_cast<TIWButton*>(ASender);
    shift = b->AsyncClickParams() ? b->AsyncClickParams()->Values("shiftKey") : "?";
  });
  fx.Click("shiftKey", "not a boolean");
  EXPECT_EQ(shift, "not a boolean");
  EXPECT_TRUE(fx.clicks.empty());
  // The argument-free typed form.
  int plain = 0;
  fx.button->SetOnAsyncClick([&](const TIWClickEvent& e) { plain += e.Sender == fx.button; });
  fx.Click();
  EXPECT_EQ(plain, 1);
  // An empty typed handler removes the click and its fields.
  ZQSetOnAsyncClick(fx.button, nullptr);
  EXPECT_FALSE(fx.button->OnAsyncClick);
  EXPECT_EQ(fx.button->GetAsyncClickUrlScript(), "");
}

TEST(HostTypedChange, TheEditsChangeGetsTheNewAndTheOldText) {
  ClickFixture fx;
  std::vector<std::string> got;
  fx.edit->SetText("before");
  fx.edit->SetOnChange([&](const TIWChangeEvent& e) {
    EXPECT_EQ(e.Sender, fx.edit);
    got.push_back(e.OldText + " -> " + e.Text);
  });
  fx.host.FirstPage();
  fx.host.Callback("BTN.DoOnAsyncClick", {{"EDIT1", "after <b>"}});
  fx.host.Callback("BTN.DoOnAsyncClick", {{"EDIT1", "again"}});
  EXPECT_EQ(got, (std::vector<std::string>{"before -> after <b>", "after <b> -> again"}));
}

}  // namespace
}  // namespace zq
