// The option tree of the chart control: the server-side model of the object
// passed to $.jqplot(target, data, options).
//
//   TIWZQJQPlotOptions (root, "JQPlotOptions")
//     Title, Grid, Legend (renderer switch LegendRenderer/LegendOptions)
//     SeriesDefaults, Series[]      series options (Renderer/RendererOptions,
//                                   MarkerOptions, PointLabels, Trendline)
//     AxesDefaults, Axes[]          axis options (AxesRender, TickRenderer,
//                                   LabelRenderer, each with its options)
//     Cursor, Dragable, HighLighter, CanvasOverlay   plug-in options
//
// The classes are written in parts: chartoptionbase.h (enumerations and
// shared bases), chartrendereroptions.h (renderers' options),
// chartpluginoptions.h (plug-ins' options) and this file (the chart's own
// options: title, grid, legend, axes, series, the root, config, events).
//
// Every class is an option class of rows (options/optionrows.h). A renderer
// switch holds a kind and an options object whose class the kind chooses;
// changing the kind replaces the object, and only the holder writes either
// (under "renderer"/"rendererOptions", "tickRenderer"/"tickOptions",
// "labelRenderer"/"labelOptions"). A renderer other than jqPlot's default
// writes its script name (RendererJSon, "$.jqplot.BarRenderer") as raw script.
//
// Texts that jqPlot inserts into the page as HTML are escaped for HTML once,
// where they are inserted, unless the owning chart's RawHTMLTexts is set:
// jqPlot's own switch is turned on where it has one (legend, tick and axis
// labels, point labels, bubble and block labels: this covers the texts of the
// data too), the title is escaped when written, and the highlighter's
// tooltip gets an escaping content editor. Canvas renderers draw the texts
// as they are. docs/security.md has the table.
//
// A function member with a fixed script (a tick formatter, the marker's
// shadow and shape renderers, the cursor legend format) is written as the
// raw value it names while the application gives it no script of its own,
// and as the application's function otherwise.
#pragma once

#include <string>

#include "components/chart/chartpluginoptions.h"
#include "foundation/delegate.h"

namespace zq {

class TIWZQJQCustomPlot;
class TStringList;

// ---------------------------------------------------------------- title, grid, legend

#define ZQ_PLOT_TITLE_ROWS(X) X(String, Text, "text", "") X(Boolean, Show, "show", true)

class TIWZQJQPlotOptionsTitle : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotOptionsTitle, TIWZQJSon, ZQ_PLOT_TITLE_ROWS)
  using TIWZQJSon::TIWZQJSon;
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
};

#define ZQ_PLOT_GRID_ROWS(X)                          \
  X(Boolean, DrawGridLines, "drawGridLines", true)    \
  X(Color, GridLineColor, "gridLineColor", "#cccccc") \
  X(Double, GridLineWidth, "gridLineWidth", 1)        \
  X(Color, Background, "background", "#fffdf6")       \
  X(Color, BorderColor, "borderColor", "#999999")     \
  X(Double, BorderWidth, "borderWidth", 2)            \
  X(Boolean, DrawBorder, "drawBorder", true)          \
  X(Boolean, Shadow, "shadow", true)                  \
  X(Double, ShadowAngle, "shadowAngle", 45)           \
  X(Double, ShadowOffset, "shadowOffset", 1.5)        \
  X(Double, ShadowWidth, "shadowWidth", 3)            \
  X(Double, ShadowDepth, "shadowDepth", 3)            \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)         \
  X(Color, ShadowColor, "shadowColor", "")

class TIWZQJQPlotOptionsGrid : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotOptionsGrid, TIWZQJSon, ZQ_PLOT_GRID_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

#define ZQ_PLOT_LEGEND_ROWS(X)                                 \
  X(Boolean, Show, "show", false)                              \
  X(Enum, Location, "location", TIWZQJQPlotOptionsOrientation, \
    TIWZQJQPlotOptionsOrientation::jqpooNE)                    \
  X(Integer, XOffset, "xoffset", 0)                            \
  X(Integer, YOffset, "yoffset", 0)                            \
  X(Enum, Placement, "placement", TIWZQJQPlotLegendPlacement,  \
    TIWZQJQPlotLegendPlacement::jqplpInsideGrid)               \
  X(SimpleArray, Labels, "labels", true)                       \
  X(Boolean, ShowLabels, "showLabels", true)                   \
  X(Boolean, ShowWatches, "showSwatches", true)                \
  X(String, Border, "border", "")                              \
  X(Color, Background, "background", "")                       \
  X(Color, TextColor, "textColor", "")                         \
  X(String, FontFamily, "fontFamily", "")                      \
  X(String, FontSize, "fontSize", "")                          \
  X(String, RowSpacing, "rowSpacing", "0.5em")                 \
  X(Boolean, PreDraw, "preDraw", false)                        \
  X(JSon, MarginTop, "marginTop", "null")                      \
  X(JSon, MarginRight, "marginRight", "null")                  \
  X(JSon, MarginBottom, "marginBottom", "null")                \
  X(JSon, MarginLeft, "marginLeft", "null")                    \
  X(Boolean, EscapeHtml, "escapeHtml", false)

class TIWZQJQPlotOptionsLegend : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotOptionsLegend, TIWZQJQPlotBaseClass, ZQ_PLOT_LEGEND_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;

  TIWZQJQPlotLegendRenders GetLegendRenderer() const {
    return static_cast<TIWZQJQPlotLegendRenders>(FLegend.Kind);
  }
  void SetLegendRenderer(TIWZQJQPlotLegendRenders AValue);
  TIWZQJQPlotLegendRendererDefault* GetLegendOptions();
  void SetLegendOptions(TIWZQJQPlotLegendRendererDefault* AValue);
  const ClassInfo& GetLegendOptionsClass() const;

  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  void ResetCustomProps() { SetLegendRenderer(TIWZQJQPlotLegendRenders::jqplrDefault); }
  void Assign(const TPersistent* Source) override;

 private:
  TZQPlotRendererSlot FLegend{static_cast<int>(TIWZQJQPlotLegendRenders::jqplrDefault), nullptr};
};

// ---------------------------------------------------------------- axes

#define ZQ_PLOT_AXES_DEFAULTS_ROWS(X)                           \
  X(Boolean, Show, "show", false)                               \
  X(Variant, Min, "min", Variant(""))                           \
  X(Variant, Max, "max", Variant(""))                           \
  X(Double, Pad, "pad", 1.2)                                    \
  X(SimpleArray, Ticks, "ticks", true)                          \
  X(Integer, NumberTicks, "numberTicks", -1)                    \
  X(Boolean, ShowTicks, "showTicks", true)                      \
  X(Boolean, ShowTickMarks, "showTickMarks", true)              \
  X(String, Label_, "label", "")                                \
  X(Boolean, ShowLabel, "showLabel", true)                      \
  X(Double, PadMax, "padMax", 0)                                \
  X(Double, PadMin, "padMin", 0)                                \
  X(Variant, TickInterval, "tickInterval", Variant(""))         \
  X(Boolean, ShowMinorTicks, "showMinorTicks", true)            \
  X(Boolean, DrawMajorGridlines, "drawMajorGridlines", true)    \
  X(Boolean, DrawMinorGridlines, "drawMinorGridlines", false)   \
  X(Boolean, DrawMajorTickMarks, "drawMajorTickMarks", true)    \
  X(Boolean, DrawMinorTickMarks, "drawMinorTickMarks", true)    \
  X(Boolean, UseSeriesColor, "useSeriesColor", false)           \
  X(Double, BorderWidth, "borderWidth", 0)                      \
  X(Color, BorderColor, "borderColor", "")                      \
  X(Boolean, ScaleToHiddenSeries, "scaleToHiddenSeries", false) \
  X(Boolean, SyncTicks, "syncTicks", false)                     \
  X(Integer, TickSpacing, "tickSpacing", 75)

class TIWZQJQPlotOptionsAxesDefaults : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotOptionsAxesDefaults, TIWZQJQPlotBaseClass, ZQ_PLOT_AXES_DEFAULTS_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;

  TIWZQJQPlotTickRenders GetTickRenderer() const {
    return static_cast<TIWZQJQPlotTickRenders>(FTick.Kind);
  }
  void SetTickRenderer(TIWZQJQPlotTickRenders AValue);
  TIWZQJQPlotTickRendersBase* GetTickOptions();
  void SetTickOptions(TIWZQJQPlotTickRendersBase* AValue);
  TIWZQJQPlotLabelRenders GetLabelRenderer() const {
    return static_cast<TIWZQJQPlotLabelRenders>(FLabel.Kind);
  }
  void SetLabelRenderer(TIWZQJQPlotLabelRenders AValue);
  TIWZQJQPlotLabelRendersBase* GetLabelOptions();
  void SetLabelOptions(TIWZQJQPlotLabelRendersBase* AValue);
  TIWZQJQPlotAxesRenders GetAxesRender() const {
    return static_cast<TIWZQJQPlotAxesRenders>(FAxes.Kind);
  }
  void SetAxesRender(TIWZQJQPlotAxesRenders AValue);
  TIWZQJQPlotAxesRendersBase* GetAxesRenderOptions();
  void SetAxesRenderOptions(TIWZQJQPlotAxesRendersBase* AValue);
  const ClassInfo& GetTickOptionsClass() const;
  const ClassInfo& GetLabelOptionsClass() const;
  const ClassInfo& GetAxesRendersOptionsClass() const;

  // Typed views; EInvalidCast when the renderer is another one.
  TIWZQJQPlotAxisTickRendererOptions* TickAxisOptions();
  TIWZQJQPlotCanvasAxisTickRendererOptions* TickCanvasAxisOptions();
  TIWZQJQPlotAxisLabelRendererOptions* LabelAxisOptions();
  TIWZQJQPlotCanvasAxisLabelRendererOptions* LabelCanvasAxisOptions();

  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  void ResetCustomProps();
  void Assign(const TPersistent* Source) override;

 private:
  void AddRenderers(const ISuperObject& AJSon);
  TZQPlotRendererSlot FTick{static_cast<int>(TIWZQJQPlotTickRenders::jqptrAxisTickRenderer),
                            nullptr};
  TZQPlotRendererSlot FLabel{static_cast<int>(TIWZQJQPlotLabelRenders::jqplrAxisLabelRenderer),
                             nullptr};
  TZQPlotRendererSlot FAxes{static_cast<int>(TIWZQJQPlotAxesRenders::jqparLinearAxisRenderer),
                            nullptr};
};

#define ZQ_PLOT_AXES_ITEM_ROWS(X) X(Obj, Options, "options", TIWZQJQPlotOptionsAxesDefaults)

class TIWZQJQPlotOptionsAxesItem : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotOptionsAxesItem, TIWZQJSon, ZQ_PLOT_AXES_ITEM_ROWS)
  using TIWZQJSon::TIWZQJSon;
  TIWZQJQPlotOptionsXYAxes GetAxisType() const { return FAxisType; }
  void SetAxisType(TIWZQJQPlotOptionsXYAxes AValue) { FAxisType = AValue; }
  void Assign(const TPersistent* Source) override;

 private:
  TIWZQJQPlotOptionsXYAxes FAxisType = TIWZQJQPlotOptionsXYAxes::jqpoxyXAxis;
};

// Written as one object: each item's options under its axis name (a later
// item of the same axis replaces an earlier one).
class TIWZQJQPlotOptionsAxes : public TIWZQJSonList {
  ZQ_CLASS(TIWZQJQPlotOptionsAxes, TIWZQJSonList)
  TIWZQJQPlotOptionsAxes();
  TIWZQJQPlotOptionsAxesItem* Add() {
    return static_cast<TIWZQJQPlotOptionsAxesItem*>(TIWZQJSonList::Add());
  }
  TIWZQJQPlotOptionsAxesItem* Insert(int AIndex) {
    return static_cast<TIWZQJQPlotOptionsAxesItem*>(TIWZQJSonList::Insert(AIndex));
  }
  TIWZQJQPlotOptionsAxesItem* Items(int AIndex) const {
    return static_cast<TIWZQJQPlotOptionsAxesItem*>(GetItem(AIndex));
  }
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
};

// ---------------------------------------------------------------- series

#define ZQ_PLOT_SERIES_DEFAULTS_ROWS(X)                                                 \
  X(Boolean, Show, "show", true)                                                        \
  X(Enum, XAxis, "xaxis", TIWZQJQPlotOptionsXAxes, TIWZQJQPlotOptionsXAxes::jqpoxXAxis) \
  X(Enum, YAxis, "yaxis", TIWZQJQPlotOptionsYAxes, TIWZQJQPlotOptionsYAxes::jqpoyYAxis) \
  X(String, Label_, "label", "")                                                        \
  X(Color, Color, "color", "")                                                          \
  X(Double, LineWidth, "lineWidth", 2.5)                                                \
  X(Boolean, Shadow, "shadow", true)                                                    \
  X(Double, ShadowAngle, "shadowAngle", 45)                                             \
  X(Double, ShadowOffset, "shadowOffset", 1.25)                                         \
  X(Double, ShadowDepth, "shadowDepth", 3)                                              \
  X(Double, ShadowAlpha, "shadowAlpha", 0.1)                                            \
  X(Boolean, ShowLine, "showLine", true)                                                \
  X(Boolean, ShowMarker, "showMarker", true)                                            \
  X(Boolean, Fill, "fill", false)                                                       \
  X(Boolean, FillAndStroke, "fillAndStroke", false)                                     \
  X(Color, FillColor, "fillColor", "")                                                  \
  X(String, FillAlpha, "fillAlpha", "")                                                 \
  X(Obj, MarkerOptions, "markerOptions", TIWZQJQPlotMarkerRendererOptions)              \
  X(Obj, PointLabels, "pointLabels", TIWZQJQPlotPointLabelsOptions)                     \
  X(Obj, Trendline, "trendline", TIWZQJQPlotTrendlineOptions)                           \
  X(Double, NeighborThreshold, "neighborThreshold", 4)

class TIWZQJQPlotOptionsSeriesDefaults : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotOptionsSeriesDefaults, TIWZQJQPlotBaseClass, ZQ_PLOT_SERIES_DEFAULTS_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;

  // A new series shows no trend line (the trend line's own default is to
  // show one, which would draw it under every series of every chart).
  void AfterConstruction() override;

  TIWZQJQPlotSeriesRenders GetRenderer() const {
    return static_cast<TIWZQJQPlotSeriesRenders>(FRenderer.Kind);
  }
  void SetRenderer(TIWZQJQPlotSeriesRenders AValue);
  TIWZQJQPlotSeriesRendersBase* GetRendererOptions();
  void SetRendererOptions(TIWZQJQPlotSeriesRendersBase* AValue);
  const ClassInfo& GetRendererOptionsClass() const;

  // Typed views; EInvalidCast when the renderer is another one.
  TIWZQJQPlotBarRendererOptions* BarRendererOptions();
  TIWZQJQPlotBlockRendererOptions* BlockRendererOptions();
  TIWZQJQPlotBubbleRendererOptions* BubbleRendererOptions();
  TIWZQJQPlotDonutRendererOptions* DonutRendererOptions();
  TIWZQJQPlotFunnelRendererOptions* FunnelRendererOptions();
  TIWZQJQPlotLineRendererOptions* LineRendererOptions();
  TIWZQJQPlotMekkoRendererOptions* MekkoRendererOptions();
  TIWZQJQPlotMeterGaugeRendererOptions* MeterGaugeRendererOptions();
  TIWZQJQPlotOHLCRendererOptions* OHLCRendererOptions();
  TIWZQJQPlotPieRendererOptions* PieRendererOptions();

  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  void ResetCustomProps();
  void Assign(const TPersistent* Source) override;

 private:
  TZQPlotRendererSlot FRenderer{static_cast<int>(TIWZQJQPlotSeriesRenders::jqprLineRenderer),
                                nullptr};
};

// Entry n configures the chart's n-th series; written as an array.
class TIWZQJQPlotOptionsSeriesList : public TIWZQJSonList {
  ZQ_CLASS(TIWZQJQPlotOptionsSeriesList, TIWZQJSonList)
  TIWZQJQPlotOptionsSeriesList();
  TIWZQJQPlotOptionsSeriesDefaults* Add() {
    return static_cast<TIWZQJQPlotOptionsSeriesDefaults*>(TIWZQJSonList::Add());
  }
  TIWZQJQPlotOptionsSeriesDefaults* Insert(int AIndex) {
    return static_cast<TIWZQJQPlotOptionsSeriesDefaults*>(TIWZQJSonList::Insert(AIndex));
  }
  TIWZQJQPlotOptionsSeriesDefaults* Items(int AIndex) const {
    return static_cast<TIWZQJQPlotOptionsSeriesDefaults*>(GetItem(AIndex));
  }
};

// ---------------------------------------------------------------- root

// The remote data handlers: the chart's data as a JSON node the handler
// fills (none: an empty array), as text lines (each one a JSON string), or
// as series the reply writes point by point (chartdata.h).
class TZQChartDataStream;
using TIWZQJQPlotGetDataEvent = Delegate<void(TObject* Sender, ISuperObject& AData)>;
using TIWZQJQPlotGetDataExEvent = Delegate<void(TObject* Sender, TStringList* AData)>;
using TIWZQJQPlotGetDataStreamEvent = Delegate<void(TObject* Sender, TZQChartDataStream& AData)>;

#define ZQ_PLOT_OPTIONS_ROWS(X)                                              \
  X(SimpleArray, SeriesColors, "seriesColors", true)                         \
  X(Boolean, StackSeries, "stackSeries", false)                              \
  X(Obj, Title, "title", TIWZQJQPlotOptionsTitle)                            \
  X(ObjList, Axes, "axes", TIWZQJQPlotOptionsAxes)                           \
  X(ObjList, Series, "series", TIWZQJQPlotOptionsSeriesList)                 \
  X(Obj, Legend, "legend", TIWZQJQPlotOptionsLegend)                         \
  X(Obj, Grid, "grid", TIWZQJQPlotOptionsGrid)                               \
  X(Obj, Cursor, "cursor", TIWZQJQPlotCursorOptions)                         \
  X(Obj, Dragable, "dragable", TIWZQJQPlotDragableOptions)                   \
  X(Obj, HighLighter, "highlighter", TIWZQJQPlotHighlighterOptions)          \
  X(Obj, SeriesDefaults, "seriesDefaults", TIWZQJQPlotOptionsSeriesDefaults) \
  X(Obj, AxesDefaults, "axesDefaults", TIWZQJQPlotOptionsAxesDefaults)       \
  X(Boolean, CaptureRightClick, "captureRightClick", false)                  \
  X(Func, DataRenderer, "dataRenderer", "plot,options")                      \
  X(Obj, CanvasOverlay, "canvasOverlay", TIWZQJQPlotCanvasOverlayOptions)    \
  X(Boolean, Animate, "animate", false)                                      \
  X(Boolean, AnimateReplot, "animateReplot", false)

class TIWZQJQPlotOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotOptions, TIWZQJSon, ZQ_PLOT_OPTIONS_ROWS)
  using TIWZQJSon::TIWZQJSon;
  void AfterConstruction() override;

  static const TZQStringArray& DefaultSeriesColorList();
  bool IsStoredSeriesColors();
  std::string GetPluginVersion() const { return "1.0.8 r1250"; }
  TIWZQJQPlotDataRendererType GetDataRendererType() const { return FDataRendererType; }
  void SetDataRendererType(TIWZQJQPlotDataRendererType AValue) { FDataRendererType = AValue; }

  // The owning chart; EInvalidCast when the owner is not a chart.
  TIWZQJQCustomPlot* GetJQPlot();

  const TIWZQJQPlotGetDataEvent& GetOnGetJQPlotData() const { return FOnGetJQPlotData; }
  void SetOnGetJQPlotData(const TIWZQJQPlotGetDataEvent& AValue);
  const TIWZQJQPlotGetDataExEvent& GetOnGetJQPlotDataEx() const { return FOnGetJQPlotDataEx; }
  void SetOnGetJQPlotDataEx(const TIWZQJQPlotGetDataExEvent& AValue);
  const TIWZQJQPlotGetDataStreamEvent& GetOnGetJQPlotDataStream() const {
    return FOnGetJQPlotDataStream;
  }
  void SetOnGetJQPlotDataStream(const TIWZQJQPlotGetDataStreamEvent& AValue);
  // True exactly while a data handler is assigned.
  bool GetRemoteSource() const { return FRemoteSource; }
  // The data URL of the owning chart (registered on first use, then cached).
  std::string GetDataRendererUrl();
  // The client function that fetches the data from the data URL.
  std::string GetRemoteDataRendererScript();

  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  void ResetCustomProps();

 private:
  bool HasDataHandler() const;
  void DataHandlersChanged(bool AHadHandler);
  TIWZQJQPlotDataRendererType FDataRendererType = TIWZQJQPlotDataRendererType::jqpdrtDefault;
  TIWZQJQPlotGetDataEvent FOnGetJQPlotData;
  TIWZQJQPlotGetDataExEvent FOnGetJQPlotDataEx;
  TIWZQJQPlotGetDataStreamEvent FOnGetJQPlotDataStream;
  bool FRemoteSource = false;
  std::string FDataUrl;
};

// ---------------------------------------------------------------- configuration and events

extern const TZQStringArray& ZQPlotDefaultColors();
extern const TZQStringArray& ZQPlotDefaultNegativeColors();

#define ZQ_PLOT_CONFIG_ROWS(X)                                          \
  X(Boolean, AddDomReference, "addDomReference", false)                 \
  X(Boolean, EnablePlugins, "enablePlugins", false)                     \
  X(Integer, DefaultHeight, "defaultHeight", 300)                       \
  X(Integer, DefaultWidth, "defaultWidth", 400)                         \
  X(Boolean, UTCAdjust, "UTCAdjust", false)                             \
  X(String, ErrorMessage, "errorMessage", "")                           \
  X(Color, ErrorBackground, "errorBackground", "")                      \
  X(String, ErrorBorder, "errorBorder", "")                             \
  X(String, ErrorFontFamily, "errorFontFamily", "")                     \
  X(String, ErrorFontSize, "errorFontSize", "")                         \
  X(String, ErrorFontStyle, "errorFontStyle", "")                       \
  X(String, ErrorFontWeight, "errorFontWeight", "")                     \
  X(Boolean, CatchErrors, "catchErrors", false)                         \
  X(String, DefaultTickFormatString, "defaultTickFormatString", "%.1f") \
  X(SimpleArray, DefaultColors, "defaultColors", true)                  \
  X(SimpleArray, DefaultNegativeColors, "defaultNegativeColors", true)  \
  X(Double, DashLength, "dashLength", 4)                                \
  X(Double, GapLength, "gapLength", 4)                                  \
  X(Double, DotGapLength, "dotGapLength", 2.5)

// Values for the client-wide $.jqplot.config.
class TIWZQJQPlotConfig : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotConfig, TIWZQJSon, ZQ_PLOT_CONFIG_ROWS)
  using TIWZQJSon::TIWZQJSon;
  void AfterConstruction() override;
  // The generic members, then srcLocation and pluginLocation.
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
};

#define ZQ_PLOT_EVENTS_ROWS(X)                                                           \
  X(Func, OnDataClick, "jqplotDataClick", "ev, seriesIndex, pointIndex, data")           \
  X(Func, OnDataRightClick, "jqplotDataRightClick", "ev, seriesIndex, pointIndex, data") \
  X(Func, OnDataHighlight, "jqplotDataHighlight", "ev, seriesIndex, pointIndex, data")   \
  X(Func, OnDataMouseOver, "jqplotDataMouseOver", "ev, seriesIndex, pointIndex, data")   \
  X(Func, OnDataUnhighlight, "jqplotDataUnhighlight", "ev, seriesIndex, pointIndex, data")

// The client events of the chart element, bound with jQuery's bind.
class TIWZQJQPlotEvents : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotEvents, TIWZQJSon, ZQ_PLOT_EVENTS_ROWS)
  using TIWZQJSon::TIWZQJSon;
  ~TIWZQJQPlotEvents() override;
  // Not a member: runs before the chart is created.
  TIWZQFunc* GetOnBeforeInit();
  void SetOnBeforeInit(TIWZQFunc* AValue);
  bool GetCustomJq(const std::string& APropName, const ISuperObject&) override {
    return APropName == "OnBeforeInit";
  }

 private:
  Owned<TIWZQFunc> FOnBeforeInit;
};

}  // namespace zq
