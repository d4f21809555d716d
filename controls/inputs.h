// Input controls an application places on a form: a one-line text edit, a
// password input, a multi-line memo, a check box, a radio group, a select
// (single or multiple), a date input (jQuery UI datepicker) and a number input.
//
// Every control renders as a wrapper element (id = HTMLName) holding its
// label (`<label for>` pointing at the input, id = HTMLName + "_INPUT") and
// its input element(s). The posted field is always named HTMLName.
//
// Posted values are parsed on the server into a typed value. A posted text
// that is not a value of the control (a number input receiving "abc", an
// option index out of range, a date that does not exist) makes the control
// invalid: IsValid() is false, ErrorMessage() says why, the value becomes the
// control's "no value" (empty text, no number, no date, no selection) and no
// change event fires. A control never takes a wrong value from a bad text.
//
// No inline event attributes are written: the library's client script
// (webroot/zq.inputs.js) binds one delegated listener to the elements marked
// with data-zq-input. It marks the control as changed (its value goes with the
// next callback or submit) and, when the control has a change handler
// (data-zq-change holds the callback name), sends the change at once.
//
// Change handlers are typed: OnChange(handler) with a TIWZQChangeEvent<T>
// carrying the old and the new value. Server-side checks beyond parsing hook
// in through OnServerCheck (run after a value parses, before the event).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/validate/validate.h"
#include "controls/decoration.h"
#include "foundation/datetime.h"
#include "host/controls.h"
#include "options/jsonobj.h"

namespace zq {

class TIWApplication;
class TIWZQCustomInput;

// A typed change: the control, its value before and after the post.
template <class T>
struct TIWZQChangeEvent {
  TIWZQCustomInput* Sender = nullptr;
  T OldValue{};
  T Value{};
};

// Base of the input controls: label, wrapper, posted-value handling, the
// change callback, the client script file and the decoration option sets.
//
// Decorations (created on first use, written only when enabled): a mask, a
// format, a watermark, a clear button and a popup box apply to the input
// element (the target name is InputID()); their plug-in files are linked and
// their scripts run with the page's init code. A watermark with UseNative is
// the input's placeholder attribute, without the plug-in.
class TIWZQCustomInput : public TIWBaseControl,
                         public IIWInputControl,
                         public IIWContentFiles,
                         public IIWZQJSContainer,
                         public IIWZQJQValidate {
  ZQ_CLASS(TIWZQCustomInput, TIWBaseControl)
 public:
  explicit TIWZQCustomInput(TComponent* AOwner);
  ~TIWZQCustomInput() override;
  void BeforeDestruction() override;

  // The label text (HTML-escaped when rendered); no label element when empty.
  std::string Caption;
  // The id of the input element the label points at.
  std::string InputID() const { return HTMLName() + "_INPUT"; }
  // The name of the callback that sends a change at once.
  std::string ChangeCallbackName() const { return HTMLName() + ".DoOnAsyncChange"; }

  // The last posted text parsed into a value of the control, and the value
  // kept the validation rules when they were last checked (ZQCheckInputs).
  bool IsValid() const { return errorMessage_.empty() && ruleMessages_.empty(); }
  // Why not: the parse error, else the first broken rule's message.
  const std::string& ErrorMessage() const {
    return errorMessage_.empty() && !ruleMessages_.empty() ? ruleMessages_.front() : errorMessage_;
  }
  // The messages of the rules the value broke at the last check.
  const std::vector<std::string>& RuleMessages() const { return ruleMessages_; }
  void SetRuleMessages(std::vector<std::string> AMessages) { ruleMessages_ = std::move(AMessages); }
  // The posted text that did not parse (rendered back so the user sees it).
  const std::string& InvalidText() const { return invalidText_; }

  // A server check run after a posted value parsed and before the change
  // event: false (with AMessage) makes the control invalid. The hook point
  // for server-side validation rules.
  std::function<bool(TIWZQCustomInput& AInput, std::string& AMessage)> OnServerCheck;

  // ---- validation (components/validate): the rules of the input with their
  // messages, created on first use, active when Enable is set. The page's
  // script gives them to the browser's plug-in (ValidateScript); the server
  // checks them again on the posted values (ZQCheckInputs,
  // controls/inputcheck.h). The hidden "_ISVALID" input (the browser's
  // verdict) is read into the options' IsValid as a hint only.
  TIWZQJQValidateOptions* ValidateOptions();
  TIWZQJQValidateOptions* GetValidateOptions() override { return validate_.get(); }
  bool ValidationEnabled() const { return validate_ && validate_->GetEnable(); }
  // The name of the element the plug-in validates (the posted field's name).
  std::string GetValidateInputName() override { return HTMLName(); }
  // The value as the plug-in reads it from that element.
  virtual std::string ValidationText() const { return {}; }
  // The page script that gives the rules to the plug-in: the first input of
  // a form sets the form's validator up, the others add their rules to it.
  std::string ValidateScript();

  // ---- decorations
  TIWZQJQMaskOptions* MaskOptions();
  TIWZQJQFormatOptions* FormatOptions();
  TIWZQJQWatermarkOptions* WatermarkOptions();
  TIWZQJQClearButtonOptions* ClearButtonOptions();
  TIWZQJQPopupBoxOptions* PopupBoxOptions();
  TIWZQBootstrapIcon* BootstrapIcon();
  // The decoration scripts the page runs for this control (in this order:
  // mask, format, watermark, clear button, popup box).
  std::string DecorationScript();

  // ---- IIWZQJSContainer (the decorations reach the input through it)
  TComponent* GetImplComponent() override { return this; }
  std::string GetHTMLName() override { return HTMLName(); }
  std::string GetIWCLName() override { return HTMLName() + "IWCL"; }
  std::string GetJQHTMLName() override { return InputID(); }
  std::string GetIDJQuery() override;
  TIWApplication* GetIWApplication() override { return WebApplication(); }
  bool GetGenerateAjaxResponse(TZQJSonMember*) override { return false; }
  // In a callback the script goes with the response; outside one it is
  // dropped, or refused (EIWZQJQuery) when ACheck and ARaise.
  void AddJavaScriptToAjaxResponse(const std::string& AScript, bool ACheck, bool ARaise) override;
  void AddMemberToAjaxResponse(TIWZQJSon*, TZQJSonMember*) override {}
  int GetDisableAjaxResponseCount() override { return disableAjax_; }
  void DisableAjaxResponse() override { ++disableAjax_; }
  void EnableAjaxResponse() override {
    if (disableAjax_ > 0) --disableAjax_;
  }

  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) final;
  void RenderScripts(TIWCompContext& AContext) override;
  std::vector<std::string> GetInputControlNames() const override;
  void SetValue(const std::string& AValue) final;
  // The "_ISVALID" hint goes to the validation options, the rest to SetValue.
  void SetValueByName(const std::string& AName, const std::string& AValue) override;
  std::vector<std::string> GetContentFiles() const override;
  bool GetEditable() const override { return Enabled; }

 protected:
  // The input element(s) inside the wrapper (after the label).
  virtual void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) = 0;
  // The wrapper element ("span"; a radio group uses "fieldset").
  virtual std::string WrapperTag() const { return "span"; }
  // Writes the label (a group writes a legend instead).
  virtual void RenderLabel(TIWHTMLTag& AWrapper);
  // Parses the posted text into the pending value; false with a message when
  // it is not a value of the control.
  virtual bool ParsePosted(std::string_view AText, std::string& AMessage) = 0;
  // Takes the parsed value; fires the change event when it differs.
  virtual void CommitParsed() = 0;
  // Drops the value (an invalid post).
  virtual void ClearValue() = 0;
  virtual bool HasChangeHandler() const = 0;
  // data-zq-input (and data-zq-change with a change handler) on an element.
  void MarkInput(TIWHTMLTag& ATag, std::string_view AKind) const;
  // The common attributes of the input element: id, title, disabled.
  void AddCommonAttributes(TIWHTMLTag& ATag) const;
  void ClearInvalid();
  // The posted text parsed (a broken rule keeps the value).
  bool Parsed() const { return errorMessage_.empty(); }
  // The hidden "_ISVALID" input when validation is on.
  void RenderIsValidInput(TIWHTMLTag& AWrapper);
  // The placeholder of a native watermark (empty when none applies).
  std::string NativeWatermark();

 private:
  Owned<TIWZQJQMaskOptions> mask_;
  Owned<TIWZQJQFormatOptions> format_;
  Owned<TIWZQJQWatermarkOptions> watermark_;
  Owned<TIWZQJQClearButtonOptions> clearButton_;
  Owned<TIWZQJQPopupBoxOptions> popupBox_;
  Owned<TIWZQBootstrapIcon> icon_;
  Owned<TIWZQJQValidateOptions> validate_;
  int disableAjax_ = 0;
  std::string errorMessage_;
  std::vector<std::string> ruleMessages_;
  std::string invalidText_;
  TIWApplication* callbackApp_ = nullptr;
  std::string callbackName_;
};

// A control holding one value of type T.
template <class T>
class TIWZQValueInput : public TIWZQCustomInput {
 public:
  using TChangeEvent = TIWZQChangeEvent<T>;
  using TChangeHandler = std::function<void(const TChangeEvent&)>;
  using TIWZQCustomInput::TIWZQCustomInput;

  const T& GetValue() const { return value_; }
  // Sets the value from the server (the control is rendered again).
  void SetCurrentValue(const T& AValue) {
    ClearInvalid();
    if (AValue == value_) return;
    value_ = AValue;
    Invalidate();
  }
  void OnChange(TChangeHandler AHandler) { onChange_ = std::move(AHandler); }

 protected:
  bool HasChangeHandler() const override { return static_cast<bool>(onChange_); }
  void CommitParsed() override {
    if (pending_ == value_) return;
    TChangeEvent e{this, value_, pending_};
    value_ = pending_;  // the browser shows it already: no refresh
    if (onChange_) onChange_(e);
  }
  void ClearValue() override {
    value_ = T{};
    Invalidate();
  }
  T value_{};
  T pending_{};

 private:
  TChangeHandler onChange_;
};

// A one-line text edit.
class TIWZQEdit : public TIWZQValueInput<std::string> {
  ZQ_CLASS(TIWZQEdit, TIWZQCustomInput)
 public:
  using TIWZQValueInput::TIWZQValueInput;
  const std::string& GetText() const { return GetValue(); }
  void SetText(const std::string& v) { SetCurrentValue(v); }
  // The longest text in UTF-16 code units (as the browser counts); 0: no limit.
  int MaxLength = 0;
  std::string Placeholder;
  std::string ValidationText() const override { return GetValue(); }

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
  virtual std::string InputType() const { return "text"; }
  virtual bool RendersValue() const { return true; }
};

// A password input: the value is never written into the page.
class TIWZQPassword : public TIWZQEdit {
  ZQ_CLASS(TIWZQPassword, TIWZQEdit)
 public:
  using TIWZQEdit::TIWZQEdit;

 protected:
  std::string InputType() const override { return "password"; }
  bool RendersValue() const override { return false; }
};

// A multi-line text; line breaks arrive as "\n" whatever the browser sent.
class TIWZQMemo : public TIWZQValueInput<std::string> {
  ZQ_CLASS(TIWZQMemo, TIWZQCustomInput)
 public:
  using TIWZQValueInput::TIWZQValueInput;
  const std::string& GetText() const { return GetValue(); }
  void SetText(const std::string& v) { SetCurrentValue(v); }
  int MaxLength = 0;  // UTF-16 code units, line breaks counted as one; 0: none
  int Rows = 4;
  std::string Placeholder;
  std::string ValidationText() const override { return GetValue(); }

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
};

// A check box. It posts "1" or "0" through a hidden input (an unchecked box
// would post nothing), so the server always learns its state.
class TIWZQCheckBox : public TIWZQValueInput<bool> {
  ZQ_CLASS(TIWZQCheckBox, TIWZQCustomInput)
 public:
  using TIWZQValueInput::TIWZQValueInput;
  bool GetChecked() const { return GetValue(); }
  void SetChecked(bool v) { SetCurrentValue(v); }
  // The plug-in validates the box itself (named HTMLName + "_BOX"; the
  // server reads the hidden input): its value is "on" when checked.
  std::string GetValidateInputName() override { return HTMLName() + "_BOX"; }
  std::string ValidationText() const override { return GetValue() ? "on" : ""; }

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  void RenderLabel(TIWHTMLTag&) override {}  // the label follows the box
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
};

// A group of radio buttons, one per item; the value is the checked item's
// index, -1 for none.
class TIWZQRadioGroup : public TIWZQValueInput<int> {
  ZQ_CLASS(TIWZQRadioGroup, TIWZQCustomInput)
 public:
  explicit TIWZQRadioGroup(TComponent* AOwner);
  std::vector<std::string> Items;
  int GetItemIndex() const { return GetValue(); }
  std::string ValidationText() const override { return GetValue() < 0 ? "" : std::to_string(GetValue()); }
  void SetItemIndex(int v) { SetCurrentValue(v < 0 || v >= static_cast<int>(Items.size()) ? -1 : v); }

 protected:
  std::string WrapperTag() const override { return "fieldset"; }
  void RenderLabel(TIWHTMLTag& AWrapper) override;
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
  void ClearValue() override;
};

// A select. Single: the value is the selected index (-1 none). Multiple: the
// indexes of the selected items, ascending (posted through a hidden input as
// "0,2,5", so that "nothing selected" reaches the server too).
class TIWZQSelect : public TIWZQValueInput<std::vector<int>> {
  ZQ_CLASS(TIWZQSelect, TIWZQCustomInput)
 public:
  using TIWZQValueInput::TIWZQValueInput;
  std::vector<std::string> Items;
  bool Multiple = false;
  int Size = 0;  // visible rows; 0: the browser's default
  // Single select: the first entry is "" with this text when not empty (a
  // "choose one" line posting -1).
  std::string NoSelectionText;
  // The selected index (single select), -1 for none.
  int GetItemIndex() const { return GetValue().empty() ? -1 : GetValue().front(); }
  void SetItemIndex(int v);
  const std::vector<int>& GetSelected() const { return GetValue(); }
  void SetSelected(std::vector<int> AIndexes);
  // The selected indexes joined with "," ("" for none).
  std::string ValidationText() const override;

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
};

// A date input with the jQuery UI datepicker; the value is a date (no time
// part), empty when the field is empty.
class TIWZQDateInput : public TIWZQValueInput<std::optional<TDateTime>> {
  ZQ_CLASS(TIWZQDateInput, TIWZQCustomInput)
 public:
  using TIWZQValueInput::TIWZQValueInput;
  // The date pattern in the server's syntax (d dd m mm yy yyyy and
  // separators); the datepicker gets it converted (NativeToJSDate).
  std::string DateFormat = "yyyy-mm-dd";
  std::optional<TDateTime> MinDate, MaxDate;
  // The value as text in DateFormat ("" for none).
  std::string GetText() const;
  std::string ValidationText() const override { return GetText(); }
  std::vector<std::string> GetContentFiles() const override;

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
};

// Formats a date with a numeric server pattern (d dd m mm yy yyyy).
std::string ZQFormatDatePattern(std::string_view APattern, TDateTime ADate);
// Reads a date written with a numeric server pattern; false when the text
// does not follow the pattern or names a day that does not exist.
bool ZQTryParseDatePattern(std::string_view APattern, std::string_view AText, TDateTime& ADate);

// A number input; the value is empty when the field is empty.
class TIWZQNumberInput : public TIWZQValueInput<std::optional<double>> {
  ZQ_CLASS(TIWZQNumberInput, TIWZQCustomInput)
 public:
  using TIWZQValueInput::TIWZQValueInput;
  std::optional<double> Min, Max;
  // Whole numbers only.
  bool IntegerOnly = false;
  // The browser's step ("any" when empty).
  std::string Step;
  // The value as text ("" for none).
  std::string GetText() const;
  std::string ValidationText() const override { return GetText(); }

 protected:
  void RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) override;
  bool ParsePosted(std::string_view AText, std::string& AMessage) override;
};

}  // namespace zq
