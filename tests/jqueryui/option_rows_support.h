// Test helpers for option classes: a fresh option object, its literal, and
// its member table read from the class data and the property table together.
#pragma once

#include <string>
#include <vector>

#include "foundation/properties.h"
#include "options/jsonmember.h"
#include "options/jsonobj.h"

namespace zq {

template <class T>
inline Owned<T> Make() {
  return Owned<T>(TIWZQJSon::CreateSingle<T>(nullptr, ""));
}

inline std::string Text(TIWZQJSon* o) {
  ISuperObject j = o->GetJSon();
  return j ? ZQOptionJSonText(j, false) : std::string("<none>");
}

// "property=json:kind" for every member, in index order, read from the class
// data and the property table together.
inline std::vector<std::string> Rows(TIWZQJSon* o) {
  std::vector<std::string> rows;
  TZQJSonClassData* cd = o->GetClassData();
  for (int i = 0; i < cd->MemberCount(); ++i) {
    TZQJSonMember* m = cd->Members().Items(i);
    const PropInfo* p = cd->PropOfMember(i);
    std::string kind = ZQJSonMemberTypeName(m->MType());
    rows.push_back((p ? p->Name : std::string("?")) + "=" + m->Name() + ":" + kind.substr(2) +
                   (m->GenerateJSon() ? "" : " nojson") + (m->HasFixedScript() ? " fixed" : ""));
  }
  return rows;
}

}  // namespace zq
