// Validation options: the rules of a form input for the jQuery validation
// plug-in, their messages, when validation runs (submit, focus out, key up,
// click), how errors are shown and placed, and the "_ISVALID" hidden input
// through which the server learns what the browser found.
//
// The option object belongs to an input control. That control implements
// IIWZQJQValidate (the name of the validated input, the key under "rules"
// and "messages"), renders the validate call with GetJSon() as its options
// and the lines of GetAdditionalScript() before it, and links
// AddValidateJSFiles and GetValidateCSSFile.
//
//   auto* v = edit->GetValidateOptions();              // an input control's
//   auto* r = v->GetRules()->Add();
//   r->SetRule(jqvorvMinLength);
//   r->SetValue("5");                                  // JSON text
//   r->SetErrorMessage("At least {0} characters.");
//   // -> {..., rules:{EDIT1:{minlength:5}},
//   //     messages:{EDIT1:{minlength:$.validator.format("At least {0} characters.")}}}
//
// Texts written into script are escaped as script strings (messages, custom
// rule and method names); a method's message is raw script only when the
// caller says it is a function. A rule value that is not JSON raises
// EIWZQJQuery naming the rule. The browser's verdict is only a hint: the
// server checks the posted values itself (components/validate/servervalidate.h).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "foundation/component.h"
#include "foundation/properties.h"
#include "jqueryui/interaction.h"
#include "jqueryui/optionset.h"
#include "options/jsonlist.h"
#include "options/optionrows.h"

namespace zq {

class TIWZQJScript;
class TStringList;
class TIWZQJQValidateOptions;

// The control that owns validation options implements this.
class IIWZQJQValidate {
 public:
  virtual ~IIWZQJQValidate() = default;
  // The name of the validated input (its name attribute).
  virtual std::string GetValidateInputName() = 0;
  // Its validation options, for the server-side check (ZQValidateForm).
  virtual TIWZQJQValidateOptions* GetValidateOptions() { return nullptr; }
};

// Posted values by input name.
using TZQPostedValues = std::map<std::string, std::string>;

// The C++ check of a custom method: the value (never empty), the rule's
// parameter (a null node when it has none) and all posted values.
using TZQServerCheck = std::function<bool(const std::string& AValue, const ISuperObject& AParam,
                                          const TZQPostedValues& AValues)>;

#define ZQ_VALIDATE_RULE_VALUES(X)                                                           \
  X(jqvorvNone, "")                                                                          \
  X(jqvorvRequired, "required")                                                              \
  X(jqvorvMinLength, "minlength")                                                            \
  X(jqvorvMaxLength, "maxlength")                                                            \
  X(jqvorvRangeLength, "rangelength")                                                        \
  X(jqvorvMin, "min")                                                                        \
  X(jqvorvMax, "max")                                                                        \
  X(jqvorvRange, "range")                                                                    \
  X(jqvorvEMail, "email")                                                                    \
  X(jqvorvUrl, "url")                                                                        \
  X(jqvorvDate, "date")                                                                      \
  X(jqvorvDateISO, "dateISO")                                                                \
  X(jqvorvNumber, "number")                                                                  \
  X(jqvorvDigits, "digits")                                                                  \
  X(jqvorvCreditCard, "creditcard")                                                          \
  X(jqvorvAccept, "accept")                                                                  \
  X(jqvorvEqualTo, "equalTo")                                                                \
  X(jqvorvMaxWords, "maxWords")                                                              \
  X(jqvorvMinWords, "minWords")                                                              \
  X(jqvorvRangeWords, "rangeWords")                                                          \
  X(jqvorvLettersWithBasicPunc, "letterswithbasicpunc")                                      \
  X(jqvorvAlphaNumeric, "alphanumeric")                                                      \
  X(jqvorvLettersOnly, "lettersonly")                                                        \
  X(jqvorvNoWhiteSpace, "nowhitespace")                                                      \
  X(jqvorvZipRange, "ziprange")                                                              \
  X(jqvorvInteger, "integer")                                                                \
  X(jqvorvVinUS, "vinUS")                                                                    \
  X(jqvorvTime, "time")                                                                      \
  X(jqvorvTime12h, "time12h")                                                                \
  X(jqvorvPhoneUS, "phoneUS")                                                                \
  X(jqvorvPhoneUK, "phoneUK")                                                                \
  X(jqvorvMobileUK, "mobileUK")                                                              \
  X(jqvorvStrippedMinLength, "strippedminlength")                                            \
  X(jqvorvEMail2, "email")                                                                   \
  X(jqvorvUrl2, "url2")                                                                      \
  X(jqvorvCreditCardTypes, "creditcardtypes")                                                \
  X(jqvorvIPv4, "ipv4")                                                                      \
  X(jqvorvIPv6, "ipv6")                                                                      \
  X(jqvorvPattern, "pattern")                                                                \
  X(jqvorvIBAN, "iban")                                                                      \
  X(jqvorvDateTrue, "truedate")                                                              \
  X(jqvorvCurrency, "currency")                                                              \
  X(jqvorvExtension, "extension")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQValidateOptionsRulesValidator, ZQ_VALIDATE_RULE_VALUES)

// The rule's text ("minlength"; "" for jqvorvNone).
const std::string& ZQValidateRuleText(TIWZQJQValidateOptionsRulesValidator ARule);
// Whether the rule is written with its Value (else with true).
bool ZQValidateRuleTakesValue(TIWZQJQValidateOptionsRulesValidator ARule);

#define ZQ_VALIDATE_RULE_ROWS(X)                                          \
  X(Custom, Value, "value", JSon, "null", kZQServerOnly)                  \
  X(Func, Depends, "depends", "element")                                  \
  X(Enum, Rule, "rule", TIWZQJQValidateOptionsRulesValidator, jqvorvNone, \
    kZQServerOnly)                                                        \
  X(String, ErrorMessage, "errorMessage", "", kZQServerOnly)              \
  X(Custom, CustomRule, "customrule", String, "", kZQServerOnly)

// One rule of the input: a validator (or a custom method's name) with its
// parameter, an optional "depends" condition and its error message.
class TIWZQJQValidateOptionsRule : public TIWZQJQOptionSet {
  ZQ_OPTIONS(TIWZQJQValidateOptionsRule, TIWZQJQOptionSet, ZQ_VALIDATE_RULE_ROWS)
  using TIWZQJQOptionSet::TIWZQJQOptionSet;

  // The parameter as JSON text ("5", "[2,8]", "\"#password\""). A text that
  // is not JSON raises EIWZQJQuery naming the rule.
  std::string GetValue() { return GetJSonValue(kValue); }
  void SetValue(const std::string& AValue);
  std::string GetCustomRule() { return GetStringValue(kCustomRule); }
  // A non-empty name also resets Value.
  void SetCustomRule(const std::string& AValue);

  // The key this rule writes: CustomRule, else the rule's text.
  std::string GetRuleKey();
  // The validation options the rule belongs to, or none.
  TIWZQJQValidateOptions* GetValidateOptions();

  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
};

// The rules of the input, written as one object (the items merged) under the
// input's name.
class TIWZQJQValidateOptionsRules : public TIWZQJSonList {
  ZQ_CLASS(TIWZQJQValidateOptionsRules, TIWZQJSonList)
  TIWZQJQValidateOptionsRules();
  TIWZQJQValidateOptionsRule* Add() {
    return static_cast<TIWZQJQValidateOptionsRule*>(TIWZQJSonList::Add());
  }
  TIWZQJQValidateOptionsRule* Insert(int AIndex) {
    return static_cast<TIWZQJQValidateOptionsRule*>(TIWZQJSonList::Insert(AIndex));
  }
  TIWZQJQValidateOptionsRule* Items(int AIndex) const {
    return static_cast<TIWZQJQValidateOptionsRule*>(GetItem(AIndex));
  }
  // The index of the first item of that rule, -1 when none.
  int GetByRule(TIWZQJQValidateOptionsRulesValidator ARule) const;
  TIWZQJQValidateOptions* GetValidateOptions() const;
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
};

#define ZQ_VALIDATE_OPTIONS_ROWS(X)                                                             \
  X(Boolean, Debug, "debug", false)                                                             \
  X(Func, OnSubmitHandler, "submitHandler", "form", kZQFixedScript)                             \
  X(Func, OnInvalidHandler, "invalidHandler", "form, validator", kZQFixedScript)                \
  X(String, Ignore, "ignore", ":hidden")                                                        \
  X(ObjList, Rules, "rules", TIWZQJQValidateOptionsRules)                                       \
  X(JSon, Groups, "groups", "null")                                                             \
  X(Boolean, OnSubmit, "onsubmit", true)                                                        \
  X(Boolean, OnFocusOut, "onfocusout", false)                                                   \
  X(Boolean, OnKeyUp, "onkeyup", false)                                                         \
  X(Boolean, OnClick, "onclick", false)                                                         \
  X(Boolean, FocusInvalid, "focusInvalid", true)                                                \
  X(Boolean, FocusCleanup, "focusCleanup", false)                                               \
  X(String, Meta, "meta", "")                                                                   \
  X(String, ErrorClass, "errorClass", "jquery-validation-error ui-state-error")                  \
  X(String, ValidClass, "validClass", "valid")                                                  \
  X(String, ErrorElement, "errorElement", "label")                                              \
  X(String, Wrapper, "wrapper", "")                                                             \
  X(String, ErrorLabelContainer, "errorLabelContainer", "")                                     \
  X(String, ErrorContainer, "errorContainer", "")                                               \
  X(Func, OnShowErrors, "showErrors", "errorMap, errorList")                                    \
  X(Func, OnErrorPlacement, "errorPlacement", "error, element")                                 \
  X(Func, OnSuccess, "success", "label")                                                        \
  X(Func, OnHighlight, "highlight", "element, errorClass, validClass", kZQFixedScript)          \
  X(Func, OnUnhighlight, "unhighlight", "element, errorClass, validClass", kZQFixedScript)      \
  X(Boolean, IgnoreTitle, "ignoreTitle", false)                                                 \
  X(Func, OnFocusOutFn, "onfocusoutfunc", "element, event", kZQFixedScript)                     \
  X(Func, OnKeyupFn, "onkeyupfunc", "element, event")                                           \
  X(Func, OnClickFn, "onclickfunc", "element, event")                                           \
  X(Func, OnFocusIn, "onfocusin", "element, event")                                             \
  X(Boolean, ValidateOnFocusOut, "validateOnFocusOut", true)                                    \
  X(Obj, ErrorElementPositionOpts, "errorElementPositionOpts", TIWZQJQValidateErrorPosOptions, \
    kZQServerOnly)

class TIWZQJQValidateOptions : public TIWZQJQOptionSet {
  ZQ_OPTIONS(TIWZQJQValidateOptions, TIWZQJQOptionSet, ZQ_VALIDATE_OPTIONS_ROWS)
  using TIWZQJQOptionSet::TIWZQJQOptionSet;
  ~TIWZQJQValidateOptions() override;

  static constexpr const char* kPluginVersion = "1.13.0";
  std::string GetPluginVersion() const { return kPluginVersion; }

  bool GetEnable() const { return FEnable; }
  void SetEnable(bool AValue) { FEnable = AValue; }
  // The control whose element shows the messages ("errorLabelContainer");
  // cleared when that control is freed.
  TComponent* GetErrorContainerControl() const { return FErrorContainerControl.Get(); }
  void SetErrorContainerControl(TComponent* AValue) { FErrorContainerControl.Set(AValue); }
  bool GetIsValid() const { return FIsValid; }
  void SetIsValid(bool AValue) { FIsValid = AValue; }
  // The id of the form element to validate; empty: the form around the control.
  const std::string& GetFormIDValue() const { return FFormID; }
  void SetFormID(const std::string& AValue) { FFormID = AValue; }

  // The owning control's validation interface, or none.
  IIWZQJQValidate* GetValidateIntf();
  // The owning control's jQuery name (empty without a control).
  std::string GetJQName();
  // The name of the hidden input that holds the browser's verdict.
  std::string GetIsValidInputName() { return GetJQName() + "_ISVALID"; }

  // The form element as a jQuery expression.
  std::string GetFormID();
  // Validates the form and puts the verdict into the "_ISVALID" input;
  // silently: without showing messages.
  std::string ValFormAndUpdateHiddenInput(bool ASilent);
  std::string jsValidate(bool ASilently) { return ValFormAndUpdateHiddenInput(ASilently); }
  // Sends jsValidate through the control (check and raise).
  void Validate(bool ASilently);

  // Custom methods: lines of GetAdditionalScript(). The first form does
  // nothing when a text is empty; the second raises "Invalid parameters.".
  // The message is a script string unless AErrorMsgFunc says it is a
  // function's script.
  void AddMethod(const std::string& AMethodName, const std::string& AFuncJS);
  void AddMethod(const std::string& AMethodName, const std::string& AFuncJS,
                 const std::string& AErrorMsg, bool AErrorMsgFunc);
  TIWZQJScript* GetAdditionalScript();
  // The same, with the method's C++ check for the server (ZQValidateInput);
  // AErrorMsg is also the server's message ($.validator.format text).
  void AddMethod(const std::string& AMethodName, const std::string& AFuncJS,
                 const std::string& AErrorMsg, bool AErrorMsgFunc, TZQServerCheck ACheck);
  struct TServerMethod {
    TZQServerCheck Check;
    std::string Message;
  };
  // The C++ check of a custom method, or none.
  const TServerMethod* FindServerMethod(const std::string& AName) const;

  // The plug-in and its additional methods (Part of the links of the control).
  static void AddValidateJSFiles(TStringList& ALinks);
  static std::string GetValidateCSSFile() { return "jqvalidate/jq-validate.css"; }

  ISuperObject GetJSon() override;
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
  // The script "onfocusoutfunc" starts with while ValidateOnFocusOut.
  virtual std::string GetFixedScriptOnFocusout();

 private:
  // "onkeyup"/"onclick"/"onfocusout": the function's script when it has one,
  // else the boolean when it is stored.
  void PutEventChoice(const ISuperObject& AResult, const char* AName, int AFuncIndex,
                      int ABoolIndex);
  std::string HandlerScript(const char* AValue);

  bool FEnable = false;
  TComponentRef<TComponent> FErrorContainerControl;
  bool FIsValid = false;
  std::string FFormID;
  Owned<TIWZQJScript> FAdditionalScript;
  std::map<std::string, TServerMethod> FServerMethods;
};

}  // namespace zq
