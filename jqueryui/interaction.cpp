/*
 * Implements the interaction option classes. The drag and resize "stop" handlers get a fixed
 * script that copies the position or size into the container's hidden input. Custom JSON covers
 * the drag helper, the drop classes and sortable's disabled flag. The validation-error placement
 * gets its own defaults, and the sortable commands and option setters are sent in the response.
 * The container is looked up through GetZQJSContainer on each use, and most paths fall back to
 * empty text when there is none.
 */
#include "jqueryui/interaction.h"

#include "events/response.h"
#include "foundation/format.h"
#include "foundation/stringlist.h"
#include "host/zqhelpers.h"

namespace zq {

ZQ_IMPLEMENT_OPTIONS(TIWZQJQCursorAt) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQInteractionOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQDragOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQDropOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQResizeOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPositionOptions) {}
// My and At are written only when they differ from the defaults that Initialize sets, not the row
// defaults.
ZQ_IMPLEMENT_CLASS(TIWZQJQValidateErrorPosOptions) {
  c.Prop("My", kMy, &TIWZQJSon::GetEnumerAs<TIWZQJQPositionOptionsPos>,
         &TIWZQJSon::SetEnumerAs<TIWZQJQPositionOptionsPos>)
      .Stored(&TIWZQJQValidateErrorPosOptions::IsMyStored);
  c.Prop("At", kAt, &TIWZQJSon::GetEnumerAs<TIWZQJQPositionOptionsPos>,
         &TIWZQJSon::SetEnumerAs<TIWZQJQPositionOptionsPos>)
      .Stored(&TIWZQJQValidateErrorPosOptions::IsAtStored);
}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQSortableOptions) {}

namespace {

// The fixed script of a "stop" event: the two values into the hidden input.
std::string SaveValuesScript(const char* AValues, const std::string& AHTMLName,
                             const char* ASuffix) {
  if (AHTMLName.empty()) return {};  // no container: no input to fill
  // For name "BOX1" and suffix "_POS", the result is "var myarr = [];
  // myarr.push(ui.position.left,ui.position.top);ZQSetHiddenInputVal("BOX1_POS",myarr);".
  std::string s = Format("var myarr = []; myarr.push(%s);", AValues);
  if (ZQJavascriptDebug()) s += "\r\n";
  return s + Format("ZQSetHiddenInputVal(\"%s\",myarr);", AHTMLName + ASuffix);
}

// Whether AFunc is the event function of the member named AName of AOwner.
bool IsMemberFunc(TIWZQJSon* AOwner, TObject* AFunc, const char* AName) {
  auto* f = dynamic_cast<TIWZQJSonFunc*>(AFunc);
  // Every check must pass; a function named "stop" that belongs to another object does not match.
  return f && f->Member() && f->GetOwner() == AOwner && f->Member()->Name() == AName;
}

}  // namespace

// ---------------------------------------------------------------- cursor-at

// ---------------------------------------------------------------- base

std::string TIWZQJQInteractionOptions::GetHTMLName() {
  IIWZQJSContainer* c = GetZQJSContainer();
  return c ? c->GetJQHTMLName() : std::string();
}

// ---------------------------------------------------------------- draggable

void TIWZQJQDragOptions::SetDisabled(bool AValue) {
  // The owner is optional. True lowers the z-index by one and false raises it by one on every
  // assignment, so assigning true twice lowers it by two.
  if (auto* owner = dynamic_cast<IIWZQJQInteractionOwner*>(GetOwner()))
    owner->ChangeZIndex(AValue ? -1 : 1);
  SetBooleanValue(kDisabled, AValue);
}

std::string TIWZQJQDragOptions::GetFixedScript(TObject* AFunc, bool& AFlag) {
  AFlag = true;  // first: the input holds the value before any callback of the handler
  // Only while the interaction is on, so that a disabled object writes "{}".
  if (GetDisabled() || !SavePosition() || !IsMemberFunc(this, AFunc, "stop")) return {};
  // With name "BOX1", the input is "BOX1_POS".
  return SaveValuesScript("ui.position.left,ui.position.top", GetHTMLName(), "_POS");
}

bool TIWZQJQDragOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  if (TIWZQJQInteractionOptions::GetCustomJq(APropName, AJSon)) return true;
  // Only Helper is handled here, and only when HelperFunc is stored; otherwise the normal writer
  // handles it.
  if (APropName != "Helper" || !IsFuncStored(kHelperFunc)) return false;
  const std::string script = GetHelperFunc()->GetScriptToExecute();
  // An empty HelperFunc script falls back to the normal writing of Helper.
  if (script.empty()) return false;
  AJSon->AsObject()->PutO("helper", TSuperObject::Create(script, true));
  return true;
}

// ---------------------------------------------------------------- droppable

bool TIWZQJQDropOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  if (TIWZQJQInteractionOptions::GetCustomJq(APropName, AJSon)) return true;
  const char* name = nullptr;
  // A value the user has stored is written normally; only an unset class gets "ui-state-hover"
  // instead of the empty row default.
  if (APropName == "ActiveClass" && !IsStringStored(kActiveClass))
    name = "activeClass";
  else if (APropName == "HoverClass" && !IsStringStored(kHoverClass))
    name = "hoverClass";
  if (!name) return false;
  AJSon->AsObject()->PutO(name, TSuperObject::Create("ui-state-hover"));
  return true;
}

// ---------------------------------------------------------------- resizable

std::string TIWZQJQResizeOptions::GetFixedScript(TObject* AFunc, bool& AFlag) {
  // The flag is set even when the returned script is empty.
  AFlag = true;
  if (GetDisabled() || !SaveSize() || !IsMemberFunc(this, AFunc, "stop")) return {};
  return SaveValuesScript("ui.size.width,ui.size.height", GetHTMLName(), "_SIZE");
}

// ---------------------------------------------------------------- position

void TIWZQJQValidateErrorPosOptions::Initialize() {
  TIWZQJQPositionOptions::Initialize();
  // At changes from the row default "left bottom" to "right top"; My keeps "left top".
  SetAt(jqpoRightTop);
  SetMy(jqpoLeftTop);
}

ISuperObject TIWZQJQValidateErrorPosOptions::GetJSon() {
  // With Enable off, the literal is the empty object.
  if (!GetEnable()) return SO();
  return GetJSonEx(true, true, nullptr, false);
}

// ---------------------------------------------------------------- sortable

void TIWZQJQSortableOptions::Initialize() {
  // Disabled takes its default from DefaultDisabledValue, which a subclass can override.
  TIWZQJQInteractionOptions::Initialize();
}

std::string TIWZQJQSortableOptions::Command(const char* AName) {
  IIWZQJSContainer* c = GetZQJSContainer();
  // Without a container, only ".sortable("refresh")" is returned, with no element before it.
  return (c ? c->GetIDJQuery() : std::string()) + GetJsPrefix() + Format("(\"%s\")", AName);
}

void TIWZQJQSortableOptions::Send(const std::string& AScript) {
  // Without a container, the script is dropped.
  if (IIWZQJSContainer* c = GetZQJSContainer()) c->AddJavaScriptToResponse(AScript, true, true);
}

bool TIWZQJQSortableOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  if (TIWZQJQInteractionOptions::GetCustomJq(APropName, AJSon)) return true;
  if (APropName != "Disabled") return false;
  // A false value writes nothing but still returns true, so "disabled":false is never written
  // here.
  if (GetDisabled()) AJSon->AsObject()->PutO("disabled", TSuperObject::Create(true));
  return true;
}

bool TIWZQJQSortableOptions::SupportsSetter(TIWZQJSon*, TZQJSonMember*) {
  return true;
}

void TIWZQJQSortableOptions::GetMemberSetterScriptParts(TIWZQResponseMemberList* AMembers,
                                                        TStringList* AScript) {
  // A null list or script leaves everything unchanged.
  if (!AMembers || !AScript) return;
  IIWZQJSContainer* c = GetZQJSContainer();
  // Remembers where this call's lines start, so the "var ui" line goes in front of them only.
  const int first = AScript->Count();
  // The literal leaves "disabled" out when it is false; a change back to
  // enabled must still reach the widget. (Asked first: the writer below
  // takes the members it handles off the list.)
  TZQJSonMember* disabled = GetClassData()->Members().Items(kDisabled);
  const bool enabledAgain = AMembers->HasMember(disabled) && !GetDisabled();
  // A change of zIndex to 5 becomes ui.sortable("option","zIndex",5);.
  for (const TIWZQMemberResponseRec& r : GetMembersJSon(AMembers, true, true)) {
    AScript->Add(Format("ui%s(\"option\",\"%s\",%s);", GetJsPrefix(), r.Name,
                        ZQOptionJSonText(r.JSon, false, JSonEscape(), JSonNameQuote())));
  }
  if (enabledAgain)
    AScript->Add(Format("ui%s(\"option\",\"%s\",false);", GetJsPrefix(), disabled->Name()));
  // The variable is declared only when at least one line was added. With two changed members, the
  // block is three lines: the var line and then the two calls.
  if (AScript->Count() > first)
    AScript->Insert(first, Format("var ui=%s;", c ? c->GetIDJQuery() : std::string()));
}

}  // namespace zq
