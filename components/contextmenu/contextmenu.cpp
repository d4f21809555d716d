/*
 * Builds the server side of a context menu and the scripts that drive the contextMenu plug-in on
 * the client. The options hold the menu items, a list of controls (each with a disabled flag) and
 * a list of plain selector strings. The component joins these into one selector text, turns the
 * options into the plug-in's JSON, and its render script destroys any earlier plug-in instance on
 * those selectors before creating it again. Free notifications clear the menu's pointers to
 * controls and to the image list when they are freed. Callback functions are given an
 * `AddChangedControl` call naming the menu's container or the menu itself.
 */
#include "components/contextmenu/contextmenu.h"
#include "components/contextmenu/contextmenuscript.h"

#include <algorithm>

#include "events/browserparams.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/proppath.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/zqhelpers.h"

namespace zq {

// ---------------------------------------------------------------- registration

ZQ_IMPLEMENT_CLASS(TIWZQCustomFunc) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQContextMenuAnimation) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQContextMenuEvents) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQContextMenuOptions) {
  using O = TIWZQJQContextMenuOptions;
  // `Items` and `SelectorList` are not stored through these properties, and `SelectorList` has no
  // setter, so it is read-only.
  c.Prop("Items", &O::GetItems, &O::SetItems).Stored(false);
  c.Prop("SelectorList", &O::GetSelectorList, nullptr).Stored(false);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuSelector) {
  using S = TIWZQJQContextMenuSelector;
  c.Prop("Control", &S::GetControl, &S::SetControl);
  c.Prop("ContextMenuDisabled", &S::GetContextMenuDisabled, &S::SetContextMenuDisabled);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuSelectorList) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomContextMenu) {
  using T = TIWZQJQCustomContextMenu;
  c.Prop("JQContextMenuOptions", &T::GetJQContextMenuOptions, &T::SetJQContextMenuOptions);
  c.Prop("Images", &T::GetImages, &T::SetImages);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenu) {}

using contextmenu_script::Dbg;
using contextmenu_script::Lit;

// ---------------------------------------------------------------- callbacks

TIWZQCustomFunc::TIWZQCustomFunc(TPersistent* AOwner, std::string APropName, std::string AArguments)
    : TIWZQFunc(AOwner, std::move(APropName)), FArguments(std::move(AArguments)) {
  // Each function built from this class is an Ajax callback.
  SetAjax(true);
}

// With `AForExecute` the declaration carries the stored argument list, for example "e, opt" gives
// "function(e, opt){"; otherwise it is a bare "{".
std::string TIWZQCustomFunc::GetScriptDeclaration(bool AForExecute) {
  return AForExecute ? Format("function(%s){", FArguments) : std::string("{");
}

// Prepends the container's `AddChangedControl` call to the body. An empty base script, or one
// without an adapter or container, is returned unchanged.
std::string TIWZQCustomFunc::GetScript(bool AForExecute) {
  std::string base = GetBaseScript(AForExecute);
  if (base.empty()) return base;
  IIWZQJSContainer* c = FAdapter ? FAdapter->GetZQJSContainer() : nullptr;
  if (!c) return base;
  const std::string fixed = Format("AddChangedControl(%s);", Lit(c->GetJQHTMLName()));
  // The call is inserted just after the first '{' so it runs before the body. A base without any
  // '{' is wrapped in the declaration and a closing brace instead.
  const std::size_t open = base.find('{');
  if (open == std::string::npos) return GetScriptDeclaration(AForExecute) + fixed + base + "}";
  return base.substr(0, open + 1) + fixed + base.substr(open + 1);
}

// ---------------------------------------------------------------- selectors

TIWZQJQContextMenuSelector::TIWZQJQContextMenuSelector(TCollection* ACollection)
    : TCollectionItem(ACollection) {
  // The item goes with its control (the handler runs last: nothing after it).
  FControl.SetOnFreed([this](TComponent*) {
    // The item deletes itself only while it still belongs to a collection.
    if (GetCollection()) Free(this);
  });
}

// The flag is always stored, but script is sent only during an Ajax response, and only when the
// item has a menu, a control and a non-empty HTML name. Disabled true sends `.contextMenu(false)`
// for "#name"; false sends `.contextMenu(true)`.
void TIWZQJQContextMenuSelector::SetContextMenuDisabled(bool AValue) {
  FContextMenuDisabled = AValue;
  auto* list = dynamic_cast<TIWZQJQContextMenuSelectorList*>(GetCollection());
  TIWZQJQCustomContextMenu* menu = list ? list->Menu() : nullptr;
  if (!menu || !FControl || !menu->GetGenerateAjaxResponse(nullptr)) return;
  const std::string name = ZQGetCtrlHTMLName(FControl.Get());
  if (name.empty()) return;
  menu->AddJavaScriptToAjaxResponse(
      Format("%s(%s).contextMenu(%s);", ZQJQuery, Lit("#" + name), AValue ? "false" : "true"),
      false, true);
}

TIWZQJQContextMenuSelectorList::TIWZQJQContextMenuSelectorList(TIWZQJQCustomContextMenu* AMenu)
    : TCollection(TIWZQJQContextMenuSelector::StaticClass(), AMenu), FMenu(AMenu) {}

TIWZQJQContextMenuSelector* TIWZQJQContextMenuSelectorList::Add(TComponent* AControl,
                                                                bool ADisabled) {
  // A null control raises before any item is created, so no empty item is left in the list.
  if (!AControl) throw EIWZQJQuery("Control is not assigned!");
  auto* item = static_cast<TIWZQJQContextMenuSelector*>(TCollection::Add());
  // The control must be set before the flag, because `SetContextMenuDisabled` needs it to build
  // the "#name" script.
  item->SetControl(AControl);
  item->SetContextMenuDisabled(ADisabled);
  return item;
}

// Linear search that returns the first item of the control, or -1.
int TIWZQJQContextMenuSelectorList::IndexOf(const TComponent* AControl) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetControl() == AControl) return i;
  return -1;
}

void TIWZQJQContextMenuSelectorList::Remove(TComponent* AControl) {
  const int i = IndexOf(AControl);
  if (i >= 0) Delete(i);
}

void TIWZQJQContextMenuSelectorList::RemoveAll(TComponent* AControl) {
  // Searches again from the start after each `Delete`, because deleting shifts the later indices.
  // Every item of the control is removed, not only the first.
  for (int i = IndexOf(AControl); i >= 0; i = IndexOf(AControl)) Delete(i);
}

// Empty and duplicate selectors are ignored, and insertion order is kept.
void TZQSelectorStringList::AddSelector(const std::string& ASelector) {
  if (ASelector.empty() || std::find(FItems.begin(), FItems.end(), ASelector) != FItems.end())
    return;
  FItems.push_back(ASelector);
}

void TZQSelectorStringList::Remove(const std::string& AText) {
  auto it = std::find(FItems.begin(), FItems.end(), AText);
  if (it != FItems.end()) FItems.erase(it);
}

// ---------------------------------------------------------------- options

TIWZQJQContextMenuOptions::TIWZQJQContextMenuOptions(TCollection* Collection)
    : TIWZQJSon(Collection) {}

TIWZQJQContextMenuOptions::~TIWZQJQContextMenuOptions() = default;

TIWZQJQContextMenuItems* TIWZQJQContextMenuOptions::GetItems() {
  // Created on first use, so reading `Items` always gives a list.
  if (!FItems) FItems = CreateOwned<TIWZQJQContextMenuItems>(this, "Items");
  return FItems.get();
}

bool TIWZQJQContextMenuOptions::HasItems() const {
  return FItems && FItems->Count() > 0;
}

TIWZQJQContextMenuSelectorList* TIWZQJQContextMenuOptions::GetSelectorList() {
  // The list is owned by the menu found through `Menu()`. That may be null when no context menu is
  // the implementing component, and such a list's items then send no disable script.
  if (!FSelectorList) FSelectorList = CreateOwned<TIWZQJQContextMenuSelectorList>(Menu());
  return FSelectorList.get();
}

TZQSelectorStringList* TIWZQJQContextMenuOptions::GetSelectorStringList() {
  if (!FSelectorStringList) FSelectorStringList = std::make_unique<TZQSelectorStringList>();
  return FSelectorStringList.get();
}

TIWZQJQCustomContextMenu* TIWZQJQContextMenuOptions::Menu() {
  return dynamic_cast<TIWZQJQCustomContextMenu*>(GetImplComponent());
}

ISuperObject TIWZQJQContextMenuOptions::GetJSon() {
  ISuperObject o = TIWZQJSon::GetJSon();
  // A null base result is replaced by an empty object, so "items" can always be added.
  if (!o) o = SO();
  // "items" is written only when at least one item exists.
  if (HasItems()) o->AsObject()->PutO("items", TSuperObject::Create(FItems->GetJSonText(), true));
  return o;
}

std::string TIWZQJQContextMenuOptions::GetFixedScript(TObject* AFunc, bool& AFlag) {
  // `AFlag` is set for every function. Only the `OnCallback` function gets the prefix naming the
  // menu; any other function, or a missing menu, gives empty text.
  AFlag = true;
  if (AFunc != GetOnCallback()) return {};
  TIWZQJQCustomContextMenu* m = Menu();
  return m ? Format("AddChangedControl(%s);", Lit(m->GetJQHTMLName())) : std::string();
}

// ---------------------------------------------------------------- files, values

std::string JQContextMenuJS() {
  return ZQMinFile("contextMenu/jquery.contextMenu.js", "contextMenu/jquery.contextMenu.min.js");
}
std::string ZQContextMenuUtilitiesJS() {
  return ZQMinFile("contextMenu/tavrin.contextMenu.utilities.js",
                   "contextMenu/tavrin.contextMenu.utilities.min.js");
}
std::string ZQContextMenuJS() {
  return ZQMinFile("contextMenu/tavrin.jquery.contextMenu.js",
                   "contextMenu/tavrin.jquery.contextMenu.min.js");
}

// A null parameter list, a missing "values" entry or a value that is not an object gives an empty
// object, so callers always receive an object.
ISuperObject ZQContextMenuInputValues(TStringList* AParams) {
  ISuperObject o = AParams ? SO(AParams->Values("values")) : nullptr;
  return o && SOIsObject(o) ? o : SO();
}

// ---------------------------------------------------------------- component

TIWZQJQCustomContextMenu::TIWZQJQCustomContextMenu(TComponent* AOwner) : TIWZQJQComponent(AOwner) {}

TIWZQJQCustomContextMenu::~TIWZQJQCustomContextMenu() = default;

void TIWZQJQCustomContextMenu::BeforeDestruction() {
  // The free notifications are released by the component base; the
  // controls may already be gone (freed first by the same owner). The
  // plug-in's destruction, sent by the base, still names the selectors.
  FDestroySelectors = FOptions ? GetSelectors() : std::string();
  FDestroying = true;
  FOptions.reset();
  FInternalControls.clear();
  FImages = nullptr;
  TIWZQJQComponent::BeforeDestruction();
}

TIWZQJQContextMenuOptions* TIWZQJQCustomContextMenu::GetJQContextMenuOptions() {
  // Created on first use, so every caller that goes through this getter gets options.
  if (!FOptions)
    FOptions.reset(
        TIWZQJSon::CreateSingle<TIWZQJQContextMenuOptions>(this, "JQContextMenuOptions"));
  return FOptions.get();
}

void TIWZQJQCustomContextMenu::SetJQContextMenuOptions(TIWZQJQContextMenuOptions* AValue) {
  // The values of `AValue` are copied in; the menu keeps its own options object.
  GetJQContextMenuOptions()->Assign(AValue);
}

void TIWZQJQCustomContextMenu::SetImages(TImageList* AValue) {
  // Setting the same list again does nothing. Otherwise the free notification moves from the old
  // list to the new one.
  if (AValue == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  // The list is handed to each item's custom icon picture. When clearing, items whose custom icon
  // has no picture are left untouched.
  if (FOptions && FOptions->HasItems()) {
    TIWZQJQContextMenuItems* items = FOptions->GetItems();
    for (int i = 0; i < items->Count(); ++i)
      if (AValue || items->Items(i)->GetCustomIcon()->HasPicture())
        items->Items(i)->GetCustomIcon()->GetPicture()->SetImages(AValue);
  }
}

std::string TIWZQJQCustomContextMenu::GetInternalClassName() {
  const std::string cls = GetJQContextMenuOptions()->GetClassName_();
  // An empty class name falls back to the HTML name, so class "" with HTML name "CM1" gives "CM1".
  return cls.empty() ? GetJQHTMLName() : cls;
}

std::string TIWZQJQCustomContextMenu::GetListSelector() {
  // For example ".CM1.context-menu-list", which matches the menu's list elements on the client.
  return "." + GetInternalClassName() + ".context-menu-list";
}

// Joins the plain selectors first, then "#name" for each control with a non-empty HTML name, comma
// separated. For example ".row" and control "BTN1" give ".row,#BTN1". Controls whose name is empty
// are skipped, and an empty result means no selector.
std::string TIWZQJQCustomContextMenu::GetSelectors() {
  std::string out;
  auto add = [&](const std::string& s) {
    if (!out.empty()) out += ',';
    out += s;
  };
  TIWZQJQContextMenuOptions* o = GetJQContextMenuOptions();
  for (const std::string& s : o->GetSelectorStringList()->Items()) add(s);
  TIWZQJQContextMenuSelectorList* list = o->GetSelectorList();
  for (int i = 0; i < list->Count(); ++i) {
    TComponent* c = list->Items(i)->GetControl();
    if (!c) continue;
    const std::string name = ZQGetCtrlHTMLName(c);
    if (!name.empty()) add("#" + name);
  }
  return out;
}

int TIWZQJQCustomContextMenu::AddInternalControl(TComponent* AControl) {
  // A control is kept once, and a free notification is asked for only when it is added.
  auto it = std::find(FInternalControls.begin(), FInternalControls.end(), AControl);
  if (it != FInternalControls.end()) return static_cast<int>(it - FInternalControls.begin()) + 1;
  FInternalControls.push_back(AControl);
  AControl->FreeNotification(this);
  return static_cast<int>(FInternalControls.size()) - 1;
}

// Only drops the pointer; the free notification asked for in `AddInternalControl` is not removed
// here.
void TIWZQJQCustomContextMenu::RemoveInternalControl(TComponent* AControl) {
  auto it = std::find(FInternalControls.begin(), FInternalControls.end(), AControl);
  if (it == FInternalControls.end()) return;
  FInternalControls.erase(it);
}

void TIWZQJQCustomContextMenu::WatchControl(TComponent* AControl) {
  // Null and the menu itself are ignored.
  if (AControl && AControl != this) AControl->FreeNotification(this);
}

void TIWZQJQCustomContextMenu::AddSelectorControl(TComponent* AControl) {
  // The control is added as enabled. The notification lets `Notification` remove its items when it
  // is freed.
  GetJQContextMenuOptions()->GetSelectorList()->Add(AControl, false);
  if (AControl) AControl->FreeNotification(this);
}

void TIWZQJQCustomContextMenu::RemoveSelectorControl(TComponent* AControl) {
  GetJQContextMenuOptions()->GetSelectorList()->Remove(AControl);
}

void TIWZQJQCustomContextMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TIWZQJQComponent::Notification(AComponent, Operation);
  // Pointers are dropped also while the menu itself is being destroyed: its
  // owner may free the controls before it.
  if (Operation != opRemove) return;
  if (AComponent == FImages) {
    FImages = nullptr;
    return;
  }
  // Without options only the internal list is cleaned, so a removal never creates options.
  if (!FOptions) {
    RemoveInternalControl(AComponent);
    return;
  }
  if (FOptions->HasItems()) {
    TIWZQJQContextMenuItems* items = FOptions->GetItems();
    // Each item is told of the removal before the selector items of the control are deleted.
    for (int i = 0; i < items->Count(); ++i) items->Items(i)->ControlRemoved(AComponent);
  }
  FOptions->GetSelectorList()->RemoveAll(AComponent);
  RemoveInternalControl(AComponent);
}

void TIWZQJQCustomContextMenu::Loaded() {
  TIWZQJQComponent::Loaded();
  // The items' actions, applied where an item kept its defaults.
  TIWZQJQContextMenuItems* items = GetJQContextMenuOptions()->GetItems();
  for (int i = 0; i < items->Count(); ++i) items->Items(i)->ApplyActions();
}

// ---- scripts

std::string TIWZQJQCustomContextMenu::jsShowContextMenu(const std::string& ASelector, int X,
                                                        int Y) {
  // An empty selector gives empty text, and the `Show` methods then send nothing. The position is
  // passed as the object {"x":X,"y":Y}.
  if (ASelector.empty()) return {};
  ISuperObject pos = SO();
  pos->AsObject()->PutO("x", TSuperObject::Create(X));
  pos->AsObject()->PutO("y", TSuperObject::Create(Y));
  return Format("%s(%s).contextMenu(%s);", ZQJQuery, Lit(ASelector),
                pos->AsJSon(false, true, true));
}

std::string TIWZQJQCustomContextMenu::jsShowContextMenuOnCenter(const std::string& ASelector,
                                                                int AdjustLeft, int AdjustTop) {
  if (ASelector.empty()) return {};
  TIWZQJScript s;
  // The menu is centred on the element. For an element at left 100 and 80 wide with a menu 60
  // wide, x = 100 + 40 - 30 + `AdjustLeft`, that is 110 when `AdjustLeft` is 0.
  s.AddF("var $el = %s(%s),", ZQJQuery, Lit(ASelector));
  s.AddF("  $cmpopup = %s(%s);", ZQJQuery, Lit(GetListSelector()));
  // A menu that is not built yet measures 0: the point is the element's centre.
  s.Add("if ($el.length) {");
  s.Add("  var offset = $el.offset(),");
  s.Add("    mw = $cmpopup.length ? $cmpopup.outerWidth() : 0,");
  s.Add("    mh = $cmpopup.length ? $cmpopup.outerHeight() : 0,");
  s.Add("    json = {};");
  s.AddF("  json[\"x\"] = offset.left + ($el.outerWidth() / 2) - (mw / 2) + %d;", AdjustLeft);
  s.AddF("  json[\"y\"] = offset.top + ($el.outerHeight() / 2) - (mh / 2) + %d;", AdjustTop);
  s.Add("  $el.contextMenu(json);");
  s.Add("}");
  return s.GetJoined();
}

std::string TIWZQJQCustomContextMenu::jsHideContextMenu(const std::string& ASelector) {
  if (ASelector.empty()) return {};
  return Format("%s(%s).contextMenu(\"hide\");", ZQJQuery, Lit(ASelector));
}

std::string TIWZQJQCustomContextMenu::OptionsText(const ISuperObject& AJSon) {
  // Written with the configured indent.
  return AJSon->AsJSon(JSonIdent(), true, false);
}

std::string TIWZQJQCustomContextMenu::jsRebuildContextMenu() {
  // With build-on-demand the options variable is only reassigned, so the next build reads the new
  // options.
  if (GetJQContextMenuOptions()->GetBuildOnDemand())
    return Format("%s = ", OptsVar()) + Dbg() + OptionsText(GetJQContextMenuOptions()->GetJSon()) +
           ";" + Dbg();
  // Without build-on-demand the menu is made anew from the current options.
  std::string message;
  // The error message is dropped. With no items or no selectors only the destroy script is sent.
  return GetPluginDestroyJs() + CreateScript(message);
}

void TIWZQJQCustomContextMenu::ShowContextMenu(const std::string& ASelector, int X, int Y) {
  const std::string js = jsShowContextMenu(ASelector, X, Y);
  if (!js.empty()) AddJavaScriptToResponse(js, true, true);
}

void TIWZQJQCustomContextMenu::ShowContextMenu(TComponent* AControl, int X, int Y) {
  // A null control sends nothing, and the selector is "#" plus its HTML name.
  if (!AControl) return;
  ShowContextMenu("#" + ZQGetCtrlHTMLName(AControl), X, Y);
}

void TIWZQJQCustomContextMenu::ShowContextMenuOnCenter(const std::string& ASelector, int AdjustLeft,
                                                       int AdjustTop) {
  const std::string js = jsShowContextMenuOnCenter(ASelector, AdjustLeft, AdjustTop);
  if (!js.empty()) AddJavaScriptToResponse(js, true, true);
}

void TIWZQJQCustomContextMenu::ShowContextMenuOnCenter(TComponent* AControl, int AdjustLeft,
                                                       int AdjustTop) {
  if (!AControl) return;
  ShowContextMenuOnCenter("#" + ZQGetCtrlHTMLName(AControl), AdjustLeft, AdjustTop);
}

void TIWZQJQCustomContextMenu::HideContextMenu(const std::string& ASelector) {
  const std::string js = jsHideContextMenu(ASelector);
  if (!js.empty()) AddJavaScriptToResponse(js, true, true);
}

void TIWZQJQCustomContextMenu::HideContextMenu(TComponent* AControl) {
  if (!AControl) return;
  HideContextMenu("#" + ZQGetCtrlHTMLName(AControl));
}

void TIWZQJQCustomContextMenu::HideMenu() {
  // Triggers the hide event on this menu's own list elements, found by class, so no selector is
  // needed.
  AddJavaScriptToResponse(
      Format("%s(%s).trigger(\"contextmenu:hide\");", ZQJQuery, Lit(GetListSelector())), true,
      true);
}

void TIWZQJQCustomContextMenu::RebuildContextMenu() {
  AddJavaScriptToResponse(jsRebuildContextMenu(), true, true);
}

void TIWZQJQCustomContextMenu::AjaxPictureChanged(TObject* Sender) {
  // Stops at the first item that claims the changed picture.
  if (!FOptions || !FOptions->HasItems()) return;
  TIWZQJQContextMenuItems* items = FOptions->GetItems();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Items(i)->ClaimPicture(Sender)) return;
}

// ---- render

void TIWZQJQCustomContextMenu::GetScriptLinks(TStringList& AList) {
  TIWZQJQComponent::GetScriptLinks(AList);
  AList.Add(JQContextMenuJS());
  AList.Add(ZQContextMenuUtilitiesJS());
  AList.Add(ZQContextMenuJS());
}

std::unique_ptr<TIWHTMLTag> TIWZQJQCustomContextMenu::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWZQJQComponent::RenderHTML(AContext);
  // The plug-in's stylesheet is linked in addition to the script links.
  ZQAddLinkFile(AContext, ZQJsUrlBase, "contextMenu/jquery.contextMenu.css", Designing());
  return tag;
}

std::string TIWZQJQCustomContextMenu::GetPluginDestroyJs() {
  std::string js = TIWZQJQComponent::GetPluginDestroyJs();
  // While the menu is being destroyed the selectors captured in `BeforeDestruction` are used
  // instead of rebuilding them.
  const std::string selectors = FDestroying ? FDestroySelectors : GetSelectors();
  // The destroy call is guarded on the client by the plug-in's presence, and it is left out when
  // there are no selectors.
  if (!selectors.empty())
    js += Format("if (%s.contextMenu) { %s.contextMenu(\"destroy\",%s); }", ZQJQuery, ZQJQuery,
                 Lit(selectors));
  return js;
}

ISuperObject TIWZQJQCustomContextMenu::GetCustomJSon() {
  TIWZQJQContextMenuOptions* o = GetJQContextMenuOptions();
  ISuperObject json;
  // On demand, the JSON carries only a build function that returns the options variable filled by
  // `jsRebuildContextMenu`.
  if (o->GetBuildOnDemand()) {
    json = SO();
    const std::string dbg = Dbg();
    json->AsObject()->PutO(
        "build", TSuperObject::Create("function($trigger, e) {" + dbg + "  return " + OptsVar() +
                                          ";" + dbg + "}" + dbg,
                                      true));
  } else {
    json = o->GetJSon();
  }
  // "className" and "selector" are always set last, replacing any values of the same name taken
  // from the options.
  json->AsObject()->PutO("className",
                         TSuperObject::Create(std::string_view(GetInternalClassName())));
  json->AsObject()->PutO("selector", TSuperObject::Create(std::string_view(GetSelectors())));
  return json;
}

std::string TIWZQJQCustomContextMenu::CreateScript(std::string& AMessage) {
  TIWZQJQContextMenuOptions* o = GetJQContextMenuOptions();
  // Items are checked before selectors, so a menu missing both reports the items message. Either
  // failure gives empty text.
  if (!o->HasItems()) {
    AMessage = "The ContextMenu doesn't have items!";
    return {};
  }
  if (GetSelectors().empty()) {
    AMessage = "The ContextMenu doesn't have selectors!";
    return {};
  }
  return Format("%s.contextMenu(", ZQJQuery) + Dbg() + OptionsText(GetCustomJSon()) + ");" + Dbg() +
         (ZQJavascriptDebug() ? JQIdent(1) : std::string());
}

std::string TIWZQJQCustomContextMenu::GetRenderScript() {
  std::string js = TIWZQJQComponent::GetRenderScript();
  // At design time only the base script is produced.
  if (Designing()) return js;
  TIWZQJQContextMenuOptions* o = GetJQContextMenuOptions();
  // 1. selectors of the parts of internal controls (each kept once)
  for (TComponent* c : FInternalControls)
    if (auto* grid = dynamic_cast<IIWZQJQContextMenuGridIntf*>(c)) {
      std::vector<std::string> selectors;
      grid->GetContextMenuSelectors(selectors);
      for (const std::string& s : selectors) o->GetSelectorStringList()->AddSelector(s);
    }
  const std::string dbg = Dbg();
  const bool onDemand = o->GetBuildOnDemand();
  // 2.
  if (onDemand) js += Format("var %s = {};", OptsVar()) + dbg;
  // 3.
  js += ZQJQuery + "(function(){" + dbg + GetPluginDestroyJs();
  // 4.
  if (onDemand) js += jsRebuildContextMenu();
  // 5.
  std::string message;
  js += CreateScript(message);
  // 6.
  if (ZQJavascriptDebug() && !message.empty()) js += ZQLogMessage(message, zqlmtWarning);
  // 7.
  js += Format("%s(%s).addClass(\"ui-widget\");", ZQJQuery, Lit(GetListSelector())) + dbg;
  // 8.
  if (o->HasItems()) {
    TIWZQJQContextMenuItems* items = o->GetItems();
    for (int i = 0; i < items->Count(); ++i) {
      TIWZQJQContextMenuItem* item = items->Items(i);
      // Items with an icon name are skipped; only the others get the script of their custom icon.
      if (!item->GetIcon().empty()) continue;
      const std::string icon = item->GetCustomIcon()->GetIconScript();
      if (!icon.empty()) js += icon + dbg;
    }
  }
  // 9.
  js += "});" + dbg;
  return js;
}

}  // namespace zq
