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
#include "foundation/superobject.h"
#include "framework/jqcontainer.h"
#include "host/application.h"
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
  int Build(TDemoForm& AForm, int ATop) override {
    form_ = &AForm;
    const std::string text = PageText();
    DemoLabel(AForm, "LblEscTitle", "Hostile text", 16, ATop, 300);
    const int top = ATop + 32;

    // The lock comes first: its button is the example's first.
    panel_ = Create<TIWZQJSContainer>(&AForm);
    panel_->SetName("EscPanel");
    panel_->SetParent(&AForm);
    panel_->SetBounds(16, top + 36, 300, 60);
    // A form has one lock indicator (on the all-pages form, the lock
    // indicator page's): this page adds its item to it.
    TIWZQJQLockIndicator* lock = nullptr;
    for (int i = 0; i < AForm.ComponentCount() && !lock; ++i)
      lock = dynamic_cast<TIWZQJQLockIndicator*>(AForm.Components(i));
    if (!lock) lock = Create<TIWZQJQLockIndicator>(&AForm);
    lockItem_ = lock->GetIndicators()->Add();
    lockItem_->SetControl(panel_);
    lockItem_->GetMessageSettings()->SetMessage(text);
    DemoButton(AForm, "BtnEscLock", "Lock the panel", 16, top, 140, [this] { lockItem_->Lock(); });
    DemoButton(AForm, "BtnEscUnlock", "Unlock", 164, top, 90, [this] { lockItem_->Unlock(); });

    // The tour: one step whose text is the text.
    auto* tour = Create<TIWZQJQIntro>(&AForm);
    tour->SetName("EscTour");
    DemoButton(AForm, "BtnEscTour", "Start the tour", 262, top, 130, [tour] { tour->Start(); });
    tour->GetJQIntroControlList()->Add(panel_, text, TIWZQJQIntroPosition::jqipBottom);

    // A label (host HTML) and a box with a context menu.
    DemoLabel(AForm, "LblEscText", text, 16, top + 104, 600);
    auto* box = Create<TIWZQJSContainer>(&AForm);
    box->SetName("EscMenuBox");
    box->SetParent(&AForm);
    box->SetBounds(332, top + 36, 200, 60);
    auto* menu = Create<TIWZQJQContextMenu>(&AForm);
    menu->SetName("EscMenu");
    menu->GetJQContextMenuOptions()->GetItems()->Add()->SetCaption(text);
    box->SetContextMenu(menu);

    // Chart with HTML texts.
    const int ctop = top + 136;
    auto* html = Chart("EscChartHtml", 16, ctop, 420, 280);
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
    auto* canvas = Chart("EscChartCanvas", 452, ctop, 420, 280);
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
    const int ptop = ctop + 296;
    auto* pie = Chart("EscChartPie", 16, ptop, 300, 220);
    pie->SetJQPlotData(DataWithName(text));
    pie->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprPieRenderer);
    pie->GetJQPlotOptions()->GetLegend()->SetShow(true);
    // A pie without a legend (the long text leaves it room) whose slices show
    // their names as data labels.
    auto* slices = Chart("EscChartSlices", 16, ptop + 240, 300, 220);
    slices->SetJQPlotData(DataWithName(text));
    slices->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprPieRenderer);
    TIWZQJQPlotPieRendererOptions* sliceLabels =
        slices->GetJQPlotOptions()->GetSeriesDefaults()->PieRendererOptions();
    sliceLabels->SetShowDataLabels(true);
    sliceLabels->SetDataLabels("\"label\"");

    // Meter gauge: its label is drawn as HTML under the gauge.
    auto* meter = Chart("EscChartMeter", 340, ptop + 240, 240, 200);
    meter->SetJQPlotData("[[40]]");
    meter->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
        TIWZQJQPlotSeriesRenders::jqprMeterGaugeRenderer);
    meter->GetJQPlotOptions()->GetSeriesDefaults()->MeterGaugeRendererOptions()->SetLabel_(text);

    // The upload control's texts.
    auto* up = Create<TIWZQJQFileUpload>(&AForm);
    up->SetName("EscUpload");
    up->SetParent(&AForm);
    up->SetBounds(340, ptop, 300, 120);
    TIWZQJQFileUploadOptions* uo = up->GetJQFileUploadOptions();
    uo->SetUploadButtonText(text);
    uo->SetDragText(text);
    uo->SetCancelButtonText(text);
    uo->SetFailUploadText(text);
    return ptop + 236 - ATop;
  }

 private:
  TIWZQJQPlot* Chart(const char* AName, int ALeft, int ATop, int AWidth, int AHeight) {
    auto* c = Create<TIWZQJQPlot>(form_);
    c->SetName(AName);
    c->SetParent(form_);
    c->SetBounds(ALeft, ATop, AWidth, AHeight);
    return c;
  }
  TDemoForm* form_ = nullptr;
  TIWZQJSContainer* panel_ = nullptr;
  TIWZQJQLockIndicatorItem* lockItem_ = nullptr;
};

}  // namespace

ZQDEMO_PAGE(TEscapingPage, "escaping", 90);

}  // namespace zqdemo
