/*
 * Builds the blockUI lock indicator. A component owned by a form or by the server controller holds
 * a list of items, and each item is a set of blockUI options plus a target control, message markup
 * and an image. Item settings become option JSON (GetJSonEx) and block or unblock jQuery calls
 * (the item's GetJQueryScript). The component gathers these per item, adds which item is active
 * for ajax or submit and the event-name patterns, and passes them to ZQLockIndicatorHookLines.
 * PageIndicators is registered once as the page indicator source and collects the server
 * controller's and the form's page scripts for each page, while the component's script building
 * runs under its recursive FScriptLock.
 */
#include "components/lockindicator/lockindicator.h"

#include <algorithm>
#include <atomic>

#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "foundation/superobject.h"
#include "framework/links.h"
#include "framework/style.h"
#include "host/context.h"
#include "host/controls.h"
#include "host/servercontroller.h"
#include "host/zqhelpers.h"

namespace zq {

namespace {

// Text put after each generated statement: CR LF when script debugging is on, nothing otherwise,
// so release scripts stay on one line.
const char* Br() {
  return ZQJavascriptDebug() ? "\r\n" : "";
}

// What the page scripts of a page get from its two indicators: the server
// controller's first (its script file linked here; a form's indicator links
// it as a component of the form), then the form's.
void PageIndicators(TIWPageContext40& APage, TZQPageIndicators& AOut) {
  TIWZQJQCustomLockIndicator* sc = ZQFindLockIndicator(gServerController);
  TIWZQJQCustomLockIndicator* form = ZQFindLockIndicator(APage.Form());
  if (sc) {
    ZQAddJSLink(APage, ZQJsUrlBase, JQBlockUIJS(), false);
    AOut.Scripts.push_back(sc->GetPageScripts());
  }
  if (form) AOut.Scripts.push_back(form->GetPageScripts());
  // Helper lines are set only when at least one of the two indicators added scripts; with neither
  // indicator, Scripts stays empty and HelperLines is not touched.
  if (!AOut.Scripts.empty()) AOut.HelperLines = ZQLockIndicatorPreScriptLines();
}

void InstallPageIndicators() {
  // call_once registers the source a single time per process, even when indicators are constructed
  // on several threads; every later constructor call does nothing here.
  static std::once_flag once;
  std::call_once(once, [] { ZQSetPageIndicatorSource(&PageIndicators); });
}

}  // namespace

ZQ_IMPLEMENT_OPTIONS(TIWZQJQLockIndicatorMsgSettings) {
  c.Prop("Font", &TIWZQJQLockIndicatorMsgSettings::GetFont,
         &TIWZQJQLockIndicatorMsgSettings::SetFont);
}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQLockIndicatorImageSettings) {
  c.Prop("CustomImage", &TIWZQJQLockIndicatorImageSettings::GetCustomImage,
         &TIWZQJQLockIndicatorImageSettings::SetCustomImage);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQLockPositionOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQLockIndicatorItem) {
  c.Prop("Control", &TIWZQJQLockIndicatorItem::GetControl, &TIWZQJQLockIndicatorItem::SetControl);
  // Name and MessageIsHTML are server-side settings: accessors only, so the
  // option writer never puts them into the blockUI options.
}
ZQ_IMPLEMENT_CLASS(TIWZQJQLockIndicators) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomLockIndicator) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQLockIndicator) {
  c.Prop("Indicators", &TIWZQJQLockIndicator::GetIndicators, &TIWZQJQLockIndicator::SetIndicators);
  c.Prop("AsyncIndicatorIndex", &TIWZQJQLockIndicator::GetAsyncIndicatorIndex,
         &TIWZQJQLockIndicator::SetAsyncIndicatorIndex);
  c.Prop("SubmitIndicatorIndex", &TIWZQJQLockIndicator::GetSubmitIndicatorIndex,
         &TIWZQJQLockIndicator::SetSubmitIndicatorIndex);
  // The names earlier versions stored the indexes under: read, never written.
  c.Prop("AsyncIndicator", &TIWZQJQLockIndicator::GetAsyncIndicatorIndex,
         &TIWZQJQLockIndicator::SetAsyncIndicatorIndex)
      .Stored(false);
  c.Prop("SubmitIndicator", &TIWZQJQLockIndicator::GetSubmitIndicatorIndex,
         &TIWZQJQLockIndicator::SetSubmitIndicatorIndex)
      .Stored(false);
  c.Prop("AjaxEventsRegEx", &TIWZQJQLockIndicator::GetAjaxEventsRegEx,
         &TIWZQJQLockIndicator::SetAjaxEventsRegEx);
  c.Prop("AjaxEventsZQRegEx", &TIWZQJQLockIndicator::GetAjaxEventsZQRegEx,
         &TIWZQJQLockIndicator::SetAjaxEventsZQRegEx);
}

// ---------------------------------------------------------------- message and image

TIWZQJQLockIndicatorMsgSettings::TIWZQJQLockIndicatorMsgSettings(TCollection* Collection)
    : TIWZQJSon(Collection), FFont(Create<TIWFont>()) {
  FFont->Size = 14;
  FFont->FontName = "Arial, Sans-Serif, Verdana";
}
TIWZQJQLockIndicatorMsgSettings::~TIWZQJQLockIndicatorMsgSettings() = default;

void TIWZQJQLockIndicatorMsgSettings::SetFont(TIWFont* AValue) {
  // Copies the font's values into the owned font instead of keeping the caller's pointer, so FFont
  // remains owned by these settings.
  FFont->Assign(AValue);
}

void TIWZQJQLockIndicatorMsgSettings::Assign(const TPersistent* Source) {
  TIWZQJSon::Assign(Source);
  // The base Assign copies the row values; the font lives outside the rows, so it is copied
  // separately and only from a source of this same type.
  if (auto* s = dynamic_cast<const TIWZQJQLockIndicatorMsgSettings*>(Source))
    FFont->Assign(s->FFont.get());
}

TIWZQJQLockIndicatorImageSettings::TIWZQJQLockIndicatorImageSettings(TCollection* Collection)
    : TIWZQJSon(Collection) {}
TIWZQJQLockIndicatorImageSettings::~TIWZQJQLockIndicatorImageSettings() = default;

void TIWZQJQLockIndicatorImageSettings::SetImage(int AValue) {
  // Values below jqlidiNone or above kLockIndicatorImageCount are stored as jqlidiNone. Width and
  // Height are then overwritten with that image's built-in size, so a custom size must be set
  // after SetImage.
  if (AValue < jqlidiNone || AValue > kLockIndicatorImageCount) AValue = jqlidiNone;
  SetIntegerValue(kImage, AValue);
  const TZQLockImageSize size = ZQLockImageSize(AValue);
  SetWidth(size.Width);
  SetHeight(size.Height);
}

TIWZQPictureEx* TIWZQJQLockIndicatorImageSettings::GetCustomImage() {
  // Created on first use. An item that is not yet in an indicator's list gives the picture just
  // "_CUSTOMIMG" as its name and no image list.
  if (!FCustomImage) {
    auto* item = dynamic_cast<TIWZQJQLockIndicatorItem*>(GetOwner());
    TIWZQJQCustomLockIndicator* lock = item ? item->LockIndicator() : nullptr;
    FCustomImage.reset(
        Create<TIWZQPictureEx>(this, (lock ? lock->GetHTMLName() : std::string()) + "_CUSTOMIMG"));
    if (lock) FCustomImage->SetImages(lock->GetImages());
  }
  return FCustomImage.get();
}

void TIWZQJQLockIndicatorImageSettings::Assign(const TPersistent* Source) {
  TIWZQJSon::Assign(Source);
  if (auto* s = dynamic_cast<const TIWZQJQLockIndicatorImageSettings*>(Source))
    if (s->FCustomImage) GetCustomImage()->Assign(s->FCustomImage.get());
}

const char* ZQLockPositionText(TIWZQJQLockPositions APosition) {
  static const char* const texts[] = {"left top",   "left center",   "left bottom",
                                      "center top", "center center", "center bottom",
                                      "right top",  "right center",  "right bottom"};
  const auto i = static_cast<std::size_t>(APosition);
  // Indexes past the table fall back to entry 4, "center center"; for example jqlpRightBottom (8)
  // gives "right bottom".
  return i < std::size(texts) ? texts[i] : texts[4];
}

void TIWZQJQLockPositionOptions::Assign(const TPersistent* Source) {
  // A source of the same type copies the three fields and returns; any other source goes to
  // TPersistent::Assign.
  if (auto* s = dynamic_cast<const TIWZQJQLockPositionOptions*>(Source)) {
    Position = s->Position;
    InElement = s->InElement;
    UseSettings = s->UseSettings;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- items

TIWZQJQLockIndicatorItem::TIWZQJQLockIndicatorItem(TCollection* Collection)
    : TIWZQJSon(Collection), FPositionOptions(Create<TIWZQJQLockPositionOptions>()) {
  // When the linked control is freed, clearing InElement makes positioning use the window instead
  // of the vanished element.
  FControl.SetOnFreed([this](TComponent*) { FPositionOptions->InElement = false; });
}

TIWZQJQLockIndicatorItem::~TIWZQJQLockIndicatorItem() = default;

void TIWZQJQLockIndicatorItem::AfterConstruction() {
  TIWZQJSon::AfterConstruction();
  // Css "{}" replaces the long row default, and GetJQueryScript checks for exactly "{}" to also
  // clear blockUI's default css and overlayCSS.
  SetCss("{}");
  SetOverlayCSS("{\"cursor\":\"wait\"}");
  // Every part exists from here on: rendering never creates one (an item of
  // the server controller's indicator is read by many request threads).
  GetMessageSettings();
  GetImageSetting();
  GetOnBlock();
  GetOnUnblock();
  GetOnOverlayClick();
}

void TIWZQJQLockIndicatorItem::BeforeDestruction() {
  // The loop runs over a local vector, so any change made to FFuncs while the funcs are notified
  // cannot disturb it; clear leaves the moved-from member definitely empty.
  const std::vector<TIWZQFunc*> funcs = std::move(FFuncs);
  FFuncs.clear();
  for (TIWZQFunc* f : funcs) f->IndicatorItemFreed(this);
  TIWZQJSon::BeforeDestruction();
}

TIWZQJQLockIndicators* TIWZQJQLockIndicatorItem::Indicators() const {
  // Null when the item is in no list, or in a list of another type.
  return dynamic_cast<TIWZQJQLockIndicators*>(GetList());
}

TIWZQJQCustomLockIndicator* TIWZQJQLockIndicatorItem::LockIndicator() const {
  TIWZQJQLockIndicators* list = Indicators();
  return list ? list->GetLockIndicator() : nullptr;
}

TComponent* TIWZQJQLockIndicatorItem::GetIndicatorComponent() {
  return LockIndicator();
}

void TIWZQJQLockIndicatorItem::SetControl(TComponent* AValue) {
  // Setting the same control again returns early and keeps a manually chosen InElement; any real
  // change resets InElement to whether a control is now set.
  if (AValue == FControl.Get()) return;
  FControl.Set(AValue);
  FPositionOptions->InElement = AValue != nullptr;
}

std::string TIWZQJQLockIndicatorItem::GetName() {
  if (!FName.empty()) return FName;
  TIWZQJQCustomLockIndicator* lock = LockIndicator();
  // For example, an indicator whose HTML name is LOCK gives item index 2 the name "LOCK_2";
  // without an indicator the name is "_2".
  return Format("%s_%d", lock ? lock->GetHTMLName() : std::string(), GetIndex());
}

std::string TIWZQJQLockIndicatorItem::ControlHTMLName() const {
  return FControl ? ZQGetCtrlHTMLName(FControl.Get()) : std::string();
}

void TIWZQJQLockIndicatorItem::AddFunc(TIWZQFunc* AFunc) {
  // Null and duplicate funcs are ignored, so each registered func is notified exactly once in
  // BeforeDestruction.
  if (AFunc && std::find(FFuncs.begin(), FFuncs.end(), AFunc) == FFuncs.end())
    FFuncs.push_back(AFunc);
}

void TIWZQJQLockIndicatorItem::DelFunc(TIWZQFunc* AFunc) {
  // Removes every occurrence; a func that is not in the list leaves it unchanged.
  FFuncs.erase(std::remove(FFuncs.begin(), FFuncs.end(), AFunc), FFuncs.end());
}

std::string TIWZQJQLockIndicatorItem::GetImageSrc() {
  TIWZQJQLockIndicatorImageSettings* img = GetImageSetting();
  std::string src = img->GetCustomImage()->GetSrc();
  // The built-in image link is used only when the custom picture has no source and an image is
  // chosen; the last argument passes whether the indicator is in design state.
  if (src.empty() && img->GetImage() != jqlidiNone) {
    TIWZQJQCustomLockIndicator* lock = LockIndicator();
    const std::string path = ZQLockImagePath("", img->GetTheme(), img->GetImage());
    src = ZQGetLink(ZQCssUrlBase, path, lock && lock->HasState(csDesigning));
  }
  return src;
}

std::string TIWZQJQLockIndicatorItem::GetMsgContentHTML() {
  TIWZQJQLockIndicatorMsgSettings* msg = GetMessageSettings();
  TIWZQJQLockIndicatorImageSettings* img = GetImageSetting();
  TZQLockMessage m;
  TIWZQJQCustomLockIndicator* lock = LockIndicator();
  // The message is tied to the control's HTML name when a control is blocked, otherwise to the
  // indicator's jQuery HTML name, otherwise it is empty.
  m.Name = FControl ? ControlHTMLName() : (lock ? lock->GetJQHTMLName() : std::string());
  m.ImageSrc = GetImageSrc();
  m.Width = img->GetWidth();
  m.Height = img->GetHeight();
  m.Align = img->GetAlignment();
  m.Text = msg->GetMessage();
  m.Visible = msg->GetVisible();
  m.MessageIsHTML = FMessageIsHTML;
  m.FontStyle = ZQFontToString(msg->GetFont());
  return ZQLockMessageHTML(m);
}

ISuperObject TIWZQJQLockIndicatorItem::GetJSon() {
  return GetJSonEx(false, false, nullptr, false);
}

ISuperObject TIWZQJQLockIndicatorItem::GetJSonEx(bool AllProps, bool ForceVal,
                                                 TIWZQResponseMemberList* Members, bool OnlyCount) {
  ISuperObject r = TIWZQJSon::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  // When the base gives no object, an empty one is made so that title and message can still be
  // added.
  if (!r) r = TSuperObject::Create(stObject);
  const std::string title = GetTitle();
  if (title.empty())
    r->PutO("title", TSuperObject::Create(stNull));
  else
    r->PutS("title", FMessageIsHTML ? title : HTMLEscape(title));
  // Only the message text is tested, but the value sent is the full markup from GetMsgContentHTML
  // (image, text and font), escaped there according to MessageIsHTML.
  if (GetMessageSettings()->GetMessage().empty())
    r->PutO("message", TSuperObject::Create(stNull));
  else
    r->PutS("message", GetMsgContentHTML());
  return r;
}

std::string TIWZQJQLockIndicatorItem::GetJQueryScript(bool AUnload) {
  const std::string br = Br();
  const std::string name = ControlHTMLName();
  // Control items target jQuery("#name") and call block or unblock; page items call blockUI or
  // unblockUI on jQuery itself.
  const std::string target =
      FControl ? Format("%s(%s)", ZQJQuery, ZQJsEscape("#" + name)) : std::string(ZQJQuery);
  // Unloading needs only the unblock call: it writes no options and no positioning.
  if (AUnload) return target + (FControl ? ".unblock" : ".unblockUI") + "();" + br;
  std::string r;
  if (GetCss() == "{}")
    r += Format("%s.blockUI.defaults.css = {}; %s.blockUI.defaults.overlayCSS = {};", ZQJQuery,
                ZQJQuery) +
         br;
  r += target + (FControl ? ".block" : ".blockUI") + "(" +
       GetJSon()->AsJSon(JSonIdent(), JSonEscape(), JSonNameQuote()) + ");" + br;
  TIWZQJQCustomLockIndicator* lock = LockIndicator();
  // Positioning is skipped for mobile indicators and when UseSettings is off. With InElement and a
  // control name the message is placed against "#name", otherwise against the window. "my" and
  // "at" get the same text, so jqlpLeftTop puts the message's left top on the target's left top.
  if (!(lock && lock->GetMobile()) && FPositionOptions->UseSettings) {
    ISuperObject pos = TSuperObject::Create(stObject);
    if (FPositionOptions->InElement && !name.empty())
      pos->PutS("of", "#" + name);
    else
      pos->PutO("of", TSuperObject::Create("window", true));
    pos->PutS("my", ZQLockPositionText(FPositionOptions->Position));
    pos->PutS("at", ZQLockPositionText(FPositionOptions->Position));
    // The position call targets the plug-in's message element: .blockUI.blockElement for a control
    // and .blockUI.blockPage for the page.
    r += Format("%s(\"%s\").position(%s);", ZQJQuery,
                FControl ? ".blockUI.blockElement" : ".blockUI.blockPage",
                pos->AsJSon(false, true, JSonNameQuote())) +
         br;
  }
  return r;
}

void TIWZQJQLockIndicatorItem::Lock() {
  // Does nothing when the item belongs to no indicator.
  if (TIWZQJQCustomLockIndicator* lock = LockIndicator())
    lock->AddItemScript(GetJQueryScript(false));
}

void TIWZQJQLockIndicatorItem::Unlock() {
  if (TIWZQJQCustomLockIndicator* lock = LockIndicator())
    lock->AddItemScript(GetJQueryScript(true));
}

void TIWZQJQLockIndicatorItem::Assign(const TPersistent* Source) {
  TIWZQJSon::Assign(Source);
  if (auto* s = dynamic_cast<const TIWZQJQLockIndicatorItem*>(Source)) {
    // SetControl recomputes InElement, and the position options copied next overwrite it, so the
    // source's InElement is the one kept.
    SetControl(s->GetControl());
    FName = s->FName;
    FMessageIsHTML = s->FMessageIsHTML;
    FPositionOptions->Assign(s->FPositionOptions.get());
  }
}

TIWZQJQLockIndicators::TIWZQJQLockIndicators()
    : TIWZQJSonList(TIWZQJQLockIndicatorItem::StaticClass(), 0) {}

TIWZQJQLockIndicatorItem* TIWZQJQLockIndicators::ItemByName(const std::string& AName) const {
  // Compares each item's effective name, so an item without a set name matches its default "<HTML
  // name>_<index>"; with duplicates the first match wins.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetName() == AName) return Items(i);
  return nullptr;
}

TIWZQJQCustomLockIndicator* TIWZQJQLockIndicators::GetLockIndicator() const {
  // Null when the list's owner is not a lock indicator.
  return dynamic_cast<TIWZQJQCustomLockIndicator*>(FOwner);
}

void TIWZQJQLockIndicators::ControlDestroyed(TComponent* AControl) {
  // Clearing through SetControl also resets InElement, so these items block the page from now on.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetControl() == AControl) Items(i)->SetControl(nullptr);
}

// ---------------------------------------------------------------- component

std::string JQBlockUIJS() {
  return ZQMinFile("jquery.blockUI.js", "jquery.blockUI.min.js");
}

TIWZQJQCustomLockIndicator* ZQFindLockIndicator(TComponent* AOwner) {
  // Looks only at AOwner's direct components and matches both the type and the fixed name; a null
  // owner gives null.
  if (!AOwner) return nullptr;
  for (int i = 0; i < AOwner->ComponentCount(); ++i)
    if (auto* l = dynamic_cast<TIWZQJQCustomLockIndicator*>(AOwner->Components(i)))
      if (l->GetName() == kZQLockIndicatorName) return l;
  return nullptr;
}

TIWZQJQCustomLockIndicator::TIWZQJQCustomLockIndicator(TComponent* AOwner)
    : TIWZQJQComponent(AOwner) {
  // Both checks run before anything is set up, so an indicator on any other owner, or a second one
  // on the same owner, raises an error during construction.
  if (!dynamic_cast<TIWServerController*>(AOwner) && !dynamic_cast<TIWAppForm*>(AOwner))
    throw EIWZQJQuery("LockIndicator it's Allowed only in IWServerController or IWForm!");
  for (int i = 0; i < AOwner->ComponentCount(); ++i) {
    TComponent* c = AOwner->Components(i);
    if (c != this && dynamic_cast<TIWZQJQCustomLockIndicator*>(c))
      throw EIWZQJQuery("Only one LockIndicator it's Allowed per IWForm or IWServerController!");
  }
  // Default patterns are applied to event names in the browser to decide which events use the
  // active ajax item.
  FAjaxEventsRegEx.Add(".OnAsyncDoubleClick$");
  FAjaxEventsRegEx.Add(".OnAsyncClick$");
  FAjaxEventsZQRegEx.Add(".OnClick$");
  InstallPageIndicators();
}

TIWZQJQCustomLockIndicator::~TIWZQJQCustomLockIndicator() = default;

void TIWZQJQCustomLockIndicator::AfterConstruction() {
  TIWZQJQComponent::AfterConstruction();
  // The SetName override replaces any other name with this fixed one, so ZQFindLockIndicator finds
  // the indicator by kZQLockIndicatorName.
  SetName(kZQLockIndicatorName);
  // Creates the list right away so that later readers find it already in place.
  GetIndicators();
}

void TIWZQJQCustomLockIndicator::BeforeDestruction() {
  // The list and its items are freed before the base teardown; Notification then sees a null
  // FIndicators and skips ControlDestroyed.
  FIndicators.reset();
  TIWZQJQComponent::BeforeDestruction();
}

void TIWZQJQCustomLockIndicator::SetName(const std::string&) {
  TIWZQJQComponent::SetName(kZQLockIndicatorName);
}

TIWZQJQLockIndicators* TIWZQJQCustomLockIndicator::GetIndicators() {
  if (!FIndicators)
    FIndicators.reset(TIWZQJSonList::CreateList<TIWZQJQLockIndicators>(this, "Indicators"));
  return FIndicators.get();
}

void TIWZQJQCustomLockIndicator::SetAsyncIndicatorIndex(int AValue) {
  // The check uses the current count, so indexes must be set after the items are added. For
  // example, with 2 items, 1 is kept, while 2 or -2 is stored as -1.
  FAsyncIndicatorIndex = AValue >= 0 && AValue < GetIndicators()->Count() ? AValue : -1;
}

void TIWZQJQCustomLockIndicator::SetSubmitIndicatorIndex(int AValue) {
  FSubmitIndicatorIndex = AValue >= 0 && AValue < GetIndicators()->Count() ? AValue : -1;
}

void TIWZQJQCustomLockIndicator::SetImages(TImageList* AValue) {
  if (FImages == AValue) return;
  // The free notification keeps FImages from dangling, because Notification clears it when the
  // image list is removed.
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
}

TIWZQJQLockIndicatorItem* TIWZQJQCustomLockIndicator::GetActiveAsyncIndicator() {
  const int i = FAsyncIndicatorIndex;
  // Checked again on every call, because items can be deleted after the index was set.
  return i >= 0 && i < GetIndicators()->Count() ? GetIndicators()->Items(i) : nullptr;
}

TIWZQJQLockIndicatorItem* TIWZQJQCustomLockIndicator::GetActiveSubmitIndicator() {
  const int i = FSubmitIndicatorIndex;
  return i >= 0 && i < GetIndicators()->Count() ? GetIndicators()->Items(i) : nullptr;
}

bool TIWZQJQCustomLockIndicator::OnServerController() const {
  return dynamic_cast<TIWServerController*>(Owner()) != nullptr;
}

std::string TIWZQJQCustomLockIndicator::JoinLines(const std::vector<std::string>& ALines) {
  // Every line gets the separator after it, including the last one.
  const std::string sep = ZQJavascriptDebug() ? "\r\n" : " ";
  std::string r;
  for (const auto& l : ALines) r += l + sep;
  return r;
}

std::string TIWZQJQCustomLockIndicator::GetCreatePreImagesScript() {
  // The mutex is recursive because GetPageScripts holds it and then calls this and
  // GetJQueryScript, which lock it again on the same thread.
  std::lock_guard<std::recursive_mutex> g(FScriptLock);
  std::string r;
  TIWZQJQLockIndicators* list = GetIndicators();
  for (int i = 0; i < list->Count(); ++i) {
    const std::string src = list->Items(i)->GetImageSrc();
    // Only items that have an image source emit a ZQCreateLock call.
    if (!src.empty()) r += Format("%s(%s); ", "ZQCreateLock", ZQJsEscape(src)) + Br();
  }
  return r;
}

std::string TIWZQJQCustomLockIndicator::GetJQueryScript(bool AAjax, bool AUnload) {
  std::lock_guard<std::recursive_mutex> g(FScriptLock);
  TZQLockHookSource src;
  src.OnServerController = OnServerController();
  TIWZQJQLockIndicators* list = GetIndicators();
  for (int i = 0; i < list->Count(); ++i)
    src.ItemScripts.push_back(list->Items(i)->GetJQueryScript(AUnload));
  TIWZQJQLockIndicatorItem* active = AAjax ? GetActiveAsyncIndicator() : GetActiveSubmitIndicator();
  // -1 when the chosen index is unset or no longer in the list.
  src.ActiveIndex = active ? active->GetIndex() : -1;
  for (int i = 0; i < FAjaxEventsRegEx.Count(); ++i)
    src.AjaxEventsRegEx.push_back(FAjaxEventsRegEx[i]);
  for (int i = 0; i < FAjaxEventsZQRegEx.Count(); ++i)
    src.AjaxEventsZQRegEx.push_back(FAjaxEventsZQRegEx[i]);
  return JoinLines(ZQLockIndicatorHookLines(AAjax, AUnload, src));
}

TZQPageIndicatorScripts TIWZQJQCustomLockIndicator::GetPageScripts() {
  std::lock_guard<std::recursive_mutex> g(FScriptLock);
  TZQPageIndicatorScripts r;
  r.PreImages = GetCreatePreImagesScript();
  r.AjaxBegin = GetJQueryScript(true, false);
  r.AjaxEnd = GetJQueryScript(true, true);
  r.SubmitBegin = GetJQueryScript(false, false);
  r.SubmitEnd = GetJQueryScript(false, true);
  return r;
}

void TIWZQJQCustomLockIndicator::AddItemScript(const std::string& AScript) {
  // The server controller's indicator is shared by every session: during a
  // callback its script goes straight into this request's response.
  if (OnServerController() && ZQIsCallBackProcessing()) {
    ZQAddJavaScriptToAjaxResponse(AScript, false, true);
    return;
  }
  // For a form's indicator, or outside a callback, the script goes into this component's response
  // while the script lock is held.
  std::lock_guard<std::recursive_mutex> g(FScriptLock);
  AddJavaScriptToResponse(AScript, true, true);
}

void TIWZQJQCustomLockIndicator::GetScriptLinks(TStringList& AList) {
  TIWZQJQComponent::GetScriptLinks(AList);
  AList.Add(JQBlockUIJS());
}

std::unique_ptr<TIWHTMLTag> TIWZQJQCustomLockIndicator::RenderHTML(TIWCompContext& AContext) {
  // Rendering takes the same lock as script building, so it never overlaps another thread that is
  // building this indicator's scripts.
  std::lock_guard<std::recursive_mutex> g(FScriptLock);
  return TIWZQJQComponent::RenderHTML(AContext);
}

void TIWZQJQCustomLockIndicator::Notification(TComponent* AComponent, TOperation Operation) {
  TIWZQJQComponent::Notification(AComponent, Operation);
  // Only removals are handled. The image list link is cleared, and while the indicator is not
  // being destroyed itself, every item linked to the removed component switches to blocking the
  // page.
  if (Operation != opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (FIndicators && !HasState(csDestroying)) FIndicators->ControlDestroyed(AComponent);
}

}  // namespace zq
