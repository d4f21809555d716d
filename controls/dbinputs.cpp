/*
 * Binds the input controls to a dataset field through an owned data link. Data-link notifications
 * load the field's text into the control through each control's ValueFromField, and a posted value
 * goes the other way: the base control parses it, FieldTextOf turns it into field text and
 * WriteField writes it. The shared template keeps the state of one write: FWriting stops reloads
 * while the link sets the field, FRestore and FStartedEdit let ClearValue undo a write that a
 * later check refuses, and CommitParsed drops them once the value stands. Rendering adds disabled
 * or read-only attributes, the editing class and an error span to the base control's markup.
 */
#include "controls/dbinputs.h"

#include <cmath>

#include "controls/dblookup.h"
#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/paramlist.h"
#include "foundation/properties.h"
#include "host/application.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWZQDBEdit) {}
ZQ_IMPLEMENT_CLASS(TIWZQDBMemo) {}
ZQ_IMPLEMENT_CLASS(TIWZQDBCheckBox) {}
ZQ_IMPLEMENT_CLASS(TIWZQDBSelect) {}
ZQ_IMPLEMENT_CLASS(TIWZQDBDateInput) {}
ZQ_IMPLEMENT_CLASS(TIWZQDBNumberInput) {}

// ASCII case is ignored, so "YES" and "T" are true; any other text, "" and "on" among them, is
// false.
bool ZQFieldTextIsTrue(std::string_view AText) {
  for (const char* t : {"1", "t", "true", "y", "yes"})
    if (SameTextAscii(AText, t)) return true;
  return false;
}

// ---------------------------------------------------------------- the shared part

template <class TBase, class TLink>
TIWZQDBInput<TBase, TLink>::TIWZQDBInput(TComponent* AOwner) : TBase(AOwner) {
  // The control is passed as the link's owner, and FDataLink holds the link for the control's
  // lifetime; every other member reaches the dataset only through it.
  FDataLink.reset(Create<TLink>(static_cast<TComponent*>(this)));
}

template <class TBase, class TLink>
TIWZQDBInput<TBase, TLink>::~TIWZQDBInput() = default;

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::BeforeDestruction() {
  // Leaves the source while the control is still whole.
  if (FDataLink) FDataLink->SetDataSource(nullptr);
  // The link is detached first, so the base teardown runs with no data source still attached to
  // the control.
  TBase::BeforeDestruction();
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::LoadFromField() {
  // WriteField and DataLinkUpdateData set FWriting around SetFieldText; the data change that write
  // fires would otherwise overwrite the parsed value with a reload.
  if (FWriting) return;  // the control holds the value being written
  // The validity is taken before loading, so the control asks for a re-render only when it was
  // invalid when the load began.
  const bool wasInvalid = !this->IsValid();
  TField* f = FDataLink->Field();
  // With no field, an inactive dataset or an empty one, the control shows an empty TValue instead
  // of reading a field.
  if (f && f->DataSet()->Active() && !f->DataSet()->IsEmpty())
    ValueFromField(f);
  else
    this->SetCurrentValue(TValue{});
  if (wasInvalid) this->Invalidate();  // the error goes from the page
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::DataLinkActiveChange() {
  LoadFromField();
  // Activation can change whether the field is editable, which changes the disabled or read-only
  // attributes, so the control re-renders even when the value is the same.
  this->Invalidate();  // editable or not
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::SendScript(const std::string& AScript) {
  TIWApplication* app = this->WebApplication();
  // Outside a callback the script is dropped; callers that need the change shown outside one
  // invalidate instead.
  if (app && app->IsCallBack()) app->CallBackResponse().AddJavaScriptToExecute(AScript);
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::DataLinkEditingChange() {
  // The class changes in place: a control the user is typing in keeps its text.
  const std::string& css = FDataLink->GetStateEditCss();
  TIWApplication* app = this->WebApplication();
  // The toggle needs a callback to carry it and a class to toggle; otherwise the whole control
  // re-renders with the class added or left off by RenderInput.
  if (app && app->IsCallBack() && !css.empty())
    SendScript(ZQGetJQuery(this->HTMLName()) + ".toggleClass(" + ZQJsEscape(css) + "," +
               JQBoolStr(FDataLink->Editing()) + ");");
  else
    this->Invalidate();
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::DataLinkDataChange() {
  LoadFromField();
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::DataLinkUpdateData() {
  // The value went into the field when it was posted. A control showing a
  // refused text stops the post: the row would otherwise be stored with a
  // value other than the one the form shows.
  if (FWriting) return;
  // The error text is prefixed with the caption, or with the HTML name when there is no caption.
  if (!this->IsValid())
    throw EDatabaseError((this->Caption.empty() ? this->HTMLName() : this->Caption) + ": " + this->ErrorMessage());
  TField* f = FDataLink->Field();
  if (!f) return;
  const std::string text = FieldTextOf(this->GetValue());
  // Null and empty text count as equal, as in WriteField, so a post that changes nothing does not
  // touch the field.
  if (f->IsNull() ? text.empty() : f->AsString() == text) return;
  // The flag is cleared on both paths, and an error still reaches the post that asked for the
  // update.
  FWriting = true;
  try {
    FDataLink->SetFieldText(text);
  } catch (...) {
    FWriting = false;
    throw;
  }
  FWriting = false;
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::SetFocus() {
  SendScript(ZQGetJQuery(this->InputID()) + ".trigger(\"focus\");");
}

template <class TBase, class TLink>
bool TIWZQDBInput<TBase, TLink>::WriteField(const std::string& AText, std::string& AMessage) {
  TField* f = FDataLink->Field();
  // The field and the active link are checked first; with either missing there is nothing to
  // compare against.
  if (!f || !FDataLink->Active()) {
    AMessage = "There is no field to write to.";
    return false;
  }
  // The same value: nothing to write, no edit to start.
  if (f->IsNull() ? AText.empty() : f->AsString() == AText) return true;
  // The same-value test comes before this check, so an unchanged post to a read-only field is
  // accepted without a message.
  if (!FieldEditable()) {
    AMessage = "This field cannot be changed.";
    return false;
  }
  TDataSet* ds = f->DataSet();
  // This is recorded before Edit, so the flag says whether this write moved the dataset out of
  // browse state.
  const bool started = ds->State() == dsBrowse;
  if (!FDataLink->Editing() && !FDataLink->Edit()) {
    AMessage = "The record cannot be changed now.";
    return false;
  }
  // The old value is kept only once the write succeeds; a refused write leaves FRestore as
  // ParsePosted reset it.
  TFieldValue before = f->Value();
  FWriting = true;
  try {
    FDataLink->SetFieldText(AText);
  } catch (const EDatabaseError& e) {
    FWriting = false;
    AMessage = e.what();
    // Only an edit this call started is cancelled, and only when the row is unmodified, so earlier
    // changes to the row are never dropped.
    if (started && !ds->Modified()) ds->Cancel();  // nothing changed: browse again
    return false;
  }
  FWriting = false;
  FRestore = std::move(before);
  FStartedEdit = started;
  return true;
}

template <class TBase, class TLink>
bool TIWZQDBInput<TBase, TLink>::ParsePosted(std::string_view AText, std::string& AMessage) {
  // A restore left by an earlier post no longer applies to this one.
  FRestore.reset();
  // The flag records whether the page still shows a message from an earlier refusal.
  FShowedError = !this->IsValid();
  if (!TBase::ParsePosted(AText, AMessage)) return false;
  // The base parse has stored its value in pending_; its field text is written at once, and a
  // refusal makes the parse fail with the field's message.
  return WriteField(FieldTextOf(this->pending_), AMessage);
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::CommitParsed() {
  // The value stands, so a later ClearValue must not take it back.
  FRestore.reset();
  TBase::CommitParsed();
  LoadFromField();  // as the field holds it ("5,5" in a number field is 5.5)
  // The browser still shows the last refusal's message.
  if (FShowedError) this->Invalidate();
  FShowedError = false;
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::ClearValue() {
  // A server check refused the value already written: the field takes its
  // value back.
  if (FRestore) {
    TField* f = FDataLink->Field();
    FWriting = true;  // the control keeps its message
    try {
      // When this write started the edit, Cancel reverts the whole row to browse state; otherwise
      // only this field gets its earlier value back.
      if (f && FStartedEdit)
        f->DataSet()->Cancel();  // the edit this value started
      else if (f)
        f->SetValue(*FRestore);
    } catch (const EDatabaseError&) {
    }
    FWriting = false;
    FRestore.reset();
  }
  TBase::ClearValue();
}

template <class TBase, class TLink>
TIWHTMLTag* TIWZQDBInput<TBase, TLink>::StateElement(TIWHTMLTag& AWrapper) const {
  const std::string id = this->InputID();
  // Only the wrapper's direct children are searched; with no match the caller adds no state
  // attributes.
  for (TIWHTMLTag* t : AWrapper.ChildTags())
    if (t->GetParam("id") == id) return t;
  return nullptr;
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::AddStateAttributes(TIWHTMLTag& AElement) const {
  // An editable field gets no attribute, and a control with Enabled off is left as it is.
  if (FieldEditable() || !this->Enabled) return;  // a disabled control is disabled already
  const auto op = FDataLink->GetStateChangeOperation();
  if (op == scoNone) return;
  const bool noReadOnly = AElement.Name() == "select" || AElement.GetParam("type") == "checkbox";
  // For example, scoReadOnly on a select or a check box still gives "disabled", because those
  // elements have no read-only state.
  if (op == scoEnable || noReadOnly) {
    // The attributes are added only when missing, because the base control may have added them
    // already.
    if (!AElement.HasParam("disabled")) AElement.AddBoolParam("disabled");
  } else if (!AElement.HasParam("readonly")) {
    AElement.AddBoolParam("readonly");
  }
}

template <class TBase, class TLink>
void TIWZQDBInput<TBase, TLink>::RenderInput(TIWHTMLTag& AWrapper, TIWCompContext& AContext) {
  TBase::RenderInput(AWrapper, AContext);
  if (TIWHTMLTag* el = StateElement(AWrapper)) {
    AddStateAttributes(*el);
    // The id matches the span added below, so screen readers read the message with the input.
    if (!this->IsValid()) el->AddStringParam("aria-describedby", this->HTMLName() + "_ERROR");
  }
  AWrapper.AddClassParam("zq-dbinput");
  if (FDataLink->Editing() && !FDataLink->GetStateEditCss().empty())
    AWrapper.AddClassParam(FDataLink->GetStateEditCss());
  if (!this->IsValid()) {
    TIWHTMLTag* msg = AWrapper.AddTag("span");
    msg->AddStringParam("id", this->HTMLName() + "_ERROR");
    msg->AddClassParam("zq-dbinput-error");
    msg->AddStringParam("role", "alert");
    msg->AddText(this->ErrorMessage());
  }
}

// ---------------------------------------------------------------- the controls

void TIWZQDBEdit::ValueFromField(const TField* AField) { SetCurrentValue(AField->AsString()); }

void TIWZQDBMemo::ValueFromField(const TField* AField) { SetCurrentValue(AField->AsString()); }

void TIWZQDBCheckBox::ValueFromField(const TField* AField) {
  SetCurrentValue(ZQFieldTextIsTrue(AField->AsString()));
}

const std::string& TIWZQDBSelect::ItemValue(size_t AIndex) const {
  // When Values has an entry at this index it is used; otherwise the item's own text is used.
  return AIndex < Values.size() ? Values[AIndex] : Items[AIndex];
}

void TIWZQDBSelect::ValueFromField(const TField* AField) {
  const std::string text = AField->AsString();
  // With Items {"Red","Blue"} and Values {"R","B"}, a field holding "B" selects index 1; the first
  // match wins, and a null field selects nothing even when an item value is "".
  for (size_t i = 0; i < Items.size(); ++i)
    if (!AField->IsNull() && ItemValue(i) == text) return SetCurrentValue({static_cast<int>(i)});
  SetCurrentValue({});
}

std::string TIWZQDBSelect::FieldTextOf(const std::vector<int>& AValue) const {
  // A value with no selection or an index outside Items writes "", and only the first index is
  // used.
  if (AValue.empty() || AValue.front() < 0 || static_cast<size_t>(AValue.front()) >= Items.size()) return {};
  return ItemValue(static_cast<size_t>(AValue.front()));
}

void TIWZQDBDateInput::ValueFromField(const TField* AField) {
  // "yyyy-mm-dd", perhaps followed by a time.
  const std::string text = AField->AsString();
  TDateTime d;
  // Only the first ten characters are parsed, so a timestamp's time part is ignored; shorter or
  // unparsable text shows no date.
  if (text.size() >= 10 && ZQTryParseDatePattern("yyyy-mm-dd", std::string_view(text).substr(0, 10), d))
    SetCurrentValue(d);
  else
    SetCurrentValue(std::nullopt);
}

std::string TIWZQDBDateInput::FieldTextOf(const std::optional<TDateTime>& AValue) const {
  return AValue ? ZQFormatDatePattern("yyyy-mm-dd", *AValue) : std::string();
}

void TIWZQDBNumberInput::ValueFromField(const TField* AField) {
  double v = 0;
  // Text that does not parse, and infinite or NaN values, show as an empty input and not as a
  // number.
  if (!AField->IsNull() && ZQTryParseFloat(AField->AsString(), v) && std::isfinite(v))
    SetCurrentValue(v);
  else
    SetCurrentValue(std::nullopt);
}

std::string TIWZQDBNumberInput::FieldTextOf(const std::optional<double>& AValue) const {
  return AValue ? ZQFormatFloat(*AValue) : std::string();
}

// The template's members are defined in this file, so each combination of base control and link in
// use is instantiated here; the lookup select pairs its base with the lookup field link.
template class TIWZQDBInput<TIWZQEdit>;
template class TIWZQDBInput<TIWZQMemo>;
template class TIWZQDBInput<TIWZQCheckBox>;
template class TIWZQDBInput<TIWZQSelect>;
template class TIWZQDBInput<TIWZQDateInput>;
template class TIWZQDBInput<TIWZQNumberInput>;
template class TIWZQDBInput<TIWZQLookupSelectBase, TIWZQLookupFieldDataLink>;

}  // namespace zq
