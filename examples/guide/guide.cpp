// guide: the application of docs/guide.md: an order form (a name, a
// quantity, a colour, a button), a chart of the orders taken and an upload
// of a receipt, laid out as a flow; every handler gets a typed event.
//   guide [--port N] [--webroot DIR] [--config FILE]   (guide --help)
#include <string>
#include <vector>

#include "components/chart/chart.h"
#include "components/upload/upload.h"
#include "controls/inputs.h"
#include "events/hostevents.h"
#include "foundation/format.h"
#include "framework/runner.h"
#include "host/controls.h"

using namespace zq;

class TGuideForm : public TIWAppForm {
  ZQ_CLASS(TGuideForm, TIWAppForm)
 public:
  using TIWAppForm::TIWAppForm;
  void AfterConstruction() override {
    TIWAppForm::AfterConstruction();
    SetName("GuideForm");
    Title = "Guide";
    Flow.Kind = TZQFlowLayout::TKind::Column;  // the parts one below the other
    Flow.Gap = 16;
    Flow.Padding = 16;

    // 1. The form: a row of inputs that stacks below 560 px.
    auto* form = Place<TIWRegion>("RowOrder", this);
    form->Flow.Kind = TZQFlowLayout::TKind::Row;
    form->Flow.StackBelow = 560;
    form->Flow.AlignItems = "end";
    name_ = Place<TIWZQEdit>("EdName", form);
    name_->Caption = "Name";
    name_->MaxLength = 40;
    quantity_ = Place<TIWZQNumberInput>("EdQuantity", form);
    quantity_->Caption = "Quantity";
    quantity_->IntegerOnly = true;
    quantity_->Min = 1;
    quantity_->Max = 99;
    colour_ = Place<TIWZQSelect>("SelColour", form);
    colour_->Caption = "Colour";
    colour_->Items = {"Red", "Green", "Blue"};
    colour_->SetItemIndex(0);
    // A typed change: the old and the new value, already parsed.
    colour_->OnChange([this](const TIWZQSelect::TChangeEvent& e) {
      answer_->SetCaption("Colour: " + ColourName(e.Value));
    });
    auto* order = Place<TIWButton>("BtnOrder", form);
    order->SetCaption("Order");
    // A typed click: the modifier keys and the pointer position, as values.
    ZQSetOnAsyncClick(order, [this](const TClickEvent& e) { TakeOrder(e.ShiftKey); });
    answer_ = Place<TIWLabel>("LblAnswer", this);
    answer_->SetCaption("Fill in the form (shift-click orders twice)");

    // 2. A chart of the orders taken; a click on a bar names it.
    chart_ = Place<TIWZQJQPlot>("ChartOrders", this);
    chart_->SetBounds(0, 0, 480, 240);
    chart_->GetJQPlotOptions()->GetTitle()->SetText("Orders by colour");
    chart_->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprBarRenderer);
    ShowOrders();
    chart_->OnDataClick([this](const TChartClickEvent& e) {
      answer_->SetCaption(Format("%s: %g ordered", ColourName({e.PointIndex}), e.Value));
    });

    // 3. An upload of a receipt; the server's own record gives the size.
    auto* upload = Place<TIWZQJQFileUpload>("UpReceipt", this);
    upload->SetBounds(0, 0, 200, 28);
    upload->GetJQFileUploadOptions()->GetAllowedExtensions()->Add("pdf");
    upload->GetJQFileUploadOptions()->GetAllowedExtensions()->Add("png");
    auto* received = Place<TIWLabel>("LblReceipt", this);
    received->SetCaption("No receipt yet");
    upload->OnUploadComplete([received](const TUploadCompleteEvent& e) {
      if (e.Success)
        received->SetCaption(Format("%s received (%u bytes)", e.FileName, e.Size));
      else
        received->SetCaption(e.FileName + " refused: " + e.Reason);
    });
  }

 private:
  template <class T>
  T* Place(const char* AName, TIWBaseControl* AParent) {
    auto* c = Create<T>(this);
    c->SetName(AName);
    c->SetParent(AParent);
    return c;
  }
  std::string ColourName(const std::vector<int>& ASelected) const {
    const int i = ASelected.empty() ? -1 : ASelected.front();
    return i >= 0 && i < static_cast<int>(colour_->Items.size()) ? colour_->Items[i] : "none";
  }
  void TakeOrder(bool ATwice) {
    // The inputs hold parsed values: a text in the quantity leaves it empty
    // and the input invalid, never a wrong number.
    if (name_->GetText().empty() || !quantity_->GetValue()) {
      answer_->SetCaption("A name and a quantity from 1 to 99, please");
      return;
    }
    const int colour = colour_->GetItemIndex();
    if (colour < 0) return;
    orders_[colour] += static_cast<int>(*quantity_->GetValue()) * (ATwice ? 2 : 1);
    answer_->SetCaption("Thank you, " + name_->GetText());
    ShowOrders();
  }
  void ShowOrders() {
    chart_->SetJQPlotData(Format("[[%d,%d,%d]]", orders_[0], orders_[1], orders_[2]));
  }
  TIWZQEdit* name_ = nullptr;
  TIWZQNumberInput* quantity_ = nullptr;
  TIWZQSelect* colour_ = nullptr;
  TIWLabel* answer_ = nullptr;
  TIWZQJQPlot* chart_ = nullptr;
  int orders_[3] = {0, 0, 0};
};
ZQ_IMPLEMENT_CLASS(TGuideForm) {}

int main(int argc, char** argv) {
  TZQRunOptions options;
  options.AppName = "guide";
  return ZQRun(argc, argv, options, [](TIWApplication& app) { return Create<TGuideForm>(&app); });
}
