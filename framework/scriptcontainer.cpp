/*
 * Implements a jQuery-backed region control that turns its state changes into script and sends
 * that script to the browser. Its setters build fragments (class, visibility, focus, show and
 * hide, data-link classes). During a callback these go into the ajax response; otherwise they go
 * into the submit response. Rendering adds the script and css links first, then the region's HTML
 * with a 1-based real tab index. When the control is destroyed during a callback, it sends one
 * removal script. A process-wide, mutex-guarded map keeps one tab-order list per owning frame or
 * form, and the control removes itself from that map on destruction.
 */
#include "framework/scriptcontainer.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "events/func.h"
#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/context.h"
#include "foundation/html.h"
#include "host/zqhelpers.h"
#include "options/jsonobj.h"

namespace zq {

// Css and Style carry a Stored predicate, so they are streamed only when it agrees; TabIndex has
// none.
ZQ_IMPLEMENT_CLASS(TIWZQJSContainer) {
  c.Prop("Css", &TIWZQJSContainer::GetCss, &TIWZQJSContainer::SetCss)
      .Stored(&TIWZQJSContainer::IsCssStored);
  c.Prop("TabIndex", &TIWZQJSContainer::GetTabIndex, &TIWZQJSContainer::SetTabIndex);
  c.Prop("Style", &TIWZQJSContainer::GetStyle, &TIWZQJSContainer::SetStyle)
      .Stored(&TIWZQJSContainer::IsStyleStored);
}

namespace {
// Declared ahead because BeforeDestruction uses it before the anonymous namespace further down
// defines it.
void RemoveFromTabOrder(const TIWZQJSContainer* AControl);
}  // namespace

TIWZQJSContainer::TIWZQJSContainer(TComponent* AOwner) : TIWZQCustomRegion(AOwner) {
  // FDisableAjaxResponseCount starts at 1: nothing set while the control is
  // built becomes response script (AfterConstruction drops it).
  HorzScrollBar = false;
  VertScrollBar = false;
  BorderOptions().BorderWidth = 0;
  BorderOptions().Style = TIWBorderStyle::bsNone;
  BorderOptions().Color = clNone;
  StyleRenderOptions.RenderSize = true;
  StyleRenderOptions.RenderPosition = true;
  StyleRenderOptions.RenderFont = true;
  StyleRenderOptions.RenderZIndex = true;
  StyleRenderOptions.RenderVisibility = false;
  StyleRenderOptions.RenderAbsolute = true;
  StyleRenderOptions.RenderBorder = true;
  ZIndex = 0;
}

TIWZQJSContainer::~TIWZQJSContainer() = default;

void TIWZQJSContainer::InitControl() {
  TIWZQCustomRegion::InitControl();
}

void TIWZQJSContainer::AfterConstruction() {
  TIWZQCustomRegion::AfterConstruction();
  // Only after this can setters such as SetCss queue response script, since
  // GetGenerateAjaxResponse refuses while the disable count is non-zero.
  EnableAjaxResponse();
}

void TIWZQJSContainer::BeforeDestruction() {
  // Runs first, while the names and dispatcher still exist. It does nothing outside a callback or
  // when a removal was already sent.
  DoAjaxBrowserDestroy();
  // The callback is unregistered only at run time, with a dispatcher and an application on this
  // thread.
  if (!Designing() && Dispatcher()) {
    if (TIWApplication* app = gGetWebApplicationThreadVar())
      ZQUnregisterCallBack(app, GetCallbackName());
  }
  FDataLink.reset();
  FStyle.reset();
  // Removes this control from every owner's list, so the shared tab-order map keeps no pointer to
  // it after destruction.
  RemoveFromTabOrder(this);
  TIWZQCustomRegion::BeforeDestruction();
}

// ---------------------------------------------------------------- style

TIWZQStyle* TIWZQJSContainer::GetStyle() {
  // Created on first use, so GetStyle never returns null.
  if (!FStyle) FStyle.reset(Create<TIWZQStyle>());
  return FStyle.get();
}

// A null value drops the style, so RenderStyle adds nothing more; otherwise the value is assigned
// into the control's own style object.
void TIWZQJSContainer::SetStyle(TIWZQStyle* AValue) {
  if (AValue)
    GetStyle()->Assign(AValue);
  else
    FStyle.reset();
}

std::string TIWZQJSContainer::RenderStyle(TIWCompContext& AContext) {
  std::string style = TIWZQCustomRegion::RenderStyle(AContext);
  // The raw style is added only when the jQuery name and HTML name agree. A ";" separates it from
  // a non-empty base: "left:0px" becomes "left:0px;" plus the raw style, and an empty base gets no
  // leading ";".
  if (FStyle && GetJQHTMLName() == GetHTMLName()) {
    if (!style.empty() && style.back() != ';') style += ';';
    style += FStyle->GetRawStyle();
  }
  ZQRenderScrollStyle(FZQScrollStyle, style);
  return style;
}

void TIWZQJSContainer::RenderAsyncZQScrollbars(std::string& AStyle) {
  TIWZQCustomRegion::RenderAsyncZQScrollbars(AStyle);
  // On the async path the default scroll style is left to the base class; only a chosen one is
  // rendered again.
  if (FZQScrollStyle != zqsbsIWDefault) ZQRenderScrollStyle(FZQScrollStyle, AStyle);
}

// ---------------------------------------------------------------- class, visibility, focus

void TIWZQJSContainer::SetCss(const std::string& AValue) {
  Css = AValue;
  // The script is not built here. The dispatcher later calls ResponseEvent with the name "Css", so
  // that script reads Css at that later time.
  if (GetGenerateAjaxResponse(nullptr))
    AddJavaScriptToAjaxResponse(
        "Css", TIWZQAjaxReponseScriptEvent(this, &TIWZQJSContainer::ResponseEvent), false, false);
}

std::string TIWZQJSContainer::ResponseEvent(TObject*, const std::string& AName) {
  // Any name other than "Css" yields no script.
  if (!SameTextAscii(AName, "Css")) return {};
  return Format("%s.attr(\"class\",\"%s\");", GetIDJQuery(), ZQJsEscapeUnquoted(Css));
}

void TIWZQJSContainer::SetVisible(bool AValue) {
  // Reentrancy guard: a SetVisible reached from inside the base call returns at once.
  if (FFlags & kVisibilityChanging) return;
  const bool old = GetVisible();
  SetFlag(kVisibilityChanging, true);
  try {
    TIWZQCustomRegion::SetVisible(AValue);
  } catch (...) {
    SetFlag(kVisibilityChanging, false);
    throw;
  }
  SetFlag(kVisibilityChanging, false);
  // Script is queued only for a real change of visibility, outside loading and design time, and
  // only within a callback.
  if (GetIsLoading() || Designing() || old == GetVisible()) return;
  if (ZQIsCallBackProcessing()) AddJavaScriptToAjaxResponse(jsSetVisibility(), false, false);
}

std::string TIWZQJSContainer::jsSetVisibility() {
  // "inherit" rather than a fixed visible value, so the element stays hidden while a hidden
  // ancestor hides it.
  return Format("%s.css(\"visibility\",\"%s\");", ZQGetJQuery(GetHTMLName()),
                GetVisible() ? "inherit" : "hidden");
}

std::string TIWZQJSContainer::jsSetFocus() {
  return GetIDJQuery() + ".focus();";
}

void TIWZQJSContainer::SetFocus() {
  const std::string script = Format("SetFocusOnElement(%s);", GetIDJQuery());
  if (ZQIsCallBackProcessing()) {
    AddJavaScriptToAjaxResponse(script, false, false);
    return;
  }
  // Also from a submit handler, before the page is rendered: the focus
  // waits for the form's next page.
  if (TIWAppForm* form = GetRootForm()) form->AddFocusCode(script);
}

// Routed by AddJavaScriptToResponse, with check and raise both set.
void TIWZQJSContainer::Select() {
  AddJavaScriptToResponse(Format("%s(\"#%s\").select();", ZQJQuery, GetJQHTMLName()), true, true);
}

bool TIWZQJSContainer::JSonIdent() {
  return ::zq::JSonIdent();
}

std::string TIWZQJSContainer::OptionText(TIWZQJSon* AJSon) {
  // A null holder or null JSON gives "{}", so the generated call always has an object argument.
  ISuperObject json = AJSon ? AJSon->GetJSon() : nullptr;
  if (!json) return "{}";
  return ZQOptionJSonText(json, JSonIdent(), JSonEscape(), JSonNameQuote());
}

std::string TIWZQJSContainer::jsShowAndHide(int ADelay, TIWZQJSon* AShowOptions,
                                            TIWZQJSon* AHideOptions) {
  // With both options null and delay 500, the result is ZQShowAndHide("#<html name>",500,{},{}),
  // with no trailing ";".
  return Format("ZQShowAndHide(\"#%s\",%d,%s,%s)", GetHTMLName(), ADelay, OptionText(AShowOptions),
                OptionText(AHideOptions));
}

void TIWZQJSContainer::ShowAndHide(int ADelay, TIWZQJSon* AShowOptions, TIWZQJSon* AHideOptions) {
  AddJavaScriptToResponse(jsShowAndHide(ADelay, AShowOptions, AHideOptions), true, true);
}

std::string TIWZQJSContainer::JQueryReady(bool AReady) {
  // The result is left open: "<jq>(document).ready(" or "<jq>(", and the caller supplies the
  // argument and the closing parenthesis.
  return ZQJQuery + (AReady ? "(document).ready(" : "(");
}

// ---------------------------------------------------------------- hidden inputs

std::vector<std::string> TIWZQJSContainer::GetHiddenInputNames() {
  // Asked afresh on every use: the inputs follow the control's current
  // options (an interaction enabled after the first request adds its input).
  std::vector<std::string> names;
  // Sorted and without duplicates. IsForThisControl's binary search depends on the order, and
  // duplicates would emit the same removal twice.
  GetInputControlNames(names);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> TIWZQJSContainer::GetInputControlNames() const {
  // GetHiddenInputNames is non-const, so const callers reach it through this cast.
  return const_cast<TIWZQJSContainer*>(this)->GetHiddenInputNames();
}

bool TIWZQJSContainer::IsForThisControl(std::string_view AName) const {
  const std::vector<std::string> names = GetInputControlNames();
  return std::binary_search(names.begin(), names.end(), std::string(AName));
}

std::string TIWZQJSContainer::GetHiddenInputsRemoveJs() {
  const std::vector<std::string> names = GetHiddenInputNames();
  if (names.empty()) return {};
  std::string form = Format("%s(getSubmitForm())", ZQJQuery);
  std::string result;
  // With two or more names, the form lookup is stored once in "frm". For names a and b the result
  // is var frm =
  // <jq>(getSubmitForm());frm.find("input[name='a']").remove();frm.find("input[name='b']").remove();
  // and a single name inlines the lookup.
  if (names.size() > 1) {
    result = "var frm = " + form + ";";
    form = "frm";
  }
  // Debug mode puts CRLF between the removal statements.
  const char* sep = ZQJavascriptDebug() ? "\r\n" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) result += sep;
    result += Format("%s.find(\"input[name=%s]\").remove();", form, "'" + names[i] + "'");
  }
  return result;
}

// ---------------------------------------------------------------- render

void TIWZQJSContainer::GetScriptLinks(TStringList& AList) {
  // The mobile branch marks mobile mode and adds its script files, with the mobile library only at
  // design time. It returns so the desktop file is not added as well.
  if (GetMobile()) {
    SetZQIsMobile(true);
    AList.Add(JQNewFileName());
    AList.Add(JQBrowserJS());
    if (Designing()) AList.Add(JQMobileJSFile());
    return;
  }
  // On desktop only design time adds a file; at run time the list stays empty.
  if (Designing()) AList.Add(JqFileName());
}

void TIWZQJSContainer::RenderScriptLinks(TIWCompContext& AContext) {
  TStringList list;
  GetScriptLinks(list);
  ZQRenderScriptLinks(AContext, list, Designing());
}

std::unique_ptr<TIWHTMLTag> TIWZQJSContainer::DoRenderHTML(TIWCompContext& AContext) {
  return TIWZQCustomRegion::RenderHTML(AContext);
}

std::unique_ptr<TIWHTMLTag> TIWZQJSContainer::RenderHTML(TIWCompContext& AContext) {
  // Both flags are cleared first, so the checks below reflect only what this render sets.
  SetFlag(kNeedsJSONJs | kNeedsCookieJs, false);
  RenderScriptLinks(AContext);
  const bool design = Designing();
  if (GetMobile()) {
    AddLinkFile(AContext, ZQCssUrlBase, JqMCSSFileName());
    AddLinkFile(AContext, ZQCssUrlBase, JqMStructureCSSFileName());
    AddLinkFile(AContext, ZQCssUrlBase, JqMCSSHelperFileName());
  } else {
    AddLinkFile(AContext, ZQCssUrlBase, JQZQCssFile());
    // The debug console stylesheet is linked only when an error handler is set.
    if (ZQJSErrorHandler) AddLinkFile(AContext, ZQCssUrlBase, JQZQDebugConsoleCssFile());
  }
  const std::string extra = GetRenderExtraScript();
  // The extra script follows the render script in a single block.
  const std::string script = GetRenderScript() + extra;
  if (!script.empty()) ZQAddJS(AContext, script);
  if (GetNeedsJSONJs()) ZQAddJSLink(AContext, ZQJsUrlBase, JSonFileName(), design);
  if (GetNeedsCookieJs()) ZQAddJSLink(AContext, ZQJsUrlBase, JqCookiesFileName(), design);
  // The resize-fix scripts are linked only on desktop and when ZQResizeFix is set.
  if (!GetMobile() && ZQResizeFix) {
    ZQAddJSLink(AContext, ZQJsUrlBase, JQThrottleDebounceJS(), design);
    ZQAddJSLink(AContext, ZQJsUrlBase, JQZQResizeFixJS(), design);
  }

  std::unique_ptr<TIWHTMLTag> result = DoRenderHTML(AContext);
  if (result) {
    if (TIWAppForm* form = GetRootForm()) {
      const auto& order = form->RealTabOrders();
      auto it = std::find(order.begin(), order.end(), static_cast<const TIWBaseControl*>(this));
      // The real tab index is the 1-based position in the form's order: the third control gets 3.
      // A control not in the list gets none.
      if (it != order.end()) RenderRealTabIndex(*result, static_cast<int>(it - order.begin()) + 1);
    }
  }
  // The control's own tag is nested inside the rendered tag when both exist and replaces it when
  // there is none; with neither, the result stays null.
  if (auto own = GetHtmlTag(AContext)) {
    if (result)
      result->AddTag(std::move(own));
    else
      result = std::move(own);
  }
  // The hook runs last, after all tags are merged.
  if (OnAfterRenderHTML) OnAfterRenderHTML(this, result);
  return result;
}

// ---------------------------------------------------------------- removal

std::string TIWZQJSContainer::GetHtmlRemoveJs() {
  return Format("%s(\"#%s\").remove();", ZQJQuery, GetHTMLName());
}

std::string TIWZQJSContainer::GetReleaseIWCLJs() {
  return Format("ZQRelease_IWCL(\"%s\");", GetIWCLName()) + (ZQJavascriptDebug() ? "\r\n" : "");
}

std::string TIWZQJSContainer::GetHtmlReplaceWithTempIDJS() {
  // For HTML name X, an existing #X is swapped for an empty div with id 'X_temp_id', which keeps
  // its place in the page; nothing happens when #X is absent.
  const std::string tempId = "'" + GetHTMLName() + "_temp_id'";
  return Format("var htmlElem = %s(\"#%s\");", ZQJQuery, GetHTMLName()) +
         Format("if (htmlElem.length > 0) { htmlElem.replaceWith($(\"<div id=%s></div>\")); }",
                tempId);
}

void TIWZQJSContainer::DoAjaxBrowserDestroy() {
  // Sent at most once. Outside a callback nothing is sent and the flag stays clear, so a later
  // call within a callback can still send it.
  if (FFlags & kRemovalSent) return;
  if (!ZQIsCallBackProcessing()) return;
  // Hidden inputs go first, then the IWCL release and the plugin teardown, and the element is
  // removed last.
  const std::string script =
      GetHiddenInputsRemoveJs() + GetReleaseIWCLJs() + GetPluginDestroyJs() + GetHtmlRemoveJs();
  // Into the session's response: the control's own list goes with it.
  ZQAddJavaScriptToAjaxResponse(script, false);
  SetFlag(kRemovalSent, true);
}

void TIWZQJSContainer::ResetJSonProps() {
  // Walks every registered object property and resets the ones that implement IIWZQJSon; other
  // objects are skipped.
  for (const PropInfo* p : ClassType().Properties()) {
    if (p->Kind != PropKind::Object) continue;
    if (auto* json = dynamic_cast<IIWZQJSon*>(GetObjectProp(this, *p))) json->ResetProps();
  }
}

void TIWZQJSContainer::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // The hooks bracket the base call with the same four values.
  BeforeSetBounds(ALeft, ATop, AWidth, AHeight);
  TIWZQCustomRegion::SetBounds(ALeft, ATop, AWidth, AHeight);
  AfterSetBounds(ALeft, ATop, AWidth, AHeight);
}

TIWZQDataLink* TIWZQJSContainer::GetDataLink() {
  // Created on first use, from GetDataLinkClass with this control as owner.
  if (!FDataLink) FDataLink.reset(GetDataLinkClass().CreateInstance<TIWZQDataLink, TComponent*>(this));
  return FDataLink.get();
}

void TIWZQJSContainer::SetDataLink(TIWZQDataLink* AValue) { GetDataLink()->Assign(AValue); }

void TIWZQJSContainer::Notification(TComponent* AComponent, TOperation Operation) {
  TIWZQCustomRegion::Notification(AComponent, Operation);
  // Only an existing data link is asked whether the removed component concerns it.
  if (Operation == opRemove && FDataLink) FDataLink->CheckRemove(AComponent);
}

void TIWZQJSContainer::CheckDataLinkStateEditCss(const std::string& AElement, bool AAdd,
                                                 const std::string& AClass) {
  // For element "$x", AAdd true and class "c", this queues $x.addClass("c"); with the check on and
  // raising off.
  AddJavaScriptToAjaxResponse(
      Format("%s.%s(\"%s\");", AElement, AAdd ? "addClass" : "removeClass", AClass), true, false);
}

// ---------------------------------------------------------------- script container

TIWApplication* TIWZQJSContainer::GetIWApplication() {
  // Falls back to the application of the current thread when the control has none.
  if (TIWApplication* app = GetWebApplication()) return app;
  return gGetWebApplicationThreadVar();
}

std::string TIWZQJSContainer::GetIDJQuery() {
  return ZQGetJQuery(GetJQHTMLName());
}

bool TIWZQJSContainer::GetGenerateAjaxResponse(TZQJSonMember* AMember) {
  // Refusals in order: destroying or disabled, a member that makes no JSON, loading or design
  // time. Only then does a running callback give true.
  if (HasState(csDestroying) || FDisableAjaxResponseCount != 0) return false;
  if (AMember && !AMember->GenerateJSon()) return false;
  if (GetIsLoading() || Designing()) return false;
  return ZQIsCallBackProcessing();
}

void TIWZQJSContainer::AddJavaScriptToAjaxResponse(const std::string& AScript, bool ACheck,
                                                   bool ARaise) {
  // An empty or whitespace-only script, or a missing dispatcher, is dropped silently before any
  // check.
  if (ZQTrim(AScript).empty() || !Dispatcher()) return;
  ZQCheckAjaxResponse(ACheck, ARaise);
  Dispatcher()->AddAjaxResponseScript(AScript);
}

void TIWZQJSContainer::AddJavaScriptToAjaxResponse(const std::string& APropName,
                                                   const TIWZQAjaxReponseScriptEvent& AEvent,
                                                   bool ACheck, bool ARaise) {
  if (!Dispatcher()) return;
  ZQCheckAjaxResponse(ACheck, ARaise);
  Dispatcher()->AddAjaxResponseEvent(APropName, AEvent);
}

void TIWZQJSContainer::AddMemberToAjaxResponse(TIWZQJSon* AHandler, TZQJSonMember* AMember) {
  if (Dispatcher()) Dispatcher()->AddAjaxResponseMember(AHandler, AMember);
}

void TIWZQJSContainer::AddJavaScriptToSubmitResponse(const std::string& AScript, bool ACheck,
                                                     bool ARaise) {
  if (!Dispatcher()) return;
  // The check applies only when ACheck and ARaise are both set: ACheck true with ARaise false
  // checks nothing.
  ZQCheckSubmitResponse(ACheck && ARaise, ARaise);
  Dispatcher()->AddSubmitResponseScript(AScript);
}

void TIWZQJSContainer::AddJavaScriptToResponse(const std::string& AScript, bool ACheck,
                                               bool ARaise) {
  if (ZQTrim(AScript).empty()) return;
  // Inside a callback ACheck is dropped; the submit route keeps it.
  if (ZQIsCallBackProcessing())
    AddJavaScriptToAjaxResponse(AScript, false, ARaise);
  else
    AddJavaScriptToSubmitResponse(AScript, ACheck, ARaise);
}

// ---------------------------------------------------------------- tab order

namespace {

// The tab-order lists of the owners (frames and forms), by owner.
struct TTabOrders {
  // Guards lists; every read and write below takes it.
  std::mutex lock;
  // Keyed by owner; a control's tab order is its zero-based position in its owner's list.
  std::map<const TComponent*, std::vector<const TIWZQJSContainer*>> lists;
};
TTabOrders& TabOrders() {
  static TTabOrders t;
  return t;
}

const TComponent* TabOwner(const TIWZQJSContainer* AControl) {
  // A frame anywhere up the owner chain wins over a nearer form. With neither, the result is null
  // and the plain TabOrder field is used.
  for (TComponent* o = AControl->Owner(); o; o = o->Owner())
    if (dynamic_cast<TIWFrame*>(o)) return o;
  for (TComponent* o = AControl->Owner(); o; o = o->Owner())
    if (dynamic_cast<TIWAppForm*>(o)) return o;
  return nullptr;
}

void RemoveFromTabOrder(const TIWZQJSContainer* AControl) {
  TTabOrders& t = TabOrders();
  std::lock_guard<std::mutex> g(t.lock);
  for (auto it = t.lists.begin(); it != t.lists.end();) {
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), AControl), v.end());
    // Empty lists are erased, so the map holds only owners that still list controls.
    it = v.empty() ? t.lists.erase(it) : std::next(it);
  }
}

}  // namespace

int TIWZQJSContainer::GetTabOrder() const {
  const TComponent* owner = TabOwner(this);
  // With no owner, or when the control is not listed, the stored TabOrder field answers.
  if (!owner) return TabOrder;
  TTabOrders& t = TabOrders();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.lists.find(owner);
  if (it == t.lists.end()) return TabOrder;
  auto pos = std::find(it->second.begin(), it->second.end(), this);
  return pos == it->second.end() ? TabOrder : static_cast<int>(pos - it->second.begin());
}

void TIWZQJSContainer::SetTabOrder(int AValue) {
  const TComponent* owner = TabOwner(this);
  if (owner == this) return;
  if (!owner) {
    TabOrder = AValue;
    return;
  }
  RemoveFromTabOrder(this);
  TTabOrders& t = TabOrders();
  std::lock_guard<std::mutex> g(t.lock);
  auto& list = t.lists[owner];
  // Appended while loading, for -1, or past the end; otherwise inserted at AValue, which shifts
  // later controls. With two listed and AValue 5, the control lands at position 2 while TabOrder
  // ends as 5.
  if (GetIsLoading() || AValue == -1 || AValue >= static_cast<int>(list.size())) {
    list.push_back(this);
    TabOrder = static_cast<int>(list.size()) - 1;
  } else {
    list.insert(list.begin() + std::max(0, AValue), this);
  }
  if (AValue != -1) TabOrder = AValue;
}

// ---------------------------------------------------------------- focus navigation

void ZQSetPrevFocus() {
  // Each of these four helpers queues one jQuery navigation call in the session's ajax response,
  // with no check.
  ZQAddJavaScriptToAjaxResponse(Format("%s.focusPrev();", ZQJQuery), false);
}
void ZQSetNextFocus() {
  ZQAddJavaScriptToAjaxResponse(Format("%s.focusNext();", ZQJQuery), false);
}
void ZQSetPrevTab() {
  ZQAddJavaScriptToAjaxResponse(Format("%s.tabPrev();", ZQJQuery), false);
}
void ZQSetNextTab() {
  ZQAddJavaScriptToAjaxResponse(Format("%s.tabNext();", ZQJQuery), false);
}

}  // namespace zq
