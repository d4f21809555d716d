#include "controls/inputcheck.h"

#include <memory>

#include "controls/inputs.h"
#include "foundation/component.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "host/application.h"
#include "host/controls.h"

namespace zq {

namespace {

std::vector<TIWZQCustomInput*> InputsOf(TIWAppForm* AForm) {
  std::vector<TIWZQCustomInput*> r;
  if (!AForm) return r;
  for (TIWBaseHTML40Component* c : AForm->AllComponents())
    if (auto* in = dynamic_cast<TIWZQCustomInput*>(c)) r.push_back(in);
  return r;
}

}  // namespace

TZQPostedValues ZQInputValues(TIWAppForm* AForm) {
  TZQPostedValues values;
  for (TIWZQCustomInput* in : InputsOf(AForm)) {
    const std::string text = in->ValidationText();
    values[in->GetValidateInputName()] = text;
    values[in->InputID()] = text;
  }
  return values;
}

TZQValidationResult ZQCheckInputs(TIWAppForm* AForm) {
  TZQValidationResult result;
  const TZQPostedValues values = ZQInputValues(AForm);
  for (TIWZQCustomInput* in : InputsOf(AForm)) {
    std::vector<std::string> messages;
    in->SetRuleMessages({});  // IsValid() now says whether the value was read
    // A control the browser cannot change (disabled) keeps the server's value.
    if (in->ValidationEnabled() && in->GetEditable() && in->IsValid())
      messages = ZQValidateInput(in->GetValidateOptions(), in->ValidationText(), values);
    in->SetRuleMessages(messages);
    if (!in->IsValid()) {
      if (messages.empty()) messages.push_back(in->ErrorMessage());  // not read: its reason
      result.Valid = false;
      result.Messages[in->GetValidateInputName()] = std::move(messages);
    }
  }
  return result;
}

std::string ZQShowInputMessagesScript(TIWAppForm* AForm, const TZQValidationResult& AResult) {
  std::string anchor, errors, passed;
  for (TIWZQCustomInput* in : InputsOf(AForm)) {
    if (!in->ValidationEnabled()) continue;
    if (anchor.empty()) anchor = in->InputID();
    const std::string name = in->GetValidateInputName();
    auto it = AResult.Messages.find(name);
    if (it == AResult.Messages.end()) {
      passed += (passed.empty() ? "" : ",") + ZQJsEscape(name);
    } else {
      // The plug-in shows one message per field: the first broken rule's.
      errors +=
          (errors.empty() ? "" : ",") + ZQJsEscape(name) + ":" + ZQJsEscape(it->second.front());
    }
  }
  if (anchor.empty()) return {};
  return Format("ZQInputs.showErrors(%s,{%s},[%s]);", ZQJsEscape(anchor), errors, passed);
}

std::function<void(TObject*)> ZQValidatedHandler(
    TIWAppForm* AForm, std::function<void(const TZQValidationResult&)> AHandler) {
  // The form through a link: a handler kept after its form was freed checks
  // nothing rather than a freed form.
  auto form = std::make_shared<TComponentRef<TIWAppForm>>();
  form->Set(AForm);
  return [form, AHandler = std::move(AHandler)](TObject*) {
    TIWAppForm* f = form->Get();
    TZQValidationResult r = ZQCheckInputs(f);
    if (f) {
      TIWApplication* app = f->WebApplication();
      if (app && app->IsCallBack())
        app->CallBackResponse().AddJavaScriptToExecute(ZQShowInputMessagesScript(f, r));
    }
    if (AHandler) AHandler(r);
  };
}

}  // namespace zq
