/*
 * Implements the input decoration sets: registers their published properties, builds the jQuery
 * plug-in call each set hands its owner, and queues an immediate script when Active changes during
 * a callback. Mask, format, clear button and popup box are option objects whose JSON comes from
 * their option rows plus a few hand-added keys. The watermark and Bootstrap icon are plain
 * persistent objects that build their output by hand. Each script targets the element named by the
 * owner container's GetJQHTMLName, unless the caller passes a ready jQuery expression instead.
 */
#include "controls/decoration.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/superobject.h"
#include "framework/links.h"
#include "host/servercontroller.h"
#include "host/zqhelpers.h"

namespace zq {

// Registered as published properties, but GetCustomJq claims all three names, so they never reach
// the plug-in's options literal.
ZQ_IMPLEMENT_OPTIONS(TIWZQJQMaskOptions) {
  c.Prop("Enable", &TIWZQJQMaskOptions::GetEnable, &TIWZQJQMaskOptions::SetEnable);
  c.Prop("Active", &TIWZQJQMaskOptions::GetActive, &TIWZQJQMaskOptions::SetActive);
  c.Prop("Mask", &TIWZQJQMaskOptions::GetMask, &TIWZQJQMaskOptions::SetMask);
}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQFormatOptions) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQWatermarkOptions) {
  c.Prop("Enable", &TIWZQJQWatermarkOptions::Enable);
  c.Prop("Active", &TIWZQJQWatermarkOptions::GetActive, &TIWZQJQWatermarkOptions::SetActive);
  c.Prop("Text", &TIWZQJQWatermarkOptions::Text);
  // Color and ClassName are stored only when they differ from their defaults, as the Is...Stored
  // checks decide.
  c.Prop("Color", &TIWZQJQWatermarkOptions::Color).Stored(&TIWZQJQWatermarkOptions::IsColorStored);
  c.Prop("ClassName", &TIWZQJQWatermarkOptions::ClassName).Stored(&TIWZQJQWatermarkOptions::IsClassNameStored);
  c.Prop("UseNative", &TIWZQJQWatermarkOptions::UseNative);
  c.Prop("HideBeforeUnload", &TIWZQJQWatermarkOptions::HideBeforeUnload);
}
ZQ_IMPLEMENT_CLASS(TIWZQClearButtonPicture) {
  c.Prop("Source", &TIWZQClearButtonPicture::Source);
}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQClearButtonOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPopupBoxOptions) {
  c.Prop("Enable", &TIWZQJQPopupBoxOptions::GetEnable, &TIWZQJQPopupBoxOptions::SetEnable);
}
ZQ_IMPLEMENT_CLASS(TIWZQBootstrapIcon) {
  c.Prop("Icon", &TIWZQBootstrapIcon::GetIcon, &TIWZQBootstrapIcon::SetIcon);
  c.Prop("White", &TIWZQBootstrapIcon::GetWhite, &TIWZQBootstrapIcon::SetWhite);
}

namespace {

// False when no server controller exists. In debug mode DebugBreak puts a line break between
// generated statements; otherwise it adds nothing.
bool ScriptDebug() { return gServerController && gServerController->JavaScriptDebug; }
std::string DebugBreak() { return ScriptDebug() ? "\r\n" : ""; }

// "$(\"#NAME\")" with the alias; the name escaped for the script string.
std::string TargetOf(const std::string& AVar, const std::string& ATarget) {
  // A non-empty AVar is used exactly as given, without escaping. With an empty AVar and target
  // EDIT1, the result is the jQuery alias applied to "#EDIT1".
  return AVar.empty() ? Format("%s(\"#%s\")", ZQJQuery, ZQJsEscapeUnquoted(ATarget)) : AVar;
}

// A text inside '...' in script.
std::string SingleQuoted(std::string_view text) {
  // After script escaping, each single quote still present gets a backslash, so the text cannot
  // end the '...' literal early.
  std::string r = "'";
  for (char ch : ZQJsEscapeUnquoted(text)) {
    if (ch == '\'') r += "\\'";
    else r += ch;
  }
  return r + "'";
}

bool InCallback() { return ZQIsCallBack(); }

}  // namespace

// ---------------------------------------------------------------- mask

void TIWZQJQMaskOptions::Initialize() {
  // After the base initialisation, Active starts out true.
  TIWZQJSon::Initialize();
  FActive = true;
}

std::string TIWZQJQMaskOptions::GetTargetHTMLName() {
  IIWZQJSContainer* c = GetZQJSContainer();
  return c ? c->GetJQHTMLName() : std::string();
}

std::string TIWZQJQMaskOptions::GetDefinitionsJS() {
  std::string r;
  TIWZQJSonDynObjList* defs = GetDefinitions();
  // A null list is treated as empty. A definition whose value text is empty is skipped.
  for (int i = 0; defs && i < defs->Count(); ++i) {
    TIWZQJSonDynObjItem* item = defs->Items(i);
    std::string value = item->GetValue().ToString();
    if (value.empty()) continue;
    // The value is wrapped in brackets. Name 9 with value 0-9 gives
    // $.mask.definitions['9']="[0-9]";
    r += Format("%s.mask.definitions[%s]=\"[%s]\";", ZQJQuery, SingleQuoted(item->GetName()),
                ZQJsEscapeUnquoted(value));
  }
  return r;
}

std::string TIWZQJQMaskOptions::GetScript(const std::string& AVar) {
  // The definitions come before the mask call, so custom placeholder characters are already
  // registered when the mask is read.
  std::string target = TargetOf(AVar, GetTargetHTMLName());
  return GetDefinitionsJS() + DebugBreak() +
         Format("%s.mask(\"%s\",%s);", target, ZQJsEscapeUnquoted(FMask), GetJSonText());
}

void TIWZQJQMaskOptions::SetActive(bool v) {
  FActive = v;
  IIWZQJSContainer* c = GetZQJSContainer();
  // Outside a callback, or without a container, the value is only stored and takes effect at the
  // next render.
  if (!c || !InCallback()) return;
  c->AddJavaScriptToAjaxResponse(
      v ? GetScript("") : Format("%s(\"#%s\").unmask();", ZQJQuery, ZQJsEscapeUnquoted(GetTargetHTMLName())), false,
      false);
}

bool TIWZQJQMaskOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  // Returning true marks these names as handled, which keeps them out of the generated JSON.
  if (APropName == "Enable" || APropName == "Active" || APropName == "Mask") return true;
  return TIWZQJSon::GetCustomJq(APropName, AJSon);
}

// ---------------------------------------------------------------- format

std::string TIWZQJQFormatOptions::GetScript(const std::string& AVar) {
  IIWZQJSContainer* c = GetZQJSContainer();
  // With no container, the target name is empty.
  return Format("%s.format(%s);", TargetOf(AVar, c ? c->GetJQHTMLName() : std::string()), GetJSonText());
}

// ---------------------------------------------------------------- watermark

std::string TIWZQJQWatermarkOptions::GetTargetHTMLName() { return FOwner ? FOwner->GetJQHTMLName() : std::string(); }

std::string TIWZQJQWatermarkOptions::GetScript(const std::string& AVar) {
  std::string target = TargetOf(AVar, GetTargetHTMLName());
  // The options object starts empty and gets only the values that differ from their defaults. For
  // example, Color "#f00" with everything else at its default gives {"color":"#f00"}; with all
  // defaults it gives {}.
  ISuperObject o = SO();
  TSuperTableString* t = o->AsObject();
  if (ClassName != "watermark") t->PutO("className", TSuperObject::Create(ClassName));
  if (!UseNative) t->PutO("useNative", TSuperObject::Create(false));
  if (!HideBeforeUnload) t->PutO("hideBeforeUnload", TSuperObject::Create(false));
  if (Color != "#aaa") t->PutO("color", TSuperObject::Create(Color));
  return Format("%s%s(%s,%s);", target, GetPrefix(), ZQJsEscape(Text), o->AsJSon(false, true, false));
}

// These are static and act through the plug-in's page-wide functions, not on one element.
std::string TIWZQJQWatermarkOptions::jsShowAll() { return ZQJQuery + GetPrefix() + ".ShowAll();"; }
std::string TIWZQJQWatermarkOptions::jsHideAll() { return ZQJQuery + GetPrefix() + ".HideAll();"; }

void TIWZQJQWatermarkOptions::AjaxShowAll() {
  if (FOwner) FOwner->AddJavaScriptToAjaxResponse(jsShowAll(), true, true);
}

void TIWZQJQWatermarkOptions::AjaxHideAll() {
  if (FOwner) FOwner->AddJavaScriptToAjaxResponse(jsHideAll(), true, true);
}

void TIWZQJQWatermarkOptions::SetActive(bool v) {
  FActive = v;
  // As with the mask, outside a callback or without an owner this only stores the value.
  if (!FOwner || !InCallback()) return;
  FOwner->AddJavaScriptToAjaxResponse(Format(v ? "%s(\"#%s\").WatermarkActivate();" : "%s(\"#%s\").WatermarkUnactivate();",
                                             ZQJQuery, ZQJsEscapeUnquoted(GetTargetHTMLName())),
                                      false, false);
}

// FActive is copied directly rather than through SetActive, so assigning never queues a script.
// FOwner is not copied.
void TIWZQJQWatermarkOptions::Assign(const TPersistent* Source) {
  if (auto* w = dynamic_cast<const TIWZQJQWatermarkOptions*>(Source)) {
    Enable = w->Enable;
    FActive = w->FActive;
    Text = w->Text;
    Color = w->Color;
    ClassName = w->ClassName;
    UseNative = w->UseNative;
    HideBeforeUnload = w->HideBeforeUnload;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- clear button

void TIWZQClearButtonPicture::Assign(const TPersistent* ASource) {
  if (auto* p = dynamic_cast<const TIWZQClearButtonPicture*>(ASource)) {
    Source = p->Source;
    return;
  }
  TPersistent::Assign(ASource);
}

void TIWZQJQClearButtonOptions::BeforeDestruction() {
  // The picture is freed before the base class tears down.
  FPicture.reset();
  TIWZQJSon::BeforeDestruction();
}

std::string TIWZQJQClearButtonOptions::TargetJQHTMLName() {
  IIWZQJSContainer* c = GetZQJSContainer();
  return c ? c->GetJQHTMLName() : std::string();
}

TIWZQClearButtonPicture* TIWZQJQClearButtonOptions::GetPicture() {
  if (!FPicture) {
    // Created lazily. Its name is taken from the target name at creation and does not follow a
    // later rename.
    FPicture.reset(Create<TIWZQClearButtonPicture>());
    FPicture->Name = TargetJQHTMLName() + "_ClearBtn";
  }
  return FPicture.get();
}

// The given picture's fields are copied into this set's own picture; the argument is not kept.
void TIWZQJQClearButtonOptions::SetPicture(TIWZQClearButtonPicture* APicture) { GetPicture()->Assign(APicture); }

ISuperObject TIWZQJQClearButtonOptions::GetJSon() {
  // The base JSON may be null. A new object is made only when there is an icon URL to add, and it
  // replaces any iconurl the option row wrote.
  ISuperObject j = TIWZQJSon::GetJSon();
  if (FPicture && !FPicture->Source.empty()) {
    if (!j) j = SO();
    j->AsObject()->PutO("iconurl", TSuperObject::Create(FPicture->Source));
  }
  return j;
}

std::string TIWZQJQClearButtonOptions::GetFixedScript(TObject* AFunc, bool& AFlag) {
  // Only the onClear function gets the extra line, which registers the target through
  // AddChangedControl.
  if (AFunc == GetOnClear()) {
    AFlag = true;  // after the function's own script
    return Format("AddChangedControl(\"%s\");", ZQJsEscapeUnquoted(TargetJQHTMLName()));
  }
  return TIWZQJSon::GetFixedScript(AFunc, AFlag);
}

std::string TIWZQJQClearButtonOptions::GetScript() {
  return Format("%s.inputClearBtn(%s);", ZQGetJQuery(TargetJQHTMLName()), GetJSonText());
}

std::string TIWZQJQClearButtonOptions::GetJSFile() { return IWZQJQJSClearButton(); }

std::string TIWZQJQClearButtonOptions::ButtonScript(const std::string& ACall) {
  // The guard turns each button call into a no-op when the element is missing or the plug-in has
  // not stored its inputMethods data on it.
  return Format("var $el = %s;", ZQGetJQuery(TargetJQHTMLName())) + DebugBreak() +
         "if (($el.length) && ($el.data(\"inputMethods\"))) { $el.data(\"inputMethods\")." + ACall + " }";
}

std::string TIWZQJQClearButtonOptions::jsShowClearButton(bool ACheckLength) {
  return ButtonScript(Format("showbutton(%s);", JQBoolStr(ACheckLength)));
}
std::string TIWZQJQClearButtonOptions::jsHideButton() { return ButtonScript("hidebutton();"); }
std::string TIWZQJQClearButtonOptions::jsAdjustPosition() { return ButtonScript("adjustPosition();"); }

void TIWZQJQClearButtonOptions::ShowClearButton(bool ACheckLength) {
  // Without a container nothing is queued.
  if (IIWZQJSContainer* c = GetZQJSContainer()) c->AddJavaScriptToResponse(jsShowClearButton(ACheckLength), true, true);
}

void TIWZQJQClearButtonOptions::HideButton() {
  if (IIWZQJSContainer* c = GetZQJSContainer()) c->AddJavaScriptToResponse(jsHideButton(), true, true);
}

// ---------------------------------------------------------------- popup box

void TIWZQJQPopupBoxOptions::SetPopElement(TComponent* AValue) {
  FPopElement = AValue;
  // Picking a pop element turns Enable on, but only at design time and not while the form is
  // loading. This keeps a stored Enable value from being overwritten during load.
  if (AValue && GetIsDesignMode()) {
    TComponent* owner = GetImplComponent();
    if (!owner || !owner->HasState(csLoading)) FEnable = true;
  }
}

bool TIWZQJQPopupBoxOptions::GetIsDesignMode() {
  TComponent* owner = GetImplComponent();
  return owner && owner->HasState(csDesigning);
}

std::string TIWZQJQPopupBoxOptions::GetPopElementHTMLName() {
  // An element that is not a script container, or a freed one, gives an empty name.
  auto* c = dynamic_cast<IIWZQJSContainer*>(FPopElement.Get());
  return c ? "#" + c->GetHTMLName() : std::string();
}

void TIWZQJQPopupBoxOptions::AddValidateJSFiles(std::vector<std::string>& ALinks) {
  std::string f = IWZQJQJSPopBox();
  // The plug-in file is added at most once, however many popup boxes ask for it.
  if (std::find(ALinks.begin(), ALinks.end(), f) == ALinks.end()) ALinks.push_back(f);
}

ISuperObject TIWZQJQPopupBoxOptions::GetJSon() {
  ISuperObject j = TIWZQJSon::GetJSon();
  // An object is always made because popboxElem is always written, even when it is empty.
  if (!j) j = SO();
  IIWZQJSContainer* c = GetZQJSContainer();
  j->AsObject()->PutO("popboxElem", TSuperObject::Create(GetPopElementHTMLName()));
  j->AsObject()->PutO("control", TSuperObject::Create(c ? c->GetJQHTMLName() : std::string()));
  return j;
}

bool TIWZQJQPopupBoxOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  if (APropName == "Enable" || APropName == "PopElement") return true;
  return TIWZQJSon::GetCustomJq(APropName, AJSon);
}

// ---------------------------------------------------------------- Bootstrap icon

std::string TIWZQBootstrapIcon::GetCssClass() const {
  if (FIcon.empty()) return {};
  // Icon "icon-ok" with White set gives "bs-icon bs-icon-white icon-ok"; without White it gives
  // "bs-icon icon-ok".
  return std::string("bs-icon") + (FWhite ? " bs-icon-white" : "") + " " + FIcon;
}

void TIWZQBootstrapIcon::Reset() {
  FIcon.clear();
  FWhite = false;
}

}  // namespace zq
