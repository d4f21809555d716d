// Forms: a sign-up form built from the input controls, with a phone mask, a date picker, a number format, a watermark, a clear button and a popup box of help.
// - name, email, phone (masked), birthday (date input), amount (number input
//   with a decimal format), password and its confirmation, a country select,
//   the terms check box and notes (memo with a watermark and a clear button);
// - every field carries its validation rules (required, lengths, email,
//   phone, date, number and range, the confirmation equal to the password,
//   the terms accepted): the browser's plug-in checks them as the user goes
//   and before "Sign up" sends anything;
// - "Sign up" sends the form by ajax; the server checks the same rules again
//   before its handler (a request that skips the browser's checks changes
//   nothing), shows each field's message beside it, and shows what it
//   received as typed values only when every field is valid;
// - the notes report each change at once (typed change event);
// - "Help" opens a popup box with help text.
#include <cmath>
#include <string>
#include <vector>

#include "controls/inputcheck.h"
#include "controls/inputs.h"
#include "demoform.h"
#include "foundation/format.h"
#include "foundation/paramlist.h"
#include "foundation/stringlist.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/context.h"

namespace zqdemo {

using namespace zq;

namespace {

// A small region the popup box opens from (its click shows the help).
class TFormsHelpButton : public TIWZQJSContainer {
  ZQ_CLASS(TFormsHelpButton, TIWZQJSContainer)
 public:
  using TIWZQJSContainer::TIWZQJSContainer;
  void BeforeDestruction() override {
    popup_.reset();
    TIWZQJSContainer::BeforeDestruction();
  }
  TIWZQJQPopupBoxOptions* Popup() {
    if (!popup_) popup_.reset(TIWZQJSon::CreateSingle<TIWZQJQPopupBoxOptions>(this, "PopupBox"));
    return popup_.get();
  }
  void GetScriptLinks(TStringList& AList) override {
    TIWZQJSContainer::GetScriptLinks(AList);
    std::vector<std::string> links;
    TIWZQJQPopupBoxOptions::AddValidateJSFiles(links);
    for (const auto& l : links) AList.Add(l);
  }
  // The box is set up with the page's init code (the element exists then).
  void RenderScripts(TIWCompContext& AContext) override {
    TIWZQJSContainer::RenderScripts(AContext);
    AContext.AddToInitProc(Format("%s.popupbox(%s);", GetIDJQuery(), Popup()->GetJSonText()));
  }

 private:
  Owned<TIWZQJQPopupBoxOptions> popup_;
};
ZQ_IMPLEMENT_CLASS(TFormsHelpButton) {}

// A label or button that flows in the form's box instead of sitting at a
// position of its own.
template <class T>
T* Flowing(T* c, TIWBaseControl* AParent) {
  c->SetParent(AParent);
  c->StyleRenderOptions.RenderAbsolute = false;
  c->StyleRenderOptions.RenderPosition = false;
  return c;
}

class TFormsPage : public TDemoPage {
 public:
  int Build(TDemoForm& AForm, int ATop) override {
    form_ = &AForm;
    // One column (fields, button, result) that narrows to a phone's width.
    box_ = Create<TIWRegion>(&AForm);
    box_->SetName("FormsBox");
    box_->SetParent(&AForm);
    box_->Css = "zqformbox";
    box_->SetBounds(16, ATop, 420, 1080);
    box_->Flow.Kind = TZQFlowLayout::TKind::Column;
    box_->Flow.Gap = 6;
    box_->Flow.Padding = 8;
    Flowing(DemoLabel(AForm, "LblFormsTitle", "Sign up", 0, 0, 300), box_);

    name_ = Input<TIWZQEdit>("FormName", "Name");
    name_->MaxLength = 60;
    Rule(name_, jqvorvRequired, "", "Please tell us your name.");
    Rule(name_, jqvorvMinLength, "2", "Your name has at least {0} characters.");
    email_ = Input<TIWZQEdit>("FormEmail", "Email");
    email_->MaxLength = 120;
    email_->Placeholder = "you@example.com";
    Rule(email_, jqvorvRequired);
    Rule(email_, jqvorvEMail);
    phone_ = Input<TIWZQEdit>("FormPhone", "Phone");
    phone_->MaskOptions()->SetEnable(true);
    phone_->MaskOptions()->SetMask("(999) 999-9999");
    Rule(phone_, jqvorvPhoneUS);
    birthday_ = Input<TIWZQDateInput>("FormBirthday", "Birthday");
    birthday_->DateFormat = "yyyy-mm-dd";
    birthday_->MinDate = EncodeDate(1900, 1, 1);
    birthday_->MaxDate = EncodeDate(2030, 12, 31);
    Rule(birthday_, jqvorvDate);
    amount_ = Input<TIWZQNumberInput>("FormAmount", "Amount");
    amount_->Min = 0;
    amount_->Max = 10000;
    amount_->Step = "0.01";
    amount_->FormatOptions()->SetEnable(true);
    amount_->FormatOptions()->SetPrecision(2);
    amount_->FormatOptions()->SetAllowNegative(false);
    Rule(amount_, jqvorvNumber);
    Rule(amount_, jqvorvRange, "[1,10000]");
    password_ = Input<TIWZQPassword>("FormPassword", "Password");
    Rule(password_, jqvorvRequired);
    Rule(password_, jqvorvMinLength, "8");
    confirm_ = Input<TIWZQPassword>("FormConfirm", "Confirm password");
    Rule(confirm_, jqvorvRequired);
    Rule(confirm_, jqvorvEqualTo, "\"#" + password_->InputID() + "\"", "The passwords differ.");
    country_ = Input<TIWZQSelect>("FormCountry", "Country");
    country_->Items = {"Argentina", "Canada", "France", "Germany", "Japan", "Kenya", "Norway", "Other"};
    country_->NoSelectionText = "Choose a country";
    Rule(country_, jqvorvRequired, "", "Please choose a country.");
    terms_ = Input<TIWZQCheckBox>("FormTerms", "I accept the terms");
    Rule(terms_, jqvorvRequired, "", "Please accept the terms.");
    notes_ = Input<TIWZQMemo>("FormNotes", "Notes");
    // The browser stops typing at 1000 characters; the rule says 200.
    notes_->MaxLength = 1000;
    Rule(notes_, jqvorvMaxLength, "200");
    notes_->Rows = 4;
    notes_->WatermarkOptions()->Enable = true;
    notes_->WatermarkOptions()->UseNative = false;
    notes_->WatermarkOptions()->Text = "Anything we should know?";
    notes_->ClearButtonOptions()->SetShowButton(true);
    notes_->OnChange([this](const TIWZQChangeEvent<std::string>& e) {
      notesInfo_->SetCaption(Format("Notes changed: %d characters", static_cast<int>(e.Value.size())));
    });
    notesInfo_ = Flowing(DemoLabel(AForm, "LblFormNotesInfo", "Notes not changed yet", 0, 0, 380), box_);
    notesInfo_->Css = "zqformnote";
    // The rules run on the server before SignUp (and the messages are shown
    // beside the fields); in the browser before the click sends anything.
    auto signUp = ZQValidatedHandler(&AForm, [this](const TZQValidationResult& r) { SignUp(r); });
    auto* button = Flowing(DemoButton(AForm, "BtnFormSignUp", "Sign up", 0, 0, 120, [signUp] { signUp(nullptr); }), box_);
    button->ExtraTagParams.emplace_back("data-zq-validate", "1");

    // The help: a "?" that opens a box with text and a close link.
    auto* help = Create<TFormsHelpButton>(&AForm);
    help->SetName("FormHelp");
    help->SetParent(box_);
    help->SetBounds(0, 0, 80, 24);
    help->StyleRenderOptions.RenderAbsolute = false;
    help->StyleRenderOptions.RenderPosition = false;
    help->Css = "zqhelpbutton";
    Flowing(DemoLabel(AForm, "LblFormHelp", "Help ?", 0, 0, 80), help);
    auto* helpBox = Create<TIWZQJSContainer>(&AForm);
    helpBox->SetName("FormHelpText");
    helpBox->SetParent(&AForm);
    helpBox->SetBounds(0, 0, 300, 120);
    Flowing(DemoLabel(AForm, "LblFormHelpText",
                      "Every field is read on the server: a value the control cannot read is refused with its "
                      "reason. The phone takes ten digits; the birthday a date from 1900 to 2030.",
                      0, 0, 280),
            helpBox);
    auto* close = Flowing(DemoLabel(AForm, "LblFormHelpClose", "Close", 0, 0, 60), helpBox);
    close->Css = "closepopbox";
    help->Popup()->SetPopElement(helpBox);
    help->Popup()->SetPopBoxWidth(300);

    result_ = Flowing(DemoLabel(AForm, "LblFormResult", "Nothing sent yet", 0, 0, 400), box_);
    result_->Css = "zqformresult";
    result_->SetBounds(0, 0, 400, 260);  // room for every field's line
    return 1080;
  }

 private:
  template <class T>
  T* Input(const char* AName, const char* ACaption) {
    auto* c = Create<T>(form_);
    c->SetName(AName);
    c->SetParent(box_);
    c->Caption = ACaption;
    c->Css = "zqformfield";
    return c;
  }

  // A rule of the input (its parameter as JSON text, its message).
  static void Rule(TIWZQCustomInput* c, TIWZQJQValidateOptionsRulesValidator ARule, const std::string& AValue = "",
                   const std::string& AMessage = "") {
    TIWZQJQValidateOptions* v = c->ValidateOptions();
    v->SetEnable(true);
    // Leaving a field checks that field only (the plug-in's own way), not
    // the whole form.
    v->SetValidateOnFocusOut(false);
    TIWZQJQValidateOptionsRule* r = v->GetRules()->Add();
    r->SetRule(ARule);
    if (!AValue.empty()) r->SetValue(AValue);
    if (!AMessage.empty()) r->SetErrorMessage(AMessage);
  }

  void SignUp(const TZQValidationResult& ACheck) {
    if (!ACheck.Valid) {
      std::string problems;
      for (TIWZQCustomInput* c : std::initializer_list<TIWZQCustomInput*>{
               name_, email_, phone_, birthday_, amount_, password_, confirm_, country_, terms_, notes_})
        if (!c->IsValid()) problems += c->Caption + ": " + c->ErrorMessage() + "\n";
      result_->SetCaption("Refused:\n" + problems);
      return;
    }
    std::string r = "Received:\n";
    r += "name = \"" + name_->GetText() + "\"\n";
    r += "email = \"" + email_->GetText() + "\"\n";
    r += "phone = \"" + phone_->GetText() + "\"\n";
    r += "birthday = " + (birthday_->GetValue() ? birthday_->GetText() : std::string("(none)")) + "\n";
    r += "amount = " + (amount_->GetValue() ? ZQFormatFloat(*amount_->GetValue()) : std::string("(none)")) + "\n";
    r += Format("password = %d characters\n", static_cast<int>(password_->GetText().size()));
    int c = country_->GetItemIndex();
    r += "country = " + (c >= 0 ? country_->Items[static_cast<size_t>(c)] : std::string("(none)")) + "\n";
    r += std::string("terms = ") + (terms_->GetChecked() ? "true" : "false") + "\n";
    r += "notes = \"" + notes_->GetText() + "\"";
    result_->SetCaption(r);
  }

  TDemoForm* form_ = nullptr;
  TIWRegion* box_ = nullptr;
  TIWZQEdit* name_ = nullptr;
  TIWZQEdit* email_ = nullptr;
  TIWZQEdit* phone_ = nullptr;
  TIWZQDateInput* birthday_ = nullptr;
  TIWZQNumberInput* amount_ = nullptr;
  TIWZQPassword* password_ = nullptr;
  TIWZQPassword* confirm_ = nullptr;
  TIWZQSelect* country_ = nullptr;
  TIWZQCheckBox* terms_ = nullptr;
  TIWZQMemo* notes_ = nullptr;
  TIWLabel* notesInfo_ = nullptr;
  TIWLabel* result_ = nullptr;
};

}  // namespace

ZQDEMO_PAGE(TFormsPage, "forms", 15);

}  // namespace zqdemo
