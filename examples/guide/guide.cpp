// guide: the application of docs/guide.md: a greeting row, two charts side by
// side (one below the other on a phone) and an upload, laid out as a flow.
//   guide [--port N] [--webroot DIR] [--config FILE]   (guide --help)
#include <string>

#include "components/chart/chart.h"
#include "components/upload/upload.h"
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

    // 1. A row that stacks below 480 px: an edit, a button, an answer.
    auto* row = Place<TIWRegion>("RowGreet", this);
    row->Flow.Kind = TZQFlowLayout::TKind::Row;
    row->Flow.StackBelow = 480;
    row->Flow.AlignItems = "center";
    auto* name = Place<TIWEdit>("EdName", row);
    auto* greet = Place<TIWButton>("BtnGreet", row);
    greet->SetCaption("Greet");
    auto* answer = Place<TIWLabel>("LblGreet", row);
    greet->OnAsyncClick = TNotifyEvent(this, [name, answer](TObject*) {
      answer->SetCaption("Hello, " + (name->GetText().empty() ? "stranger" : name->GetText()));
    });

    // 2. Two charts in a grid of two columns, one column on a phone.
    auto* charts = Place<TIWRegion>("GridCharts", this);
    charts->Flow.Kind = TZQFlowLayout::TKind::Grid;
    charts->Flow.Columns = 2;
    charts->Flow.StackBelow = 700;
    AddChart(charts, "ChartSales", "Sales", "[[[1,3],[2,5],[3,4],[4,8]]]");
    AddChart(charts, "ChartVisits", "Visits", "[[[1,9],[2,6],[3,7],[4,5]]]");

    // 3. An upload: every finished file counts on the server.
    auto* upload = Place<TIWZQJQFileUpload>("UpFiles", this);
    upload->SetBounds(0, 0, 200, 28);
    auto* received = Place<TIWLabel>("LblFiles", this);
    received->SetCaption("No file yet");
    upload->GetJQFileUploadOptions()->GetOnComplete()->SetOnEvent(
        TIWZQEvent(upload, [this, received](TObject*, TStringList*) {
          received->SetCaption(Format("%d file(s) received", ++files_));
        }));
  }

 private:
  template <class T>
  T* Place(const char* AName, TIWBaseControl* AParent) {
    auto* c = Create<T>(this);
    c->SetName(AName);
    c->SetParent(AParent);
    return c;
  }
  void AddChart(TIWBaseControl* AParent, const char* AName, const char* ATitle,
                const char* AData) {
    auto* chart = Place<TIWZQJQPlot>(AName, AParent);
    chart->SetBounds(0, 0, 420, 240);
    chart->SetJQPlotData(AData);
    chart->GetJQPlotOptions()->GetTitle()->SetText(ATitle);
  }
  int files_ = 0;
};
ZQ_IMPLEMENT_CLASS(TGuideForm) {}

int main(int argc, char** argv) {
  TZQRunOptions options;
  options.AppName = "guide";
  return ZQRun(argc, argv, options, [](TIWApplication& app) { return Create<TGuideForm>(&app); });
}
