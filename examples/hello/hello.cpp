// hello: one form with a button, whose ajax clicks change a label, and a chart.
//   hello [--port N] [--address A] [--webroot DIR] [--config FILE]   (hello --help)
#include "components/chart/chart.h"
#include "foundation/format.h"
#include "framework/runner.h"
#include "host/controls.h"

using namespace zq;

class THelloForm : public TIWAppForm {
  ZQ_CLASS(THelloForm, TIWAppForm)
 public:
  using TIWAppForm::TIWAppForm;
  void AfterConstruction() override {
    TIWAppForm::AfterConstruction();
    SetName("HelloForm");
    Title = "Hello, zqjq";
    auto* button = Create<TIWButton>(this);
    button->SetName("BtnHello");
    button->SetParent(this);
    button->SetCaption("Say hello");
    button->SetBounds(16, 16, 120, 28);
    auto* label = Create<TIWLabel>(this);
    label->SetName("LblHello");
    label->SetParent(this);
    label->SetCaption("Not clicked yet");
    label->SetBounds(152, 20, 220, 24);
    button->OnAsyncClick = TNotifyEvent(this, [this, label](TObject*) {
      label->SetCaption(Format("Hello #%d from the server", ++clicks_));
    });
    auto* chart = Create<TIWZQJQPlot>(this);  // drawn by jqPlot in the browser
    chart->SetName("ChartHello");
    chart->SetParent(this);
    chart->SetBounds(16, 60, 340, 240);
    chart->SetJQPlotData("[[[1,4],[2,7],[3,2],[4,9]]]");
    chart->GetJQPlotOptions()->GetTitle()->SetText("Orders by quarter");
    chart->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  }

 private:
  int clicks_ = 0;
};
ZQ_IMPLEMENT_CLASS(THelloForm) {}

int main(int argc, char** argv) {
  return ZQRun(argc, argv, {.AppName = "hello", .WebRoot = HELLO_WEBROOT},
               [](TIWApplication& app) { return Create<THelloForm>(&app); });
}
