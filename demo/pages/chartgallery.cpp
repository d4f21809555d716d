// Chart gallery: every jqPlot renderer, plug-in and theme the chart control drives.
// - one chart per series renderer: bar (with point labels), stacked bar, pie
//   (percentage labels), donut, bubble, funnel, meter gauge, candlestick,
//   block (a server button moves block 2), Mekko and Bezier curve;
// - date and log axes, a category axis with rotated canvas tick labels;
// - a zoomable chart (cursor), draggable points, highlighter tooltips, a
//   trend line, a canvas overlay line and an enhanced legend;
// - a theme switcher: two themes and jqPlot's Default, activated from the
//   server.
// The charts stand in a grid (host/flow.h): three columns on a desktop, one
// on a phone. Documented in docs/components/chart.md.
#include <functional>
#include <string>
#include <utility>

#include "components/chart/chart.h"
#include "chartbox.h"
#include "demoform.h"
#include "host/application.h"

namespace zqdemo {

using namespace zq;

namespace {

using Series = TIWZQJQPlotSeriesRenders;

// Builds every chart into one grid region and counts them in count_, so that Build can return the
// page height. Each chart gets its renderer, axes and plug-ins set through its option objects
// before the page is first drawn. Only the block and theme buttons call the charts again later.
class TChartGalleryPage : public TDemoPage {
 public:
  std::string NavLabel() const override { return "Chart gallery"; }
  // Returns the height the page takes below ATop: the title row plus one row of kHeight + 60
  // pixels for every started group of kColumns charts.
  int Build(TDemoForm& AForm, int ATop) override {
    form_ = &AForm;
    DemoLabel(AForm, "LblGalleryTitle", "Chart gallery", 16, ATop, 300);
    // A grid of columns at least a chart wide: three on a desktop, one on a
    // phone (host/flow.h).
    grid_ = ChartFlowBox(AForm, "GalleryBox", form_, TZQFlowLayout::TKind::Grid, 16, 960, 600);
    grid_->Top = ATop + 32;
    // No column may be narrower than a chart. The preferred 960 pixels hold three 300-pixel
    // columns with their two 16-pixel gaps (932).
    grid_->Flow.MinColumnWidth = kWidth;

    // ---- series renderers
    auto* bar = Chart("GalBar", "Bar with point labels", "[[4,7,2,9]]");
    // Renderer sets the series defaults, so every series of a chart takes the renderer. A series
    // item set on its own, as the block chart's is, is not covered by it.
    Renderer(bar, Series::jqprBarRenderer);
    bar->GetJQPlotOptions()->GetSeriesDefaults()->GetPointLabels()->SetShow(true);
    // Each call of Axis, XRange or YRange adds a new item to the chart's axes collection, and no
    // call looks for an existing one. Here the bar chart ends with one x item and one y item.
    Axis(bar, TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis)
        ->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
    YRange(bar, 0, 12);

    // Three series of bare y values with no x. With stacking on, each bar of a series stands on
    // the one below it: the first column reaches 2 + 3 + 1 = 6, within the 0 to 12 range.
    auto* stacked = Chart("GalStacked", "Stacked bar", "[[2,4,3],[3,1,5],[1,2,2]]");
    Renderer(stacked, Series::jqprBarRenderer);
    stacked->GetJQPlotOptions()->SetStackSeries(true);
    YRange(stacked, 0, 12);
    Axis(stacked, TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis)
        ->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);

    auto* pie =
        Chart("GalPie", "Pie", "[[[\"Rent\",40],[\"Food\",25],[\"Travel\",20],[\"Other\",15]]]");
    Renderer(pie, Series::jqprPieRenderer);
    pie->GetJQPlotOptions()->GetSeriesDefaults()->PieRendererOptions()->SetShowDataLabels(true);

    // Two series give two rings, each with the same three labels.
    auto* donut = Chart("GalDonut", "Donut",
                        "[[[\"a\",3],[\"b\",5],[\"c\",2]],[[\"a\",4],[\"b\",1],[\"c\",6]]]");
    Renderer(donut, Series::jqprDonutRenderer);
    TIWZQJQPlotDonutRendererOptions* ring =
        donut->GetJQPlotOptions()->GetSeriesDefaults()->DonutRendererOptions();
    // The labels are drawn on the donut's segments.
    ring->SetShowDataLabels(true);
    // jqPlot draws rings of no width without a thickness (below 1: a share of the radius).
    ring->SetThickness(0.3);

    // Each bubble point is x, y, radius and a label.
    auto* bubble = Chart("GalBubble", "Bubble",
                         "[[[1,3,12,\"A\"],[2,6,20,\"B\"],[3,2,8,\"C\"],[4,5,16,\"D\"]]]");
    Renderer(bubble, Series::jqprBubbleRenderer);

    auto* funnel = Chart("GalFunnel", "Funnel",
                         "[[[\"Visits\",100],[\"Carts\",60],[\"Orders\",30],[\"Returns\",5]]]");
    Renderer(funnel, Series::jqprFunnelRenderer);

    auto* meter = Chart("GalMeter", "Meter gauge", "[[62]]");
    Renderer(meter, Series::jqprMeterGaugeRenderer);
    TIWZQJQPlotMeterGaugeRendererOptions* m =
        meter->GetJQPlotOptions()->GetSeriesDefaults()->MeterGaugeRendererOptions();
    m->SetMin(0);
    m->SetMax(100);
    m->SetLabel_("km/h");
    // Three intervals with three colours, matched by position. The value 62 lies between 40 and
    // 80, in the second colour.
    for (const char* v : {"40", "80", "100"}) m->GetIntervals()->Add(v);
    for (const char* c : {"#66cc66", "#e7e658", "#cc6666"}) m->GetIntervalColors()->Add(c);

    // Each point is x, open, high, low, close. The first candle opens at 10, reaches 14, falls to
    // 8 and closes at 12.
    auto* ohlc = Chart("GalOHLC", "Candlestick",
                       "[[[1,10,14,8,12],[2,12,13,9,10],[3,10,15,10,14],[4,14,16,12,13],"
                       "[5,13,17,12,16]]]");
    Renderer(ohlc, Series::jqprOHLCRenderer);
    ohlc->GetJQPlotOptions()->GetSeriesDefaults()->OHLCRendererOptions()->SetCandleStick(true);

    TIWRegion* blockCell = Cell("GalBlockCell");
    block_ = Chart("GalBlock", "Block",
                   "[[[1,2,\"one\"],[3,5,\"two\"],[5,3,\"three\"],[7,6,\"four\"]]]", blockCell);
    // The block renderer goes on a series item of its own rather than on the defaults, because the
    // button's lambda needs that item to call MoveBlock on it.
    TIWZQJQPlotOptionsSeriesDefaults* blockSeries = block_->GetJQPlotOptions()->GetSeries()->Add();
    blockSeries->SetRenderer(Series::jqprBlockRenderer);
    XRange(block_, 0, 8);
    YRange(block_, 0, 8);
    // The lambda holds the series item's pointer by value, and the server runs it when the button
    // is clicked.
    DemoButton(AForm, "BtnGalMoveBlock", "Move block 2", 0, 0, 140,
               [blockSeries] { blockSeries->BlockRendererOptions()->MoveBlock(2, 6, 1, 0); })
        ->SetParent(blockCell);

    auto* mekko = Chart("GalMekko", "Mekko", "[[1,4,3],[3,2,5],[2,3,1]]");
    Renderer(mekko, Series::jqprMekkoRenderer);
    Axis(mekko, TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis)
        ->SetAxesRender(TIWZQJQPlotAxesRenders::jqparMekkoAxisRenderer);

    // One Bezier segment in two parts: the start point (0, 1), then two control points and the end
    // point (8, 6). The x range 0 to 8 spans the start and the end.
    auto* bezier = Chart("GalBezier", "Bezier curve", "[[[0,1],[2,8,5,-4,8,6]]]");
    Renderer(bezier, Series::jqprBezierCurveRenderer);
    XRange(bezier, 0, 8);
    YRange(bezier, -2, 8);

    // ---- axes
    auto* date = Chart("GalDate", "Date axis",
                       "[[[\"2026-01-01\",3],[\"2026-02-01\",5],[\"2026-03-01\",4],"
                       "[\"2026-04-01\",8]]]");
    TIWZQJQPlotOptionsAxesDefaults* dx = Axis(date, TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
    dx->SetAxesRender(TIWZQJQPlotAxesRenders::jqparDateAxisRenderer);
    // The date ticks show the abbreviated month and the four-digit year.
    dx->TickAxisOptions()->SetFormatString("%b %Y");

    // The y values grow tenfold from point to point, from 2 to 20000, so on the log axis they
    // climb in even steps.
    auto* log = Chart("GalLog", "Log axis", "[[[1,2],[2,20],[3,200],[4,2000],[5,20000]]]");
    Axis(log, TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis)
        ->SetAxesRender(TIWZQJQPlotAxesRenders::jqparLogAxisRenderer);

    auto* cat = Chart("GalCategory", "Category axis, rotated labels",
                      "[[[\"Apples\",4],[\"Pears\",7],[\"Plums\",3],[\"Figs\",6]]]");
    Renderer(cat, Series::jqprBarRenderer);
    TIWZQJQPlotOptionsAxesDefaults* cx = Axis(cat, TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
    cx->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
    // The canvas tick renderer draws the labels on a canvas, which lets them turn. The angle of
    // -30 slants them so long names do not overlap.
    cx->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
    cx->TickCanvasAxisOptions()->SetAngle(-30);
    cx->TickCanvasAxisOptions()->SetFontSize("9pt");
    YRange(cat, 0, 8);

    // ---- plug-ins
    auto* zoom = Chart("GalZoom", "Cursor zoom (drag; double click resets)",
                       "[[[1,2],[2,5],[3,3],[4,8],[5,6],[6,9],[7,4],[8,7]]]");
    zoom->GetJQPlotOptions()->GetCursor()->SetShow(true);
    zoom->GetJQPlotOptions()->GetCursor()->SetZoom(true);
    // With the tooltip off, the cursor only zooms; its position is not shown.
    zoom->GetJQPlotOptions()->GetCursor()->SetShowTooltip(false);

    auto* drag = Chart("GalDrag", "Draggable points", "[[[1,2],[2,5],[3,3],[4,6]]]");
    drag->GetJQPlotOptions()->GetDragable()->SetEnable(true);
    XRange(drag, 0, 5);
    YRange(drag, 0, 10);

    auto* hl = Chart("GalHighlight", "Highlighter", "[[[1,2],[2,5],[3,3],[4,6]]]");
    hl->GetJQPlotOptions()->GetHighLighter()->SetShow(true);
    // With fading off, the tooltip shows and hides at once.
    hl->GetJQPlotOptions()->GetHighLighter()->SetFadeTooltip(false);
    XRange(hl, 0, 5);
    YRange(hl, 0, 8);

    auto* trend = Chart("GalTrend", "Trend line", "[[[1,2],[2,3],[3,5],[4,4],[5,7],[6,8]]]");
    // jqPlot works the trend line out from the series' own points. Only its display and colour are
    // set here.
    trend->GetJQPlotOptions()->GetSeriesDefaults()->GetTrendline()->SetShow(true);
    trend->GetJQPlotOptions()->GetSeriesDefaults()->GetTrendline()->SetColor("#d62728");

    auto* overlay = Chart("GalOverlay", "Canvas overlay line", "[[[1,2],[2,3],[3,7],[4,4]]]");
    TIWZQJQPlotCanvasOverlayOptions* ov = overlay->GetJQPlotOptions()->GetCanvasOverlay();
    ov->SetShow(true);
    TIWZQJQPlotCanvasOverlayHorizontalLineObj* h = ov->GetObjects()->GetHorizontalLine();
    // The line is set at y 5, inside the 0 to 8 range, so it crosses the series between its points
    // at 3 and 7.
    h->SetY("5");
    h->SetColor("#ff0000");
    h->SetLineWidth(3);
    h->SetShadow(false);
    XRange(overlay, 0, 5);
    YRange(overlay, 0, 8);

    auto* legend = Chart("GalLegend", "Enhanced legend (click to hide a series)",
                         "[[[1,2],[2,4],[3,3]],[[1,5],[2,3],[3,6]]]");
    TIWZQJQPlotOptionsLegend* lg = legend->GetJQPlotOptions()->GetLegend();
    lg->SetShow(true);
    lg->SetLegendRenderer(TIWZQJQPlotLegendRenders::jqplrEnhancedLegendRenderer);
    // Labels go to series items in order, so "Plan" names the first data series and "Actual" the
    // second.
    for (const char* name : {"Plan", "Actual"})
      legend->GetJQPlotOptions()->GetSeries()->Add()->SetLabel_(name);

    // ---- themes
    TIWRegion* themeCell = Cell("GalThemeCell");
    themed_ = Chart("GalTheme", "Themes", "[[[1,3],[2,6],[3,4],[4,7]]]", themeCell);
    TIWZQJQPlotThemeEngine* engine = themed_->GetJQThemeEngine();
    Theme(engine, "Night", "#303030", "#eeeeee");
    Theme(engine, "Ocean", "#d0e8ff", "#003366");
    TIWRegion* themeButtons = ChartFlowBox(AForm, "GalThemeButtons", themeCell,
                                           TZQFlowLayout::TKind::Row, 8, kWidth, 30);
    // Themes are activated by the names given to Theme.
    DemoButton(AForm, "BtnGalThemeNight", "Night", 0, 0, 80,
               [engine] { engine->ActivateTheme("Night"); })
        ->SetParent(themeButtons);
    DemoButton(AForm, "BtnGalThemeOcean", "Ocean", 0, 0, 80,
               [engine] { engine->ActivateTheme("Ocean"); })
        ->SetParent(themeButtons);
    // The Default button passes -1 in place of a theme name.
    DemoButton(AForm, "BtnGalThemeDefault", "Default", 0, 0, 80,
               [engine] { engine->ActivateTheme(-1); })
        ->SetParent(themeButtons);
    // Here count_ is 21, so the height is 32 + (21 + 2) / 3 × 280 = 32 + 7 × 280 = 2024.
    return 32 + (count_ + kColumns - 1) / kColumns * (kHeight + 60);
  }

 private:
  static constexpr int kWidth = 300, kHeight = 220, kColumns = 3;

  // A cell of the grid holding a chart and its buttons, one below the other.
  TIWRegion* Cell(const char* AName) {
    // A cell is kHeight + 34 = 254 pixels high: a 220-pixel chart, a 4-pixel gap and a 30-pixel
    // button row. It still fits within the 280 pixels counted for each grid row.
    return ChartFlowBox(*form_, AName, grid_, TZQFlowLayout::TKind::Column, 4, kWidth,
                        kHeight + 34);
  }

  // The next chart of the grid (or of a cell), with its title and data.
  TIWZQJQPlot* Chart(const char* AName, const char* ATitle, const char* AData,
                     TIWBaseControl* AParent = nullptr) {
    // Only charts are counted, not cells. A cell holds one chart, so it adds one to the count like
    // any other chart.
    ++count_;
    auto* c = Create<TIWZQJQPlot>(form_);
    c->SetName(AName);
    // Without a parent the chart goes straight into the grid. With one, it goes into that cell.
    c->SetParent(AParent ? AParent : grid_);
    c->SetBounds(0, 0, kWidth, kHeight);
    c->SetJQPlotData(AData);
    c->GetJQPlotOptions()->GetTitle()->SetText(ATitle);
    return c;
  }
  static void Renderer(TIWZQJQPlot* AChart, Series AKind) {
    AChart->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(AKind);
  }
  // Returns the options of the new axis item, so the caller can set its renderer or ticks.
  static TIWZQJQPlotOptionsAxesDefaults* Axis(TIWZQJQPlot* AChart, TIWZQJQPlotOptionsXYAxes AAxis) {
    TIWZQJQPlotOptionsAxesItem* item = AChart->GetJQPlotOptions()->GetAxes()->Add();
    item->SetAxisType(AAxis);
    return item->GetOptions();
  }
  static void Range(TIWZQJQPlot* AChart, TIWZQJQPlotOptionsXYAxes AAxis, int AMin, int AMax) {
    TIWZQJQPlotOptionsAxesDefaults* a = Axis(AChart, AAxis);
    a->SetMin(Variant(AMin));
    a->SetMax(Variant(AMax));
  }
  static void XRange(TIWZQJQPlot* AChart, int AMin, int AMax) {
    Range(AChart, TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis, AMin, AMax);
  }
  static void YRange(TIWZQJQPlot* AChart, int AMin, int AMax) {
    Range(AChart, TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis, AMin, AMax);
  }
  // A theme with its own grid background. AText colours both the title and the line series.
  static void Theme(TIWZQJQPlotThemeEngine* AEngine, const char* AName, const char* AGrid,
                    const char* AText) {
    TIWZQJQPlotOptionsTheme* t = AEngine->GetThemes()->Add();
    t->SetName(AName);
    t->GetGrid()->SetBackgroundColor(AGrid);
    t->GetTitle()->SetTextColor(AText);
    t->GetLineSeriesStyles()->SetColor(AText);
  }

  TDemoForm* form_ = nullptr;
  TIWZQJQPlot* block_ = nullptr;
  TIWZQJQPlot* themed_ = nullptr;
  // The grid that Build creates. Cell and Chart both need it, so it must be set before either is
  // called.
  TIWRegion* grid_ = nullptr;
  // Counts the charts made by Chart. Build's height depends on it.
  int count_ = 0;
};

}  // namespace

ZQDEMO_PAGE(TChartGalleryPage, "chartgallery", 51);

}  // namespace zqdemo
