// Hostile text: one text, markup and script look-alikes included, shown by
// every component as the literal text, wherever it lands. Documented in
// docs/components/escaping.md.
// - a chart drawn with HTML texts: the title, the axis label, the categories
//   of the data (the x axis ticks), the legend, the point labels and the
//   highlighter's tooltip;
// - a chart drawn on canvas: the axis label and the ticks;
// - a pie chart whose legend and slice labels show the slice names of its data,
//   and a meter gauge with the text as its label;
// - a context-menu caption, a tour step, a lock message and the upload
//   control's texts.
// The text is "text" of the page's address when given (/demo/escaping?text=...),
// so a browser test can send any text through; otherwise a hostile default.
#include <string>

#include "components/chart/chart.h"
#include "components/contextmenu/contextmenu.h"
#include "components/intro/intro.h"
#include "components/lockindicator/lockindicator.h"
#include "components/upload/upload.h"
#include "demoform.h"
#include "events/func.h"
#include "foundation/superobject.h"
#include "framework/jqcontainer.h"
#include "host/application.h"
#include "host/controls.h"
#include "host/flow.h"
#include "host/flowcontrols.h"
#include "host/http.h"

namespace zqdemo {

namespace {

using namespace zq;

const char kDefaultText[] = "<img src=x onerror=window.zqXss=1>&<>\"' </script><!--<script>";

std::string PageText() {
  TIWApplication* app = gGetWebApplicationThreadVar();
  THTTPRequest* req = app ? app->Request() : nullptr;
  const std::string t = req ? req->GetField("text") : std::string();
  return t.empty() ? std::string(kDefaultText) : t;
}

// [[["<text>",3],["b",5]]]: the text as a category (or slice) name of the data.
std::string DataWithName(const std::string& AText) {
  ISuperObject point = TSuperObject::Create(stArray);
  point->AsArray()->Add(TSuperObject::Create(AText));
  point->AsArray()->Add(TSuperObject::Create(3));
  ISuperObject series = TSuperObject::Create(stArray);
  series->AsArray()->Add(point);
  series->AsArray()->Add(SO("[\"b\",5]"));
  ISuperObject data = TSuperObject::Create(stArray);
  data->AsArray()->Add(series);
  return data->AsJSon(false, true, true);
}

class TEscapingPage : public TDemoPage {
 public:
  std::string Title() const override { return "Hostile text"; }
  // The parts flow: a row of buttons, the locked panel and the menu box, the
  // label, then the charts and the upload in a row that wraps.
  int Build(TDemoForm& AForm, int) override {
    form_ = &AForm;
    const std::string text = PageText();
    ZQFlowLabel(form_, "LblEscTitle", "Hostile text", &AForm);
    auto* buttons = ZQFlowRow(form_, "EscButtons", &AForm);
    auto* boxes = ZQFlowRow(form_, "EscBoxes", &AForm);

    // The lock comes first: its button is the example's first.
    panel_ = Create<TIWZQJSContainer>(&AForm);
    panel_->SetName("EscPanel");
    panel_->SetParent(boxes);
    panel_->SetBounds(0, 0, 300, 60);
    // A form has one lock indicator (on the all-pages form, the lock
    // indicator page's): this page adds its item to it.
    TIWZQJQLockIndicator* lock = nullptr;
    for (int i = 0; i < AForm.ComponentCount() && !lock; ++i)
      lock = dynamic_cast<TIWZQJQLockIndicator*>(AForm.Components(i));
    if (!lock) lock = Create<TIWZQJQLockIndicator>(&AForm);
    lockItem_ = lock->GetIndicators()->Add();
    lockItem_->SetControl(panel_);
    lockItem_->GetMessageSettings()->SetMessage(text);
    ZQFlowButton(form_, "BtnEscLock", "Lock the panel", buttons, 140,
                 [this] { lockItem_->Lock(); });
    ZQFlowButton(form_, "BtnEscUnlock", "Unlock", buttons, 90, [this] { lockItem_->Unlock(); });

    // The tour: one step whose text is the text.
    auto* tour = Create<TIWZQJQIntro>(&AForm);
    tour->SetName("EscTour");
    ZQFlowButton(form_, "BtnEscTour", "Start the tour", buttons, 130, [tour] { tour->Start(); });
    tour->GetJQIntroControlList()->Add(panel_, text, TIWZQJQIntroPosition::jqipBottom);

    // A box with a context menu, and a label (host HTML).
    auto* box = Create<TIWZQJSContainer>(&AForm);
    box->SetName("EscMenuBox");
    box->SetParent(boxes);
    box->SetBounds(0, 0, 200, 60);
    auto* menu = Create<TIWZQJQContextMenu>(&AForm);
    menu->SetName("EscMenu");
    menu->GetJQContextMenuOptions()->GetItems()->Add()->SetCaption(text);
    box->SetContextMenu(menu);
    ZQFlowLabel(form_, "LblEscText", text, &AForm)->SetBounds(0, 0, 600, 0);

    charts_ = ZQFlowRow(form_, "EscCharts", &AForm);
    charts_->Flow.Gap = 16;
    charts_->Flow.AlignItems = "flex-start";

    // Chart with HTML texts.
    auto* html = Chart("EscChartHtml", 420, 280);
    html->SetJQPlotData(DataWithName(text));
    TIWZQJQPlotOptions* o = html->GetJQPlotOptions();
    o->GetTitle()->SetText(text);
    o->GetLegend()->SetShow(true);
    TIWZQJQPlotOptionsSeriesDefaults* s = o->GetSeries()->Add();
    s->SetLabel_(text);
    s->GetPointLabels()->SetShow(true);
    s->GetPointLabels()->GetLabels()->Add(text);
    s->GetPointLabels()->GetLabels()->Add(text);
    s->GetPointLabels()->SetEdgeTolerance(-10000);  // long labels stay, past the grid's edge
    o->GetHighLighter()->SetShow(true);
    o->GetHighLighter()->SetFormatString(text);
    TIWZQJQPlotOptionsAxesItem* x = o->GetAxes()->Add();
    x->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
    x->GetOptions()->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
    x->GetOptions()->SetLabel_(text);

    // Chart drawn on canvas: the axis label and the ticks given as options.
    auto* canvas = Chart("EscChartCanvas", 420, 280);
    canvas->SetJQPlotData("[[3,5]]");
    TIWZQJQPlotOptionsAxesItem* cx = canvas->GetJQPlotOptions()->GetAxes()->Add();
    cx->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
    cx->GetOptions()->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
    cx->GetOptions()->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
    cx->GetOptions()->SetLabelRenderer(TIWZQJQPlotLabelRenders::jqplrCanvasAxisLabelRenderer);
    cx->GetOptions()->SetLabel_(text);
    cx->GetOptions()->GetTicks()->Add(text);
    cx->GetOptions()->GetTicks()->Add("b");

    // Pie chart: the legend shows the slice names of the data.
    auto* pie = Chart("EscChartPie", 300, 220);
    pie->SetJQPlotData(DataWithName(text));
    pie->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprPieRenderer);
    pie->GetJQPlotOptions()->GetLegend()->SetShow(true);
    // A pie without a legend (the long text leaves it room) whose slices show
    // their names as data labels.
    auto* slices = Chart("EscChartSlices", 300, 220);
    slices->SetJQPlotData(DataWithName(text));
    slices->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprPieRenderer);
    TIWZQJQPlotPieRendererOptions* sliceLabels =
        slices->GetJQPlotOptions()->GetSeriesDefaults()->PieRendererOptions();
    sliceLabels->SetShowDataLabels(true);
    sliceLabels->SetDataLabels("\"label\"");

    // Meter gauge: its label is drawn as HTML under the gauge.
    auto* meter = Chart("EscChartMeter", 240, 200);
    meter->SetJQPlotData("[[40]]");
    meter->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprMeterGaugeRenderer);
    meter->GetJQPlotOptions()->GetSeriesDefaults()->MeterGaugeRendererOptions()->SetLabel_(text);

    // The upload control's texts.
    auto* up = Create<TIWZQJQFileUpload>(&AForm);
    up->SetName("EscUpload");
    up->SetParent(charts_);
    up->SetBounds(0, 0, 300, 120);
    TIWZQJQFileUploadOptions* uo = up->GetJQFileUploadOptions();
    uo->SetUploadButtonText(text);
    uo->SetDragText(text);
    uo->SetCancelButtonText(text);
    uo->SetFailUploadText(text);
    return 0;
  }

 private:
  TIWZQJQPlot* Chart(const char* AName, int AWidth, int AHeight) {
    auto* c = Create<TIWZQJQPlot>(form_);
    c->SetName(AName);
    c->SetParent(charts_);
    c->SetBounds(0, 0, AWidth, AHeight);
    return c;
  }
  TDemoForm* form_ = nullptr;
  TIWRegion* charts_ = nullptr;
  TIWZQJSContainer* panel_ = nullptr;
  TIWZQJQLockIndicatorItem* lockItem_ = nullptr;
};

}  // namespace

ZQDEMO_PAGE(TEscapingPage, "escaping", 90);

}  // namespace zqdemo
