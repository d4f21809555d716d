/*
 * Implements the validation option objects that an input control renders as the plug-in's options
 * and script. A rule writes its key only when the options belong to a control implementing
 * IIWZQJQValidate, and the rules list then wraps the merged rule object under that control's input
 * name. GetJSon adds the per-rule messages, the key-up, click and focus-out choices, the error
 * container and the error placement. AddMethod appends plug-in method lines to the additional
 * script and keeps any C++ check in FServerMethods for the server. GetFixedScript puts script at
 * the start of submitHandler, invalidHandler and onfocusoutfunc so that they write the browser's
 * verdict into the "_ISVALID" input.
 */
#include "components/validate/validate.h"

#include "events/func.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/zqhelpers.h"

namespace zq {

ZQ_IMPLEMENT_OPTIONS(TIWZQJQValidateOptionsRule) {}

ZQ_IMPLEMENT_CLASS(TIWZQJQValidateOptionsRules) {}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQValidateOptions) {
  using T = TIWZQJQValidateOptions;
  c.Prop("Enable", &T::GetEnable, &T::SetEnable);
  // Both are marked not stored; PluginVersion has no setter, so it only reports kPluginVersion.
  c.Prop("ErrorContainerControl", &T::GetErrorContainerControl, &T::SetErrorContainerControl)
      .Stored(false);
  c.Prop("PluginVersion", &T::GetPluginVersion, nullptr).Stored(false);
}

namespace {

// A script string in single quotes: the JSON escapes (so "<" is "\u003c"),
// and "'" as "\u0027".
std::string SingleQuotedScript(const std::string& AText) {
  std::string r = "'";
  for (char ch : ZQJsEscapeUnquoted(AText)) {
    if (ch == '\'')
      r += "\\u0027";
    else
      r += ch;
  }
  return r + "'";
}

// Whether AText is a JSON value (the lenient parser gives no node otherwise;
// "null" is the one text that gives a null node).
bool IsJSonText(const std::string& AText) {
  // Checked first because "null" parses to a null node, which converts to false and would
  // otherwise be rejected.
  if (ZQTrim(AText) == "null") return true;
  return static_cast<bool>(SO(AText));
}

}  // namespace

// ---------------------------------------------------------------- rule texts

const std::string& ZQValidateRuleText(TIWZQJQValidateOptionsRulesValidator ARule) {
  // Indexed by the enum's numeric value, so the text table must follow the enum order; jqvorvEMail
  // and jqvorvEMail2 both give "email".
  return ZqEnumJSonTexts(ARule).at(static_cast<std::size_t>(ARule));
}

bool ZQValidateRuleTakesValue(TIWZQJQValidateOptionsRulesValidator ARule) {
  const int n = static_cast<int>(ARule);
  // The ranges depend on the declaration order: MinLength..Range covers minlength to range,
  // Accept..RangeWords covers accept to rangeWords. jqvorvRequired is not listed, so it is written
  // as required:true.
  return n == jqvorvNone || (n >= jqvorvMinLength && n <= jqvorvRange) ||
         (n >= jqvorvAccept && n <= jqvorvRangeWords) || n == jqvorvZipRange ||
         n == jqvorvStrippedMinLength || n == jqvorvCreditCardTypes ||
         (n >= jqvorvPattern && n <= jqvorvExtension);
}

// ---------------------------------------------------------------- rule

void TIWZQJQValidateOptionsRule::SetValue(const std::string& AValue) {
  // Checked before storing, so a rejected text leaves the old Value in place.
  if (!IsJSonText(AValue)) {
    const std::string key = GetRuleKey();
    throw EIWZQJQuery(Format("The value %s of validation rule \"%s\" is not valid JSON!",
                             ZQJsEscape(AValue), key.empty() ? "(none)" : key));
  }
  SetJSonValue(kValue, AValue);
}

void TIWZQJQValidateOptionsRule::SetCustomRule(const std::string& AValue) {
  SetStringValue(kCustomRule, AValue);
  // Value resets to "null", which GetJSonEx writes for a custom rule as true.
  if (!AValue.empty()) SetJSonValue(kValue, "null");
}

std::string TIWZQJQValidateOptionsRule::GetRuleKey() {
  const std::string custom = GetCustomRule();
  return custom.empty() ? ZQValidateRuleText(GetRule()) : custom;
}

TIWZQJQValidateOptions* TIWZQJQValidateOptionsRule::GetValidateOptions() {
  auto* list = dynamic_cast<TIWZQJQValidateOptionsRules*>(GetCollection());
  return list ? list->GetValidateOptions() : nullptr;
}

ISuperObject TIWZQJQValidateOptionsRule::GetJSonEx(bool AllProps, bool ForceVal,
                                                   TIWZQResponseMemberList* Members,
                                                   bool OnlyCount) {
  ISuperObject r = TIWZQJQOptionSet::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  TIWZQJQValidateOptions* owner = GetValidateOptions();
  // Without an owning control that implements the interface, only the base output is returned and
  // no rule key is written.
  if (!owner || !owner->GetValidateIntf()) return r;
  if (!r) r = SO();
  const std::string custom = GetCustomRule();
  if (custom.empty()) {
    const TIWZQJQValidateOptionsRulesValidator rule = GetRule();
    const std::string& key = ZQValidateRuleText(rule);
    // jqvorvNone without a custom name adds nothing.
    if (key.empty()) return r;
    if (ZQValidateRuleTakesValue(rule)) {
      ISuperObject v = SO(GetValue());
      // Value "5" on minlength gives minlength:5; the default "null" yields no node, so
      // minlength:null is written.
      r->PutO(key, v ? v : TSuperObject::Create(stNull));
    } else {
      r->PutO(key, TSuperObject::Create(true));
    }
  } else {
    const std::string value = GetValue();
    // An empty or "null" value means the method takes no parameter and is written as true; text
    // that fails to parse also falls back to true.
    ISuperObject v = value.empty() || value == "null" ? TSuperObject::Create(true) : SO(value);
    r->PutO(custom, v ? v : TSuperObject::Create(true));
  }
  return r;
}

// ---------------------------------------------------------------- rules

TIWZQJQValidateOptionsRules::TIWZQJQValidateOptionsRules()
    : TIWZQJSonList(TIWZQJQValidateOptionsRule::StaticClass(), 0) {
  SetFlag(kListObjectLayout, true);
}

int TIWZQJQValidateOptionsRules::GetByRule(TIWZQJQValidateOptionsRulesValidator ARule) const {
  // Only the first item with that rule is found; later duplicates are skipped.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetRule() == ARule) return i;
  return -1;
}

TIWZQJQValidateOptions* TIWZQJQValidateOptionsRules::GetValidateOptions() const {
  return dynamic_cast<TIWZQJQValidateOptions*>(FOwner);
}

ISuperObject TIWZQJQValidateOptionsRules::GetJSonEx(bool AllProps, bool ForceVal,
                                                    TIWZQResponseMemberList* Members,
                                                    bool OnlyCount) {
  ISuperObject merged = TIWZQJSonList::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  TIWZQJQValidateOptions* owner = GetValidateOptions();
  IIWZQJQValidate* intf = owner ? owner->GetValidateIntf() : nullptr;
  // Without an interface there is no input name to nest under, so the merged object, or its
  // absence, is returned as is.
  if (!merged || !intf) return merged;
  ISuperObject r = SO();
  // E.g. {"EDIT1":{"minlength":5,"required":true}}.
  r->PutO(intf->GetValidateInputName(), merged);
  return r;
}

// ---------------------------------------------------------------- options

TIWZQJQValidateOptions::~TIWZQJQValidateOptions() = default;

IIWZQJQValidate* TIWZQJQValidateOptions::GetValidateIntf() {
  return dynamic_cast<IIWZQJQValidate*>(GetImplComponent());
}

std::string TIWZQJQValidateOptions::GetJQName() {
  IIWZQJSContainer* c = GetZQJSContainer();
  return c ? c->GetJQHTMLName() : std::string();
}

TIWZQJScript* TIWZQJQValidateOptions::GetAdditionalScript() {
  // Created on first use and owned by these options.
  if (!FAdditionalScript) FAdditionalScript.reset(new TIWZQJScript());
  return FAdditionalScript.get();
}

std::string TIWZQJQValidateOptions::GetFormID() {
  // FormID "f1" selects ZQJQuery("#f1"); when it is empty, the nearest form around the control's
  // element is used.
  if (!FFormID.empty()) return Format("%s(\"#%s\")", ZQJQuery, ZQJsEscapeUnquoted(FFormID));
  return Format("%s(\"#%s\").closest(\"form\")", ZQJQuery, GetJQName());
}

std::string TIWZQJQValidateOptions::ValFormAndUpdateHiddenInput(bool ASilent) {
  const std::string quoted = "'" + GetIsValidInputName() + "'";
  TIWZQJScript s;
  s.AddF("var $el = %s, isvalid;", GetFormID());
  // When no form matches, nothing runs and the hidden input keeps its previous value.
  s.Add("if ($el.length) {");
  // checkForm() evaluates the rules without showing messages; valid() also shows them.
  s.Add(ASilent ? "  isvalid = $el.validate().checkForm();" : "  isvalid = $el.valid();");
  s.AddF("  %s(\"input[name=%s]\").val(isvalid);", ZQJQuery, quoted);
  s.AddF("  AddChangedControl(%s);", quoted);
  s.Add("}");
  return s.GetJoined();
}

void TIWZQJQValidateOptions::Validate(bool ASilently) {
  // Without a container, no script is sent.
  if (IIWZQJSContainer* c = GetZQJSContainer())
    c->AddJavaScriptToResponse(jsValidate(ASilently), true, true);
}

void TIWZQJQValidateOptions::AddMethod(const std::string& AMethodName, const std::string& AFuncJS) {
  // Empty input is ignored here, while the four-argument form raises.
  if (AMethodName.empty() || AFuncJS.empty()) return;
  GetAdditionalScript()->AddF("%s.validator.addMethod(%s, %s);", ZQJQuery, ZQJsEscape(AMethodName),
                              AFuncJS);
}

void TIWZQJQValidateOptions::AddMethod(const std::string& AMethodName, const std::string& AFuncJS,
                                       const std::string& AErrorMsg, bool AErrorMsgFunc) {
  if (AMethodName.empty() || AFuncJS.empty() || AErrorMsg.empty())
    throw Exception("Invalid parameters.");
  // "Too long" becomes 'Too long'; with AErrorMsgFunc the text is inserted unchanged as function
  // script.
  const std::string message = AErrorMsgFunc ? AErrorMsg : SingleQuotedScript(AErrorMsg);
  GetAdditionalScript()->AddF("%s.validator.addMethod(%s, %s, %s);", ZQJQuery,
                              ZQJsEscape(AMethodName), AFuncJS, message);
}

void TIWZQJQValidateOptions::AddMethod(const std::string& AMethodName, const std::string& AFuncJS,
                                       const std::string& AErrorMsg, bool AErrorMsgFunc,
                                       TZQServerCheck ACheck) {
  AddMethod(AMethodName, AFuncJS, AErrorMsg, AErrorMsgFunc);
  // The script line is added first, so invalid parameters raise before a check is stored. A
  // function message leaves the server message empty, and a second call with the same name
  // replaces the check.
  if (ACheck) FServerMethods[AMethodName] = {std::move(ACheck), AErrorMsgFunc ? "" : AErrorMsg};
}

const TIWZQJQValidateOptions::TServerMethod* TIWZQJQValidateOptions::FindServerMethod(
    const std::string& AName) const {
  auto it = FServerMethods.find(AName);
  // Points into the map; entries are not erased here, so the pointer stays usable for later
  // lookups.
  return it == FServerMethods.end() ? nullptr : &it->second;
}

void TIWZQJQValidateOptions::AddValidateJSFiles(TStringList& ALinks) {
  // The plug-in file is added before the file of additional methods.
  ALinks.Add(IWZQJQJSFileValidate());
  ALinks.Add(IWZQJQJSFileValidateEx());
}

bool TIWZQJQValidateOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  if (TIWZQJQOptionSet::GetCustomJq(APropName, AJSon)) return true;
  // Returning true claims these names. GetJSon writes the event choices through PutEventChoice and
  // the container as errorLabelContainer; the rest are not plug-in options.
  static const char* const handled[] = {"Enable",       "PluginVersion", "OnFocusOutFn",
                                        "OnKeyupFn",    "OnClickFn",     "OnFocusOut",
                                        "OnKeyUp",      "OnClick",       "ValidateOnFocusOut",
                                        "ErrorContainerControl"};
  for (const char* h : handled)
    if (APropName == h) return true;
  return false;
}

void TIWZQJQValidateOptions::PutEventChoice(const ISuperObject& AResult, const char* AName,
                                            int AFuncIndex, int ABoolIndex) {
  // The focus-out function is checked even when it is not stored, so script it produces on its own
  // still takes precedence over the boolean.
  if (IsFuncStored(AFuncIndex) || AFuncIndex == kOnFocusOutFn) {
    auto* f = dynamic_cast<TIWZQJSonFunc*>(GetFuncValue(AFuncIndex));
    const std::string script = f ? f->GetScriptToExecute() : std::string();
    if (!script.empty()) {
      AResult->PutO(AName, TSuperObject::Create(script, true));
      return;
    }
  }
  // When neither a script nor a stored boolean is present, the key is omitted and the plug-in's
  // default applies.
  if (IsBooleanStored(ABoolIndex))
    AResult->PutO(AName, TSuperObject::Create(GetBooleanValue(ABoolIndex)));
}

ISuperObject TIWZQJQValidateOptions::GetJSon() {
  ISuperObject r = TIWZQJQOptionSet::GetJSon();
  if (!r) r = SO();
  // Written even when it is the default value.
  r->PutO("errorClass", TSuperObject::Create(GetErrorClass()));
  if (IIWZQJQValidate* intf = GetValidateIntf()) {
    ISuperObject messages = SO();
    bool any = false;
    TIWZQJQValidateOptionsRules* rules = GetRules();
    for (int i = 0; i < rules->Count(); ++i) {
      TIWZQJQValidateOptionsRule* rule = rules->Items(i);
      const std::string message = rule->GetErrorMessage();
      if (message.empty()) continue;
      const std::string key = rule->GetRuleKey();
      if (key.empty()) continue;
      messages->PutO(key, TSuperObject::Create(
                              "$.validator.format(" + ZQJsEscape(message) + ")", true));
      any = true;
    }
    // The messages key is only added when at least one rule has both a message and a key.
    if (any) {
      ISuperObject m = SO();
      m->PutO(intf->GetValidateInputName(), messages);
      r->PutO("messages", m);
    }
    PutEventChoice(r, "onkeyup", kOnKeyupFn, kOnKeyUp);
    PutEventChoice(r, "onclick", kOnClickFn, kOnClick);
    PutEventChoice(r, "onfocusout", kOnFocusOutFn, kOnFocusOut);
    // The container is addressed by the control's HTML name used as an element id.
    if (TComponent* errors = GetErrorContainerControl())
      r->PutO("errorLabelContainer", TSuperObject::Create("#" + ZQGetCtrlHTMLName(errors)));
  }
  TIWZQJQValidateErrorPosOptions* pos = GetErrorElementPositionOpts();
  if (pos->GetEnable()) {
    ISuperObject placement = pos->GetJSon();
    // When no "of" target is set, the placement is anchored to the control's own element.
    if (placement && pos->GetOf_().empty())
      placement->PutO("of", TSuperObject::Create(ZQGetJQuery(GetJQName()), true));
    r->PutO("errorElementPositionOpts", placement);
  }
  return r;
}

std::string TIWZQJQValidateOptions::HandlerScript(const char* AValue) {
  const std::string quoted = "'" + GetIsValidInputName() + "'";
  // The line breaks are added only while JavaScript debugging is on.
  const char* sep = ZQJavascriptDebug() ? "\r\n" : "";
  // HandlerScript("true") for EDIT1 gives ZQJQuery("input[name='EDIT1_ISVALID']").val("true");
  // AddChangedControl('EDIT1_ISVALID');
  return Format("%s(\"input[name=%s]\").val(\"%s\");", ZQJQuery, quoted, AValue) + sep +
         Format("AddChangedControl(%s);", quoted) + sep;
}

std::string TIWZQJQValidateOptions::GetFixedScriptOnFocusout() {
  return ValFormAndUpdateHiddenInput(false);
}

std::string TIWZQJQValidateOptions::GetFixedScript(TObject* AFunc, bool& AFlag) {
  AFlag = true;  // at the start of the function body
  auto* f = dynamic_cast<TIWZQJSonFunc*>(AFunc);
  // Only functions owned by these options that have a member receive fixed script.
  if (!f || !f->Member() || f->GetOwner() != this) return {};
  const std::string& name = f->Member()->Name();
  if (name == "submitHandler") return HandlerScript("true");
  if (name == "invalidHandler") return HandlerScript("false");
  // The focus-out function starts by validating the form with messages shown, and only while
  // ValidateOnFocusOut is on.
  if (name == "onfocusoutfunc" && GetValidateOnFocusOut()) return GetFixedScriptOnFocusout();
  return {};
}

}  // namespace zq
