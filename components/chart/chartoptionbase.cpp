/*
 * Implements the shared chart option pieces: the search up the owner chain for a chart, the value
 * function that falls back to a fixed script, the base class that knows its chart, and the
 * registration of the arrays of arrays.
 */
#include "components/chart/chartoptionbase.h"

#include "components/chart/chartoptionhelpers.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"

namespace zq {

using namespace chartopt;

// ---------------------------------------------------------------- shared pieces

TIWZQJQCustomPlot* ZQFindOwningPlot(const TPersistent* AObject) {
  // The search starts at the object itself, and null ends the chain.
  for (const TPersistent* p = AObject; p; p = p->GetOwner())
    if (auto* plot = dynamic_cast<TIWZQJQCustomPlot*>(const_cast<TPersistent*>(p))) return plot;
  return nullptr;
}

ZQ_IMPLEMENT_CLASS(TIWZQJQPlotValueFunc) {
  c.Factory<TPersistent, TIWZQJSon*, std::string, TZQJSonFuncMember*>();
}

std::string TIWZQJQPlotValueFunc::GetScript(bool AForExecute) {
  std::string base = GetBaseScript(AForExecute);
  // An own script wins. Without an adapter, the empty base is returned.
  if (!base.empty() || !Adapter()) return base;
  bool atStart = false;
  return Adapter()->GetFixedScript(this, atStart);
}

ZQ_IMPLEMENT_CLASS(TIWZQJQPlotBaseClass) {}

TIWZQJQCustomPlot* TIWZQJQPlotBaseClass::GetJQPlot() {
  TIWZQJQCustomPlot* plot = ZQFindOwningPlot(this);
  if (!plot) throw EInvalidCast("Invalid class typecast");
  return plot;
}

ZQ_IMPLEMENT_CLASS(TIWZQJQPlotPluginBase) {}

// ---------------------------------------------------------------- arrays of arrays

ZQ_IMPLEMENT_OPTIONS(TIWZQJSonSimpleArrArray) {}
TIWZQJSonSimpleArrArrays::TIWZQJSonSimpleArrArrays()
    : TIWZQJSonList(TIWZQJSonSimpleArrArray::StaticClass(), 0) {}
ZQ_IMPLEMENT_CLASS(TIWZQJSonSimpleArrArrays) {}

}  // namespace zq
