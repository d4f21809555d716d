// Context menu: a right-click menu on a panel with icons, a sub-menu, a
// separator, a check box, a radio group, a select whose option text holds
// quotes and a text input, whose values reach the server with the chosen
// item's key; items that hide and show another item during their callback;
// items with icons of their own (a jQuery UI icon, a picture); buttons that
// open the menu at a point and hide it from the server; and a second menu
// that two panels chose.
#include <string>

#include "components/contextmenu/contextmenu.h"
#include "demoform.h"
#include "events/func.h"
#include "foundation/stringlist.h"
#include "framework/scriptcontainer.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/flow.h"

namespace zqdemo {

namespace {

using namespace zq;

// A 16x16 chequered PNG.
constexpr const char* kChequeredIcon =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAALUlEQVR42mM4ISf3H4Tl5E6AMal8"
    "Bko0g9gMlGiGG0CJNxhGw2A0DEbDAMwGAFzLAx8RBV95AAAAAElFTkSuQmCC";

class TContextMenuPage : public TDemoPage {
 public:
  // The parts flow: a row of panels (each opens a menu on a right click or,
  // on a touch screen, a long press), a row of buttons, the result.
  int Build(TDemoForm& AForm, int) override {
    auto* title = Create<TIWLabel>(&AForm);
    title->SetName("LblContextMenuTitle");
    title->SetParent(&AForm);
    title->SetCaption("Context menu");
    panels_ = Row(AForm, "CMPanels");

    panel_ = Panel(AForm, "PnlContextMenu", "Right-click or long-press here");
    menu_ = Create<TIWZQJQContextMenu>(&AForm);
    menu_->SetName("DemoContextMenu");
    TIWZQJQContextMenuItems* items = menu_->GetJQContextMenuOptions()->GetItems();

    TIWZQJQContextMenuItem* open = Item(items, "Open", "edit");  // 0, with a sub-menu
    Command(Item(open->GetSubItems(), "In a tab", ""));
    Command(Item(open->GetSubItems(), "In a window", ""));
    Command(Item(items, "Copy", "copy"));  // 1
    items->Add()->SetSeparator(true);      // 2
    TIWZQJQContextMenuItem* bold = Item(items, "Bold", "");
    bold->SetType_(jqcmitCheckbox);
    bold->TypeCheckboxOptions()->SetSelected(true);
    for (const char* size : {"Small", "Large"}) {
      TIWZQJQContextMenuItem* r = Item(items, size, "");
      r->SetType_(jqcmitRadio);
      r->TypeRadioOptions()->SetGroupName("size");
      r->TypeRadioOptions()->SetValue(Variant(std::string(size) == "Small" ? "small" : "large"));
      r->TypeRadioOptions()->SetSelected(std::string(size) == "Small");
    }
    TIWZQJQContextMenuItem* colour = Item(items, "Colour", "");
    colour->SetType_(jqcmitSelect);
    colour->TypeSelectOptions()->GetOptions()->Add("red", "Red");
    colour->TypeSelectOptions()->GetOptions()->Add("night blue", "Dark \"night\" blue");
    colour->TypeSelectOptions()->SetSelectedIndex(0);
    TIWZQJQContextMenuItem* name = Item(items, "Name", "");
    name->SetType_(jqcmitText);
    name->TypeTextOptions()->SetValue(Variant("Ann"));
    Command(Item(items, "Send values", "paste"));
    copy_ = items->Items(1);
    Item(items, "Hide Copy", "delete")->OnCallback([this](const TContextMenuEvent& e) {
      copy_->SetVisible(false);
      Report(e);
    });
    Item(items, "Show Copy", "add")->OnCallback([this](const TContextMenuEvent& e) {
      copy_->SetVisible(true);
      Report(e);
    });
    // Icons of their own: a jQuery UI icon and a picture (11 and 12).
    Item(items, "Starred", "")->GetCustomIcon()->SetUIIcon("ui-icon-star");
    Item(items, "Pictured", "")->GetCustomIcon()->GetPicture()->SetUrl(kChequeredIcon);
    panel_->SetContextMenu(menu_);

    TIWRegion* buttons = Row(AForm, "CMButtons");
    auto button = [&](const char* bname, const char* caption, std::function<void()> action) {
      auto* b = Create<TIWButton>(&AForm);
      b->SetName(bname);
      b->SetParent(buttons);
      b->SetCaption(caption);
      b->SetBounds(0, 0, 150, 28);
      b->OnAsyncClick = TNotifyEvent(b, [action](TObject*) { action(); });
    };
    button("BtnCMShowAt", "Open at 400, 200", [this] { menu_->ShowContextMenu(panel_, 400, 200); });
    button("BtnCMHide", "Hide the menu", [this] { menu_->HideContextMenu(panel_); });

    result_ = Create<TIWLabel>(&AForm);
    result_->SetName("LblCMResult");
    result_->SetParent(&AForm);
    result_->SetCaption("No item chosen yet");

    // A second menu, opened on two panels that chose it.
    shared_ = Create<TIWZQJQContextMenu>(&AForm);
    shared_->SetName("SharedContextMenu");
    Command(Item(shared_->GetJQContextMenuOptions()->GetItems(), "Shared item", "cut"));
    Panel(AForm, "PnlShared1", "Shared menu A")->SetContextMenu(shared_);
    Panel(AForm, "PnlShared2", "Shared menu B")->SetContextMenu(shared_);
    return 0;
  }

 private:
  // A row of controls that wraps.
  static TIWRegion* Row(TDemoForm& AForm, const char* AName) {
    auto* r = Create<TIWRegion>(&AForm);
    r->SetName(AName);
    r->SetParent(&AForm);
    r->Flow.Kind = TZQFlowLayout::TKind::Row;
    r->Flow.Gap = 10;
    return r;
  }
  // A panel of the row with a caption inside.
  TIWZQJSContainer* Panel(TDemoForm& AForm, const char* AName, const char* AText) {
    auto* p = Create<TIWZQJSContainer>(&AForm);
    p->SetName(AName);
    p->SetParent(panels_);
    p->SetBounds(0, 0, 150, 120);
    auto* l = Create<TIWLabel>(&AForm);
    l->SetName(std::string("Lbl") + AName);
    l->SetParent(p);
    l->SetCaption(AText);
    l->SetBounds(8, 8, 130, 0);
    return p;
  }
  static TIWZQJQContextMenuItem* Item(TIWZQJQContextMenuItems* AItems, const char* ACaption,
                                      const char* AIcon) {
    TIWZQJQContextMenuItem* item = AItems->Add();
    item->SetCaption(ACaption);
    item->SetIcon(AIcon);
    return item;
  }
  void Command(TIWZQJQContextMenuItem* AItem) {
    AItem->OnCallback([this](const TContextMenuEvent& e) { Report(e); });
  }
  // "key=<key> values=<JSON>" of the callback.
  void Report(const TContextMenuEvent& e) {
    result_->SetCaption("key=" + e.Key + " values=" + e.Values->AsJSon());
  }

  TIWZQJQContextMenu* menu_ = nullptr;
  TIWZQJQContextMenu* shared_ = nullptr;
  TIWZQJSContainer* panel_ = nullptr;
  TIWZQJQContextMenuItem* copy_ = nullptr;
  TIWLabel* result_ = nullptr;
  TIWRegion* panels_ = nullptr;
};

}  // namespace

ZQDEMO_PAGE(TContextMenuPage, "contextmenu", 70);

}  // namespace zqdemo
