// The context menu's item model: items and their nested lists, the kinds of
// item with their options, and the icons.
#include <algorithm>

#include "components/contextmenu/contextmenu.h"
#include "components/contextmenu/contextmenuscript.h"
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

ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeBase) {
  using T = TIWZQJQContextMenuItemTypeBase;
  // Events is the one published property shared by every item kind; each subclass registers only
  // the properties it adds on top.
  c.Prop("Events", &T::GetEvents, &T::SetEvents);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeText) {
  using T = TIWZQJQContextMenuItemTypeText;
  c.Prop("Value", &T::GetValue, &T::SetValue);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeTextarea) {
  using T = TIWZQJQContextMenuItemTypeTextarea;
  c.Prop("Height", &T::GetHeight, &T::SetHeight);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeCheckbox) {
  using T = TIWZQJQContextMenuItemTypeCheckbox;
  c.Prop("Selected", &T::GetSelected, &T::SetSelected);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeRadio) {
  using T = TIWZQJQContextMenuItemTypeRadio;
  c.Prop("GroupName", &T::GetGroupName, &T::SetGroupName);
  c.Prop("Value", &T::GetValue, &T::SetValue);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuSelectItem) {
  using T = TIWZQJQContextMenuSelectItem;
  c.Prop("Text", &T::GetText, &T::SetText);
  c.Prop("Value", &T::GetValue, &T::SetValue);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuSelectItems) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeSelect) {
  using T = TIWZQJQContextMenuItemTypeSelect;
  c.Prop("Options", &T::GetOptions, &T::SetOptions);
  c.Prop("SelectedIndex", &T::GetSelectedIndex, &T::SetSelectedIndex);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeHTML) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemTypeZQCustom) {
  using T = TIWZQJQContextMenuItemTypeZQCustom;
  c.Prop("Control", &T::GetControl, &T::SetControl);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItemIcon) {
  using T = TIWZQJQContextMenuItemIcon;
  c.Prop("UIIcon", &T::GetUIIcon, &T::SetUIIcon);
  // Picture is streamed only when HasPicture allows it, so that saving does not force GetPicture
  // to create an empty picture.
  c.Prop("Picture", &T::GetPicture, &T::SetPicture).Stored(&T::HasPicture);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItem) {
  using T = TIWZQJQContextMenuItem;
  c.Prop("Caption", &T::GetCaption, &T::SetCaption);
  c.Prop("CaptionIsHTML", &T::GetCaptionIsHTML, &T::SetCaptionIsHTML);
  c.Prop("ClassName_", &T::GetClassName_, &T::SetClassName_);
  c.Prop("Icon", &T::GetIcon, &T::SetIcon);
  c.Prop("Disabled", &T::GetDisabled, &T::SetDisabled);
  c.Prop("Separator", &T::GetSeparator, &T::SetSeparator);
  c.Prop("Type_", &T::GetType_, &T::SetType_);
  c.Prop("TypeOptions", &T::GetTypeOptions, &T::SetTypeOptions);
  c.Prop("AccessKey", &T::GetAccessKey, &T::SetAccessKey);
  c.Prop("OnCallback", &T::GetOnCallback, &T::SetOnCallback);
  // SubItems is stored only when HasSubItems is true, so an item whose nested list was never
  // created or is empty writes nothing for it.
  c.Prop("SubItems", &T::GetSubItems, &T::SetSubItems).Stored(&T::HasSubItems);
  c.Prop("CustomIcon", &T::GetCustomIcon, &T::SetCustomIcon);
  c.Prop("Visible", &T::GetVisible, &T::SetVisible);
  c.Prop("Action", &T::GetAction, &T::SetAction);
  // UniqueName has no setter and is never stored, because GetUniqueName derives it from the
  // collection chain and the item's index each time.
  c.Prop("UniqueName", &T::GetUniqueName, nullptr).Stored(false);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQContextMenuItems) {}

using contextmenu_script::Dbg;
using contextmenu_script::Lit;

// ---------------------------------------------------------------- type options

std::string ZQContextMenuTypeText(TIWZQJQContextMenuItemType AType) {
  // A type's ordinal is its position in this table. Ordinal 0 and any value outside 0..7 give an
  // empty string, so ordinal 3 gives "checkbox" and 9 gives "".
  static const char* const kTexts[] = {"",      "text",   "textarea", "checkbox",
                                       "radio", "select", "html",     "zqcustom"};
  const int i = static_cast<int>(AType);
  return i >= 0 && i < 8 ? kTexts[i] : "";
}

// Writes AValue under AName only when it carries something. Empty or null variants and empty
// strings add no key. Booleans are tested before integers, so a bool goes out as true or false and
// not as 1 or 0. Integers go out as long, floats as double, and anything else as its string form.
void ZQContextMenuPutValue(const ISuperObject& AJSon, std::string_view AName,
                           const Variant& AValue) {
  if (AValue.IsEmptyOrNull()) return;
  if (AValue.IsBool()) {
    AJSon->AsObject()->PutO(AName, TSuperObject::Create(AValue.ToBool()));
  } else if (AValue.IsInteger()) {
    AJSon->AsObject()->PutO(AName, TSuperObject::Create(static_cast<long>(AValue.ToInt64())));
  } else if (AValue.IsFloat()) {
    AJSon->AsObject()->PutO(AName, TSuperObject::Create(AValue.ToDouble()));
  } else {
    const std::string text = AValue.ToString();
    if (!text.empty()) AJSon->AsObject()->PutO(AName, TSuperObject::Create(std::string_view(text)));
  }
}

// FItem may be null. Every use of it in the type classes checks for that before reaching the menu.
TIWZQJQContextMenuItemTypeBase::TIWZQJQContextMenuItemTypeBase(TIWZQJQContextMenuItem* AItem)
    : FItem(AItem) {}
TIWZQJQContextMenuItemTypeBase::~TIWZQJQContextMenuItemTypeBase() = default;

// Returns the item as owner, so the property path of these options resolves through the item.
TPersistent* TIWZQJQContextMenuItemTypeBase::GetOwner() const {
  return FItem;
}

// Creates the events object on first use. Its path is "Events" while the menu is being designed
// and "TypeOptions.Events" otherwise, which matches where the property sits from each side.
// Because creation is lazy, WriteJSon sees no events until something has asked for them.
TIWZQJQEvents* TIWZQJQContextMenuItemTypeBase::GetEvents() {
  if (!FEvents) {
    TIWZQJQCustomContextMenu* menu = FItem ? FItem->Menu() : nullptr;
    const bool design = menu && menu->HasState(csDesigning);
    FEvents.reset(
        TIWZQJSon::CreateSingle<TIWZQJQEvents>(this, design ? "Events" : "TypeOptions.Events"));
  }
  return FEvents.get();
}

// Copies into the object this class owns instead of taking AValue over, so the caller keeps
// ownership of its argument.
void TIWZQJQContextMenuItemTypeBase::SetEvents(TIWZQJQEvents* AValue) {
  GetEvents()->Assign(AValue);
}

// Adds an "events" key only when events were created and hold at least one entry. An unused or
// empty events object leaves the item JSON unchanged.
void TIWZQJQContextMenuItemTypeBase::WriteJSon(const ISuperObject& AItemJSon) {
  if (!FEvents) return;
  ISuperObject ev = FEvents->GetJSon();
  if (ev && !SOIsEmptyObject(ev)) AItemJSon->AsObject()->PutO("events", ev);
}

// Non-type sources fall back to TPersistent::Assign. Events and Options are left out of the
// published-property copy: events are copied here into this object's own instance, and Options is
// copied by the select type's override.
void TIWZQJQContextMenuItemTypeBase::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TIWZQJQContextMenuItemTypeBase*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this) return;
  ZQCopyPublishedProps(src, this, {"Events", "Options"});
  if (src->FEvents) GetEvents()->Assign(src->FEvents.get());
}

void TIWZQJQContextMenuItemTypeText::WriteJSon(const ISuperObject& AItemJSon) {
  TIWZQJQContextMenuItemTypeBase::WriteJSon(AItemJSon);
  ZQContextMenuPutValue(AItemJSon, "value", FValue);
}

void TIWZQJQContextMenuItemTypeTextarea::WriteJSon(const ISuperObject& AItemJSon) {
  TIWZQJQContextMenuItemTypeText::WriteJSon(AItemJSon);
  // A height of zero or less is treated as unset and writes no key.
  if (FHeight > 0) AItemJSon->AsObject()->PutO("height", TSuperObject::Create(FHeight));
}

void TIWZQJQContextMenuItemTypeCheckbox::WriteJSon(const ISuperObject& AItemJSon) {
  TIWZQJQContextMenuItemTypeBase::WriteJSon(AItemJSon);
  // Only a checked box writes "selected". An unchecked one omits the key instead of sending false.
  if (FSelected) AItemJSon->AsObject()->PutO("selected", TSuperObject::Create(true));
}

// The value starts as a ZQGenAutoID() result rather than empty, so ZQContextMenuPutValue always
// has a string to write for a new radio.
TIWZQJQContextMenuItemTypeRadio::TIWZQJQContextMenuItemTypeRadio(TIWZQJQContextMenuItem* AItem)
    : TIWZQJQContextMenuItemTypeCheckbox(AItem), FValue(ZQGenAutoID()) {}

// Writes the checkbox keys first, so a selected radio also gets "selected":true. The group name is
// sent under the key "radio".
void TIWZQJQContextMenuItemTypeRadio::WriteJSon(const ISuperObject& AItemJSon) {
  TIWZQJQContextMenuItemTypeCheckbox::WriteJSon(AItemJSon);
  if (!FGroupName.empty())
    AItemJSon->AsObject()->PutO("radio", TSuperObject::Create(std::string_view(FGroupName)));
  ZQContextMenuPutValue(AItemJSon, "value", FValue);
}

// Like radios, a new select option starts with a ZQGenAutoID() value, so it has a key before one
// is assigned.
TIWZQJQContextMenuSelectItem::TIWZQJQContextMenuSelectItem(TCollection* Collection)
    : TCollectionItem(Collection), FValue(ZQGenAutoID()) {}

TIWZQJQContextMenuSelectItems::TIWZQJQContextMenuSelectItems(TPersistent* AOwner)
    : TCollection(TIWZQJQContextMenuSelectItem::StaticClass(), AOwner) {}

// Adds one option and sets its value and text. The value becomes the key in GetJSonText.
TIWZQJQContextMenuSelectItem* TIWZQJQContextMenuSelectItems::Add(const std::string& AValue,
                                                                 const std::string& AText) {
  TIWZQJQContextMenuSelectItem* item = Add();
  item->SetValue(AValue);
  item->SetText(AText);
  return item;
}

// Builds an object literal that maps each value to its text. With options a/"A" and b/"B" the
// result is {"a":"A","b":"B"}, and with no options it is {}.
std::string TIWZQJQContextMenuSelectItems::GetJSonText() {
  std::string out = "{";
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) out += ',';
    out += Lit(Items(i)->GetValue());
    out += ':';
    out += Lit(Items(i)->GetText());
  }
  out += '}';
  return out;
}

// The options collection is owned by this type object, so it goes away whenever SetType_ replaces
// the type options.
TIWZQJQContextMenuItemTypeSelect::TIWZQJQContextMenuItemTypeSelect(TIWZQJQContextMenuItem* AItem)
    : TIWZQJQContextMenuItemTypeBase(AItem),
      FOptions(CreateOwned<TIWZQJQContextMenuSelectItems>(this)) {}

// An index above Count()-1 is ignored and the old one kept, and any negative index becomes -1
// (none). With 3 options, 5 is ignored, 2 is taken and -7 becomes -1. With no options, only
// negative values change anything.
void TIWZQJQContextMenuItemTypeSelect::SetSelectedIndex(int AValue) {
  if (AValue > FOptions->Count() - 1) return;
  FSelectedIndex = AValue < 0 ? -1 : AValue;
}

// Options are always written, even when empty. "selected" carries the chosen option's value, not
// its index.
void TIWZQJQContextMenuItemTypeSelect::WriteJSon(const ISuperObject& AItemJSon) {
  TIWZQJQContextMenuItemTypeBase::WriteJSon(AItemJSon);
  AItemJSon->AsObject()->PutO("options", TSuperObject::Create(FOptions->GetJSonText(), true));
  // The range is checked again here because options can be removed after SelectedIndex was set.
  if (FSelectedIndex >= 0 && FSelectedIndex < FOptions->Count())
    AItemJSon->AsObject()->PutO(
        "selected",
        TSuperObject::Create(std::string_view(FOptions->Items(FSelectedIndex)->GetValue())));
}

// The base Assign runs first for events and published properties. The options and index are copied
// directly, which skips SetSelectedIndex's range check against options that may not be in place
// yet.
void TIWZQJQContextMenuItemTypeSelect::Assign(const TPersistent* Source) {
  TIWZQJQContextMenuItemTypeBase::Assign(Source);
  if (auto* src = dynamic_cast<const TIWZQJQContextMenuItemTypeSelect*>(Source)) {
    if (src == this) return;
    FOptions->Assign(src->FOptions.get());
    FSelectedIndex = src->FSelectedIndex;
  }
}

TIWZQJQContextMenuItemTypeZQCustom::~TIWZQJQContextMenuItemTypeZQCustom() = default;

// Setting a control also registers it with the owning menu through WatchControl. Clearing it with
// nullptr does not register anything.
void TIWZQJQContextMenuItemTypeZQCustom::SetControl(TComponent* AValue) {
  FControl.Set(AValue);
  if (AValue && FItem)
    if (TIWZQJQCustomContextMenu* menu = FItem->Menu()) menu->WatchControl(AValue);
}

// Sends the control's HTML name as an id selector, for example "#EDIT1". It writes nothing when no
// control is set or its HTML name is empty.
void TIWZQJQContextMenuItemTypeZQCustom::WriteJSon(const ISuperObject& AItemJSon) {
  TIWZQJQContextMenuItemTypeBase::WriteJSon(AItemJSon);
  if (!FControl) return;
  const std::string name = ZQGetCtrlHTMLName(FControl.Get());
  if (!name.empty())
    AItemJSon->AsObject()->PutO("zqcustomId", TSuperObject::Create(std::string_view("#" + name)));
}

void TIWZQJQContextMenuItemTypeZQCustom::Assign(const TPersistent* Source) {
  TIWZQJQContextMenuItemTypeBase::Assign(Source);
}

// ---------------------------------------------------------------- icon

TIWZQJQContextMenuItemIcon::TIWZQJQContextMenuItemIcon(TIWZQJQContextMenuItem* AItem)
    : FItem(AItem) {}
TIWZQJQContextMenuItemIcon::~TIWZQJQContextMenuItemIcon() = default;

TPersistent* TIWZQJQContextMenuItemIcon::GetOwner() const {
  return FItem;
}

// Creates the picture on first use and names it after the item's unique name plus "_IMG". The name
// is fixed at creation, so a later change of the item's index does not rename it. The picture
// takes the menu's image list and forwards each change to the menu's AjaxPictureChanged.
TIWZQPictureEx* TIWZQJQContextMenuItemIcon::GetPicture() {
  if (!FPicture) {
    FPicture.reset(
        Create<TIWZQPictureEx>(this, (FItem ? FItem->GetUniqueName() : std::string()) + "_IMG"));
    if (FItem)
      if (TIWZQJQCustomContextMenu* menu = FItem->Menu()) FPicture->SetImages(menu->GetImages());
    FPicture->OnChange = [this](TObject*) {
      if (FItem)
        if (TIWZQJQCustomContextMenu* menu = FItem->Menu())
          menu->AjaxPictureChanged(FPicture.get());
    };
  }
  return FPicture.get();
}

// During an Ajax response the new icon is pushed to the browser at once. Otherwise only the field
// changes.
void TIWZQJQContextMenuItemIcon::SetUIIcon(const std::string& AValue) {
  FUIIcon = AValue;
  TIWZQJQCustomContextMenu* menu = FItem ? FItem->Menu() : nullptr;
  if (menu && menu->GetGenerateAjaxResponse(nullptr)) {
    const std::string script = GetIconScript();
    if (!script.empty()) menu->AddJavaScriptToAjaxResponse(script, false, true);
  }
}

// The order is: 16 when there is no picture or it is null, then the image list's width when an
// image index is set, then the picture's own width if positive, else 16. For example, index 4 in a
// 24-pixel list gives 24.
int TIWZQJQContextMenuItemIcon::GetPictureWidth() {
  if (!FPicture || FPicture->IsNull()) return 16;
  if (FPicture->GetImages() && FPicture->GetImageIndex() >= 0)
    return FPicture->GetImages()->GetWidth();
  // A picture given by its address alone has no size here: the icon's.
  return FPicture->Width() > 0 ? FPicture->Width() : 16;
}

// Follows the same order as GetPictureWidth, using heights.
int TIWZQJQContextMenuItemIcon::GetPictureHeight() {
  if (!FPicture || FPicture->IsNull()) return 16;
  if (FPicture->GetImages() && FPicture->GetImageIndex() >= 0)
    return FPicture->GetImages()->GetHeight();
  return FPicture->Height() > 0 ? FPicture->Height() : 16;
}

// A non-null picture with a non-empty Src wins over UIIcon and also passes its size. A top-level
// item at index 2 with UIIcon "ui-icon-copy" yields ZQAddCMCustomIcon(<list>,2,"ui-icon-copy");.
// Returns an empty string with no menu or no icon.
std::string TIWZQJQContextMenuItemIcon::GetIconScript() {
  TIWZQJQCustomContextMenu* menu = FItem ? FItem->Menu() : nullptr;
  if (!menu) return {};
  // A top-level item by its index; a sub-item by its key (an index of a
  // sub-level would name an item of the top level).
  const std::string where =
      FItem->ParentItem() ? Lit(FItem->GetUniqueName()) : std::to_string(FItem->GetIndex());
  const std::string list = Lit(menu->GetListSelector());
  if (FPicture && !FPicture->IsNull()) {
    const std::string src = FPicture->Src();
    if (!src.empty())
      return Format("ZQAddCMCustomIcon(%s,%s,%s,true,%d,%d);", list, where, Lit(src),
                    GetPictureWidth(), GetPictureHeight());
  }
  if (!FUIIcon.empty()) return Format("ZQAddCMCustomIcon(%s,%s,%s);", list, where, Lit(FUIIcon));
  return {};
}

// Copies the UI icon. A picture is created and copied only when the source has one.
void TIWZQJQContextMenuItemIcon::Assign(const TPersistent* Source) {
  auto* src = dynamic_cast<const TIWZQJQContextMenuItemIcon*>(Source);
  if (!src) return TPersistent::Assign(Source);
  if (src == this) return;
  FUIIcon = src->FUIIcon;
  if (src->FPicture) GetPicture()->Assign(src->FPicture.get());
}

// ---------------------------------------------------------------- item

TIWZQJQContextMenuItem::TIWZQJQContextMenuItem(TCollection* Collection)
    : TCollectionItem(Collection),
      FTypeOptions(CreateOwned<TIWZQJQContextMenuItemTypeBase>(this)) {}

TIWZQJQContextMenuItem::~TIWZQJQContextMenuItem() = default;

// Releases every owned part, the action link first, before the base class's teardown runs.
void TIWZQJQContextMenuItem::BeforeDestruction() {
  FActionLink.reset();
  FCustomIcon.reset();
  FSubItems.reset();
  FOnCallback.reset();
  FTypeOptions.reset();
  TCollectionItem::BeforeDestruction();
}

// ---- action

bool TIWZQJQContextMenuItem::MenuLoading() const {
  TIWZQJQCustomContextMenu* m = Menu();
  return m && m->HasState(csLoading);
}

// Passing nullptr drops the link and with it the action's notifications. The link and its OnChange
// handler are made only once and then reused for later actions. While the menu is loading,
// ActionChange is skipped, and ApplyActions applies the action later with defaults checked.
void TIWZQJQContextMenuItem::SetAction(TBasicAction* AValue) {
  if (!AValue) {
    FActionLink.reset();
    return;
  }
  if (!FActionLink) {
    FActionLink.reset(Create<TIWZQActionLink>(static_cast<TObject*>(this)));
    FActionLink->OnChange = TNotifyEvent(this, [this](TObject* ASender) {
      if (!MenuLoading()) ActionChange(ASender, false);
    });
  }
  FActionLink->SetAction(AValue);
  if (!MenuLoading()) ActionChange(AValue, false);
}

// Returns -1 when there is no custom icon. Otherwise GetPicture is reached, which creates the
// picture if needed.
int TIWZQJQContextMenuItem::GetControlImageIndex() {
  return FCustomIcon ? FCustomIcon->GetPicture()->GetImageIndex() : -1;
}

// Creates the custom icon and its picture on demand.
void TIWZQJQContextMenuItem::SetControlImageIndex(int AValue) {
  GetCustomIcon()->GetPicture()->SetImageIndex(AValue);
}

TNotifyEvent TIWZQJQContextMenuItem::GetControlOnClick() {
  return FOnCallback ? FOnCallback->GetOnSimpleEvent() : TNotifyEvent();
}

void TIWZQJQContextMenuItem::SetControlOnClick(TNotifyEvent AValue) {
  GetOnCallback()->SetOnSimpleEvent(AValue);
}

// With ACheckDefaults false, every field is taken from the action. With true, a field is taken
// only while it still looks unset: empty caption, hidden, disabled, no click handler, or image
// index below 0. The action's image index is copied only when it is 0 or more. The action is
// recorded as the event's sender.
void TIWZQJQContextMenuItem::ActionChange(TObject* Sender, bool ACheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  if (!ACheckDefaults || FCaption.empty()) SetCaption(a->GetCaption());
  if (!ACheckDefaults || !FVisible) SetVisible(a->GetVisible());
  if (!ACheckDefaults || FDisabled) SetDisabled(!a->GetEnabled());
  if (!ACheckDefaults || !GetControlOnClick()) {
    GetOnCallback()->SetOnSimpleEvent(a->GetOnExecute());
    GetOnCallback()->FSimpleEventSender = a;
  }
  if ((!ACheckDefaults || GetControlImageIndex() < 0) && a->GetImageIndex() >= 0)
    SetControlImageIndex(a->GetImageIndex());
}

// Applies each item's action with defaults checked, then repeats for every sub-item at any depth.
void TIWZQJQContextMenuItem::ApplyActions() {
  if (TBasicAction* a = GetAction()) ActionChange(a, true);
  if (HasSubItems())
    for (int i = 0; i < FSubItems->Count(); ++i) FSubItems->Items(i)->ApplyActions();
}

// Returns the collection that holds this item, or nullptr if that collection is not an items list.
TIWZQJQContextMenuItems* TIWZQJQContextMenuItem::Items() const {
  return dynamic_cast<TIWZQJQContextMenuItems*>(GetCollection());
}

// Returns nullptr for a top-level item, whose collection is owned by the menu's options rather
// than by an item.
TIWZQJQContextMenuItem* TIWZQJQContextMenuItem::ParentItem() const {
  TIWZQJQContextMenuItems* items = Items();
  return items ? items->OwnerItem() : nullptr;
}

// Climbs through nested collections until an options object supplies the menu. A detached item
// yields nullptr.
TIWZQJQCustomContextMenu* TIWZQJQContextMenuItem::Menu() const {
  TIWZQJQContextMenuItems* items = Items();
  return items ? items->Menu() : nullptr;
}

// Combines the collection's name and this item's index. With menu HTML name "CM1", the top item at
// index 2 is "CM1_2" and its first sub-item is "CM1_2_0". Keys therefore change when items are
// reordered.
std::string TIWZQJQContextMenuItem::GetUniqueName() const {
  TIWZQJQContextMenuItems* items = Items();
  return (items ? items->GetUniqueName() : std::string()) + "_" + std::to_string(GetIndex());
}

// Choosing the current type again keeps the existing options. Any other choice replaces them with
// a fresh object of the matching class, so earlier settings are lost: switching Checkbox to Radio
// drops Selected. Unknown values fall back to the base class.
void TIWZQJQContextMenuItem::SetType_(TIWZQJQContextMenuItemType AValue) {
  if (AValue == FType && FTypeOptions) return;
  FType = AValue;
  switch (AValue) {
    case jqcmitText:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeText>(this);
      break;
    case jqcmitTextarea:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeTextarea>(this);
      break;
    case jqcmitCheckbox:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeCheckbox>(this);
      break;
    case jqcmitRadio:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeRadio>(this);
      break;
    case jqcmitSelect:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeSelect>(this);
      break;
    case jqcmitHTML:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeHTML>(this);
      break;
    case jqcmitZQCustom:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeZQCustom>(this);
      break;
    default:
      FTypeOptions = CreateOwned<TIWZQJQContextMenuItemTypeBase>(this);
      break;
  }
}

namespace {
// Throws EInvalidCast when the options are not of class T or a subclass. TypeCheckboxOptions works
// on a radio item, and TypeTextOptions works on a textarea item.
template <class T>
T* TypedView(TIWZQJQContextMenuItemTypeBase* AOptions) {
  auto* t = dynamic_cast<T*>(AOptions);
  if (!t) throw EInvalidCast("Invalid class typecast");
  return t;
}
}  // namespace

TIWZQJQContextMenuItemTypeText* TIWZQJQContextMenuItem::TypeTextOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeText>(FTypeOptions.get());
}
TIWZQJQContextMenuItemTypeRadio* TIWZQJQContextMenuItem::TypeRadioOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeRadio>(FTypeOptions.get());
}
TIWZQJQContextMenuItemTypeCheckbox* TIWZQJQContextMenuItem::TypeCheckboxOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeCheckbox>(FTypeOptions.get());
}
TIWZQJQContextMenuItemTypeSelect* TIWZQJQContextMenuItem::TypeSelectOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeSelect>(FTypeOptions.get());
}
TIWZQJQContextMenuItemTypeTextarea* TIWZQJQContextMenuItem::TypeTextareaOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeTextarea>(FTypeOptions.get());
}
TIWZQJQContextMenuItemTypeHTML* TIWZQJQContextMenuItem::TypeHTMLOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeHTML>(FTypeOptions.get());
}
TIWZQJQContextMenuItemTypeZQCustom* TIWZQJQContextMenuItem::TypeZQCustomOptions() const {
  return TypedView<TIWZQJQContextMenuItemTypeZQCustom>(FTypeOptions.get());
}

// The callback is created on first use with the script arguments key and obj. Its browser
// parameters send the item's key and the values of the menu's inputs.
TIWZQCustomFunc* TIWZQJQContextMenuItem::GetOnCallback() {
  if (!FOnCallback) {
    FOnCallback.reset(Create<TIWZQCustomFunc>(this, "OnCallback", "key,obj"));
    // The item's key and the values of the menu's inputs go with the callback.
    FOnCallback->GetInternalBrowserParams()->AddParam("key", "key");
    FOnCallback->GetInternalBrowserParams()->AddParam("values", "ZQCMInputValues(obj)");
  }
  return FOnCallback.get();
}

// The nested list is owned by this item, which lets its Menu() and GetUniqueName() resolve through
// this item.
TIWZQJQContextMenuItems* TIWZQJQContextMenuItem::GetSubItems() {
  if (!FSubItems) FSubItems = CreateOwned<TIWZQJQContextMenuItems>(this, "SubItems");
  return FSubItems.get();
}

// Copies the given items into this item's own list instead of adopting AValue.
void TIWZQJQContextMenuItem::SetSubItems(TIWZQJQContextMenuItems* AValue) {
  GetSubItems()->Assign(AValue);
}

// Returns false both when the list was never created and when it is empty, so no empty "items" key
// is written.
bool TIWZQJQContextMenuItem::HasSubItems() const {
  return FSubItems && FSubItems->Count() > 0;
}

// Created on first use and owned by the item.
TIWZQJQContextMenuItemIcon* TIWZQJQContextMenuItem::GetCustomIcon() {
  if (!FCustomIcon) FCustomIcon = CreateOwned<TIWZQJQContextMenuItemIcon>(this);
  return FCustomIcon.get();
}

// Scripts go out only while the menu is building an Ajax response. Otherwise nothing is sent, and
// the stored fields reach the page through GetJSon.
void TIWZQJQContextMenuItem::AddItemScript(const std::string& AScript) {
  TIWZQJQCustomContextMenu* menu = Menu();
  if (menu && menu->GetGenerateAjaxResponse(nullptr))
    menu->AddJavaScriptToAjaxResponse(AScript, false, true);
}

// The field is set even without a menu. The script addresses the item by its unique name.
void TIWZQJQContextMenuItem::SetVisible(bool AValue) {
  FVisible = AValue;
  if (TIWZQJQCustomContextMenu* menu = Menu())
    AddItemScript(Format("ZQCMSetItem(%s,%s,\"visible\",%s);", Lit(menu->GetListSelector()),
                         Lit(GetUniqueName()), JQBoolStr(AValue)));
}

void TIWZQJQContextMenuItem::SetDisabled(bool AValue) {
  FDisabled = AValue;
  if (TIWZQJQCustomContextMenu* menu = Menu())
    AddItemScript(Format("ZQCMSetItem(%s,%s,\"disabled\",%s);", Lit(menu->GetListSelector()),
                         Lit(GetUniqueName()), JQBoolStr(AValue)));
}

// HTML items send their caption as "html", and other items send it as "name". A hidden item gets
// both the class "ui-helper-hidden" and "visible":false, so FClassName "x" becomes "x
// ui-helper-hidden". Type options are written only for non-default types.
ISuperObject TIWZQJQContextMenuItem::GetJSon() {
  ISuperObject o = SO();
  TSuperTableString* t = o->AsObject();
  t->PutO("disabled", TSuperObject::Create(FDisabled));
  if (FType == jqcmitHTML) {
    if (!FCaption.empty()) t->PutO("html", TSuperObject::Create(std::string_view(FCaption)));
  } else if (!FCaption.empty()) {
    t->PutO("name", TSuperObject::Create(std::string_view(FCaption)));
    if (FCaptionIsHTML) t->PutO("isHtmlName", TSuperObject::Create(true));
  }
  std::string cls = FClassName;
  if (!FVisible) cls += " ui-helper-hidden";
  if (!cls.empty()) t->PutO("className", TSuperObject::Create(std::string_view(cls)));
  if (!FVisible) t->PutO("visible", TSuperObject::Create(false));
  if (!FIcon.empty()) t->PutO("icon", TSuperObject::Create(std::string_view(FIcon)));
  if (FType != jqcmitDefault)
    t->PutO("type", TSuperObject::Create(std::string_view(ZQContextMenuTypeText(FType))));
  if (!FAccessKey.empty()) t->PutO("accesskey", TSuperObject::Create(std::string_view(FAccessKey)));
  // A callback that exists but has no script, or produces an empty one, adds no "callback" key.
  if (FOnCallback && FOnCallback->GetHasScript()) {
    const std::string script = FOnCallback->GetScript(true);
    if (!script.empty()) t->PutO("callback", TSuperObject::Create(script, true));
  }
  // Nested items are rendered by the same GetJSonText as the top level, so the structure recurses
  // to any depth.
  if (HasSubItems()) t->PutO("items", TSuperObject::Create(FSubItems->GetJSonText(), true));
  if (FType != jqcmitDefault && FTypeOptions) FTypeOptions->WriteJSon(o);
  return o;
}

// Clears a custom-type reference to a control that is going away, then repeats down every
// sub-item.
void TIWZQJQContextMenuItem::ControlRemoved(TComponent* AControl) {
  if (auto* custom = dynamic_cast<TIWZQJQContextMenuItemTypeZQCustom*>(FTypeOptions.get()))
    if (custom->GetControl() == AControl) custom->SetControl(nullptr);
  if (FSubItems)
    for (int i = 0; i < FSubItems->Count(); ++i) FSubItems->Items(i)->ControlRemoved(AControl);
}

// Searches this item, then its sub-items depth-first, for the icon that owns APicture, and sends
// that icon's script. Returning true stops the search at the first match. Items without a created
// picture are skipped.
bool TIWZQJQContextMenuItem::ClaimPicture(TObject* APicture) {
  if (FCustomIcon && FCustomIcon->HasPicture() && FCustomIcon->GetPicture() == APicture) {
    AddItemScript(FCustomIcon->GetIconScript());
    return true;
  }
  if (FSubItems)
    for (int i = 0; i < FSubItems->Count(); ++i)
      if (FSubItems->Items(i)->ClaimPicture(APicture)) return true;
  return false;
}

// These container and naming queries all defer to the owning menu and return nullptr or an empty
// string when the item is detached.
IIWZQJSContainer* TIWZQJQContextMenuItem::GetZQJSContainer() {
  return Menu();
}
TComponent* TIWZQJQContextMenuItem::GetImplComponent() {
  return Menu();
}
std::string TIWZQJQContextMenuItem::GetHTMLName() {
  TIWZQJQCustomContextMenu* m = Menu();
  return m ? m->GetHTMLName() : std::string();
}
std::string TIWZQJQContextMenuItem::GetIWCLName() {
  TIWZQJQCustomContextMenu* m = Menu();
  return m ? m->GetIWCLName() : std::string();
}

// ---------------------------------------------------------------- items

TIWZQJQContextMenuItems::TIWZQJQContextMenuItems(TPersistent* AOwner, std::string APropName)
    : TCollection(TIWZQJQContextMenuItem::StaticClass(), AOwner), FPropName(std::move(APropName)) {}

// Returns nullptr for the top-level list, whose owner is the options object.
TIWZQJQContextMenuItem* TIWZQJQContextMenuItems::OwnerItem() const {
  return dynamic_cast<TIWZQJQContextMenuItem*>(Owner());
}

// Returns nullptr when the owner is neither an item nor an options object.
TIWZQJQCustomContextMenu* TIWZQJQContextMenuItems::Menu() const {
  if (TIWZQJQContextMenuItem* item = OwnerItem()) return item->Menu();
  if (auto* o = dynamic_cast<TIWZQJQContextMenuOptions*>(Owner())) return o->Menu();
  return nullptr;
}

// A nested list takes its owner item's unique name. The top-level list takes the menu's HTML name,
// which starts the chain of names.
std::string TIWZQJQContextMenuItems::GetUniqueName() const {
  if (TIWZQJQContextMenuItem* item = OwnerItem()) return item->GetUniqueName();
  TIWZQJQCustomContextMenu* m = Menu();
  return m ? m->GetHTMLName() : std::string();
}

// Maps unique names to item JSON, for example {"CM1_0":{...},"CM1_1":"------"}. Separators become
// the string "------" instead of an object. Dbg() line breaks appear only in debug output, and
// with no items the result is {}.
std::string TIWZQJQContextMenuItems::GetJSonText() {
  const std::string dbg = Dbg();
  std::string out = "{" + dbg;
  for (int i = 0; i < Count(); ++i) {
    TIWZQJQContextMenuItem* item = Items(i);
    if (i > 0) out += "," + dbg;
    out += Lit(item->GetUniqueName());
    out += ':';
    out += item->GetSeparator() ? std::string("\"------\"")
                                : item->GetJSon()->AsJSon(false, true, true);
    out += dbg;
  }
  out += "}";
  return out;
}

// These queries defer to the menu in the same way as the item's versions, with empty results when
// no menu is found.
IIWZQJSContainer* TIWZQJQContextMenuItems::GetZQJSContainer() {
  return Menu();
}
TComponent* TIWZQJQContextMenuItems::GetImplComponent() {
  return Menu();
}
std::string TIWZQJQContextMenuItems::GetHTMLName() {
  TIWZQJQCustomContextMenu* m = Menu();
  return m ? m->GetHTMLName() : std::string();
}
std::string TIWZQJQContextMenuItems::GetIWCLName() {
  TIWZQJQCustomContextMenu* m = Menu();
  return m ? m->GetIWCLName() : std::string();
}

}  // namespace zq
