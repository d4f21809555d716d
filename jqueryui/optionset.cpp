/*
 * Registers the option-set base class and, when one is destroyed, drops the setters recorded for
 * it before the inherited teardown runs.
 */
#include "jqueryui/optionset.h"

#include "events/response.h"
#include "foundation/properties.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWZQJQOptionSet) {}

TIWZQJQOptionSet::TIWZQJQOptionSet(TCollection* Collection) : TIWZQJSon(Collection) {}

void TIWZQJQOptionSet::BeforeDestruction() {
  ZQResponseObjectFreed(this);
  TIWZQJSon::BeforeDestruction();
}

}  // namespace zq
