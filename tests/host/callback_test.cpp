/*
 * Drives the host's callback and submit paths end to end through THostFixture, which builds a
 * session from a form factory and parses each reply into a TCallbackResult or THTTPReply. The
 * shared form has a region holding a label, plus an edit, a button and TEchoComponent. In the
 * order these tests show, a callback first applies posted control values, then runs the handler
 * registered under the qualified name, then runs the refresh cycle. That cycle turns flagged
 * controls into update tags and adds components' scripts as execute sections. The tests also check
 * the reset after each request, the session token, error codes and the typed handler setters.
 */
#include <gtest/gtest.h>

#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/context.h"
#include "host/testing.h"

namespace zq {

// A component that registers a DoAjaxRequest callback and, when asked,
// takes part in the refresh cycle with scripts of its own.
class TEchoComponent : public TIWComponent {
  ZQ_CLASS(TEchoComponent, TIWComponent)
 public:
  using TIWComponent::TIWComponent;
  // Each parameter the handler received, in TStringList order, as "name=value" texts, which is the
  // form the first test compares against.
  std::vector<std::string> Received;
  // Counts RenderAsyncComponent calls, that is, how often this component took part in a refresh
  // cycle.
  int Refreshes = 0;
  void RenderScripts(TIWCompContext& ctx) override {
    // The name is HTMLName() plus ".DoAjaxRequest"; the tests call it as "ECHO1.DoAjaxRequest", so
    // HTMLName gives the upper-cased component name.
    ctx.WebApplication()->CallBacks().Register(HTMLName() + ".DoAjaxRequest", [this](TStringList& params) {
      for (int i = 0; i < params.Count(); ++i) Received.push_back(params[i]);
      // The handler reaches the session through the thread variable; the first test shows it is
      // null again once the request is over.
      TIWApplication* app = gGetWebApplicationThreadVar();
      app->CallBackResponse().AddJavaScriptToExecute("step(1);");
      // These two scripts hold CDATA markers so that the response writer must split its sections;
      // the first test looks for the split form of "]]>".
      app->CallBackResponse().AddJavaScriptToExecute("step(\"<![CDATA[2]]>\");");
      app->CallBackResponse().AddJavaScriptToExecute("var s=\"]]>\";");
      // The throw comes after the three scripts are queued, so ErrorsAndUnknownNames can check
      // that a failed handler sends none of them.
      if (params.Values("fail") == "1") throw Exception("Handler failed <here>");
      // Flags the component so that the refresh cycle after the handler calls
      // RenderAsyncComponent; the first test expects exactly one such call.
      Invalidate();
    });
  }
  // Returning nullptr adds no update tag, so this component contributes only its refreshed(...)
  // script and Updates holds LABEL1 alone.
  std::unique_ptr<TIWHTMLTag> RenderAsyncComponent(TIWCompContext& ctx) override {
    ++Refreshes;
    ctx.WebApplication()->CallBackResponse().AddJavaScriptToExecute("refreshed(\"" + HTMLName() + "\");");
    return nullptr;
  }
  // Counts each reset of the flag to false before passing the value on to the base class.
  void SetDoRefreshControl(bool v) override {
    if (!v) ++Resets;
    TIWComponent::SetDoRefreshControl(v);
  }
  int Resets = 0;
};
ZQ_IMPLEMENT_CLASS(TEchoComponent) {}

namespace {

using hosttest::TCallbackResult;
using hosttest::THostFixture;

// Raw pointers set by the form factory when the fixture builds the form; each control is created
// with the form as its owner.
struct Handles {
  TIWLabel* label;
  TIWEdit* edit;
  TIWButton* button;
  TIWRegion* region;
  TEchoComponent* echo;
};

// The factory captures h by reference, so h must outlive the returned fixture; every test declares
// h before host for that reason.
THostFixture MakeHost(Handles& h) {
  return THostFixture([&h](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    h.region = Create<TIWRegion>(f);
    h.region->SetName("Region1");
    h.region->SetParent(f);
    h.region->SetBounds(1, 2, 30, 40);
    h.label = Create<TIWLabel>(f);
    h.label->SetName("Label1");
    h.label->SetParent(h.region);
    h.edit = Create<TIWEdit>(f);
    h.edit->SetName("Edit1");
    h.edit->SetParent(f);
    h.button = Create<TIWButton>(f);
    h.button->SetName("Button1");
    h.button->SetParent(f);
    // Echo1 is given no parent; it takes part only through its callback registration and
    // RenderAsyncComponent.
    h.echo = Create<TEchoComponent>(f);
    h.echo->SetName("Echo1");
    return f;
  });
}

TEST(HostCallback, EndToEndParametersHandlerScriptsAndRefresh) {
  Handles h{};
  THostFixture host = MakeHost(h);
  h.label->SetCaption("changed <now>");  // takes part in the next refresh cycle
  // EDIT1 matches the edit's HTML name, so that pair is applied to the control, while all three
  // pairs still reach the handler's parameter list.
  TCallbackResult r = host.Callback("ECHO1.DoAjaxRequest",
                                    {{"ajaxevent", "Events.OnClick"}, {"x", "1 & 2"}, {"EDIT1", "typed é"}});
  ASSERT_EQ(r.Code, 200) << r.Body;
  EXPECT_EQ(h.echo->Received, (std::vector<std::string>{"ajaxevent=Events.OnClick", "x=1 & 2", "EDIT1=typed é"}));
  // The posted value reached the input control before the handler ran.
  EXPECT_EQ(h.edit->GetText(), "typed é");
  // The handler's three scripts come before refreshed(...) because the handler runs before the
  // refresh cycle renders the echo component.
  EXPECT_EQ(r.Scripts, (std::vector<std::string>{"step(1);", "step(\"<![CDATA[2]]>\");", "var s=\"]]>\";", "refreshed(\"ECHO1\");"}));
  // Only the label is updated: its caption change flagged it, while the edit's posted value and
  // the echo's nullptr tag add no update.
  ASSERT_EQ(r.Updates.size(), 1u);
  EXPECT_EQ(r.Updates[0].first, "LABEL1");
  EXPECT_EQ(r.Updates[0].second,
            "<span id=\"LABEL1\" style=\"position:absolute;left:0px;top:0px;font-size:10pt;\">changed &lt;now&gt;</span>");
  EXPECT_EQ(h.echo->Refreshes, 1);
  EXPECT_FALSE(h.echo->GetDoRefreshControl());
  EXPECT_FALSE(h.label->GetDoRefreshControl());
  // The exact document: updates first, each script in its own CDATA section.
  EXPECT_NE(r.Body.find("<execute><![CDATA[var s=\"]]]]><![CDATA[>\";]]></execute>"), std::string::npos);
  EXPECT_LT(r.Body.find("<update id=\"LABEL1\">"), r.Body.find("<execute>"));
  // Flags and the response are reset once the request is over.
  EXPECT_FALSE(host.Session().IsCallBack());
  EXPECT_FALSE(host.Session().CallBackProcessing());
  EXPECT_TRUE(host.Session().CallBackResponse().IsEmpty());
  EXPECT_EQ(gGetWebApplicationThreadVar(), nullptr);
  // A second callback starts from an empty response.
  TCallbackResult again = host.Callback("ECHO1.DoAjaxRequest", {{"ajaxevent", "E"}});
  // Four scripts, which are the handler's three plus one refreshed(...); none of the first
  // request's scripts are left over.
  EXPECT_EQ(again.Scripts.size(), 4u);
  // The first refresh cycle cleared the label's flag and nothing changed since, so no update is
  // sent.
  EXPECT_TRUE(again.Updates.empty());
}

TEST(HostCallback, RegionRefreshSendsItsControlTag) {
  Handles h{};
  THostFixture host = MakeHost(h);
  // A bounds change on a region is answered with a control tag that carries its style, as the
  // expected string shows, and not with an update of its markup.
  h.region->SetBounds(5, 6, 70, 80);
  TCallbackResult r = host.Callback("ECHO1.DoAjaxRequest", {{"ajaxevent", "E"}});
  ASSERT_EQ(r.ControlTags.size(), 1u);
  EXPECT_EQ(r.ControlTags[0],
            "<control id=\"REGION1\" type=\"IWREGION\" visible=\"true\" enabled=\"true\" "
            "style=\"border-style:none;overflow-x:hidden;overflow-y:hidden;left:5px;top:6px;width:70px;height:80px;"
            "z-index:0\"/>");
}

TEST(HostCallback, ErrorsAndUnknownNames) {
  Handles h{};
  THostFixture host = MakeHost(h);
  TCallbackResult fail = host.Callback("ECHO1.DoAjaxRequest", {{"ajaxevent", "E"}, {"fail", "1"}});
  EXPECT_EQ(fail.Code, 500);
  EXPECT_EQ(fail.Error, "Handler failed <here>");
  // Scripts queued before the throw are dropped, and the session's response is emptied just as
  // after a successful request.
  EXPECT_TRUE(fail.Scripts.empty());
  EXPECT_TRUE(host.Session().CallBackResponse().IsEmpty());

  TCallbackResult unknown = host.Callback("NOPE.DoAjaxRequest");
  EXPECT_EQ(unknown.Code, 404);
  EXPECT_EQ(unknown.Error, "Unknown callback \"NOPE.DoAjaxRequest\"");

  // Unregistering leaves an entry that does nothing.
  h.echo->Received.clear();
  // After Unregister the name is still known (200, not 404), but its handler no longer runs.
  host.Session().CallBacks().Unregister("ECHO1.DoAjaxRequest");
  TCallbackResult quiet = host.Callback("ECHO1.DoAjaxRequest", {{"ajaxevent", "E"}});
  EXPECT_EQ(quiet.Code, 200);
  EXPECT_TRUE(h.echo->Received.empty());
  // A bare name is qualified with the form's upper-cased name: "X" becomes "MAINFORM.X".
  EXPECT_EQ(host.Session().CallBacks().QualifiedName("X"), "MAINFORM.X");
}

TEST(HostCallback, WithoutTheTokenIsForbiddenAndChangesNothing) {
  Handles h{};
  THostFixture host = MakeHost(h);
  // Unlike Callback, this hand-built request carries no token until the test adds one.
  THTTPRequest req = host.MakeRequest("POST", "/$/callback?callback=ECHO1.DoAjaxRequest");
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.Content = "ajaxevent=E&EDIT1=evil";
  THTTPReply reply = host.Send(req);
  EXPECT_EQ(reply.Code(), 403);
  EXPECT_EQ(reply.Body(), "Invalid or missing session token");
  EXPECT_TRUE(h.echo->Received.empty());
  // The refusal comes before posted values are applied, so Edit1 stays empty.
  EXPECT_EQ(h.edit->GetText(), "");
  // A wrong token is no better; the header form is accepted.
  req.Content = "ajaxevent=E&EDIT1=evil&ZQ_TOKEN=" + std::string(32, '0');
  EXPECT_EQ(host.Send(req).Code(), 403);
  req.Content = "ajaxevent=E";
  // The X-ZQ-Token header stands in for the ZQ_TOKEN body field.
  req.SetHeader("X-ZQ-Token", host.Token());
  EXPECT_EQ(host.Send(req).Code(), 200);
  // One entry, "ajaxevent=E": the refused requests added nothing.
  EXPECT_EQ(h.echo->Received.size(), 1u);
  // A submit without the token is refused the same way.
  THTTPReply submit = host.Submit("BUTTON1", "", {{"EDIT1", "evil"}}, false);
  EXPECT_EQ(submit.Code(), 403);
  EXPECT_EQ(h.edit->GetText(), "");
}

TEST(HostSubmit, DeliversInputsCallsSubmitAndRendersThePage) {
  Handles h{};
  THostFixture host = MakeHost(h);
  std::vector<std::string> clicks;
  h.button->OnClick = TNotifyEvent(&clicks, [&](TObject* sender) {
    clicks.push_back(static_cast<TIWButton*>(sender)->GetName() + ":" + h.edit->GetText());
    h.label->SetCaption("clicked");
  });
  // EDIT1 is applied before OnClick fires, so the click sees "new text", and the page is rendered
  // after the handler, so it shows the new caption.
  THTTPReply reply = host.Submit("BUTTON1", "submitevent=OnClick&a=1", {{"EDIT1", "new text"}});
  ASSERT_EQ(reply.Code(), 200);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Button1:new text"}));
  EXPECT_EQ(h.button->GetSubmitParam(), "submitevent=OnClick&a=1");
  EXPECT_NE(reply.Body().find(">clicked</span>"), std::string::npos);
  EXPECT_NE(reply.Body().find("id=\"EDIT1\" name=\"EDIT1\" value=\"new text\""), std::string::npos);
  // After a full render nothing is left for the next refresh cycle.
  EXPECT_FALSE(h.label->GetDoRefreshControl());
}

TEST(HostCallback, AsyncButtonRegistersItsOwnCallback) {
  Handles h{};
  int clicks = 0;
  THostFixture host([&](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("F");
    h.button = Create<TIWButton>(f);
    h.button->SetName("Btn");
    h.button->SetParent(f);
    h.button->OnAsyncClick = TNotifyEvent(&clicks, [&](TObject*) {
      ++clicks;
      app.ShowMessage("Saved \"ok\" </script>");
    });
    return f;
  });
  // Setting OnAsyncClick makes the button's onclick call executeAjaxEvent with
  // "BTN.DoOnAsyncClick", with quotes HTML-escaped inside the attribute.
  EXPECT_NE(host.FirstPage().Body().find("onclick=\"executeAjaxEvent(&quot;&quot;, null, &quot;BTN.DoOnAsyncClick&quot;"),
            std::string::npos);
  TCallbackResult r = host.Callback("BTN.DoOnAsyncClick");
  EXPECT_EQ(r.Code, 200);
  EXPECT_EQ(clicks, 1);
  // ShowMessage during a callback becomes an alert script: quotes escaped as \", < and > as \x3C
  // and \x3E, so the text cannot close a script element, ending with CRLF.
  EXPECT_EQ(r.Scripts, (std::vector<std::string>{"alert(\"Saved \\\"ok\\\" \\x3C/script\\x3E\");\r\n"}));
  // A freed button leaves a callback that does nothing (no dangling handler).
  Free(h.button);
  TCallbackResult after = host.Callback("BTN.DoOnAsyncClick");
  EXPECT_EQ(after.Code, 200);
  EXPECT_EQ(clicks, 1);
}

TEST(HostCallback, TypedClickAndChangeHandlers) {
  Handles h{};
  std::vector<std::string> got;
  THostFixture host([&](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("F");
    h.edit = Create<TIWEdit>(f);
    h.edit->SetName("Edit1");
    h.edit->SetParent(f);
    h.edit->SetOnChange([&](const TIWChangeEvent& e) {
      EXPECT_EQ(e.Sender, h.edit);
      got.push_back("change " + e.Text);
    });
    h.button = Create<TIWButton>(f);
    h.button->SetName("Btn");
    h.button->SetParent(f);
    h.button->SetOnAsyncClick([&](const TIWClickEvent& e) {
      EXPECT_EQ(e.Sender, h.button);
      got.push_back("click");
    });
    return f;
  });
  EXPECT_NE(host.FirstPage().Body().find("&quot;BTN.DoOnAsyncClick&quot;"), std::string::npos);
  // The posted text reaches the change handler before the click runs.
  TCallbackResult r = host.Callback("BTN.DoOnAsyncClick", {{"EDIT1", "typed <é>"}});
  EXPECT_EQ(r.Code, 200) << r.Error;
  EXPECT_EQ(got, (std::vector<std::string>{"change typed <é>", "click"}));
  // A second handler replaces the first; an empty one clears the event.
  int second = 0;
  h.button->SetOnAsyncClick([&](const TIWClickEvent&) { ++second; });
  host.Callback("BTN.DoOnAsyncClick");
  EXPECT_EQ(second, 1);
  // got still holds two entries: the first click handler was replaced, and no EDIT1 value was
  // posted to fire the change handler.
  EXPECT_EQ(got.size(), 2u);
  h.edit->SetOnChange(nullptr);
  // Passing nullptr leaves OnChange empty, so it tests false.
  EXPECT_FALSE(h.edit->OnChange);
  // The submit click in its typed form.
  h.button->SetOnClick(
      [&](const TIWClickEvent& e) { got.push_back(e.Sender == h.button ? "submit" : "?"); });
  // Calling Submit on the button runs the typed OnClick handler directly, with no request.
  h.button->Submit("");
  EXPECT_EQ(got.back(), "submit");
}

}  // namespace
}  // namespace zq
