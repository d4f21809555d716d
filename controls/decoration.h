// Input decoration option sets that input controls attach to their input
// element: an input mask, a typed format, a watermark text, a clear button, a
// popup box and a Bootstrap icon class. Each gives its owner the option
// literal or a ready script line; the owner decides where the script goes.
// The target element of a set is its owner's GetJQHTMLName (the target name),
// reached through IIWZQJSContainer.
#pragma once

#include <string>

#include "foundation/component.h"
#include "jqueryui/effect.h"
#include "jqueryui/interaction.h"
#include "options/jsonlist.h"
#include "options/optionrows.h"

namespace zq {

// ------------------------------------------------------------- mask

#define ZQ_MASK_OPTION_ROWS(X)                  \
  X(String, PlaceHolder, "placeholder", "_")    \
  X(Func, OnCompleted, "completed", "")         \
  X(DynObjList, Definitions, "definitions", kZQServerOnly)

// The masked-input plug-in: $(target).mask("99/99", {placeholder: "_"}).
class TIWZQJQMaskOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQMaskOptions, TIWZQJSon, ZQ_MASK_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;
  void Initialize() override;

  bool GetEnable() const { return FEnable; }
  void SetEnable(bool v) { FEnable = v; }
  bool GetActive() const { return FActive; }
  // Stores; during a callback the mask is put on or taken off at once.
  void SetActive(bool v);
  const std::string& GetMask() const { return FMask; }
  void SetMask(const std::string& v) { FMask = v; }

  // '$.mask.definitions['9']="[0-9]";' for each definition with a value.
  std::string GetDefinitionsJS();
  // The definitions, then the mask call on AVar (the target when empty).
  std::string GetScript(const std::string& AVar);
  virtual std::string GetTargetHTMLName();
  // Enable, Active and Mask are never written.
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;

 private:
  bool FEnable = false;
  bool FActive = true;
  std::string FMask;
};

// ------------------------------------------------------------- format

#define ZQ_FORMAT_TYPE_VALUES(X) \
  X(ftString, "alphabet") X(ftDecimal, "decimal") X(ftPhoneNumber, "phone-number") X(ftEmail, "email")
ZQ_OPTION_ENUM(TIWZQJQFormatType, ZQ_FORMAT_TYPE_VALUES)

#define ZQ_FORMAT_OPTION_ROWS(X)                                                     \
  X(Boolean, Enable, "enable", false, kZQServerOnly)                                 \
  X(Enum, Type_, "type", TIWZQJQFormatType, TIWZQJQFormatType::ftDecimal)            \
  X(Integer, Precision, "precision", 5)                                              \
  X(String, Decimal, "decimal", ".")                                                 \
  X(Boolean, AllowNegative, "allow_negative", true)                                  \
  X(Boolean, AutoFix, "autofix", false)

class TIWZQJQFormatOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQFormatOptions, TIWZQJSon, ZQ_FORMAT_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;
  // "$(target).format({...});" for the owner's element.
  std::string GetScript(const std::string& AVar);
};

// ------------------------------------------------------------- watermark

// A plain persistent object (not an option object): the watermark plug-in's
// call is built by GetScript.
class TIWZQJQWatermarkOptions : public TPersistent {
  ZQ_CLASS(TIWZQJQWatermarkOptions, TPersistent)
 public:
  explicit TIWZQJQWatermarkOptions(IIWZQJSContainer* AOwner = nullptr) : FOwner(AOwner) {}

  bool Enable = false;
  std::string Text;
  std::string Color = "#aaa";
  std::string ClassName = "watermark";
  bool UseNative = true;
  bool HideBeforeUnload = true;
  bool GetActive() const { return FActive; }
  // Stores; during a callback the watermark is switched at once.
  void SetActive(bool v);
  bool IsColorStored() const { return Color != "#aaa"; }
  bool IsClassNameStored() const { return ClassName != "watermark"; }

  // "$(\"#T\").watermark(\"text\",{...});": the options object holds only
  // what differs from the plug-in's defaults ({} with all defaults).
  std::string GetScript(const std::string& AVar);
  static std::string GetPrefix() { return ".watermark"; }
  static std::string jsShowAll();
  static std::string jsHideAll();
  void AjaxShowAll();
  void AjaxHideAll();
  virtual std::string GetTargetHTMLName();
  void Assign(const TPersistent* Source) override;
  IIWZQJSContainer* Owner() const { return FOwner; }

 private:
  IIWZQJSContainer* FOwner;
  bool FActive = true;
};

// ------------------------------------------------------------- clear button

// The clear button's picture: the image the button shows (its source URL).
class TIWZQClearButtonPicture : public TPersistent {
  ZQ_CLASS(TIWZQClearButtonPicture, TPersistent)
 public:
  std::string Name;
  std::string Source;  // URL of the image; none: the jQuery UI icon
  void Assign(const TPersistent* ASource) override;
};

#define ZQ_CLEAR_BUTTON_OPTION_ROWS(X)                              \
  X(Boolean, ReturnFocus, "returnFocus", true)                      \
  X(Boolean, ShowOnLoad, "showOnLoad", false)                       \
  X(Boolean, HideOnBlur, "hideOnBlur", false)                       \
  X(Func, OnClear, "onClear", "input", kZQFixedScript)              \
  X(Boolean, ShowButton, "show", false, kZQServerOnly)              \
  X(String, UIIcon, "uiicon", "ui-icon-circle-close")               \
  X(String, IconUrl_, "iconurl", "")                                \
  X(Boolean, SkipTabFocus, "skipTabFocus", true)

class TIWZQJQClearButtonOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQClearButtonOptions, TIWZQJSon, ZQ_CLEAR_BUTTON_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;
  void BeforeDestruction() override;

  // Created on first read, named target name + "_ClearBtn".
  TIWZQClearButtonPicture* GetPicture();
  void SetPicture(TIWZQClearButtonPicture* APicture);

  ISuperObject GetJSon() override;
  // The onClear function marks the target as changed.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
  std::string GetScript();
  static std::string GetJSFile();
  std::string jsShowClearButton(bool ACheckLength);
  std::string jsHideButton();
  std::string jsAdjustPosition();
  void ShowClearButton(bool ACheckLength);
  void HideButton();
  virtual std::string TargetJQHTMLName();

 private:
  std::string ButtonScript(const std::string& ACall);
  Owned<TIWZQClearButtonPicture> FPicture;
};

// ------------------------------------------------------------- popup box

#define ZQ_POPBOX_TRIGGER_VALUES(X) X(jqpbttElement, "element") X(jqpbttImage, "image") X(jqpbttMixed, "mixed")
ZQ_OPTION_ENUM(TIWZQJQPopBoxTriggerType, ZQ_POPBOX_TRIGGER_VALUES)

#define ZQ_POPUP_BOX_OPTION_ROWS(X)                                                              \
  X(String, CloseSelector, "close", ".closepopbox")                                              \
  X(Integer, PopBoxWidth, "popboxWidth", 0)                                                      \
  X(Integer, PopBoxHeight, "popboxHeight", 0)                                                    \
  X(Integer, PopBoxZIndex, "popboxZIndex", -1)                                                   \
  X(Obj, PositionOptions, "positionOptions", TIWZQJQPositionOptions)                             \
  X(Obj, ShowEffect, "showEffect", TIWZQJQEffects)                                               \
  X(Obj, HideEffect, "hideEffect", TIWZQJQEffects)                                               \
  X(Func, OnOpen, "onOpen", "")                                                                  \
  X(Func, OnClose, "onClose", "")                                                                \
  X(Enum, TriggerType, "triggerType", TIWZQJQPopBoxTriggerType, TIWZQJQPopBoxTriggerType::jqpbttElement) \
  X(Boolean, ShowImage, "showImage", false)                                                      \
  X(Boolean, RemovePopupElemStyle, "removePBElemStyle", true)

class TIWZQJQPopupBoxOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPopupBoxOptions, TIWZQJSon, ZQ_POPUP_BOX_OPTION_ROWS)
  using TIWZQJSon::TIWZQJSon;

  bool GetEnable() const { return FEnable; }
  void SetEnable(bool v) { FEnable = v; }
  // The control shown in the box. Held as a link: freed, it reads empty.
  TComponent* GetPopElement() const { return FPopElement.Get(); }
  void SetPopElement(TComponent* AValue);
  // "#" + the pop element's HTML name; empty without one.
  std::string GetPopElementHTMLName();
  bool GetIsDesignMode();
  // Adds the popup-box plug-in file.
  static void AddValidateJSFiles(std::vector<std::string>& ALinks);

  // The ordinary JSON, then "popboxElem" (always) and "control".
  ISuperObject GetJSon() override;
  // Enable and PopElement are never written.
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;

 private:
  bool FEnable = false;
  TComponentRef<TComponent> FPopElement;
};

// ------------------------------------------------------------- Bootstrap icon

class TIWZQBootstrapIcon : public TPersistent {
  ZQ_CLASS(TIWZQBootstrapIcon, TPersistent)
 public:
  explicit TIWZQBootstrapIcon(TPersistent* AOwner = nullptr) : FOwner(AOwner) {}
  const std::string& GetIcon() const { return FIcon; }
  virtual void SetIcon(const std::string& v) { FIcon = v; }
  bool GetWhite() const { return FWhite; }
  virtual void SetWhite(bool v) { FWhite = v; }
  // "bs-icon[ bs-icon-white] <icon>", empty without an icon.
  std::string GetCssClass() const;
  void Reset();
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
  std::string FIcon;
  bool FWhite = false;
};

}  // namespace zq
