// Typed events: the field rows become browser parameters of the event's
// script; posted texts convert strictly into the argument struct; a missing
// or malformed parameter rejects the event (no handler call, one log line);
// the name=value form keeps working beside it.
#include "events/typedevent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "events/browserparams.h"
#include "events/func.h"
#include "events_support.h"
#include "foundation/stringlist.h"
#include "host/log.h"

namespace zq {
namespace {

using test::TTestControl;

// Each row gives the member's C++ type, the member name, the browser parameter name and the
// JavaScript expression whose value the script sends under that name; the rows cover every plain
// field type that the rejection cases below exercise.
#define ZQ_TEST_EVENT_FIELDS(X)               \
  X(int, Index, "index", "ui.item.index()")   \
  X(std::int64_t, Size, "size", "file.size")  \
  X(double, Value, "value", "data[1]")        \
  X(bool, Checked, "checked", "this.checked") \
  X(std::string, Name, "name", "file.name")   \
  X(ISuperObject, Data, "data", "{a:1}")      \
  X(std::vector<std::string>, Order, "order", "$(this).sortable('toArray')")
// Expands the rows into the struct TTestEvent, which the tests read as Index..Order plus a Sender
// member, and into the row table the script and the conversion use.
ZQ_TYPED_EVENT(TTestEvent, ZQ_TEST_EVENT_FIELDS)

// Every record the log hook receives while the test runs.
class LogCapture {
 public:
  // The hook replaced here is kept, so captures made one after another, or nested, each restore
  // the hook that was active before them.
  LogCapture() {
    saved_ = ZQSetLogHook([this](const TZQLogRecord& r) { Records.push_back(r); });
  }
  // Without putting the saved hook back, later tests would keep writing into the vector of a
  // destroyed capture.
  ~LogCapture() { ZQSetLogHook(saved_); }
  std::vector<TZQLogRecord> Records;

 private:
  TZQLogHook saved_;
};

class TypedEvent : public ::testing::Test {
 protected:
  // Every test starts with a typed handler on OnClick that records each converted struct into
  // Calls; the name "Button1" is what ComponentName carries later.
  void SetUp() override {
    ctl->SetName("Button1");
    ZQSetTypedEvent<TTestEvent>(ctl->GetOnClick(),
                                [this](const TTestEvent& e) { Calls.push_back(e); });
  }
  // A callback of the click with the good values, one of them replaced (or
  // left out when AValue is null).
  void Fire(const std::string& AParam = {}, const char* AValue = "") {
    TStringList p;
    // Names the event the callback is for, so ZQDoAjaxRequest routes it to OnClick.
    p.Add("ajaxevent=OnClick");
    // The size value does not fit a 32-bit int, which proves the 64-bit field, and the "&" in name
    // shows that texts pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> good = {{"index", "3"},
                                                                   {"size", "5000000000"},
                                                                   {"value", "2.5"},
                                                                   {"checked", "true"},
                                                                   {"name", "a&b.txt"},
                                                                   {"data", "{\"a\":[1,2]}"},
                                                                   {"order", "[\"I2\",\"I1\"]"}};
    // For example, Fire("index", nullptr) adds only the six other pairs, giving the "missing"
    // case, while Fire("index", "") adds "index=" and gives the "empty" case.
    for (const auto& [n, v] : good) {
      if (n == AParam) {
        if (AValue) p.Add(n + "=" + AValue);
      } else {
        p.Add(n + "=" + v);
      }
    }
    ZQDoAjaxRequest(ctl.get(), &p);
  }
  // Created before SetUp runs, so SetUp can name the control and bind its event.
  Owned<TTestControl> ctl{Create<TTestControl>()};
  std::vector<TTestEvent> Calls;
};

TEST_F(TypedEvent, EveryFieldConvertsToItsType) {
  LogCapture log;
  Fire();
  ASSERT_EQ(Calls.size(), 1u);
  const TTestEvent& e = Calls[0];
  // Sender is the control the callback was delivered to.
  EXPECT_EQ(e.Sender, ctl.get());
  EXPECT_EQ(e.Index, 3);
  EXPECT_EQ(e.Size, 5000000000LL);
  EXPECT_DOUBLE_EQ(e.Value, 2.5);
  EXPECT_TRUE(e.Checked);
  EXPECT_EQ(e.Name, "a&b.txt");
  ASSERT_TRUE(e.Data);
  // Compared through AsJSon, so the posted text was parsed and written back out.
  EXPECT_EQ(e.Data->AsJSon(), "{\"a\":[1,2]}");
  EXPECT_EQ(e.Order, (std::vector<std::string>{"I2", "I1"}));
  EXPECT_TRUE(log.Records.empty());
}

TEST_F(TypedEvent, FieldsBecomeTheScriptsBrowserParameters) {
  const std::string s = ctl->GetOnClick()->GetScript(false);
  // Each row becomes one URL append of the form "&name=" plus the encoded value of its expression.
  EXPECT_NE(s.find("url = url + \"&index=\"+encodeURIComponent(ui.item.index());"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("url = url + \"&value=\"+encodeURIComponent(data[1]);"), std::string::npos) << s;
  // JSON and text-array fields are sent as JSON.
  EXPECT_NE(s.find("\"&data=\"+encodeURIComponent(JSON.stringify({a:1}));"), std::string::npos)
      << s;
  // Text-array fields are wrapped in JSON.stringify exactly like JSON fields.
  EXPECT_NE(s.find("\"&order=\"+encodeURIComponent(JSON.stringify($(this).sortable('toArray')));"),
            std::string::npos)
      << s;
  // The browser's own JSON is used: no fallback script is linked for them.
  EXPECT_FALSE(ctl->NeedsJSON);
  // The function keeps its own kind: a plain function submits the page.
  EXPECT_NE(s.find("SubmitClickConfirm(\"BTN1\",url,true,\"\");"), std::string::npos) << s;
  // Turning on ajax changes only the call the script ends with; the URL appends stay as they were.
  ctl->GetOnClick()->SetAjax(true);
  EXPECT_NE(ctl->GetOnClick()->GetScript(false).find(
                "executeAjaxEvent(url,BTN1IWCL,\"BTN1.DoAjaxRequest\""),
            std::string::npos);
  // Binding again declares nothing twice.
  ZQSetTypedEvent<TTestEvent>(ctl->GetOnClick(), [](const TTestEvent&) {});
  // Seven is one internal parameter per row; the second binding at 184 did not add another seven.
  EXPECT_EQ(ctl->GetOnClick()->GetInternalBrowserParams()->Count(), 7);
  // The application's own parameters stay; one of the same name and
  // expression is not sent twice.
  TIWZQFunc* f = ctl->GetOnClick();
  f->GetBrowserParams()->AddParam("extra", "1+1");
  f->GetBrowserParams()->AddParam("name", "file.name");
  Owned<TTestControl> other{Create<TTestControl>()};
  TIWZQFunc* g = other->GetOnClick();
  g->GetBrowserParams()->AddParam("name", "file.name");
  ZQSetTypedEvent<TTestEvent>(g, [](const TTestEvent&) {});
  const std::string t = g->GetScript(false);
  // find equal to rfind means "&name=" appears at most once, even though the application declared
  // the same name and expression that the row also declares.
  EXPECT_EQ(t.find("&name="), t.rfind("&name=")) << t;
  EXPECT_NE(f->GetScript(false).find("&extra=\"+encodeURIComponent(1+1)"), std::string::npos);
}

// Param is the field that Fire replaces, and Logged is the exact message expected for it.
struct BadCase {
  const char* Param;
  const char* Value;  // null: left out
  const char* Logged;
};

// Each bad or missing value must leave the handler uncalled and produce exactly one log line under
// "event".
TEST_F(TypedEvent, AParameterThatDoesNotConvertRejectsTheEvent) {
  const std::vector<BadCase> cases = {
      {"index", "abc",
       "TTestEvent: parameter \"index\" (integer) is not an integer: \"abc\"; the handler was not "
       "called"},
      {"index", "3.0",
       "TTestEvent: parameter \"index\" (integer) is not an integer: \"3.0\"; the handler was not "
       "called"},
      {"index", "3 ",
       "TTestEvent: parameter \"index\" (integer) is not an integer: \"3 \"; the handler was not "
       "called"},
      {"index", "",
       "TTestEvent: parameter \"index\" (integer) is empty: \"\"; the handler was not called"},
      {"index", "2147483648",
       "TTestEvent: parameter \"index\" (integer) is out of range: \"2147483648\"; the handler was "
       "not called"},
      {"index", nullptr,
       "TTestEvent: parameter \"index\" (integer) is missing; the handler was not called"},
      {"size", "99999999999999999999",
       "TTestEvent: parameter \"size\" (64-bit integer) is out of range: \"99999999999999999999\"; "
       "the handler was not called"},
      {"value", "NaN",
       "TTestEvent: parameter \"value\" (number) is not a finite number: \"NaN\"; the handler was "
       "not called"},
      {"value", "inf",
       "TTestEvent: parameter \"value\" (number) is not a finite number: \"inf\"; the handler was "
       "not called"},
      {"value", "undefined",
       "TTestEvent: parameter \"value\" (number) is not a number: \"undefined\"; the handler was "
       "not called"},
      {"value", "1e999",
       "TTestEvent: parameter \"value\" (number) is out of range: \"1e999\"; the handler was not "
       "called"},
      {"checked", "yes",
       "TTestEvent: parameter \"checked\" (boolean) is not true or false: \"yes\"; the handler was "
       "not called"},
      {"name", nullptr,
       "TTestEvent: parameter \"name\" (text) is missing; the handler was not called"},
      {"data", "{a:",
       "TTestEvent: parameter \"data\" (JSON) is not JSON: \"{a:\"; the handler was not called"},
      {"order", "{\"x\":1}",
       "TTestEvent: parameter \"order\" (array of texts) is not a JSON array: \"{\"x\":1}\"; the "
       "handler was not called"},
      {"order", "[\"a\",1]",
       "TTestEvent: parameter \"order\" (array of texts) is an element is not a text: "
       "\"[\"a\",1]\"; the handler was not called"},
  };
  // A fresh capture for each case starts the count at zero; clearing Calls at the end keeps a
  // wrongful call in one case from showing up in the next.
  for (const BadCase& c : cases) {
    LogCapture log;
    Fire(c.Param, c.Value);
    EXPECT_TRUE(Calls.empty()) << c.Param << "=" << (c.Value ? c.Value : "(none)");
    ASSERT_EQ(log.Records.size(), 1u) << c.Param;
    EXPECT_EQ(log.Records[0].Where, "event");
    EXPECT_EQ(log.Records[0].Message, c.Logged);
    Calls.clear();
  }
}

TEST_F(TypedEvent, ASubmitDeliversTheTypedValuesToo) {
  // The whole request is one query text; "%5B%5D" is the percent-encoded "[]", so Order arrives
  // empty, and "null" is accepted for the JSON field.
  ZQSubmitEvent(
      ctl.get(),
      "submitevent=OnClick&index=4&size=1&value=-1&checked=false&name=n&data=null&order=%5B%5D");
  ASSERT_EQ(Calls.size(), 1u);
  EXPECT_EQ(Calls[0].Index, 4);
  EXPECT_FALSE(Calls[0].Checked);
  EXPECT_TRUE(Calls[0].Order.empty());
  LogCapture log;
  // The index is bad and the other six parameters are missing, yet only one line is logged and
  // Calls stays at one.
  ZQSubmitEvent(ctl.get(), "submitevent=OnClick&index=x");
  EXPECT_EQ(Calls.size(), 1u);
  EXPECT_EQ(log.Records.size(), 1u);
}

TEST_F(TypedEvent, HostileTextIsShortenedInTheLogAndCannotStartALine) {
  LogCapture log;
  // The CR LF would start a new line if the value were logged raw; the 100 "y" characters and the
  // two-byte character force the value to be cut.
  std::string text = "x\r\n2026-01-01 zq error forged";
  text += std::string(100, 'y');
  text += "\xC3\xA9";
  Fire("index", text.c_str());
  ASSERT_EQ(log.Records.size(), 1u);
  const std::string& m = log.Records[0].Message;
  EXPECT_LT(m.size(), 200u);
  EXPECT_NE(m.find("...\"; the handler was not called"), std::string::npos);
  const std::string line = ZQFormatLogRecord(log.Records[0]);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // Control characters are written as \x escapes in the formatted line instead of raw bytes.
  EXPECT_NE(line.find("x\\x0d\\x0a2026"), std::string::npos) << line;
  // A cut never splits a character: 63 ASCII bytes then a two-byte one.
  std::string utf = std::string(63, 'a') + "\xC3\xA9" + std::string(10, 'b');
  // Called directly with type ftInteger and reason "r" to check the cut. The cut keeps the 63
  // ASCII bytes and then places "...", instead of splitting the two-byte character.
  const std::string cut = ZQRejectedEventMessage("E", "p", TZQEventFieldType::ftInteger, &utf, "r");
  EXPECT_NE(cut.find(std::string(63, 'a') + "...\""), std::string::npos) << cut;
}

TEST_F(TypedEvent, ANewHandlerReplacesTheOldAndAnEmptyOneRemovesIt) {
  int second = 0;
  // Binding again replaces the fixture's handler, so only the new one counts the call.
  ZQSetTypedEvent<TTestEvent>(ctl->GetOnClick(), [&](const TTestEvent&) { ++second; });
  Fire();
  EXPECT_TRUE(Calls.empty());
  EXPECT_EQ(second, 1);
  // A null handler clears OnEvent rather than installing an empty typed wrapper.
  ZQSetTypedEvent<TTestEvent>(ctl->GetOnClick(), nullptr);
  EXPECT_FALSE(ctl->GetOnClick()->GetOnEvent());
}

TEST_F(TypedEvent, TheNameValueFormStillWorks) {
  std::string got;
  ctl->GetOnClick()->SetOnEvent(TIWZQEvent(this, [&](TObject* ASender, TStringList* AParams) {
    // The untyped handler reads raw values by name; ComponentName carries the name set in SetUp.
    got = AParams->Values("index") + "/" + AParams->Values("ComponentName");
    EXPECT_EQ(ASender, ctl.get());
  }));
  // Not converted: the text as the browser sent it.
  Fire("index", "abc");
  EXPECT_EQ(got, "abc/Button1");
  EXPECT_TRUE(Calls.empty());
}

// Conversion is strict: only an optional minus and decimal digits are accepted for int, so the
// minimum int converts while 324-326 are refused.
TEST(TypedEventConvert, IntegerTexts) {
  std::string why;
  int i = 7;
  EXPECT_TRUE(ZQConvertEventText("-2147483648", i, why));
  EXPECT_EQ(i, std::numeric_limits<int>::min());
  EXPECT_FALSE(ZQConvertEventText("+1", i, why));
  EXPECT_FALSE(ZQConvertEventText("0x10", i, why));
  EXPECT_FALSE(ZQConvertEventText("1e3", i, why));
  EXPECT_EQ(i, std::numeric_limits<int>::min());  // untouched on failure
  double d = 0;
  EXPECT_TRUE(ZQConvertEventText("-1.5e-3", d, why));
  EXPECT_DOUBLE_EQ(d, -0.0015);
  // Infinity is refused, as is a comma as the decimal mark.
  EXPECT_FALSE(ZQConvertEventText("Infinity", d, why));
  EXPECT_FALSE(ZQConvertEventText("1,5", d, why));
  bool b = true;
  EXPECT_TRUE(ZQConvertEventText("false", b, why));
  EXPECT_FALSE(b);
  // Only the lowercase words true and false convert; case variants and digits are refused.
  EXPECT_FALSE(ZQConvertEventText("True", b, why));
  EXPECT_FALSE(ZQConvertEventText("1", b, why));
}

TEST(TypedEventConvert, NarrowedRowTypes) {
  std::string why;
  int px = 5;
  // Pixels accept the inclusive range -1000000..1000000; 1000001 fails with the range as its
  // reason.
  EXPECT_TRUE(ZQConvertEventPixels("-1000000", px, why));
  EXPECT_EQ(px, -1000000);
  EXPECT_TRUE(ZQConvertEventPixels("1000000", px, why));
  EXPECT_FALSE(ZQConvertEventPixels("1000001", px, why));
  EXPECT_EQ(why, "outside -1000000..1000000");
  // A valid int outside the pixel range is refused for the same reason as 1000001.
  EXPECT_FALSE(ZQConvertEventPixels("2147483647", px, why));
  EXPECT_FALSE(ZQConvertEventPixels("NaN", px, why));
  // NaN fails as "not an integer", the reason for texts that are not integers at all, which
  // differs from the range reason at 347.
  EXPECT_EQ(why, "not an integer");
  EXPECT_EQ(px, 1000000);  // untouched on failure

  // An id is empty, or starts with an ASCII letter followed by letters, digits, "-", ":", "." or
  // "_"; the bad list breaks this at the start, with a space, quote, "<", slash, "#" or a
  // non-ASCII byte.
  for (const char* ok : {"", "A", "ui-id-3", "a:b.c_d", "Z9"}) EXPECT_TRUE(ZQIsElementId(ok)) << ok;
  for (const char* bad : {"1A", "-a", "_a", "a b", "a\"", "a<", "\xC3\xA9", "a/b", "a#b"})
    EXPECT_FALSE(ZQIsElementId(bad)) << bad;
  // At most 128 characters are accepted.
  EXPECT_TRUE(ZQIsElementId(std::string(128, 'a')));
  EXPECT_FALSE(ZQIsElementId(std::string(129, 'a')));

  // Seeded with "keep" to show that a successful conversion replaces the contents instead of
  // appending to them.
  std::vector<std::string> ids{"keep"};
  EXPECT_TRUE(ZQConvertEventElementIds("[]", ids, why));
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(ZQConvertEventElementIds("[\"A\",\"\",\"b-2\"]", ids, why));
  EXPECT_EQ(ids, (std::vector<std::string>{"A", "", "b-2"}));
  EXPECT_FALSE(ZQConvertEventElementIds("[\"A\",\"x y\"]", ids, why));
  // Elements are counted from 0, so "x y" is element 1.
  EXPECT_EQ(why, "not a list of element ids (element 1)");
  EXPECT_FALSE(ZQConvertEventElementIds("[\"A\",null]", ids, why));
  // A JSON text that is not an array is refused as well.
  EXPECT_FALSE(ZQConvertEventElementIds("\"A\"", ids, why));
  EXPECT_EQ(ids.size(), 3u);  // untouched on failure
}

// A row type is a member of the plain type whose field converts narrowly.
#define ZQ_NARROW_TEST_FIELDS(X) \
  X(ZQPixels, Left, "left", "l") \
  X(ZQElementId, Id, "id", "i")  \
  X(ZQElementIds, Ids, "ids", "s")
ZQ_TYPED_EVENT(TNarrowTestEvent, ZQ_NARROW_TEST_FIELDS)
static_assert(std::is_same_v<decltype(TNarrowTestEvent::Left), int>);
static_assert(std::is_same_v<decltype(TNarrowTestEvent::Id), std::string>);
static_assert(std::is_same_v<decltype(TNarrowTestEvent::Ids), std::vector<std::string>>);

TEST(TypedEventConvert, RowTypesNameTheirTypeAndSendListsAsJson) {
  const auto& f = TNarrowTestEvent::Fields();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].Type(), TZQEventFieldType::ftPixels);
  EXPECT_EQ(f[1].Type(), TZQEventFieldType::ftElementId);
  EXPECT_EQ(f[2].Type(), TZQEventFieldType::ftElementIds);
  EXPECT_FALSE(f[0].SendJSon());
  EXPECT_TRUE(f[2].SendJSon());
  // The script fragment appends one parameter per row in table order; only the list row is wrapped
  // in JSON.stringify, matching SendJSon above.
  EXPECT_EQ(ZQEventUrlScript(ZQEventFieldInfos<TNarrowTestEvent>()),
            "+\"&left=\"+encodeURIComponent(l)+\"&id=\"+encodeURIComponent(i)"
            "+\"&ids=\"+encodeURIComponent(JSON.stringify(s))");
  TStringList p;
  p.Add("left=-3");
  p.Add("id=A1");
  p.Add("ids=[\"B\"]");
  TNarrowTestEvent e;
  EXPECT_TRUE(ZQConvertEvent(&p, e));
  EXPECT_EQ(e.Left, -3);
  EXPECT_EQ(e.Id, "A1");
  EXPECT_EQ(e.Ids, (std::vector<std::string>{"B"}));
  LogCapture log;
  // SetValue replaces the earlier id, so only that one field fails while the other two still
  // convert.
  p.SetValue("id", "A<");
  EXPECT_FALSE(ZQConvertEvent(&p, e));
  ASSERT_EQ(log.Records.size(), 1u);
  EXPECT_EQ(log.Records[0].Message,
            "TNarrowTestEvent: parameter \"id\" (element id) is not an element id: \"A<\"; the "
            "handler was not called");
}

}  // namespace
}  // namespace zq
