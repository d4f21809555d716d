// The plain host controls: label, button, edit (host/controls.h).
#include <utility>

#include "foundation/html.h"
#include "host/application.h"
#include "host/context.h"
#include "host/controls.h"
#include "host/http.h"
#include "host/security.h"

namespace zq {

// ---------------------------------------------------------------- plain controls

void TIWLabel::SetCaption(const std::string& v) {
  // An unchanged caption returns before Invalidate, so setting the same text does not invalidate
  // the label.
  if (v == caption_) return;
  caption_ = v;
  Invalidate();
}

std::unique_ptr<TIWHTMLTag> TIWLabel::RenderHTML(TIWCompContext&) {
  auto tag = std::make_unique<TIWHTMLTag>("span");
  tag->AddStringParam("id", HTMLName());
  if (!Hint.empty()) tag->AddStringParam("title", Hint);
  tag->AddText(caption_);
  return tag;
}

void TIWButton::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Invalidate();
}

std::unique_ptr<TIWHTMLTag> TIWButton::RenderHTML(TIWCompContext& AContext) {
  auto tag = std::make_unique<TIWHTMLTag>("input", TIWHTMLTag::TClosingTag::ctdNone);
  tag->AddStringParam("type", "button");
  tag->AddStringParam("id", HTMLName());
  tag->AddStringParam("name", HTMLName());
  tag->AddStringParam("value", caption_);
  if (!Hint.empty()) tag->AddStringParam("title", Hint);
  if (!Enabled) tag->AddBoolParam("disabled");
  std::string name = HTMLName();
  if (OnAsyncClick) {
    // The same name goes into the onclick script and into the registry, so a posted callback of
    // that name reaches this button's handler.
    std::string cb = name + ".DoOnAsyncClick";
    // asyncClickUrlScript_ is inserted unquoted right after an empty string literal, so its text
    // joins that first argument's expression.
    tag->AddStringParam("onclick", "executeAjaxEvent(\"\"" + asyncClickUrlScript_ + ", null, " + JSString(cb) +
                                       ", true, null, true); return false;");
    if (TIWApplication* app = AContext.WebApplication()) {
      // Each render calls Register with the same name, and the lambda captures this, so
      // BeforeDestruction has to neutralise the entry.
      TIWCallback* entry = app->CallBacks().Register(cb, [this](TStringList& AParams) {
        if (!OnAsyncClick) return;
        // The parameters are readable only while the handler runs.
        struct Reset {
          const TStringList*& Slot;
          ~Reset() { Slot = nullptr; }
        } reset{asyncClickParams_};
        asyncClickParams_ = &AParams;
        OnAsyncClick(this);
      });
      // Kept so BeforeDestruction can find the entry by name.
      callbackApp_ = app;
      callbackName_ = entry->Name();
    }
  } else {
    tag->AddStringParam("onclick", "SubmitClickConfirm(" + JSString(name) + ", false, true, \"\"); return false;");
  }
  return tag;
}

void TIWButton::BeforeDestruction() {
  // The entry stays registered but gets an empty handler, so a later callback no longer touches
  // this button.
  if (callbackApp_)
    if (TIWCallback* cb = callbackApp_->CallBacks().Find(callbackName_)) cb->SetHandler([](TStringList&) {});
  callbackApp_ = nullptr;
  TIWBaseControl::BeforeDestruction();
}

void TIWButton::SetAsyncClickUrlScript(std::string AScript) {
  if (AScript == asyncClickUrlScript_) return;
  asyncClickUrlScript_ = std::move(AScript);
  Invalidate();
}

void TIWButton::Submit(const std::string& AValue) {
  submitParam_ = AValue;
  if (OnClick) OnClick(this);
}

void TIWEdit::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  Invalidate();
}

std::unique_ptr<TIWHTMLTag> TIWEdit::RenderHTML(TIWCompContext&) {
  // A read-only edit shown as a label has no name attribute and no input, so a form post carries
  // nothing for it.
  if (!Editable && NonEditableAsLabel) {
    // Shown as a label: the text (never a password's), no input to post.
    auto label = std::make_unique<TIWHTMLTag>("span");
    label->AddStringParam("id", HTMLName());
    if (!PasswordPrompt) label->AddText(text_);
    return label;
  }
  auto tag = std::make_unique<TIWHTMLTag>("input", TIWHTMLTag::TClosingTag::ctdNone);
  tag->AddStringParam("type", PasswordPrompt ? "password" : "text");
  tag->AddStringParam("id", HTMLName());
  tag->AddStringParam("name", HTMLName());
  // A password is never written back into the page.
  if (!PasswordPrompt) tag->AddStringParam("value", text_);
  if (MaxLength > 0) tag->AddIntegerParam("maxlength", MaxLength);
  if (!Hint.empty()) tag->AddStringParam("title", Hint);
  if (!Enabled) tag->AddBoolParam("disabled");
  if (!Editable) tag->AddBoolParam("readonly");
  tag->AddStringParam("oninput", "AddChangedControl(" + JSString(HTMLName()) + ");");
  return tag;
}

void TIWEdit::SetValue(const std::string& AValue) {
  if (AValue == text_) return;
  // The server checks what the browser checks: a longer text (in UTF-16
  // code units, as the browser counts) is not taken.
  if (MaxLength > 0) {
    // UTF-8 bytes are counted as UTF-16 units: continuation bytes (10xxxxxx) add nothing, lead
    // bytes 0xF0 and up add 2 (a surrogate pair), others 1. Example: "a€😀" is 1+3+4 bytes and
    // counts 1+1+2 = 4.
    size_t units = 0;
    for (unsigned char ch : AValue)
      if ((ch & 0xC0) != 0x80) units += ch >= 0xF0 ? 2 : 1;
    // A too-long value is dropped silently: text_ keeps its old value and OnChange does not run.
    if (units > static_cast<size_t>(MaxLength)) return;
  }
  // oldText_ holds the previous text only while OnChange runs; it is emptied right after.
  oldText_ = std::exchange(text_, AValue);  // the browser already shows it: no refresh
  if (OnChange) OnChange(this);
  oldText_.clear();
}

}  // namespace zq
