// Effect options: the effect table, each effect's options, the class switch.
#include <gtest/gtest.h>

#include <string>

#include "events/response.h"
#include "foundation/exception.h"
#include "jqueryui/effect.h"

namespace zq {
namespace {

// Creates an effects object with no owner and an empty name, wrapped in Owned so the test frees
// it.
Owned<TIWZQJQEffects> MakeEffects() {
  return Owned<TIWZQJQEffects>(TIWZQJSon::CreateSingle<TIWZQJQEffects>(nullptr, ""));
}

std::string Text(TIWZQJSon* o) {
  ISuperObject j = o->GetJSon();
  return j ? ZQOptionJSonText(j, false) : std::string("<none>");
}

// Index 0 is the empty text for jqeNone, and the other 15 follow the enum order up to transfer.
TEST(EffectOptions, NameTableAndClasses) {
  EXPECT_EQ(IWZQJQEffects(),
            (std::vector<std::string>{"", "blind", "clip", "drop", "explode", "fade", "fold",
                                      "puff", "slide", "scale", "bounce", "highlight", "pulsate",
                                      "shake", "size", "transfer"}));
  // The JSON texts of the "effect" member are the same table.
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQEffect{}), IWZQJQEffects());
  // jqeNone maps to the base options class itself. Each other effect maps to its own subclass.
  EXPECT_EQ(ZQEffectOptionsClass(jqeNone).Name(), "TIWZQJQEffectOptions");
  EXPECT_EQ(ZQEffectOptionsClass(jqeHighlight).Name(), "TIWZQJQEffectOptionsHighlight");
  EXPECT_EQ(ZQEffectOptionsClass(jqeTransfer).Name(), "TIWZQJQEffectOptionsTransfer");
  // The loop runs from jqeBlind to jqeTransfer, so it covers every effect except jqeNone.
  for (int e = jqeBlind; e <= jqeTransfer; ++e)
    EXPECT_TRUE(ZQEffectOptionsClass(static_cast<TIWZQJQEffect>(e))
                    .InheritsFrom(TIWZQJQEffectOptions::StaticClass()));
  // ScaleFrom serves the scale options' "from" member and is not itself an effect options class.
  EXPECT_FALSE(TIWZQJQEffectOptionsScaleFrom::StaticClass().InheritsFrom(
      TIWZQJQEffectOptions::StaticClass()));
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQDirection{}), (TZQStringArray{"vertical", "horizontal"}));
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQMode{}), (TZQStringArray{"show", "hide"}));
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQOtherDirection{}), (TZQStringArray{"left", "right", "up", "down"}));
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQScaleDirection{}),
            (TZQStringArray{"both", "vertical", "horizontal"}));
  EXPECT_EQ(ZqEnumJSonTexts(TIWZQJQBounceMode{}), (TZQStringArray{"show", "hide", "effect"}));
}

// A fresh effects object has no effect, speed 500, Enable off, and base-class options with no
// members, so nothing is written.
TEST(EffectOptions, NewEffectsObject) {
  auto e = MakeEffects();
  EXPECT_EQ(e->GetEffect(), jqeNone);
  EXPECT_EQ(e->GetSpeed(), 500);
  EXPECT_FALSE(e->GetEnable());
  EXPECT_EQ(e->GetEffectOptions()->ClassType().Name(), "TIWZQJQEffectOptions");
  EXPECT_EQ(e->GetEffectOptions()->GetClassData()->MemberCount(), 0);
  EXPECT_EQ(Text(e.get()), "{}");
  e->SetEnable(true);
  EXPECT_EQ(Text(e.get()), "{}");  // Enable is never written
}

// Bounce's defaults are up, 20, effect and 5. With all of them untouched, the options literal is
// empty and the effects object writes only "effect".
TEST(EffectOptions, BounceDefaultsAndClassSwitch) {
  auto e = MakeEffects();
  e->SetEffect(jqeBounce);
  TIWZQJQEffectOptionsBounce* b = e->GetEffectOptionsBounce();
  EXPECT_EQ(b->GetDirection(), jqodUp);
  EXPECT_EQ(b->GetDistance(), 20);
  EXPECT_EQ(b->GetMode(), jqbmEffect);
  EXPECT_EQ(b->GetTimes(), 5);
  EXPECT_EQ(Text(b), "{}");
  EXPECT_EQ(Text(e.get()), "{effect:\"bounce\"}");
  b->SetTimes(3);
  // Once a bounce option differs from its default, an "options" sub-literal appears ahead of
  // "effect".
  EXPECT_EQ(Text(e.get()), "{options:{times:3},effect:\"bounce\"}");
  // The same effect again keeps the options.
  e->SetEffect(jqeBounce);
  EXPECT_EQ(e->GetEffectOptionsBounce()->GetTimes(), 3);
  // Another effect loses them, coming back gives the defaults.
  e->SetEffect(jqeShake);
  EXPECT_EQ(e->GetEffectOptions()->ClassType().Name(), "TIWZQJQEffectOptionsShake");
  EXPECT_EQ(e->GetEffectOptionsShake()->GetTimes(), 3);  // shake's own default
  e->SetEffect(jqeBounce);
  EXPECT_EQ(e->GetEffectOptionsBounce()->GetTimes(), 5);
  // The options class is returned as the static class object itself, so the check compares
  // addresses.
  EXPECT_EQ(&e->GetEffectOptionsClass(), &TIWZQJQEffectOptionsBounce::StaticClass());
}

// A typed getter for a class other than the current one throws EInvalidCast, naming both the
// actual and the requested class.
TEST(EffectOptions, TypedViewOfAnotherClassRaises) {
  auto e = MakeEffects();
  e->SetEffect(jqeShake);
  try {
    e->GetEffectOptionsBlind();
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidCast& x) {
    EXPECT_STREQ(
        x.what(),
        "Invalid class typecast: a TIWZQJQEffectOptionsShake is not a TIWZQJQEffectOptionsBlind");
  }
}

// Each SetEffect below swaps in a fresh options object of that effect's class, which is then read
// through the matching typed getter.
TEST(EffectOptions, EachEffectsOptions) {
  auto e = MakeEffects();
  e->SetEffect(jqeHighlight);
  EXPECT_EQ(e->GetEffectOptionsHighlight()->GetColor(), "#ffff99");
  EXPECT_EQ(e->GetEffectOptionsHighlight()->GetMode(), jqmShow);
  e->GetEffectOptionsHighlight()->SetColor("#ff0000");
  EXPECT_EQ(Text(e->GetEffectOptions()), "{color:\"#ff0000\"}");
  e->SetEffect(jqeBlind);
  EXPECT_EQ(e->GetEffectOptionsBlind()->GetMode(), jqmHide);
  e->GetEffectOptionsBlind()->SetDirection(jqdHorizontal);
  EXPECT_EQ(Text(e->GetEffectOptions()), "{direction:\"horizontal\"}");
  e->SetEffect(jqeExplode);
  EXPECT_EQ(e->GetEffectOptionsExplode()->GetPieces(), 9);
  e->SetEffect(jqeFold);
  EXPECT_EQ(e->GetEffectOptionsFold()->GetSize(), 15);
  e->SetEffect(jqePuff);
  EXPECT_EQ(e->GetEffectOptionsPuff()->GetPercent(), 150);
  e->SetEffect(jqeSlide);
  EXPECT_EQ(e->GetEffectOptionsSlide()->GetDirection(), jqodLeft);
  e->SetEffect(jqePulsate);
  EXPECT_EQ(e->GetEffectOptionsPulsate()->GetTimes(), 5);
  e->SetEffect(jqeFade);
  EXPECT_EQ(e->GetEffectOptionsFade()->GetClassData()->MemberCount(), 0);
  e->SetEffect(jqeScale);
  // Scale holds "from" and "origin" as sub-objects. The literal writes origin before from, and
  // from holds only the width that was set.
  e->GetEffectOptionsScale()->GetFrom()->SetWidth(40);
  e->GetEffectOptionsScale()->GetOrigin()->Add("top");
  e->GetEffectOptionsScale()->GetOrigin()->Add("left");
  EXPECT_EQ(Text(e->GetEffectOptions()), "{origin:[\"top\",\"left\"],from:{width:40}}");
  e->SetEffect(jqeSize);
  // To_ is written under the JSON name "to".
  e->GetEffectOptionsSize()->GetTo_()->SetHeight(7);
  EXPECT_EQ(Text(e->GetEffectOptions()), "{to:{height:7}}");
  e->SetEffect(jqeTransfer);
  // ClassName_ is written under the JSON name "className".
  e->GetEffectOptionsTransfer()->SetClassName_("ui-effects-transfer");
  EXPECT_EQ(Text(e->GetEffectOptions()), "{className:\"ui-effects-transfer\"}");
  e->SetEffect(jqeDrop);
  EXPECT_EQ(e->GetEffectOptionsDrop()->GetDirection(), jqodLeft);
  e->SetEffect(jqeClip);
  EXPECT_EQ(e->GetEffectOptionsClip()->GetDirection(), jqdVertical);
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// A setter recorded for an option object goes when the object goes: freed by
// its owner, or replaced by an effect class switch.
TEST(EffectOptions, RecordedSettersNeverOutliveTheirObject) {
  // A response list with no owner, which records members of option objects.
  Owned<TIWZQResponseList> list(Create<TIWZQResponseList>(nullptr));
  auto e = MakeEffects();
  e->SetEffect(jqeBounce);
  TIWZQJQEffectOptionsBounce* bounce = e->GetEffectOptionsBounce();
  // Records bounce's Times member and the effects object's Speed member, each keyed by its own
  // object.
  list->AddResponseMember(
      bounce, bounce->GetClassData()->Members().Items(TIWZQJQEffectOptionsBounce::kTimes));
  list->AddResponseMember(e.get(), e->GetClassData()->Members().Items(TIWZQJQEffects::kSpeed));
  ASSERT_NE(list->GetItemByJSonObj(bounce), nullptr);
  e->SetEffect(jqeShake);  // frees the bounce options
  // Only the freed bounce entry is removed. The effects object's entry stays.
  EXPECT_EQ(list->GetItemByJSonObj(bounce), nullptr);
  EXPECT_NE(list->GetItemByJSonObj(e.get()), nullptr);
  const TObject* gone = e.get();
  // Freeing the effects object drops its entry, and the list is then empty. `gone` is only
  // compared as an address afterwards.
  e.reset();
  EXPECT_EQ(list->GetItemByJSonObj(gone), nullptr);
  EXPECT_EQ(list->Count(), 0);
}

}  // namespace
}  // namespace zq
