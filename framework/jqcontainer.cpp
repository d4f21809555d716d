/*
 * Adds jQuery UI drag, drop, resize, effect, placement and DOM event bindings to a script
 * container, plus a subclass that adds sorting. Each option object is created by its getter on
 * first read and kept in an owned slot. The *Active checks read the slots directly, so asking
 * whether an interaction is on never creates an object. GetRenderExtraScript turns each active
 * object into a script wrapped in a ready handler, and GetPluginDestroyJs adds the events'
 * unbinding. SetValueByName applies the size and position the browser posts back through hidden
 * inputs. Teardown and ResetJSonProps free the slots.
 */
#include "framework/jqcontainer.h"

#include <charconv>
#include <optional>

#include "events/func.h"
#include "events/jscript.h"
#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/context.h"
#include "host/zqhelpers.h"

namespace zq {

// Each property maps to a getter that creates the object on first read and a setter that copies
// into the owned object with Assign.
ZQ_IMPLEMENT_CLASS(TIWZQJQContainer) {
  c.Prop("JQDragOptions", &TIWZQJQContainer::GetJQDragOptions, &TIWZQJQContainer::SetJQDragOptions);
  c.Prop("JQDropOptions", &TIWZQJQContainer::GetJQDropOptions, &TIWZQJQContainer::SetJQDropOptions);
  c.Prop("JQResizeOptions", &TIWZQJQContainer::GetJQResizeOptions,
         &TIWZQJQContainer::SetJQResizeOptions);
  c.Prop("JQEffects", &TIWZQJQContainer::GetJQEffects, &TIWZQJQContainer::SetJQEffects);
  c.Prop("JQPositionOptions", &TIWZQJQContainer::GetJQPositionOptions,
         &TIWZQJQContainer::SetJQPositionOptions);
  c.Prop("JQEvents", &TIWZQJQContainer::GetJQEvents, &TIWZQJQContainer::SetJQEvents);
}

ZQ_IMPLEMENT_CLASS(TIWZQJQSortableContainer) {
  c.Prop("JQSortableOptions", &TIWZQJQSortableContainer::GetJQSortableOptions,
         &TIWZQJQSortableContainer::SetJQSortableOptions);
}

namespace {

// Two integers "a,b" (blanks also separate) within [AMin, kZQMaxCoordinate];
// anything else gives nothing.
std::optional<std::pair<int, int>> ParsePair(const std::string& AValue, int AMin) {
  std::vector<std::string_view> pieces;
  std::string_view v(AValue);
  std::size_t i = 0;
  // Skips any run of commas and blanks, then takes the next run of other characters as one piece,
  // so no piece is ever empty. For example "10,,20" gives "10" and "20", and so does " 10 20 ".
  while (i < v.size()) {
    while (i < v.size() && (v[i] == ',' || v[i] == ' ')) ++i;
    std::size_t j = i;
    while (j < v.size() && v[j] != ',' && v[j] != ' ') ++j;
    if (j > i) pieces.push_back(v.substr(i, j - i));
    i = j;
  }
  // Exactly two pieces are needed, so "5" and "1,2,3" are both rejected.
  if (pieces.size() != 2) return std::nullopt;
  int out[2];
  for (int k = 0; k < 2; ++k) {
    const std::string_view p = pieces[static_cast<std::size_t>(k)];
    long long n = 0;
    // from_chars accepts a leading '-' but not '+' or blanks. The parse must consume the whole
    // piece, so "12px" fails. The range is tested before narrowing to int, so the cast is exact.
    // With AMin 0, "-5" parses but is rejected by the range test.
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
    if (ec != std::errc() || end != p.data() + p.size() || n < AMin || n > kZQMaxCoordinate)
      return std::nullopt;
    out[k] = static_cast<int>(n);
  }
  return std::make_pair(out[0], out[1]);
}

// True only when the slot holds an object and its Disabled is false. The cast relies on the slot
// holding a T.
template <class T>
bool NotDisabled(const Owned<TIWZQJSon>& AObj) {
  return AObj && !static_cast<T*>(AObj.get())->GetDisabled();
}

}  // namespace

TIWZQJQContainer::TIWZQJQContainer(TComponent* AOwner) : TIWZQJSContainer(AOwner) {}

TIWZQJQContainer::~TIWZQJQContainer() = default;

void TIWZQJQContainer::BeforeDestruction() {
  // The removal script still needs the events object (its unbinding).
  DoAjaxBrowserDestroy();
  FJQDragOptions.reset();
  FJQDropOptions.reset();
  FJQResizeOptions.reset();
  FJQEffects.reset();
  FJQPositionOptions.reset();
  // FJQEvents is freed only after the inherited teardown, so the events object stays alive for as
  // long as that teardown runs.
  TIWZQJSContainer::BeforeDestruction();
  FJQEvents.reset();
}

// ---------------------------------------------------------------- option objects

template <class T>
T* TIWZQJQContainer::Lazy(Owned<TIWZQJSon>& ASlot, const ClassInfo& AClass, const char* APropName) {
  // Creates the object only when the slot is empty, passing this container and the property name.
  // Every later call returns the same instance.
  if (!ASlot) ASlot.reset(TIWZQJSon::CreateSingle(AClass, this, APropName));
  return static_cast<T*>(ASlot.get());
}

// Goes through the getter, so the options object is created if absent to hold the handler. The
// handler is stored in the options' event function.
void TIWZQJQContainer::OnDragStop(TZQTypedHandler<TDragStopEvent> AHandler) {
  ZQSetTypedEvent(GetJQDragOptions()->GetOnStop(), std::move(AHandler));
}

void TIWZQJQContainer::OnResizeStop(TZQTypedHandler<TResizeStopEvent> AHandler) {
  ZQSetTypedEvent(GetJQResizeOptions()->GetOnStop(), std::move(AHandler));
}

void TIWZQJQContainer::OnDrop(TZQTypedHandler<TDropEvent> AHandler) {
  ZQSetTypedEvent(GetJQDropOptions()->GetOnDrop(), std::move(AHandler));
}

TIWZQJQDragOptions* TIWZQJQContainer::GetJQDragOptions() {
  return Lazy<TIWZQJQDragOptions>(FJQDragOptions, GetJQDragOptionsClass(), "JQDragOptions");
}
// Copies AValue's settings into the owned object. The pointer AValue itself is never stored.
void TIWZQJQContainer::SetJQDragOptions(TIWZQJQDragOptions* AValue) {
  GetJQDragOptions()->Assign(AValue);
}

TIWZQJQDropOptions* TIWZQJQContainer::GetJQDropOptions() {
  return Lazy<TIWZQJQDropOptions>(FJQDropOptions, GetJQDropOptionsClass(), "JQDropOptions");
}
void TIWZQJQContainer::SetJQDropOptions(TIWZQJQDropOptions* AValue) {
  GetJQDropOptions()->Assign(AValue);
}

TIWZQJQResizeOptions* TIWZQJQContainer::GetJQResizeOptions() {
  return Lazy<TIWZQJQResizeOptions>(FJQResizeOptions, GetJQResizeOptionsClass(), "JQResizeOptions");
}
void TIWZQJQContainer::SetJQResizeOptions(TIWZQJQResizeOptions* AValue) {
  GetJQResizeOptions()->Assign(AValue);
}

TIWZQJQEffects* TIWZQJQContainer::GetJQEffects() {
  return Lazy<TIWZQJQEffects>(FJQEffects, TIWZQJQEffects::StaticClass(), "JQEffects");
}
void TIWZQJQContainer::SetJQEffects(TIWZQJQEffects* AValue) {
  GetJQEffects()->Assign(AValue);
}

TIWZQJQPositionOptions* TIWZQJQContainer::GetJQPositionOptions() {
  return Lazy<TIWZQJQPositionOptions>(FJQPositionOptions, TIWZQJQPositionOptions::StaticClass(),
                                      "JQPositionOptions");
}
void TIWZQJQContainer::SetJQPositionOptions(TIWZQJQPositionOptions* AValue) {
  GetJQPositionOptions()->Assign(AValue);
}

TIWZQJQEvents* TIWZQJQContainer::GetJQEvents() {
  return Lazy<TIWZQJQEvents>(FJQEvents, GetJQEventsClass(), "JQEvents");
}
void TIWZQJQContainer::SetJQEvents(TIWZQJQEvents* AValue) {
  GetJQEvents()->Assign(AValue);
}

// The activity checks read the slots directly and never create an object, so an option that was
// never read renders nothing.
bool TIWZQJQContainer::DragActive() const {
  return NotDisabled<TIWZQJQDragOptions>(FJQDragOptions);
}
bool TIWZQJQContainer::DropActive() const {
  return NotDisabled<TIWZQJQDropOptions>(FJQDropOptions);
}
bool TIWZQJQContainer::ResizeActive() const {
  return NotDisabled<TIWZQJQResizeOptions>(FJQResizeOptions);
}
bool TIWZQJQContainer::EffectActive() const {
  // Requires the object, its Enable flag and an effect other than jqeNone.
  auto* e = static_cast<TIWZQJQEffects*>(FJQEffects.get());
  return e && e->GetEnable() && e->GetEffect() != jqeNone;
}
bool TIWZQJQContainer::PositionActive() const {
  return FJQPositionOptions &&
         !static_cast<TIWZQJQPositionOptions*>(FJQPositionOptions.get())->GetEnable();
}

// ---------------------------------------------------------------- script

std::string TIWZQJQContainer::GetDefaultCustomValueScript() {
  // The produced body expects its enclosing function to declare operation and value. "get" returns
  // the element's val(); any other operation writes value into the element.
  const std::string id = GetIDJQuery();
  TIWZQJScript lines;
  lines.Add("if (operation==\"get\") {");
  lines.Add(Format("  return %s.val();", id));
  lines.Add("}");
  lines.Add("else {");
  lines.Add(Format("  %s.val(value);", id));
  lines.Add("}");
  return lines.GetJoined();
}

// Mobile pages get only the mobile helper, fast-click and form scripts after the inherited links,
// then return. Desktop pages get the files below, appended in the order listed.
void TIWZQJQContainer::GetScriptLinks(TStringList& AList) {
  TIWZQJSContainer::GetScriptLinks(AList);
  if (GetMobile()) {
    AList.Add(IWZQJQMobileHelper());
    AList.Add(JQFastClickJS());
    AList.Add(JQAjaxFormJS());
    return;
  }
  AList.Add(JqUIFileName());
  // The debug console script is linked only when ZQJSErrorHandler is set.
  if (ZQJSErrorHandler) AList.Add(JQZQDebugConsoleJSFile());
  AList.Add(IWZQJQTouchSupport());
  // At design time no application is consulted. At run time the canvas fallback is added only when
  // the browser is IE8 or older.
  if (!Designing()) {
    if (TIWApplication* app = GetIWApplication())
      if (BrowserIsLTEIE8(app->Browser())) AList.Add(IE8CanvasJS());
  }
  AList.Add(IWZQJQLazyLoaderHelper());
  AList.Add(IWZQJQLazyLoader());
  AList.Add(JQAjaxFormJS());
  AList.Add(IWZQJQHelper());
  AList.Add(JQTabbableJS());
  AList.Add(ZQLoadFastClickJS());
}

void TIWZQJQContainer::RenderScripts(TIWCompContext& AContext) {
  TIWZQJSContainer::RenderScripts(AContext);
  const std::string name = GetHTMLName();
  const std::string iwcl = GetIWCLName();
  AContext.AddToJavaScriptOnce("var " + name + "IWCL = null;");
  // The host creates no client object for a region; the hooks need one.
  AContext.AddToIWCLInitProc(iwcl + " = NewIWCL(IWCLForm,\"" + name + "\",false);");
  // Line breaks are added only in JavaScript debug mode, so normal output stays on one line.
  const std::string b = ZQJavascriptDebug() ? "\r\n" : "";
  struct Hook {
    std::string script;
    const char* prop;
    const char* head;
  };
  const Hook hooks[] = {{GetBeforeResizeScript(), ".OnZQBeforeResize = ", "function() {"},
                        {GetResizeScript(), ".OnZQResize = ", "function(ARect) {"},
                        {GetAfterResizeScript(), ".OnZQAfterResize = ", "function() {"}};
  // Each non-empty script becomes a function assigned to the client object, guarded by a null
  // test. With a resize script "x();" and no debug, the output is "if (N) {N.OnZQResize =
  // function(ARect) {x();}}", where N is the IWCL name.
  for (const Hook& h : hooks) {
    if (h.script.empty()) continue;
    const std::string f = h.head + b + h.script + b + "}" + b;
    AContext.AddToIWCLInitProc("if (" + iwcl + ") {" + iwcl + h.prop + f + "}" + b);
  }
}

std::string TIWZQJQContainer::Block(const std::string& ACall) {
  // Callers pass text that ends in an open call such as ".draggable(options", and this appends the
  // closing ");".
  return ScriptBlock(ACall + ");");
}

std::string TIWZQJQContainer::ScriptBlock(const std::string& AScript) {
  const bool debug = ZQJavascriptDebug();
  const std::string b = debug ? "\r\n" : "";
  const std::string d = debug ? "\r\n" + JQIdent(1) : "";
  // Wraps the script in a document-ready callback. In debug mode the closing "});" moves to a new
  // indented line.
  return JQueryReady(false) + "function(){" + b + AScript + d + "});" + b;
}

std::string TIWZQJQContainer::GetRenderExtraScript() {
  std::string result = TIWZQJSContainer::GetRenderExtraScript();
  // Drag, drop and resize target the element found by its JQ HTML name, while the effect and the
  // placement use GetIDJQuery.
  const std::string element = ZQGetJQuery(GetJQHTMLName());
  if (DragActive()) result += Block(element + ".draggable(" + OptionText(GetJQDragOptions()));
  if (DropActive()) result += Block(element + ".droppable(" + OptionText(GetJQDropOptions()));
  if (ResizeActive()) result += Block(element + ".resizable(" + OptionText(GetJQResizeOptions()));
  if (EffectActive()) result += Block(EffectCall());
  if (PositionActive())
    result += Block(GetIDJQuery() + ".position(" + OptionText(GetJQPositionOptions()));
  // Events bind only when the object exists and its binding text is non-empty. That text is not an
  // open call, so ScriptBlock is used instead of Block.
  if (FJQEvents) {
    const std::string bind = GetJQEvents()->GetRenderJavascript(true);
    if (!bind.empty()) result += ScriptBlock(bind);
  }
  return result;
}

std::string TIWZQJQContainer::EffectCall() {
  TIWZQJQEffects* e = GetJQEffects();
  // The effect's name comes from IWZQJQEffects(), indexed by the ordinal of the effect enum. The
  // result is left without its closing parenthesis, so Block or jsEffect can close it.
  std::string call = GetIDJQuery() + ".effect('" +
                     IWZQJQEffects()[static_cast<std::size_t>(e->GetEffect())] + "'," +
                     OptionText(e->GetEffectOptions()) + "," + std::to_string(e->GetSpeed());
  // A callback argument is appended only when the callback function has script and yields a JSON
  // value.
  if (TIWZQJSonFunc* cb = e->GetOnCallback(); cb && cb->GetHasScript())
    if (ISuperObject fn = cb->GetJSon()) call += "," + fn->AsString();
  return call;
}

std::string TIWZQJQContainer::jsEffect() {
  return EffectCall() + ")";
}

std::string TIWZQJQContainer::GetPluginDestroyJs() {
  std::string result = TIWZQJSContainer::GetPluginDestroyJs();
  // Passing false renders the unbinding counterpart of the event bindings. Testing the slot first
  // keeps a never-used events object from being created here.
  if (FJQEvents) result += GetJQEvents()->GetRenderJavascript(false);
  return result;
}

// ---------------------------------------------------------------- values sent back

void TIWZQJQContainer::GetInputControlNames(std::vector<std::string>& AList) {
  TIWZQJSContainer::GetInputControlNames(AList);
  // A hidden input is requested only while its interaction is active and set to save. The getters
  // here only return objects that the activity check has already found.
  if (ResizeActive() && GetJQResizeOptions()->SaveSize()) AList.push_back(SizeInputName());
  if (DragActive() && GetJQDragOptions()->SavePosition()) AList.push_back(PosInputName());
}

// The inherited handler runs first for every name. A name that matches a hidden input, ignoring
// ASCII case, is applied only while that interaction is active and saving. Sizes start at 0, while
// positions may go down to -kZQMaxCoordinate. For example "120,80" sets Width 120 and Height 80,
// while "120" or "a,b" changes neither.
void TIWZQJQContainer::SetValueByName(const std::string& AName, const std::string& AValue) {
  TIWZQJSContainer::SetValueByName(AName, AValue);
  if (SameTextAscii(AName, SizeInputName())) {
    if (!ResizeActive() || !GetJQResizeOptions()->SaveSize()) return;
    if (auto v = ParsePair(AValue, 0)) {
      Width = v->first;
      Height = v->second;
    }
  } else if (SameTextAscii(AName, PosInputName())) {
    if (!DragActive() || !GetJQDragOptions()->SavePosition()) return;
    if (auto v = ParsePair(AValue, -kZQMaxCoordinate)) {
      Left = v->first;
      Top = v->second;
    }
  }
}

void TIWZQJQContainer::ResetJSonProps() {
  TIWZQJSContainer::ResetJSonProps();
  // Freed slots start empty, so the next getter call creates a fresh object.
  FJQDragOptions.reset();
  FJQDropOptions.reset();
  FJQResizeOptions.reset();
  FJQEffects.reset();
  FJQPositionOptions.reset();
  FJQEvents.reset();
}

// ---------------------------------------------------------------- sortable

void TIWZQJQSortableContainer::BeforeDestruction() {
  // Runs the browser teardown first, then frees the sortable options, then runs the base teardown.
  DoAjaxBrowserDestroy();
  FJQSortableOptions.reset();
  TIWZQJQContainer::BeforeDestruction();
}

void TIWZQJQSortableContainer::OnSortUpdate(TZQTypedHandler<TSortUpdateEvent> AHandler) {
  ZQSetTypedEvent(GetJQSortableOptions()->GetOnUpdate(), std::move(AHandler));
}

TIWZQJQSortableOptions* TIWZQJQSortableContainer::GetJQSortableOptions() {
  // Uses the same create-on-first-read pattern as Lazy, with a fixed class and property name.
  if (!FJQSortableOptions)
    FJQSortableOptions.reset(
        TIWZQJSon::CreateSingle(TIWZQJQSortableOptions::StaticClass(), this, "JQSortableOptions"));
  return static_cast<TIWZQJQSortableOptions*>(FJQSortableOptions.get());
}

void TIWZQJQSortableContainer::SetJQSortableOptions(TIWZQJQSortableOptions* AValue) {
  GetJQSortableOptions()->Assign(AValue);
}

bool TIWZQJQSortableContainer::SortableActive() const {
  return FJQSortableOptions &&
         !static_cast<TIWZQJQSortableOptions*>(FJQSortableOptions.get())->GetDisabled();
}

std::string TIWZQJQSortableContainer::GetRenderExtraScript() {
  std::string result = TIWZQJQContainer::GetRenderExtraScript();
  // The sortable call is appended after all of the base scripts and targets GetIDJQuery.
  if (SortableActive())
    result += Block(GetIDJQuery() + ".sortable(" + OptionText(GetJQSortableOptions()));
  return result;
}

void TIWZQJQSortableContainer::ResetJSonProps() {
  TIWZQJQContainer::ResetJSonProps();
  FJQSortableOptions.reset();
}

}  // namespace zq
