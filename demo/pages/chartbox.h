// The chart pages' regions laid out as a flow (host/flow.h).
#pragma once

#include "demoform.h"

namespace zqdemo {

// A region of the form, inside AParent, that lays its children out as AKind
// with AGap pixels between them; AWidth is its preferred width (never wider
// than its container), AHeight its least height.
inline zq::TIWRegion* ChartFlowBox(TDemoForm& AForm, const char* AName, zq::TIWBaseControl* AParent,
                                   zq::TZQFlowLayout::TKind AKind, int AGap, int AWidth,
                                   int AHeight) {
  auto* r = zq::Create<zq::TIWRegion>(&AForm);
  r->SetName(AName);
  r->SetParent(AParent);
  r->SetBounds(16, 0, AWidth, AHeight);
  r->Flow.Kind = AKind;
  r->Flow.Gap = AGap;
  return r;
}

}  // namespace zqdemo
