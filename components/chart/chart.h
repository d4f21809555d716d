// The chart control: a chart drawn in the browser by jqPlot.
//
//   auto* chart = Create<TIWZQJQPlot>(form);
//   chart->SetJQPlotData("[[[1,2],[2,5],[3,4]]]");
//   chart->GetJQPlotOptions()->GetTitle()->SetText("Sales");
//   chart->GetJQPlotOptions()->GetSeriesDefaults()->SetRenderer(
//       TIWZQJQPlotSeriesRenders::jqprBarRenderer);
//
// The page gets NAME_DATA (the data), the client chart object NAMEJQObj
// (null until the page is ready), the $.jqplot.config assignments and a ready
// function that draws the chart and binds its client events; the core file
// and exactly the plug-ins the options need are linked, with the library's
// chart client (zq.chart.js: defaults, theme colours, resizing, the image)
// and, for bar series or data with texts, the category axis plug-in. A chart with neither
// data nor a data handler writes no chart script.
//
// Remote data: with OnGetJQPlotDataStream, OnGetJQPlotData or
// OnGetJQPlotDataEx assigned (asked in that order), the chart registers a
// "GetData" URL with the action map and the options' dataRenderer fetches the
// data from it; the reply is strict JSON. The streamed handler describes its
// series (TZQChartDataStream, chartdata.h): their text is written point by
// point as the client takes it (the first chunk at once, under the session's
// lock), so the memory a reply takes does not grow with its points. A
// handler that raises gets HTTP 500 with a generic text, and a point writer
// that raises later cuts the reply off; the detail goes to the server log
// (ZQChartLog).
//
// During a callback the client calls (Redraw, Replot, ReInitialize...) append
// script that runs only when the client object exists (DoProtectMethod).
#pragma once

#include <functional>
#include <string>

#include "components/chart/chartdata.h"
#include "components/chart/chartthemes.h"
#include "events/typedevent.h"
#include "framework/jqcontainer.h"

namespace zq {

class THTTPRequest;
class THTTPReply;
class TIWZQJSContainer;

// Where the chart writes what the browser must not see (a data handler's
// exception text). Default: standard error. Set at start-up only.
using TZQChartLogFn = void (*)(const std::string& AMessage);
void ZQSetChartLog(TZQChartLogFn AFn);
void ZQChartLog(const std::string& AMessage);

// Text written into a script block: "</" becomes "<\/" so that the text
// cannot end the block.
std::string ZQScriptBlockSafe(std::string_view AText);

// The plug-in files a chart links, in the order added (repeats kept; the
// page links each URL once). Names are relative to the script folder.
class TIWZQPluginsFilesToLoad : public TStringList {
  ZQ_CLASS(TIWZQPluginsFilesToLoad, TStringList)
  using TStringList::TStringList;

  // "jqPlot/plugins/jqplot." + stem + ".js" (".min.js" with debugging off).
  static std::string PluginFile(const std::string& AStem);

  void AddRenderFile(const std::string& AFile);
  void AddRenderFile(TIWZQJQPlotSeriesRenders ARenderer);
  void AddRenderFile(TIWZQJQPlotAxesRenders ARenderer);
  void AddRenderFile(TIWZQJQPlotTickRenders ARenderer);
  void AddRenderFile(TIWZQJQPlotLabelRenders ARenderer);
  void AddRenderFile(TIWZQJQPlotLegendRenders ARenderer);
  void RemoveRenderFile(const std::string& AFile);
  void RemoveFromList(const std::string& AFile) { RemoveRenderFile(AFile); }
  void RemoveRenderFile(TIWZQJQPlotSeriesRenders ARenderer);
  void RemoveRenderFile(TIWZQJQPlotAxesRenders ARenderer);
  void RemoveRenderFile(TIWZQJQPlotTickRenders ARenderer);
  void RemoveRenderFile(TIWZQJQPlotLabelRenders ARenderer);
  void RemoveRenderFile(TIWZQJQPlotLegendRenders ARenderer);
};

// A click (or right click) on a data point: the series and point indexes and
// the point's value (its y).
#define ZQ_CHART_CLICK_FIELDS(X)                    \
  X(int, SeriesIndex, "seriesIndex", "seriesIndex") \
  X(int, PointIndex, "pointIndex", "pointIndex")    \
  X(double, Value, "value", "data[1]")
ZQ_TYPED_EVENT(TChartClickEvent, ZQ_CHART_CLICK_FIELDS)

class TIWZQJQCustomPlot : public TIWZQJQContainer {
  ZQ_CLASS(TIWZQJQCustomPlot, TIWZQJQContainer)
 public:
  explicit TIWZQJQCustomPlot(TComponent* AOwner);
  ~TIWZQJQCustomPlot() override;
  void BeforeDestruction() override;

  // ---- published
  TIWZQJQPlotOptions* GetJQPlotOptions();
  void SetJQPlotOptions(TIWZQJQPlotOptions* AValue) { GetJQPlotOptions()->Assign(AValue); }
  const std::string& GetJQPlotData() const { return FJQPlotData; }
  // An empty text is stored as "[]".
  void SetJQPlotData(const std::string& AValue);
  TIWZQJQPlotConfig* GetJQPlotConfig();
  void SetJQPlotConfig(TIWZQJQPlotConfig* AValue) { GetJQPlotConfig()->Assign(AValue); }
  TIWZQJQPlotEvents* GetJQPlotEvents();
  void SetJQPlotEvents(TIWZQJQPlotEvents* AValue) { GetJQPlotEvents()->Assign(AValue); }
  // Typed handlers of the data-point events (ajax; replacing any handler).
  void OnDataClick(TZQTypedHandler<TChartClickEvent> AHandler);
  void OnDataRightClick(TZQTypedHandler<TChartClickEvent> AHandler);
  TIWZQJQPlotThemeEngine* GetJQThemeEngine();
  void SetJQThemeEngine(TIWZQJQPlotThemeEngine* AValue) { GetJQThemeEngine()->Assign(AValue); }
  const TIWZQJQPlotGetDataEvent& GetOnGetJQPlotData() {
    return GetJQPlotOptions()->GetOnGetJQPlotData();
  }
  void SetOnGetJQPlotData(const TIWZQJQPlotGetDataEvent& AValue) {
    GetJQPlotOptions()->SetOnGetJQPlotData(AValue);
  }
  const TIWZQJQPlotGetDataExEvent& GetOnGetJQPlotDataEx() {
    return GetJQPlotOptions()->GetOnGetJQPlotDataEx();
  }
  void SetOnGetJQPlotDataEx(const TIWZQJQPlotGetDataExEvent& AValue) {
    GetJQPlotOptions()->SetOnGetJQPlotDataEx(AValue);
  }
  const TIWZQJQPlotGetDataStreamEvent& GetOnGetJQPlotDataStream() {
    return GetJQPlotOptions()->GetOnGetJQPlotDataStream();
  }
  void SetOnGetJQPlotDataStream(const TIWZQJQPlotGetDataStreamEvent& AValue) {
    GetJQPlotOptions()->SetOnGetJQPlotDataStream(AValue);
  }
  bool GetJQReDrawAfterResize() const { return FJQReDrawAfterResize; }
  void SetJQReDrawAfterResize(bool AValue) { FJQReDrawAfterResize = AValue; }
  // Titles, labels, tick and legend texts are HTML-escaped unless this is
  // set (default false): the application then writes HTML on purpose.
  bool GetRawHTMLTexts() const { return FRawHTMLTexts; }
  void SetRawHTMLTexts(bool AValue) { FRawHTMLTexts = AValue; }
  // The library's look (default true): the chart is drawn by ZQChartPlot
  // (zq.chart.js), which fills in what the options leave open (a category
  // axis for bars, whole-number ticks, the page theme's colours, labels kept
  // inside the element) and draws the chart again when its element's width
  // changes. False: plain $.jqplot with the options as they are.
  bool GetLookDefaults() const { return FLookDefaults; }
  void SetLookDefaults(bool AValue) { FLookDefaults = AValue; }

  // ---- client object and protected calls
  // The page variable of the client chart: GetJQHTMLName() + "JQObj".
  std::string GetObjectName() { return GetJQHTMLName() + "JQObj"; }
  // The statement, run only while the client chart exists.
  std::string DoProtectMethod(const std::string& AStatement);

  std::string jsDestroyJQPlot();
  void DestroyJQPlot();
  // When the chart leaves the page (freed or rendered again during a
  // callback): the client chart is destroyed and its page variable cleared.
  std::string GetPluginDestroyJs() override;
  std::string jsDrawJQPlot();
  void DrawJQPlot();
  std::string jsDrawSeries(ISuperObject AOptions, int ASeriesIndex);
  void DrawSeries(ISuperObject AOptions, int ASeriesIndex);
  // The target (the element's id) is written as an escaped script string
  // (ZQJsNameLiteral).
  std::string jsInit(const std::string& ATarget, ISuperObject AData, ISuperObject AOptions);
  void Init(const std::string& ATarget, ISuperObject AData, ISuperObject AOptions);
  std::string jsMoveSeriesToBack(int ASeriesIndex);
  void MoveSeriesToBack(int ASeriesIndex);
  std::string jsMoveSeriesToFront(int ASeriesIndex);
  void MoveSeriesToFront(int ASeriesIndex);
  std::string jsQuickInit();
  void QuickInit();
  std::string jsRedraw(bool AClear);
  void Redraw(bool AClear);
  std::string jsReplot(ISuperObject AOptions);
  void Replot(ISuperObject AOptions);
  std::string jsResetAxesScale(bool AAxes, ISuperObject AOptions);
  void ResetAxesScale(bool AAxes, ISuperObject AOptions);
  std::string jsRestoreOriginalSeriesOrder();
  void RestoreOriginalSeriesOrder();
  std::string jsRestorePreviousSeriesOrder();
  void RestorePreviousSeriesOrder();
  // jqPlot's reInitialize(data, options).
  std::string jsReInitialize(ISuperObject AData, ISuperObject AOptions);
  void ReInitialize(ISuperObject AData, ISuperObject AOptions);

  // Copies the drawn chart into an image control (a script container that
  // implements IIWZQJQCustomImageInterface). Raises "Image cannot be nil."
  // for none and "Invalid component type." for another control (both the
  // script and the call). The image is used at once, never kept.
  std::string jsChartToImage(TIWZQJSContainer* AImage);
  void ChartToImage(TIWZQJSContainer* AImage);

  // ---- remote data
  // Registers the "GetData" entry (once) and gives its URL.
  std::string RegisterDataUrl();
  const std::string& GetMapID();
  // The action map's handler of "GetData".
  void UrlHandler(const std::string& AEventName, TStringList* AParams, THTTPRequest& ARequest,
                  THTTPReply& AReply);

  // ---- render
  // The plug-in files the options need, in walk order.
  void GetJSFilesToLoad(TIWZQPluginsFilesToLoad* AList);
  // "var NAME_DATA = ...;" and the rest of the page's chart script; empty
  // without data and data handler.
  std::string GetRenderScript() override;
  // The $.jqplot.config assignments, one per line.
  std::string GetConfigScript();
  // The jQuery bind statements of the client events.
  std::string GetEventBindings();
  std::string GetAfterResizeScript() override;
  std::unique_ptr<TIWHTMLTag> RenderHTML(TIWCompContext& AContext) override;
  void GetScriptLinks(TStringList& AList) override;
  using TIWZQJQContainer::GetScriptLinks;
  std::string GetDocumentationLink() override;
  void ResetJSonProps() override;

  // The options' literal with the control's JSON settings.
  std::string OptionsText();
  // Whether the series defaults or a series use the bar renderer.
  bool HasBarSeries();

 protected:
  std::string NodeText(ISuperObject ANode);
  std::string Call(const std::string& ATail);

 private:
  Owned<TIWZQJSon> FJQPlotOptions;
  Owned<TIWZQJSon> FJQPlotConfig;
  Owned<TIWZQJSon> FJQPlotEvents;
  Owned<TIWZQJSon> FJQThemeEngine;
  std::string FJQPlotData = "[]";
  std::string FMapID;
  std::string FDataUrl;
  bool FJQReDrawAfterResize = false;
  bool FRawHTMLTexts = false;
  bool FLookDefaults = true;
};

class TIWZQJQPlot : public TIWZQJQCustomPlot {
  ZQ_CLASS(TIWZQJQPlot, TIWZQJQCustomPlot)
 public:
  using TIWZQJQCustomPlot::TIWZQJQCustomPlot;
};

}  // namespace zq
