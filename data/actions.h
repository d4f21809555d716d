// Actions and action links: an action holds a caption, enabled state, hint,
// image index, visibility, shortcut and a click (execute) handler that one or
// more controls take over through their action link.
//
// TBasicAction has only the execute handler; TCustomAction (and the
// published TAction) is the "full action" with the other properties. A link
// keeps its action through a free-notified reference and the action keeps its
// links; freeing either side leaves the other consistent.
//
// TIWZQControlActionLink and TIWZQActionLink connect an action to a control
// that implements IIWZQActionControl. A property is "linked" while the
// control's value equals the action's (and, except for the click handler,
// only for a full action); an action's change is written to the control only
// for linked properties, so a value the application set on the control itself
// is kept.
#pragma once

#include <string>
#include <vector>

#include "foundation/component.h"
#include "foundation/delegate.h"

namespace zq {

class TBasicActionLink;

class TBasicAction : public TComponent {
  ZQ_CLASS(TBasicAction, TComponent)

  explicit TBasicAction(TComponent* AOwner = nullptr);
  ~TBasicAction() override;
  void BeforeDestruction() override;

  TNotifyEvent GetOnExecute() const { return FOnExecute; }
  void SetOnExecute(TNotifyEvent AValue);
  // Runs the execute handler; false when there is none.
  virtual bool Execute();
  int ClientCount() const { return static_cast<int>(FClients.size()); }

 protected:
  template <class F>
  void ForEachClient(F f) {
    std::vector<TBasicActionLink*> copy = FClients;
    for (TBasicActionLink* l : copy) f(l);
  }

 private:
  friend class TBasicActionLink;
  TNotifyEvent FOnExecute;
  std::vector<TBasicActionLink*> FClients;
};

// The full action.
class TCustomAction : public TBasicAction {
  ZQ_CLASS(TCustomAction, TBasicAction)

  using TBasicAction::TBasicAction;

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& AValue);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& AValue);
  int GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int AValue);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool AValue);
  int GetShortCut() const { return FShortCut; }
  void SetShortCut(int AValue);
  bool GetChecked() const { return FChecked; }
  void SetChecked(bool AValue) { FChecked = AValue; }
  int GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int AValue) { FGroupIndex = AValue; }
  int GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(int AValue) { FHelpContext = AValue; }
  const std::string& GetHelpKeyword() const { return FHelpKeyword; }
  void SetHelpKeyword(const std::string& AValue) { FHelpKeyword = AValue; }

  // A disabled action does not run its handler.
  bool Execute() override;

 private:
  std::string FCaption;
  bool FEnabled = true;
  std::string FHint;
  int FImageIndex = -1;
  bool FVisible = true;
  int FShortCut = 0;
  bool FChecked = false;
  int FGroupIndex = 0;
  int FHelpContext = 0;
  std::string FHelpKeyword;
};

class TAction : public TCustomAction {
  ZQ_CLASS(TAction, TCustomAction)
  using TCustomAction::TCustomAction;
};

// The runtime's basic action link: the action side of a client.
class TBasicActionLink : public TObject {
  ZQ_CLASS(TBasicActionLink, TObject)

  explicit TBasicActionLink(TObject* AClient);
  ~TBasicActionLink() override;

  TBasicAction* GetAction() const { return FAction.Get(); }
  virtual void SetAction(TBasicAction* AValue);
  virtual bool Execute();
  virtual bool IsOnExecuteLinked() { return true; }

  // Called by the action when its properties change (before it stores them).
  virtual void SetCaption(const std::string& AValue) { (void)AValue; }
  virtual void SetEnabled(bool AValue) { (void)AValue; }
  virtual void SetHint(const std::string& AValue) { (void)AValue; }
  virtual void SetImageIndex(int AValue) { (void)AValue; }
  virtual void SetVisible(bool AValue) { (void)AValue; }
  virtual void SetShortCut(int AValue) { (void)AValue; }
  virtual void SetOnExecute(TNotifyEvent AValue) { (void)AValue; }
  // After any change of the action: OnChange with the action as sender.
  virtual void Change() {
    if (OnChange) OnChange(GetAction());
  }
  TNotifyEvent OnChange;

 protected:
  TCustomAction* FullAction() const;

 private:
  TComponentRef<TBasicAction> FAction;
};

// The runtime's control action link: adds the linked-property tests.
class TControlActionLink : public TBasicActionLink {
  ZQ_CLASS(TControlActionLink, TBasicActionLink)
  using TBasicActionLink::TBasicActionLink;

  virtual bool IsCaptionLinked() { return FullAction() != nullptr; }
  virtual bool IsEnabledLinked() { return FullAction() != nullptr; }
  virtual bool IsHintLinked() { return FullAction() != nullptr; }
  virtual bool IsImageIndexLinked() { return FullAction() != nullptr; }
  virtual bool IsShortCutLinked() { return FullAction() != nullptr; }
  virtual bool IsVisibleLinked() { return FullAction() != nullptr; }
  // Never linked: checked state, group index, help context, help keyword.
  virtual bool IsCheckedLinked() { return false; }
  virtual bool IsGroupIndexLinked() { return false; }
  virtual bool IsHelpContextLinked() { return false; }
  virtual bool IsHelpLinked() { return false; }
};

// Implemented by the controls an action can drive.
class IIWZQActionControl {
 public:
  virtual ~IIWZQActionControl() = default;
  virtual std::string GetControlCaption() = 0;
  virtual void SetControlCaption(const std::string& AValue) = 0;
  virtual bool GetControlEnabled() = 0;
  virtual void SetControlEnabled(bool AValue) = 0;
  virtual std::string GetControlHint() = 0;
  virtual void SetControlHint(const std::string& AValue) = 0;
  virtual int GetControlImageIndex() = 0;
  virtual void SetControlImageIndex(int AValue) = 0;
  virtual int GetControlShortCut() = 0;
  virtual void SetControlShortCut(int AValue) = 0;
  virtual bool GetControlVisible() = 0;
  virtual void SetControlVisible(bool AValue) = 0;
  virtual TNotifyEvent GetControlOnClick() = 0;
  virtual void SetControlOnClick(TNotifyEvent AValue) = 0;
};

// The link to a control implementing IIWZQActionControl; the two classes
// below differ only in whether the shortcut is passed on.
class TIWZQCustomActionLink : public TControlActionLink {
  ZQ_CLASS(TIWZQCustomActionLink, TControlActionLink)

  // Raises Exception "Classe \"NAME\" does not support the interface
  // IIWControl!" when the client does not implement IIWZQActionControl.
  TIWZQCustomActionLink(TObject* AClient, bool APassShortCut);
  IIWZQActionControl* Client() const { return FClient; }

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsImageIndexLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const std::string& AValue) override;
  void SetEnabled(bool AValue) override;
  void SetHint(const std::string& AValue) override;
  void SetImageIndex(int AValue) override;
  void SetVisible(bool AValue) override;
  void SetShortCut(int AValue) override;
  void SetOnExecute(TNotifyEvent AValue) override;

 private:
  IIWZQActionControl* FClient = nullptr;
  bool FPassShortCut;
};

class TIWZQControlActionLink : public TIWZQCustomActionLink {
  ZQ_CLASS(TIWZQControlActionLink, TIWZQCustomActionLink)
  explicit TIWZQControlActionLink(TObject* AClient) : TIWZQCustomActionLink(AClient, true) {}
};

class TIWZQActionLink : public TIWZQCustomActionLink {
  ZQ_CLASS(TIWZQActionLink, TIWZQCustomActionLink)
  explicit TIWZQActionLink(TObject* AClient) : TIWZQCustomActionLink(AClient, false) {}
};

}  // namespace zq
