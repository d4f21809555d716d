// The row census, linked into every test program above the options layer:
// each option class the program links is created and checked against its
// rows (a member at each row's index, as many members as rows), every member
// has its property of the class's own table, and its literal can be written.
#include "support/option_census.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "events/func.h"
#include "foundation/properties.h"

namespace zq {
namespace test {

Owned<TIWZQJSon> CheckOptionClassRows(const TZQOptionClassEntry& AEntry) {
  Owned<TIWZQJSon> obj(TIWZQJSon::CreateSingle(AEntry.Class(), nullptr, ""));
  TZQJSonClassData* cd = obj->GetClassData();
  EXPECT_EQ(cd->MemberCount(), AEntry.RowsEnd);
  for (int i = 0; i < cd->MemberCount(); ++i) {
    const PropInfo* p = cd->PropOfMember(i);
    EXPECT_NE(p, nullptr) << cd->Members().GetItem(i)->Name();
    if (p) {
      EXPECT_EQ(obj->GetPropIndexByName(p->Name), i) << p->Name;
    }
  }
  return obj;
}

}  // namespace test

namespace {

TEST(OptionRowCensus, EveryOptionClassOfThisProgramBuildsFromItsRows) {
  ZQRegisterEventFunctions();
  const std::vector<TZQOptionClassEntry> classes = ZQRegisteredOptionClasses();
  std::set<std::string> names;
  for (const TZQOptionClassEntry& e : classes) {
    SCOPED_TRACE(e.Class().Name());
    EXPECT_TRUE(names.insert(e.Class().Name()).second) << "registered twice";
    Owned<TIWZQJSon> obj = test::CheckOptionClassRows(e);
    EXPECT_NE(obj->GetJSon(), nullptr);
  }
  EXPECT_EQ(ZQCheckOptionClasses(), static_cast<int>(classes.size()));
}

}  // namespace
}  // namespace zq
