/*
 * Builds an intro.js guided tour on the page and drives it from the server. GetRenderScript writes
 * a page variable NAME_IntroObj set to null and a function NAME_init. That function creates the
 * plug-in object, passes it the options JSON with a steps array built from the step list,
 * registers the event functions and wraps the before-change handler. Start and GoToStep first call
 * NAME_init through CheckInitJS when the object is still null, so the tour is built on first use.
 * Exit and Refresh run only on a tour that already exists. Option changes made during callbacks
 * become setOption calls behind the same check. Steps hold their controls through links that
 * Notification clears when a control goes away.
 */
#include "components/intro/intro.h"

#include "events/func.h"
#include "events/jscript.h"
#include "foundation/asciicase.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/proppath.h"
#include "foundation/stringlist.h"
#include "foundation/superobject.h"
#include "framework/links.h"
#include "host/zqhelpers.h"

namespace zq {

ZQ_IMPLEMENT_OPTIONS(TIWZQJQIntroEvents) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQIntroOptions) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQIntroControl) {
  // Step is only the item's index, so it is read-only and never stored.
  c.Prop("Step", &TIWZQJQIntroControl::GetStep).Stored(false);
  c.Prop("Control", &TIWZQJQIntroControl::GetControl, &TIWZQJQIntroControl::SetControl);
  c.Prop("IntroText", &TIWZQJQIntroControl::GetIntroText, &TIWZQJQIntroControl::SetIntroText);
  c.Prop("Position", &TIWZQJQIntroControl::GetPosition, &TIWZQJQIntroControl::SetPosition);
  c.Prop("JQuerySelector", &TIWZQJQIntroControl::GetJQuerySelector,
         &TIWZQJQIntroControl::SetJQuerySelector);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQIntroControlList) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomIntro) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQIntro) {
  c.Prop("JQIntroOptions", &TIWZQJQIntro::GetJQIntroOptions, &TIWZQJQIntro::SetJQIntroOptions);
  c.Prop("JQIntroControlList", &TIWZQJQIntro::GetJQIntroControlList,
         &TIWZQJQIntro::SetJQIntroControlList);
}

const std::string& IWZQJQIntroPositionStr(TIWZQJQIntroPosition APos) {
  // Looks up the enum's JSON text by its ordinal: jqipBottom, jqipTop, jqipLeft and jqipRight are
  // 0 to 3, so jqipLeft gives "left".
  return ZqEnumJSonTexts(APos)[static_cast<std::size_t>(APos)];
}

namespace {
const char* Br() {
  // Line breaks appear only when script debugging is on; otherwise the generated script stays on
  // one line.
  return ZQJavascriptDebug() ? "\r\n" : "";
}
}  // namespace

// ---------------------------------------------------------------- events and options

std::string TIWZQJQIntroEvents::GetRenderJavascript(const std::string& AIntroObj) {
  std::string r;
  // Handlers are registered in this order, one statement each, and a function with an empty script
  // is skipped.
  const std::pair<TIWZQJSonFunc*, const char*> handlers[] = {
      {GetOnComplete(), "oncomplete"},
      {GetOnExit(), "onexit"},
      {GetOnChange(), "onchange"},
      {GetOnBeforeChange(), "onbeforechange"},
      {GetOnAfterChange(), "onafterchange"}};
  for (const auto& [func, name] : handlers) {
    const std::string s = func->GetScriptToExecute();
    // For an object TOUR_IntroObj with an exit script S, this adds TOUR_IntroObj.onexit(S);.
    if (!s.empty()) r += Format("%s.%s(%s);", AIntroObj, name, s) + Br();
  }
  return r;
}

TIWZQJQIntroOptions* TIWZQJQIntroEvents::GetJQIntroOptions() {
  auto* options = dynamic_cast<TIWZQJQIntroOptions*>(GetOwner());
  // The events must be owned by intro options; any other owner raises EInvalidCast.
  if (!options) throw EInvalidCast("Invalid class typecast");
  return options;
}

TIWZQJQCustomIntro* TIWZQJQIntroOptions::GetZQIntro() {
  auto* intro = dynamic_cast<TIWZQJQCustomIntro*>(GetOwner());
  if (!intro) throw EInvalidCast("Invalid class typecast");
  return intro;
}

void TIWZQJQIntroOptions::GetMemberSetterScriptParts(TIWZQResponseMemberList* AMembers,
                                                     TStringList* AScript) {
  // With no members or no script list, nothing is added.
  if (!AMembers || !AScript) return;
  TIWZQJQCustomIntro* intro = GetZQIntro();
  bool first = true;
  for (const auto& rec : GetMembersJSon(AMembers, true, true)) {
    if (!rec.JSon) continue;
    // The tour is built first, so the change is never a call on null and is
    // kept by the tour that the next Start shows.
    if (first) AScript->Add(intro->CheckInitJS());
    // The init check is written once, before the first setOption, however many members changed.
    first = false;
    // The member name is quoted and its value is written as JSON, for example
    // TOUR_IntroObj.setOption("nextLabel","Go");.
    AScript->Add(Format("%s.setOption(\"%s\",%s);", intro->GetIntroObj(), rec.Name,
                        rec.JSon->AsJSon(false, true, true)));
  }
}

// ---------------------------------------------------------------- steps

TIWZQJQIntroControl::TIWZQJQIntroControl(TCollection* ACollection) : TCollectionItem(ACollection) {}

std::string TIWZQJQIntroControl::GetElementID() const {
  TComponent* control = GetControl();
  // A step without a control uses its selector text as the id. An empty result gives a step with
  // no element.
  if (!control) return FJQuerySelector;
  // A drop-down points the tour at its own visible element instead of the control's element.
  if (auto* dropDown = dynamic_cast<IIWZQJQDropDownInterface*>(control)) return dropDown->GetJQDropDownID();
  return ZQGetCtrlHTMLName(control);
}

std::string TIWZQJQIntroControl::GetDisplayName() const {
  if (TComponent* control = GetControl()) return ZQGetCtrlHTMLName(control);
  return TCollectionItem::GetDisplayName();
}

void TIWZQJQIntroControl::Assign(const TPersistent* Source) {
  if (const auto* step = dynamic_cast<const TIWZQJQIntroControl*>(Source)) {
    // Copies the published properties of another step; any other source goes to the collection
    // item's usual Assign.
    ZQCopyPublishedProps(step, this);
    return;
  }
  TCollectionItem::Assign(Source);
}

TIWZQJQIntroControlList::TIWZQJQIntroControlList(TPersistent* AOwner)
    : TCollection(TIWZQJQIntroControl::StaticClass(), AOwner) {}

TIWZQJQIntroControl* TIWZQJQIntroControlList::Add() {
  // The collection was built with TIWZQJQIntroControl as its item class, so every new item has
  // that type.
  return static_cast<TIWZQJQIntroControl*>(TCollection::Add());
}

TIWZQJQIntroControl* TIWZQJQIntroControlList::Add(TComponent* AControl,
                                                  const std::string& AIntroText,
                                                  TIWZQJQIntroPosition APosition) {
  // A second Add for the same control keeps its place in the list and overwrites the text and
  // position: Add(edit,"A",jqipRight) then Add(edit,"B",jqipTop) leaves one step, "B" on top.
  TIWZQJQIntroControl* step = ExistsByControl(AControl);
  if (!step) {
    step = Add();
    step->SetControl(AControl);
  }
  step->SetIntroText(AIntroText);
  step->SetPosition(APosition);
  return step;
}

TIWZQJQIntroControl* TIWZQJQIntroControlList::Add(const std::string& AElementID,
                                                  const std::string& AIntroText,
                                                  TIWZQJQIntroPosition APosition) {
  // Ids are matched without regard to ASCII case, so "helplink" reuses the step added as
  // "HELPLINK".
  TIWZQJQIntroControl* step = ExistsByJQuerySelector(AElementID);
  if (!step) {
    step = Add();
    step->SetJQuerySelector(AElementID);
  }
  step->SetIntroText(AIntroText);
  step->SetPosition(APosition);
  return step;
}

TIWZQJQIntroControl* TIWZQJQIntroControlList::ExistsByControl(TComponent* AControl) {
  // The search runs from the end, so the last matching step is the one returned.
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->GetControl() == AControl) return Items(i);
  return nullptr;
}

TIWZQJQIntroControl* TIWZQJQIntroControlList::ExistsByJQuerySelector(const std::string& AText) {
  for (int i = Count() - 1; i >= 0; --i)
    if (SameTextAscii(Items(i)->GetJQuerySelector(), AText)) return Items(i);
  return nullptr;
}

void TIWZQJQIntroControlList::Remove(TComponent* AControl) {
  if (!AControl) return;
  // Deletes only the last step found for the control; a null control does nothing.
  if (TIWZQJQIntroControl* step = ExistsByControl(AControl)) Delete(step->GetIndex());
}

void TIWZQJQIntroControlList::ControlDestroyed(TComponent* AComponent) {
  // Matching steps stay in the tour with the control cleared, so GetElementID falls back to their
  // selector.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetControl() == AComponent) Items(i)->SetControl(nullptr);
}

// ---------------------------------------------------------------- tour

TIWZQJQCustomIntro::TIWZQJQCustomIntro(TComponent* AOwner) : TIWZQJQComponent(AOwner) {}
TIWZQJQCustomIntro::~TIWZQJQCustomIntro() = default;

TIWZQJQIntroOptions* TIWZQJQCustomIntro::GetJQIntroOptions() {
  // Created on first use with the tour as owner, which GetZQIntro's cast relies on.
  if (!FOptions)
    FOptions.reset(
        TIWZQJSon::CreateSingle(TIWZQJQIntroOptions::StaticClass(), this, "JQIntroOptions"));
  return static_cast<TIWZQJQIntroOptions*>(FOptions.get());
}
void TIWZQJQCustomIntro::SetJQIntroOptions(TIWZQJQIntroOptions* AValue) {
  GetJQIntroOptions()->Assign(AValue);
}

void TIWZQJQCustomIntro::OnChange(TZQTypedHandler<TTourStepEvent> AHandler) {
  // The handler is set on the OnChange function inside the options' Events object.
  ZQSetTypedEvent(GetJQIntroOptions()->GetEvents()->GetOnChange(), std::move(AHandler));
}

void TIWZQJQCustomIntro::OnBeforeChange(TZQTypedHandler<TTourStepEvent> AHandler) {
  ZQSetTypedEvent(GetJQIntroOptions()->GetEvents()->GetOnBeforeChange(), std::move(AHandler));
}

void TIWZQJQCustomIntro::OnAfterChange(TZQTypedHandler<TTourStepEvent> AHandler) {
  ZQSetTypedEvent(GetJQIntroOptions()->GetEvents()->GetOnAfterChange(), std::move(AHandler));
}

TIWZQJQIntroControlList* TIWZQJQCustomIntro::GetJQIntroControlList() {
  if (!FSteps) FSteps.reset(Create<TIWZQJQIntroControlList>(this));
  return FSteps.get();
}
void TIWZQJQCustomIntro::SetJQIntroControlList(TIWZQJQIntroControlList* AValue) {
  GetJQIntroControlList()->Assign(AValue);
}

std::string TIWZQJQCustomIntro::GetIntroObj() {
  // An HTML name of TOUR gives TOUR_IntroObj.
  return Format("%s_IntroObj", GetJQHTMLName());
}

std::string TIWZQJQCustomIntro::CheckInitJS() {
  return Format("if (!%s) { %s_init(); }", GetIntroObj(), GetJQHTMLName());
}

std::string TIWZQJQCustomIntro::jsStart() {
  return CheckInitJS() + Format("%s.start();", GetIntroObj());
}
void TIWZQJQCustomIntro::Start() {
  AddJavaScriptToResponse(jsStart(), true, true);
}

std::string TIWZQJQCustomIntro::jsGoToStep(int AStep) {
  // GoToStep(1) sends goToStep(2): the list index is 0-based and the plug-in's number is 1-based.
  return CheckInitJS() + Format("%s.goToStep(%d);", GetIntroObj(), AStep + 1);
}
void TIWZQJQCustomIntro::GoToStep(int AStep) {
  AddJavaScriptToResponse(jsGoToStep(AStep), true, true);
}

std::string TIWZQJQCustomIntro::jsExit() {
  // Exit does not build the tour; on a tour never started, nothing happens.
  return Format("if (%s) { %s.exit(); }", GetIntroObj(), GetIntroObj());
}
void TIWZQJQCustomIntro::Exit() {
  AddJavaScriptToResponse(jsExit(), true, true);
}

std::string TIWZQJQCustomIntro::jsRefresh() {
  return Format("if (%s) { %s.refresh(); }", GetIntroObj(), GetIntroObj());
}
void TIWZQJQCustomIntro::Refresh() {
  AddJavaScriptToResponse(jsRefresh(), true, true);
}

void TIWZQJQCustomIntro::AddIntroControl(TComponent* AControl, const std::string& AText) {
  // Adds at the bottom position, reusing any step the control already has.
  GetJQIntroControlList()->Add(AControl, AText, TIWZQJQIntroPosition::jqipBottom);
}
void TIWZQJQCustomIntro::RemoveIntroControl(TComponent* AControl) {
  GetJQIntroControlList()->Remove(AControl);
}

void TIWZQJQCustomIntro::GetScriptLinks(TStringList& AList) {
  TIWZQJQComponent::GetScriptLinks(AList);
  AList.Add(ZQMinFile("intro/intro.js", "intro/intro.min.js"));
}

std::unique_ptr<TIWHTMLTag> TIWZQJQCustomIntro::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWZQJQComponent::RenderHTML(AContext);
  ZQAddLinkFile(AContext, ZQJsUrlBase, ZQMinFile("intro/introjs.css", "intro/introjs.min.css"),
                HasState(csDesigning));
  return tag;
}

namespace {

// Before each step (around the application's own before-change handler): a
// step on the left or the right whose tooltip would not fit beside its
// element in the window (a phone) is shown below it instead, where the
// plug-in keeps the tooltip inside the window's width; its own side comes
// back when it fits again. (Registered after the tour's events: a handler
// registered later by a script of its own replaces it.)
constexpr const char* kFitSides =
    "(function(t){var f=t._introBeforeChangeCallback;t.onbeforechange(function(el){"
    "var s=this._introItems&&this._introItems[this._currentStep];"
    "if(s){if(s.zqSide===undefined)s.zqSide=s.position;s.position=s.zqSide;"
    "if(el&&el.getBoundingClientRect&&(s.position===\"left\"||s.position===\"right\")){"
    "var r=el.getBoundingClientRect(),w=Math.min(320,window.innerWidth);"
    "if(s.position===\"right\"?r.right+w>window.innerWidth:r.left<w)s.position=\"bottom\";}}"
    "if(typeof f===\"function\")return f.apply(this,arguments);});})(%s);";

}  // namespace

std::string TIWZQJQCustomIntro::GetRenderScript() {
  const std::string obj = GetIntroObj();
  std::string r = TIWZQJQComponent::GetRenderScript();
  // Declared null at page level so that CheckInitJS can test it before the tour is built.
  r += Format("var %s = null;", obj) + Br();
  r += Format("function %s_init(){", GetJQHTMLName()) + Br();
  r += Format("%s = introJs();", obj) + Br();
  ISuperObject options = GetJQIntroOptions()->GetJSon();
  // The options may have no JSON yet; an empty object then still gets the steps and the setOptions
  // call.
  if (!options) options = SO();
  TIWZQJQIntroControlList* list = GetJQIntroControlList();
  // With no steps, no steps key is written.
  if (list->Count() > 0) {
    ISuperObject steps = TSuperObject::Create(stArray);
    for (int i = 0; i < list->Count(); ++i) {
      TIWZQJQIntroControl* s = list->Items(i);
      const std::string id = s->GetElementID();
      ISuperObject o = SO();
      // A selector, which the plug-in looks up on every start: the host
      // replaces a control's element when it re-renders it, so an element
      // found once, when the tour was built, would be a stale one later.
      if (!id.empty()) o->PutS("element", "#" + id);
      // Without FIntroTextsAreHTML, text such as "a<b" is escaped for HTML before the plug-in
      // inserts it as HTML.
      o->PutS("intro", FIntroTextsAreHTML ? s->GetIntroText() : HTMLEscape(s->GetIntroText()));
      // Bottom is left out of the step's JSON; any other side is written as its text, for example
      // "position":"right" for jqipRight.
      if (s->GetPosition() != TIWZQJQIntroPosition::jqipBottom)
        o->PutS("position", IWZQJQIntroPositionStr(s->GetPosition()));
      steps->AsArray()->Add(o);
    }
    options->PutO("steps", steps);
  }
  r += Format("%s.setOptions(%s);", obj, options->AsJSon(ZQJSonIdent(), true, false)) + Br();
  // The event registrations come after setOptions, inside NAME_init.
  r += GetJQIntroOptions()->GetEvents()->GetRenderJavascript(obj);
  // The side-fitting wrapper comes last: it reads the before-change handler already registered and
  // calls it after adjusting the step's position.
  r += Format(kFitSides, obj.c_str()) + Br();
  r += "}";
  return r;
}

// The base is notified first. Then, on a removal while this tour is not itself being destroyed and
// has steps, the removed component is cleared from every step that points at it.
void TIWZQJQCustomIntro::Notification(TComponent* AComponent, TOperation Operation) {
  TIWZQJQComponent::Notification(AComponent, Operation);
  // Steps clear their own links to freed controls of any owner; a sibling's
  // removal (also a move to another owner) is handled here as well.
  if (Operation == opRemove && !HasState(csDestroying) && FSteps && FSteps->Count() > 0)
    FSteps->ControlDestroyed(AComponent);
}

}  // namespace zq
