// The row census of one option class, shared by the test programs' censuses.
#pragma once

#include "options/jsonobj.h"

namespace zq::test {

// Creates the class's object and checks it against its rows: as many members
// as rows, each member with its property of the class's own table. Returns
// the object (owned by the caller) for further checks.
Owned<TIWZQJSon> CheckOptionClassRows(const TZQOptionClassEntry& AEntry);

}  // namespace zq::test
