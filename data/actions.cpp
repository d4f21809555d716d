/*
 * Implements the two sides of the action/link pair and registers the published properties of each
 * class by name. Each property setter on an action first hands the new value to every registered
 * link. The link writes that value to its control only while the control still shows the action's
 * old value. The action then stores the value and calls Change on every link. Links add themselves
 * to the action's FClients through SetAction, and remove themselves when reassigned, destroyed or
 * when the action is freed. Execute on a link forwards to the action, and a full action runs its
 * handler only while enabled.
 */
#include "data/actions.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/properties.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TBasicAction) {
  c.Prop("OnExecute", &TBasicAction::GetOnExecute, &TBasicAction::SetOnExecute);
}
ZQ_IMPLEMENT_CLASS(TCustomAction) {}
// Checked, GroupIndex, HelpContext and HelpKeyword are published too, but their setters only store
// the value and never reach a link.
ZQ_IMPLEMENT_CLASS(TAction) {
  c.Prop("Caption", &TAction::GetCaption, &TAction::SetCaption);
  c.Prop("Enabled", &TAction::GetEnabled, &TAction::SetEnabled);
  c.Prop("Hint", &TAction::GetHint, &TAction::SetHint);
  c.Prop("ImageIndex", &TAction::GetImageIndex, &TAction::SetImageIndex);
  c.Prop("Visible", &TAction::GetVisible, &TAction::SetVisible);
  c.Prop("ShortCut", &TAction::GetShortCut, &TAction::SetShortCut);
  c.Prop("Checked", &TAction::GetChecked, &TAction::SetChecked);
  c.Prop("GroupIndex", &TAction::GetGroupIndex, &TAction::SetGroupIndex);
  c.Prop("HelpContext", &TAction::GetHelpContext, &TAction::SetHelpContext);
  c.Prop("HelpKeyword", &TAction::GetHelpKeyword, &TAction::SetHelpKeyword);
}
ZQ_IMPLEMENT_CLASS(TBasicActionLink) {}
ZQ_IMPLEMENT_CLASS(TControlActionLink) {}
ZQ_IMPLEMENT_CLASS(TIWZQCustomActionLink) {}
ZQ_IMPLEMENT_CLASS(TIWZQControlActionLink) {}
ZQ_IMPLEMENT_CLASS(TIWZQActionLink) {}

// ---------------------------------------------------------------------------
// Actions

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
// Free notification while the object is still whole: a plain delete would
// otherwise reach it from TComponent's destructor, after this class's members
// (the lists the watchers leave) are gone.
TBasicAction::~TBasicAction() { BeforeDestruction(); }

void TBasicAction::BeforeDestruction() {
  // Links hold the action through a free-notified reference: they let go.
  TComponent::BeforeDestruction();
}

// Links are called before FOnExecute changes, so IsOnExecuteLinked compares the control's click
// handler with the old handler. Storing first would make every control differ, and nothing would
// be passed on. An equal value returns early, so no link sees a Change.
void TBasicAction::SetOnExecute(TNotifyEvent AValue) {
  if (AValue == FOnExecute) return;
  // ForEachClient walks a copy of FClients, so a link that detaches itself inside the callback
  // does not disturb the iteration.
  ForEachClient([&](TBasicActionLink* l) { l->SetOnExecute(AValue); });
  FOnExecute = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}

bool TBasicAction::Execute() {
  if (!FOnExecute) return false;
  FOnExecute(this);
  return true;
}

// Same order as SetOnExecute: links decide against the old caption, then the value is stored, then
// every link gets Change.
void TCustomAction::SetCaption(const std::string& AValue) {
  if (AValue == FCaption) return;
  ForEachClient([&](TBasicActionLink* l) { l->SetCaption(AValue); });
  FCaption = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}
void TCustomAction::SetEnabled(bool AValue) {
  if (AValue == FEnabled) return;
  ForEachClient([&](TBasicActionLink* l) { l->SetEnabled(AValue); });
  FEnabled = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}
void TCustomAction::SetHint(const std::string& AValue) {
  if (AValue == FHint) return;
  ForEachClient([&](TBasicActionLink* l) { l->SetHint(AValue); });
  FHint = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}
void TCustomAction::SetImageIndex(int AValue) {
  if (AValue == FImageIndex) return;
  ForEachClient([&](TBasicActionLink* l) { l->SetImageIndex(AValue); });
  FImageIndex = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}
void TCustomAction::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  ForEachClient([&](TBasicActionLink* l) { l->SetVisible(AValue); });
  FVisible = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}
void TCustomAction::SetShortCut(int AValue) {
  if (AValue == FShortCut) return;
  ForEachClient([&](TBasicActionLink* l) { l->SetShortCut(AValue); });
  FShortCut = AValue;
  ForEachClient([](TBasicActionLink* l) { l->Change(); });
}

// A disabled action returns false without running the handler, which is the same result as having
// no handler at all.
bool TCustomAction::Execute() {
  return FEnabled && TBasicAction::Execute();
}

// ---------------------------------------------------------------------------
// Links

TBasicActionLink::TBasicActionLink(TObject* AClient) {
  (void)AClient;
  // Runs while the referenced action is being freed and removes this link from that action's
  // FClients.
  FAction.SetOnFreed([this](TComponent* AFreed) {
    auto& v = static_cast<TBasicAction*>(AFreed)->FClients;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  });
}

// Unregistering here keeps a later ForEachClient on the action from calling through a destroyed
// link.
TBasicActionLink::~TBasicActionLink() {
  if (FAction) {
    auto& v = FAction->FClients;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

// Reassigning the same action returns early, so the link is never pushed twice. Removing it from
// the old list before adding it to the new one keeps each link in at most one action's FClients.
// For example, moving a link from A to B lowers A's ClientCount by one and raises B's by one.
void TBasicActionLink::SetAction(TBasicAction* AValue) {
  if (AValue == FAction.Get()) return;
  if (FAction) {
    auto& v = FAction->FClients;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FAction = AValue;
  if (AValue) AValue->FClients.push_back(this);
}

bool TBasicActionLink::Execute() {
  return FAction && FAction->Execute();
}

// Null for a plain TBasicAction, which makes every property-linked test false while click-handler
// linking still works.
TCustomAction* TBasicActionLink::FullAction() const {
  return dynamic_cast<TCustomAction*>(FAction.Get());
}

TIWZQCustomActionLink::TIWZQCustomActionLink(TObject* AClient, bool APassShortCut)
    : TControlActionLink(AClient), FPassShortCut(APassShortCut) {
  // This is a cross-cast to the interface. A null client, or one that lacks IIWZQActionControl,
  // leaves FClient null and throws, so later FClient calls need no null check.
  FClient = dynamic_cast<IIWZQActionControl*>(AClient);
  if (!FClient)
    throw Exception("Classe \"" + (AClient ? AClient->ClassName() : std::string("nil")) +
                    "\" does not support the interface IIWControl!");
}

// The action calls this before storing its new value, so the test compares the control with the
// action's old caption. For example, if the action and control both show "Save",
// SetCaption("Store") writes "Store" to the control. If the control had been set to "Save all", it
// keeps that caption.
bool TIWZQCustomActionLink::IsCaptionLinked() {
  TCustomAction* a = FullAction();
  return a && FClient->GetControlCaption() == a->GetCaption();
}
bool TIWZQCustomActionLink::IsEnabledLinked() {
  TCustomAction* a = FullAction();
  return a && FClient->GetControlEnabled() == a->GetEnabled();
}
bool TIWZQCustomActionLink::IsHintLinked() {
  TCustomAction* a = FullAction();
  return a && FClient->GetControlHint() == a->GetHint();
}
bool TIWZQCustomActionLink::IsImageIndexLinked() {
  TCustomAction* a = FullAction();
  return a && FClient->GetControlImageIndex() == a->GetImageIndex();
}
bool TIWZQCustomActionLink::IsShortCutLinked() {
  TCustomAction* a = FullAction();
  return a && FClient->GetControlShortCut() == a->GetShortCut();
}
bool TIWZQCustomActionLink::IsVisibleLinked() {
  TCustomAction* a = FullAction();
  return a && FClient->GetControlVisible() == a->GetVisible();
}
// Unlike the property tests, this needs only an action, not a full action.
bool TIWZQCustomActionLink::IsOnExecuteLinked() {
  return GetAction() && FClient->GetControlOnClick() == GetAction()->GetOnExecute();
}

void TIWZQCustomActionLink::SetCaption(const std::string& AValue) {
  if (IsCaptionLinked()) FClient->SetControlCaption(AValue);
}
void TIWZQCustomActionLink::SetEnabled(bool AValue) {
  if (IsEnabledLinked()) FClient->SetControlEnabled(AValue);
}
void TIWZQCustomActionLink::SetHint(const std::string& AValue) {
  if (IsHintLinked()) FClient->SetControlHint(AValue);
}
void TIWZQCustomActionLink::SetImageIndex(int AValue) {
  if (IsImageIndexLinked()) FClient->SetControlImageIndex(AValue);
}
void TIWZQCustomActionLink::SetVisible(bool AValue) {
  if (IsVisibleLinked()) FClient->SetControlVisible(AValue);
}
void TIWZQCustomActionLink::SetShortCut(int AValue) {
  // FPassShortCut is false for TIWZQActionLink, so that link never writes a shortcut to its
  // control.
  if (FPassShortCut && IsShortCutLinked()) FClient->SetControlShortCut(AValue);
}
void TIWZQCustomActionLink::SetOnExecute(TNotifyEvent AValue) {
  if (IsOnExecuteLinked()) FClient->SetControlOnClick(AValue);
}

}  // namespace zq
