/*
 * Implements the library's region base on top of the host region. Flags, version, dispatcher,
 * callbacks and submit/ajax processing are delegated to the TZQControlCore in FCore. Each render
 * hook calls the host first and then the core. The region remembers its HTML name while it is
 * placed, so that name still works after it is detached. It adds the "zqloading" class and its
 * removal script for load-hidden regions. AjaxReRender forwards to a renderer function that is
 * installed from outside and held in a function-local static. The context-menu and intro links
 * keep the linked components informed: the old component is told before the link changes and the
 * new one after.
 */
#include "framework/region.h"

#include <algorithm>
#include <cctype>

#include "events/func.h"
#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/paramlist.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/context.h"
#include "foundation/html.h"
#include "host/zqhelpers.h"

namespace zq {

// Registers the four published properties with their getter and setter pairs.
ZQ_IMPLEMENT_CLASS(TIWZQCustomRegion) {
  c.Prop("LoadHidden", &TIWZQCustomRegion::GetLoadHidden, &TIWZQCustomRegion::SetLoadHidden);
  c.Prop("Version", &TIWZQCustomRegion::GetVersion, &TIWZQCustomRegion::SetVersion);
  c.Prop("ContextMenu", &TIWZQCustomRegion::GetContextMenu, &TIWZQCustomRegion::SetContextMenu);
  c.Prop("Intro", &TIWZQCustomRegion::GetIntro, &TIWZQCustomRegion::SetIntro);
}

ZQ_IMPLEMENT_CLASS(TIWZQCompRegion) {}

namespace {

TZQRegionAsyncRenderer& AsyncRenderer() {
  // Empty until ZQSetRegionAsyncRenderer installs a renderer, so AjaxReRender throws until then.
  // Being function-local, it is created on first use.
  static TZQRegionAsyncRenderer renderer;
  return renderer;
}

}  // namespace

void ZQSetRegionAsyncRenderer(TZQRegionAsyncRenderer ARenderer) { AsyncRenderer() = std::move(ARenderer); }
const TZQRegionAsyncRenderer& ZQGetRegionAsyncRenderer() { return AsyncRenderer(); }

TIWZQCustomRegion::TIWZQCustomRegion(TComponent* AOwner) : TIWCustomRegion(AOwner), FCore(this, this) {
  RenderInvisibleControls = false;
}

TIWZQCustomRegion::~TIWZQCustomRegion() = default;

void TIWZQCustomRegion::BeforeDestruction() {
  // The host teardown runs before the core is released.
  TIWCustomRegion::BeforeDestruction();
  FCore.Release();
}

TIWFont* TIWZQCustomRegion::CreateFont() { return Create<TIWZQFont>(); }

// ---------------------------------------------------------------- names

std::string TIWZQCustomRegion::GetHTMLName() {
  // Design time always uses the upper-case component name, never the remembered one.
  if (Designing()) return UpperAscii(GetName());
  // When the region is placed, or has never remembered a name, the host's HTML name is used, and
  // it is stored while the region is placed. Only a detached region with a remembered name returns
  // that name.
  if (Parent() || FHTMLName.empty()) {
    std::string name = HTMLName();
    if (Parent() && name != FHTMLName) FHTMLName = name;
    return name;
  }
  return FHTMLName;
}

void TIWZQCustomRegion::SetParent(TIWBaseControl* AParent) {
  // Remember the name under which the region was placed, so that it stays
  // known after the region is detached.
  if (Parent() && !Designing()) FHTMLName = HTMLName();
  TIWCustomRegion::SetParent(AParent);
  // After the move, the name under the new parent is stored, so the callback name follows the
  // region.
  if (AParent && !Designing()) FHTMLName = HTMLName();
}

std::string TIWZQCustomRegion::GetCallbackName() {
  // The remembered name takes precedence, so the callback name stays stable after detaching. With
  // HTML name X the result is "X.DoAjaxRequest".
  return (FHTMLName.empty() ? GetHTMLName() : FHTMLName) + ".DoAjaxRequest";
}

std::string TIWZQCustomRegion::ContainerPrefix() const {
  // Priority: the owning frame's name, then the prefix of an enclosing library region
  // (recursively), then the parent container's name, then the region's own name. All of them are
  // upper case.
  if (auto* frame = dynamic_cast<TIWFrame*>(Owner())) return UpperAscii(frame->GetName());
  if (TIWBaseControl* p = Parent()) {
    if (auto* r = dynamic_cast<TIWZQCustomRegion*>(p)) return r->ContainerPrefix();
    if (dynamic_cast<IIWBaseContainer*>(p)) return UpperAscii(p->GetName());
  }
  return UpperAscii(GetName());
}

TIWAppForm* TIWZQCustomRegion::GetRootForm() const {
  // The walk starts at the region itself, so a region that is itself a form returns itself.
  for (const TIWBaseControl* c = this; c; c = c->Parent())
    if (auto* f = dynamic_cast<const TIWAppForm*>(c)) return const_cast<TIWAppForm*>(f);
  return nullptr;
}

TIWApplication* TIWZQCustomRegion::GetWebApplication() const {
  TIWAppForm* f = GetRootForm();
  return f ? f->Application() : nullptr;
}

// ---------------------------------------------------------------- render

void TIWZQCustomRegion::AddLinkFile(TIWCompContext& AContext, const std::string& ABase, const std::string& AFile) {
  ZQAddLinkFile(AContext, ABase, AFile, Designing());
}

std::unique_ptr<TIWHTMLTag> TIWZQCustomRegion::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWCustomRegion::RenderHTML(AContext);
  // The dispatcher's InitResponse gets a list seeded with the page's current extra header lines.
  // Only the lines it appends are copied back, because the loop starts at the original count. For
  // example, with two existing lines and InitResponse adding one, only lines[2] is added.
  if (TIWPageContext40* page = AContext.PageContext()) {
    TStringList lines;
    for (const std::string& l : page->ExtraHeader()) lines.Add(l);
    Dispatcher()->InitResponse(&lines);
    for (int i = static_cast<int>(page->ExtraHeader().size()); i < lines.Count(); ++i) page->AddToExtraHeader(lines[i]);
  }
  if (!Designing()) {
    // Registered on every render outside design time, under the current callback name.
    FCore.RegisterMainCallBack(AContext.WebApplication(), GetCallbackName());
    // The class is removed by a submit script only when the host produced a tag. This matches
    // RenderCSSClass, which adds the class for visible load-hidden regions.
    if (tag && GetVisible() && GetLoadHidden())
      ZQAddJavaScriptToSubmit(AContext, ZQGetJQuery(GetHTMLName()) + Format(".removeClass(\"%s\");", "zqloading"),
                              true);
  }
  return tag;
}

std::string TIWZQCustomRegion::RenderCSSClass(TIWCompContext& AContext) {
  // During a callback the region renders no class at all.
  if (ZQIsCallBack()) return {};
  // The host's class: Css, or " IWCLIPCONTROL" for a clipped region without one.
  std::string cls = TIWCustomRegion::RenderCSSClass(AContext);
  // For example, "" gives "zqloading", and "IWCLIPCONTROL" gives "IWCLIPCONTROL zqloading".
  if (GetVisible() && GetLoadHidden()) cls += cls.empty() ? "zqloading" : " zqloading";
  return cls;
}

std::unique_ptr<TIWHTMLTag> TIWZQCustomRegion::RenderAsync(TIWCompContext& AContext) {
  // Initialised before CreateFrameTag, so the frame style reflects the current color and scroll
  // bars.
  BorderOptions().InitForRender(Color, HorzScrollBar, VertScrollBar);
  auto tag = std::make_unique<TIWXMLTag>("control");
  tag->AddStringParam("id", GetHTMLName());
  tag->AddStringParam("type", "IWREGION");
  if (RenderAsyncBorders()) {
    // Only the frame tag's style parameter is kept. Trailing semicolons are stripped, so
    // "border:1px;;" becomes "border:1px".
    std::string style = BorderOptions().CreateFrameTag(AContext.PageContext())->GetParam("style");
    RenderAsyncZQScrollbars(style);
    while (!style.empty() && style.back() == ';') style.pop_back();
    if (!style.empty()) tag->AddAsyncStyle(style);
  }
  // The mask of common properties to leave out comes from the virtual
  // GetAsyncCommonPropertiesToRemove, so subclasses can change it.
  RenderAsyncCommonProperties(*tag, GetAsyncCommonPropertiesToRemove());
  // The size is sent only when both the subclass and the style options allow it, for example
  // "height:20px" and "width:100px".
  if (RenderAsyncSize() && StyleRenderOptions.RenderSize) {
    tag->AddAsyncStyle(Format("height:%dpx", Height));
    tag->AddAsyncStyle(Format("width:%dpx", Width));
  }
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWZQCustomRegion::RenderMarkupLanguageTag(TIWCompContext& AContext) {
  auto tag = TIWCustomRegion::RenderMarkupLanguageTag(AContext);
  // The core processes the submit after the host has rendered the tag.
  FCore.ProcessSubmit(&AContext);
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWZQCustomRegion::RenderAsyncComponent(TIWCompContext& AContext) {
  auto tag = TIWCustomRegion::RenderAsyncComponent(AContext);
  // The core's ajax processing runs after the host's async component render.
  FCore.ProcessAjax();
  return tag;
}

bool TIWZQCustomRegion::GetDoRefreshControl() const {
  // The region also counts as needing a refresh while the core has a pending ajax update. The
  // const_cast is needed because AjaxPending is not const.
  return TIWCustomRegion::GetDoRefreshControl() || const_cast<TZQControlCore&>(FCore).AjaxPending();
}

void TIWZQCustomRegion::SetDoRefreshControl(bool AValue) {
  TIWCustomRegion::SetDoRefreshControl(AValue);
  // Clearing the refresh flag also clears the core's ajax state; otherwise GetDoRefreshControl
  // would keep returning true.
  if (!AValue) FCore.ClearAjax();
}

void TIWZQCustomRegion::DoPostRenderProcessing(TIWHTMLTag* ATag, TIWCompContext& AContext, TComponent* AChild) {
  // The host renders the scripts of every child, visual or not, before it
  // calls this hook, so a non-visual child needs nothing more here.
  TIWCustomRegion::DoPostRenderProcessing(ATag, AContext, AChild);
}

void TIWZQCustomRegion::IWRemoveComponent(TComponent* AComponent) {
  TIWCustomRegion::IWRemoveComponent(AComponent);
  // Only components that are both a container and an HTML component get the extra removal below.
  if (!AComponent || !dynamic_cast<IIWBaseContainer*>(AComponent) || !dynamic_cast<IIWBaseHTMLComponent*>(AComponent))
    return;
  TIWFrame* frame = nullptr;
  TIWAppForm* form = nullptr;
  // Walks the owner chain and keeps the first frame and the first form found. Each of them is then
  // asked to remove the component as well.
  for (TComponent* o = AComponent->Owner(); o; o = o->Owner()) {
    if (!frame) frame = dynamic_cast<TIWFrame*>(o);
    if (!form) form = dynamic_cast<TIWAppForm*>(o);
  }
  if (frame) frame->IWRemoveComponent(AComponent);
  if (form) form->IWRemoveComponent(AComponent);
}

void TIWZQCustomRegion::Dispose(bool ADispose) {
  // Every callback of the region, in the session it was registered in.
  FCore.UnregisterCallBacks();
  // The callbacks are unregistered before the host dispose runs.
  TIWCustomRegion::Dispose(ADispose);
}

// ---------------------------------------------------------------- events

void TIWZQCustomRegion::CallEvent(const std::string& AEventName, TStringList* AParams, bool AIsAjax) {
  // Event dispatch to the region's event functions goes through ZQCallEvent.
  ZQCallEvent(this, AEventName, AParams, AIsAjax);
}

// ---------------------------------------------------------------- re-render

void TIWZQCustomRegion::AjaxReRender(bool ABrowserResize, bool AKeepPosition) {
  const TZQRegionAsyncRenderer& r = ZQGetRegionAsyncRenderer();
  // The same error is raised when no renderer is installed, whichever overload is used.
  if (!r) throw EIWZQJQuery("Async region rendering is not available!");
  // A mobile region uses the old method; otherwise the default method applies, which the renderer
  // resolves to its global setting.
  r(this, ABrowserResize, AKeepPosition, GetMobile() ? rramOldMethod : rramDefaultMethod, "", "");
}

void TIWZQCustomRegion::AjaxReRender(bool ABrowserResize, TRenderRegionAsyncMethod AZQRenderAsyncMethod,
                                     const std::string& AAfterLazyLoadJS, const std::string& AAppendToHTMLID) {
  const TZQRegionAsyncRenderer& r = ZQGetRegionAsyncRenderer();
  if (!r) throw EIWZQJQuery("Async region rendering is not available!");
  // This overload never keeps the position.
  r(this, ABrowserResize, false, AZQRenderAsyncMethod, AAfterLazyLoadJS, AAppendToHTMLID);
}

// ---------------------------------------------------------------- context menu, intro

void TIWZQCustomRegion::SetContextMenu(TComponent* AMenu) {
  // Setting the same menu again returns early, so the menu is not told to remove and re-add the
  // region.
  if (AMenu == FContextMenu.Get()) return;
  // Only menus that implement the region menu interface are told; other components are just
  // stored.
  if (auto* m = dynamic_cast<IIWZQRegionContextMenu*>(FContextMenu.Get())) m->RemoveSelectorControl(this);
  SetInternalContextMenu(AMenu);
  if (auto* m = dynamic_cast<IIWZQRegionContextMenu*>(FContextMenu.Get())) m->AddSelectorControl(this);
}

void TIWZQCustomRegion::ShowContextMenu(int X, int Y) {
  if (auto* m = dynamic_cast<IIWZQRegionContextMenu*>(FContextMenu.Get())) m->ShowOn(this, X, Y);
}

void TIWZQCustomRegion::ShowContextMenuOnCenter(int AdjustLeft, int AdjustTop) {
  if (auto* m = dynamic_cast<IIWZQRegionContextMenu*>(FContextMenu.Get())) m->ShowOnCenter(this, AdjustLeft, AdjustTop);
}

void TIWZQCustomRegion::HideContextMenu() {
  if (auto* m = dynamic_cast<IIWZQRegionContextMenu*>(FContextMenu.Get())) m->HideMenu();
}

void TIWZQCustomRegion::SetIntro(TComponent* AValue) {
  if (AValue == FIntro.Get()) return;
  // While the region is loading, the tour is not told about the change. Loaded adds the region
  // once loading ends.
  const bool loading = HasState(csLoading);
  if (!loading)
    if (auto* i = dynamic_cast<IIWZQRegionIntro*>(FIntro.Get())) i->RemoveIntroControl(this);
  FIntro.Set(AValue);
  if (!loading)
    if (auto* i = dynamic_cast<IIWZQRegionIntro*>(FIntro.Get())) i->AddIntroControl(this, kZQDefaultIntroText);
}

void TIWZQCustomRegion::Loaded() {
  TIWCustomRegion::Loaded();
  // Adds the region to the tour set while loading, with the default text.
  if (auto* i = dynamic_cast<IIWZQRegionIntro*>(FIntro.Get())) i->AddIntroControl(this, kZQDefaultIntroText);
}

void TIWZQCustomRegion::Notification(TComponent* AComponent, TOperation Operation) {
  TIWCustomRegion::Notification(AComponent, Operation);
  // The core gets every notification after the host has handled it.
  FCore.Notification(AComponent, Operation);
}

}  // namespace zq
