// The chart's option tree: what a fresh tree writes, the root's plug-in
// objects, the renderer switches, the axes and series lists, fixed-script
// members, HTML-escaped texts and the remote-source flag.
#include "components/chart/chartoptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "components/chart/chart.h"
#include "error_message.h"
#include "events/func.h"
#include "foundation/exception.h"
#include "host/application.h"
#include "host/testing.h"

namespace zq {
namespace {

using test::Message;

class ChartOptions : public ::testing::Test {
 protected:
  // The chart is created with a null owner and held by Owned, so each test gets its own chart,
  // freed with the fixture. It is named Chart1 before any test reads its options.
  ChartOptions() : chart(CreateOwned<TIWZQJQPlot>(nullptr)) { chart->SetName("Chart1"); }
  TIWZQJQPlotOptions* Opts() { return chart->GetJQPlotOptions(); }
  // Renders one option object through ZQOptionJSonText with false as the second argument, the same
  // call the tests use to compare exact texts.
  std::string Text(TIWZQJSon* AObj) { return ZQOptionJSonText(AObj->GetJSon(), false); }
  // Renders the whole option tree as the chart writes it. Nothing is cached, so every call sees
  // the setters run before it.
  std::string Root() { return chart->OptionsText(); }
  // A plain substring search of a fresh Root() on each call. A key name can therefore also match
  // inside a longer key; for example "dragable" also matches "isDragable".
  bool Has(const std::string& AText) { return Root().find(AText) != std::string::npos; }
  // The object's JSON holds every piece (its keys come in no fixed order).
  ::testing::AssertionResult Writes(TIWZQJSon* AObj, std::initializer_list<std::string> APieces) {
    // Renders once and then checks each piece. The first missing piece fails the result, and the
    // message holds that piece and the full text.
    const std::string t = Text(AObj);
    for (const std::string& p : APieces)
      if (t.find(p) == std::string::npos) return ::testing::AssertionFailure() << p << " in " << t;
    return ::testing::AssertionSuccess();
  }
  Owned<TIWZQJQPlot> chart;
};

TEST_F(ChartOptions, FreshRootWritesNoPluginObjectsAndNoColours) {
  const std::string r = Root();
  // None of these keys may appear anywhere in the text of a fresh tree, not even nested. The
  // plug-in objects and the colour list are written only once they differ from their defaults.
  for (const char* name : {"legend", "cursor", "highlighter", "dragable", "canvasOverlay",
                           "seriesColors", "trendline", "pointLabels", "dataRenderer"})
    EXPECT_EQ(r.find(name), std::string::npos) << name;
  EXPECT_EQ(Opts()->GetPluginVersion(), "1.0.8 r1250");
  // Every option object reaches back to the chart that holds it; the test near the end shows that
  // loose objects cannot.
  EXPECT_EQ(Opts()->GetJQPlot(), chart.get());
  // One colour less: the whole remaining list is written.
  Opts()->GetSeriesColors()->Delete(10);
  EXPECT_TRUE(
      Has("seriesColors:[\"#4bb2c5\",\"#c5b47f\",\"#eaa228\",\"#579575\",\"#839557\","
          "\"#958c12\",\"#953579\",\"#4b5de4\",\"#d8b83f\",\"#ff5800\"]"));
}

TEST_F(ChartOptions, PluginObjectsAreWrittenOnlyWhileShown) {
  TIWZQJQPlotCursorOptions* cursor = Opts()->GetCursor();
  // The zoom is set while the cursor is still hidden, to show that a changed member alone does not
  // bring the cursor object into the text.
  cursor->SetZoom(true);
  EXPECT_FALSE(Has("cursor"));
  cursor->SetShow(true);
  // Once shown, the cursor writes its changed members, with show:true after zoom.
  EXPECT_TRUE(Has("zoom:true,show:true}"));
  // This member is written as a bare script reference to the plug-in's own value, not as a quoted
  // string.
  EXPECT_TRUE(Has("cursorLegendFormatString:$.jqplot.Cursor.cursorLegendFormatString"));
  Opts()->GetDragable()->SetConstrainTo(TIWZQJQPlotCursorOptionsConstrainTo::jqpcoctY);
  EXPECT_FALSE(Has("dragable"));
  Opts()->GetDragable()->SetEnable(true);
  // The enable switch itself is not a member of the written object: only constrainTo appears, as
  // the text "y".
  EXPECT_TRUE(Has("dragable:{constrainTo:\"y\"}"));
  // Enabled dragging marks the series dragable (the plug-in drags no other).
  EXPECT_TRUE(Has("isDragable:true"));
  // The highlighter's marker is a constructor call with a marker not shown.
  Opts()->GetHighLighter()->SetShow(true);
  // The marker renderer is written as a constructor call with an object argument, not as JSON
  // data.
  EXPECT_TRUE(Has("markerRenderer:new $.jqplot.MarkerRenderer({"));
  // The marker's own options, passed to that constructor, hold show:false, and the call closes
  // right after them.
  EXPECT_TRUE(Has("show:false})"));
  // An overlay with one dashed vertical line.
  Opts()->GetCanvasOverlay()->SetShow(true);
  // The line's x is given as text "3" and written from it.
  Opts()->GetCanvasOverlay()->GetObjects()->GetDashedVerticalLine()->SetX("3");
  EXPECT_TRUE(Has("canvasOverlay:{objects:[{dashedVerticalLine:{"));
  // Only the kind of line that was touched appears in the objects list.
  EXPECT_FALSE(Has("horizontalLine"));
  // ResetCustomProps returns every plug-in object to its defaults. The dragable object and the
  // isDragable mark on the series both disappear with it.
  Opts()->ResetCustomProps();
  EXPECT_FALSE(Has("dragable"));
  EXPECT_FALSE(Has("isDragable"));
  EXPECT_FALSE(Has("highlighter"));
  EXPECT_FALSE(Has("canvasOverlay"));
}

TEST_F(ChartOptions, LegendWritesItsRendererOnlyWhenNotTheDefault) {
  TIWZQJQPlotOptionsLegend* legend = Opts()->GetLegend();
  legend->SetShow(true);
  // A shown legend has jqPlot escape its labels (series labels, slice names).
  EXPECT_EQ(Text(legend), "{escapeHtml:true,show:true}");
  legend->GetLegendOptions()->SetNumberRows(2);
  // Row count 2 differs from the default, so it goes into rendererOptions. The default renderer
  // itself is still not named.
  EXPECT_EQ(Text(legend), "{escapeHtml:true,rendererOptions:{numberRows:2},show:true}");
  legend->SetLegendRenderer(TIWZQJQPlotLegendRenders::jqplrEnhancedLegendRenderer);
  // A new kind starts from a fresh object of its class.
  EXPECT_EQ(&legend->GetLegendOptionsClass(),
            &TIWZQJQPlotEnhancedLegendRendererOptions::StaticClass());
  // The fresh object has lost the earlier row count of 2, so rendererOptions drops out of the
  // text.
  EXPECT_EQ(legend->GetLegendOptions()->GetNumberRows(), 0);
  EXPECT_EQ(Text(legend), "{escapeHtml:true,renderer:$.jqplot.EnhancedLegendRenderer,show:true}");
  TIWZQJQPlotLegendRendererDefault* before = legend->GetLegendOptions();
  legend->SetLegendRenderer(TIWZQJQPlotLegendRenders::jqplrEnhancedLegendRenderer);
  // Setting the kind the legend already has keeps the same options object and its values.
  EXPECT_EQ(legend->GetLegendOptions(), before);
  EXPECT_TRUE(Has("legend:{escapeHtml:true,renderer:$.jqplot.EnhancedLegendRenderer,show:true}"));
}

TEST_F(ChartOptions, SeriesRendererSwitch) {
  TIWZQJQPlotOptionsSeriesDefaults* s = Opts()->GetSeriesDefaults();
  // Even untouched, series defaults write an empty rendererOptions object.
  EXPECT_EQ(Text(s), "{rendererOptions:{}}");
  // Asking for bar options while the renderer is not a bar renderer throws. The Message helper
  // returns the exception's text.
  EXPECT_EQ(Message([&] { s->BarRendererOptions(); }), "Invalid class typecast");
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  s->BarRendererOptions()->SetBarDirection(TIWZQJQPlotOptionsDirection::jqpodHorizontal);
  // The bar options are now the current options object, so the direction set through them is
  // written.
  EXPECT_EQ(Text(s),
            "{renderer:$.jqplot.BarRenderer,rendererOptions:{barDirection:\"horizontal\"}}");
  // The accessor for the other kind throws once the renderer is a bar renderer.
  EXPECT_EQ(Message([&] { s->LineRendererOptions(); }), "Invalid class typecast");
  const std::pair<TIWZQJQPlotSeriesRenders, const char*> kinds[] = {
      {TIWZQJQPlotSeriesRenders::jqprPieRenderer, "$.jqplot.PieRenderer"},
      {TIWZQJQPlotSeriesRenders::jqprDonutRenderer, "$.jqplot.DonutRenderer"},
      {TIWZQJQPlotSeriesRenders::jqprOHLCRenderer, "$.jqplot.OHLCRenderer"},
      {TIWZQJQPlotSeriesRenders::jqprBezierCurveRenderer, "$.jqplot.BezierCurveRenderer"}};
  // Each switch starts fresh options. The horizontal bar direction from before never reappears,
  // and each kind writes only its script name and empty options.
  for (const auto& [kind, script] : kinds) {
    s->SetRenderer(kind);
    EXPECT_EQ(Text(s), std::string("{renderer:") + script + ",rendererOptions:{}}");
  }
  // Shown point labels and trend line are written, even empty.
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprLineRenderer);
  // The trend line starts hidden.
  EXPECT_FALSE(s->GetTrendline()->GetShow());
  s->GetTrendline()->SetShow(true);
  // Once shown, the trend line is written even with no other member changed.
  EXPECT_NE(Text(s).find("trendline:{"), std::string::npos);
  // Point labels are absent until they are shown.
  EXPECT_EQ(Text(s).find("pointLabels"), std::string::npos);
  s->GetPointLabels()->SetShow(true);
  // A shown point label object writes the HTML switch, show, and the default tick formatter as a
  // script reference.
  EXPECT_NE(Text(s).find("pointLabels:{escapeHTML:true,show:true,formatter:$.jqplot.DefaultTickFormatter}"),
            std::string::npos);
  // ResetCustomProps brings back the fresh text: no renderer, no trend line, no point labels.
  s->ResetCustomProps();
  EXPECT_EQ(Text(s), "{rendererOptions:{}}");
}

TEST_F(ChartOptions, AxisRendererSwitches) {
  TIWZQJQPlotOptionsAxesDefaults* a = Opts()->GetAxesDefaults();
  // The tick options always carry the formatter reference, even on a fresh tree.
  EXPECT_EQ(Text(a), "{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}}");
  a->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
  a->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  // The angle is set through the canvas tick options, which exist only after the canvas tick
  // renderer was chosen on the line above.
  a->TickCanvasAxisOptions()->SetAngle(-30);
  a->SetLabelRenderer(TIWZQJQPlotLabelRenders::jqplrCanvasAxisLabelRenderer);
  // With the canvas tick renderer chosen, the plain tick accessor throws; the plain label accessor
  // on the next line throws the same way.
  EXPECT_EQ(Message([&] { a->TickAxisOptions(); }), "Invalid class typecast");
  EXPECT_EQ(Message([&] { a->LabelAxisOptions(); }), "Invalid class typecast");
  const std::string t = Text(a);
  EXPECT_NE(t.find("renderer:$.jqplot.CategoryAxisRenderer"), std::string::npos);
  EXPECT_NE(t.find("tickRenderer:$.jqplot.CanvasAxisTickRenderer"), std::string::npos);
  // The canvas tick options write the default formatter first and then the changed angle of -30.
  EXPECT_NE(t.find("tickOptions:{formatter:$.jqplot.DefaultTickFormatter,angle:-30}"),
            std::string::npos);
  EXPECT_NE(t.find("labelRenderer:$.jqplot.CanvasAxisLabelRenderer"), std::string::npos);
  // Choosing the canvas label renderer alone writes no labelOptions object here; no label text is
  // set in this test.
  EXPECT_EQ(t.find("labelOptions"), std::string::npos);
  // The category axis carries its own tick renderer switch, written always.
  EXPECT_NE(t.find("rendererOptions:{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}}"),
            std::string::npos);
  a->ResetCustomProps();
  // Resetting drops the renderer switches and their options and leaves only the always-written
  // tick formatter.
  EXPECT_EQ(Text(a), "{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}}");
}

TEST_F(ChartOptions, AxesListWritesOneObjectByAxisName) {
  TIWZQJQPlotOptionsAxes* axes = Opts()->GetAxes();
  // An item whose axis type is not set is written under xaxis, as the checks below show.
  auto* x = axes->Add();
  x->GetOptions()->SetMin(Variant(0));
  x->GetOptions()->SetMax(Variant(10));
  auto* y = axes->Add();
  y->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyY2Axis);
  y->GetOptions()->SetPad(0);
  // The two extra true flags give text that SO can parse. The ASSERT on the next line stops the
  // test if parsing fails.
  ISuperObject written = SO(ZQOptionJSonText(axes->GetJSon(), false, true, true));
  ASSERT_TRUE(written);
  // Exactly one key is written per axis name: two items, two keys.
  EXPECT_EQ(written->AsObject()->count(), 2u);
  EXPECT_EQ(written->GetO("xaxis")->GetI("min"), 0);
  EXPECT_EQ(written->GetO("xaxis")->GetI("max"), 10);
  // The pad of 0 is read back as a number under y2axis.
  EXPECT_EQ(written->GetO("y2axis")->GetD("pad"), 0);
  // A later item of the same axis replaces the earlier one.
  y->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
  EXPECT_FALSE(Has("y2axis"));
  EXPECT_FALSE(Has("max:10"));
  EXPECT_TRUE(Has("xaxis:{pad:0"));
}

TEST_F(ChartOptions, SeriesListIsAnArrayInListOrder) {
  auto* first = Opts()->GetSeries()->Add();
  first->SetLabel_("North");
  auto* second = Opts()->GetSeries()->Add();
  second->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  // Series are written as a JSON array in list order. Each entry carries its always-written
  // rendererOptions, and only the second names the bar renderer.
  EXPECT_TRUE(
      Has("series:[{label:\"North\",rendererOptions:{}},"
          "{renderer:$.jqplot.BarRenderer,rendererOptions:{}}]"));
  // An item reached through the list also finds the chart.
  EXPECT_EQ(Opts()->GetSeries()->Items(1)->GetJQPlot(), chart.get());
}

TEST_F(ChartOptions, FixedScriptMembersAreTheValueTheyNameUntilGivenAScript) {
  TIWZQJQPlotMarkerRendererOptions* m = Opts()->GetSeriesDefaults()->GetMarkerOptions();
  // Changing the size makes the marker options write something, so their fixed-script members
  // become visible.
  m->SetSize(12);
  const std::string t = Text(m);
  EXPECT_NE(t.find("shadowRenderer:new $.jqplot.ShadowRenderer()"), std::string::npos);
  EXPECT_NE(t.find("shapeRenderer:new $.jqplot.ShapeRenderer()"), std::string::npos);
  // No member is written as a function; the fixed members are constructor calls, not empty
  // function bodies.
  EXPECT_EQ(t.find("function"), std::string::npos);
  // A script of the application gives the application's function.
  auto* f = Opts()->GetAxesDefaults()->TickAxisOptions()->GetFormatter();
  // A script set by the application replaces the fixed reference. Its text is written verbatim, as
  // code and not as a quoted string.
  f->SetScript("function (fmt, val) { return 'n' + val; }");
  const std::string a = Text(Opts()->GetAxesDefaults());
  EXPECT_NE(a.find("formatter:function (fmt, val) { return 'n' + val; }"), std::string::npos);
  // With the script set, the default formatter name appears nowhere in the axes defaults.
  EXPECT_EQ(a.find("DefaultTickFormatter"), std::string::npos);
}

TEST_F(ChartOptions, TextsFromApplicationDataAreHtmlEscapedOnceWhereInserted) {
  // The texts come from several places: the title, a series label, an axis label, a tick, and a
  // legend label.
  Opts()->GetTitle()->SetText("Sales <b>&</b>");
  Opts()->GetSeries()->Add()->SetLabel_("<img src=x onerror=alert(1)>");
  Opts()->GetAxesDefaults()->SetLabel_("a<b");
  Opts()->GetAxesDefaults()->GetTicks()->Add("<i>1</i>");
  Opts()->GetLegend()->SetShow(true);
  Opts()->GetLegend()->GetLabels()->Add("x&y");
  // The title has no switch in jqPlot: escaped here (and its "<" a \u003c).
  EXPECT_TRUE(Has("text:\"Sales &lt;b&gt;&amp;&lt;\\/b&gt;\""));
  // The others are written as they are, and jqPlot's own switch escapes
  // them where it inserts them: the texts of the data too.
  EXPECT_TRUE(Has("label:\"\\u003cimg src=x onerror=alert(1)>\""));
  EXPECT_TRUE(Has("label:\"a\\u003cb\""));
  EXPECT_TRUE(Has("ticks:[\"\\u003ci>1\\u003c\\/i>\"]"));
  // The legend label keeps its & as is, because the legend's escapeHtml switch on the next line
  // does the escaping.
  EXPECT_TRUE(Has("labels:[\"x&y\"]"));
  EXPECT_TRUE(Has("escapeHtml:true"));
  EXPECT_TRUE(Has("tickOptions:{escapeHTML:true"));
  EXPECT_TRUE(Has("labelOptions:{escapeHTML:true}"));
  // No text is escaped twice; "x&y" never becomes "x&amp;y".
  EXPECT_FALSE(Has("&amp;y"));
  // A developer who writes HTML on purpose opts in: no switch, no escape.
  chart->SetRawHTMLTexts(true);
  EXPECT_TRUE(Has("text:\"Sales \\u003cb>&\\u003c\\/b>\""));
  EXPECT_TRUE(Has("labels:[\"x&y\"]"));
  // Raw mode writes neither spelling of the switch, escapeHtml for the legend and escapeHTML for
  // ticks, labels and point labels.
  EXPECT_FALSE(Has("escapeHtml"));
  EXPECT_FALSE(Has("escapeHTML"));
}

TEST_F(ChartOptions, CanvasTextsAreNotHtmlEscaped) {
  TIWZQJQPlotOptionsAxesItem* x = Opts()->GetAxes()->Add();
  x->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis);
  x->GetOptions()->SetLabelRenderer(TIWZQJQPlotLabelRenders::jqplrCanvasAxisLabelRenderer);
  x->GetOptions()->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  // The label and the tick are drawn by canvas renderers, chosen on the two lines above.
  x->GetOptions()->SetLabel_("Sales & <Profit>");
  x->GetOptions()->GetTicks()->Add("Q1 & Q2");
  // Drawn on a canvas: the text as it is (no &amp; drawn), script-safe.
  EXPECT_TRUE(Has("label:\"Sales & \\u003cProfit>\""));
  EXPECT_TRUE(Has("ticks:[\"Q1 & Q2\"]"));
  // No entity appears anywhere in the root for canvas texts.
  EXPECT_FALSE(Has("&amp;"));
  EXPECT_FALSE(Has("&lt;"));
}

TEST_F(ChartOptions, PluginTextsFromTheDataAreEscapedByThePlugin) {
  // Point labels: jqPlot's switch on even when the application turned it off.
  TIWZQJQPlotOptionsSeriesDefaults* s = Opts()->GetSeries()->Add();
  s->GetPointLabels()->SetShow(true);
  // The application turns the switch off, but the written point labels still carry
  // escapeHTML:true, as the next two lines check.
  s->GetPointLabels()->SetEscapeHTML(false);
  s->GetPointLabels()->GetLabels()->Add("<b>");
  EXPECT_TRUE(Has("escapeHTML:true"));
  EXPECT_FALSE(Has("escapeHTML:false"));
  // Bubble and block labels come from the data.
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBlockRenderer);
  // The block renderer's options carry escapeHtml:true without the application setting anything.
  EXPECT_TRUE(Has("rendererOptions:{escapeHtml:true}")) << Root();
  // The highlighter's tooltip is inserted as HTML: an escaping editor,
  // unless the application edits the tooltip itself.
  Opts()->GetHighLighter()->SetShow(true);
  // The highlighter writes an editor that escapes &, < and > in the tooltip. It matches "<"
  // through \x3c, so the editor's own text holds no "<".
  EXPECT_TRUE(Has("tooltipContentEditor:function(str){return String(str).replace(/&/g,\"&amp;\")"
                  ".replace(/\\x3c/g,\"&lt;\").replace(/>/g,\"&gt;\");}"))
      << Root();
  // Thanks to \x3c, the whole root text contains no literal "<" at all.
  EXPECT_EQ(Root().find("<"), std::string::npos) << Root();
  // Raw mode removes the tooltip editor and the point-label switch.
  chart->SetRawHTMLTexts(true);
  EXPECT_FALSE(Has("tooltipContentEditor"));
  EXPECT_FALSE(Has("escapeHTML:true"));
}

TEST_F(ChartOptions, RemoteSourceFollowsTheHandlers) {
  // Local data is set first, to show that a data handler clears it.
  chart->SetJQPlotData("[[1]]");
  TIWZQJQPlotGetDataEvent h(chart.get(), [](TObject*, ISuperObject&) {});
  Opts()->SetOnGetJQPlotData(h);
  // Setting the handler turns the remote-source flag on, and the local data becomes "[]".
  EXPECT_TRUE(Opts()->GetRemoteSource());
  EXPECT_EQ(chart->GetJQPlotData(), "[]");
  Opts()->SetOnGetJQPlotDataEx(
      TIWZQJQPlotGetDataExEvent(chart.get(), [](TObject*, TStringList*) {}));
  // Clearing one handler while the other is still set keeps the flag on.
  Opts()->SetOnGetJQPlotData({});
  EXPECT_TRUE(Opts()->GetRemoteSource());
  Opts()->SetOnGetJQPlotDataEx({});
  // The flag goes off only when both handlers are empty.
  EXPECT_FALSE(Opts()->GetRemoteSource());
  // The ciParser data renderer replaces the fetch function.
  Opts()->SetDataRendererType(TIWZQJQPlotDataRendererType::jqpdrtJSON);
  // The JSON data renderer type writes the ciParser reference as dataRenderer.
  EXPECT_TRUE(Has("dataRenderer:$.jqplot.ciParser"));
}

TEST_F(ChartOptions, OptionsOutsideAChartCannotFindIt) {
  Owned<TIWZQJQPlotOptionsLegend> loose(
      TIWZQJSon::CreateSingle<TIWZQJQPlotOptionsLegend>(nullptr, "Legend"));
  // A legend created alone with CreateSingle has no chart above it, so asking for the chart
  // throws.
  EXPECT_EQ(Message([&] { loose->GetJQPlot(); }), "Invalid class typecast");
  Owned<TIWZQJQPlotOptions> root(
      TIWZQJSon::CreateSingle<TIWZQJQPlotOptions>(nullptr, "JQPlotOptions"));
  // A root options object created alone throws the same way.
  EXPECT_EQ(Message([&] { root->GetJQPlot(); }), "Invalid class typecast");
}

TEST_F(ChartOptions, AssignCopiesTheRendererKindAndItsOptions) {
  auto* a = Opts()->GetSeries()->Add();
  a->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  a->BarRendererOptions()->SetBarWidth(7);
  auto* b = Opts()->GetSeries()->Add();
  // Assign copies the renderer kind first, so the bar options accessor works on the copy.
  b->Assign(a);
  EXPECT_EQ(b->GetRenderer(), TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  EXPECT_EQ(b->BarRendererOptions()->GetBarWidth(), 7);
  // The copy has its own options object holding the same width of 7, not a shared pointer.
  EXPECT_NE(b->GetRendererOptions(), a->GetRendererOptions());
}

TEST_F(ChartOptions, RendererMembersWriteOnlyWhatDiffersFromTheirDefaults) {
  TIWZQJQPlotOptionsSeriesDefaults* s = Opts()->GetSeriesDefaults();
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprPieRenderer);
  s->PieRendererOptions()->SetShowDataLabels(true);
  // The data labels text is given as JSON, already quoted, and is written as it is.
  s->PieRendererOptions()->SetDataLabels("\"value\"");
  EXPECT_TRUE(
      Writes(s, {"renderer:$.jqplot.PieRenderer", "dataLabels:\"value\"", "showDataLabels:true"}));
  // Members left at their defaults, such as the label nudge, are not written.
  EXPECT_EQ(Text(s).find("dataLabelNudge"), std::string::npos);
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprMeterGaugeRenderer);
  s->MeterGaugeRendererOptions()->SetLabelPosition(
      TIWZQJQPlotMeterGaugeRendererLabelPosition::jqpmgrlpBottom);
  // The interval given as text "30" is written as the number 30 inside a JSON array.
  s->MeterGaugeRendererOptions()->GetIntervals()->Add("30");
  EXPECT_TRUE(Writes(
      s, {"renderer:$.jqplot.MeterGaugeRenderer", "labelPosition:\"bottom\"", "intervals:[30]"}));
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprOHLCRenderer);
  s->OHLCRendererOptions()->SetCandleStick(true);
  // The OHLC switch starts fresh options, so only candleStick is written and the pie and meter
  // values are gone.
  EXPECT_TRUE(Writes(s, {"renderer:$.jqplot.OHLCRenderer", "rendererOptions:{candleStick:true}"}));
  // A log axis with base 10 writes no base.
  TIWZQJQPlotOptionsAxesDefaults* a = Opts()->GetAxes()->Add()->GetOptions();
  a->SetAxesRender(TIWZQJQPlotAxesRenders::jqparLogAxisRenderer);
  // The cast relies on the log axis renderer chosen on the line above, which makes these options a
  // log renderer's.
  auto* log = static_cast<TIWZQJQPlotLogAxisRendererOptions*>(a->GetAxesRenderOptions());
  // At its default base, the log renderer writes no rendererOptions at all.
  EXPECT_EQ(Text(a).find("rendererOptions"), std::string::npos);
  log->SetBase("2");
  // Base "2" differs from the default and is written as the number 2.
  EXPECT_TRUE(Writes(a, {"renderer:$.jqplot.LogAxisRenderer", "rendererOptions:{base:2}"}));
  // The Mekko axis's bar labels use the plain label renderer's options.
  a->SetAxesRender(TIWZQJQPlotAxesRenders::jqparMekkoAxisRenderer);
  auto* mekko = static_cast<TIWZQJQPlotMekkoAxisRendererOptions*>(a->GetAxesRenderOptions());
  mekko->SetTickMode(TIWZQJQPlotMekkoAxisRendererTickMode::jqpmartmEven);
  mekko->GetBarLabelOptions()->SetShow(false);
  // The bar labels use the plain label renderer's options; show:false is written because it
  // differs from their default.
  EXPECT_TRUE(Writes(a, {"tickMode:\"even\"", "barLabelOptions:{show:false}"}));
}

TEST_F(ChartOptions, CategoryAxisWritesItsTickRendererInsideItsOptions) {
  TIWZQJQPlotOptionsAxesDefaults* a = Opts()->GetAxes()->Add()->GetOptions();
  a->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
  auto* cat = static_cast<TIWZQJQPlotCategoryAxisRendererOptions*>(a->GetAxesRenderOptions());
  // A fresh category renderer holds plain tick renderer options.
  EXPECT_EQ(&cat->GetTickOptionsClass(), &TIWZQJQPlotAxisTickRendererOptions::StaticClass());
  EXPECT_EQ(Text(cat), "{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}}");
  cat->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  // The cast to canvas tick options is valid only after the canvas tick renderer was chosen on the
  // line above.
  static_cast<TIWZQJQPlotCanvasAxisTickRendererOptions*>(cat->GetTickOptions())->SetAngle(-45);
  cat->SetSortMergedLabels(true);
  EXPECT_TRUE(Writes(cat, {"sortMergedLabels:true", "tickRenderer:$.jqplot.CanvasAxisTickRenderer",
                           "tickOptions:{formatter:$.jqplot.DefaultTickFormatter,angle:-45}"}));
  // A copy keeps the kind and the values of the tick renderer.
  TIWZQJQPlotCategoryAxisRendererOptions copy;
  // The copy is a standalone object with no owner. Assign copies the tick renderer kind and the
  // angle of -45.
  copy.Assign(cat);
  EXPECT_EQ(Text(&copy), Text(cat));
  // The axis's own tick renderer is still the plain one; only the category options switched. So
  // the canvas accessor on the axis defaults throws.
  EXPECT_EQ(
      Message([&] { static_cast<TIWZQJQPlotOptionsAxesDefaults*>(a)->TickCanvasAxisOptions(); }),
      "Invalid class typecast");
}

TEST_F(ChartOptions, FixedScriptsStayRawValuesEverywhere) {
  // Every plug-in with a fixed-script member shown at once: no function
  // without a body, no undefined.
  Opts()->GetCursor()->SetShow(true);
  Opts()->GetHighLighter()->SetShow(true);
  TIWZQJQPlotOptionsSeriesDefaults* s = Opts()->GetSeries()->Add();
  s->GetPointLabels()->SetShow(true);
  s->GetTrendline()->SetShow(true);
  s->GetMarkerOptions()->SetSize(4);
  // The canvas tick renderer and the category axis are added so that their fixed members are in
  // the text too.
  Opts()->GetAxesDefaults()->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  TIWZQJQPlotOptionsAxesDefaults* x = Opts()->GetAxes()->Add()->GetOptions();
  x->SetAxesRender(TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
  // The one function is the highlighter's escaping tooltip editor.
  std::string r = Root();
  const std::string editor = "tooltipContentEditor:function(str){";
  ASSERT_NE(r.find(editor), std::string::npos) << r;
  // Removes the editor's opening so that the next search sees any other function in the text.
  r.erase(r.find(editor), editor.size());
  EXPECT_EQ(r.find("function"), std::string::npos) << r;
  // No fixed member is written as undefined.
  EXPECT_EQ(r.find("undefined"), std::string::npos);
  EXPECT_TRUE(Has("cursorLegendFormatString:$.jqplot.Cursor.cursorLegendFormatString"));
  EXPECT_TRUE(Has("pointLabels:{escapeHTML:true,show:true,formatter:$.jqplot.DefaultTickFormatter}"));
  EXPECT_TRUE(Has("shadowRenderer:new $.jqplot.ShadowRenderer()"));
  EXPECT_TRUE(Has("shapeRenderer:new $.jqplot.ShapeRenderer()"));
  EXPECT_TRUE(Has("rendererOptions:{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}}"));
  EXPECT_TRUE(Has("tickRenderer:$.jqplot.CanvasAxisTickRenderer"));
}

TEST_F(ChartOptions, CanvasOverlayWritesEachLineWrappedUnderItsKind) {
  TIWZQJQPlotCanvasOverlayOptions* ov = Opts()->GetCanvasOverlay();
  ov->SetShow(true);
  ov->GetObjects()->GetHorizontalLine()->SetY("5");
  ov->GetObjects()->GetHorizontalLine()->SetColor("#ff0000");
  ov->GetObjects()->GetLine()->GetStart()->Add("1");
  // Only what differs from the line's defaults, its JSON texts as JSON.
  EXPECT_TRUE(Writes(ov, {"show:true", "objects:[{line:{start:[1]}},{horizontalLine:{"}));
  auto* h = ov->GetObjects()->GetHorizontalLine();
  // Key order is not fixed, so the length is compared instead of the text. With both pieces
  // present, an equal length means nothing else is written.
  EXPECT_EQ(Text(h).size(), std::string("{horizontalLine:{y:5,color:\"#ff0000\"}}").size());
  EXPECT_TRUE(Writes(h, {"y:5", "color:\"#ff0000\""}));
}

TEST_F(ChartOptions, ThemeWritesItsMembersAndAlwaysItsSeriesStyle) {
  TIWZQJQPlotThemeEngine* engine = chart->GetJQThemeEngine();
  TIWZQJQPlotOptionsTheme* t = engine->GetThemes()->Add();
  // A fresh theme always writes its seriesStyles object, even when it is empty.
  EXPECT_EQ(Text(t), "{seriesStyles:{}}");
  EXPECT_EQ(engine->GetThemes()->GetJQPlot(), chart.get());
  // The themes never travel inside the engine's own JSON.
  t->SetName("X");
  // The theme's name never appears in the engine's JSON, because the themes are not part of it.
  EXPECT_EQ(ZQOptionJSonText(engine->GetJSon(), false).find("_name"), std::string::npos);
  // The theme starts with line styles, so the pie accessor throws until the kind changes.
  EXPECT_EQ(Message([&] { t->GetPieSeriesStyles(); }), "Invalid class typecast");
  t->GetLineSeriesStyles()->SetColor("#000000");
  // A new kind: a fresh style of its class, the old values gone; the colour
  // lists hold their defaults and are not written until they differ.
  t->SetSerie(TIWZQJQPlotOptionsThemeSerie::jqpotsPie);
  EXPECT_EQ(&t->GetSeriesStylesClass(), &TIWZQJQPlotOptionsPieSeriesStyle::StaticClass());
  TIWZQJQPlotOptionsPieSeriesStyle* pie = t->GetPieSeriesStyles();
  // The pie style holds 16 default series colours; the next line reads the highlight colour at
  // index 15.
  EXPECT_EQ(pie->GetSeriesColors()->Count(), 16);
  EXPECT_EQ(pie->GetHighlightColors()->Strings(15), "#D09AD7");
  EXPECT_TRUE(Writes(t, {"_name:\"X\"", "seriesStyles:{}"}));
  // Only the name and the empty seriesStyles are written while both colour lists hold their
  // defaults.
  EXPECT_EQ(Text(t).size(), std::string("{_name:\"X\",seriesStyles:{}}").size());
  // Removing the last series colour makes that list differ, so the whole list is written. The
  // untouched highlight list stays out.
  pie->GetSeriesColors()->Delete(15);
  EXPECT_NE(Text(t).find("seriesStyles:{seriesColors:[\"#4bb2c5\",\"#EAA228\","),
            std::string::npos);
  EXPECT_EQ(Text(t).find("highlightColors"), std::string::npos);
  t->SetSerie(TIWZQJQPlotOptionsThemeSerie::jqpotsBar);
  // The bar style holds 8 default highlight colours.
  EXPECT_EQ(t->GetBarSeriesStyles()->GetHighlightColors()->Count(), 8);
  t->SetSerie(TIWZQJQPlotOptionsThemeSerie::jqpotsFunnel);
  t->GetFunnelSeriesStyles()->SetSectionMargin(3);
  // The section margin of 3 is written as a float, "3.", with a trailing dot.
  EXPECT_TRUE(Writes(t, {"_name:\"X\"", "seriesStyles:{sectionMargin:3.}"}));
  // Axes by name: a later item of the same axis replaces the earlier one.
  auto* y1 = t->GetAxes()->Add();
  y1->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis);
  y1->SetBorderWidth(1);
  auto* y2 = t->GetAxes()->Add();
  y2->SetAxisType(TIWZQJQPlotOptionsXYAxes::jqpoxyYAxis);
  y2->GetTicks()->SetBorderColor("#ff0000");
  // Both items name the y axis, and only the later item's values are written under yaxis. The
  // first item's border width of 1 does not appear.
  EXPECT_NE(Text(t).find("axes:{yaxis:{ticks:{textColor:\"#ff0000\"}}}"), std::string::npos);
  // A copy of the theme keeps its kind and style values.
  TIWZQJQPlotOptionsTheme* copy = engine->GetThemes()->Add();
  // Assign copies the kind, the name and the style values, so both themes write the same text.
  copy->Assign(t);
  EXPECT_EQ(Text(copy), Text(t));
}

TEST_F(ChartOptions, EveryChartOptionClassBuildsFromItsRows) {
  // Each registered class is created and its members checked against its rows
  // (the overlay's line base too, which no holder creates).
  ZQRegisterEventFunctions();
  // ZQCheckOptionClasses creates each registered class and checks its members against its rows,
  // throwing on a mismatch.
  EXPECT_NO_THROW(ZQCheckOptionClasses());
  std::set<std::string> names;
  // Names go into a set, so a class registered twice still counts once.
  for (const TZQOptionClassEntry& e : ZQRegisteredOptionClasses()) names.insert(e.Class().Name());
  for (const char* cls :
       {"TIWZQJQPlotMeterGaugeRendererOptions", "TIWZQJQPlotCategoryAxisRendererOptions",
        "TIWZQJQPlotShapeRendererOptions", "TIWZQJQPlotShadowRendererOptions",
        "TIWZQJQPlotOptionsTickOptions", "TIWZQJQPlotOptionsTheme",
        "TIWZQJQPlotOptionsFunnelSeriesStyle", "TIWZQJQPlotThemeEngine"})
    EXPECT_EQ(names.count(cls), 1u) << cls;
}

}  // namespace
}  // namespace zq
