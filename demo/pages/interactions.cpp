// Interactions: jQuery UI interactions and effects on jQuery containers.
// - a draggable panel whose position is saved back (the server shows its
//   Left/Top after each drop of the panel);
// - a resizable panel whose size is saved back (Width/Height);
// - a droppable target with a server handler, and a chip to drop on it;
// - a sortable list whose new order reaches the server, and a button that
//   changes a sortable option during a callback;
// - a badge placed relative to the drop target (position utility);
// - one button per effect, run on a panel during a callback.
#include <string>

#include "demoform.h"
#include "events/browserparams.h"
#include "events/func.h"
#include "foundation/format.h"
#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/jqcontainer.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/flow.h"
#include "host/flowcontrols.h"

namespace zqdemo {

using namespace zq;

// A panel with a caption inside.
class TDemoPanel : public TIWZQJQContainer {
  ZQ_CLASS(TDemoPanel, TIWZQJQContainer)
 public:
  using TIWZQJQContainer::TIWZQJQContainer;
  std::string Text;
  // The bodies of the client object's OnZQBeforeResize, OnZQResize(ARect) and
  // OnZQAfterResize.
  std::string BeforeResizeScript, ResizeScript, AfterResizeScript;
  std::string GetBeforeResizeScript() override { return BeforeResizeScript; }
  std::string GetResizeScript() override { return ResizeScript; }
  std::string GetAfterResizeScript() override { return AfterResizeScript; }
  std::unique_ptr<TIWHTMLTag> GetHtmlTag(TIWCompContext& AContext) override {
    // The jQuery UI theme (resize handles, hover states), linked once.
    AddLinkFile(AContext, ZQThemeUrlBase,
                ZQMinFile("base/jquery-ui.css", "base/jquery-ui.min.css"));
    auto tag = std::make_unique<TIWHTMLTag>("span");
    tag->AddText(Text);
    return tag;
  }
};
ZQ_IMPLEMENT_CLASS(TDemoPanel) {}

// A sortable list of four items (li elements with ids ITEM1..ITEM4).
class TDemoSortList : public TIWZQJQSortableContainer {
  ZQ_CLASS(TDemoSortList, TIWZQJQSortableContainer)
 public:
  using TIWZQJQSortableContainer::TIWZQJQSortableContainer;
  std::unique_ptr<TIWHTMLTag> GetHtmlTag(TIWCompContext&) override {
    auto ul = std::make_unique<TIWHTMLTag>("ul");
    ul->AddStringParam("class", "zq-demo-sortlist");
    for (int i = 1; i <= 4; ++i) {
      TIWHTMLTag* li = ul->AddTag("li");
      li->AddStringParam("id", Format("ITEM%d", i));
      li->AddStringParam("class", "ui-state-default");
      li->AddText(Format("Item %d", i));
    }
    return ul;
  }
};
ZQ_IMPLEMENT_CLASS(TDemoSortList) {}

namespace {

class TInteractionsPage : public TDemoPage {
 public:
  // The parts flow (one below the other on a phone); dragging, resizing and
  // dropping happen on two stages whose panels keep their pixel positions.
  int Build(TDemoForm& AForm, int) override {
    form_ = &AForm;
    ZQFlowLabel(form_, "LblInteractionsTitle", "Interactions", &AForm, 300);
    auto* parts = Region("IntParts", &AForm, 0, 0);
    parts->Flow.Kind = TZQFlowLayout::TKind::Row;
    parts->Flow.Gap = 16;
    parts->Flow.AlignItems = "flex-start";

    // Draggable: the position comes back through DRAGPANEL_POS on the stop
    // event's callback.
    auto* stage = Region("IntDragStage", parts, 330, 224);
    drag_ = Panel("DragPanel", "Drag me", stage, 8, 8, 140, 60);
    drag_->GetJQDragOptions()->SetDisabled(false);
    drag_->OnDragStop(
        [this](const TDragStopEvent& e) { dragPos_->SetCaption(Format("%d,%d", e.Left, e.Top)); });
    dragPos_ = ZQFlowLabel(form_, "LblDragPos", "not moved", stage, 150);
    dragPos_->SetBounds(8, 192, 150, 24);

    // Resizable from its handles; the size comes back through RESIZEPANEL_SIZE.
    resize_ = Panel("ResizePanel", "Resize me", stage, 170, 8, 140, 80);
    resize_->GetJQResizeOptions()->SetDisabled(false);
    // The client helper calls the three hooks in turn, handing the middle one
    // the element's rectangle; the page keeps their order in ZQDemoHooks.
    resize_->BeforeResizeScript = "(window.ZQDemoHooks = window.ZQDemoHooks || []).push('before');";
    resize_->ResizeScript =
        "window.ZQDemoRect = ARect; (window.ZQDemoHooks = window.ZQDemoHooks || "
        "[]).push('resize');";
    resize_->AfterResizeScript = "(window.ZQDemoHooks = window.ZQDemoHooks || []).push('after');";
    resize_->OnResizeStop([this](const TResizeStopEvent& e) {
      resizeSize_->SetCaption(Format("%d,%d", e.Width, e.Height));
    });
    resizeSize_ = ZQFlowLabel(form_, "LblResizeSize", "not resized", stage, 150);
    resizeSize_->SetBounds(170, 192, 150, 24);

    // Droppable target with a server handler, and a chip to drop on it.
    auto* drops = Region("IntDropStage", parts, 330, 224);
    drop_ = Panel("DropTarget", "Drop here", drops, 8, 8, 160, 100);
    drop_->GetJQDropOptions()->SetDisabled(false);
    drop_->OnDrop([this](const TDropEvent&) {
      ++drops_;
      dropLabel_->SetCaption(Format("dropped %d", drops_));
    });
    auto* chip = Panel("DropChip", "Chip", drops, 8, 140, 70, 30);
    chip->GetJQDragOptions()->SetDisabled(false);
    dropLabel_ = ZQFlowLabel(form_, "LblDrop", "nothing dropped", drops, 200);
    dropLabel_->SetBounds(8, 192, 200, 24);

    // Placement relative to the drop target: the badge's left centre at the
    // target's right centre.
    auto* badge = Panel("PosBadge", "Placed", drops, 0, 0, 70, 24);
    badge->GetJQPositionOptions()->SetOf_("#DROPTARGET");
    badge->GetJQPositionOptions()->SetMy(jqpoLeftCenter);
    badge->GetJQPositionOptions()->SetAt(jqpoRightCenter);

    // Sortable list; the order is sent with the update event.
    auto* sorting = Region("IntSortColumn", parts, 0, 0);
    sorting->Flow.Kind = TZQFlowLayout::TKind::Column;
    sorting->Flow.AlignItems = "flex-start";
    sort_ = Create<TDemoSortList>(form_);
    sort_->SetName("SortList");
    sort_->SetParent(sorting);
    sort_->SetBounds(0, 0, 140, 160);
    TIWZQJQSortableOptions* so = sort_->GetJQSortableOptions();
    so->SetDisabled(false);
    so->SetItems("li");
    sort_->OnSortUpdate([this](const TSortUpdateEvent& e) {
      std::string order;
      for (const std::string& id : e.Order) order += (order.empty() ? "" : ",") + id;
      sortOrder_->SetCaption(order);
    });
    sortOrder_ = ZQFlowLabel(form_, "LblSortOrder", "ITEM1,ITEM2,ITEM3,ITEM4", sorting, 260);
    ZQFlowButton(form_, "BtnSortDelay", "Sort delay 150", sorting, 130,
                 [this] { sort_->GetJQSortableOptions()->SetDelay(150); });

    // Effects on a panel (on a stage of its own, so that a hidden panel moves
    // nothing), one button each.
    auto* effects = Region("IntFxRow", &AForm, 0, 0);
    effects->Flow.Kind = TZQFlowLayout::TKind::Row;
    effects->Flow.AlignItems = "center";
    auto* fxStage = Region("IntFxStage", effects, 176, 68);
    fx_ = Panel("FxPanel", "Effects", fxStage, 8, 4, 160, 60);
    struct Fx {
      const char* name;
      const char* caption;
      TIWZQJQEffect effect;
    };
    const Fx list[] = {{"BtnFxHighlight", "Highlight", jqeHighlight},
                       {"BtnFxBounce", "Bounce", jqeBounce},
                       {"BtnFxShake", "Shake", jqeShake},
                       {"BtnFxBlind", "Blind", jqeBlind},
                       {"BtnFxFade", "Fade", jqeFade},
                       {"BtnFxExplode", "Explode", jqeExplode}};
    for (const Fx& f : list) {
      const TIWZQJQEffect effect = f.effect;
      ZQFlowButton(form_, f.name, f.caption, effects, 90, [this, effect] {
        TIWZQJQEffects* e = fx_->GetJQEffects();
        e->SetEffect(effect);
        e->SetSpeed(effect == jqeHighlight ? 1500 : 400);
        fx_->RunEffect();
      });
    }
    ZQFlowButton(form_, "BtnFxShow", "Show again", effects, 110, [this] {
      fx_->AddJavaScriptToResponse(
          fx_->GetIDJQuery() + ".stop(true,true).removeAttr(\"style\").show();", true, true);
      fx_->Invalidate();  // the host's style back with the next refresh
    });
    return 0;
  }

 private:
  // A region in APlace: AWidth x AHeight pixels (0: as its children need).
  TIWRegion* Region(const char* AName, TIWBaseControl* APlace, int AWidth, int AHeight) {
    auto* r = Create<TIWRegion>(form_);
    r->SetName(AName);
    r->SetParent(APlace);
    r->SetBounds(0, 0, AWidth, AHeight);
    return r;
  }
  TDemoPanel* Panel(const char* AName, const char* AText, TIWBaseControl* APlace, int ALeft,
                    int ATop, int AWidth, int AHeight) {
    auto* p = Create<TDemoPanel>(form_);
    p->SetName(AName);
    p->SetParent(APlace);
    p->Text = AText;
    p->SetCss("ui-widget-content zq-demo-panel");
    p->GetStyle()->SetDeclaration("border", "1px solid #8a8a8a");
    p->GetStyle()->SetDeclaration("background-color", "#eef3f8");
    p->GetStyle()->SetDeclaration("padding", "4px");
    p->SetBounds(ALeft, ATop, AWidth, AHeight);
    return p;
  }

  TDemoForm* form_ = nullptr;
  TDemoPanel* drag_ = nullptr;
  TDemoPanel* resize_ = nullptr;
  TDemoPanel* drop_ = nullptr;
  TDemoPanel* fx_ = nullptr;
  TDemoSortList* sort_ = nullptr;
  TIWLabel* dragPos_ = nullptr;
  TIWLabel* resizeSize_ = nullptr;
  TIWLabel* dropLabel_ = nullptr;
  TIWLabel* sortOrder_ = nullptr;
  int drops_ = 0;
};

}  // namespace

ZQDEMO_PAGE(TInteractionsPage, "interactions", 40);

}  // namespace zqdemo
