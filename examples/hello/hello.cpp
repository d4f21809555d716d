// hello: a form with a button whose ajax clicks change a label, and a chart,
// laid out as a flow that fits a phone and a desktop alike.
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
    Flow.Kind = TZQFlowLayout::TKind::Column;  // one below the other, no pixel positions
    Flow.Padding = 16;
    Flow.AlignItems = "flex-start";
    auto* button = Create<TIWButton>(this);
    button->SetName("BtnHello");
    button->SetParent(this);
    button->SetCaption("Say hello");
    auto* label = Create<TIWLabel>(this);
    label->SetName("LblHello");
    label->SetParent(this);
    label->SetCaption("Not clicked yet");
    button->OnAsyncClick = TNotifyEvent(this, [this, label](TObject*) {
      label->SetCaption(Format("Hello #%d from the server", ++clicks_));
    });
    auto* chart = Create<TIWZQJQPlot>(this);  // drawn by jqPlot in the browser
    chart->SetName("ChartHello");
    chart->SetParent(this);
    chart->SetBounds(0, 0, 340, 240);  // in the flow: its size, never wider than the page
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
  TZQRunOptions options;  // the defaults; the command line and ZQ_* override them
  options.AppName = "hello";
  options.WebRoot = HELLO_WEBROOT;
  return ZQRun(argc, argv, options, [](TIWApplication& app) { return Create<THelloForm>(&app); });
}
