// Intro tour: render script, steps, client calls and option changes during a
// callback.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "components/intro/intro.h"
#include "events/browserparams.h"
#include "events/func.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/log.h"
#include "host/testing.h"
#include "tests/error_message.h"

namespace zq {
namespace {

// Builds a host whose main form owns one tour named Intro1; setup runs before the form is
// returned. Joined concatenates a callback's scripts in order.
struct Fixture {
  TIWZQJQIntro* tour = nullptr;
  hosttest::THostFixture host;
  explicit Fixture(std::function<void(TIWZQJQIntro*)> setup = {})
      : host([this, setup](TIWApplication& app) {
          auto* f = Create<TIWAppForm>(&app);
          f->SetName("MainForm");
          tour = Create<TIWZQJQIntro>(f);
          tour->SetName("Intro1");
          if (setup) setup(tour);
          return f;
        }) {}
  // The probe lambda captures AFn by reference; it runs only inside host.Callback.
  hosttest::TCallbackResult InCallback(const std::function<void()>& AFn) {
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    return host.Callback("Probe", {});
  }
  std::string Joined(const hosttest::TCallbackResult& r) {
    std::string all;
    for (const auto& s : r.Scripts) all += s;
    return all;
  }
};

TEST(Intro, EmptyTourDefinesTheInitFunctionOnly) {
  Fixture fx;
  // The script declares INTRO1_IntroObj as null and defines INTRO1_init without starting the tour.
  // INTRO1_init creates the object, sets the options and ends by applying an inner function to it.
  // The last 21 characters close that inner function and INTRO1_init.
  const std::string s = fx.tour->GetRenderScript();
  const std::string head =
      "var INTRO1_IntroObj = null;function INTRO1_init(){INTRO1_IntroObj = introJs();"
      "INTRO1_IntroObj.setOptions({});(function(t){";
  EXPECT_EQ(s.substr(0, head.size()), head) << s;
  EXPECT_EQ(s.substr(s.size() - 21), "})(INTRO1_IntroObj);}") << s;
}

// A step beside its element that would not fit in a narrow window goes below
// it (decided in the browser before each step): the script wraps the
// before-change handler the tour's own events registered, and passes the
// step on to it.
TEST(Intro, NarrowWindowPlacementWrapsTheApplicationsBeforeChange) {
  Fixture fx;
  fx.tour->GetJQIntroOptions()->GetEvents()->GetOnBeforeChange()->SetScript("mine(targetElement);");
  const std::string s = fx.tour->GetRenderScript();
  // own is where the tour's handler is registered and fit the wrapper. The wrapper must come
  // later, so that _introBeforeChangeCallback already holds that handler when it is saved as f.
  const auto own = s.find("INTRO1_IntroObj.onbeforechange(");
  const auto fit = s.find("(function(t){var f=t._introBeforeChangeCallback;t.onbeforechange(");
  ASSERT_NE(own, std::string::npos) << s;
  ASSERT_NE(fit, std::string::npos) << s;
  EXPECT_LT(own, fit) << s;
  EXPECT_NE(s.find("return f.apply(this,arguments);", fit), std::string::npos) << s;
  EXPECT_NE(s.find("})(INTRO1_IntroObj);", fit), std::string::npos) << s;
}

TEST(Intro, StepsWithElementsTextsAndPositions) {
  Fixture fx;
  auto* list = fx.tour->GetJQIntroControlList();
  // Foo and FOO count as one element, so the second Add changes the first step's text and position
  // while the id Foo stays. Add() appends an intro-only step, which is Items(1), with step 1.
  list->Add("Foo", "first", TIWZQJQIntroPosition::jqipBottom);
  list->Add("FOO", "first <b>again</b>", TIWZQJQIntroPosition::jqipRight);
  list->Add();  // no element: intro only
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(1)->GetStep(), 1);
  const std::string s = fx.tour->GetRenderScript();
  // One step for Foo / FOO (the first id kept), members in the writer's order.
  // The texts are plain text: escaped for HTML (intro.js inserts them as
  // HTML), and the "<" of the escape is a \u003c inside the script.
  EXPECT_NE(s.find("steps:[{position:\"right\",element:\"#Foo\","
                   "intro:\"first &lt;b&gt;again&lt;\\/b&gt;\"},{intro:\"\"}]"),
            std::string::npos)
      << s;
  // Markup on purpose, when the tour says so; it cannot end the script.
  fx.tour->SetIntroTextsAreHTML(true);
  EXPECT_NE(fx.tour->GetRenderScript().find("intro:\"first \\u003cb>again\\u003c\\/b>\"}"),
            std::string::npos);
  fx.tour->SetIntroTextsAreHTML(false);
  // A boolean option is written as a bare false.
  fx.tour->GetJQIntroOptions()->SetShowBullets(false);
  EXPECT_NE(fx.tour->GetRenderScript().find("showBullets:false"), std::string::npos);
}

TEST(Intro, SameControlTwiceKeepsOneStepAndDestroyedControlsLeaveTheirStep) {
  Fixture fx;
  // Any component can be a step's control; here it is a second tour.
  auto* other = Create<TIWZQJQIntro>(&fx.host.Form());  // any component
  other->SetName("Other");
  auto* list = fx.tour->GetJQIntroControlList();
  // Adding the same control again replaces the step's text and position instead of adding a step.
  list->Add(other, "a", TIWZQJQIntroPosition::jqipTop);
  list->Add(other, "b", TIWZQJQIntroPosition::jqipLeft);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0)->GetIntroText(), "b");
  EXPECT_EQ(list->Items(0)->GetPosition(), TIWZQJQIntroPosition::jqipLeft);
  // Freeing the control clears the step's link but keeps the step, which then renders with no
  // element.
  Free(other);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Items(0)->GetControl(), nullptr);
  EXPECT_EQ(fx.tour->GetRenderScript().find("element:"), std::string::npos);
}

TEST(Intro, ClientCallsBuildTheTourFirstAndConvertStepNumbers) {
  Fixture fx;
  // Calls that start or move the tour first run INTRO1_init when no tour object exists; exit and
  // refresh act only on an existing object.
  EXPECT_EQ(fx.tour->jsStart(), "if (!INTRO1_IntroObj) { INTRO1_init(); }INTRO1_IntroObj.start();");
  // Step 0 of the list is the plug-in's step 1.
  EXPECT_EQ(fx.tour->jsGoToStep(2),
            "if (!INTRO1_IntroObj) { INTRO1_init(); }INTRO1_IntroObj.goToStep(3);");
  EXPECT_EQ(fx.tour->jsExit(), "if (INTRO1_IntroObj) { INTRO1_IntroObj.exit(); }");
  EXPECT_EQ(fx.tour->jsRefresh(), "if (INTRO1_IntroObj) { INTRO1_IntroObj.refresh(); }");
  // Exit in a callback queues the jsExit script with a trailing ;.
  auto r = fx.InCallback([&] { fx.tour->Exit(); });
  EXPECT_EQ(fx.Joined(r), "if (INTRO1_IntroObj) { INTRO1_IntroObj.exit(); };");
}

TEST(Intro, OptionChangeInACallbackInitialisesBeforeItSets) {
  Fixture fx;
  fx.tour->GetJQIntroOptions();
  // A setter called in a callback queues setOption with the JSON member name and value, behind the
  // same init guard as jsStart, so it works before the tour ever started.
  auto r = fx.InCallback([&] { fx.tour->GetJQIntroOptions()->SetShowBullets(false); });
  EXPECT_EQ(fx.Joined(r),
            "if (!INTRO1_IntroObj) { INTRO1_init(); } "
            "INTRO1_IntroObj.setOption(\"showBullets\",false);");
  // A change and a start in one callback: the tour starts with the change.
  r = fx.InCallback([&] {
    fx.tour->GetJQIntroOptions()->SetShowStepNumbers(false);
    fx.tour->Start();
  });
  const std::string both = fx.Joined(r);
  EXPECT_LT(both.find("setOption(\"showStepNumbers\",false)"),
            both.find("INTRO1_IntroObj.start();"))
      << both;
  // String values are escaped literals: the quotes in Go "on" become \".
  r = fx.InCallback([&] { fx.tour->GetJQIntroOptions()->SetNextLabel("Go \"on\""); });
  EXPECT_NE(fx.Joined(r).find("INTRO1_IntroObj.setOption(\"nextLabel\",\"Go \\\"on\\\"\");"),
            std::string::npos)
      << fx.Joined(r);
}

TEST(Intro, AfterChangeHasItsOwnHandler) {
  Fixture fx;
  auto* ev = fx.tour->GetJQIntroOptions()->GetEvents();
  // after(targetElement) is found first after the onafterchange registration, not inside the
  // before-change handler; GetScriptText returns a script as it was set.
  ev->GetOnBeforeChange()->SetScript("before(targetElement);");
  ev->GetOnAfterChange()->SetScript("after(targetElement);");
  const std::string s = fx.tour->GetRenderScript();
  const auto before = s.find("INTRO1_IntroObj.onbeforechange(");
  const auto after = s.find("INTRO1_IntroObj.onafterchange(");
  ASSERT_NE(before, std::string::npos) << s;
  ASSERT_NE(after, std::string::npos) << s;
  EXPECT_NE(s.find("before(targetElement);", before), std::string::npos);
  EXPECT_NE(s.find("after(targetElement);", after), std::string::npos);
  EXPECT_EQ(s.find("after(targetElement);", before), s.find("after(targetElement);", after));
  EXPECT_EQ(ev->GetOnBeforeChange()->GetScriptText(), "before(targetElement);");
}

TEST(Intro, ClientEventsReachTheServerHandlers) {
  std::vector<std::string> got;
  Fixture fx([&](TIWZQJQIntro* t) {
    TIWZQJQIntroEvents* ev = t->GetJQIntroOptions()->GetEvents();
    // The step handlers get the step's element; the other two no argument.
    const std::tuple<TIWZQJSonFunc*, const char*, const char*> funcs[] = {
        {ev->GetOnComplete(), "complete", "'none'"},
        {ev->GetOnExit(), "exit", "'none'"},
        {ev->GetOnChange(), "change", "targetElement.id"},
        {ev->GetOnBeforeChange(), "before", "targetElement.id"},
        {ev->GetOnAfterChange(), "after", "targetElement.id"}};
    // Each handler records its name and the id parameter it received; got outlives every callback
    // below.
    for (const auto& [func, name, id] : funcs) {
      func->GetBrowserParams()->AddParam("id", id);
      func->SetOnEvent(TIWZQEvent(t, [&got, name](TObject*, TStringList* AParams) {
        got.push_back(std::string(name) + ":" + AParams->Values("id"));
      }));
    }
  });
  const std::string s = fx.tour->GetRenderScript();
  // Each member registers a handler calling back under its own event id.
  for (const char* member :
       {"oncomplete(function ()", "onexit(function ()", "onchange(function (targetElement)",
        "onbeforechange(function (targetElement)", "onafterchange(function (targetElement)"}) {
    // Each registration on INTRO1_IntroObj must be followed by a call to INTRO1.DoAjaxRequest.
    const auto at = s.find(std::string("INTRO1_IntroObj.") + member);
    ASSERT_NE(at, std::string::npos) << member << "\n" << s;
    EXPECT_NE(s.find("\"INTRO1.DoAjaxRequest\"", at), std::string::npos) << member;
  }
  // The ajaxevent value is the path from the tour through JQIntroOptions.Events to the event.
  EXPECT_NE(s.find("ajaxevent=JQIntroOptions.Events.OnAfterChange"), std::string::npos) << s;
  for (const char* event :
       {"OnChange", "OnBeforeChange", "OnAfterChange", "OnComplete", "OnExit"}) {
    // Each callback posts id=EDIT1 itself, so all five record EDIT1 in the order posted.
    auto r = fx.host.Callback(
        "INTRO1.DoAjaxRequest",
        {{"ajaxevent", std::string("JQIntroOptions.Events.") + event}, {"id", "EDIT1"}});
    ASSERT_EQ(r.Code, 200) << event << " " << r.Error;
  }
  EXPECT_EQ(got, (std::vector<std::string>{"change:EDIT1", "before:EDIT1", "after:EDIT1",
                                           "complete:EDIT1", "exit:EDIT1"}));
}

TEST(Intro, TypedStepEventsGetTheIndexAndTheElement) {
  std::vector<std::string> got;
  Fixture fx([&](TIWZQJQIntro* t) {
    // record builds a typed handler that logs name:StepIndex:Element.
    auto record = [&got](const char* AName) {
      return [&got, AName](const TTourStepEvent& e) {
        got.push_back(std::string(AName) + ":" + std::to_string(e.StepIndex) + ":" + e.Element);
      };
    };
    t->OnChange(record("change"));
    t->OnBeforeChange(record("before"));
    t->OnAfterChange(record("after"));
  });
  const std::string s = fx.tour->GetRenderScript();
  // The step index comes from the plug-in's this._currentStep, URI-encoded.
  EXPECT_NE(s.find("\"&step=\"+encodeURIComponent(this._currentStep)"), std::string::npos) << s;
  for (const char* event : {"OnChange", "OnBeforeChange", "OnAfterChange"}) {
    // step 2 and element EDIT1 reach each typed handler unchanged, the step as an integer.
    auto r = fx.host.Callback("INTRO1.DoAjaxRequest",
                              {{"ajaxevent", std::string("JQIntroOptions.Events.") + event},
                               {"step", "2"},
                               {"element", "EDIT1"}});
    ASSERT_EQ(r.Code, 200) << event << " " << r.Error;
  }
  EXPECT_EQ(got, (std::vector<std::string>{"change:2:EDIT1", "before:2:EDIT1", "after:2:EDIT1"}));
  // A step index that is not a number (the tour not started: "undefined").
  std::vector<TZQLogRecord> records;
  // The hook is swapped in around this one callback and the old hook restored.
  TZQLogHook saved = ZQSetLogHook([&](const TZQLogRecord& rec) { records.push_back(rec); });
  auto r = fx.host.Callback(
      "INTRO1.DoAjaxRequest",
      {{"ajaxevent", "JQIntroOptions.Events.OnChange"}, {"step", "undefined"}, {"element", "X"}});
  ZQSetLogHook(saved);
  EXPECT_EQ(r.Code, 200);
  // The handler is skipped, and one record names the parameter, its expected type and the value
  // received.
  EXPECT_EQ(got.size(), 3u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Message,
            "TTourStepEvent: parameter \"step\" (integer) is not an integer: \"undefined\"; the "
            "handler was not called");
}

TEST(Intro, PluginVersionIsTheReleaseTheWebRootShips) {
  Fixture fx;
  // ZQ_SOURCE_DIR points at the source tree; the component's plug-in version must equal the
  // intro.js entry of webroot/package.json.
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/webroot/package.json");
  const std::string pkg((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(pkg.empty());
  EXPECT_NE(pkg.find("\"intro.js\": \"" + fx.tour->GetPluginVersion() + "\""), std::string::npos)
      << fx.tour->GetPluginVersion();
}

// A control that points the tour at an element of its own.
class TDropDownLabel : public TIWLabel, public IIWZQJQDropDownInterface {
 public:
  using TIWLabel::TIWLabel;
  // Through the drop-down interface a control gives the tour an element id of its own, its name
  // plus _list, used in place of the control's id.
  std::string GetJQDropDownID() override { return GetName() + "_list"; }
};

TEST(Intro, ControlsOfAnotherOwnerFreedLeaveTheirStepsEmpty) {
  Fixture fx;
  TIWAppForm& form = fx.host.Form();
  // A region owns the button; another form owns the label: neither is a
  // sibling of the tour.
  auto* region = Create<TIWRegion>(&form);
  region->SetName("Region1");
  region->SetParent(&form);
  auto* button = Create<TIWButton>(region);
  button->SetName("InRegion");
  button->SetParent(region);
  auto* otherForm = Create<TIWAppForm>(&fx.host.Session());
  otherForm->SetName("OtherForm");
  auto* label = Create<TIWLabel>(otherForm);
  label->SetName("OnOtherForm");
  auto* list = fx.tour->GetJQIntroControlList();
  list->Add(button, "in the region", TIWZQJQIntroPosition::jqipTop);
  list->Add(label, "on the other form", TIWZQJQIntroPosition::jqipLeft);
  // Adding the button again updates its step, so two steps remain.
  list->Add(button, "again", TIWZQJQIntroPosition::jqipTop);
  ASSERT_EQ(list->Count(), 2);
  // A step's element is the control's upper-case id.
  EXPECT_NE(fx.tour->GetRenderScript().find("element:\"#INREGION\""), std::string::npos);
  // Freeing the button, and the other form with the label, clears both links, through the getter
  // and the published Control property alike, without removing the steps.
  Free(button);
  Free(otherForm);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->Items(0)->GetControl(), nullptr);
  EXPECT_EQ(list->Items(1)->GetControl(), nullptr);
  EXPECT_EQ(GetObjectProp(list->Items(0), PropByName(list->Items(0), "Control")), nullptr);
  // The page renders, and a callback runs, with the steps left.
  EXPECT_EQ(fx.tour->GetRenderScript().find("element:"), std::string::npos);
  EXPECT_EQ(fx.host.Get("/").Code(), 200);
  auto r = fx.InCallback([&] { fx.tour->Start(); });
  EXPECT_NE(fx.Joined(r).find("INTRO1_IntroObj.start();"), std::string::npos);
}

TEST(Intro, StepsNameThemselvesCopyAndPointAtDropDowns) {
  Fixture fx;
  auto* list = fx.tour->GetJQIntroControlList();
  auto* label = Create<TIWLabel>(&fx.host.Form());
  label->SetName("Name1");
  auto* drop = Create<TDropDownLabel>(&fx.host.Form());
  drop->SetName("Pick");
  TIWZQJQIntroControl* a = list->Add(label, "name", TIWZQJQIntroPosition::jqipRight);
  TIWZQJQIntroControl* b = list->Add("HELP", "help", TIWZQJQIntroPosition::jqipTop);
  TIWZQJQIntroControl* c = list->Add(drop, "pick one", TIWZQJQIntroPosition::jqipBottom);
  // A step is named by its control's upper-case name, or by the class name when it has only an id;
  // a drop-down control's element id comes from GetJQDropDownID.
  EXPECT_EQ(a->GetDisplayName(), "NAME1");
  EXPECT_EQ(b->GetDisplayName(), "TIWZQJQIntroControl");
  EXPECT_EQ(c->GetElementID(), "Pick_list");
  EXPECT_NE(fx.tour->GetRenderScript().find("element:\"#Pick_list\""), std::string::npos);
  // Assign copies a step's published properties, the control included.
  b->Assign(a);
  EXPECT_EQ(b->GetControl(), label);
  EXPECT_EQ(b->GetIntroText(), "name");
  EXPECT_EQ(b->GetPosition(), TIWZQJQIntroPosition::jqipRight);
  // Assign leaves the step number alone; it stays b's place in the list.
  EXPECT_EQ(b->GetStep(), 1);
  // A whole list copied into another tour: its links hold too.
  auto* other = Create<TIWZQJQIntro>(&fx.host.Form());
  // The copied steps point at the same controls: freeing label clears both steps that named it,
  // while the drop-down step keeps its control.
  other->SetJQIntroControlList(list);
  ASSERT_EQ(other->GetJQIntroControlList()->Count(), 3);
  Free(label);
  EXPECT_EQ(other->GetJQIntroControlList()->Items(0)->GetControl(), nullptr);
  EXPECT_EQ(other->GetJQIntroControlList()->Items(1)->GetControl(), nullptr);
  EXPECT_EQ(other->GetJQIntroControlList()->Items(2)->GetControl(), drop);
  // Anything but a step is refused as usual.
  EXPECT_THROW(a->Assign(fx.tour->GetJQIntroOptions()), Exception);
}

TEST(Intro, EventsFindTheirOptions) {
  Fixture fx;
  TIWZQJQIntroOptions* options = fx.tour->GetJQIntroOptions();
  EXPECT_EQ(options->GetEvents()->GetJQIntroOptions(), options);
  // Events made on their own have no options owner, so asking for one throws with the message
  // Invalid class typecast.
  Owned<TIWZQJSon> loose(TIWZQJSon::CreateSingle<TIWZQJQIntroEvents>(nullptr, ""));
  EXPECT_EQ(test::Message([&] { static_cast<TIWZQJQIntroEvents*>(loose.get())->GetJQIntroOptions(); }),
            "Invalid class typecast");
}

}  // namespace
}  // namespace zq
