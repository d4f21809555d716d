// The intro tour: a guided walk over the controls of a page (intro.js).
//
//   auto* tour = Create<TIWZQJQIntro>(form);
//   tour->GetJQIntroControlList()->Add(edit, "Type your name here", jqipRight);
//   tour->GetJQIntroControlList()->Add("HELPLINK", "Help is here", jqipBottom);
//   tour->Start();           // in a callback
//   tour->GoToStep(1);       // the list's 0-based Step: the second step
//
// The page gets a tour variable NAME_IntroObj (null) and a function NAME_init
// that builds it; every client call first builds the tour when needed, so an
// option changed during a callback before the tour ever started is applied
// to the tour that is then built (never a call on null).
//
// Steps point at their element by the selector "#ID", looked up by the
// plug-in on each start (a control the host re-rendered since is found again).
//
// Step numbers: GoToStep takes the 0-based Step of the step list and sends
// the plug-in's 1-based number (Step + 1), so the step given is the one shown.
#pragma once

#include <string>
#include <vector>

#include "events/typedevent.h"
#include "foundation/collection.h"
#include "framework/component.h"
#include "framework/region.h"
#include "options/optionrows.h"

namespace zq {

class TIWZQJQCustomIntro;
class TIWZQJQIntroOptions;

#define ZQ_INTRO_POSITION_VALUES(X) \
  X(jqipBottom, "bottom") X(jqipTop, "top") X(jqipLeft, "left") X(jqipRight, "right")
ZQ_OPTION_ENUM(TIWZQJQIntroPosition, ZQ_INTRO_POSITION_VALUES)
const std::string& IWZQJQIntroPositionStr(TIWZQJQIntroPosition APos);

#define ZQ_INTRO_EVENT_ROWS(X)                               \
  X(Func, OnComplete, "oncomplete", "")                      \
  X(Func, OnExit, "onexit", "")                              \
  X(Func, OnChange, "onchange", "targetElement")             \
  X(Func, OnBeforeChange, "onbeforechange", "targetElement") \
  X(Func, OnAfterChange, "onafterchange", "targetElement")

// The tour's client events; registered by statements of their own.
class TIWZQJQIntroEvents : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQIntroEvents, TIWZQJSon, ZQ_INTRO_EVENT_ROWS)
  using TIWZQJSon::TIWZQJSon;
  // "OBJ.oncomplete(f);" ... one per handler that has a script.
  std::string GetRenderJavascript(const std::string& AIntroObj);
  // The options that own these events (raises an invalid cast otherwise).
  TIWZQJQIntroOptions* GetJQIntroOptions();
};

#define ZQ_INTRO_OPTION_ROWS(X)                                     \
  X(String, NextLabel, "nextLabel", "Next &rarr;")                  \
  X(String, PrevLabel, "prevLabel", "&larr; Back")                  \
  X(String, SkipLabel, "skipLabel", "Skip")                         \
  X(String, DoneLabel, "doneLabel", "Done")                         \
  X(Enum, TooltipPosition, "tooltipPosition", TIWZQJQIntroPosition, \
    TIWZQJQIntroPosition::jqipBottom)                               \
  X(String, TooltipClass, "tooltipClass", "")                       \
  X(Boolean, ExitOnEsc, "exitOnEsc", true)                          \
  X(Boolean, ExitOnOverlayClick, "exitOnOverlayClick", true)        \
  X(Boolean, ShowStepNumbers, "showStepNumbers", true)              \
  X(Obj, Events, "events", TIWZQJQIntroEvents, kZQServerOnly)       \
  X(Boolean, KeyboardNavigation, "keyboardNavigation", true)        \
  X(Boolean, ShowButtons, "showButtons", true)                      \
  X(Boolean, ShowBullets, "showBullets", true)                      \
  X(Boolean, ScrollToElement, "scrollToElement", true)

class TIWZQJQIntroOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQIntroOptions, TIWZQJSon, ZQ_INTRO_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;
  // The tour (raises an invalid cast when the owner is not one).
  TIWZQJQCustomIntro* GetZQIntro();
  bool SupportsSetter(TIWZQJSon*, TZQJSonMember*) override { return true; }
  void GetMemberSetterScriptParts(TIWZQResponseMemberList* AMembers, TStringList* AScript) override;
};

// A control that points a tour at an element of its own (a drop-down whose
// visible part is not the control's element) answers the element's id.
class IIWZQJQDropDownInterface {
 public:
  virtual ~IIWZQJQDropDownInterface() = default;
  virtual std::string GetJQDropDownID() = 0;
};

// One step: a control or an element id, its text and tooltip position. The
// control is a link (foundation/component.h): freed, whatever its owner, it
// leaves the step without a control.
class TIWZQJQIntroControl : public TCollectionItem {
  ZQ_CLASS(TIWZQJQIntroControl, TCollectionItem)
 public:
  explicit TIWZQJQIntroControl(TCollection* ACollection = nullptr);

  int GetStep() const { return GetIndex(); }  // 0-based place in the list
  TComponent* GetControl() const { return FControl.Get(); }
  void SetControl(TComponent* AValue) { FControl.Set(AValue); }
  const std::string& GetIntroText() const { return FIntroText; }
  void SetIntroText(const std::string& AValue) { FIntroText = AValue; }
  TIWZQJQIntroPosition GetPosition() const { return FPosition; }
  void SetPosition(TIWZQJQIntroPosition AValue) { FPosition = AValue; }
  // The element id when no control is set.
  const std::string& GetJQuerySelector() const { return FJQuerySelector; }
  void SetJQuerySelector(const std::string& AValue) { FJQuerySelector = AValue; }

  // The id of the element the step points at: the drop-down interface's id,
  // the control's element id, or the selector when there is no control.
  std::string GetElementID() const;
  // The control's element id, else the collection's default.
  std::string GetDisplayName() const override;
  // From another step: its published properties; anything else as usual.
  void Assign(const TPersistent* Source) override;

 private:
  TComponentLink FControl;
  std::string FIntroText;
  TIWZQJQIntroPosition FPosition = TIWZQJQIntroPosition::jqipBottom;
  std::string FJQuerySelector;
};

// The steps in tour order (owned by the tour, which GetOwner returns).
class TIWZQJQIntroControlList : public TCollection {
  ZQ_CLASS(TIWZQJQIntroControlList, TCollection)
 public:
  explicit TIWZQJQIntroControlList(TPersistent* AOwner = nullptr);
  TIWZQJQIntroControl* Add();
  // Reuses the last step of that control (or element id, compared without
  // regard to case), else appends one; then sets text and position.
  TIWZQJQIntroControl* Add(TComponent* AControl, const std::string& AIntroText,
                           TIWZQJQIntroPosition APosition);
  TIWZQJQIntroControl* Add(const std::string& AElementID, const std::string& AIntroText,
                           TIWZQJQIntroPosition APosition);
  TIWZQJQIntroControl* ExistsByControl(TComponent* AControl);
  TIWZQJQIntroControl* ExistsByJQuerySelector(const std::string& AText);
  void Remove(TComponent* AControl);
  void ControlDestroyed(TComponent* AComponent);
  TIWZQJQIntroControl* Items(int AIndex) const { return ItemAs<TIWZQJQIntroControl>(AIndex); }
};

// The tour moves to a step: its index (from 0) and the id of the element it
// points at ("" for a step without one).
#define ZQ_TOUR_STEP_FIELDS(X)                   \
  X(int, StepIndex, "step", "this._currentStep") \
  X(std::string, Element, "element", "targetElement && targetElement.id ? targetElement.id : ''")
ZQ_TYPED_EVENT(TTourStepEvent, ZQ_TOUR_STEP_FIELDS)

class TIWZQJQCustomIntro : public TIWZQJQComponent, public IIWZQRegionIntro {
  ZQ_CLASS(TIWZQJQCustomIntro, TIWZQJQComponent)
 public:
  explicit TIWZQJQCustomIntro(TComponent* AOwner);
  ~TIWZQJQCustomIntro() override;

  TIWZQJQIntroOptions* GetJQIntroOptions();
  void SetJQIntroOptions(TIWZQJQIntroOptions* AValue);
  TIWZQJQIntroControlList* GetJQIntroControlList();
  void SetJQIntroControlList(TIWZQJQIntroControlList* AValue);
  // Typed handlers of the step events (Events' OnChange, OnBeforeChange,
  // OnAfterChange), each replacing any handler the function had.
  void OnChange(TZQTypedHandler<TTourStepEvent> AHandler);
  void OnBeforeChange(TZQTypedHandler<TTourStepEvent> AHandler);
  void OnAfterChange(TZQTypedHandler<TTourStepEvent> AHandler);
  // The steps' texts are plain text, escaped for HTML where intro.js inserts
  // them (as HTML), unless this is set: then they are the application's
  // markup, written as they are. The button labels (NextLabel ...) are
  // markup always ("Next &rarr;").
  bool GetIntroTextsAreHTML() const { return FIntroTextsAreHTML; }
  void SetIntroTextsAreHTML(bool AValue) { FIntroTextsAreHTML = AValue; }
  // The intro.js release the web root ships (webroot/package.json).
  std::string GetPluginVersion() { return "2.0.0"; }
  std::string GetDocumentationLink() { return "https://introjs.com/docs/"; }

  // "NAME_IntroObj".
  std::string GetIntroObj();
  // "if (!OBJ) { NAME_init(); }"
  std::string CheckInitJS();
  std::string jsStart();
  void Start();
  // AStep: the 0-based Step of the list; the plug-in gets AStep + 1.
  std::string jsGoToStep(int AStep);
  void GoToStep(int AStep);
  std::string jsExit();
  void Exit();
  std::string jsRefresh();
  void Refresh();

  // ---- IIWZQRegionIntro
  void AddIntroControl(TComponent* AControl, const std::string& AText) override;
  void RemoveIntroControl(TComponent* AControl) override;

  std::string GetRenderScript() override;
  void GetScriptLinks(TStringList& AList) override;
  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) override;
  bool GetGenerateIWCLScript() override { return true; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  Owned<TIWZQJSon> FOptions;
  Owned<TIWZQJQIntroControlList> FSteps;
  bool FIntroTextsAreHTML = false;
};

class TIWZQJQIntro : public TIWZQJQCustomIntro {
  ZQ_CLASS(TIWZQJQIntro, TIWZQJQCustomIntro)
 public:
  using TIWZQJQCustomIntro::TIWZQJQCustomIntro;
};

}  // namespace zq
