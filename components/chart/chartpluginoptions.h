// The plug-ins' options of the chart: marker renderer, cursor, dragable,
// highlighter, point labels, trend line and canvas overlay. chartoptions.h
// describes the whole tree.
#pragma once

#include <string>

#include "components/chart/chartrendereroptions.h"

namespace zq {

// ---------------------------------------------------------------- plug-in options

#define ZQ_PLOT_MARKER_ROWS(X)                                                          \
  X(Boolean, Show, "show", true)                                                        \
  X(Enum, Style, "style", TIWZQJQPlotMarkerOptionsStyle,                                \
    TIWZQJQPlotMarkerOptionsStyle::jqpmosFilledDiamond)                                 \
  X(Integer, LineWidth, "lineWidth", 2)                                                 \
  X(Double, Size, "size", 9)                                                            \
  X(Color, Color, "color", "#666666")                                                   \
  X(Boolean, Shadow, "shadow", true)                                                    \
  X(Double, ShadowAngle, "shadowAngle", 45)                                             \
  X(Double, ShadowOffset, "shadowOffset", 1)                                            \
  X(Double, ShadowDepth, "shadowDepth", 3)                                              \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                                           \
  X(FuncOf, ShadowRenderer, "shadowRenderer", "", TIWZQJQPlotValueFunc, kZQFixedScript) \
  X(FuncOf, ShapeRenderer, "shapeRenderer", "", TIWZQJQPlotValueFunc, kZQFixedScript)

// Options of jqPlot's marker renderer, kept as a plain JSON object rather than a plug-in. The
// highlighter writes them inside a MarkerRenderer constructor call, and the trend line holds one
// as a member.
class TIWZQJQPlotMarkerRendererOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotMarkerRendererOptions, TIWZQJSon, ZQ_PLOT_MARKER_ROWS)
  using TIWZQJSon::TIWZQJSon;
  // Supplies the scripts of the two fixed-script members, ShadowRenderer and ShapeRenderer.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
};

// Each row gives kind, property and JSON key, then the kind's own arguments (an Enum row its type
// and default, a FuncOf row its default, type and flag). FuncOf rows flagged kZQFixedScript get
// their script from GetFixedScript.
#define ZQ_PLOT_CURSOR_ROWS(X)                                                              \
  X(Enum, Style, "style", TIWZQJQCursorTypes, jqctCrosshair)                                \
  X(Boolean, Show, "show", false)                                                           \
  X(Boolean, ShowTooltip, "showTooltip", true)                                              \
  X(Boolean, FollowMouse, "followMouse", false)                                             \
  X(Enum, TooltipLocation, "tooltipLocation", TIWZQJQPlotOptionsOrientation,                \
    TIWZQJQPlotOptionsOrientation::jqpooSE)                                                 \
  X(Integer, TooltipOffset, "tooltipOffset", 6)                                             \
  X(Boolean, ShowTooltipGridPosition, "showTooltipGridPosition", false)                     \
  X(Boolean, ShowTooltipUnitPosition, "showTooltipUnitPosition", true)                      \
  X(Boolean, ShowTooltipDataPosition, "showTooltipDataPosition", false)                     \
  X(String, TooltipFormatString, "tooltipFormatString", "%.4P, %.4P")                       \
  X(Boolean, UseAxesFormatters, "useAxesFormatters", true)                                  \
  X(Boolean, Zoom, "zoom", false)                                                           \
  X(Boolean, LooseZoom, "looseZoom", false)                                                 \
  X(Boolean, ClickReset, "clickReset", false)                                               \
  X(Boolean, DblClickReset, "dblClickReset", true)                                          \
  X(Boolean, ShowVerticalLine, "showVerticalLine", false)                                   \
  X(Boolean, ShowHorizontalLine, "showHorizontalLine", false)                               \
  X(Enum, ConstrainZoomTo, "constrainZoomTo", TIWZQJQPlotCursorOptionsConstrainTo,          \
    TIWZQJQPlotCursorOptionsConstrainTo::jqpcoctNone)                                       \
  X(Integer, IntersectionThreshold, "intersectionThreshold", 2)                             \
  X(Boolean, ShowCursorLegend, "showCursorLegend", false)                                   \
  X(Boolean, ConstrainOutsideZoom, "constrainOutsideZoom", true)                            \
  X(Boolean, ShowTooltipOutsideZoom, "showTooltipOutsideZoom", false)                       \
  X(Boolean, OnGrid, "onGrid", false)                                                       \
  X(FuncOf, CursorLegendFormatString, "cursorLegendFormatString", "", TIWZQJQPlotValueFunc, \
    kZQFixedScript)                                                                         \
  X(ObjList, TooltipAxisGroups, "tooltipAxisGroups", TIWZQJSonSimpleArrArrays)

// The cursor plug-in's options. Show defaults to false, so the cursor stays off until it is set.
class TIWZQJQPlotCursorOptions : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotCursorOptions, TIWZQJQPlotBaseClass, ZQ_PLOT_CURSOR_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  // Gives CursorLegendFormatString its fixed script, $.jqplot.Cursor.cursorLegendFormatString.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
  // Zooming the controller chart zooms the target chart too (jqPlot's
  // zoomProxy); empty text unless both charts are given and the cursor is
  // shown. Run while the chart of this cursor exists.
  std::string jsZoomProxy(TIWZQJQCustomPlot* ATarget, TIWZQJQCustomPlot* AController);
  // Adds jsZoomProxy's text to the chart's response, and nothing when that text is empty.
  void ZoomProxy(TIWZQJQCustomPlot* ATarget, TIWZQJQCustomPlot* AController);
};

// Enable carries kZQServerOnly and is the member ResetCustomProps turns off.
#define ZQ_PLOT_DRAGABLE_ROWS(X)                                           \
  X(Color, Color, "color", "")                                             \
  X(Enum, ConstrainTo, "constrainTo", TIWZQJQPlotCursorOptionsConstrainTo, \
    TIWZQJQPlotCursorOptionsConstrainTo::jqpcoctNone)                      \
  X(Boolean, Enable, "enable", false, kZQServerOnly)

class TIWZQJQPlotDragableOptions : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotDragableOptions, TIWZQJQPlotBaseClass, ZQ_PLOT_DRAGABLE_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  // Reset turns dragging off and leaves Color and ConstrainTo as they are.
  void ResetCustomProps() { SetEnable(false); }
};

// OnTooltipContentEditor is a Func row whose script takes str, seriesIndex and pointIndex. It is
// written under tooltipContentEditor, the key GetJSonEx checks before adding its escaping editor.
// MarkerRenderer carries kZQServerOnly, and GetJSonEx puts markerRenderer itself as a raw
// constructor call.
#define ZQ_PLOT_HIGHLIGHTER_ROWS(X)                                                       \
  X(Double, LineWidthAdjust, "lineWidthAdjust", 2.5)                                      \
  X(Double, SizeAdjust, "sizeAdjust", 5)                                                  \
  X(Boolean, ShowTooltip, "showTooltip", true)                                            \
  X(Enum, TooltipLocation, "tooltipLocation", TIWZQJQPlotOptionsOrientation,              \
    TIWZQJQPlotOptionsOrientation::jqpooNW)                                               \
  X(Boolean, FadeTooltip, "fadeTooltip", true)                                            \
  X(Variant, TooltipFadeSpeed, "tooltipFadeSpeed", Variant("fast"))                       \
  X(Double, TooltipOffset, "tooltipOffset", 2)                                            \
  X(Enum, TooltipAxes, "tooltipAxes", TIWZQJQPlotHighlighterOptionsTooltipAxes,           \
    TIWZQJQPlotHighlighterOptionsTooltipAxes::jqphotaBoth)                                \
  X(String, TooltipSeparator, "tooltipSeparator", ", ")                                   \
  X(Boolean, UseAxesFormatters, "useAxesFormatters", true)                                \
  X(String, TooltipFormatString, "tooltipFormatString", "%.5P")                           \
  X(Boolean, ShowMarker, "showMarker", true)                                              \
  X(Func, OnTooltipContentEditor, "tooltipContentEditor", "str, seriesIndex, pointIndex") \
  X(String, FormatString, "formatString", "")                                             \
  X(Integer, YValues, "yvalues", 1)                                                       \
  X(Boolean, BringSeriesToFront, "bringSeriesToFront", false)                             \
  X(Boolean, Show, "show", false)                                                         \
  X(Obj, MarkerRenderer, "markerRenderer", TIWZQJQPlotMarkerRendererOptions, kZQServerOnly)

// The highlighter plug-in's options, off by default. Its marker renderer starts hidden, and its
// tooltip text is HTML-escaped unless raw HTML is allowed or the application edits the tooltip.
class TIWZQJQPlotHighlighterOptions : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotHighlighterOptions, TIWZQJQPlotBaseClass, ZQ_PLOT_HIGHLIGHTER_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  // Runs the base construction first, then hides the marker renderer.
  void AfterConstruction() override;
  // Adds markerRenderer and, when needed, the escaping tooltipContentEditor to the base JSON,
  // except in member-list mode.
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  // Turns the highlighter off and resets its marker renderer's members through ResetProps.
  void ResetCustomProps();
};

// EscapeHTML defaults to true here, and Formatter is the one fixed-script member.
#define ZQ_PLOT_POINT_LABELS_ROWS(X)                           \
  X(Boolean, Show, "show", false)                              \
  X(Enum, Location, "location", TIWZQJQPlotOptionsOrientation, \
    TIWZQJQPlotOptionsOrientation::jqpooN)                     \
  X(Boolean, LabelsFromSeries, "labelsFromSeries", false)      \
  X(SimpleArray, SeriesLabelIndex, "seriesLabelIndex", false)  \
  X(SimpleArray, Labels, "labels", true)                       \
  X(Boolean, StackedValue, "stackedValue", false)              \
  X(Integer, YPadding, "ypadding", 6)                          \
  X(Integer, XPadding, "xpadding", 6)                          \
  X(Boolean, EscapeHTML, "escapeHTML", true)                   \
  X(Integer, EdgeTolerance, "edgeTolerance", -5)               \
  X(String, FormatString, "formatString", "")                  \
  X(Boolean, HideZeros, "hideZeros", false)                    \
  X(FuncOf, Formatter, "formatter", "", TIWZQJQPlotValueFunc, kZQFixedScript)

// The point labels plug-in's options; Show defaults to false.
class TIWZQJQPlotPointLabelsOptions : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotPointLabelsOptions, TIWZQJQPlotBaseClass, ZQ_PLOT_POINT_LABELS_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  // Gives Formatter the same default tick formatter script the tick renderers use.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
  // Reset only turns the labels off.
  void ResetCustomProps() { SetShow(false); }
};

// Label_ and Type_ map to the JSON keys label and type. Unlike the highlighter's row, this
// MarkerRenderer row has no server-only flag, and RendererOptions holds line renderer options.
#define ZQ_PLOT_TRENDLINE_ROWS(X)                                            \
  X(Boolean, Show, "show", true)                                             \
  X(Color, Color, "color", "#666666")                                        \
  X(String, Label_, "label", "")                                             \
  X(Enum, Type_, "type", TIWZQJQPlotTrendlineOptionsType,                    \
    TIWZQJQPlotTrendlineOptionsType::jqptlotLinear)                          \
  X(Boolean, Shadow, "shadow", true)                                         \
  X(Double, LineWidth, "lineWidth", 1.5)                                     \
  X(Double, ShadowAngle, "shadowAngle", 45)                                  \
  X(Double, ShadowOffset, "shadowOffset", 1)                                 \
  X(Double, ShadowDepth, "shadowDepth", 3)                                   \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                                \
  X(Obj, MarkerRenderer, "markerRenderer", TIWZQJQPlotMarkerRendererOptions) \
  X(Obj, RendererOptions, "rendererOptions", TIWZQJQPlotLineRendererOptions)

// The trend line plug-in's options. Show defaults to true, while its marker starts hidden.
class TIWZQJQPlotTrendlineOptions : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotTrendlineOptions, TIWZQJQPlotBaseClass, ZQ_PLOT_TRENDLINE_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  // Runs the base construction first, then hides the marker renderer.
  void AfterConstruction() override;
  // Hides the trend line and its marker; no other member changes.
  void ResetCustomProps();
};

// Rows that every overlay line kind shares. Each derived kind adds its own position rows on top of
// these.
#define ZQ_PLOT_OVERLAY_LINE_ROWS(X)                                                    \
  X(String, Name, "name", "")                                                           \
  X(Boolean, Show, "show", true)                                                        \
  X(Integer, LineWidth, "lineWidth", 2)                                                 \
  X(Enum, LineCap, "lineCap", TIWZQJQPlotCanvasOverlayLineBaseLineCap,                  \
    TIWZQJQPlotCanvasOverlayLineBaseLineCap::jqcololcRound)                             \
  X(Color, Color, "color", "#666666")                                                   \
  X(Boolean, Shadow, "shadow", true)                                                    \
  X(Double, ShadowAngle, "shadowAngle", 45)                                             \
  X(Double, ShadowOffset, "shadowOffset", 1)                                            \
  X(Double, ShadowDepth, "shadowDepth", 3)                                              \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                                           \
  X(Enum, XAxis, "xaxis", TIWZQJQPlotOptionsXAxes, TIWZQJQPlotOptionsXAxes::jqpoxXAxis) \
  X(Enum, YAxis, "yaxis", TIWZQJQPlotOptionsYAxes, TIWZQJQPlotOptionsYAxes::jqpoyYAxis) \
  X(Boolean, ShowTooltip, "showTooltip", false)                                         \
  X(Double, ShowTooltipPrecision, "showTooltipPrecision", 0.6)                          \
  X(Enum, TooltipLocation, "tooltipLocation", TIWZQJQPlotOptionsOrientation,            \
    TIWZQJQPlotOptionsOrientation::jqpooSE)                                             \
  X(Boolean, FadeTooltip, "fadeTooltip", true)                                          \
  X(Variant, TooltipFadeSpeed, "tooltipFadeSpeed", Variant("fast"))                     \
  X(Double, TooltipOffset, "tooltipOffset", 4)                                          \
  X(String, TooltipFormatString, "tooltipFormatString", "%d, %d")

// A line of the canvas overlay, written wrapped under its kind's name
// ({"horizontalLine": {...}}).
class TIWZQJQPlotCanvasOverlayLineBase : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayLineBase, TIWZQJSon, ZQ_PLOT_OVERLAY_LINE_ROWS)
  using TIWZQJSon::TIWZQJSon;
  // Returns the member JSON wrapped under WrapperName, or unwrapped when that name is null or in
  // member-list mode.
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  // The kind's name; none for the base itself, which is written unwrapped
  // (and can be created, as every registered option class can).
  virtual const char* WrapperName() const { return nullptr; }
};

// Start and Stop are the two end points of a free line, each a simple array.
#define ZQ_PLOT_LINE_OBJ_ROWS(X) \
  X(SimpleArray, Start, "start", false) X(SimpleArray, Stop, "stop", false)
// A line between two points, written under "line".
class TIWZQJQPlotCanvasOverlayLineObj : public TIWZQJQPlotCanvasOverlayLineBase {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayLineObj, TIWZQJQPlotCanvasOverlayLineBase,
             ZQ_PLOT_LINE_OBJ_ROWS)
  using TIWZQJQPlotCanvasOverlayLineBase::TIWZQJQPlotCanvasOverlayLineBase;
  const char* WrapperName() const override { return "line"; }
};

// Positions of a horizontal line. Y and the x bounds are JSON texts that default to null and are
// written only when changed; XOffset is plain text, 6px by default.
#define ZQ_PLOT_HLINE_ROWS(X)          \
  X(JSon, Y, "y", "null")              \
  X(JSon, XMin, "xmin", "null")        \
  X(JSon, XMax, "xmax", "null")        \
  X(String, XOffset, "xOffset", "6px") \
  X(JSon, XMinOffset, "xminOffset", "null") X(JSon, XMaxOffset, "xmaxOffset", "null")
// A horizontal line, written under "horizontalLine".
class TIWZQJQPlotCanvasOverlayHorizontalLineObj : public TIWZQJQPlotCanvasOverlayLineBase {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayHorizontalLineObj, TIWZQJQPlotCanvasOverlayLineBase,
             ZQ_PLOT_HLINE_ROWS)
  using TIWZQJQPlotCanvasOverlayLineBase::TIWZQJQPlotCanvasOverlayLineBase;
  const char* WrapperName() const override { return "horizontalLine"; }
};

// DashPattern is the one row the two dashed kinds add to the solid kind they derive from.
#define ZQ_PLOT_DASH_ROWS(X) X(SimpleArray, DashPattern, "dashPattern", false)
// Holds the horizontal line's members plus DashPattern, and is written under its own name,
// dashedHorizontalLine.
class TIWZQJQPlotCanvasOverlayDashedHorizontalLineObj
    : public TIWZQJQPlotCanvasOverlayHorizontalLineObj {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayDashedHorizontalLineObj,
             TIWZQJQPlotCanvasOverlayHorizontalLineObj, ZQ_PLOT_DASH_ROWS)
  using TIWZQJQPlotCanvasOverlayHorizontalLineObj::TIWZQJQPlotCanvasOverlayHorizontalLineObj;
  const char* WrapperName() const override { return "dashedHorizontalLine"; }
};

// The vertical counterpart of the horizontal rows: X with y bounds and offsets. The row parameter
// is named R but is used as X is elsewhere.
#define ZQ_PLOT_VLINE_ROWS(R)          \
  R(JSon, X, "x", "null")              \
  R(JSon, YMin, "ymin", "null")        \
  R(JSon, YMax, "ymax", "null")        \
  R(String, YOffset, "yOffset", "6px") \
  R(JSon, YMinOffset, "yminOffset", "null") R(JSon, YMaxOffset, "ymaxOffset", "null")
// A vertical line, written under "verticalLine".
class TIWZQJQPlotCanvasOverlayVerticalLineObj : public TIWZQJQPlotCanvasOverlayLineBase {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayVerticalLineObj, TIWZQJQPlotCanvasOverlayLineBase,
             ZQ_PLOT_VLINE_ROWS)
  using TIWZQJQPlotCanvasOverlayLineBase::TIWZQJQPlotCanvasOverlayLineBase;
  const char* WrapperName() const override { return "verticalLine"; }
};

// Holds the vertical line's members plus DashPattern, written under dashedVerticalLine.
class TIWZQJQPlotCanvasOverlayDashedVerticalLineObj
    : public TIWZQJQPlotCanvasOverlayVerticalLineObj {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayDashedVerticalLineObj, TIWZQJQPlotCanvasOverlayVerticalLineObj,
             ZQ_PLOT_DASH_ROWS)
  using TIWZQJQPlotCanvasOverlayVerticalLineObj::TIWZQJQPlotCanvasOverlayVerticalLineObj;
  const char* WrapperName() const override { return "dashedVerticalLine"; }
};

// One member per line kind, each keyed by the same name its class wraps itself with.
#define ZQ_PLOT_OVERLAY_OBJECTS_ROWS(X)                                               \
  X(Obj, Line, "line", TIWZQJQPlotCanvasOverlayLineObj)                               \
  X(Obj, HorizontalLine, "horizontalLine", TIWZQJQPlotCanvasOverlayHorizontalLineObj) \
  X(Obj, DashedHorizontalLine, "dashedHorizontalLine",                                \
    TIWZQJQPlotCanvasOverlayDashedHorizontalLineObj)                                  \
  X(Obj, VerticalLine, "verticalLine", TIWZQJQPlotCanvasOverlayVerticalLineObj)       \
  X(Obj, DashedVerticalLine, "dashedVerticalLine", TIWZQJQPlotCanvasOverlayDashedVerticalLineObj)

// Written as an array of the lines that are written, in member order.
class TIWZQJQPlotCanvasOverlayObjects : public TIWZQJSon {
  // Each element keeps its wrapper. With a line and a vertical line written, the objects read
  // [{"line":{...}},{"verticalLine":{...}}].
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayObjects, TIWZQJSon, ZQ_PLOT_OVERLAY_OBJECTS_ROWS)
  using TIWZQJSon::TIWZQJSon;
  bool IsArray() override { return true; }
};

// Show defaults to false; Objects holds the five line kinds.
#define ZQ_PLOT_OVERLAY_ROWS(X) \
  X(Boolean, Show, "show", false) X(Obj, Objects, "objects", TIWZQJQPlotCanvasOverlayObjects)

// The canvas overlay plug-in's options.
class TIWZQJQPlotCanvasOverlayOptions : public TIWZQJQPlotBaseClass {
  ZQ_OPTIONS(TIWZQJQPlotCanvasOverlayOptions, TIWZQJQPlotBaseClass, ZQ_PLOT_OVERLAY_ROWS)
  using TIWZQJQPlotBaseClass::TIWZQJQPlotBaseClass;
  // Reset turns the overlay off and keeps its lines as they are.
  void ResetCustomProps() { SetShow(false); }
};

}  // namespace zq
