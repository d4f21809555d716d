/*
 * Registers the effect option classes and the effects object, builds the lower-case table of
 * effect names, maps each effect to its options class, and keeps the class of the options
 * sub-object in step with the chosen effect. SetEffect changes the sub-object's class first and
 * stores the new effect only afterwards. So when the slot has no class yet, SetEffectOptionsClass
 * still falls back to the class of the old effect. The typed getters in the header depend on this
 * pairing and report a mismatch through ThrowInvalidCast.
 */
#include "jqueryui/effect.h"

#include "events/response.h"
#include "foundation/format.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWZQJQEffectOptionsBase) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQEffectOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQEffectOptionsScaleFrom) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQEffects) {
  // Enable is a published property read and written through plain getter and setter, not one of
  // the JSON rows; GetCustomJq also claims it.
  c.Prop("Enable", &TIWZQJQEffects::GetEnable, &TIWZQJQEffects::SetEnable);
}

#define ZQ_EFFECT_OPTIONS_IMPL(NAME, ROWS) \
  ZQ_IMPLEMENT_OPTIONS(TIWZQJQEffectOptions##NAME) {}
ZQ_EFFECT_OPTIONS_IMPL(Blind, ZQ_BLIND_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Clip, ZQ_CLIP_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Drop, ZQ_DROP_EFFECT_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Explode, ZQ_EXPLODE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Fade, ZQ_FADE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Fold, ZQ_FOLD_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Puff, ZQ_PUFF_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Slide, ZQ_SLIDE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Scale, ZQ_SCALE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Bounce, ZQ_BOUNCE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Highlight, ZQ_HIGHLIGHT_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Pulsate, ZQ_PULSATE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Shake, ZQ_SHAKE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Size, ZQ_SIZE_ROWS)
ZQ_EFFECT_OPTIONS_IMPL(Transfer, ZQ_TRANSFER_ROWS)
#undef ZQ_EFFECT_OPTIONS_IMPL

const std::vector<std::string>& IWZQJQEffects() {
  // Built once, on the first call, and shared by every later call.
  static const std::vector<std::string> names = [] {
    const auto& pascal = ZqEnumNames(TIWZQJQEffect{});
    std::vector<std::string> r;
    // Entry 0 stays empty for jqeNone, so each index equals the enum ordinal.
    r.emplace_back();
    for (std::size_t i = 1; i < pascal.size(); ++i) {
      // Drops the three-character prefix: "jqeBlind" becomes "Blind".
      std::string n(pascal[i].substr(3));
      // Lower-cases ASCII letters only, without regard to locale, so "Highlight" becomes
      // "highlight".
      for (char& ch : n) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      r.push_back(std::move(n));
    }
    return r;
  }();
  return names;
}

const ClassInfo& ZQEffectOptionsClass(TIWZQJQEffect AEffect) {
  switch (AEffect) {
    case jqeBlind:
      return TIWZQJQEffectOptionsBlind::StaticClass();
    case jqeClip:
      return TIWZQJQEffectOptionsClip::StaticClass();
    case jqeDrop:
      return TIWZQJQEffectOptionsDrop::StaticClass();
    case jqeExplode:
      return TIWZQJQEffectOptionsExplode::StaticClass();
    case jqeFade:
      return TIWZQJQEffectOptionsFade::StaticClass();
    case jqeFold:
      return TIWZQJQEffectOptionsFold::StaticClass();
    case jqePuff:
      return TIWZQJQEffectOptionsPuff::StaticClass();
    case jqeSlide:
      return TIWZQJQEffectOptionsSlide::StaticClass();
    case jqeScale:
      return TIWZQJQEffectOptionsScale::StaticClass();
    case jqeBounce:
      return TIWZQJQEffectOptionsBounce::StaticClass();
    case jqeHighlight:
      return TIWZQJQEffectOptionsHighlight::StaticClass();
    case jqePulsate:
      return TIWZQJQEffectOptionsPulsate::StaticClass();
    case jqeShake:
      return TIWZQJQEffectOptionsShake::StaticClass();
    case jqeSize:
      return TIWZQJQEffectOptionsSize::StaticClass();
    case jqeTransfer:
      return TIWZQJQEffectOptionsTransfer::StaticClass();
    // jqeNone leaves the switch, as does any value not listed, and gets the memberless base class.
    case jqeNone:
      break;
  }
  return TIWZQJQEffectOptions::StaticClass();
}

// ---------------------------------------------------------------- effects

void TIWZQJQEffects::SetEffect(TIWZQJQEffect AValue) {
  // The same effect again keeps the existing sub-object with its edited values.
  if (AValue == GetEffect()) return;
  SetEffectOptionsClass(ZQEffectOptionsClass(AValue));
  SetEnumerAs(kEffect, AValue);
}

void TIWZQJQEffects::SetEffectOptionsClass(const ClassInfo& AClass) {
  TIWZQJSonInstObjItem* slot = GetInstSlot(kEffectOptions);
  // Without a slot there is no sub-object to change.
  if (!slot) return;
  // A slot with no class yet counts as holding the class of the current effect.
  const ClassInfo* current =
      slot->ObjClass() ? slot->ObjClass() : &ZQEffectOptionsClass(GetEffect());
  // The same class keeps the object as it is.
  if (current == &AClass) return;
  // Freed before the class changes, so no object of the old class stays under the new one.
  slot->FreeObj();
  slot->SetObjClass(&AClass);
}

bool TIWZQJQEffects::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  // The base gets the first chance; Enable is then claimed without writing, so it never reaches
  // the JSON.
  if (TIWZQJQEffectOptionsBase::GetCustomJq(APropName, AJSon)) return true;
  return APropName == "Enable";
}

void TIWZQJQEffects::ThrowInvalidCast(const TObject* AObject, const char* ATarget) {
  // A null object is reported as "a nil is not a ...".
  throw EInvalidCast(Format("Invalid class typecast: a %s is not a %s",
                            AObject ? AObject->ClassName() : "nil", ATarget));
}

}  // namespace zq
