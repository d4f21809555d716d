// The base of the option classes of this folder. The classes themselves are
// written in the one row form of options/optionrows.h.
#pragma once

#include "events/func.h"
#include "options/jsonlist.h"
#include "options/jsonobj.h"
#include "options/optionrows.h"

namespace zq {

// Freeing one drops the setters recorded for it during a callback. (The
// freed-object hook that does the same for every option object is installed
// by the library start-up.)
class TIWZQJQOptionSet : public TIWZQJSon {
  ZQ_CLASS(TIWZQJQOptionSet, TIWZQJSon)
  explicit TIWZQJQOptionSet(TCollection* Collection = nullptr);
  void BeforeDestruction() override;
};

}  // namespace zq
