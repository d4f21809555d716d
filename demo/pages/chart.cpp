// Charts: line, bar and remote-data charts drawn by jqPlot and driven from the server.
// - a line chart of three series with a title, a legend, the quarters on a
//   category axis and a y axis from 0 to 12, whose point clicks reach a server handler that shows the
//   series index, point index and value; a button replots it from the server;
// - a bar chart (on a category axis: the library's default for bars);
// - the charts flow (host/flow.h) and follow their container's width;
// - a chart fed by remote data (the GetData URL of the action map, written
//   point by point by a streamed handler); a button changes the data on the
//   server and the chart fetches it again, another makes it 200,000 points;
// - "Copy to image" copies the line chart into an image control.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "components/chart/chart.h"
#include "components/image/image.h"
#include "chartbox.h"
#include "demoform.h"
#include "events/browserparams.h"
#include "foundation/format.h"
#include "foundation/stringlist.h"
#include "host/application.h"

namespace zqdemo {

using namespace zq;

namespace {

class TChartPage : public TDemoPage {
 public:
  int Build(TDemoForm& AForm, int ATop) override {
    form_ = &AForm;
    Label("LblChartTitle", "Charts", 16, ATop, 300);
    // The charts flow: side by side on a desktop, one below the other on a
    // phone, each as wide as it may be (the chart draws again at its width).
    TIWRegion* page = ChartFlowBox(AForm, "ChartBox", form_, TZQFlowLayout::TKind::Row, 16, 900, 700);
    page->Top = ATop + 32;

    // Line chart: three series, title, legend; the quarters on a category
    // axis, the y axis from 0 to 12.
    TIWRegion* lineBox =
        ChartFlowBox(AForm, "ChartLineBox", page, TZQFlowLayout::TKind::Column, 8, 420, 380);
    line_ = Chart("ChartLine", lineBox, 420, 300);
    line_->SetJQPlotData(
        "[[[1,2],[2,5],[3,3],[4,8]],[[1,6],[2,4],[3,7],[4,5]],[[1,9],[2,8],[3,10],[4,11]]]");
    TIWZQJQPlotOptions* o = line_->GetJQPlotOptions();
    o->GetTitle()->SetText("Sales by quarter");
    o->GetLegend()->SetShow(true);
    o->GetLegend()->SetLocation(TIWZQJQPlotOptionsOrientation::jqpooNW);
    for (const char* name : {"North", "South", "West"}) o->GetSeries()->Add()->SetLabel_(name);
    TIWZQJQPlotOptionsAxesItem* x = o->GetAxes()->Add();
    x->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
    x->GetOptions()->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
    Axis(o, TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis, 0, 12);
    line_->OnDataClick([this](const TChartClickEvent& e) {
      clicked_->SetCaption(
          Format("series %d, point %d, value %g", e.SeriesIndex, e.PointIndex, e.Value));
    });
    clicked_ = Label("LblChartClick", "no point clicked", 0, 0, 420);
    clicked_->SetParent(lineBox);
    TIWRegion* lineButtons =
        ChartFlowBox(AForm, "ChartLineButtons", lineBox, TZQFlowLayout::TKind::Row, 8, 420, 30);
    Button("BtnChartReplot", "Replot from server", lineButtons, 160, [this] {
      line_->Replot(
          SO("{axes:{yaxis:{min:0,max:24}},seriesColors:[\"#d62728\",\"#2ca02c\",\"#1f77b4\"]}"));
    });
    Button("BtnChartImage", "Copy to image", lineButtons, 130,
           [this] { line_->ChartToImage(image_); });

    // Bar chart: the library puts bars on a category axis.
    auto* bar = Chart("ChartBar", page, 320, 300);
    bar->SetJQPlotData("[[[1,4],[2,7],[3,2],[4,9]]]");
    bar->GetJQPlotOptions()->GetTitle()->SetText("Orders");
    bar->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprBarRenderer);
    Axis(bar->GetJQPlotOptions(), TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis, 0, 10);

    // Remote data: fetched from the GetData URL when the chart is drawn.
    TIWRegion* remoteBox =
        ChartFlowBox(AForm, "ChartRemoteBox", page, TZQFlowLayout::TKind::Column, 8, 420, 300);
    remote_ = Chart("ChartRemote", remoteBox, 420, 260);
    remote_->GetJQPlotOptions()->GetTitle()->SetText("Remote data");
    Axis(remote_->GetJQPlotOptions(), TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis, 0, 40);
    // The series is written point by point into the reply (no JSON tree):
    // the point writer runs after the handler has returned, so it holds its
    // own copy of the values.
    remote_->SetOnGetJQPlotDataStream(
        TIWZQJQPlotGetDataStreamEvent(remote_, [this](TObject*, TZQChartDataStream& AData) {
          if (large_) {
            // 200,000 points: x from 1, y = (i mod 4000) / 100.
            AData.AddSeries(kLargePoints, [](std::size_t i, TZQChartDataWriter& w) {
              w.BeginArray();
              w.Integer(static_cast<long long>(i + 1));
              w.Number(static_cast<double>(i % 4000) / 100.0);
              w.EndArray();
            });
            return;
          }
          AData.AddSeries(values_.size(),
                          [values = values_, scale = scale_](std::size_t i, TZQChartDataWriter& w) {
                            w.BeginArray();
                            w.Integer(static_cast<long long>(i + 1));
                            w.Number(values[i] * scale);
                            w.EndArray();
                          });
        }));
    TIWRegion* remoteButtons =
        ChartFlowBox(AForm, "ChartRemoteButtons", remoteBox, TZQFlowLayout::TKind::Row, 8, 420, 30);
    Button("BtnChartData", "Change data on the server", remoteButtons, 220, [this] {
      scale_ = scale_ == 1.0 ? 3.0 : 1.0;
      large_ = false;
      FetchRemote();
    });
    Button("BtnChartLarge", "Load 200,000 points", remoteButtons, 190, [this] {
      large_ = true;
      FetchRemote();
    });

    // The image the line chart is copied into.
    image_ = Create<TIWZQJQImage>(form_);
    image_->SetName("ChartImage");
    image_->SetParent(page);
    image_->SetBounds(0, 0, 420, 300);
    return 32 + 720;
  }

 private:
  static constexpr std::size_t kLargePoints = 200000;

  // A replot with data and the fetch function asks the server again (jqPlot
  // runs the data renderer only when data is given).
  void FetchRemote() {
    ISuperObject opts = SO();
    opts->PutO("data", TSuperObject::Create(stArray));
    opts->PutO(
        "dataRenderer",
        TSuperObject::Create(remote_->GetJQPlotOptions()->GetRemoteDataRendererScript(), true));
    opts->PutB("resetAxes", true);
    remote_->Replot(opts);
  }
  TIWZQJQPlot* Chart(const char* AName, TIWBaseControl* AParent, int AWidth, int AHeight) {
    auto* c = Create<TIWZQJQPlot>(form_);
    c->SetName(AName);
    c->SetParent(AParent);
    c->SetBounds(0, 0, AWidth, AHeight);
    return c;
  }
  static void Axis(TIWZQJQPlotOptions* AOptions, TIWZQJQPlotOptionsXYAxes AAxis, int AMin,
                   int AMax) {
    TIWZQJQPlotOptionsAxesItem* item = AOptions->GetAxes()->Add();
    item->SetAxisType(AAxis);
    item->GetOptions()->SetMin(Variant(AMin));
    item->GetOptions()->SetMax(Variant(AMax));
  }
  TIWLabel* Label(const char* AName, const std::string& ACaption, int ALeft, int ATop, int AWidth) {
    return DemoLabel(*form_, AName, ACaption, ALeft, ATop, AWidth);
  }
  void Button(const char* AName, const char* ACaption, TIWBaseControl* AParent, int AWidth,
              std::function<void()> AOnClick) {
    DemoButton(*form_, AName, ACaption, 0, 0, AWidth, std::move(AOnClick))->SetParent(AParent);
  }

  TDemoForm* form_ = nullptr;
  TIWZQJQPlot* line_ = nullptr;
  TIWZQJQPlot* remote_ = nullptr;
  TIWZQJQImage* image_ = nullptr;
  TIWLabel* clicked_ = nullptr;
  std::vector<double> values_{5, 9, 4, 11, 7};
  double scale_ = 1.0;
  bool large_ = false;
};

}  // namespace

ZQDEMO_PAGE(TChartPage, "chart", 50);

}  // namespace zqdemo
