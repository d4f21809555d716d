// Controls made for a flowing container (host/flow.h): each is named, put in
// its parent and takes no position of its own, so a page built from them
// needs no pixel bounds.
//
//   auto* bar = ZQFlowRow(form, "BarSave", column);
//   ZQFlowButton(form, "BtnSave", "Save", bar, 120, [this] { Save(); });
//   status_ = ZQFlowLabel(form, "LblSaved", "Nothing saved yet", bar);
#pragma once

#include <functional>
#include <string>

namespace zq {

class TComponent;
class TIWBaseControl;
class TIWButton;
class TIWLabel;
class TIWRegion;

// A row of controls that wraps (CSS flex), its children centred vertically.
TIWRegion* ZQFlowRow(TComponent* AOwner, const std::string& AName, TIWBaseControl* AParent);

// A label as high as its text; AWidth > 0 gives it a preferred width.
TIWLabel* ZQFlowLabel(TComponent* AOwner, const std::string& AName, const std::string& ACaption,
                      TIWBaseControl* AParent, int AWidth = 0);

// A button of that width whose click runs AOnClick during an ajax callback.
TIWButton* ZQFlowButton(TComponent* AOwner, const std::string& AName, const std::string& ACaption,
                        TIWBaseControl* AParent, int AWidth, std::function<void()> AOnClick);

}  // namespace zq
