/*
 * Creates controls for a flow layout. Each builder makes a control owned by AOwner, names it and
 * puts it in AParent. It then sets only what the flow needs: a centred row, an optional label
 * width, or a button's width and fixed height.
 */
#include "host/flowcontrols.h"

#include <utility>

#include "host/controls.h"

namespace zq {

TIWRegion* ZQFlowRow(TComponent* AOwner, const std::string& AName, TIWBaseControl* AParent) {
  auto* r = Create<TIWRegion>(AOwner);
  r->SetName(AName);
  r->SetParent(AParent);
  r->Flow.Kind = TZQFlowLayout::TKind::Row;
  r->Flow.AlignItems = "center";
  return r;
}

TIWLabel* ZQFlowLabel(TComponent* AOwner, const std::string& AName, const std::string& ACaption,
                      TIWBaseControl* AParent, int AWidth) {
  auto* l = Create<TIWLabel>(AOwner);
  l->SetName(AName);
  l->SetParent(AParent);
  l->SetCaption(ACaption);
  // A width of zero or less sets no bounds at all.
  if (AWidth > 0) l->SetBounds(0, 0, AWidth, 0);
  return l;
}

TIWButton* ZQFlowButton(TComponent* AOwner, const std::string& AName, const std::string& ACaption,
                        TIWBaseControl* AParent, int AWidth, std::function<void()> AOnClick) {
  auto* b = Create<TIWButton>(AOwner);
  b->SetName(AName);
  b->SetParent(AParent);
  b->SetCaption(ACaption);
  b->SetBounds(0, 0, AWidth, 28);
  // The callback is moved into the handler, which ignores its TObject argument.
  b->OnAsyncClick = TNotifyEvent(b, [f = std::move(AOnClick)](TObject*) { f(); });
  return b;
}

}  // namespace zq
