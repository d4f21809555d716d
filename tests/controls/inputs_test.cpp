/*
 * Checks the input controls from both sides: the markup they render, with every caption, item and
 * echoed value escaped and no inline handlers, and the server's strict reading of what is posted
 * back. MakeHost builds one form with a control of each kind, whose change handlers record each
 * call as text in Inputs::events. Tests post through Callback or Submit, then read IsValid,
 * GetValue, ErrorMessage and that list. A posted value that fails to parse or breaks a bound
 * leaves its control invalid with no value and raises no event. Later tests cover the host's plain
 * edit, decorations on inputs, two sessions side by side and changes the server makes during a
 * callback.
 */
#include "controls/inputs.h"

#include <gtest/gtest.h>

#include <regex>

#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

// Every input control on one form, with hostile captions and items.
struct Inputs {
  TIWZQEdit* edit = nullptr;
  TIWZQPassword* password = nullptr;
  TIWZQMemo* memo = nullptr;
  TIWZQCheckBox* check = nullptr;
  TIWZQRadioGroup* radio = nullptr;
  TIWZQSelect* select = nullptr;
  TIWZQSelect* multi = nullptr;
  TIWZQDateInput* date = nullptr;
  TIWZQNumberInput* number = nullptr;
  // One line per change-handler call, in the order the calls ran; tests compare the whole list to
  // show which posts reached a handler.
  std::vector<std::string> events;
};

// The expected markup shows each name upper-cased as the wrapper id and the field name, with
// "_INPUT" added for the element the user types into.
template <class T>
T* Place(TIWAppForm* f, const char* name) {
  auto* c = Create<T>(f);
  c->SetName(name);
  c->SetParent(f);
  c->Font()->Size = 0;  // no font style: the literals show the control's own markup
  return c;
}

// The builder captures in by reference, so the Inputs must outlive the host; each handler appends
// to in.events.
THostFixture MakeHost(Inputs& in) {
  return THostFixture([&in](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    in.edit = Place<TIWZQEdit>(f, "Edit1");
    in.edit->Caption = "Name <b>\"&'";
    in.edit->MaxLength = 3;
    in.password = Place<TIWZQPassword>(f, "Pass1");
    in.memo = Place<TIWZQMemo>(f, "Memo1");
    in.memo->MaxLength = 5;
    in.check = Place<TIWZQCheckBox>(f, "Check1");
    in.check->Caption = "I agree";
    in.radio = Place<TIWZQRadioGroup>(f, "Radio1");
    in.radio->Caption = "Size";
    in.radio->Items = {"S", "M</label><script>x()</script>"};
    in.select = Place<TIWZQSelect>(f, "Select1");
    in.select->Items = {"a", "b</option><option value=\"9\">", "c"};
    in.select->NoSelectionText = "Choose";
    in.multi = Place<TIWZQSelect>(f, "Multi1");
    in.multi->Items = {"x", "y", "z"};
    in.multi->Multiple = true;
    in.date = Place<TIWZQDateInput>(f, "Date1");
    in.number = Place<TIWZQNumberInput>(f, "Number1");
    in.number->Min = -10;
    in.number->Max = 1000;
    in.number->OnChange([&in](const TIWZQChangeEvent<std::optional<double>>& e) {
      // std::to_string prints six decimals, so 12.5 becomes "12.500000"; an empty value is written
      // as "none".
      in.events.push_back("number " + (e.OldValue ? std::to_string(*e.OldValue) : std::string("none")) + " -> " +
                          (e.Value ? std::to_string(*e.Value) : std::string("none")));
    });
    in.select->OnChange([&in](const TIWZQChangeEvent<std::vector<int>>& e) {
      // Only the first selected index is recorded, or -1 when nothing is selected.
      in.events.push_back("select " + std::to_string(e.Value.empty() ? -1 : e.Value.front()));
    });
    in.check->OnChange([&in](const TIWZQChangeEvent<bool>& e) {
      in.events.push_back(std::string("check ") + (e.Value ? "on" : "off"));
    });
    return f;
  });
}

TEST(InputControls, RenderLabelsForAndEscapedTexts) {
  Inputs in;
  THostFixture host = MakeHost(in);
  const std::string& page = host.FirstPage().Body();
  // The caption's <, >, quote, ampersand and apostrophe come out as entities inside a label tied
  // to the inner input, and MaxLength becomes maxlength.
  EXPECT_NE(page.find("<span id=\"EDIT1\" class=\"zqinput\"><label for=\"EDIT1_INPUT\">Name &lt;b&gt;&quot;&amp;&#39;"
                      "</label><input type=\"text\" id=\"EDIT1_INPUT\" name=\"EDIT1\" value=\"\" maxlength=\"3\" "
                      "data-zq-input=\"text\"></span>"),
            std::string::npos)
      << page;
  // The box itself has no name: the hidden field CHECK1, with value 0, carries the value, and
  // data-zq-field points the box at it.
  EXPECT_NE(page.find("<span id=\"CHECK1\" class=\"zqinput\"><input type=\"hidden\" name=\"CHECK1\" value=\"0\">"
                      "<input type=\"checkbox\" id=\"CHECK1_INPUT\" data-zq-input=\"check\" "
                      "data-zq-change=\"CHECK1.DoOnAsyncChange\" data-zq-field=\"CHECK1\">"
                      "<label for=\"CHECK1_INPUT\">I agree</label></span>"),
            std::string::npos)
      << page;
  // A radio group is a fieldset with the caption as its legend; each radio's value is its item
  // index, and the hostile item stays label text.
  EXPECT_NE(page.find("<fieldset id=\"RADIO1\" class=\"zqinput\"><legend>Size</legend>"
                      "<input type=\"radio\" id=\"RADIO1_INPUT_0\" name=\"RADIO1\" value=\"0\" data-zq-input=\"radio\">"
                      "<label for=\"RADIO1_INPUT_0\">S</label>"
                      "<input type=\"radio\" id=\"RADIO1_INPUT_1\" name=\"RADIO1\" value=\"1\" data-zq-input=\"radio\">"
                      "<label for=\"RADIO1_INPUT_1\">M&lt;/label&gt;&lt;script&gt;x()&lt;/script&gt;</label></fieldset>"),
            std::string::npos)
      << page;
  // The no-selection text comes first with an empty value, and the items are valued 0, 1, 2 by
  // index. The second item's markup is escaped, so it cannot add an option with value 9.
  EXPECT_NE(page.find("<select id=\"SELECT1_INPUT\" name=\"SELECT1\" data-zq-input=\"select\" "
                      "data-zq-change=\"SELECT1.DoOnAsyncChange\"><option value=\"\">Choose</option>"
                      "<option value=\"0\">a</option><option value=\"1\">b&lt;/option&gt;&lt;option value=&quot;9&quot;&gt;"
                      "</option><option value=\"2\">c</option></select>"),
            std::string::npos)
      << page;
  // A multiple select has no name of its own and no change attribute; its value travels in the
  // hidden field MULTI1, as a comma list in the posts below.
  EXPECT_NE(page.find("<select id=\"MULTI1_INPUT\" multiple data-zq-field=\"MULTI1\" data-zq-input=\"multiple\">"
                      "<option value=\"0\">x</option><option value=\"1\">y</option><option value=\"2\">z</option>"
                      "</select><input type=\"hidden\" name=\"MULTI1\" value=\"\">"),
            std::string::npos)
      << page;
  // The default pattern yyyy-mm-dd is the placeholder as written. data-zq-dateformat writes the
  // four-digit year as yy, the same mapping the dd.mm.yyyy case shows later.
  EXPECT_NE(page.find("<input type=\"text\" id=\"DATE1_INPUT\" name=\"DATE1\" value=\"\" autocomplete=\"off\" "
                      "data-zq-input=\"date\" data-zq-dateformat=\"yy-mm-dd\" placeholder=\"yyyy-mm-dd\">"),
            std::string::npos)
      << page;
  // Min and Max appear as min and max; step any lets the browser take decimals.
  EXPECT_NE(page.find("<input type=\"number\" id=\"NUMBER1_INPUT\" name=\"NUMBER1\" value=\"\" min=\"-10\" max=\"1000\" "
                      "step=\"any\" inputmode=\"decimal\" data-zq-input=\"number\" "
                      "data-zq-change=\"NUMBER1.DoOnAsyncChange\">"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<textarea id=\"MEMO1_INPUT\" name=\"MEMO1\" rows=\"4\" maxlength=\"5\" data-zq-input=\"text\">"
                      "</textarea>"),
            std::string::npos)
      << page;
  // The client script is linked; no element of an input control carries an
  // inline handler.
  EXPECT_NE(page.find("zq.inputs"), std::string::npos);
  // Matches each of the nine wrappers from its opening tag to the first closing tag of the same
  // kind, with \1 repeating the tag name; [^] matches any character, newlines included.
  std::regex wrapper("<(span|fieldset) id=\"(EDIT1|PASS1|MEMO1|CHECK1|RADIO1|SELECT1|MULTI1|DATE1|NUMBER1)\"[^]*?</\\1>");
  int seen = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), wrapper); it != std::sregex_iterator(); ++it, ++seen)
    EXPECT_FALSE(std::regex_search(it->str(), std::regex("\\son[a-z]+="))) << it->str();
  // Nine matches show every control was found, so the loop above did not pass by finding nothing.
  EXPECT_EQ(seen, 9);
}

TEST(InputControls, NumberParsesOrIsInvalidNeverAWrongNumber) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // Spaces around the number are taken off before it is read.
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", " 12.5 "}});
  ASSERT_TRUE(in.number->IsValid());
  EXPECT_EQ(in.number->GetValue(), 12.5);
  // Trailing text, exponent overflow, nan, inf, hex, a comma decimal and a double sign are
  // refused, as are values above Max 1000 or below Min -10.
  for (const char* bad : {"abc", "12abc", "1e999", "nan", "inf", "0x10", "1,5", "--1", "1001", "-10.5"}) {
    host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", bad}});
    EXPECT_FALSE(in.number->IsValid()) << bad;
    EXPECT_FALSE(in.number->GetValue().has_value()) << bad;
    // The raw text is kept so the page can show it back.
    EXPECT_EQ(in.number->InvalidText(), bad);
  }
  // The message comes from the last case, -10.5, which lies below Min.
  EXPECT_EQ(in.number->ErrorMessage(), "Please enter a value greater than or equal to -10.");
  // Min itself is accepted. The invalid posts before it had cleared the value, so this event's old
  // value is none rather than 12.5.
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", "-10"}});
  EXPECT_TRUE(in.number->IsValid());
  EXPECT_EQ(in.number->GetValue(), -10.0);
  // An empty post is valid and clears the value.
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", ""}});
  EXPECT_TRUE(in.number->IsValid());
  EXPECT_FALSE(in.number->GetValue().has_value());
  // Only valid values reach the handler, with their typed old value.
  EXPECT_EQ(in.events, (std::vector<std::string>{"number none -> 12.500000", "number none -> -10.000000",
                                                 "number -10.000000 -> none"}));
  // With IntegerOnly set, a decimal that is otherwise in range is refused with its own message.
  in.number->IntegerOnly = true;
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", "2.5"}});
  EXPECT_FALSE(in.number->IsValid());
  EXPECT_EQ(in.number->ErrorMessage(), "Please enter a whole number.");
}

TEST(InputControls, InvalidTextIsShownBackEscaped) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // A quote and angle brackets that would close the value attribute and open a script.
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", "\"><script>alert(1)</script>"}});
  ASSERT_FALSE(in.number->IsValid());
  // Rendered anew, the page shows the text back only inside value, as entities.
  std::string page = host.Form().RenderPage();
  EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
  // The invalid control's wrapper gains the zqinvalid class, and its input gains aria-invalid
  // ahead of name.
  EXPECT_NE(page.find("<span id=\"NUMBER1\" class=\"zqinput zqinvalid\"><input type=\"number\" id=\"NUMBER1_INPUT\" "
                      "aria-invalid=\"true\" name=\"NUMBER1\" value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""),
            std::string::npos)
      << page;
}

TEST(InputControls, SelectRadioAndCheckBoxTakeOnlyListedValues) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // One submit sets four controls; select and check have handlers, radio and multi do not.
  host.Submit("", "", {{"SELECT1", "2"}, {"RADIO1", "1"}, {"CHECK1", "1"}, {"MULTI1", "2,0"}});
  EXPECT_EQ(in.select->GetItemIndex(), 2);
  EXPECT_EQ(in.radio->GetItemIndex(), 1);
  EXPECT_TRUE(in.check->GetChecked());
  // The multi list "2,0" is stored sorted, as {0, 2}.
  EXPECT_EQ(in.multi->GetSelected(), (std::vector<int>{0, 2}));
  EXPECT_EQ(in.events, (std::vector<std::string>{"select 2", "check on"}));

  // An option the list does not have, two options for a single select, a
  // repeated or malformed index: invalid, no selection, no event.
  for (const char* bad : {"3", "9", "-1", "1,2", " 1", "1e0", "99999999999999999999", "b"}) {
    // Each bad value leaves the select invalid and cleared. A leading space, an exponent or a
    // number too large for an int is refused just like an index out of range.
    host.Submit("", "", {{"SELECT1", bad}});
    EXPECT_FALSE(in.select->IsValid()) << bad;
    EXPECT_EQ(in.select->GetItemIndex(), -1) << bad;
  }
  for (const char* bad : {"0,0", "0,,1", "3", ",", "0,"}) {
    // A repeated index, an empty entry or a trailing comma makes the whole multi value invalid.
    host.Submit("", "", {{"MULTI1", bad}});
    EXPECT_FALSE(in.multi->IsValid()) << bad;
    EXPECT_TRUE(in.multi->GetSelected().empty()) << bad;
  }
  host.Submit("", "", {{"RADIO1", "2"}});
  EXPECT_FALSE(in.radio->IsValid());
  EXPECT_EQ(in.radio->GetItemIndex(), -1);
  host.Submit("", "", {{"CHECK1", "on please"}});
  EXPECT_FALSE(in.check->IsValid());
  EXPECT_FALSE(in.check->GetChecked());
  // None of these posts reached a handler; the list is as it was after the first submit.
  EXPECT_EQ(in.events, (std::vector<std::string>{"select 2", "check on"}));

  // "Nothing selected" and "unchecked" arrive as values of their own.
  host.Submit("", "", {{"MULTI1", "1"}, {"CHECK1", "1"}});
  // An empty multi value, "0" for the check and an empty select each mean nothing chosen, and each
  // is valid.
  host.Submit("", "", {{"MULTI1", ""}, {"CHECK1", "0"}, {"SELECT1", ""}});
  EXPECT_TRUE(in.multi->IsValid());
  EXPECT_TRUE(in.multi->GetSelected().empty());
  EXPECT_FALSE(in.check->GetChecked());
  EXPECT_EQ(in.select->GetItemIndex(), -1);
  EXPECT_TRUE(in.select->IsValid());
}

TEST(InputControls, TextLengthsCountedAsTheBrowserDoes) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // Each euro sign is one UTF-16 code unit, so three of them meet MaxLength 3.
  host.Submit("", "", {{"EDIT1", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"}});  // three euro signs
  EXPECT_TRUE(in.edit->IsValid());
  EXPECT_EQ(in.edit->GetText(), "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  host.Submit("", "", {{"EDIT1", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"}});  // two emoji: four code units
  // Over the limit the text is not kept, and GetText returns empty.
  EXPECT_FALSE(in.edit->IsValid());
  EXPECT_EQ(in.edit->GetText(), "");
  EXPECT_EQ(in.edit->ErrorMessage(), "Please enter no more than 3 characters.");
  // Three characters, within MaxLength, yet refused: this one-line edit does not take a line
  // break.
  host.Submit("", "", {{"EDIT1", "a\nb"}});
  EXPECT_FALSE(in.edit->IsValid());
  // A memo's CR LF is one line break, as the browser counted it.
  host.Submit("", "", {{"MEMO1", "ab\r\ncd"}});
  // "ab", CR LF, "cd" counts as 5 against MaxLength 5 and is stored with LF alone; one more letter
  // makes 6, which is refused.
  EXPECT_TRUE(in.memo->IsValid());
  EXPECT_EQ(in.memo->GetText(), "ab\ncd");
  host.Submit("", "", {{"MEMO1", "ab\r\ncde"}});
  EXPECT_FALSE(in.memo->IsValid());
  // A memo text is written as element text, escaped; a leading line break survives.
  in.memo->SetText("\n</textarea><script>x</script>");
  // The extra line break after the opening tag is needed because an HTML parser drops one leading
  // newline inside a textarea, so the text's own newline survives.
  std::string page = host.Form().RenderPage();
  EXPECT_NE(page.find("data-zq-input=\"text\">\n\n&lt;/textarea&gt;&lt;script&gt;x&lt;/script&gt;</textarea>"),
            std::string::npos)
      << page;
}

TEST(InputControls, PasswordIsNeverWrittenIntoThePage) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // The stored text keeps the quote exactly as posted.
  host.Submit("", "", {{"PASS1", "s3cret\"pw"}});
  EXPECT_EQ(in.password->GetText(), "s3cret\"pw");
  std::string page = host.Form().RenderPage();
  EXPECT_EQ(page.find("s3cret"), std::string::npos);
  // The password input has no value attribute at all.
  EXPECT_NE(page.find("<input type=\"password\" id=\"PASS1_INPUT\" name=\"PASS1\" data-zq-input=\"text\">"),
            std::string::npos)
      << page;
}

TEST(InputControls, DatesFollowTheirPatternAndTheCalendar) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // 2024 is a leap year, so 29 February is a real date.
  host.Submit("", "", {{"DATE1", "2024-02-29"}});
  ASSERT_TRUE(in.date->IsValid());
  EXPECT_EQ(in.date->GetText(), "2024-02-29");
  EXPECT_EQ(in.date->GetValue()->Value, EncodeDate(2024, 2, 29).Value);
  // 29 February 2026, month 13, trailing text, a two-digit year, the wrong separator and year 0
  // are all refused.
  for (const char* bad : {"2026-02-29", "2024-13-01", "2024-1-1x", "24-01-01", "2024/01/01", "0000-01-01", "tomorrow"}) {
    host.Submit("", "", {{"DATE1", bad}});
    EXPECT_FALSE(in.date->IsValid()) << bad;
    EXPECT_FALSE(in.date->GetValue().has_value()) << bad;
  }
  EXPECT_EQ(in.date->ErrorMessage(), "Please enter a valid date (yyyy-mm-dd).");
  // The new pattern and MaxDate apply from the next post on.
  in.date->DateFormat = "dd.mm.yyyy";
  in.date->MaxDate = EncodeDate(2030, 1, 1);
  host.Submit("", "", {{"DATE1", "31.12.1999"}});
  EXPECT_TRUE(in.date->IsValid());
  EXPECT_EQ(in.date->GetText(), "31.12.1999");
  // One day after MaxDate is out of range.
  host.Submit("", "", {{"DATE1", "02.01.2030"}});
  EXPECT_FALSE(in.date->IsValid());
  EXPECT_EQ(in.date->ErrorMessage(), "Please enter a date in the allowed range.");
  // MaxDate itself is allowed.
  host.Submit("", "", {{"DATE1", "01.01.2030"}});
  EXPECT_TRUE(in.date->IsValid());
  std::string page = host.Form().RenderPage();
  // The dd.mm.yyyy pattern reaches the plug-in as dd.mm.yy and the placeholder as written; the
  // bound is written as yyyy-mm-dd.
  EXPECT_NE(page.find("value=\"01.01.2030\" autocomplete=\"off\" data-zq-input=\"date\" "
                      "data-zq-dateformat=\"dd.mm.yy\" data-zq-maxdate=\"2030-01-01\" placeholder=\"dd.mm.yyyy\""),
            std::string::npos)
      << page;
  // d and m print without a leading zero and yy prints the last two digits, so 7 March 2009
  // becomes "7/3/09".
  EXPECT_EQ(ZQFormatDatePattern("d/m/yy", EncodeDate(2009, 3, 7)), "7/3/09");
  TDateTime d;
  // Read back, "09" gives 2009.
  EXPECT_TRUE(ZQTryParseDatePattern("d/m/yy", "7/3/09", d));
  EXPECT_EQ(d.Value, EncodeDate(2009, 3, 7).Value);
  EXPECT_FALSE(ZQTryParseDatePattern("dd mmm yyyy", "07 Mar 2009", d));  // month names are not read
}

TEST(InputControls, ServerCheckHookMakesTheControlInvalid) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // 3 parses and lies between Min and Max, so only the hook refuses it; returning false with a
  // message makes the control invalid with that message.
  in.number->OnServerCheck = [](TIWZQCustomInput& c, std::string& message) {
    auto& n = static_cast<TIWZQNumberInput&>(c);
    (void)n;
    message = "Even numbers only.";
    return false;
  };
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", "3"}});
  EXPECT_FALSE(in.number->IsValid());
  EXPECT_EQ(in.number->ErrorMessage(), "Even numbers only.");
  // A value the hook refuses raises no change event.
  EXPECT_TRUE(in.events.empty());
}

TEST(InputControls, FreedControlAndControlOfAnotherForm) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // A control of another form of the session, with the same name, is not
  // the one a post reaches.
  auto* other = Create<TIWAppForm>(&host.Session());
  other->SetName("OtherForm");
  auto* twin = Place<TIWZQNumberInput>(other, "Number1");
  int twinEvents = 0;
  twin->OnChange([&](const auto&) { ++twinEvents; });
  // The post reaches only the main form's control; the twin keeps no value, and its handler never
  // runs.
  host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", "4"}});
  EXPECT_EQ(in.number->GetValue(), 4.0);
  EXPECT_FALSE(twin->GetValue().has_value());
  EXPECT_EQ(twinEvents, 0);

  // The control is freed after its change callback was registered: a change
  // still in flight finds a do-nothing handler, never the freed control.
  Free(in.number);
  in.number = nullptr;
  // The reply is still 200 with no error, the event list gains nothing, and the control is gone
  // from the page.
  auto r = host.Callback("NUMBER1.DoOnAsyncChange", {{"NUMBER1", "5"}});
  EXPECT_EQ(r.Code, 200);
  EXPECT_TRUE(r.Error.empty()) << r.Error;
  EXPECT_EQ(in.events, (std::vector<std::string>{"number none -> 4.000000"}));
  EXPECT_EQ(host.Form().RenderPage().find("NUMBER1"), std::string::npos);
  Free(other);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// The host's plain edit: a password edit keeps its text out of the page,
// and a text longer than MaxLength (which the browser would refuse) is not
// taken.
TEST(HostEdit, PasswordNotEchoedAndMaxLengthCheckedOnTheServer) {
  // The handler counts changes; only an accepted post adds one.
  TIWEdit* edit = nullptr;
  int changes = 0;
  THostFixture host([&](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    edit = Create<TIWEdit>(f);
    edit->SetName("Edit1");
    edit->SetParent(f);
    edit->PasswordPrompt = true;
    edit->MaxLength = 4;
    edit->OnChange = TNotifyEvent(edit, [&changes](TObject*) { ++changes; });
    return f;
  });
  // Four characters meet MaxLength 4 and are taken, raising one change.
  host.Submit("", "", {{"EDIT1", "pw42"}});
  EXPECT_EQ(edit->GetText(), "pw42");
  EXPECT_EQ(changes, 1);
  std::string page = host.Form().RenderPage();
  EXPECT_EQ(page.find("pw42"), std::string::npos) << page;
  // Seven characters are refused; the text and the change count stay as they were.
  host.Submit("", "", {{"EDIT1", "toolong"}});
  EXPECT_EQ(edit->GetText(), "pw42");
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Decorations on an input control: they target the input element, link their
// plug-in files and run with the page's init code; a native watermark is the
// placeholder; a mask switched off during a callback is taken off at once.
TEST(InputDecorations, TargetTheInputElementAndLinkTheirFiles) {
  TIWZQEdit* phone = nullptr;
  TIWZQMemo* notes = nullptr;
  // Phone has an enabled mask, a watermark left native and an icon; Notes has a watermark that is
  // not native and a clear button that is shown.
  THostFixture host([&](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    phone = Create<TIWZQEdit>(f);
    phone->SetName("Phone");
    phone->SetParent(f);
    phone->MaskOptions()->SetEnable(true);
    phone->MaskOptions()->SetMask("(999) 999-9999");
    phone->WatermarkOptions()->Enable = true;
    phone->WatermarkOptions()->Text = "Your \"phone\"";
    phone->BootstrapIcon()->SetIcon("phone");
    notes = Create<TIWZQMemo>(f);
    notes->SetName("Notes");
    notes->SetParent(f);
    notes->WatermarkOptions()->Enable = true;
    notes->WatermarkOptions()->UseNative = false;
    notes->WatermarkOptions()->Text = "Anything else?";
    notes->ClearButtonOptions()->SetShowButton(true);
    return f;
  });
  const std::string& page = host.FirstPage().Body();
  // The icon's class text is added to the wrapper's class.
  EXPECT_NE(page.find("<span id=\"PHONE\" class=\"zqinput bs-icon phone\""), std::string::npos) << page;
  // A native watermark is written as the input's placeholder, escaped as an attribute.
  EXPECT_NE(page.find("name=\"PHONE\" value=\"\" placeholder=\"Your &quot;phone&quot;\""), std::string::npos) << page;
  // Decoration scripts target the inner _INPUT element, not the wrapper.
  EXPECT_NE(page.find("$(\"#PHONE_INPUT\").mask(\"(999) 999-9999\",{});"), std::string::npos) << page;
  // Notes' watermark runs through the plug-in with useNative:false as its one option, and its
  // clear button reports a change of NOTES_INPUT.
  EXPECT_NE(page.find("$(\"#NOTES_INPUT\").watermark(\"Anything else?\",{useNative:false});"
                      "$(\"#NOTES_INPUT\").inputClearBtn({onClear:function (input){AddChangedControl(\"NOTES_INPUT\");}});"),
            std::string::npos)
      << page;
  // Each enabled decoration links its plug-in file.
  for (const char* file : {"jquery.maskedinput-1.3.1.min.js", "jquery.watermarkinput.min.js",
                           "jquery.input.clearbutton.min.js"})
    EXPECT_NE(page.find(file), std::string::npos) << file;
  // Files of decorations not enabled are not linked; the icon is a class
  // text only (its stylesheet is the application's).
  for (const char* file : {"jquery.format", "jquery.popupbox", "bootstrap-icons"})
    EXPECT_EQ(page.find(file), std::string::npos) << file;
  // The phone's watermark is native: no watermark plug-in call for it.
  EXPECT_EQ(page.find("$(\"#PHONE_INPUT\").watermark("), std::string::npos);

  // Switching the mask off during a callback sends unmask for the inner element at once.
  host.Session().CallBacks().Register("Probe", [&](TStringList&) { phone->MaskOptions()->SetActive(false); });
  auto r = host.Callback("Probe");
  ASSERT_EQ(r.Scripts.size(), 1u);
  EXPECT_EQ(r.Scripts[0], "$(\"#PHONE_INPUT\").unmask();");
  // Outside a callback a checked script is refused, not lost silently.
  EXPECT_THROW(notes->ClearButtonOptions()->HideButton(), EIWZQJQuery);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Two sessions at once: each has its own form and controls; a value posted
// in one never reaches the other, and one session's token does not open the
// other's controls.
TEST(InputControlsSessions, ValuesStayInTheirSession) {
  // The builder runs once per session, so each session's control is appended here; the first is
  // the fixture's own.
  std::vector<TIWZQNumberInput*> numbers;
  THostFixture host([&](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    numbers.push_back(Place<TIWZQNumberInput>(f, "Number1"));
    return f;
  });
  // A second browser: a first page without a cookie makes a second session.
  THTTPRequest first;
  first.URL = "/";
  first.SetHeader("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0 Safari/537.36");
  THTTPReply page;
  // A request without a session cookie makes a new session, whose cookie is read from the reply.
  host.Controller().HandleRequest(first, page);
  std::string cookie;
  for (const auto& c : page.Cookies())
    if (c.Name == "ZQSESSION") cookie = c.Value;
  std::shared_ptr<TIWApplication> other = host.Controller().FindSession(cookie);
  ASSERT_TRUE(other);
  // Two controls show the builder ran for the second session too.
  ASSERT_EQ(numbers.size(), 2u);
  // Posts a full submit with the given cookie and token and returns the reply's status code.
  auto post = [&](const std::string& cookieValue, const std::string& token, const std::string& value) {
    THTTPRequest req;
    req.Method = "POST";
    req.URL = "/";
    req.SetHeader("Cookie", "ZQSESSION=" + cookieValue);
    req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
    req.Content = hosttest::EncodeFields(
        {{"NUMBER1", value}, {"ZQ_SUBMITTER", ""}, {"ZQ_SUBMITPARAM", ""}, {"ZQ_TOKEN", token}});
    return host.Send(req).Code();
  };
  post(host.Cookie(), host.Token(), "5");
  // "abc" is a bad number for the second session only; the first keeps 5.
  post(cookie, other->Token(), "abc");
  EXPECT_EQ(numbers[0]->GetValue(), 5.0);
  EXPECT_TRUE(numbers[0]->IsValid());
  EXPECT_FALSE(numbers[1]->IsValid());
  EXPECT_FALSE(numbers[1]->GetValue().has_value());
  // The second session's cookie with the first one's token changes nothing.
  post(cookie, host.Token(), "7");
  EXPECT_FALSE(numbers[1]->GetValue().has_value());
  EXPECT_EQ(numbers[0]->GetValue(), 5.0);
  other.reset();
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// A value the server sets during a callback reaches the browser as the
// control's new markup (escaped), with its label.
TEST(InputControls, ServerSideChangeDuringACallbackRendersTheControlAgain) {
  Inputs in;
  THostFixture host = MakeHost(in);
  // Both values are set by server code inside a callback, not posted.
  host.Session().CallBacks().Register("Probe", [&](TStringList&) {
    in.edit->SetText("a\"<b>");
    in.select->SetItemIndex(1);
  });
  auto r = host.Callback("Probe");
  // Each changed control comes back as one update, EDIT1 then SELECT1, each carrying its full
  // markup.
  ASSERT_EQ(r.Updates.size(), 2u) << r.Body;
  EXPECT_EQ(r.Updates[0].first, "EDIT1");
  EXPECT_NE(r.Updates[0].second.find("<label for=\"EDIT1_INPUT\">"), std::string::npos) << r.Updates[0].second;
  // The new text is escaped inside value.
  EXPECT_NE(r.Updates[0].second.find("value=\"a&quot;&lt;b&gt;\""), std::string::npos) << r.Updates[0].second;
  EXPECT_EQ(r.Updates[1].first, "SELECT1");
  // The item index set on the server is marked selected in the new options.
  EXPECT_NE(r.Updates[1].second.find("<option value=\"1\" selected>"), std::string::npos) << r.Updates[1].second;
  // No change event for a change the server made itself.
  EXPECT_TRUE(in.events.empty());
}

}  // namespace
}  // namespace zq
