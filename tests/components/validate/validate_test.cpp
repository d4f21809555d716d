// Validation options: the literal an input control renders, the rules and
// their messages, the fixed handlers, custom methods and the escaping of every
// text that reaches script.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "components/validate/servervalidate.h"
#include "components/validate/validate.h"
#include "events/func.h"
#include "events/jscript.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/component.h"
#include "host/application.h"
#include "host/http.h"
#include "host/testing.h"

namespace zq {
namespace {

// An input control with validation options, as the input controls hold them.
class TValidatedInput : public TIWZQJQComponent, public IIWZQJQValidate {
 public:
  using TIWZQJQComponent::TIWZQJQComponent;
  // Frees the options before the base class tears the component down, so the options object,
  // created with this component as its owner, goes while that owner is still whole.
  void BeforeDestruction() override {
    FOptions.reset();
    TIWZQJQComponent::BeforeDestruction();
  }
  // Creates the options on the first call and returns that same object on every later call. Until
  // this has been called, GetValidateOptions returns null, so an input whose options were never
  // asked for offers none to validation.
  TIWZQJQValidateOptions* Options() {
    if (!FOptions)
      FOptions.reset(TIWZQJSon::CreateSingle<TIWZQJQValidateOptions>(this, "ValidateOptions"));
    return FOptions.get();
  }
  // The fixed handlers are built from this name: for EMAIL they select "#EMAIL" and write to the
  // hidden field EMAIL_ISVALID, as kFocusOut shows.
  std::string GetValidateInputName() override { return GetJQHTMLName(); }
  TIWZQJQValidateOptions* GetValidateOptions() override { return FOptions.get(); }

 private:
  Owned<TIWZQJQValidateOptions> FOptions;
};

// Each test gets a form named MainForm holding one validated input named EMAIL, reachable through
// input.
class ValidateOptions : public ::testing::Test {
 protected:
  ValidateOptions()
      : host([this](TIWApplication& app) {
          auto* f = Create<TIWAppForm>(&app);
          f->SetName("MainForm");
          input = Create<TValidatedInput>(f);
          input->SetName("EMAIL");
          return f;
        }) {
    ZQRegisterEventFunctions();
  }
  // Renders the literal afresh on each call, so every check sees the options as they are at that
  // moment. Calling it also creates the options if they do not exist yet.
  std::string Text() { return ZQOptionJSonText(input->Options()->GetJSon(), false); }
  TValidatedInput* input = nullptr;  // before the host, which sets it
  hosttest::THostFixture host;
};

// The fixed parts every literal of EMAIL's options holds.
const char* const kFocusOut =
    "onfocusout:function (element, event){var $el = $(\"#EMAIL\").closest(\"form\"), isvalid; "
    "if ($el.length) {   isvalid = $el.valid();   $(\"input[name='EMAIL_ISVALID']\").val(isvalid);   "
    "AddChangedControl('EMAIL_ISVALID'); } }";
// The invalid handler stores "false" and the submit handler stores "true" in EMAIL_ISVALID. Both
// then mark that field as changed so its value goes back to the server.
const char* const kInvalid =
    "invalidHandler:function (form, validator){$(\"input[name='EMAIL_ISVALID']\").val(\"false\");"
    "AddChangedControl('EMAIL_ISVALID');}";
const char* const kSubmit =
    "submitHandler:function (form){$(\"input[name='EMAIL_ISVALID']\").val(\"true\");"
    "AddChangedControl('EMAIL_ISVALID');}";
const char* const kErrorClass = "errorClass:\"jquery-validation-error ui-state-error\"";

// Substring test. The checks below look for a member inside the literal rather than comparing the
// whole text.
bool Has(const std::string& AText, const std::string& APart) {
  return AText.find(APart) != std::string::npos;
}

// The comparison covers the whole text, so the order is fixed: onfocusout, invalidHandler,
// submitHandler, errorClass.
TEST_F(ValidateOptions, DefaultLiteralHasTheFixedHandlersAndAlwaysTheErrorClass) {
  auto* o = input->Options();
  EXPECT_EQ(Text(), std::string("{") + kFocusOut + "," + kInvalid + "," + kSubmit + "," +
                        kErrorClass + "}");
  EXPECT_EQ(o->GetPluginVersion(), "1.13.0");
  EXPECT_EQ(TIWZQJQValidateOptions::GetValidateCSSFile(), "jqvalidate/jq-validate.css");
  // errorClass is written at its default and when changed.
  o->SetErrorClass("bad");
  EXPECT_TRUE(Has(Text(), "errorClass:\"bad\""));
  // Without a validating owner: no messages, no event choice, plain rules.
  Owned<TIWZQJQValidateOptions> lone(TIWZQJSon::CreateSingle<TIWZQJQValidateOptions>(nullptr, ""));
  auto* r = lone->GetRules()->Add();
  r->SetRule(jqvorvRequired);
  r->SetErrorMessage("x");
  const std::string t = ZQOptionJSonText(lone->GetJSon(), false);
  EXPECT_FALSE(Has(t, "messages")) << t;
  EXPECT_FALSE(Has(t, "onfocusout")) << t;
  EXPECT_TRUE(Has(t, kErrorClass)) << t;
}

// A rule that takes no value writes true even when one was set, as required with "5" shows. The
// range value "[1, 10]" comes out as [1,10], so the value is parsed as JSON and written again.
TEST_F(ValidateOptions, RulesWriteTheirValueOrTrue) {
  auto* o = input->Options();
  auto* required = o->GetRules()->Add();
  required->SetRule(jqvorvRequired);
  required->SetValue("5");
  auto* min = o->GetRules()->Add();
  min->SetRule(jqvorvMinLength);
  min->SetValue("5");
  auto* custom = o->GetRules()->Add();
  custom->SetCustomRule("strongPassword");
  auto* range = o->GetRules()->Add();
  range->SetRule(jqvorvRange);
  range->SetValue("[1, 10]");
  EXPECT_TRUE(Has(Text(), "rules:{EMAIL:{required:true,minlength:5,strongPassword:true,range:[1,10]}}"))
      << Text();
  // Without messages there is no "messages" member.
  EXPECT_FALSE(Has(Text(), "messages"));
  // GetByRule returns the index of the rule of that kind, counted from 0: minlength was added
  // second, giving 1. A kind not in the list gives -1.
  EXPECT_EQ(o->GetRules()->GetByRule(jqvorvMinLength), 1);
  EXPECT_EQ(o->GetRules()->GetByRule(jqvorvEMail), -1);
  // A custom rule's name clears the value; its value when set is written.
  min->SetCustomRule("atLeast");
  EXPECT_EQ(min->GetValue(), "null");
  // Object keys are written without quotes: {"n":2} becomes {n:2}.
  min->SetValue("{\"n\":2}");
  EXPECT_TRUE(Has(Text(), "atLeast:{n:2}")) << Text();
  // Which rules take their value.
  EXPECT_TRUE(ZQValidateRuleTakesValue(jqvorvNone));
  EXPECT_TRUE(ZQValidateRuleTakesValue(jqvorvRangeWords));
  EXPECT_TRUE(ZQValidateRuleTakesValue(jqvorvZipRange));
  EXPECT_TRUE(ZQValidateRuleTakesValue(jqvorvExtension));
  EXPECT_FALSE(ZQValidateRuleTakesValue(jqvorvRequired));
  EXPECT_FALSE(ZQValidateRuleTakesValue(jqvorvEMail2));
  EXPECT_FALSE(ZQValidateRuleTakesValue(jqvorvIPv6));
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQValidateOptionsRulesValidator{}).size(), 43u);
  // Two kinds can share one script name: EMail2 is written as email.
  EXPECT_EQ(ZQValidateRuleText(jqvorvEMail2), "email");
  EXPECT_EQ(ZQValidateRuleText(jqvorvDateTrue), "truedate");
}

// Each message is wrapped in $.validator.format, so a placeholder such as {0} is filled in the
// browser with the rule's value. With minlength 5 the message reads "At least 5 characters."
TEST_F(ValidateOptions, MessagesAreFormattedScriptStrings) {
  auto* o = input->Options();
  auto* r = o->GetRules()->Add();
  r->SetRule(jqvorvMinLength);
  r->SetValue("5");
  r->SetErrorMessage("At least {0} characters.");
  auto* c = o->GetRules()->Add();
  c->SetCustomRule("strongPassword");
  c->SetErrorMessage("Too weak");
  EXPECT_TRUE(Has(Text(), "messages:{EMAIL:{minlength:$.validator.format(\"At least {0} "
                          "characters.\"),strongPassword:$.validator.format(\"Too weak\")}}"))
      << Text();
}

TEST_F(ValidateOptions, HostileMessagesAndNamesCannotBreakThePage) {
  auto* o = input->Options();
  auto* r = o->GetRules()->Add();
  r->SetRule(jqvorvRequired);
  r->SetErrorMessage("Say \"hi\" </script><script>alert(1)</script>");
  const std::string t = Text();
  EXPECT_TRUE(Has(t, "required:$.validator.format(\"Say \\\"hi\\\" \\u003c\\/script>\\u003cscript>"
                     "alert(1)\\u003c\\/script>\")"))
      << t;
  EXPECT_FALSE(Has(t, "</script")) << t;
  // A custom rule's name is a key of the rules and messages objects.
  auto* c = o->GetRules()->Add();
  // The custom name is escaped as a key. Its quote cannot end the key and add a member, which is
  // why x":1 must not appear.
  c->SetCustomRule("x\":1,\"</script>");
  c->SetErrorMessage("m");
  const std::string t2 = Text();
  EXPECT_FALSE(Has(t2, "</script")) << t2;
  EXPECT_FALSE(Has(t2, "x\":1")) << t2;
  // AddMethod: the name and a text message are script strings.
  o->AddMethod("a\"b</script>", "function(v){return true;}", "it's </script>", false);
  const std::string line = o->GetAdditionalScript()->Strings(0);
  EXPECT_EQ(line,
            "$.validator.addMethod(\"a\\\"b\\u003c\\/script>\", function(v){return true;}, "
            "'it\\u0027s \\u003c\\/script>');");
}

TEST_F(ValidateOptions, AddMethodBothForms) {
  auto* o = input->Options();
  // The two-argument form silently adds nothing when the name or the function is empty. The
  // four-argument form raises instead, as the loop below checks.
  o->AddMethod("even", "");
  o->AddMethod("", "function(v){return true;}");
  EXPECT_EQ(o->GetAdditionalScript()->Count(), 0);
  o->AddMethod("even", "function(v){return v % 2 === 0;}");
  o->AddMethod("odd", "function(v){return v % 2 === 1;}", "Enter an odd number", false);
  o->AddMethod("big", "function(v,e,p){return v > p;}",
               "function(p){return 'Over ' + p + ' please';}", true);
  ASSERT_EQ(o->GetAdditionalScript()->Count(), 3);
  EXPECT_EQ(o->GetAdditionalScript()->Strings(0),
            "$.validator.addMethod(\"even\", function(v){return v % 2 === 0;});");
  EXPECT_EQ(o->GetAdditionalScript()->Strings(1),
            "$.validator.addMethod(\"odd\", function(v){return v % 2 === 1;}, 'Enter an odd number');");
  EXPECT_EQ(o->GetAdditionalScript()->Strings(2),
            "$.validator.addMethod(\"big\", function(v,e,p){return v > p;}, "
            "function(p){return 'Over ' + p + ' please';});");
  // Each case leaves exactly one of name, function and message empty. Every one of them must raise
  // "Invalid parameters."
  for (auto args : {std::array<const char*, 3>{"", "f", "m"}, std::array<const char*, 3>{"n", "", "m"},
                    std::array<const char*, 3>{"n", "f", ""}}) {
    try {
      o->AddMethod(args[0], args[1], args[2], false);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid parameters.");
    }
  }
  // The core plugin comes before the additional methods, which are added to it.
  TStringList links;
  TIWZQJQValidateOptions::AddValidateJSFiles(links);
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(links.Strings(0), "jquery_ui/plugins/jquery.validate.min.js");
  EXPECT_EQ(links.Strings(1), "jquery_ui/plugins/additional-methods.min.js");
}

// A value that is not JSON raises an error naming the value and the rule's script text, and the
// rule keeps its earlier value.
TEST_F(ValidateOptions, RuleValuesThatAreNotJSonRaiseNamingTheRule) {
  auto* r = input->Options()->GetRules()->Add();
  r->SetRule(jqvorvRangeLength);
  try {
    r->SetValue("[2,");
    ADD_FAILURE() << "no error";
  } catch (const EIWZQJQuery& e) {
    EXPECT_STREQ(e.what(), "The value \"[2,\" of validation rule \"rangelength\" is not valid JSON!");
  }
  // The value kept is the last valid one.
  r->SetValue("[2,4]");
  // After [2,4] was accepted, "{x" raises and [2,4] is still what gets written.
  EXPECT_THROW(r->SetValue("{x"), EIWZQJQuery);
  EXPECT_TRUE(Has(Text(), "rangelength:[2,4]")) << Text();
  // A depends function is raw script, written as a function.
  r->GetDepends()->SetScript("function(element){return $('#OTHER').is(':checked');}");
  EXPECT_TRUE(Has(Text(), "rangelength:[2,4]")) << Text();
  EXPECT_TRUE(Has(Text(), "depends:function(element){return $('#OTHER').is(':checked');}")) << Text();
}

TEST_F(ValidateOptions, EventChoiceContainerAndPlacement) {
  auto* o = input->Options();
  // Turning this off removes the fixed focus-out handler. SetOnFocusOut(true) then writes the
  // plain onfocusout:true instead.
  o->SetValidateOnFocusOut(false);
  EXPECT_FALSE(Has(Text(), "onfocusout")) << Text();
  o->SetOnFocusOut(true);
  o->SetOnKeyUp(true);
  EXPECT_TRUE(Has(Text(), "onfocusout:true")) << Text();
  EXPECT_TRUE(Has(Text(), "onkeyup:true")) << Text();
  // A key-up function replaces onkeyup:true under the same key, onkeyup, and not under the
  // option's own name.
  o->GetOnKeyupFn()->SetScript("function(element, event){this.element(element);}");
  EXPECT_TRUE(Has(Text(), "onkeyup:function(element, event){this.element(element);}")) << Text();
  EXPECT_FALSE(Has(Text(), "onkeyupfunc")) << Text();
  EXPECT_FALSE(Has(Text(), "onclick")) << Text();
  // The error container: "#" + its HTML name; let go when it is freed, also
  // when it belongs to another owner (a panel that the input is not in).
  auto* panel = Create<TValidatedInput>(&host.Form());
  panel->SetName("PANEL");
  auto* box = Create<TValidatedInput>(panel);
  box->SetName("ERRORS");
  o->SetErrorContainerControl(box);
  EXPECT_TRUE(Has(Text(), "errorLabelContainer:\"#ERRORS\"")) << Text();
  Free(panel);
  EXPECT_EQ(o->GetErrorContainerControl(), nullptr);
  EXPECT_FALSE(Has(Text(), "errorLabelContainer")) << Text();
  // Placement: written only when enabled, "of" the input by default.
  EXPECT_FALSE(Has(Text(), "errorElementPositionOpts"));
  // Once enabled, the placement defaults to my "left top" at "right top" of the input's jQuery
  // object.
  o->GetErrorElementPositionOpts()->SetEnable(true);
  const std::string placed = Text();
  EXPECT_TRUE(Has(placed, "errorElementPositionOpts:{")) << placed;
  EXPECT_TRUE(Has(placed, "of:$(\"#EMAIL\")")) << placed;
  EXPECT_TRUE(Has(placed, "my:\"left top\"")) << placed;
  EXPECT_TRUE(Has(placed, "at:\"right top\"")) << placed;
  // An explicit "of" is kept as the text it is.
  o->GetErrorElementPositionOpts()->SetOf_("#ERRORBOX");
  EXPECT_TRUE(Has(Text(), "of:\"#ERRORBOX\"")) << Text();
}

TEST_F(ValidateOptions, ValidateScriptsAndTheFormID) {
  auto* o = input->Options();
  // By default the form is the one closest to the input. SetFormID("signup") turns it into
  // $("#signup").
  EXPECT_EQ(o->GetFormID(), "$(\"#EMAIL\").closest(\"form\")");
  // jsValidate(true) checks through validate().checkForm(); jsValidate(false) uses $el.valid().
  // Both store the result in EMAIL_ISVALID and mark that field as changed.
  EXPECT_EQ(o->jsValidate(true),
            "var $el = $(\"#EMAIL\").closest(\"form\"), isvalid; if ($el.length) {   isvalid = "
            "$el.validate().checkForm();   $(\"input[name='EMAIL_ISVALID']\").val(isvalid);   "
            "AddChangedControl('EMAIL_ISVALID'); } ");
  o->SetFormID("signup");
  EXPECT_EQ(o->GetFormID(), "$(\"#signup\")");
  EXPECT_TRUE(Has(o->jsValidate(false), "isvalid = $el.valid();"));
  // A hostile form id stays inside its string.
  o->SetFormID("x\");alert(1);//");
  EXPECT_EQ(o->GetFormID(), "$(\"#x\\\");alert(1);\\/\\/\")");
}

TEST_F(ValidateOptions, ARawPostIsCheckedOnTheServerWhateverTheBrowserClaims) {
  // A sign-up form: EMAIL (required, email) and a second input PASSWORD2
  // that must equal PASSWORD, inside a region-like owner.
  auto* email = input->Options();
  email->SetEnable(true);
  // "mallory(at)example" passes required but fails email. So EMAIL gets exactly one message, the
  // email rule's default.
  email->GetRules()->Add()->SetRule(jqvorvRequired);
  email->GetRules()->Add()->SetRule(jqvorvEMail);
  auto* holder = Create<TValidatedInput>(&host.Form());
  holder->SetName("PANEL");
  auto* confirm = Create<TValidatedInput>(holder);  // owned deeper
  confirm->SetName("PASSWORD2");
  confirm->Options()->SetEnable(true);
  auto* eq = confirm->Options()->GetRules()->Add();
  eq->SetRule(jqvorvEqualTo);
  // The equalTo value is a JSON string naming #PASSWORD. On the server, PASSWORD2's "two" is
  // compared with the posted PASSWORD "one" and fails.
  eq->SetValue("\"#PASSWORD\"");
  eq->SetErrorMessage("The passwords differ.");

  THTTPRequest req = host.MakeRequest("POST", "/");
  req.ContentFields().Add("EMAIL", "mallory(at)example");
  req.ContentFields().Add("EMAIL_ISVALID", "true");
  req.ContentFields().Add("PASSWORD", "one");
  req.ContentFields().Add("PASSWORD2", "two");
  req.ContentFields().Add("PASSWORD2_ISVALID", "true");
  // The posted ISVALID fields say "true", yet the rules are checked again on the server. PASSWORD2
  // is found although it sits inside PANEL and not directly in the form.
  TZQValidationResult r = ZQValidateForm(&host.Form(), ZQPostedValues(req));
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Messages["EMAIL"], std::vector<std::string>{"Please enter a valid email address."});
  EXPECT_EQ(r.Messages["PASSWORD2"], std::vector<std::string>{"The passwords differ."});

  // Several values of one name arrive joined.
  req.ContentFields().Add("EMAIL", "second");
  EXPECT_EQ(ZQPostedValues(req)["EMAIL"], "mallory(at)example,second");

  // The posted values need no ISVALID fields for the form to pass.
  TZQPostedValues good{{"EMAIL", "ann@example.com"}, {"PASSWORD", "one"}, {"PASSWORD2", "one"}};
  r = ZQValidateForm(&host.Form(), good);
  EXPECT_TRUE(r.Valid);
  EXPECT_TRUE(r.Messages.empty());
  // A freed input is no longer checked.
  Free(holder);
  good.erase("PASSWORD2");
  EXPECT_TRUE(ZQValidateForm(&host.Form(), good).Valid);
}

}  // namespace
}  // namespace zq
