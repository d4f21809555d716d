// The chart options' shared pieces: the enumerations of every option class,
// the bases that know their chart, the renderer switch slot and the arrays
// of arrays. chartoptions.h describes the whole tree.
#pragma once

#include <string>
#include "events/func.h"
#include "foundation/delegate.h"
#include "jqueryui/interaction.h"
#include "options/jsonlist.h"
#include "options/jsonobj.h"
#include "options/optionrows.h"

namespace zq {

class TIWZQJQCustomPlot;
class TStringList;

// ---------------------------------------------------------------- enumerations

#define ZQ_PLOT_ORIENTATION_VALUES(X) \
  X(jqpooNW, "nw")                    \
  X(jqpooN, "n")                      \
  X(jqpooNE, "ne") X(jqpooE, "e") X(jqpooSE, "se") X(jqpooS, "s") X(jqpooSW, "sw") X(jqpooW, "w")
ZQ_OPTION_ENUM(TIWZQJQPlotOptionsOrientation, ZQ_PLOT_ORIENTATION_VALUES)

#define ZQ_PLOT_LEGEND_PLACEMENT_VALUES(X) \
  X(jqplpInsideGrid, "insideGrid")         \
  X(jqplpOutsideGrid, "outsideGrid") X(jqplpInside, "inside") X(jqplpOutside, "outside")
ZQ_OPTION_ENUM(TIWZQJQPlotLegendPlacement, ZQ_PLOT_LEGEND_PLACEMENT_VALUES)

#define ZQ_PLOT_XAXES_VALUES(X) X(jqpoxXAxis, "xaxis") X(jqpoxX2Axis, "x2axis")
ZQ_OPTION_ENUM(TIWZQJQPlotOptionsXAxes, ZQ_PLOT_XAXES_VALUES)

#define ZQ_PLOT_YAXES_VALUES(X) \
  X(jqpoyYAxis, "yaxis")        \
  X(jqpoyY2Axis, "y2axis")      \
  X(jqpoyY3Axis, "y3axis")      \
  X(jqpoyY4Axis, "y4axis")      \
  X(jqpoyY5Axis, "y5axis")      \
  X(jqpoyY6Axis, "y6axis")      \
  X(jqpoyY7Axis, "y7axis") X(jqpoyY8Axis, "y8axis") X(jqpoyY9Axis, "y9axis")
ZQ_OPTION_ENUM(TIWZQJQPlotOptionsYAxes, ZQ_PLOT_YAXES_VALUES)

// The axis an item of the axes list configures; its text is the name the
// item is written under.
#define ZQ_PLOT_XYAXES_VALUES(X) \
  X(jqpoxyXAxis, "xaxis")        \
  X(jqpoxyX2Axis, "x2axis")      \
  X(jqpoxyYAxis, "yaxis")        \
  X(jqpoxyY2Axis, "y2axis")      \
  X(jqpoxyY3Axis, "y3axis")      \
  X(jqpoxyY4Axis, "y4axis")      \
  X(jqpoxyY5Axis, "y5axis")      \
  X(jqpoxyY6Axis, "y6axis")      \
  X(jqpoxyY7Axis, "y7axis") X(jqpoxyY8Axis, "y8axis") X(jqpoxyY9Axis, "y9axis")
ZQ_OPTION_ENUM(TIWZQJQPlotOptionsXYAxes, ZQ_PLOT_XYAXES_VALUES)

// Renderer kinds. Their texts are not written; they name the kinds.
#define ZQ_PLOT_SERIES_RENDERS_VALUES(X)  \
  X(jqprBarRenderer, "Bar")               \
  X(jqprBlockRenderer, "Block")           \
  X(jqprBubbleRenderer, "Bubble")         \
  X(jqprDonutRenderer, "Donut")           \
  X(jqprFunnelRenderer, "Funnel")         \
  X(jqprLineRenderer, "Line")             \
  X(jqprMekkoRenderer, "Mekko")           \
  X(jqprMeterGaugeRenderer, "MeterGauge") \
  X(jqprOHLCRenderer, "OHLC") X(jqprPieRenderer, "Pie") X(jqprBezierCurveRenderer, "BezierCurve")
ZQ_OPTION_ENUM(TIWZQJQPlotSeriesRenders, ZQ_PLOT_SERIES_RENDERS_VALUES)

#define ZQ_PLOT_AXES_RENDERS_VALUES(X) \
  X(jqparDateAxisRenderer, "Date")     \
  X(jqparLinearAxisRenderer, "Linear") \
  X(jqparLogAxisRenderer, "Log")       \
  X(jqparMekkoAxisRenderer, "Mekko") X(jqparCategoryAxisRenderer, "Category")
ZQ_OPTION_ENUM(TIWZQJQPlotAxesRenders, ZQ_PLOT_AXES_RENDERS_VALUES)

#define ZQ_PLOT_TICK_RENDERS_VALUES(X) \
  X(jqptrCanvasAxisTickRenderer, "CanvasAxisTick") X(jqptrAxisTickRenderer, "AxisTick")
ZQ_OPTION_ENUM(TIWZQJQPlotTickRenders, ZQ_PLOT_TICK_RENDERS_VALUES)

#define ZQ_PLOT_LABEL_RENDERS_VALUES(X) \
  X(jqplrCanvasAxisLabelRenderer, "CanvasAxisLabel") X(jqplrAxisLabelRenderer, "AxisLabel")
ZQ_OPTION_ENUM(TIWZQJQPlotLabelRenders, ZQ_PLOT_LABEL_RENDERS_VALUES)

#define ZQ_PLOT_LEGEND_RENDERS_VALUES(X) \
  X(jqplrEnhancedLegendRenderer, "EnhancedLegend") X(jqplrDefault, "Default")
ZQ_OPTION_ENUM(TIWZQJQPlotLegendRenders, ZQ_PLOT_LEGEND_RENDERS_VALUES)

#define ZQ_PLOT_DATA_RENDERER_TYPE_VALUES(X) X(jqpdrtDefault, "default") X(jqpdrtJSON, "json")
ZQ_OPTION_ENUM(TIWZQJQPlotDataRendererType, ZQ_PLOT_DATA_RENDERER_TYPE_VALUES)

#define ZQ_PLOT_DIRECTION_VALUES(X) X(jqpodVertical, "vertical") X(jqpodHorizontal, "horizontal")
ZQ_OPTION_ENUM(TIWZQJQPlotOptionsDirection, ZQ_PLOT_DIRECTION_VALUES)

#define ZQ_PLOT_TICK_MARK_VALUES(X) \
  X(jqpotomOutside, "outside") X(jqpotomInside, "inside") X(jqpotomCross, "cross")
ZQ_OPTION_ENUM(TIWZQJQPlotOptionsTickOptionsMark, ZQ_PLOT_TICK_MARK_VALUES)

#define ZQ_PLOT_LABEL_POSITION_VALUES(X) \
  X(jqplpAuto, "auto") X(jqplpStart, "start") X(jqplpMiddle, "middle") X(jqplpEnd, "end")
ZQ_OPTION_ENUM(TIWZQJQPlotLabelPosition, ZQ_PLOT_LABEL_POSITION_VALUES)

// The cursor styles are the interactions' (jqueryui/interaction.h); their
// texts serve the cursor option's row.
[[maybe_unused]] inline const TZQStringArray& ZqEnumJSonTexts(TIWZQJQCursorTypes AValue) {
  return ZqJsonTexts(AValue);
}

#define ZQ_PLOT_CONSTRAIN_VALUES(X) X(jqpcoctNone, "none") X(jqpcoctX, "x") X(jqpcoctY, "y")
ZQ_OPTION_ENUM(TIWZQJQPlotCursorOptionsConstrainTo, ZQ_PLOT_CONSTRAIN_VALUES)

#define ZQ_PLOT_TOOLTIP_AXES_VALUES(X) \
  X(jqphotaX, "x") X(jqphotaY, "y") X(jqphotaYX, "yx") X(jqphotaXY, "xy") X(jqphotaBoth, "both")
ZQ_OPTION_ENUM(TIWZQJQPlotHighlighterOptionsTooltipAxes, ZQ_PLOT_TOOLTIP_AXES_VALUES)

#define ZQ_PLOT_TRENDLINE_TYPE_VALUES(X) \
  X(jqptlotLinear, "linear") X(jqptlotExponential, "exponential") X(jqptlotExp, "exp")
ZQ_OPTION_ENUM(TIWZQJQPlotTrendlineOptionsType, ZQ_PLOT_TRENDLINE_TYPE_VALUES)

#define ZQ_PLOT_MARKER_STYLE_VALUES(X)    \
  X(jqpmosDiamond, "diamond")             \
  X(jqpmosCircle, "circle")               \
  X(jqpmosSquare, "square")               \
  X(jqpmosX, "x")                         \
  X(jqpmosPlus, "plus")                   \
  X(jqpmosDash, "dash")                   \
  X(jqpmosFilledDiamond, "filledDiamond") \
  X(jqpmosFilledCircle, "filledCircle") X(jqpmosFilledSquare, "filledSquare")
ZQ_OPTION_ENUM(TIWZQJQPlotMarkerOptionsStyle, ZQ_PLOT_MARKER_STYLE_VALUES)

#define ZQ_PLOT_LINE_CAP_VALUES(X) \
  X(jqcololcRound, "round") X(jqcololcButt, "butt") X(jqcololcSquare, "square")
ZQ_OPTION_ENUM(TIWZQJQPlotCanvasOverlayLineBaseLineCap, ZQ_PLOT_LINE_CAP_VALUES)

// ---------------------------------------------------------------- shared pieces

// The chart an option object belongs to: the first TIWZQJQCustomPlot up its
// owner chain, or none.
TIWZQJQCustomPlot* ZQFindOwningPlot(const TPersistent* AObject);

// A function member with a fixed script: without a script of its own (no
// script text, no handler) it is written as the fixed script itself, a raw
// value such as $.jqplot.DefaultTickFormatter; with one, as the
// application's function.
class TIWZQJQPlotValueFunc : public TIWZQJSonFunc {
  ZQ_CLASS(TIWZQJQPlotValueFunc, TIWZQJSonFunc)
  using TIWZQJSonFunc::TIWZQJSonFunc;
  std::string GetScript(bool AForExecute) override;
};

// An option object that knows its chart.
class TIWZQJQPlotBaseClass : public TIWZQJSon {
  ZQ_CLASS(TIWZQJQPlotBaseClass, TIWZQJSon)
  using TIWZQJSon::TIWZQJSon;
  // Raises EInvalidCast "Invalid class typecast" when no chart owns it.
  TIWZQJQCustomPlot* GetJQPlot();
};

// A renderer's options; RendererJSon is the renderer's script name (empty
// for jqPlot's default renderers).
class TIWZQJQPlotPluginBase : public TIWZQJQPlotBaseClass {
  ZQ_CLASS(TIWZQJQPlotPluginBase, TIWZQJQPlotBaseClass)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  const std::string& GetRendererJSon() const { return FRendererJSon; }
  void SetRendererJSon(const std::string& AValue) { FRendererJSon = AValue; }

 protected:
  std::string FRendererJSon;
};

// Renderer holders keep one of these per switch.
struct TZQPlotRendererSlot {
  int Kind = 0;
  Owned<TIWZQJSon> Options;
};

// ---------------------------------------------------------------- arrays of arrays

#define ZQ_PLOT_SIMPLE_ARR_ARRAY_ROWS(X) X(SimpleArray, Array_, "array", true)

// One inner array of an array of arrays.
class TIWZQJSonSimpleArrArray : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJSonSimpleArrArray, TIWZQJSon, ZQ_PLOT_SIMPLE_ARR_ARRAY_ROWS)
  using TIWZQJSon::TIWZQJSon;
  bool IsArray() override { return true; }
};

class TIWZQJSonSimpleArrArrays : public TIWZQJSonList {
  ZQ_CLASS(TIWZQJSonSimpleArrArrays, TIWZQJSonList)
  TIWZQJSonSimpleArrArrays();
  TIWZQJSonSimpleArrArray* Add() {
    return static_cast<TIWZQJSonSimpleArrArray*>(TIWZQJSonList::Add());
  }
  TIWZQJSonSimpleArrArray* Items(int AIndex) const {
    return static_cast<TIWZQJSonSimpleArrArray*>(GetItem(AIndex));
  }
};

}  // namespace zq
