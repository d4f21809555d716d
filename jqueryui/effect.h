// Effect options: one jQuery UI effect to run on an element - which effect,
// its effect-specific options, its speed and a completion callback.
//
// The effect-specific options are a sub-object whose class follows the
// chosen effect (TIWZQJQEffectOptionsBounce for jqeBounce, ...): choosing
// another effect frees the sub-object, and the next read creates one of the
// new class with its defaults. Choosing the same effect again keeps it.
#pragma once

#include <string>
#include <vector>

#include "foundation/properties.h"
#include "jqueryui/optionset.h"

namespace zq {

#define ZQ_JQ_EFFECT_VALUES(X) \
  X(jqeNone, "") \
  X(jqeBlind, "blind") \
  X(jqeClip, "clip") \
  X(jqeDrop, "drop") \
  X(jqeExplode, "explode") \
  X(jqeFade, "fade") \
  X(jqeFold, "fold") \
  X(jqePuff, "puff") \
  X(jqeSlide, "slide") \
  X(jqeScale, "scale") \
  X(jqeBounce, "bounce") \
  X(jqeHighlight, "highlight") \
  X(jqePulsate, "pulsate") \
  X(jqeShake, "shake") \
  X(jqeSize, "size") \
  X(jqeTransfer, "transfer")
// The effect names written to the client: entry 0 empty, entry n the value's
// name without "jqe", in lower case.
const std::vector<std::string>& IWZQJQEffects();
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQEffect, ZQ_JQ_EFFECT_VALUES)

#define ZQ_JQ_DIRECTION_VALUES(X) \
  X(jqdVertical, "vertical") \
  X(jqdHorizontal, "horizontal")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQDirection, ZQ_JQ_DIRECTION_VALUES)
#define ZQ_JQ_MODE_VALUES(X) \
  X(jqmShow, "show") \
  X(jqmHide, "hide")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQMode, ZQ_JQ_MODE_VALUES)
#define ZQ_JQ_OTHER_DIRECTION_VALUES(X) \
  X(jqodLeft, "left") \
  X(jqodRight, "right") \
  X(jqodUp, "up") \
  X(jqodDown, "down")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQOtherDirection, ZQ_JQ_OTHER_DIRECTION_VALUES)
#define ZQ_JQ_SCALE_DIRECTION_VALUES(X) \
  X(jqsdBoth, "both") \
  X(jqsdVertical, "vertical") \
  X(jqsdHorizontal, "horizontal")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQScaleDirection, ZQ_JQ_SCALE_DIRECTION_VALUES)
#define ZQ_JQ_BOUNCE_MODE_VALUES(X) \
  X(jqbmShow, "show") \
  X(jqbmHide, "hide") \
  X(jqbmEffect, "effect")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQBounceMode, ZQ_JQ_BOUNCE_MODE_VALUES)

// The base of the effect option classes (and of the effects object).
class TIWZQJQEffectOptionsBase : public TIWZQJQOptionSet {
  ZQ_CLASS(TIWZQJQEffectOptionsBase, TIWZQJQOptionSet)
  using TIWZQJQOptionSet::TIWZQJQOptionSet;
};

// The options of jqeNone (no members); the base of every effect's options.
class TIWZQJQEffectOptions : public TIWZQJQEffectOptionsBase {
  ZQ_CLASS(TIWZQJQEffectOptions, TIWZQJQEffectOptionsBase)
  using TIWZQJQEffectOptionsBase::TIWZQJQEffectOptionsBase;
};

#define ZQ_SCALEFROM_ROWS(X)       \
  X(Integer, Width, "width", 0) \
  X(Integer, Height, "height", 0)

// A size ("from" / "to" of the scale and size effects).
class TIWZQJQEffectOptionsScaleFrom : public TIWZQJQEffectOptionsBase {
  ZQ_OPTIONS(TIWZQJQEffectOptionsScaleFrom, TIWZQJQEffectOptionsBase, ZQ_SCALEFROM_ROWS)
  using TIWZQJQEffectOptionsBase::TIWZQJQEffectOptionsBase;

};

// One effect options class per effect, from its rows.
#define ZQ_EFFECT_OPTIONS_CLASS(NAME, ROWS)                                \
  class TIWZQJQEffectOptions##NAME : public TIWZQJQEffectOptions {         \
    ZQ_OPTIONS(TIWZQJQEffectOptions##NAME, TIWZQJQEffectOptions, ROWS)     \
    using TIWZQJQEffectOptions::TIWZQJQEffectOptions;                      \
  };

#define ZQ_BLIND_ROWS(X)                                           \
  X(Enum, Direction, "direction", TIWZQJQDirection, jqdVertical) \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmHide)
#define ZQ_CLIP_ROWS(X) ZQ_BLIND_ROWS(X)
#define ZQ_DROP_EFFECT_ROWS(X)                                       \
  X(Enum, Direction, "direction", TIWZQJQOtherDirection, jqodLeft) \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmHide)
#define ZQ_EXPLODE_ROWS(X)                      \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmHide) \
  X(Integer, Pieces, "pieces", 9)
#define ZQ_FADE_ROWS(X)
#define ZQ_FOLD_ROWS(X)                          \
  X(Boolean, HorizFirst, "horizFirst", false) \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmHide)  \
  X(Integer, Size, "size", 15)
#define ZQ_PUFF_ROWS(X)                         \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmHide) \
  X(Integer, Percent, "percent", 150)
#define ZQ_SLIDE_ROWS(X)                                             \
  X(Enum, Direction, "direction", TIWZQJQOtherDirection, jqodLeft) \
  X(Integer, Distance, "distance", 0)                             \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmHide)
#define ZQ_SCALE_ROWS(X)                                             \
  X(Enum, Direction, "direction", TIWZQJQScaleDirection, jqsdBoth) \
  X(Obj, From, "from", TIWZQJQEffectOptionsScaleFrom)         \
  X(SimpleArray, Origin, "origin", true)                          \
  X(Integer, Percent, "percent", 0)                               \
  X(String, Scale, "scale", "both")
#define ZQ_BOUNCE_ROWS(X)                                          \
  X(Enum, Direction, "direction", TIWZQJQOtherDirection, jqodUp) \
  X(Integer, Distance, "distance", 20)                          \
  X(Enum, Mode, "mode", TIWZQJQBounceMode, jqbmEffect)           \
  X(Integer, Times, "times", 5)
#define ZQ_HIGHLIGHT_ROWS(X)              \
  X(String, Color, "color", "#ffff99") \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmShow)
#define ZQ_PULSATE_ROWS(X)                      \
  X(Enum, Mode, "mode", TIWZQJQMode, jqmShow) \
  X(Integer, Times, "times", 5)
#define ZQ_SHAKE_ROWS(X)                                             \
  X(Enum, Direction, "direction", TIWZQJQOtherDirection, jqodLeft) \
  X(Integer, Distance, "distance", 20)                            \
  X(Integer, Times, "times", 3)
#define ZQ_SIZE_ROWS(X)                                      \
  X(Obj, From, "from", TIWZQJQEffectOptionsScaleFrom) \
  X(Obj, To_, "to", TIWZQJQEffectOptionsScaleFrom)    \
  X(SimpleArray, Origin, "origin", true)                  \
  X(String, Scale, "scale", "both")
#define ZQ_TRANSFER_ROWS(X)                 \
  X(String, ClassName_, "className", "") \
  X(String, To_, "to", "")

ZQ_EFFECT_OPTIONS_CLASS(Blind, ZQ_BLIND_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Clip, ZQ_CLIP_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Drop, ZQ_DROP_EFFECT_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Explode, ZQ_EXPLODE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Fade, ZQ_FADE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Fold, ZQ_FOLD_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Puff, ZQ_PUFF_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Slide, ZQ_SLIDE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Scale, ZQ_SCALE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Bounce, ZQ_BOUNCE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Highlight, ZQ_HIGHLIGHT_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Pulsate, ZQ_PULSATE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Shake, ZQ_SHAKE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Size, ZQ_SIZE_ROWS)
ZQ_EFFECT_OPTIONS_CLASS(Transfer, ZQ_TRANSFER_ROWS)

// The options class of each effect, by ordinal.
const ClassInfo& ZQEffectOptionsClass(TIWZQJQEffect AEffect);

#define ZQ_EFFECTS_ROWS(X)                                     \
  X(Custom, Effect, "effect", Enum, TIWZQJQEffect, jqeNone)       \
  X(Obj, EffectOptions, "options", TIWZQJQEffectOptions, kZQDynamic) \
  X(Integer, Speed, "speed", 500)                           \
  X(Func, OnCallback, "callback", "")

class TIWZQJQEffects : public TIWZQJQEffectOptionsBase {
  ZQ_OPTIONS(TIWZQJQEffects, TIWZQJQEffectOptionsBase, ZQ_EFFECTS_ROWS)
  using TIWZQJQEffectOptionsBase::TIWZQJQEffectOptionsBase;

  TIWZQJQEffect GetEffect() { return GetEnumerAs<TIWZQJQEffect>(kEffect); }
  // Another effect frees the options sub-object (see above).
  void SetEffect(TIWZQJQEffect AValue);

  // Published; never written into the JSON.
  bool GetEnable() const { return FEnable; }
  void SetEnable(bool AValue) { FEnable = AValue; }

  // The class of the current effect's row, and a direct class change of the
  // options sub-object (frees it when the class differs).
  const ClassInfo& GetEffectOptionsClass() { return ZQEffectOptionsClass(GetEffect()); }
  void SetEffectOptionsClass(const ClassInfo& AClass);

  // The options sub-object as its class; EInvalidCast when the current
  // effect uses another class.
  TIWZQJQEffectOptionsBlind* GetEffectOptionsBlind() { return As<TIWZQJQEffectOptionsBlind>(); }
  TIWZQJQEffectOptionsBounce* GetEffectOptionsBounce() { return As<TIWZQJQEffectOptionsBounce>(); }
  TIWZQJQEffectOptionsClip* GetEffectOptionsClip() { return As<TIWZQJQEffectOptionsClip>(); }
  TIWZQJQEffectOptionsDrop* GetEffectOptionsDrop() { return As<TIWZQJQEffectOptionsDrop>(); }
  TIWZQJQEffectOptionsExplode* GetEffectOptionsExplode() {
    return As<TIWZQJQEffectOptionsExplode>();
  }
  TIWZQJQEffectOptionsFade* GetEffectOptionsFade() { return As<TIWZQJQEffectOptionsFade>(); }
  TIWZQJQEffectOptionsFold* GetEffectOptionsFold() { return As<TIWZQJQEffectOptionsFold>(); }
  TIWZQJQEffectOptionsHighlight* GetEffectOptionsHighlight() {
    return As<TIWZQJQEffectOptionsHighlight>();
  }
  TIWZQJQEffectOptionsPuff* GetEffectOptionsPuff() { return As<TIWZQJQEffectOptionsPuff>(); }
  TIWZQJQEffectOptionsPulsate* GetEffectOptionsPulsate() {
    return As<TIWZQJQEffectOptionsPulsate>();
  }
  TIWZQJQEffectOptionsScale* GetEffectOptionsScale() { return As<TIWZQJQEffectOptionsScale>(); }
  TIWZQJQEffectOptionsShake* GetEffectOptionsShake() { return As<TIWZQJQEffectOptionsShake>(); }
  TIWZQJQEffectOptionsSize* GetEffectOptionsSize() { return As<TIWZQJQEffectOptionsSize>(); }
  TIWZQJQEffectOptionsSlide* GetEffectOptionsSlide() { return As<TIWZQJQEffectOptionsSlide>(); }
  TIWZQJQEffectOptionsTransfer* GetEffectOptionsTransfer() {
    return As<TIWZQJQEffectOptionsTransfer>();
  }

  // "Enable" is never written.
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;


 private:
  template <class T>
  T* As() {
    TIWZQJQEffectOptions* o = GetEffectOptions();
    if (auto* t = dynamic_cast<T*>(o)) return t;
    ThrowInvalidCast(o, T::kClassName);
  }
  [[noreturn]] static void ThrowInvalidCast(const TObject* AObject, const char* ATarget);
  bool FEnable = false;
};

}  // namespace zq
