// The row census, linked into every test program above the options layer:
// each option class the program links is created and checked against its
// rows (a member at each row's index, as many members as rows), every member
// has its property of the class's own table, and its literal can be written.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "events/func.h"
#include "foundation/properties.h"
#include "options/jsonobj.h"

namespace zq {
namespace {

TEST(OptionRowCensus, EveryOptionClassOfThisProgramBuildsFromItsRows) {
  ZQRegisterEventFunctions();
  const std::vector<TZQOptionClassEntry> classes = ZQRegisteredOptionClasses();
  std::set<std::string> names;
  for (const TZQOptionClassEntry& e : classes) {
    const ClassInfo& cls = e.Class();
    SCOPED_TRACE(cls.Name());
    EXPECT_TRUE(names.insert(cls.Name()).second) << "registered twice";
    Owned<TIWZQJSon> obj(TIWZQJSon::CreateSingle(cls, nullptr, ""));
    TZQJSonClassData* cd = obj->GetClassData();
    ASSERT_EQ(cd->MemberCount(), e.RowsEnd);
    for (int i = 0; i < cd->MemberCount(); ++i) {
      const PropInfo* p = cd->PropOfMember(i);
      ASSERT_NE(p, nullptr) << cd->Members().GetItem(i)->Name();
      EXPECT_EQ(obj->GetPropIndexByName(p->Name), i) << p->Name;
    }
    // Its literal can be written.
    EXPECT_NE(obj->GetJSon(), nullptr);
  }
  EXPECT_EQ(ZQCheckOptionClasses(), static_cast<int>(classes.size()));
}

}  // namespace
}  // namespace zq
