/*
 * Implements the input controls: it registers their named properties, renders each one as a
 * wrapper that holds the label, the input element(s) and, when validation is on, a hidden
 * "_ISVALID" input, and turns posted text into typed values. A posted text reaches SetValue
 * (directly, or through SetValueByName). SetValue calls the subclass's ParsePosted, which fills
 * pending_ or gives a message, and then OnServerCheck. On success CommitParsed moves pending_ into
 * the value and may fire the change event; on failure the message and the raw text are kept and
 * ClearValue drops the value. The decoration and validation option objects are created only on
 * first request, and each adds its script and files only when it exists and is enabled. Dates are
 * read and written with a small numeric pattern language (d, dd, m, mm, yy, yyyy) that
 * SplitDatePattern tokenizes.
 */
#include "controls/inputs.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "events/jscript.h"
#include "foundation/datepattern.h"
#include "foundation/format.h"
#include "foundation/html.h"
#include "foundation/paramlist.h"
#include "foundation/properties.h"
#include "foundation/jqcommon.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/callback.h"
#include "foundation/jqcommon.h"
#include "host/context.h"

namespace zq {

// Each block registers fields of the class as properties under the given names; an empty block
// adds none beyond those of the base.
ZQ_IMPLEMENT_CLASS(TIWZQCustomInput) { c.Prop("Caption", &TIWZQCustomInput::Caption); }
ZQ_IMPLEMENT_CLASS(TIWZQEdit) {
  c.Prop("MaxLength", &TIWZQEdit::MaxLength);
  c.Prop("Placeholder", &TIWZQEdit::Placeholder);
}
ZQ_IMPLEMENT_CLASS(TIWZQPassword) {}
ZQ_IMPLEMENT_CLASS(TIWZQMemo) {
  c.Prop("MaxLength", &TIWZQMemo::MaxLength);
  c.Prop("Rows", &TIWZQMemo::Rows);
  c.Prop("Placeholder", &TIWZQMemo::Placeholder);
}
ZQ_IMPLEMENT_CLASS(TIWZQCheckBox) {}
ZQ_IMPLEMENT_CLASS(TIWZQRadioGroup) {}
ZQ_IMPLEMENT_CLASS(TIWZQSelect) {
  c.Prop("Multiple", &TIWZQSelect::Multiple);
  c.Prop("Size", &TIWZQSelect::Size);
  c.Prop("NoSelectionText", &TIWZQSelect::NoSelectionText);
}
ZQ_IMPLEMENT_CLASS(TIWZQDateInput) { c.Prop("DateFormat", &TIWZQDateInput::DateFormat); }
ZQ_IMPLEMENT_CLASS(TIWZQNumberInput) {
  c.Prop("IntegerOnly", &TIWZQNumberInput::IntegerOnly);
  c.Prop("Step", &TIWZQNumberInput::Step);
}

namespace {

// The length of a UTF-8 text in UTF-16 code units (as a browser counts).
size_t Utf16Length(std::string_view s) {
  // Continuation bytes (10xxxxxx) add nothing. A lead byte of 0xF0 or above starts a four-byte
  // sequence, which a browser counts as a surrogate pair, so it adds 2. Example: "é😀" is C3 A9 F0
  // 9F 98 80, which counts 1 + 2 = 3.
  size_t n = 0;
  for (unsigned char ch : s) {
    if ((ch & 0xC0) == 0x80) continue;  // continuation byte
    n += ch >= 0xF0 ? 2 : 1;
  }
  return n;
}

bool CheckLength(std::string_view text, int maxLength, std::string& message) {
  // A maxLength of 0 or below means no limit. With maxLength 2, "é😀" (3 units) fails and leaves
  // the message naming 2.
  if (maxLength > 0 && Utf16Length(text) > static_cast<size_t>(maxLength)) {
    message = Format("Please enter no more than %d characters.", maxLength);
    return false;
  }
  return true;
}

// A whole number 0 <= n < count written in plain decimal digits.
bool ParseIndex(std::string_view text, size_t count, int& out) {
  // The nine-digit cap keeps v below 10^9, so the int cannot overflow. Signs, spaces and the empty
  // text are refused; leading zeros are accepted ("007" gives 7).
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  // With count 0 every text is refused, so a control with no items accepts no index.
  if (static_cast<size_t>(v) >= count) return false;
  out = v;
  return true;
}

// The text of a number value, of the min/max attributes and of the range messages all come from
// here, so they read alike.
std::string NumberText(double v) { return ZQFormatFloat(v); }

}  // namespace

// ---------------------------------------------------------------- base

TIWZQCustomInput::TIWZQCustomInput(TComponent* AOwner) : TIWBaseControl(AOwner) {
  StyleRenderOptions.RenderAbsolute = false;
}

TIWZQCustomInput::~TIWZQCustomInput() = default;

void TIWZQCustomInput::BeforeDestruction() {
  popupBox_.reset();
  clearButton_.reset();
  watermark_.reset();
  format_.reset();
  mask_.reset();
  icon_.reset();
  validate_.reset();
  // A change sent for a freed control finds a do-nothing handler.
  if (callbackApp_)
    if (TIWCallback* cb = callbackApp_->CallBacks().Find(callbackName_)) cb->SetHandler([](TStringList&) {});
  callbackApp_ = nullptr;
  TIWBaseControl::BeforeDestruction();
}

// ---------------------------------------------------------------- decorations

TIWZQJQMaskOptions* TIWZQCustomInput::MaskOptions() {
  // Asking for the options creates them, so even a read creates the object. Rendering code tests
  // mask_ and the other pointers directly, so a decoration nobody requested writes no script and
  // links no file.
  if (!mask_) mask_.reset(TIWZQJSon::CreateSingle<TIWZQJQMaskOptions>(this, "MaskOptions"));
  return mask_.get();
}
TIWZQJQFormatOptions* TIWZQCustomInput::FormatOptions() {
  if (!format_) format_.reset(TIWZQJSon::CreateSingle<TIWZQJQFormatOptions>(this, "FormatOptions"));
  return format_.get();
}
TIWZQJQWatermarkOptions* TIWZQCustomInput::WatermarkOptions() {
  if (!watermark_) watermark_.reset(Create<TIWZQJQWatermarkOptions>(static_cast<IIWZQJSContainer*>(this)));
  return watermark_.get();
}
TIWZQJQClearButtonOptions* TIWZQCustomInput::ClearButtonOptions() {
  if (!clearButton_) clearButton_.reset(TIWZQJSon::CreateSingle<TIWZQJQClearButtonOptions>(this, "ClearButton"));
  return clearButton_.get();
}
TIWZQJQPopupBoxOptions* TIWZQCustomInput::PopupBoxOptions() {
  if (!popupBox_) popupBox_.reset(TIWZQJSon::CreateSingle<TIWZQJQPopupBoxOptions>(this, "PopupBox"));
  return popupBox_.get();
}
TIWZQBootstrapIcon* TIWZQCustomInput::BootstrapIcon() {
  if (!icon_) icon_.reset(Create<TIWZQBootstrapIcon>(this));
  return icon_.get();
}

// ---------------------------------------------------------------- validation

TIWZQJQValidateOptions* TIWZQCustomInput::ValidateOptions() {
  // Created the same way on first request. ValidationEnabled is true only once the object exists
  // and its Enable is set.
  if (!validate_) validate_.reset(TIWZQJSon::CreateSingle<TIWZQJQValidateOptions>(this, "ValidateOptions"));
  return validate_.get();
}

std::string TIWZQCustomInput::ValidateScript() {
  // ValidationEnabled implies validate_ exists, which the dereferences below rely on.
  if (!ValidationEnabled()) return {};
  // Custom methods first (the rules name them), then the input's rules.
  std::string s = validate_->GetAdditionalScript()->GetJoined();
  // For a control named EDIT1 the arguments are the element id EDIT1_INPUT, the validated name
  // EDIT1 (EDIT1_BOX for a check box) and the options as JSON, each escaped for script.
  s += Format("ZQInputs.validate(%s,%s,%s);", ZQJsEscape(InputID()), ZQJsEscape(GetValidateInputName()),
              ZQOptionJSonText(validate_->GetJSon(), false));
  return s;
}

std::vector<std::string> TIWZQCustomInput::GetInputControlNames() const {
  // These are the posted field names the control reads. With validation on, the "_ISVALID" field
  // is read too, and SetValueByName routes it away from SetValue.
  if (!ValidationEnabled()) return {HTMLName()};
  return {HTMLName(), validate_->GetIsValidInputName()};
}

void TIWZQCustomInput::SetValueByName(const std::string& AName, const std::string& AValue) {
  // Without validation options every name goes to SetValue, the "_ISVALID" name included.
  if (validate_ && AName == validate_->GetIsValidInputName()) {
    validate_->SetIsValid(AValue == "true");  // the browser's word: a hint only
    return;
  }
  SetValue(AValue);
}

void TIWZQCustomInput::RenderIsValidInput(TIWHTMLTag& AWrapper) {
  if (!ValidationEnabled()) return;
  TIWHTMLTag* hidden = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  hidden->AddStringParam("type", "hidden");
  hidden->AddStringParam("name", validate_->GetIsValidInputName());
  // Carries the options' last IsValid back to the page; data-zq-isvalid links the hidden input to
  // the element the plug-in validates.
  hidden->AddStringParam("value", JQBoolStr(validate_->GetIsValid()));
  hidden->AddStringParam("data-zq-isvalid", GetValidateInputName());
}

std::string TIWZQCustomInput::GetIDJQuery() { return ZQGetJQuery(InputID()); }

void TIWZQCustomInput::AddJavaScriptToAjaxResponse(const std::string& AScript, bool ACheck, bool ARaise) {
  TIWApplication* app = WebApplication();
  // While DisableAjaxResponse has raised the counter, scripts in a callback are dropped. Outside a
  // callback the script is dropped without a word unless ACheck and ARaise are both set.
  if (app && app->IsCallBack()) {
    if (disableAjax_ == 0) app->CallBackResponse().AddJavaScriptToExecute(AScript);
    return;
  }
  if (ACheck && ARaise) throw EIWZQJQuery("The script can only be sent during a callback");
}

std::string TIWZQCustomInput::NativeWatermark() {
  // Needs the object, Enable, GetActive and UseNative all set; otherwise the edit and memo fall
  // back to their own Placeholder.
  if (!watermark_ || !watermark_->Enable || !watermark_->GetActive() || !watermark_->UseNative) return {};
  return watermark_->Text;
}

std::string TIWZQCustomInput::DecorationScript() {
  std::string s;
  // A mask also needs non-empty mask text. A watermark adds its script only without UseNative, the
  // case NativeWatermark leaves out.
  if (mask_ && mask_->GetEnable() && mask_->GetActive() && !mask_->GetMask().empty()) s += mask_->GetScript("");
  if (format_ && format_->GetEnable()) s += format_->GetScript("");
  if (watermark_ && watermark_->Enable && !watermark_->UseNative) s += watermark_->GetScript("");
  if (clearButton_ && clearButton_->GetShowButton()) s += clearButton_->GetScript();
  if (popupBox_ && popupBox_->GetEnable())
    s += Format("%s.popupbox(%s);", GetIDJQuery(), popupBox_->GetJSonText());
  return s;
}

void TIWZQCustomInput::ClearInvalid() {
  // Only the parse error and the raw text are cleared. Rule messages stay until SetRuleMessages
  // replaces them, so IsValid can remain false afterwards.
  errorMessage_.clear();
  invalidText_.clear();
}

void TIWZQCustomInput::SetValue(const std::string& AValue) {
  std::string message;
  // OnServerCheck runs only after ParsePosted succeeds. Example: a number input receiving "abc"
  // gets "Please enter a valid number.", keeps "abc" as invalidText_, loses its value, and no
  // change event fires. A failing check without a message gets the generic text.
  if (!ParsePosted(AValue, message) || (OnServerCheck && !OnServerCheck(*this, message))) {
    errorMessage_ = message.empty() ? std::string("Please enter a valid value.") : message;
    invalidText_ = AValue;
    // ClearValue marks the control for rendering again, so the page shows InvalidText and the
    // invalid marks.
    ClearValue();
    return;
  }
  // Cleared before CommitParsed, so a change handler already sees Parsed() as true.
  ClearInvalid();
  CommitParsed();
}

void TIWZQCustomInput::RenderLabel(TIWHTMLTag& AWrapper) {
  if (Caption.empty()) return;
  TIWHTMLTag* label = AWrapper.AddTag("label");
  label->AddStringParam("for", InputID());
  label->AddText(Caption);
}

std::unique_ptr<TIWHTMLTag> TIWZQCustomInput::RenderHTML(TIWCompContext& AContext) {
  // The wrapper carries id HTMLName and gets "zqinvalid" for a parse error or a broken rule. Its
  // children come in order: label, input(s), hidden "_ISVALID" input.
  auto tag = std::make_unique<TIWHTMLTag>(WrapperTag());
  tag->AddStringParam("id", HTMLName());
  tag->AddClassParam("zqinput");
  if (!IsValid()) tag->AddClassParam("zqinvalid");
  if (icon_ && !icon_->GetCssClass().empty()) tag->AddClassParam(icon_->GetCssClass());
  RenderLabel(*tag);
  RenderInput(*tag, AContext);
  RenderIsValidInput(*tag);
  return tag;
}

void TIWZQCustomInput::RenderScripts(TIWCompContext& AContext) {
  // Decoration scripts are added to the init code before the validation script, and the change
  // callback is registered only when a change handler is set.
  std::string deco = DecorationScript();
  if (!deco.empty()) AContext.AddToInitProc(deco);
  std::string validate = ValidateScript();
  if (!validate.empty()) AContext.AddToInitProc(validate);
  if (!HasChangeHandler()) return;
  if (TIWApplication* app = AContext.WebApplication()) {
    // The posted values reach the control before the callback runs: the
    // change event fires from SetValue, the callback has nothing to add.
    TIWCallback* entry = app->CallBacks().Register(ChangeCallbackName(), [](TStringList&) {});
    // Kept so that BeforeDestruction can find the entry again and replace its handler.
    callbackApp_ = app;
    callbackName_ = entry->Name();
  }
}

std::vector<std::string> TIWZQCustomInput::GetContentFiles() const {
  // The inputs script (full or minified, chosen by ZQMinFile) and the CSS file are always linked;
  // each plug-in file is linked only for an enabled decoration or for validation.
  std::vector<std::string> files{ZQMinFile("zq.inputs.js", "zq.inputs.min.js"), ZQCssUrlBase + JQZQCssFile()};
  auto jq = [&](const std::string& f) { files.push_back(ZQJsUrlBase + f); };
  if (mask_ && mask_->GetEnable()) jq(IWZQJQJSFileMask());
  if (format_ && format_->GetEnable()) jq(IWZQJQJSFileFormat());
  if (watermark_ && watermark_->Enable && !watermark_->UseNative) jq(IWZQJQJSFileWaterMark());
  if (clearButton_ && clearButton_->GetShowButton()) jq(IWZQJQJSClearButton());
  if (popupBox_ && popupBox_->GetEnable()) {
    // The popup box also needs jQuery UI, which is linked before the popup box file.
    jq(JqUIFileName());  // positioning
    jq(IWZQJQJSPopBox());
  }
  if (ValidationEnabled()) {
    TStringList links;
    TIWZQJQValidateOptions::AddValidateJSFiles(links);
    for (int i = 0; i < links.Count(); ++i) jq(links[i]);
    files.push_back(TIWZQJQValidateOptions::GetValidateCSSFile());  // under the web root
  }
  return files;
}

void TIWZQCustomInput::MarkInput(TIWHTMLTag& ATag, std::string_view AKind) const {
  // data-zq-change is written only with a change handler; without it the client sends the change
  // with the next callback or submit.
  ATag.AddStringParam("data-zq-input", AKind);
  if (HasChangeHandler()) ATag.AddStringParam("data-zq-change", ChangeCallbackName());
}

void TIWZQCustomInput::AddCommonAttributes(TIWHTMLTag& ATag) const {
  ATag.AddStringParam("id", InputID());
  if (!Hint.empty()) ATag.AddStringParam("title", Hint);
  if (!Enabled) ATag.AddBoolParam("disabled");
  // aria-invalid is set for a parse error or a broken rule, the same test as the wrapper's
  // "zqinvalid".
  if (!IsValid()) ATag.AddStringParam("aria-invalid", "true");
}

// ---------------------------------------------------------------- edit, password, memo

void TIWZQEdit::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  TIWHTMLTag* in = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  in->AddStringParam("type", InputType());
  AddCommonAttributes(*in);
  in->AddStringParam("name", HTMLName());
  // A password never renders its value. After a failed parse the edit writes back the raw text the
  // user sent, not the cleared value.
  if (RendersValue()) in->AddStringParam("value", Parsed() ? GetValue() : InvalidText());
  if (MaxLength > 0) in->AddIntegerParam("maxlength", MaxLength);
  // A native watermark takes precedence over Placeholder.
  std::string hint = NativeWatermark().empty() ? Placeholder : NativeWatermark();
  if (!hint.empty()) in->AddStringParam("placeholder", hint);
  MarkInput(*in, "text");
}

bool TIWZQEdit::ParsePosted(std::string_view AText, std::string& AMessage) {
  // On either failure pending_ is left untouched; SetValue never commits it on that path.
  if (!CheckLength(AText, MaxLength, AMessage)) return false;
  if (AText.find_first_of("\r\n") != std::string_view::npos) {
    AMessage = "A one-line text cannot hold line breaks.";
    return false;
  }
  pending_ = std::string(AText);
  return true;
}

void TIWZQMemo::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  TIWHTMLTag* in = AWrapper.AddTag("textarea");
  AddCommonAttributes(*in);
  in->AddStringParam("name", HTMLName());
  if (Rows > 0) in->AddIntegerParam("rows", Rows);
  if (MaxLength > 0) in->AddIntegerParam("maxlength", MaxLength);
  std::string hint = NativeWatermark().empty() ? Placeholder : NativeWatermark();
  if (!hint.empty()) in->AddStringParam("placeholder", hint);
  MarkInput(*in, "text");
  // A first line break right after <textarea> is dropped by the parser:
  // write one so that a text starting with a line break keeps it.
  std::string text = Parsed() ? GetValue() : InvalidText();
  if (!text.empty() && text.front() == '\n') in->AddRawText("\n");
  in->AddText(text);
}

bool TIWZQMemo::ParsePosted(std::string_view AText, std::string& AMessage) {
  std::string text;
  text.reserve(AText.size());
  // "\r\n" and a lone "\r" both become "\n", so "a\r\nb\rc" gives "a\nb\nc". The length is checked
  // after this, so each line break counts as one unit.
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '\r') {
      text += '\n';
      if (i + 1 < AText.size() && AText[i + 1] == '\n') ++i;
    } else {
      text += AText[i];
    }
  }
  if (!CheckLength(text, MaxLength, AMessage)) return false;
  pending_ = std::move(text);
  return true;
}

// ---------------------------------------------------------------- check box

void TIWZQCheckBox::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  TIWHTMLTag* hidden = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  hidden->AddStringParam("type", "hidden");
  hidden->AddStringParam("name", HTMLName());
  // The hidden input is the field the server reads; it always posts "1" or "0".
  hidden->AddStringParam("value", GetValue() ? "1" : "0");
  TIWHTMLTag* box = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  box->AddStringParam("type", "checkbox");
  AddCommonAttributes(*box);
  if (GetValue()) box->AddBoolParam("checked");
  // Named only for the validation plug-in (the server reads the hidden input).
  if (ValidationEnabled()) box->AddStringParam("name", GetValidateInputName());
  MarkInput(*box, "check");
  // Names the posted hidden field on the visible box.
  box->AddStringParam("data-zq-field", HTMLName());
  // The label is written after the box, since RenderLabel does nothing for a check box.
  if (!Caption.empty()) {
    TIWHTMLTag* label = AWrapper.AddTag("label");
    label->AddStringParam("for", InputID());
    label->AddText(Caption);
  }
}

bool TIWZQCheckBox::ParsePosted(std::string_view AText, std::string& AMessage) {
  bool v = false;
  // Any text ZQTryParamToBool does not take, the empty text included, makes the box invalid.
  if (!ZQTryParamToBool(AText, v)) {
    AMessage = "A check box is either checked or not.";
    return false;
  }
  pending_ = v;
  return true;
}

// ---------------------------------------------------------------- radio group

TIWZQRadioGroup::TIWZQRadioGroup(TComponent* AOwner) : TIWZQValueInput(AOwner) {
  // Both start at -1, so an empty post (pending_ -1) equals the initial value and fires no change
  // event.
  value_ = -1;
  pending_ = -1;
}

void TIWZQRadioGroup::RenderLabel(TIWHTMLTag& AWrapper) {
  if (!Caption.empty()) AWrapper.AddTag("legend")->AddText(Caption);
}

void TIWZQRadioGroup::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  for (size_t i = 0; i < Items.size(); ++i) {
    // Each radio gets id InputID() + "_" + index and posts its index: the third item has id
    // ..._INPUT_2 and value "2".
    std::string id = InputID() + "_" + std::to_string(i);
    TIWHTMLTag* radio = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
    radio->AddStringParam("type", "radio");
    radio->AddStringParam("id", id);
    radio->AddStringParam("name", HTMLName());
    radio->AddStringParam("value", std::to_string(i));
    if (!Enabled) radio->AddBoolParam("disabled");
    if (static_cast<int>(i) == GetValue()) radio->AddBoolParam("checked");
    MarkInput(*radio, "radio");
    TIWHTMLTag* label = AWrapper.AddTag("label");
    label->AddStringParam("for", id);
    label->AddText(Items[i]);
  }
}

bool TIWZQRadioGroup::ParsePosted(std::string_view AText, std::string& AMessage) {
  int index = -1;
  // An empty or missing text means no choice (-1) and is valid. Otherwise the text must be an
  // index below Items.size(): with 3 items "2" passes, while "3" and "-1" fail.
  if (!AText.empty() && !ParseIndex(AText, Items.size(), index)) {
    AMessage = "Please choose one of the listed items.";
    return false;
  }
  pending_ = index;
  return true;
}

void TIWZQRadioGroup::ClearValue() {
  // Resets to -1 instead of the base class's T{}, which is 0 and would select the first item.
  value_ = -1;
  Invalidate();
}

// ---------------------------------------------------------------- select

void TIWZQSelect::SetItemIndex(int v) {
  // An index out of range gives the empty selection rather than being stored.
  SetCurrentValue(v < 0 || v >= static_cast<int>(Items.size()) ? std::vector<int>{} : std::vector<int>{v});
}

void TIWZQSelect::SetSelected(std::vector<int> AIndexes) {
  // The set drops indexes out of range and duplicates and sorts the rest. A single select then
  // keeps only the lowest: {5,2,2,9} with 6 items gives {2,5}, or {2} when not Multiple.
  std::set<int> keep;
  for (int i : AIndexes)
    if (i >= 0 && i < static_cast<int>(Items.size())) keep.insert(i);
  std::vector<int> v(keep.begin(), keep.end());
  if (!Multiple && v.size() > 1) v.resize(1);
  SetCurrentValue(v);
}

void TIWZQSelect::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  const std::vector<int>& sel = GetValue();
  TIWHTMLTag* select = AWrapper.AddTag("select");
  AddCommonAttributes(*select);
  if (Size > 0) select->AddIntegerParam("size", Size);
  if (Multiple) {
    // The selection travels in a hidden input, so that "none" is posted too.
    select->AddBoolParam("multiple");
    select->AddStringParam("data-zq-field", HTMLName());
    MarkInput(*select, "multiple");
    // The hidden value joins the indexes in ascending order: {0,2,5} gives "0,2,5", and no
    // selection gives "".
    std::string joined;
    for (int i : sel) joined += (joined.empty() ? "" : ",") + std::to_string(i);
    TIWHTMLTag* hidden = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
    hidden->AddStringParam("type", "hidden");
    hidden->AddStringParam("name", HTMLName());
    hidden->AddStringParam("value", joined);
  } else {
    select->AddStringParam("name", HTMLName());
    MarkInput(*select, "select");
    // This option posts "", which ParsePosted reads as no selection.
    if (!NoSelectionText.empty()) {
      TIWHTMLTag* none = select->AddTag("option");
      none->AddStringParam("value", "");
      none->AddText(NoSelectionText);
    }
  }
  for (size_t i = 0; i < Items.size(); ++i) {
    TIWHTMLTag* option = select->AddTag("option");
    option->AddStringParam("value", std::to_string(i));
    if (std::find(sel.begin(), sel.end(), static_cast<int>(i)) != sel.end()) option->AddBoolParam("selected");
    option->AddText(Items[i]);
  }
}

bool TIWZQSelect::ParsePosted(std::string_view AText, std::string& AMessage) {
  std::set<int> picked;
  size_t start = 0;
  // The empty text gives no selection. Otherwise every comma-separated part must be a distinct
  // valid index: "1,,2", a trailing "1," and "2,2" all fail, since ParseIndex refuses the empty
  // part and the set refuses a repeat.
  while (!AText.empty() && start <= AText.size()) {
    size_t comma = AText.find(',', start);
    std::string_view part = AText.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    int index = -1;
    if (!ParseIndex(part, Items.size(), index) || !picked.insert(index).second) {
      AMessage = "Please choose from the listed items.";
      return false;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Checked after the whole text parsed, so a single select posting "0,1" gets its own message.
  if (!Multiple && picked.size() > 1) {
    AMessage = "Please choose one item only.";
    return false;
  }
  // The set's order makes the stored indexes ascending whatever the posted order.
  pending_.assign(picked.begin(), picked.end());
  return true;
}

// ---------------------------------------------------------------- dates

namespace {

// The numeric tokens of a date pattern; false for any other letter token.
struct DateToken {
  // A Literal holds a separator exactly as written; the other kinds hold the token lowercased,
  // which keeps "dd" apart from "d".
  enum Kind { Literal, Day, Month, Year2, Year4 } kind;
  std::string text;  // the literal, or the token as written
};

bool SplitDatePattern(std::string_view APattern, std::vector<DateToken>& out) {
  std::string rest(APattern);
  // Tokens are lowercased, so "DD" and "dd" mean the same. Any other token starting with a letter
  // makes the whole pattern unsupported. A pattern NextDTTok splits into yyyy, -, mm, -, dd yields
  // Year4, Literal "-", Month, Literal "-", Day.
  while (!rest.empty()) {
    std::string tok = NextDTTok(rest, true);
    std::string low = tok;
    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (low == "d" || low == "dd") out.push_back({DateToken::Day, low});
    else if (low == "m" || low == "mm") out.push_back({DateToken::Month, low});
    else if (low == "yy") out.push_back({DateToken::Year2, low});
    else if (low == "yyyy") out.push_back({DateToken::Year4, low});
    else if (!tok.empty() && std::isalpha(static_cast<unsigned char>(tok[0]))) return false;
    else out.push_back({DateToken::Literal, tok});
  }
  return true;
}

}  // namespace

std::string ZQFormatDatePattern(std::string_view APattern, TDateTime ADate) {
  std::vector<DateToken> toks;
  if (!SplitDatePattern(APattern, toks))
    throw EConvertError(Format("Date pattern \"%s\" holds more than days, months and years", std::string(APattern)));
  int y = 0, m = 0, d = 0;
  DecodeDate(ADate, y, m, d);
  std::string r;
  // "dd" and "mm" pad to two digits (day 7 gives "07"; with "d" it gives "7"). "yy" writes y % 100
  // padded, and "yyyy" pads to four, so year 987 gives "0987".
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  for (const auto& t : toks) {
    switch (t.kind) {
      case DateToken::Literal: r += t.text; break;
      case DateToken::Day: r += t.text == "dd" ? two(d) : std::to_string(d); break;
      case DateToken::Month: r += t.text == "mm" ? two(m) : std::to_string(m); break;
      case DateToken::Year2: r += two(y % 100); break;
      case DateToken::Year4: {
        std::string ys = std::to_string(y);
        r += std::string(ys.size() < 4 ? 4 - ys.size() : 0, '0') + ys;
        break;
      }
    }
  }
  return r;
}

bool ZQTryParseDatePattern(std::string_view APattern, std::string_view AText, TDateTime& ADate) {
  std::vector<DateToken> toks;
  if (!SplitDatePattern(APattern, toks)) return false;
  int y = -1, m = -1, d = -1;
  size_t pos = 0;
  // Reads digits greedily up to maxLen and needs at least minLen; pos moves only on success. With
  // "d", the text "12" reads 12 and "7" reads 7.
  auto digits = [&](size_t minLen, size_t maxLen, int& out) {
    size_t n = 0;
    int v = 0;
    while (n < maxLen && pos + n < AText.size() && AText[pos + n] >= '0' && AText[pos + n] <= '9') {
      v = v * 10 + (AText[pos + n] - '0');
      ++n;
    }
    if (n < minLen) return false;
    pos += n;
    out = v;
    return true;
  };
  for (const auto& t : toks) {
    bool ok = true;
    switch (t.kind) {
      case DateToken::Literal:
        // substr clamps at the end of the text, so a literal past the end fails the comparison
        // instead of reading out of range.
        ok = AText.substr(pos, t.text.size()) == t.text;
        pos += t.text.size();
        break;
      case DateToken::Day: ok = digits(1, 2, d); break;
      case DateToken::Month: ok = digits(1, 2, m); break;
      case DateToken::Year2:
        ok = digits(2, 2, y);
        // Two-digit years map into 2000–2099: "24" gives 2024.
        if (ok) y += 2000;
        break;
      case DateToken::Year4: ok = digits(4, 4, y); break;
    }
    if (!ok) return false;
  }
  // The whole text must be consumed, and a pattern lacking a day, month or year token leaves that
  // field at -1 and fails. TryEncodeDate then refuses days that do not exist, such as 31 in month
  // 2.
  if (pos != AText.size() || y < 1 || m < 1 || d < 1) return false;
  return TryEncodeDate(y, m, d, ADate);
}

std::string TIWZQDateInput::GetText() const {
  return GetValue() ? ZQFormatDatePattern(DateFormat, *GetValue()) : std::string();
}

std::vector<std::string> TIWZQDateInput::GetContentFiles() const {
  // jQuery UI comes before the base files, since the datepicker needs it.
  std::vector<std::string> files{ZQJsUrlBase + JqUIFileName()};
  for (auto& f : TIWZQCustomInput::GetContentFiles()) files.push_back(f);
  return files;
}

void TIWZQDateInput::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  TIWHTMLTag* in = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  in->AddStringParam("type", "text");
  AddCommonAttributes(*in);
  in->AddStringParam("name", HTMLName());
  in->AddStringParam("value", Parsed() ? GetText() : InvalidText());
  in->AddStringParam("autocomplete", "off");
  MarkInput(*in, "date");
  // The datepicker's settings, read by the client script when the field is
  // first focused (HTML attribute escaping keeps them inert).
  in->AddStringParam("data-zq-dateformat", NativeToJSDate(DateFormat));
  // The bounds always use yyyy-mm-dd, whatever DateFormat is.
  if (MinDate) in->AddStringParam("data-zq-mindate", ZQFormatDatePattern("yyyy-mm-dd", *MinDate));
  if (MaxDate) in->AddStringParam("data-zq-maxdate", ZQFormatDatePattern("yyyy-mm-dd", *MaxDate));
  in->AddStringParam("placeholder", DateFormat);
}

bool TIWZQDateInput::ParsePosted(std::string_view AText, std::string& AMessage) {
  std::string_view t = AText;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.empty()) {
    pending_.reset();
    return true;
  }
  TDateTime date;
  if (!ZQTryParseDatePattern(DateFormat, t, date)) {
    AMessage = Format("Please enter a valid date (%s).", DateFormat);
    return false;
  }
  // The bounds' time of day is dropped, so a MaxDate carrying an afternoon time still admits that
  // day itself.
  if ((MinDate && date.Value < std::floor(MinDate->Value)) || (MaxDate && date.Value > std::floor(MaxDate->Value))) {
    AMessage = "Please enter a date in the allowed range.";
    return false;
  }
  pending_ = date;
  return true;
}

// ---------------------------------------------------------------- numbers

std::string TIWZQSelect::ValidationText() const {
  std::string r;
  // Joined the same way as the multiple select's hidden input: {0,2,5} gives "0,2,5".
  for (int i : GetValue()) r += (r.empty() ? "" : ",") + std::to_string(i);
  return r;
}

std::string TIWZQNumberInput::GetText() const { return GetValue() ? NumberText(*GetValue()) : std::string(); }

void TIWZQNumberInput::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext&) {
  TIWHTMLTag* in = AWrapper.AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  in->AddStringParam("type", "number");
  AddCommonAttributes(*in);
  in->AddStringParam("name", HTMLName());
  in->AddStringParam("value", Parsed() ? GetText() : InvalidText());
  if (Min) in->AddStringParam("min", NumberText(*Min));
  if (Max) in->AddStringParam("max", NumberText(*Max));
  // An explicit Step wins; otherwise "1" for IntegerOnly, else "any".
  in->AddStringParam("step", !Step.empty() ? Step : IntegerOnly ? "1" : "any");
  in->AddStringParam("inputmode", IntegerOnly ? "numeric" : "decimal");
  MarkInput(*in, "number");
}

bool TIWZQNumberInput::ParsePosted(std::string_view AText, std::string& AMessage) {
  std::string_view t = AText;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.empty()) {
    pending_.reset();
    return true;
  }
  double v = 0;
  // Infinities and NaN are refused even when ZQTryParseFloat returns them.
  if (!ZQTryParseFloat(t, v) || !std::isfinite(v)) {
    AMessage = "Please enter a valid number.";
    return false;
  }
  // Beyond 2^53 a double cannot hold every whole number, so such values are refused: 3 passes,
  // while 2.5 and 1e20 fail.
  if (IntegerOnly && (v != std::trunc(v) || std::fabs(v) > 9007199254740992.0)) {
    AMessage = "Please enter a whole number.";
    return false;
  }
  // Both bounds are inclusive: with Min 0, the value 0 passes and -0.5 fails.
  if (Min && v < *Min) {
    AMessage = Format("Please enter a value greater than or equal to %s.", NumberText(*Min));
    return false;
  }
  if (Max && v > *Max) {
    AMessage = Format("Please enter a value less than or equal to %s.", NumberText(*Max));
    return false;
  }
  // -0 compares equal to 0, so the assignment stores +0, which NumberText writes without a sign.
  if (v == 0) v = 0;  // no "-0"
  pending_ = v;
  return true;
}

}  // namespace zq
