// Validation rules carried by the input controls: what the page gives the
// browser's plug-in, and the server's check of the same rules before the
// application's handler (raw posts that skip the browser, fields never
// posted, the browser's "_ISVALID" word ignored).
#include "controls/inputcheck.h"

#include <gtest/gtest.h>

#include "controls/inputs.h"
#include "host/controls.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

TIWZQJQValidateOptionsRule* AddRule(TIWZQCustomInput* c, TIWZQJQValidateOptionsRulesValidator ARule,
                                    const std::string& AValue = "",
                                    const std::string& AMessage = "") {
  c->ValidateOptions()->SetEnable(true);
  TIWZQJQValidateOptionsRule* r = c->ValidateOptions()->GetRules()->Add();
  r->SetRule(ARule);
  if (!AValue.empty()) r->SetValue(AValue);
  if (!AMessage.empty()) r->SetErrorMessage(AMessage);
  return r;
}

template <class T>
T* Place(TIWAppForm* f, const char* AName) {
  auto* c = Create<T>(f);
  c->SetName(AName);
  c->SetParent(f);
  return c;
}

// A sign-up form: the handler records what it was given.
struct SignUp {
  TIWZQEdit* name = nullptr;
  TIWZQEdit* email = nullptr;
  TIWZQPassword* password = nullptr;
  TIWZQPassword* confirm = nullptr;
  TIWZQCheckBox* terms = nullptr;
  TIWZQSelect* country = nullptr;
  TIWZQNumberInput* amount = nullptr;
  TIWZQMemo* plain = nullptr;  // no rules
  int calls = 0;
  TZQValidationResult last;
  std::string nameSeen;
};

THostFixture MakeSignUp(SignUp& s) {
  return THostFixture([&s](TIWApplication& app) {
    auto* f = Create<TIWAppForm>(&app);
    f->SetName("MainForm");
    s.name = Place<TIWZQEdit>(f, "Name");
    AddRule(s.name, jqvorvRequired, "", "Your name, \"please\" </script><script>alert(1)</script>");
    AddRule(s.name, jqvorvMinLength, "2");
    s.email = Place<TIWZQEdit>(f, "Email");
    AddRule(s.email, jqvorvEMail);
    s.password = Place<TIWZQPassword>(f, "Pass");
    AddRule(s.password, jqvorvMinLength, "8");
    s.confirm = Place<TIWZQPassword>(f, "Confirm");
    AddRule(s.confirm, jqvorvEqualTo, "\"#PASS_INPUT\"", "The passwords differ.");
    s.terms = Place<TIWZQCheckBox>(f, "Terms");
    AddRule(s.terms, jqvorvRequired);
    s.country = Place<TIWZQSelect>(f, "Country");
    s.country->Items = {"Japan", "Kenya"};
    s.country->NoSelectionText = "Choose";
    AddRule(s.country, jqvorvRequired);
    s.amount = Place<TIWZQNumberInput>(f, "Amount");
    AddRule(s.amount, jqvorvRange, "[1,100]");
    s.plain = Place<TIWZQMemo>(f, "Plain");
    auto* send = Place<TIWButton>(f, "Send");
    send->OnAsyncClick =
        TNotifyEvent(send, ZQValidatedHandler(f, [&s](const TZQValidationResult& r) {
                       ++s.calls;
                       s.last = r;
                       s.nameSeen = s.name->GetText();
                     }));
    return f;
  });
}

const hosttest::TFields kGood{{"NAME", "Ada"},         {"EMAIL", "ada@example.com"},
                              {"PASS", "long enough"}, {"CONFIRM", "long enough"},
                              {"TERMS", "1"},          {"COUNTRY", "1"},
                              {"AMOUNT", "12.5"}};

std::string ScriptWith(const hosttest::TCallbackResult& r, const std::string& APart) {
  for (const auto& s : r.Scripts)
    if (s.find(APart) != std::string::npos) return s;
  return {};
}

TEST(InputValidation, PageGivesEachInputItsRulesAndMessagesEscaped) {
  SignUp s;
  THostFixture host = MakeSignUp(s);
  const std::string& page = host.FirstPage().Body();
  // Each input hands its own rules to the glue, which sets the form's
  // validator up once and adds the later inputs' rules to it.
  EXPECT_NE(page.find("ZQInputs.validate(\"EMAIL_INPUT\",\"EMAIL\",{"), std::string::npos) << page;
  EXPECT_NE(page.find("rules:{EMAIL:{email:true}}"), std::string::npos) << page;
  EXPECT_NE(page.find("rules:{PASS:{minlength:8}}"), std::string::npos) << page;
  EXPECT_NE(page.find("rules:{CONFIRM:{equalTo:\"#PASS_INPUT\"}}"), std::string::npos) << page;
  EXPECT_NE(page.find("messages:{CONFIRM:{equalTo:$.validator.format(\"The passwords differ.\")}}"),
            std::string::npos)
      << page;
  // The check box is validated as the box itself (named for the plug-in).
  EXPECT_NE(page.find("ZQInputs.validate(\"TERMS_INPUT\",\"TERMS_BOX\","), std::string::npos);
  EXPECT_NE(page.find("name=\"TERMS_BOX\""), std::string::npos);
  // A message is a script string: quotes escaped, "<" as \u003c.
  EXPECT_NE(
      page.find(
          "$.validator.format(\"Your name, \\\"please\\\" \\u003c\\/script>\\u003cscript>alert(1)"
          "\\u003c\\/script>\")"),
      std::string::npos)
      << page;
  EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos);
  // The browser's verdict has its hidden input; the plug-in is linked once.
  EXPECT_NE(page.find("name=\"NAME_INPUT_ISVALID\" value=\"false\" data-zq-isvalid=\"NAME\""),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("jquery.validate.min.js"), std::string::npos);
  EXPECT_NE(page.find("jqvalidate/jq-validate"), std::string::npos);
  // An input without rules has none of it.
  EXPECT_EQ(page.find("ZQInputs.validate(\"PLAIN_INPUT\""), std::string::npos);
  EXPECT_EQ(page.find("PLAIN_INPUT_ISVALID"), std::string::npos);
}

TEST(InputValidation, RawPostWithIsValidTrueAndABadEmailIsReportedInvalid) {
  SignUp s;
  THostFixture host = MakeSignUp(s);
  hosttest::TFields fields = kGood;
  fields[1].second = "not-an-email";
  fields.push_back({"EMAIL_INPUT_ISVALID", "true"});
  fields.push_back({"NAME_INPUT_ISVALID", "true"});
  auto r = host.Callback("SEND.DoOnAsyncClick", fields);
  ASSERT_EQ(r.Code, 200) << r.Body;
  ASSERT_EQ(s.calls, 1);
  EXPECT_FALSE(s.last.Valid);
  ASSERT_EQ(s.last.Messages.size(), 1u);
  EXPECT_EQ(s.last.Messages["EMAIL"],
            std::vector<std::string>{"Please enter a valid email address."});
  EXPECT_FALSE(s.email->IsValid());
  EXPECT_EQ(s.email->ErrorMessage(), "Please enter a valid email address.");
  EXPECT_TRUE(s.name->IsValid());
  EXPECT_TRUE(
      s.email->GetValidateOptions()->GetIsValid());  // what the browser said, kept as a hint only
  // The message goes beside the field; the others' messages are taken away.
  EXPECT_EQ(
      ScriptWith(r, "ZQInputs.showErrors"),
      "ZQInputs.showErrors(\"NAME_INPUT\",{\"EMAIL\":\"Please enter a valid email address.\"},"
      "[\"NAME\",\"PASS\",\"CONFIRM\",\"TERMS_BOX\",\"COUNTRY\",\"AMOUNT\"]);");
  // Fixed and sent again: valid, the messages gone, typed values reach the handler.
  r = host.Callback("SEND.DoOnAsyncClick", {{"EMAIL", "ada@example.com"}});
  EXPECT_TRUE(s.last.Valid);
  EXPECT_TRUE(s.email->IsValid());
  EXPECT_EQ(s.nameSeen, "Ada");
  EXPECT_EQ(*s.amount->GetValue(), 12.5);
  EXPECT_EQ(ScriptWith(r, "ZQInputs.showErrors"),
            "ZQInputs.showErrors(\"NAME_INPUT\",{},[\"NAME\",\"EMAIL\",\"PASS\",\"CONFIRM\","
            "\"TERMS_BOX\","
            "\"COUNTRY\",\"AMOUNT\"]);");
}

TEST(InputValidation, FieldsNeverPostedAreCheckedOnTheirCurrentValue) {
  SignUp s;
  THostFixture host = MakeSignUp(s);
  // A client that posts nothing at all: the empty required fields fail.
  host.Callback("SEND.DoOnAsyncClick", {{"NAME_INPUT_ISVALID", "true"}});
  ASSERT_EQ(s.calls, 1);
  EXPECT_FALSE(s.last.Valid);
  EXPECT_EQ(s.last.Messages["NAME"].front(),
            "Your name, \"please\" </script><script>alert(1)</script>");
  EXPECT_EQ(s.last.Messages["TERMS_BOX"], std::vector<std::string>{"This field is required."});
  EXPECT_EQ(s.last.Messages["COUNTRY"], std::vector<std::string>{"This field is required."});
  // Empty values pass every rule but "required".
  EXPECT_EQ(s.last.Messages.count("EMAIL"), 0u);
  EXPECT_EQ(s.last.Messages.count("AMOUNT"), 0u);
  // The message of a server reply is escaped for script.
  auto r = host.Callback("SEND.DoOnAsyncClick");
  const std::string show = ScriptWith(r, "ZQInputs.showErrors");
  EXPECT_NE(show.find("\"NAME\":\"Your name, \\\"please\\\" \\u003c\\/script>"), std::string::npos)
      << show;
  EXPECT_EQ(show.find("</script>"), std::string::npos) << show;
}

TEST(InputValidation, EachRuleKindHoldsOrBreaksOnTheServer) {
  SignUp s;
  THostFixture host = MakeSignUp(s);
  host.Callback("SEND.DoOnAsyncClick", kGood);
  ASSERT_TRUE(s.last.Valid) << (s.last.Messages.empty() ? "" : s.last.Messages.begin()->first);
  struct Case {
    hosttest::TFields changes;
    std::string input, message;
  } cases[] = {
      {{{"NAME", "A"}}, "NAME", "Please enter at least 2 characters."},
      {{{"PASS", "short"}, {"CONFIRM", "short"}}, "PASS", "Please enter at least 8 characters."},
      // the confirmation differs from the password (the other input named "#id")
      {{{"CONFIRM", "long enougH"}}, "CONFIRM", "The passwords differ."},
      {{{"TERMS", "0"}}, "TERMS_BOX", "This field is required."},
      {{{"COUNTRY", ""}}, "COUNTRY", "This field is required."},
      {{{"AMOUNT", "100.5"}}, "AMOUNT", "Please enter a value between 1 and 100."},
      {{{"EMAIL", "ada@exa mple.com"}}, "EMAIL", "Please enter a valid email address."},
  };
  for (const Case& c : cases) {
    hosttest::TFields fields = kGood;
    for (auto& f : fields)
      for (const auto& [name, value] : c.changes)
        if (f.first == name) f.second = value;
    host.Callback("SEND.DoOnAsyncClick", fields);
    EXPECT_FALSE(s.last.Valid) << c.input;
    EXPECT_EQ(s.last.Messages.size(), 1u) << c.input;
    EXPECT_EQ(s.last.Messages[c.input], std::vector<std::string>{c.message}) << c.input;
    host.Callback("SEND.DoOnAsyncClick", kGood);
    EXPECT_TRUE(s.last.Valid) << c.input;
  }
  // Changing the password alone breaks the unchanged confirmation.
  host.Callback("SEND.DoOnAsyncClick", {{"PASS", "another long one"}});
  EXPECT_EQ(s.last.Messages["CONFIRM"], std::vector<std::string>{"The passwords differ."});
}

TEST(InputValidation, UnreadableValueIsReportedWithItsReasonAndCustomCheckRuns) {
  SignUp s;
  THostFixture host = MakeSignUp(s);
  // A custom method with a C++ check: the server runs it too.
  s.name->ValidateOptions()->AddMethod("notAdmin", "function (v) { return v !== 'admin'; }",
                                       "Not that name.", false,
                                       [](const std::string& v, const ISuperObject&,
                                          const TZQPostedValues&) { return v != "admin"; });
  s.name->ValidateOptions()->GetRules()->Add()->SetCustomRule("notAdmin");
  hosttest::TFields fields = kGood;
  fields[0].second = "admin";
  fields[6].second = "12abc";  // the number input cannot read it
  host.Callback("SEND.DoOnAsyncClick", fields);
  EXPECT_FALSE(s.last.Valid);
  EXPECT_EQ(s.last.Messages["NAME"], std::vector<std::string>{"Not that name."});
  ASSERT_EQ(s.last.Messages["AMOUNT"].size(), 1u);
  EXPECT_EQ(s.last.Messages["AMOUNT"].front(), s.amount->ErrorMessage());
  EXPECT_FALSE(s.amount->GetValue().has_value());
  // The method reaches the page before the rules that name it.
  auto r = host.Get("/");
  const std::string page = r.Body();
  const auto method = page.find(".validator.addMethod(\"notAdmin\"");
  ASSERT_NE(method, std::string::npos);
  EXPECT_LT(method, page.find("ZQInputs.validate(\"NAME_INPUT\""));
}

}  // namespace
}  // namespace zq
