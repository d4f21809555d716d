// A context-menu item bound to an action: it takes the action's caption,
// visibility, enabled state and click handler, follows its changes, applies
// it again on Loaded only where the item kept its defaults, and lets go of a
// freed action.
#include <gtest/gtest.h>

#include "components/contextmenu/contextmenu.h"
#include "data/actions.h"
#include "host/application.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

struct Runs {
  int count = 0;
  TObject* sender = nullptr;
  void Run(TObject* ASender) { ++count, sender = ASender; }
};

class ContextMenuAction : public ::testing::Test {
 protected:
  ContextMenuAction()
      : host([this](TIWApplication& app) {
          auto* f = Create<TIWAppForm>(&app);
          f->SetName("MainForm");
          menu = Create<TIWZQJQContextMenu>(f);
          menu->SetName("MENU1");
          return f;
        }) {}
  TIWZQJQContextMenuItems* Items() { return menu->GetJQContextMenuOptions()->GetItems(); }
  TIWZQJQContextMenu* menu = nullptr;
  THostFixture host;
};

TEST_F(ContextMenuAction, ItemTakesAndFollowsTheAction) {
  auto action = CreateOwned<TAction>();  // another owner than the menu's form
  action->SetCaption("Delete row");
  action->SetEnabled(false);
  Runs runs;
  action->SetOnExecute(TNotifyEvent(&runs, &Runs::Run));
  TIWZQJQContextMenuItem* item = Items()->Add();
  item->SetAction(action.get());
  EXPECT_EQ(item->GetAction(), action.get());
  EXPECT_EQ(item->GetCaption(), "Delete row");
  EXPECT_TRUE(item->GetDisabled());
  EXPECT_TRUE(item->GetVisible());
  EXPECT_TRUE(item->GetOnCallback()->GetOnSimpleEvent() == TNotifyEvent(&runs, &Runs::Run));
  EXPECT_EQ(item->GetOnCallback()->FSimpleEventSender, action.get());
  // Changes of the action reach the item.
  action->SetCaption("Remove row");
  EXPECT_EQ(item->GetCaption(), "Remove row");
  action->SetEnabled(true);
  EXPECT_FALSE(item->GetDisabled());
  action->SetVisible(false);
  EXPECT_FALSE(item->GetVisible());
  // The action is freed: the item reads none and later changes go nowhere.
  action.reset();
  EXPECT_EQ(item->GetAction(), nullptr);
  item->SetCaption("Own");
  EXPECT_EQ(item->GetCaption(), "Own");
}

TEST_F(ContextMenuAction, LoadedAppliesActionsOnlyToDefaults) {
  auto action = CreateOwned<TAction>();
  action->SetCaption("From action");
  menu->BeginLoading();
  TIWZQJQContextMenuItem* kept = Items()->Add();
  kept->SetCaption("Mine");
  kept->SetAction(action.get());  // while loading: nothing copied yet
  TIWZQJQContextMenuItem* parent = Items()->Add();
  TIWZQJQContextMenuItem* sub = parent->GetSubItems()->Add();
  sub->SetAction(action.get());
  EXPECT_EQ(kept->GetCaption(), "Mine");
  EXPECT_EQ(sub->GetCaption(), "");
  EXPECT_EQ(sub->GetOnCallback()->FSimpleEventSender, nullptr);
  menu->EndLoading();
  EXPECT_EQ(kept->GetCaption(), "Mine");        // not at its default: kept
  EXPECT_EQ(sub->GetCaption(), "From action");  // sub-items are walked
  EXPECT_TRUE(sub->GetOnCallback()->FSimpleEventSender == action.get());
}

TEST_F(ContextMenuAction, ActionPublishedAndClearedBySettingNone) {
  auto action = CreateOwned<TAction>();
  TIWZQJQContextMenuItem* item = Items()->Add();
  ASSERT_NE(GetPropInfo(item, "Action"), nullptr);
  item->SetAction(action.get());
  EXPECT_EQ(action->ClientCount(), 1);
  item->SetAction(nullptr);
  EXPECT_EQ(action->ClientCount(), 0);
  action->SetCaption("x");
  EXPECT_EQ(item->GetCaption(), "");
  // Freeing the item lets go of the action.
  item->SetAction(action.get());
  Free(item);
  EXPECT_EQ(action->ClientCount(), 0);
}

}  // namespace
}  // namespace zq
