// jQuery container: interaction blocks and their order, hidden inputs and
// the values they bring back, client-object hooks, reset and the sortable's
// setter script during callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/browserparams.h"
#include "events/func.h"
#include "foundation/stringlist.h"
#include "framework/jqcontainer.h"
#include "framework/links.h"
#include "framework/style.h"
#include "host/application.h"
#include "host/context.h"
#include "host/log.h"
#include "host/testing.h"

namespace zq {

// A sortable container with resize hooks of its own.
class TTestJQBox : public TIWZQJQSortableContainer {
  ZQ_CLASS(TTestJQBox, TIWZQJQSortableContainer)
 public:
  using TIWZQJQSortableContainer::TIWZQJQSortableContainer;
  // The three resize hooks return these texts unchanged; ClientObjectAndResizeHooks sets Resize
  // and After and leaves Before empty, and the page then carries no OnZQBeforeResize at all, so an
  // empty hook writes nothing.
  std::string Before, Resize, After;
  std::string GetBeforeResizeScript() override { return Before; }
  std::string GetResizeScript() override { return Resize; }
  std::string GetAfterResizeScript() override { return After; }
};
ZQ_IMPLEMENT_CLASS(TTestJQBox) {}

namespace {

using hosttest::THostFixture;

// Builds one host per test whose form factory makes "MainForm" holding the container "Box"; box
// points at that container once the factory has run.
struct Fixture {
  TTestJQBox* box = nullptr;
  // Declared before host, so the member initialiser has already moved the setup function in when
  // host is constructed with the factory that reads it.
  std::function<void(TTestJQBox*)> setup;
  THostFixture host;
  explicit Fixture(std::function<void(TTestJQBox*)> s = {})
      : setup(std::move(s)), host([this](TIWApplication& app) {
          auto* f = Create<TIWAppForm>(&app);
          f->SetName("MainForm");
          box = Create<TTestJQBox>(f);
          // The rendered scripts and hidden inputs name it in upper case, as "#BOX", "BOX_POS" and
          // "BOXIWCL".
          box->SetName("Box");
          box->SetParent(f);
          // Left 10, top 20, width 100, height 80; kResizeStop's originalWidth and originalHeight
          // repeat this size.
          box->SetBounds(10, 20, 100, 80);
          // Runs after parent and bounds are set and before the form is returned, so options and
          // hook texts chosen here are already in place for the first page.
          if (setup) setup(box);
          return f;
        }) {}
  // Runs AFn inside a callback of the session (as an event handler would).
  hosttest::TCallbackResult InCallback(const std::function<void()>& AFn,
                                       const hosttest::TFields& AFields = {}) {
    // Registers "Probe" with a handler capturing AFn by reference; this is fine because
    // host.Callback below runs it before InCallback returns.
    host.Session().CallBacks().Register("Probe", [&](TStringList&) { AFn(); });
    return host.Callback("Probe", AFields);
  }
};

void EnableDrag(TTestJQBox* b) {
  // Clearing the disabled flag is what switches the interaction on; its block and its hidden input
  // "BOX_POS" then appear.
  b->GetJQDragOptions()->SetDisabled(false);
}
void EnableResize(TTestJQBox* b) {
  // Same for resizing, which brings the "BOX_SIZE" input.
  b->GetJQResizeOptions()->SetDisabled(false);
}

// Every record the log hook receives while it lives.
struct LogCapture {
  // Installs a hook that appends each record and keeps the hook it replaced, so captures can be
  // nested or made one after another.
  LogCapture() {
    saved = ZQSetLogHook([this](const TZQLogRecord& r) { Records.push_back(r); });
  }
  // Restores the previous hook, so records stop arriving when the capture goes out of scope.
  ~LogCapture() { ZQSetLogHook(saved); }
  std::vector<TZQLogRecord> Records;
  TZQLogHook saved;
};

// The four interaction events with every field, as a browser posts them.
struct InteractionCall {
  const char* Event;
  hosttest::TFields Fields;
};
const InteractionCall kDragStop{
    "JQDragOptions.OnStop",
    {{"left", "-5"}, {"top", "40"}, {"offsetLeft", "105"}, {"offsetTop", "140"}}};
// top -1000000 is the lowest accepted value; "1000001" and "-2147483648" are rejected below as
// outside -1000000..1000000.
const InteractionCall kResizeStop{"JQResizeOptions.OnStop",
                                  {{"width", "120"},
                                   {"height", "90"},
                                   {"originalWidth", "100"},
                                   {"originalHeight", "80"},
                                   {"left", "7"},
                                   {"top", "-1000000"}}};
// top 1000000 is the highest accepted value, so both range limits pass.
const InteractionCall kDrop{"JQDropOptions.OnDrop",
                            {{"dragged", "CHIP"},
                             {"left", "0"},
                             {"top", "1000000"},
                             {"offsetLeft", "300"},
                             {"offsetTop", "12"}}};
// The order holds an empty id and ids with "-", ":", "." and "_"; all must pass, while "1ABC", "A
// B" and "<b>" are rejected in the hostile test.
const InteractionCall kSortUpdate{
    "JQSortableOptions.OnUpdate",
    {{"order", "[\"I2\",\"I1\",\"\",\"ui-id-3\",\"a:b.c_d\"]"}, {"item", "I2"}}};

// Enables all four interactions and records each typed handler's view of its event as one text in
// got, so a test can compare exactly what reached the handlers.
struct InteractionFixture : Fixture {
  std::vector<std::string> got;
  InteractionFixture()
      : Fixture([](TTestJQBox* b) {
          EnableDrag(b);
          EnableResize(b);
          b->GetJQDropOptions()->SetDisabled(false);
          b->GetJQSortableOptions()->SetDisabled(false);
        }) {
    auto n = [](int v) { return std::to_string(v); };
    box->OnDragStop([this, n](const TDragStopEvent& e) {
      got.push_back("drag " + n(e.Left) + "," + n(e.Top) + " " + n(e.OffsetLeft) + "," +
                    n(e.OffsetTop));
    });
    box->OnResizeStop([this, n](const TResizeStopEvent& e) {
      got.push_back("resize " + n(e.Width) + "x" + n(e.Height) + " from " + n(e.OriginalWidth) +
                    "x" + n(e.OriginalHeight) + " at " + n(e.Left) + "," + n(e.Top));
    });
    box->OnDrop([this, n](const TDropEvent& e) {
      got.push_back("drop " + e.Dragged + " " + n(e.Left) + "," + n(e.Top) + " " + n(e.OffsetLeft) +
                    "," + n(e.OffsetTop));
      // The event's Sender must be the container the handler was registered on.
      EXPECT_EQ(e.Sender, box);
    });
    box->OnSortUpdate([this](const TSortUpdateEvent& e) {
      std::string order;
      // Each id is followed by ";", so the empty id shows as ";;" in the expected text.
      for (const auto& id : e.Order) order += id + ";";
      got.push_back("sort " + order + " " + e.Item);
    });
  }
  // Sends ACall's fields after "ajaxevent"; the field named AParam gets AValue instead, or is left
  // out when AValue is null. With the default empty AParam every field goes out unchanged. Returns
  // the response code.
  int Call(const InteractionCall& ACall, const std::string& AParam = {}, const char* AValue = "") {
    hosttest::TFields fields{{"ajaxevent", ACall.Event}};
    for (const auto& [name, value] : ACall.Fields) {
      if (name != AParam)
        fields.push_back({name, value});
      else if (AValue)
        fields.push_back({name, AValue});
    }
    return host.Callback("BOX.DoAjaxRequest", fields).Code;
  }
};

TEST(JQContainer, TypedInteractionEventsConvertEveryField) {
  InteractionFixture fx;
  // The fields are in the widgets' event scripts, beside the fixed scripts.
  const std::string s = fx.box->GetRenderExtraScript();
  for (const char* part :
       {"\"&left=\"+encodeURIComponent(Math.round(ui.position.left))",
        "\"&offsetTop=\"+encodeURIComponent(Math.round(ui.offset.top))",
        "ZQSetHiddenInputVal(\"BOX_POS\",myarr);",
        "\"&height=\"+encodeURIComponent(Math.round(ui.size.height))",
        "\"&originalWidth=\"+encodeURIComponent(Math.round(ui.originalSize.width))",
        "\"&dragged=\"+encodeURIComponent(ui.draggable.attr('id') || '')",
        "\"&order=\"+encodeURIComponent(JSON.stringify($(this).sortable('toArray')))"})
    EXPECT_NE(s.find(part), std::string::npos) << part << "\n" << s;
  LogCapture log;
  EXPECT_EQ(fx.Call(kDragStop), 200);
  EXPECT_EQ(fx.Call(kResizeStop), 200);
  EXPECT_EQ(fx.Call(kDrop), 200);
  EXPECT_EQ(fx.Call(kSortUpdate), 200);
  // One line per call, in call order, with every value converted exactly, including the range
  // limits -1000000 and 1000000.
  EXPECT_EQ(fx.got, (std::vector<std::string>{
                        "drag -5,40 105,140", "resize 120x90 from 100x80 at 7,-1000000",
                        "drop CHIP 0,1000000 300,12", "sort I2;I1;;ui-id-3;a:b.c_d; I2"}));
  // Valid input must log nothing.
  EXPECT_TRUE(log.Records.empty());
}

TEST(JQContainer, HostileInteractionValuesRejectTheEventWithALogLine) {
  struct Bad {
    const InteractionCall* Call;
    const char* Param;
    // A null Logged means only one record is required; these two messages are cut, so their
    // reasons are checked separately further down.
    const char* Value;  // null: left out
    const char* Logged;
  };
  // Builds a JSON array of 10001 "A" elements, one above the 10000-element limit; only the first
  // element has no leading comma.
  std::string tooMany = "[";
  for (int i = 0; i < 10001; ++i) tooMany += i ? ",\"A\"" : "\"A\"";
  tooMany += "]";
  // 129 characters, one more than the 128-character id accepted at the end of this test.
  const std::string longId(129, 'a');
  const std::string longIdJson = "\"" + longId + "\"";
  // "-2147483648" still fits an int and is reported as outside the range, whereas "99999999999"
  // does not fit and is reported as out of range; the two paths give different messages.
  const std::vector<Bad> cases = {
      {&kDragStop, "left", "12.5",
       "TDragStopEvent: parameter \"left\" (pixels) is not an integer: \"12.5\""},
      {&kDragStop, "offsetTop", "NaN",
       "TDragStopEvent: parameter \"offsetTop\" (pixels) is not an integer: \"NaN\""},
      {&kDragStop, "top", "1000001",
       "TDragStopEvent: parameter \"top\" (pixels) is outside -1000000..1000000: \"1000001\""},
      {&kDragStop, "offsetLeft", nullptr,
       "TDragStopEvent: parameter \"offsetLeft\" (pixels) is missing"},
      {&kResizeStop, "width", "1e3",
       "TResizeStopEvent: parameter \"width\" (pixels) is not an integer: \"1e3\""},
      {&kResizeStop, "originalHeight", "-2147483648",
       "TResizeStopEvent: parameter \"originalHeight\" (pixels) is outside -1000000..1000000: "
       "\"-2147483648\""},
      {&kResizeStop, "left", "99999999999",
       "TResizeStopEvent: parameter \"left\" (pixels) is out of range: \"99999999999\""},
      {&kDrop, "dragged", "CHIP\"><img src=x>",
       "TDropEvent: parameter \"dragged\" (element id) is not an element id: \"CHIP\"><img "
       "src=x>\""},
      {&kDrop, "dragged", "1ABC",
       "TDropEvent: parameter \"dragged\" (element id) is not an element id: \"1ABC\""},
      {&kDrop, "dragged", "A B",
       "TDropEvent: parameter \"dragged\" (element id) is not an element id: \"A B\""},
      {&kDrop, "offsetLeft", "Infinity",
       "TDropEvent: parameter \"offsetLeft\" (pixels) is not an integer: \"Infinity\""},
      {&kSortUpdate, "order", "I2,I1",
       "TSortUpdateEvent: parameter \"order\" (array of element ids) is not a JSON array: "
       "\"I2,I1\""},
      {&kSortUpdate, "order", "[\"I2\",3]",
       "TSortUpdateEvent: parameter \"order\" (array of element ids) is an element is not a "
       "text: \"[\"I2\",3]\""},
      {&kSortUpdate, "order", "[\"I2\",\"<b>\"]",
       "TSortUpdateEvent: parameter \"order\" (array of element ids) is not a list of element "
       "ids (element 1): \"[\"I2\",\"<b>\"]\""},
      {&kSortUpdate, "item", longId.c_str(), nullptr},
      {&kSortUpdate, "order", tooMany.c_str(), nullptr},
  };
  InteractionFixture fx;
  for (const Bad& c : cases) {
    // A fresh capture per case, so each case must produce exactly one record with Where "event"
    // and no handler call.
    LogCapture log;
    fx.Call(*c.Call, c.Param, c.Value);
    EXPECT_TRUE(fx.got.empty()) << c.Param << "=" << (c.Value ? c.Value : "(none)");
    ASSERT_EQ(log.Records.size(), 1u) << c.Param;
    EXPECT_EQ(log.Records[0].Where, "event");
    if (c.Logged)
      EXPECT_EQ(log.Records[0].Message, std::string(c.Logged) + "; the handler was not called");
    // Cleared so a handler call in one case is not blamed on the next.
    fx.got.clear();
  }
  // The long id and the long list by their reasons (their texts are cut).
  LogCapture log;
  fx.Call(kSortUpdate, "item", longId.c_str());
  fx.Call(kSortUpdate, "order", ("[" + longIdJson + "]").c_str());
  fx.Call(kSortUpdate, "order", tooMany.c_str());
  // One record per call, in call order: the long item id, the long id inside the order, the list
  // that is too long.
  ASSERT_EQ(log.Records.size(), 3u);
  EXPECT_NE(log.Records[0].Message.find("(element id) is not an element id"), std::string::npos);
  EXPECT_NE(log.Records[1].Message.find("is not a list of element ids (element 0)"),
            std::string::npos);
  EXPECT_NE(log.Records[2].Message.find("is longer than 10000 elements"), std::string::npos);
  EXPECT_TRUE(fx.got.empty());
  // The largest id and the longest list still pass.
  fx.Call(kSortUpdate, "item", std::string(128, 'a').c_str());
  // Cutting the last five characters removes `,"A"]`, and adding "]" closes the array again: 10001
  // - 1 = 10000 elements, exactly the limit.
  const std::string tenThousand = tooMany.substr(0, tooMany.size() - 5) + "]";  // one "A" less
  fx.Call(kSortUpdate, "order", tenThousand.c_str());
  // Both handlers ran: 128 characters and 10000 elements are still accepted.
  EXPECT_EQ(fx.got.size(), 2u);
  // And neither call added a log record.
  EXPECT_TRUE(log.Records.size() == 3u);
}

TEST(JQContainer, NameValueFormOfTheInteractionEventsStillWorks) {
  Fixture fx([](TTestJQBox* b) { b->GetJQSortableOptions()->SetDisabled(false); });
  std::string got;
  TIWZQJSonFunc* update = fx.box->GetJQSortableOptions()->GetOnUpdate();
  // With the parameter declared by name and a plain OnEvent handler, the posted "order" is handed
  // over as raw text.
  update->GetBrowserParams()->AddParam("order", "list()");
  update->SetOnEvent(
      TIWZQEvent(fx.box, [&](TObject*, TStringList* p) { got = p->Values("order"); }));
  fx.host.Callback("BOX.DoAjaxRequest",
                   {{"ajaxevent", "JQSortableOptions.OnUpdate"}, {"order", "A,B"}});
  // "A,B" reaches this handler unchanged, although the typed event rejects the same text as not a
  // JSON array.
  EXPECT_EQ(got, "A,B");
}

TEST(JQContainer, UntouchedOptionsRenderNothing) {
  Fixture fx;
  EXPECT_EQ(fx.box->GetRenderExtraScript(), "");
  // A container whose options were never touched renders no block and declares no hidden input.
  EXPECT_TRUE(fx.box->GetHiddenInputNames().empty());
  // Reading creates the objects, but disabled ones still render nothing.
  fx.box->GetJQDragOptions();
  fx.box->GetJQResizeOptions();
  fx.box->GetJQSortableOptions();
  auto* e = fx.box->GetJQEffects();
  // Enabled effects with effect jqeNone still render no block.
  e->SetEnable(true);  // effect jqeNone: no block
  EXPECT_EQ(fx.box->GetRenderExtraScript(), "");
  EXPECT_TRUE(fx.box->GetHiddenInputNames().empty());
  // Default drag options serialise to an empty object: the default disabled value is not written.
  EXPECT_EQ(fx.box->GetJQDragOptions()->GetJSonText(), "{}");
}

TEST(JQContainer, BlocksInOrderWithAndWithoutScriptDebugging) {
  Fixture fx;
  // Only Of_ is set on the position options, yet their block renders, since position renders while
  // its Enable is false (see PositionBlockOnlyWhileEnableIsFalse).
  fx.box->GetJQPositionOptions()->SetOf_("#OTHER");
  EnableDrag(fx.box);
  const std::string drag =
      "{disabled:false,stop:function (event, ui){var myarr = []; "
      "myarr.push(ui.position.left,ui.position.top);"
      "ZQSetHiddenInputVal(\"BOX_POS\",myarr);}}";
  // Drag and position alone: each block is wrapped in its own $(function(){...}); and drag comes
  // first.
  EXPECT_EQ(fx.box->GetRenderExtraScript(),
            "$(function(){$(\"#BOX\").draggable(" + drag +
                ");});$(function(){$(\"#BOX\").position({of:\"#OTHER\"});});");
  // Every kind of block, in the fixed order drag, drop, resize, effect,
  // position, events, then sortable.
  fx.box->GetJQDropOptions()->SetDisabled(false);
  EnableResize(fx.box);
  fx.box->GetJQEffects()->SetEnable(true);
  fx.box->GetJQEffects()->SetEffect(jqeHighlight);
  fx.box->GetJQEvents()->GetOnClick()->SetScript("function(e){ go(); }");
  fx.box->GetJQSortableOptions()->SetDisabled(false);
  const std::string all = fx.box->GetRenderExtraScript();
  // The index of each widget call in the rendered text; every one must be found and the indexes
  // ascending, which proves the fixed order.
  std::vector<std::size_t> at;
  for (const char* call :
       {".draggable(", ".droppable(", ".resizable(", ".effect('highlight',{},500);", ".position(",
        ".on(\"click\",", ".sortable({})"})
    at.push_back(all.find(call));
  for (std::size_t i = 0; i < at.size(); ++i)
    ASSERT_NE(at[i], std::string::npos) << i << ": " << all;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << all;

  // With script debugging: line breaks and one indentation unit.
  fx.host.Controller().JavaScriptDebug = true;
  Fixture fy;
  fy.box->GetJQPositionOptions()->SetOf_("#OTHER");
  // Debug form: "\r\n" line breaks, one space before each member, and the block closed with "
  // });".
  EXPECT_EQ(fy.box->GetRenderExtraScript(),
            "$(function(){\r\n$(\"#BOX\").position({\r\n of: \"#OTHER\"\r\n});\r\n  });\r\n");
}

// Every block's exact text, with script debugging off and on.
TEST(JQContainer, EachBlockExactText) {
  auto build = [](TTestJQBox* b) {
    b->GetJQDropOptions()->SetDisabled(false);
    b->GetJQDropOptions()->SetActiveClass("on");
    b->GetJQDropOptions()->SetHoverClass("over");
    b->GetJQEvents()->GetOnClick()->SetScript("function(e){ go(); }");
    b->GetJQSortableOptions()->SetDisabled(false);
    b->GetJQSortableOptions()->SetAxis("y");
  };
  {
    Fixture fx(build);
    // Members come out as activeClass, disabled, hoverClass, not in the order they were set; the
    // droppable literal writes disabled:false, while the sortable literal leaves it out.
    EXPECT_EQ(fx.box->GetRenderExtraScript(),
              "$(function(){$(\"#BOX\").droppable({activeClass:\"on\",disabled:false,hoverClass:"
              "\"over\"});});"
              "$(function(){$(\"#BOX\").on(\"click\",function(e){ go(); }); });"
              "$(function(){$(\"#BOX\").sortable({axis:\"y\"});});");
  }
  {
    Fixture fx(build);
    // Set after the fixture is built; it still applies because the text is produced by the call
    // below.
    fx.host.Controller().JavaScriptDebug = true;
    // In debug form the events block gets an empty line before its closing.
    EXPECT_EQ(
        fx.box->GetRenderExtraScript(),
        "$(function(){\r\n$(\"#BOX\").droppable({\r\n activeClass: \"on\",\r\n disabled: false,\r\n"
        " hoverClass: \"over\"\r\n});\r\n  });\r\n"
        "$(function(){\r\n$(\"#BOX\").on(\"click\",function(e){ go(); });\r\n\r\n  });\r\n"
        "$(function(){\r\n$(\"#BOX\").sortable({\r\n axis: \"y\"\r\n});\r\n  });\r\n");
  }
}

TEST(JQContainer, EffectBlockCarriesOptionsSpeedAndCallback) {
  Fixture fx;
  TIWZQJQEffects* e = fx.box->GetJQEffects();
  e->SetEnable(true);
  e->SetEffect(jqeBounce);
  e->GetEffectOptionsBounce()->SetTimes(2);
  e->SetSpeed(300);
  e->GetOnCallback()->SetScript("function(){ done(); }");
  // The effect call carries the effect name, the chosen effect's options, the speed and then the
  // callback script.
  EXPECT_EQ(fx.box->GetRenderExtraScript(),
            "$(function(){$(\"#BOX\").effect('bounce',{times:2},300,function(){ done(); });});");
  e->SetEnable(false);
  // Enable off removes the whole block again.
  EXPECT_EQ(fx.box->GetRenderExtraScript(), "");
}

TEST(JQContainer, PositionBlockOnlyWhileEnableIsFalse) {
  Fixture fx;
  fx.box->GetJQPositionOptions()->SetMy(jqpoCenterCenter);
  EXPECT_EQ(fx.box->GetRenderExtraScript(),
            "$(function(){$(\"#BOX\").position({my:\"center center\"});});");
  fx.box->GetJQPositionOptions()->SetEnable(true);
  // Enable true on the position options removes the block, the reverse of the effect's Enable.
  EXPECT_EQ(fx.box->GetRenderExtraScript(), "");
}

TEST(JQContainer, HiddenInputsFollowTheActiveOptions) {
  Fixture fx;
  EXPECT_FALSE(fx.box->IsForThisControl("BOX_POS"));
  // Drag switched on after the first question: the position input is routed
  // from then on (the list is not kept from the first use).
  EnableDrag(fx.box);
  EXPECT_TRUE(fx.box->IsForThisControl("BOX_POS"));
  EXPECT_FALSE(fx.box->IsForThisControl("BOX_SIZE"));
  EnableResize(fx.box);
  EXPECT_EQ(fx.box->GetHiddenInputNames(), (std::vector<std::string>{"BOX_POS", "BOX_SIZE"}));
  // With two inputs the script keeps the submit form in a variable "frm" and removes each input
  // through it.
  EXPECT_EQ(fx.box->GetHiddenInputsRemoveJs(),
            "var frm = $(getSubmitForm());frm.find(\"input[name='BOX_POS']\").remove();"
            "frm.find(\"input[name='BOX_SIZE']\").remove();");
  fx.box->GetJQDragOptions()->SetDisabled(true);
  // With one input left it uses the form inline, and the disabled drag's "BOX_POS" is no longer
  // removed.
  EXPECT_EQ(fx.box->GetHiddenInputsRemoveJs(),
            "$(getSubmitForm()).find(\"input[name='BOX_SIZE']\").remove();");
}

TEST(JQContainer, PositionAndSizeReadBack) {
  Fixture fx(EnableDrag);
  EnableResize(fx.box);
  fx.box->SetValueByName("BOX_POS", "120,45");
  EXPECT_EQ(fx.box->Left, 120);
  EXPECT_EQ(fx.box->Top, 45);
  // Input names match whatever their case, and blanks after the comma are allowed.
  fx.box->SetValueByName("box_size", "300, 200");  // case of the name ignored, blanks separate
  EXPECT_EQ(fx.box->Width, 300);
  EXPECT_EQ(fx.box->Height, 200);
  // Values that are not two integers in range change nothing, raise nothing.
  for (const char* bad : {"120", "1,2,3", "", "a,5", "5,b", "-1,40", "40,-1", "2000000,5",
                          "5,99999999999999999999", "1e3,4"})
    EXPECT_NO_THROW(fx.box->SetValueByName("BOX_SIZE", bad)) << bad;
  EXPECT_EQ(fx.box->Width, 300);
  EXPECT_EQ(fx.box->Height, 200);
  // A position, unlike a size, may be negative.
  fx.box->SetValueByName("BOX_POS", "-30,-5");  // positions may be negative
  EXPECT_EQ(fx.box->Left, -30);
  // -2000000 is outside the range, so Left keeps -30.
  fx.box->SetValueByName("BOX_POS", "-2000000,5");
  EXPECT_EQ(fx.box->Left, -30);
  // Not active: ignored.
  fx.box->GetJQDragOptions()->SetDisabled(true);
  // With drag disabled "BOX_POS" is no longer this control's, so the value changes nothing.
  fx.box->SetValueByName("BOX_POS", "1,1");
  EXPECT_EQ(fx.box->Left, -30);
}

TEST(JQContainer, PositionInputPostedWithACallbackMovesTheControl) {
  Fixture fx(EnableDrag);
  // The hidden field posted along with an ordinary callback is applied before the callback
  // returns.
  auto r = fx.InCallback([] {}, {{"BOX_POS", "120,45"}});
  ASSERT_EQ(r.Code, 200) << r.Error;
  EXPECT_EQ(fx.box->Left, 120);
  EXPECT_EQ(fx.box->Top, 45);
}

TEST(JQContainer, DragDisabledMovesZIndex) {
  Fixture fx;
  const int z = fx.box->ZIndex;
  fx.box->GetJQDragOptions()->SetDisabled(false);
  // Enabling drag raises ZIndex by one, and each SetDisabled(true) call lowers it by one, repeated
  // calls included, as the next steps show.
  EXPECT_EQ(fx.box->ZIndex, z + 1);
  fx.box->GetJQDragOptions()->SetDisabled(true);
  EXPECT_EQ(fx.box->ZIndex, z);
  fx.box->GetJQDragOptions()->SetDisabled(true);
  EXPECT_EQ(fx.box->ZIndex, z - 1);
}

TEST(JQContainer, FixedScriptsUnderScriptDebugging) {
  Fixture fx(EnableResize);
  fx.host.Controller().JavaScriptDebug = true;
  // Under script debugging the fixed stop script gets a "\r\n" before its ZQSetHiddenInputVal
  // call; the non-debug drag script in BlocksInOrderWithAndWithoutScriptDebugging has none.
  EXPECT_EQ(fx.box->GetJQResizeOptions()->GetOnStop()->GetScriptToExecute(),
            "function (event,ui){var myarr = []; myarr.push(ui.size.width,ui.size.height);\r\n"
            "ZQSetHiddenInputVal(\"BOX_SIZE\",myarr);}");
}

TEST(JQContainer, ClientObjectAndResizeHooks) {
  Fixture fx([](TTestJQBox* b) {
    b->Resize = "fit(ARect);";
    b->After = "done();";
  });
  // The first page holds the client-object declaration, its creation and then the hook
  // assignments, each guarded by "if (BOXIWCL)".
  const std::string& page = fx.host.FirstPage().Body();
  EXPECT_NE(page.find("var BOXIWCL = null;"), std::string::npos) << page;
  const std::size_t made = page.find("BOXIWCL = NewIWCL(IWCLForm,\"BOX\",false);");
  const std::size_t resize =
      page.find("if (BOXIWCL) {BOXIWCL.OnZQResize = function(ARect) {fit(ARect);}}");
  const std::size_t after =
      page.find("if (BOXIWCL) {BOXIWCL.OnZQAfterResize = function() {done();}}");
  ASSERT_NE(made, std::string::npos) << page;
  ASSERT_NE(resize, std::string::npos) << page;
  ASSERT_NE(after, std::string::npos) << page;
  // The hooks must be attached after the client object is created, resize before after-resize.
  EXPECT_LT(made, resize);
  EXPECT_LT(resize, after);
  EXPECT_EQ(page.find("OnZQBeforeResize"), std::string::npos);
}

TEST(JQContainer, ScriptLinksInOrder) {
  Fixture fx;
  TStringList list;
  fx.box->GetScriptLinks(list);
  std::vector<std::string> names;
  // The script links must come in exactly this order, since later files may use earlier ones.
  for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
  EXPECT_EQ(names,
            (std::vector<std::string>{JqUIFileName(), IWZQJQTouchSupport(),
                                      IWZQJQLazyLoaderHelper(), IWZQJQLazyLoader(), JQAjaxFormJS(),
                                      IWZQJQHelper(), JQTabbableJS(), ZQLoadFastClickJS()}));
}

TEST(JQContainer, DefaultCustomValueScript) {
  Fixture fx;
  // One script serves both operations: "get" returns the element's value, anything else sets it
  // from value.
  EXPECT_EQ(fx.box->GetDefaultCustomValueScript(),
            "if (operation==\"get\") {   return $(\"#BOX\").val(); } else {   "
            "$(\"#BOX\").val(value); } ");
}

TEST(JQContainer, SortableOptionChangeDuringCallback) {
  Fixture fx([](TTestJQBox* b) { b->GetJQSortableOptions()->SetDisabled(false); });
  // A property change inside a callback is sent as one sortable("option", name, value) setter on
  // the existing widget instead of a new block.
  auto r = fx.InCallback([&] { fx.box->GetJQSortableOptions()->SetDelay(150); });
  ASSERT_EQ(r.Code, 200) << r.Error;
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "var ui=$(\"#BOX\"); ui.sortable(\"option\",\"delay\",150);");
  // Enabling again reaches the widget although the literal leaves it out.
  r = fx.InCallback([&] {
    fx.box->GetJQSortableOptions()->SetDisabled(true);
    fx.box->GetJQSortableOptions()->SetDisabled(false);
  });
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "var ui=$(\"#BOX\"); ui.sortable(\"option\",\"disabled\",false);");
  // The commands.
  EXPECT_EQ(fx.box->GetJQSortableOptions()->JsRefresh(), "$(\"#BOX\").sortable(\"refresh\")");
  EXPECT_EQ(fx.box->GetJQSortableOptions()->JsCancel_(), "$(\"#BOX\").sortable(\"cancel\")");
}

TEST(JQContainer, SetterRecordedBeforeResetNeverOutlivesItsObject) {
  Fixture fx([](TTestJQBox* b) { b->GetJQSortableOptions()->SetDisabled(false); });
  auto r = fx.InCallback([&] {
    fx.box->GetJQSortableOptions()->SetDelay(150);
    // The reset frees the sortable options together with the setter they recorded, so the callback
    // must still succeed and send no script.
    fx.box->ResetJSonProps();  // frees the sortable options with its recorded setter
  });
  ASSERT_EQ(r.Code, 200) << r.Error;
  EXPECT_TRUE(r.Scripts.empty());
  // The objects come back with their defaults.
  EXPECT_TRUE(fx.box->GetJQSortableOptions()->GetDisabled());
  EXPECT_EQ(fx.box->GetJQSortableOptions()->GetDelay(), 0);
}

TEST(JQContainer, EffectSwitchDuringCallbackDropsTheOldOptions) {
  Fixture fx([](TTestJQBox* b) {
    b->GetJQEffects()->SetEffect(jqeBounce);
    b->GetJQSortableOptions()->SetDisabled(false);
  });
  auto r = fx.InCallback([&] {
    TIWZQJQEffectOptionsBounce* old = fx.box->GetJQEffects()->GetEffectOptionsBounce();
    old->SetTimes(2);
    // Switching the effect drops the bounce options changed above; the callback must still succeed
    // and send only the sortable setter.
    fx.box->GetJQEffects()->SetEffect(jqeShake);
    fx.box->GetJQSortableOptions()->SetDelay(5);
  });
  ASSERT_EQ(r.Code, 200) << r.Error;
  EXPECT_EQ(r.Scripts,
            (std::vector<std::string>{"var ui=$(\"#BOX\"); ui.sortable(\"option\",\"delay\",5);"}));
}

TEST(JQContainer, RemovalDuringCallbackUnbindsEventsOnce) {
  Fixture fx([](TTestJQBox* b) {
    EnableDrag(b);
    b->GetJQEvents()->GetOnClick()->SetScript("function(e){ go(); }");
  });
  auto r = fx.InCallback([&] {
    // Destroying the browser side and freeing the control inside a callback must produce, in this
    // order, the hidden input removal, the client-object release, one "off" for the click event
    // and the element's removal.
    fx.box->DoAjaxBrowserDestroy();
    Free(fx.box);
  });
  ASSERT_EQ(r.Code, 200) << r.Error;
  std::string all;
  for (const auto& s : r.Scripts) all += s;
  EXPECT_EQ(
      all,
      "$(getSubmitForm()).find(\"input[name='BOX_POS']\").remove();ZQRelease_IWCL(\"BOXIWCL\");"
      "$(\"#BOX\").off(\"click\"); $(\"#BOX\").remove();")
      << all;
}

TEST(JQContainer, PositionTextsMatchTheStyleHelpers) {
  // The position option enum's JSON texts must equal the list the style helpers use.
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQPositionOptionsPos{}), ZQPositionArray());
}

// A container holds event functions of its own with no adapter code: the
// function finds the container through it and is named by its own property.
TEST(JQContainer, HoldsItsOwnEventFunctions) {
  Fixture fx;
  // An event function owned by the container is named by its own event id, here "onPick".
  Owned<TIWZQFunc> fn(Create<TIWZQFunc>(fx.box, std::string("onPick")));
  EXPECT_EQ(fn->GetEventID(), "onPick");
  // The container itself is the adapter, and it reports itself as the script container.
  auto* adapter = dynamic_cast<IIWZQFuncAdapter*>(fx.box);
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->GetZQJSContainer(), static_cast<IIWZQJSContainer*>(fx.box));
  bool atStart = true;
  // It adds no fixed script for its functions and clears atStart.
  EXPECT_EQ(adapter->GetFixedScript(fn.get(), atStart), "");
  EXPECT_FALSE(atStart);
}

}  // namespace
}  // namespace zq
