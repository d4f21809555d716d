/*
 * Components form an ownership tree: each owner holds owning pointers to its components, and
 * teardown runs once through BeforeDestruction. That teardown marks the subtree as destroying,
 * withdraws free notifications, frees the owned components and finally leaves the owner's list.
 * Free notifications are kept on both sides, so either partner's destruction reaches the other.
 * TComponentLink uses a hidden watcher component with no owner to receive the target's
 * notification and clear the link.
 */
#include "foundation/component.h"

#include <algorithm>
#include <cctype>

#include "foundation/asciicase.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/properties.h"

namespace zq {

// Example: "Btn_1" and "_x" pass, while "1a" and "" fail. Bytes are cast to unsigned char because
// passing a negative char to isalpha or isdigit is undefined.
bool IsValidIdent(std::string_view Ident) {
  if (Ident.empty()) return false;
  auto alpha = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
  if (!alpha(static_cast<unsigned char>(Ident[0]))) return false;
  return std::all_of(Ident.begin() + 1, Ident.end(),
                     [&](char c) { return alpha(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)); });
}

ZQ_IMPLEMENT_CLASS(TComponent) {
  // The name is published but not stored.
  c.Prop("Name", &TComponent::GetName, &TComponent::SetName).Stored(false);
  c.Prop("Tag", &TComponent::GetTag, &TComponent::SetTag);
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Normally done by BeforeDestruction (zq::Free); a plain delete gets here.
  if (!FTornDown) TComponent::BeforeDestruction();
}

// Order matters. csDestroying is set first, so handlers run later can see it. Free notifications
// go before the owned components are freed. RemoveComponent comes last and releases the owner's
// pointer, so the owner's list never deletes this component a second time.
void TComponent::BeforeDestruction() {
  if (FTornDown) return;
  FTornDown = true;
  Destroying();
  ReleaseFreeNotifications();
  DestroyComponents();
  // Leaves the owner's list without being freed a second time.
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::ReleaseFreeNotifications() {
  // The list is re-checked on every pass because a Notification handler may change it. The
  // partner's list is edited directly, not through RemoveFreeNotification, since this side's entry
  // is already popped.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    auto& theirs = other->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    other->Notification(this, opRemove);
  }
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    Owned<TComponent> child = std::move(FComponents.back());
    FComponents.pop_back();
    // FOwner is cleared before the reset, so the child's own teardown skips RemoveComponent on
    // this owner, whose list no longer holds it.
    child->FOwner = nullptr;
    Notification(child.get(), opRemove);
    child.reset();
  }
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError(Format("List index out of bounds (%d)", Index));
  return FComponents[static_cast<std::size_t>(Index)].get();
}

int TComponent::GetComponentIndex() const {
  if (!FOwner) return -1;
  const auto& list = FOwner->FComponents;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TComponent::SetComponentIndex(int Value) {
  if (!FOwner) return;
  auto& list = FOwner->FComponents;
  int cur = GetComponentIndex();
  int n = static_cast<int>(list.size());
  // Example: with 3 components, 7 clamps to 2 and -1 to 0.
  Value = std::clamp(Value, 0, n - 1);
  if (cur < 0 || cur == Value) return;
  Owned<TComponent> me = std::move(list[static_cast<std::size_t>(cur)]);
  list.erase(list.begin() + cur);
  list.insert(list.begin() + Value, std::move(me));
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  // An empty name never matches, so unnamed components cannot be found by name.
  if (AName.empty()) return nullptr;
  for (const auto& c : FComponents)
    if (SameTextAscii(c->FName, AName)) return c.get();
  return nullptr;
}

void TComponent::SetName(const std::string& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError(Format("'%s' is not a valid component name", NewName));
  // The owner checks uniqueness among its components. Without an owner, the base ValidateRename
  // returns at once for a null component.
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  // A change of case only, such as "btn" to "Btn", skips the clash check.
  if (!AComponent || NewName.empty() || SameTextAscii(CurName, NewName)) return;
  TComponent* found = FindComponent(NewName);
  if (found && found != AComponent) throw EComponentError(Format("A component named %s already exists", NewName));
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Walks up from this owner. Example: A owns B, and B->InsertComponent(A) meets A on the chain
  // and throws.
  for (TComponent* o = this; o; o = o->FOwner)
    if (o == AComponent) throw EComponentError("A component cannot own itself or its owner");
  // The name is checked before the component leaves its old owner, so a clash leaves it where it
  // was.
  ValidateRename(AComponent, std::string(), AComponent->FName);
  if (AComponent->FOwner) {
    // Take it over from its current owner; it is never unowned in between
    // for longer than this call.
    AComponent->FOwner->RemoveComponent(AComponent);
  }
  Insert(AComponent);
  if (HasState(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Handlers are notified while the component is still in the list.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.emplace_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  for (auto it = FComponents.begin(); it != FComponents.end(); ++it)
    if (it->get() == AComponent) {
      (void)it->release();  // the caller (or the component's own destruction) owns it now
      FComponents.erase(it);
      break;
    }
  AComponent->FOwner = nullptr;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A handler may free components: walk by index from the end, re-checking.
  for (int i = ComponentCount() - 1; i >= 0; --i) {
    // Example: with 5 components, a handler at index 4 frees three of them. The next index, 3, is
    // at least the new count of 2, so i becomes 2, and the loop's decrement then visits index 1.
    if (i >= ComponentCount()) {
      i = ComponentCount();
      continue;
    }
    FComponents[static_cast<std::size_t>(i)]->Notification(AComponent, Operation);
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(AComponent);
    // The partner's call adds this component and calls back here, finds the partner already listed
    // and stops, so the recursion ends after two steps.
    AComponent->FreeNotification(this);
  }
  FComponentState |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it == FFreeNotifies.end()) return;
  FFreeNotifies.erase(it);
  // Same symmetric shape: the partner's call finds this component gone and returns.
  AComponent->RemoveFreeNotification(this);
}

// ---------------------------------------------------------------- links

// The component that receives the target's free notification on the link's
// behalf. It has no owner and lives as long as its link.
class TComponentLink::TWatcher : public TComponent {
 public:
  explicit TWatcher(TComponentLink* ALink) : TComponent(nullptr), FLink(ALink) {}
  TComponentLink* FLink;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Forwarding to the base first keeps the step that may free this watcher as the very last one.
    TComponent::Notification(AComponent, Operation);
    // The handler may free the link and this watcher: nothing after it.
    if (Operation == opRemove && FLink && AComponent == FLink->FTarget) FLink->TargetFreed(AComponent);
  }
};

TComponentLink::TComponentLink(TOnFreed AOnFreed) : FOnFreed(std::move(AOnFreed)) {}

TComponentLink::~TComponentLink() {
  if (FWatcher) {
    // FLink is cleared first so that nothing the watcher receives while being freed reaches the
    // dying link.
    FWatcher->FLink = nullptr;
    if (FTarget) FTarget->RemoveFreeNotification(FWatcher);
    Free(FWatcher);
  }
}

void TComponentLink::Set(TComponent* AValue) {
  if (AValue == FTarget) return;
  // The watcher is made only on the first real change, so a link only ever cleared never creates
  // one.
  if (!FWatcher) FWatcher = Create<TWatcher>(this);
  if (FTarget) FTarget->RemoveFreeNotification(FWatcher);
  FTarget = AValue;
  if (FTarget) FTarget->FreeNotification(FWatcher);
}

void TComponentLink::TargetFreed(TComponent* AComponent) {
  // The link is empty before the handler runs, so a handler that reads it sees null.
  FTarget = nullptr;
  if (FOnFreed) {
    // A copy: the handler may free this link, and with it the handler.
    const TOnFreed handler = FOnFreed;
    handler(AComponent);
  }
}

void TComponent::SetComponentState(TComponentState flags, bool on) {
  if (on)
    FComponentState |= flags;
  else
    FComponentState &= ~flags;
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  SetComponentState(csDesigning, Value);
  if (SetChildren)
    for (auto& c : FComponents) c->SetDesigning(Value, true);
}

void TComponent::Destroying() {
  if (HasState(csDestroying)) return;
  FComponentState |= csDestroying;
  for (auto& c : FComponents) c->Destroying();
}

void TComponent::BeginLoading() {
  FComponentState |= csLoading;
  for (auto& c : FComponents) c->BeginLoading();
}

void TComponent::CollectLoading(std::vector<TComponent*>& out) {
  if (HasState(csLoading)) out.push_back(this);
  for (auto& c : FComponents) c->CollectLoading(out);
}

void TComponent::EndLoading() {
  // Collecting first means that a Loaded that adds or changes components does not alter the walk.
  // Owners come before their components in the list.
  std::vector<TComponent*> loading;
  CollectLoading(loading);
  for (TComponent* c : loading) c->Loaded();
}

void TComponent::Loaded() { FComponentState &= ~csLoading; }

}  // namespace zq
