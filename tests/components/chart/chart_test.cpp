// The chart control: its page script with and without script debugging, the
// plug-in links, the library's client and the protected client calls, copy
// to image.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_fixture.h"

namespace zq {

// The macro supplies the class implementation for TTestChartImage; the empty body adds no
// behaviour of its own.
ZQ_IMPLEMENT_CLASS(TTestChartImage) {}

namespace {

// ---------------------------------------------------------------- removal

TEST_F(Chart, FreedDuringACallbackDestroysTheClientChartAndClearsItsVariable) {
  // InCallback gathers the scripts queued while the lambda runs, so freeing the chart here must
  // queue the client teardown alongside the other scripts.
  auto scripts = InCallback([&] {
    Free(chart);
    // Clearing the pointer after Free leaves the fixture holding no reference to the freed
    // control.
    chart = nullptr;
  });
  // The scripts are joined so that the order of the two statements can be checked even when they
  // arrive as separate pieces.
  std::string all;
  for (const auto& s : scripts) all += s;
  const std::size_t destroy = all.find(
      "if ((typeof(CHART1JQObj) != \"undefined\") && (CHART1JQObj != null)) "
      "{CHART1JQObj.destroy(); "
      "CHART1JQObj = null;}");
  const std::size_t remove = all.find("$(\"#CHART1\").remove();");
  ASSERT_NE(destroy, std::string::npos) << all;
  ASSERT_NE(remove, std::string::npos) << all;
  // The client chart object has to be destroyed before its container element is removed from the
  // page.
  EXPECT_LT(destroy, remove);
}

// ---------------------------------------------------------------- page script

TEST_F(Chart, RenderScriptWithDataIsOneLineWithoutDebugging) {
  // Without debugging every statement is on one line, in this order: the data variable, the object
  // variable, the jqPlot configuration, then the ready handler that draws with the fixture's
  // default options.
  chart->SetJQPlotData("[[1,2,3]]");
  EXPECT_EQ(chart->GetRenderScript(),
            "var CHART1_DATA = [[1,2,3]];var CHART1JQObj = null;"
            "$.jqplot.config.srcLocation = \"jqPlot\\/\";"
            "$.jqplot.config.pluginLocation = \"jqPlot\\/plugins\\/\";"
            "$(function(){CHART1JQObj = ZQChartPlot(\"CHART1\",CHART1_DATA," +
                kDefaultOptions + ");});");
}

// Debugging keeps the same statements but ends each with CRLF, leaves a blank line before the
// ready handler, and indents the options one space per nesting level.
TEST_F(Chart, RenderScriptWithDataHasLinesWithDebugging) {
  Debug(true);
  chart->SetJQPlotData("[[1,2,3]]");
  EXPECT_EQ(chart->GetRenderScript(),
            "var CHART1_DATA = [[1,2,3]];\r\n"
            "var CHART1JQObj = null;\r\n"
            "$.jqplot.config.srcLocation = \"jqPlot\\/\";\r\n"
            "$.jqplot.config.pluginLocation = \"jqPlot\\/plugins\\/\";\r\n"
            "\r\n"
            "$(function(){\r\n"
            "CHART1JQObj = ZQChartPlot(\"CHART1\",CHART1_DATA,{\r\n"
            " axesDefaults: {\r\n"
            "  tickOptions: {\r\n"
            "   formatter: $.jqplot.DefaultTickFormatter\r\n"
            "  }\r\n"
            " },\r\n"
            " seriesDefaults: {\r\n"
            "  rendererOptions: {}\r\n"
            " }\r\n"
            "});\r\n"
            "});\r\n");
}

// Setting an OnGetJQPlotData handler replaces the stored data with an empty array; the options
// then get a dataRenderer that fetches the points synchronously from the control's own URL.
TEST_F(Chart, RenderScriptWithRemoteDataFetchesFromTheDataUrl) {
  chart->SetJQPlotData("[[5,6]]");
  chart->SetOnGetJQPlotData(TIWZQJQPlotGetDataEvent(chart, [](TObject*, ISuperObject&) {}));
  EXPECT_EQ(chart->GetJQPlotData(), "[]");
  const std::string url = chart->GetJQPlotOptions()->GetDataRendererUrl();
  // rfind with start position 0 is a prefix test: the URL starts with the callback path and its
  // last 13 characters are the action name.
  ASSERT_EQ(url.rfind("/IWZQJQ/ID", 0), 0u);
  EXPECT_EQ(url.substr(url.size() - 13), "ActionGetData");
  // The URL goes into the script as an escaped string literal, so the expected text is built from
  // the same escaping.
  const std::string escapedUrl = ZQJsEscape(url);
  EXPECT_EQ(chart->GetRenderScript(),
            "var CHART1_DATA = [];var CHART1JQObj = null;"
            "$.jqplot.config.srcLocation = \"jqPlot\\/\";"
            "$.jqplot.config.pluginLocation = \"jqPlot\\/plugins\\/\";"
            "$(function(){CHART1JQObj = ZQChartPlot(\"CHART1\",CHART1_DATA,"
            "{axesDefaults:{tickOptions:{formatter:$.jqplot.DefaultTickFormatter}},"
            "dataRenderer:function(plot, options) { var ret = null; $.ajax({ async: false, "
            "dataType:\"json\", url: " +
                escapedUrl +
                ", success: function(data) {      ret = data;    } }); return ret; } ,"
                "seriesDefaults:{rendererOptions:{}}});});");
  // With debugging the fetch function is one statement per line.
  Debug(true);
  // With debugging only the opening of the fetch function is checked, with one statement per line
  // up to the URL.
  const std::string script = chart->GetRenderScript();
  EXPECT_NE(script.find("dataRenderer: function(plot, options) {\r\nvar ret = null;\r\n$.ajax({\r\n"
                        "async: false,\r\ndataType:\"json\",\r\nurl: " +
                        escapedUrl + ",\r\n"),
            std::string::npos);
  // The application's own data renderer wins.
  chart->GetJQPlotOptions()->GetDataRenderer()->SetScript("return [[1,1]];");
  // Once the application supplies its own data renderer script, no ajax fetch is written at all.
  EXPECT_EQ(chart->GetRenderScript().find("$.ajax"), std::string::npos);
}

// With neither data nor a data handler there is nothing to plot, so the render script is empty
// whether or not debugging is on.
TEST_F(Chart, NoDataAndNoHandlerWritesNoChartScript) {
  EXPECT_EQ(chart->GetRenderScript(), "");
  Debug(true);
  EXPECT_EQ(chart->GetRenderScript(), "");
  // The page still has the container and the links.
  const std::string page = host.Get("/").Body();
  // The container div and the jqPlot script and style links are still on the page; only the plot
  // call is absent.
  EXPECT_NE(page.find("<div id=\"CHART1\""), std::string::npos);
  EXPECT_NE(page.find("/jq/jqPlot/jquery.jqplot.js"), std::string::npos);
  EXPECT_NE(page.find("/jq/jqPlot/jquery.jqplot.css"), std::string::npos);
  EXPECT_EQ(page.find("ZQChartPlot(\"CHART1\""), std::string::npos);
}

// The data text goes out as given except that each "</" becomes "<\/"; configuration strings are
// escaped as string literals, with the quote, "<", "/" and CR LF all escaped.
TEST_F(Chart, DataAndConfigurationTextsCannotCloseTheScriptBlock) {
  chart->SetJQPlotData("[[1,\"</script><script>alert(1)</script>\"]]");
  chart->GetJQPlotConfig()->SetErrorMessage("\"</script>\r\n");
  const std::string script = chart->GetRenderScript();
  EXPECT_EQ(script.find("</"), std::string::npos);
  EXPECT_NE(script.find("var CHART1_DATA = [[1,\"<\\/script><script>alert(1)<\\/script>\"]];"),
            std::string::npos);
  EXPECT_NE(script.find("$.jqplot.config.errorMessage = \"\\\"\\u003c\\/script>\\r\\n\";"),
            std::string::npos);
  // ZQScriptBlockSafe changes only the pair "</": a lone "<" or "/" stays, so "<</x</" becomes
  // "<<\/x<\/", and an empty text stays empty.
  EXPECT_EQ(ZQScriptBlockSafe("<</x</"), "<<\\/x<\\/");
  EXPECT_EQ(ZQScriptBlockSafe("/a</b<"), "/a<\\/b<");
  EXPECT_EQ(ZQScriptBlockSafe(""), "");
  // Empty data text is stored as an empty array; the same text changes nothing.
  chart->SetJQPlotData("");
  // An empty data text is stored as the empty array "[]".
  EXPECT_EQ(chart->GetJQPlotData(), "[]");
}

// With defaults only the two file locations are written; every other configuration value is
// written only once it has been changed.
TEST_F(Chart, ConfigurationWritesOneAssignmentPerValue) {
  EXPECT_EQ(chart->GetConfigScript(),
            "$.jqplot.config.srcLocation = \"jqPlot\\/\";"
            "$.jqplot.config.pluginLocation = \"jqPlot\\/plugins\\/\";");
  TIWZQJQPlotConfig* c = chart->GetJQPlotConfig();
  c->SetCatchErrors(true);
  c->SetDefaultHeight(250);
  c->SetDashLength(4.5);
  // Deleting the first default colour makes the list differ from the default, so the whole list is
  // written, now starting at "#EAA228"; the untouched negative colours are not.
  c->GetDefaultColors()->Delete(0);
  const std::string s = chart->GetConfigScript();
  EXPECT_NE(s.find("$.jqplot.config.catchErrors = true;"), std::string::npos);
  EXPECT_NE(s.find("$.jqplot.config.defaultHeight = 250;"), std::string::npos);
  EXPECT_NE(s.find("$.jqplot.config.dashLength = 4.5;"), std::string::npos);
  EXPECT_NE(s.find("$.jqplot.config.defaultColors = [\"#EAA228\","), std::string::npos);
  EXPECT_EQ(s.find("defaultNegativeColors"), std::string::npos);
}

// The before-init script runs ahead of the data variable, and each event that has a script is
// bound to the container after the chart is drawn.
TEST_F(Chart, ClientEventsAreBoundAfterTheChartIsDrawn) {
  chart->SetJQPlotData("[[1,2]]");
  chart->GetJQPlotEvents()->GetOnDataClick()->SetScript(
      "function(ev, seriesIndex){window.x=seriesIndex;}");
  chart->GetJQPlotEvents()->GetOnDataUnhighlight()->SetScript("function(){window.y=1;}");
  chart->GetJQPlotEvents()->GetOnBeforeInit()->SetScript("window.before=1;");
  const std::string s = chart->GetRenderScript();
  EXPECT_LT(s.find("window.before=1;"), s.find("var CHART1_DATA"));
  const std::size_t drawn = s.find("CHART1JQObj = ZQChartPlot(");
  const std::size_t click = s.find(
      "$(\"#CHART1\").bind(\"jqplotDataClick\",function(ev, seriesIndex){window.x=seriesIndex;});");
  const std::size_t unhl = s.find("$(\"#CHART1\").bind(\"jqplotDataUnhighlight\",");
  ASSERT_NE(click, std::string::npos);
  ASSERT_NE(unhl, std::string::npos);
  // Bindings follow the plot call and keep this order, click before unhighlight; the highlight
  // event, which has no script, is not bound.
  EXPECT_LT(drawn, click);
  EXPECT_LT(click, unhl);
  EXPECT_EQ(s.find("jqplotDataHighlight\""), std::string::npos);
  // The events object writes nothing into the options.
  EXPECT_EQ(chart->OptionsText().find("jqplotData"), std::string::npos);
}

// Each browser parameter pairs a name with a client expression; the binding sends them through the
// control's DoAjaxRequest.
TEST_F(Chart, ClickHandlerGetsTheClientArguments) {
  chart->SetJQPlotData("[[1,2]]");
  TIWZQJSonFunc* click = chart->GetJQPlotEvents()->GetOnDataClick();
  click->GetBrowserParams()->AddParam("seriesIndex", "seriesIndex");
  click->GetBrowserParams()->AddParam("pointIndex", "pointIndex");
  std::string got;
  click->SetOnEvent(TIWZQEvent(chart, [&](TObject*, TStringList* AParams) {
    got = AParams->Values("seriesIndex") + "/" + AParams->Values("pointIndex");
  }));
  EXPECT_NE(chart->GetEventBindings().find("CHART1.DoAjaxRequest"), std::string::npos);
  // The callback names the event by its path in ajaxevent, and the handler reads the sent
  // parameters by name from the list.
  host.Callback(
      "CHART1.DoAjaxRequest",
      {{"ajaxevent", "JQPlotEvents.OnDataClick"}, {"seriesIndex", "1"}, {"pointIndex", "2"}});
  EXPECT_EQ(got, "1/2");
}

// The typed click handler adds its own parameters, each URL-encoded, with the value taken as
// data[1] of the clicked point.
TEST_F(Chart, TypedClickHandlerGetsIndexesAndValue) {
  chart->SetJQPlotData("[[1,2]]");
  std::vector<TChartClickEvent> got;
  chart->OnDataClick([&](const TChartClickEvent& e) { got.push_back(e); });
  const std::string bindings = chart->GetEventBindings();
  EXPECT_NE(bindings.find("\"&seriesIndex=\"+encodeURIComponent(seriesIndex)"), std::string::npos)
      << bindings;
  EXPECT_NE(bindings.find("\"&value=\"+encodeURIComponent(data[1])"), std::string::npos)
      << bindings;
  // The texts "1", "2" and "-7.25" are parsed into two integers and a double, and Sender is the
  // chart.
  host.Callback("CHART1.DoAjaxRequest", {{"ajaxevent", "JQPlotEvents.OnDataClick"},
                                         {"seriesIndex", "1"},
                                         {"pointIndex", "2"},
                                         {"value", "-7.25"}});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Sender, chart);
  EXPECT_EQ(got[0].SeriesIndex, 1);
  EXPECT_EQ(got[0].PointIndex, 2);
  EXPECT_DOUBLE_EQ(got[0].Value, -7.25);
}

// A parameter that cannot be parsed, or that is missing, stops the handler from being called and
// is logged; the callback itself still returns no error.
TEST_F(Chart, TypedClickWithABadIndexIsLoggedAndNotHandled) {
  chart->SetJQPlotData("[[1,2]]");
  int calls = 0;
  chart->OnDataClick([&](const TChartClickEvent&) { ++calls; });
  std::vector<TZQLogRecord> records;
  // The previous log hook is saved here and put back before the checks, so that later logging does
  // not write into this test's vector.
  TZQLogHook saved = ZQSetLogHook([&](const TZQLogRecord& r) { records.push_back(r); });
  auto r = host.Callback("CHART1.DoAjaxRequest", {{"ajaxevent", "JQPlotEvents.OnDataClick"},
                                                  {"seriesIndex", "one"},
                                                  {"pointIndex", "2"},
                                                  {"value", "3"}});
  // The right click is its own event: a missing value rejects it too.
  chart->OnDataRightClick([&](const TChartClickEvent&) { ++calls; });
  host.Callback(
      "CHART1.DoAjaxRequest",
      {{"ajaxevent", "JQPlotEvents.OnDataRightClick"}, {"seriesIndex", "0"}, {"pointIndex", "0"}});
  ZQSetLogHook(saved);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(r.Error.empty()) << r.Error;
  // One record for each rejected callback: first the text "one" where an integer is needed, then
  // the value missing from the right click.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Message,
            "TChartClickEvent: parameter \"seriesIndex\" (integer) is not an integer: \"one\"; the "
            "handler was not called");
  // The record carries where it came from, the request path and a session label that is set, not
  // "-".
  EXPECT_EQ(records[0].Where, "event");
  EXPECT_FALSE(records[0].Path.empty());
  EXPECT_NE(records[0].SessionLabel, "-");
  EXPECT_EQ(
      records[1].Message,
      "TChartClickEvent: parameter \"value\" (number) is missing; the handler was not called");
}

// ---------------------------------------------------------------- links

TEST_F(Chart, PluginFilesFollowTheOptionsInWalkOrder) {
  // Links lists the plug-in files in the order the options are walked, keeping duplicates: each
  // bar series adds barRenderer again, and each canvas renderer first adds the canvasTextRenderer
  // it depends on.
  Debug(true);
  TIWZQJQPlotOptions* o = chart->GetJQPlotOptions();
  o->GetSeriesDefaults()->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  o->GetSeries()->Add()->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  auto* pie = o->GetSeries()->Add();
  pie->SetRenderer(TIWZQJQPlotSeriesRenders::jqprPieRenderer);
  pie->GetPointLabels()->SetShow(true);
  pie->GetTrendline()->SetShow(true);
  o->GetAxesDefaults()->SetTickRenderer(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  o->GetAxesDefaults()->SetLabelRenderer(TIWZQJQPlotLabelRenders::jqplrCanvasAxisLabelRenderer);
  o->GetAxes()->Add()->GetOptions()->SetAxesRender(TIWZQJQPlotAxesRenders::jqparDateAxisRenderer);
  o->GetLegend()->SetLegendRenderer(TIWZQJQPlotLegendRenders::jqplrEnhancedLegendRenderer);
  // This list is taken before the legend is shown, so its renderer file is not in it.
  const std::vector<std::string> withoutLegend = Links();
  o->GetLegend()->SetShow(true);
  o->GetCursor()->SetShow(true);
  o->GetDragable()->SetEnable(true);
  o->GetHighLighter()->SetShow(true);
  o->GetCanvasOverlay()->SetShow(true);
  // The JSON data renderer type adds ciParser; the category axis comes last, added because bars
  // are present.
  o->SetDataRendererType(TIWZQJQPlotDataRendererType::jqpdrtJSON);
  const std::string p = "jqPlot/plugins/jqplot.";
  EXPECT_EQ(Links(), (std::vector<std::string>{
                         "jqPlot/jquery.jqplot.js", p + "barRenderer.js", p + "barRenderer.js",
                         p + "pieRenderer.js", p + "pointLabels.js", p + "trendline.js",
                         p + "canvasTextRenderer.js", p + "canvasAxisTickRenderer.js",
                         p + "canvasTextRenderer.js", p + "canvasAxisLabelRenderer.js",
                         p + "dateAxisRenderer.js", p + "enhancedLegendRenderer.js",
                         p + "cursor.js", p + "dragable.js", p + "highlighter.js",
                         p + "canvasOverlay.js", p + "ciParser.js",
                         // the client's default axis of bars
                         p + "categoryAxisRenderer.js"}));
  EXPECT_EQ(std::count(withoutLegend.begin(), withoutLegend.end(), p + "enhancedLegendRenderer.js"),
            0);
  // The page links each file once, minified without debugging.
  Debug(false);
  chart->SetJQPlotData("[[1]]");
  const std::string page = host.Get("/").Body();
  const std::string bar = "/jq/jqPlot/plugins/jqplot.barRenderer.min.js";
  EXPECT_NE(page.find(bar), std::string::npos);
  // Searching again from just past the first match finds nothing, which proves the bar renderer is
  // linked only once.
  EXPECT_EQ(page.find(bar, page.find(bar) + 1), std::string::npos);
  EXPECT_NE(page.find("/jq/jqPlot/jquery.jqplot.min.css"), std::string::npos);
}

// The library's client draws the chart; bars and text categories get the
// category axis plug-in its defaults use. Without the look: plain jqPlot
// and the options' own plug-ins only.
TEST_F(Chart, TheLibrarysClientDrawsTheChartAndLinksTheCategoryAxisForBarsAndTexts) {
  // all copies the control's script links into a vector, so files can be counted with std::count.
  const std::string category = "jqPlot/plugins/jqplot.categoryAxisRenderer.js";
  auto all = [&] {
    TStringList l;
    chart->GetScriptLinks(l);
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.Strings(i));
    return out;
  };
  auto count = [](const std::vector<std::string>& AList, const std::string& AFile) {
    return std::count(AList.begin(), AList.end(), AFile);
  };
  Debug(true);
  // Numeric x values need only the library's client file and no category axis.
  chart->SetJQPlotData("[[[1,2],[2,3]]]");
  EXPECT_EQ(count(all(), "zq.chart.js"), 1);
  EXPECT_EQ(count(all(), category), 0);
  // Text x values: categories.
  chart->SetJQPlotData("[[[\"Apples\",4],[\"Pears\",7]]]");
  EXPECT_EQ(count(all(), category), 1);
  chart->SetJQPlotData("[[[1,2],[2,3]]]");
  // A bar series (defaults or one series): once, also with an explicit axis.
  TIWZQJQPlotOptions* o = chart->GetJQPlotOptions();
  auto* s = o->GetSeries()->Add();
  s->SetRenderer(TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  // A bar series links the category axis once, and an explicit category axis on top of it does not
  // add a second link.
  EXPECT_EQ(count(all(), category), 1);
  o->GetAxes()->Add()->GetOptions()->SetAxesRender(
      TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer);
  EXPECT_EQ(count(all(), category), 1);
  EXPECT_NE(chart->GetRenderScript().find("CHART1JQObj = ZQChartPlot(\"CHART1\",CHART1_DATA,{"),
            std::string::npos);
  // The look turned off: jqPlot as the options say.
  o->GetAxes()->Clear();
  // Without the look defaults the category axis is dropped and the script calls $.jqplot directly
  // instead of ZQChartPlot.
  chart->SetLookDefaults(false);
  EXPECT_EQ(count(all(), category), 0);
  EXPECT_EQ(count(all(), "zq.chart.js"), 1);  // the image copy still uses it
  const std::string script = chart->GetRenderScript();
  EXPECT_NE(script.find("CHART1JQObj = $.jqplot(\"CHART1\",CHART1_DATA,{"), std::string::npos);
  EXPECT_EQ(script.find("ZQChartPlot"), std::string::npos);
}

// Empty and default renderers (line, linear axis, axis tick, default legend) add no file, so the
// count stays 0.
TEST_F(Chart, FileListAddsAndRemovesRendererFiles) {
  TIWZQPluginsFilesToLoad files;
  files.AddRenderFile("");
  files.AddRenderFile(TIWZQJQPlotSeriesRenders::jqprLineRenderer);
  files.AddRenderFile(TIWZQJQPlotAxesRenders::jqparLinearAxisRenderer);
  files.AddRenderFile(TIWZQJQPlotTickRenders::jqptrAxisTickRenderer);
  files.AddRenderFile(TIWZQJQPlotLegendRenders::jqplrDefault);
  EXPECT_EQ(files.Count(), 0);
  files.AddRenderFile(TIWZQJQPlotSeriesRenders::jqprBezierCurveRenderer);
  files.AddRenderFile(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  files.AddRenderFile(TIWZQJQPlotLabelRenders::jqplrCanvasAxisLabelRenderer);
  // File names keep their case and take the minified suffix.
  EXPECT_EQ(files.Strings(0), "jqPlot/plugins/jqplot.BezierCurveRenderer.min.js");
  // The canvas tick renderer added a text renderer and its own file; removing it takes its file
  // and the first text renderer, leaving Bezier, text and label.
  files.RemoveRenderFile(TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer);
  // The first canvasTextRenderer went with the tick renderer; the label's stays.
  EXPECT_EQ(files.Count(), 3);
  EXPECT_EQ(files.Strings(1), "jqPlot/plugins/jqplot.canvasTextRenderer.min.js");
  EXPECT_EQ(files.Strings(2), "jqPlot/plugins/jqplot.canvasAxisLabelRenderer.min.js");
  // RemoveFromList removes an entry given by its full path.
  files.RemoveFromList("jqPlot/plugins/jqplot.BezierCurveRenderer.min.js");
  EXPECT_EQ(files.Count(), 2);
}

// ---------------------------------------------------------------- client calls

TEST_F(Chart, ClientCallsRunOnlyWhileTheChartExists) {
  // Each client call is wrapped in a check that the chart object exists and is not null, so it
  // does nothing before the chart is drawn or after it is destroyed.
  EXPECT_EQ(chart->jsRedraw(false),
            "if ((typeof(CHART1JQObj) != \"undefined\") && (CHART1JQObj != null)) {"
            "CHART1JQObj.redraw(false);}");
  // A nullptr argument is written as null.
  EXPECT_EQ(chart->jsDrawSeries(nullptr, 2),
            "if ((typeof(CHART1JQObj) != \"undefined\") && (CHART1JQObj != null)) {"
            "CHART1JQObj.drawSeries(null,2);}");
  EXPECT_NE(chart->jsReplot(SO("{resetAxes:true}")).find("CHART1JQObj.replot({resetAxes:true});"),
            std::string::npos);
  EXPECT_NE(chart->jsResetAxesScale(true, nullptr).find("CHART1JQObj.resetAxesScale(true,null);"),
            std::string::npos);
  // A target already in double quotes and a bare one give the same call; any other text is escaped
  // as a string literal.
  EXPECT_NE(chart->jsInit("\"CHART1\"", SO("[[1]]"), nullptr)
                .find("CHART1JQObj.init(\"CHART1\",[[1]],null);"),
            std::string::npos);
  // The target is a text, escaped like any other.
  EXPECT_NE(chart->jsInit("CHART1", SO("[[1]]"), nullptr)
                .find("CHART1JQObj.init(\"CHART1\",[[1]],null);"),
            std::string::npos);
  // The hostile target has its quote, slashes and "<" escaped, so it cannot end the string or the
  // script block.
  EXPECT_NE(chart->jsInit("a\");alert(1);//</script>", SO("[[1]]"), nullptr)
                .find("CHART1JQObj.init(\"a\\\");alert(1);\\/\\/\\u003c\\/script>\",[[1]],null);"),
            std::string::npos);
  // jqPlot's reInitialize gets the data and the options.
  EXPECT_NE(
      chart->jsReInitialize(SO("[[1,2]]"), SO("{}")).find("CHART1JQObj.reInitialize([[1,2]],{});"),
      std::string::npos);
  Debug(true);
  // With debugging the guard body and closing brace each end with CRLF.
  EXPECT_EQ(chart->jsMoveSeriesToFront(1),
            "if ((typeof(CHART1JQObj) != \"undefined\") && (CHART1JQObj != null)) {\r\n"
            "CHART1JQObj.moveSeriesToFront(1);\r\n}\r\n");
  Debug(false);
  // Calls made inside a callback are queued in the order they are made, so the destroy comes
  // before quickInit.
  auto scripts = InCallback([&] {
    chart->DestroyJQPlot();
    chart->QuickInit();
    chart->RestoreOriginalSeriesOrder();
  });
  std::string all;
  for (const auto& s : scripts) all += s;
  const std::size_t destroy = all.find("CHART1JQObj.destroy();");
  const std::size_t quick = all.find("CHART1JQObj.quickInit();");
  ASSERT_NE(destroy, std::string::npos);
  ASSERT_NE(quick, std::string::npos);
  EXPECT_LT(destroy, quick);
  EXPECT_NE(all.find("CHART1JQObj.restoreOriginalSeriesOrder()"), std::string::npos);
}

TEST_F(Chart, AfterResizeRedrawsAndRecomputesBarWidths) {
  // No resize script is written until redrawing after a resize is turned on.
  EXPECT_EQ(chart->GetAfterResizeScript(), "");
  chart->SetJQReDrawAfterResize(true);
  EXPECT_EQ(chart->GetAfterResizeScript(), "CHART1JQObj.replot({resetAxes:true});");
  chart->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
      TIWZQJQPlotSeriesRenders::jqprBarRenderer);
  // With bars, each series' barWidth is cleared first so that the replot computes the widths again
  // for the new size.
  EXPECT_EQ(chart->GetAfterResizeScript(),
            "$.each(CHART1JQObj.series,function(index,series){series.barWidth = undefined;});"
            "CHART1JQObj.replot({resetAxes:true});");
}

TEST_F(Chart, ChartToImageFillsTheImageControl) {
  // The script looks up the image's element and sets its source to the chart's image URL only when
  // that element exists.
  EXPECT_EQ(chart->jsChartToImage(image),
            "var $img = $(\"#IMG1_IMG\"); "
            "if ($img.length > 0) {  $img[0].src = ZQChartImageURL(\"CHART1\"); } ");
  // Inside a callback ChartToImage queues exactly one script.
  auto scripts = InCallback([&] { chart->ChartToImage(image); });
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("ZQChartImageURL(\"CHART1\")"), std::string::npos);
  std::string nilError, typeError;
  InCallback([&] {
    // Message captures the error text: a null image and a control that is not an image are
    // rejected with separate messages.
    nilError = Message([&] { chart->ChartToImage(nullptr); });
    typeError = Message([&] { chart->ChartToImage(chart); });
  });
  EXPECT_EQ(nilError, "Image cannot be nil.");
  EXPECT_EQ(typeError, "Invalid component type.");
  // The script alone checks the same (no image: no crash).
  EXPECT_EQ(Message([&] { chart->jsChartToImage(nullptr); }), "Image cannot be nil.");
  EXPECT_EQ(Message([&] { chart->jsChartToImage(chart); }), "Invalid component type.");
}

}  // namespace
}  // namespace zq
