// The interaction and effect option classes are written in the one row form:
// each is in the row census, with its row count and its members' properties.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "jqueryui/effect.h"
#include "jqueryui/interaction.h"

namespace zq {
namespace {

TEST(JQueryUIRows, EveryOptionClassIsInTheRowCensus) {
  std::map<std::string, int> rows;
  for (const TZQOptionClassEntry& e : ZQRegisteredOptionClasses()) rows[e.Class().Name()] = e.RowsEnd;
  const std::map<std::string, int> want{
      {"TIWZQJQCursorAt", 4},           {"TIWZQJQDragOptions", 33},
      {"TIWZQJQDropOptions", 14},       {"TIWZQJQResizeOptions", 23},
      {"TIWZQJQPositionOptions", 7},    {"TIWZQJQSortableOptions", 38},
      {"TIWZQJQEffectOptionsScaleFrom", 2}, {"TIWZQJQEffectOptionsBlind", 2},
      {"TIWZQJQEffectOptionsFade", 0},  {"TIWZQJQEffectOptionsScale", 5},
      {"TIWZQJQEffectOptionsSize", 4},  {"TIWZQJQEffectOptionsTransfer", 2},
      {"TIWZQJQEffects", 4}};
  for (const auto& [name, count] : want) {
    ASSERT_EQ(rows.count(name), 1u) << name << " is not in the row census";
    EXPECT_EQ(rows[name], count) << name;
  }
  EXPECT_NO_THROW(ZQCheckOptionClasses());
}

TEST(JQueryUIRows, ClassOwnSettersStillServeTheProperties) {
  // Drag "Disabled", position "Enable" and effects "Effect" go through the
  // class's own setter when set by property name, as before.
  Owned<TIWZQJSon> pos(TIWZQJSon::CreateSingle<TIWZQJQPositionOptions>(nullptr, ""));
  auto* p = static_cast<TIWZQJQPositionOptions*>(pos.get());
  const PropInfo* enable = p->ClassType().FindProperty("Enable");
  ASSERT_NE(enable, nullptr);
  SetOrdProp(p, *enable, 1);
  EXPECT_TRUE(p->GetEnable());
  EXPECT_EQ(ZQOptionJSonText(p->GetJSon(), false).find("enable"), std::string::npos);

  Owned<TIWZQJSon> fx(TIWZQJSon::CreateSingle<TIWZQJQEffects>(nullptr, ""));
  auto* e = static_cast<TIWZQJQEffects*>(fx.get());
  const PropInfo* effect = e->ClassType().FindProperty("Effect");
  ASSERT_NE(effect, nullptr);
  SetOrdProp(e, *effect, jqeBounce);
  EXPECT_EQ(e->GetEffect(), jqeBounce);
  // The setter switched the options sub-object to the bounce class.
  EXPECT_NE(e->GetEffectOptionsBounce(), nullptr);
  EXPECT_TRUE(effect->IsStored(e));
  e->SetEffect(jqeNone);
  EXPECT_FALSE(effect->IsStored(e));
}

}  // namespace
}  // namespace zq
