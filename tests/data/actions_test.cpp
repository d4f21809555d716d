// Actions and their links to controls: the linked-property rule, the full
// action rule, the shortcut of the two link classes, freed actions.
#include <gtest/gtest.h>

#include "data/actions.h"

using namespace zq;

namespace {

// Stands in for a real control: every interface getter and setter reads or writes a public field.
// Tests check those fields to see what a link pushed, and they assign them directly to act as the
// application setting the control's own value. The defaults (Enabled and Visible true, ImageIndex
// -1, ShortCut 0, empty texts and no handler) start equal to a fresh action's values, which is why
// a new link counts each property as linked.
class TActionButton : public TComponent, public IIWZQActionControl {
 public:
  std::string GetControlCaption() override { return Caption; }
  void SetControlCaption(const std::string& v) override { Caption = v; }
  bool GetControlEnabled() override { return Enabled; }
  void SetControlEnabled(bool v) override { Enabled = v; }
  std::string GetControlHint() override { return Hint; }
  void SetControlHint(const std::string& v) override { Hint = v; }
  int GetControlImageIndex() override { return ImageIndex; }
  void SetControlImageIndex(int v) override { ImageIndex = v; }
  int GetControlShortCut() override { return ShortCut; }
  void SetControlShortCut(int v) override { ShortCut = v; }
  bool GetControlVisible() override { return Visible; }
  void SetControlVisible(bool v) override { Visible = v; }
  TNotifyEvent GetControlOnClick() override { return OnClick; }
  void SetControlOnClick(TNotifyEvent v) override { OnClick = v; }
  std::string Caption, Hint;
  bool Enabled = true, Visible = true;
  int ImageIndex = -1, ShortCut = 0;
  TNotifyEvent OnClick;
};

// Run counts its calls so a test can tell whether an action executed. Other does nothing and
// exists only as a second, distinct handler for equality checks.
struct Handlers {
  int runs = 0;
  void Run(TObject*) { ++runs; }
  void Other(TObject*) {}
};

}  // namespace

// Both link classes check the client when they are constructed, so a plain TComponent is refused
// before any action is set. The message text is compared exactly.
TEST(ActionLink, ClientMustImplementTheInterface) {
  auto plain = CreateOwned<TComponent>();
  try {
    TIWZQActionLink l(plain.get());
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Classe \"TComponent\" does not support the interface IIWControl!");
  }
  EXPECT_THROW(TIWZQControlActionLink l(plain.get()), Exception);
}

TEST(ActionLink, LinkedPropertiesFollowTheAction) {
  auto action = CreateOwned<TAction>();
  auto button = CreateOwned<TActionButton>();
  TIWZQControlActionLink link(button.get());
  link.SetAction(action.get());
  EXPECT_EQ(action->ClientCount(), 1);
  // Equal values: linked, changes pass.
  action->SetCaption("Save");
  EXPECT_EQ(button->Caption, "Save");
  action->SetEnabled(false);
  EXPECT_FALSE(button->Enabled);
  action->SetHint("Saves");
  EXPECT_EQ(button->Hint, "Saves");
  action->SetImageIndex(3);
  EXPECT_EQ(button->ImageIndex, 3);
  action->SetVisible(false);
  EXPECT_FALSE(button->Visible);
  action->SetShortCut(83);
  EXPECT_EQ(button->ShortCut, 83);
  // A value the application set on the control itself is kept.
  button->Caption = "My own";
  EXPECT_FALSE(link.IsCaptionLinked());
  action->SetCaption("Store");
  EXPECT_EQ(button->Caption, "My own");
  // Never linked.
  EXPECT_FALSE(link.IsCheckedLinked());
  EXPECT_FALSE(link.IsGroupIndexLinked());
  EXPECT_FALSE(link.IsHelpContextLinked());
  EXPECT_FALSE(link.IsHelpLinked());
  // The click handler: linked while equal to the action's.
  Handlers h;
  // The button holds Other while the action has no handler, so the two differ and setting the
  // action's handler to Run does not reach the button.
  button->OnClick = TNotifyEvent(&h, &Handlers::Other);
  action->SetOnExecute(TNotifyEvent(&h, &Handlers::Run));
  EXPECT_TRUE(button->OnClick ==
              TNotifyEvent(&h, &Handlers::Other));  // the control's own handler kept
  // Now the button's handler equals the action's, so it counts as linked and the action's switch
  // to Other is passed on.
  button->OnClick = TNotifyEvent(&h, &Handlers::Run);
  EXPECT_TRUE(link.IsOnExecuteLinked());
  action->SetOnExecute(TNotifyEvent(&h, &Handlers::Other));
  EXPECT_TRUE(button->OnClick == TNotifyEvent(&h, &Handlers::Other));
}

// With only a TBasicAction, every display property reports unlinked. Only the execute handler
// follows the action.
TEST(ActionLink, OnlyAFullActionLinksTheProperties) {
  auto basic = CreateOwned<TBasicAction>();
  auto button = CreateOwned<TActionButton>();
  TIWZQControlActionLink link(button.get());
  link.SetAction(basic.get());
  EXPECT_FALSE(link.IsCaptionLinked());
  EXPECT_FALSE(link.IsEnabledLinked());
  EXPECT_FALSE(link.IsVisibleLinked());
  EXPECT_FALSE(link.IsShortCutLinked());
  Handlers h;
  basic->SetOnExecute(TNotifyEvent(&h, &Handlers::Run));
  // Both had no handler: linked, so the control takes the action's.
  EXPECT_TRUE(button->OnClick == TNotifyEvent(&h, &Handlers::Run));
  EXPECT_TRUE(link.Execute());
  EXPECT_EQ(h.runs, 1);
}

// Both links pass the caption ("Go"), but only the control link passes the shortcut: b2 keeps its
// default 0 while b1 gets 42.
TEST(ActionLink, OnlyTheControlLinkPassesTheShortcut) {
  auto action = CreateOwned<TAction>();
  auto b1 = CreateOwned<TActionButton>();
  auto b2 = CreateOwned<TActionButton>();
  TIWZQControlActionLink controlLink(b1.get());
  TIWZQActionLink plainLink(b2.get());
  controlLink.SetAction(action.get());
  plainLink.SetAction(action.get());
  action->SetShortCut(42);
  action->SetCaption("Go");
  EXPECT_EQ(b1->ShortCut, 42);
  EXPECT_EQ(b2->ShortCut, 0);
  EXPECT_EQ(b1->Caption, "Go");
  EXPECT_EQ(b2->Caption, "Go");
}

TEST(ActionLink, FreedActionOrLinkLeavesTheOtherConsistent) {
  auto button = CreateOwned<TActionButton>();
  auto link = std::make_unique<TIWZQControlActionLink>(button.get());
  auto action = CreateOwned<TAction>();
  link->SetAction(action.get());
  // Freeing the action clears the link's action, and Execute on the link then returns false.
  action.reset();
  EXPECT_EQ(link->GetAction(), nullptr);
  EXPECT_FALSE(link->Execute());
  auto a2 = CreateOwned<TAction>();
  link->SetAction(a2.get());
  EXPECT_EQ(a2->ClientCount(), 1);
  // Freeing the link removes it from the action's clients, so the count drops from 1 to 0, and a
  // later change to the action has no client to update.
  link.reset();
  EXPECT_EQ(a2->ClientCount(), 0);
  a2->SetCaption("no link left");  // nothing to call
  // A disabled action does not run.
  Handlers h;
  a2->SetOnExecute(TNotifyEvent(&h, &Handlers::Run));
  a2->SetEnabled(false);
  EXPECT_FALSE(a2->Execute());
  EXPECT_EQ(h.runs, 0);
}
