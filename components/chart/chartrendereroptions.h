// The renderers' options of the chart: series, axis, tick, label and legend
// renderers, and the small objects they hold (markers, shapes, shadows,
// tick options). chartoptions.h describes the whole tree.
#pragma once

#include <string>

#include "components/chart/chartoptionbase.h"

namespace zq {

// ---------------------------------------------------------------- renderer options

class TIWZQJQPlotSeriesRendersBase : public TIWZQJQPlotPluginBase {
  // Base of the series renderers' options. The four bases here derive from TIWZQJQPlotPluginBase
  // and add nothing, grouping the classes by the kind of renderer they configure.
  ZQ_CLASS(TIWZQJQPlotSeriesRendersBase, TIWZQJQPlotPluginBase)
  using TIWZQJQPlotPluginBase::TIWZQJQPlotPluginBase;
};
// Base of the axis renderers' options.
class TIWZQJQPlotAxesRendersBase : public TIWZQJQPlotPluginBase {
  ZQ_CLASS(TIWZQJQPlotAxesRendersBase, TIWZQJQPlotPluginBase)
  using TIWZQJQPlotPluginBase::TIWZQJQPlotPluginBase;
};
// Base of the tick renderers' options, and the type the category axis's tick slot returns.
class TIWZQJQPlotTickRendersBase : public TIWZQJQPlotPluginBase {
  ZQ_CLASS(TIWZQJQPlotTickRendersBase, TIWZQJQPlotPluginBase)
  using TIWZQJQPlotPluginBase::TIWZQJQPlotPluginBase;
  // "$.jqplot.DefaultTickFormatter" for Formatter.
  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
};
// Base of the label renderers' options.
class TIWZQJQPlotLabelRendersBase : public TIWZQJQPlotPluginBase {
  ZQ_CLASS(TIWZQJQPlotLabelRendersBase, TIWZQJQPlotPluginBase)
  using TIWZQJQPlotPluginBase::TIWZQJQPlotPluginBase;
};

// A renderer options class with its script name and rows.
#define ZQ_PLOT_RENDERER_CLASS(T, Parent, ROWS, SCRIPT)                    \
  class T : public Parent {                                                \
    ZQ_OPTIONS(T, Parent, ROWS)                                            \
    explicit T(TCollection* ACollection = nullptr) : Parent(ACollection) { \
      FRendererJSon = SCRIPT;                                              \
    }                                                                      \
  };
// An empty row list, for renderers with no members of their own, such as the Bezier curve and date
// axis renderers.
#define ZQ_PLOT_NO_ROWS(X)

// Members several series renderers share, in their order there.
#define ZQ_PLOT_HIGHLIGHT_ROWS(X)                             \
  X(Boolean, HighlightMouseOver, "highlightMouseOver", true)  \
  X(Boolean, HighlightMouseDown, "highlightMouseDown", false) \
  X(SimpleArray, HighlightColors, "highlightColors", true)
// SHOW sets ShowDataLabels' default: the funnel passes true, the donut and pie pass false.
// DataLabels is JSON text whose default is the JSON string "percent".
#define ZQ_PLOT_DATA_LABEL_ROWS(X, SHOW)                        \
  X(JSon, DataLabels, "dataLabels", "\"percent\"")              \
  X(Boolean, ShowDataLabels, "showDataLabels", SHOW)            \
  X(String, DataLabelFormatString, "dataLabelFormatString", "") \
  X(Integer, DataLabelThreshold, "dataLabelThreshold", 3)

// ZQ_PLOT_HIGHLIGHT_ROWS places the three highlight members between VaryBarColor and
// TooltipAxesGroups.
#define ZQ_PLOT_BAR_ROWS(X)                                                    \
  X(Integer, BarPadding, "barPadding", 8)                                      \
  X(Integer, BarMargin, "barMargin", 10)                                       \
  X(Enum, BarDirection, "barDirection", TIWZQJQPlotOptionsDirection,           \
    TIWZQJQPlotOptionsDirection::jqpodVertical)                                \
  X(Integer, BarWidth, "barWidth", 0)                                          \
  X(Double, ShadowOffset, "shadowOffset", 2)                                   \
  X(Double, ShadowDepth, "shadowDepth", 5)                                     \
  X(Double, ShadowAlpha, "shadowAlpha", 0.08)                                  \
  X(Integer, TooltipOffset, "tooltipOffset", 6)                                \
  X(Boolean, ShowTooltipGridPosition, "showTooltipGridPosition", false)        \
  X(Boolean, ShowTooltipUnitPosition, "showTooltipUnitPosition", true)         \
  X(String, TooltipFormatString, "tooltipFormatString", "%.4P")                \
  X(Boolean, UseAxesFormatters, "useAxesFormatters", true)                     \
  X(Boolean, Waterfall, "waterfall", false)                                    \
  X(Integer, Groups, "groups", 1)                                              \
  X(Boolean, VaryBarColor, "varyBarColor", false)                              \
  ZQ_PLOT_HIGHLIGHT_ROWS(X)                                                    \
  X(ObjList, TooltipAxesGroups, "tooltipAxesGroups", TIWZQJSonSimpleArrArrays) \
  X(Boolean, FillToZero, "fillToZero", false)

// The macro gives the class a constructor with an optional collection and stores its fourth
// argument in FRendererJSon. The line, linear axis, axis tick, axis label and default legend
// renderers below pass empty text.
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotBarRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_BAR_ROWS, "$.jqplot.BarRenderer")
#define ZQ_PLOT_BLOCK_ROWS(X)                                                               \
  X(JSon, Css, "css", "{padding:\"2px\", border:\"1px solid #999\", textAlign:\"center\"}") \
  X(Boolean, EscapeHtml, "escapeHtml", false)                                               \
  X(Boolean, InsertBreaks, "insertBreaks", true)                                            \
  X(Boolean, VaryBlockColors, "varyBlockColors", false)

// The block renderer's options. MoveBlock moves one block of the series
// these options belong to: jqPlot defines moveBlock on each block series, so
// a series entry calls X.series[n].moveBlock(...), and the series defaults
// call it on every series that has one.
class TIWZQJQPlotBlockRendererOptions : public TIWZQJQPlotSeriesRendersBase {
  // Written out rather than through ZQ_PLOT_RENDERER_CLASS because it adds the move methods.
  ZQ_OPTIONS(TIWZQJQPlotBlockRendererOptions, TIWZQJQPlotSeriesRendersBase, ZQ_PLOT_BLOCK_ROWS)
  explicit TIWZQJQPlotBlockRendererOptions(TCollection* ACollection = nullptr);
  // The four-argument form with a duration of 0 or more, else three.
  // Raises EInvalidCast "Invalid class typecast" when no chart owns it.
  std::string jsMoveBlock(int AIndex, int AX, int AY, int ADuration);
  // Adds jsMoveBlock's text to the owning chart's response.
  void MoveBlock(int AIndex, int AX, int AY, int ADuration);
};

// EscapeHtml defaults to true here but to false in the block renderer rows.
#define ZQ_PLOT_BUBBLE_ROWS(X)                                     \
  X(Boolean, VaryBubbleColors, "varyBubbleColors", true)           \
  X(Boolean, AutoscaleBubbles, "autoscaleBubbles", true)           \
  X(Double, AutoscaleMultiplier, "autoscaleMultiplier", 1)         \
  X(Double, AutoscalePointsFactor, "autoscalePointsFactor", -0.07) \
  X(Boolean, EscapeHtml, "escapeHtml", true)                       \
  ZQ_PLOT_HIGHLIGHT_ROWS(X)                                        \
  X(Double, BubbleAlpha, "bubbleAlpha", 1)                         \
  X(Double, HighlightAlpha, "highlightAlpha", 0)                   \
  X(Boolean, BubbleGradients, "bubbleGradients", false)            \
  X(Boolean, ShowLabels, "showLabels", true)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotBubbleRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_BUBBLE_ROWS, "$.jqplot.BubbleRenderer")

#define ZQ_PLOT_DONUT_ROWS(X)                                        \
  X(Double, Diameter, "diameter", 0)                                 \
  X(Double, InnerDiameter, "innerDiameter", 0)                       \
  X(Double, Thickness, "thickness", 0)                               \
  X(Integer, Padding, "padding", 20)                                 \
  X(Integer, SliceMargin, "sliceMargin", 0)                          \
  X(Integer, RingMargin, "ringMargin", 0)                            \
  X(Boolean, Fill, "fill", true)                                     \
  X(Double, ShadowOffset, "shadowOffset", 2)                         \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                        \
  X(Double, ShadowDepth, "shadowDepth", 5)                           \
  ZQ_PLOT_HIGHLIGHT_ROWS(X)                                          \
  ZQ_PLOT_DATA_LABEL_ROWS(X, false)                                  \
  X(Double, DataLabelPositionFactor, "dataLabelPositionFactor", 0.4) \
  X(Integer, DataLabelNudge, "dataLabelNudge", 0)                    \
  X(Integer, StartAngle, "startAngle", 0)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotDonutRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_DONUT_ROWS, "$.jqplot.DonutRenderer")

#define ZQ_PLOT_FUNNEL_ROWS(X)                                              \
  X(JSon, Padding, "padding", "{top: 20, right: 20, bottom: 20, left: 20}") \
  X(Integer, SectionMargin, "sectionMargin", 4)                             \
  X(Boolean, Fill, "fill", true)                                            \
  X(Double, ShadowOffset, "shadowOffset", 2)                                \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                               \
  X(Double, ShadowDepth, "shadowDepth", 5)                                  \
  ZQ_PLOT_HIGHLIGHT_ROWS(X)                                                 \
  X(Double, WidthRatio, "widthRatio", 0.2)                                  \
  X(Integer, LineWidth, "lineWidth", 2)                                     \
  ZQ_PLOT_DATA_LABEL_ROWS(X, true)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotFunnelRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_FUNNEL_ROWS, "$.jqplot.FunnelRenderer")

#define ZQ_PLOT_LINE_ROWS(X)                                  \
  X(Boolean, HighlightMouseOver, "highlightMouseOver", true)  \
  X(Boolean, HighlightMouseDown, "highlightMouseDown", false) \
  X(Color, HighlightColor, "highlightColor", "")
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotLineRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_LINE_ROWS, "")

// The series renderer the mekkoRenderer plug-in defines ($.jqplot.MekkoRenderer;
// $.jqplot.MekkoAxisRenderer is the axis renderer of the other plug-in).
#define ZQ_PLOT_MEKKO_ROWS(X) \
  X(Color, BorderColor, "borderColor", "") X(Boolean, ShowBorders, "showBorders", true)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotMekkoRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_MEKKO_ROWS, "$.jqplot.MekkoRenderer")

#define ZQ_PLOT_METER_LABEL_POSITION_VALUES(X) \
  X(jqpmgrlpInside, "inside") X(jqpmgrlpBottom, "bottom")
ZQ_OPTION_ENUM(TIWZQJQPlotMeterGaugeRendererLabelPosition, ZQ_PLOT_METER_LABEL_POSITION_VALUES)

#define ZQ_PLOT_METER_GAUGE_ROWS(X)                                                   \
  X(Double, Diameter, "diameter", 0)                                                  \
  X(JSon, Padding, "padding", "null")                                                 \
  X(Double, ShadowOffset, "shadowOffset", 2)                                          \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                                         \
  X(Double, ShadowDepth, "shadowDepth", 4)                                            \
  X(Color, Background, "background", "#efefef")                                       \
  X(Color, RingColor, "ringColor", "#bbc6d0")                                         \
  X(Color, TickColor, "tickColor", "#989898")                                         \
  X(Integer, RingWidth, "ringWidth", 0)                                               \
  X(Integer, Min, "min", 0)                                                           \
  X(Integer, Max, "max", 0)                                                           \
  X(SimpleArray, Ticks, "ticks", false)                                               \
  X(Boolean, ShowTicks, "showTicks", true)                                            \
  X(Boolean, ShowTickLabels, "showTickLabels", true)                                  \
  X(String, Label_, "label", "")                                                      \
  X(Integer, LabelHeightAdjust, "labelHeightAdjust", 0)                               \
  X(Enum, LabelPosition, "labelPosition", TIWZQJQPlotMeterGaugeRendererLabelPosition, \
    TIWZQJQPlotMeterGaugeRendererLabelPosition::jqpmgrlpInside)                       \
  X(SimpleArray, Intervals, "intervals", false)                                       \
  X(SimpleArray, IntervalColors, "intervalColors", true)                              \
  X(Double, IntervalInnerRadius, "intervalInnerRadius", 0)                            \
  X(Double, IntervalOuterRadius, "intervalOuterRadius", 0)                            \
  X(Integer, TickSpacing, "tickSpacing", 30)                                          \
  X(Integer, HubRadius, "hubRadius", 0)                                               \
  X(JSon, TickPadding, "tickPadding", "null")                                         \
  X(Integer, NeedleThickness, "needleThickness", 0)                                   \
  X(Integer, NeedlePad, "needlePad", 6)                                               \
  X(Boolean, PegNeedle, "pegNeedle", true)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotMeterGaugeRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_METER_GAUGE_ROWS, "$.jqplot.MeterGaugeRenderer")

#define ZQ_PLOT_OHLC_ROWS(X)                     \
  X(Boolean, CandleStick, "candleStick", false)  \
  X(Integer, TickLength, "tickLength", 0)        \
  X(Integer, BodyWidth, "bodyWidth", 0)          \
  X(Color, OpenColor, "openColor", "")           \
  X(Color, CloseColor, "closeColor", "")         \
  X(Color, WickColor, "wickColor", "")           \
  X(Boolean, FillUpBody, "fillUpBody", false)    \
  X(Boolean, FillDownBody, "fillDownBody", true) \
  X(Color, UpBodyColor, "upBodyColor", "")       \
  X(Color, DownBodyColor, "downBodyColor", "")   \
  X(Boolean, Hlc, "hlc", false)                  \
  X(Double, LineWidth, "lineWidth", 1.5)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotOHLCRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_OHLC_ROWS, "$.jqplot.OHLCRenderer")

#define ZQ_PLOT_PIE_ROWS(X)                                           \
  X(Double, Diameter, "diameter", 0)                                  \
  X(Integer, Padding, "padding", 20)                                  \
  X(Integer, SliceMargin, "sliceMargin", 0)                           \
  X(Boolean, Fill, "fill", true)                                      \
  X(Double, ShadowOffset, "shadowOffset", 2)                          \
  X(Double, ShadowDepth, "shadowDepth", 5)                            \
  X(Double, ShadowAlpha, "shadowAlpha", 0.07)                         \
  ZQ_PLOT_HIGHLIGHT_ROWS(X)                                           \
  ZQ_PLOT_DATA_LABEL_ROWS(X, false)                                   \
  X(Double, DataLabelPositionFactor, "dataLabelPositionFactor", 0.52) \
  X(Integer, DataLabelNudge, "dataLabelNudge", 2)                     \
  X(Boolean, DataLabelCenterOn, "dataLabelCenterOn", true)            \
  X(Integer, StartAngle, "startAngle", 0)                             \
  X(Integer, LineWidth, "lineWidth", 0)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotPieRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_PIE_ROWS, "$.jqplot.PieRenderer")
// The renderer the BezierCurveRenderer plug-in defines.
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotBezierCurveRendererOptions, TIWZQJQPlotSeriesRendersBase,
                       ZQ_PLOT_NO_ROWS, "$.jqplot.BezierCurveRenderer")

ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotDateAxisRendererOptions, TIWZQJQPlotAxesRendersBase,
                       ZQ_PLOT_NO_ROWS, "$.jqplot.DateAxisRenderer")
#define ZQ_PLOT_LINEAR_AXIS_ROWS(X)               \
  X(Boolean, ForceTickAt0, "forceTickAt0", false) \
  X(Boolean, ForceTickAt100, "forceTickAt100", false)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotLinearAxisRendererOptions, TIWZQJQPlotAxesRendersBase,
                       ZQ_PLOT_LINEAR_AXIS_ROWS, "")
#define ZQ_PLOT_LOG_AXIS_ROWS(X) X(JSon, Base, "base", "10")
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotLogAxisRendererOptions, TIWZQJQPlotAxesRendersBase,
                       ZQ_PLOT_LOG_AXIS_ROWS, "$.jqplot.LogAxisRenderer")

// The font members of the canvas tick and label renderers.
#define ZQ_PLOT_CANVAS_FONT_ROWS(X)                                                     \
  X(String, FontFamily, "fontFamily", "\"Trebuchet MS\", Arial, Helvetica, sans-serif") \
  X(String, FontSize, "fontSize", "11pt")                                               \
  X(String, FontWeight, "fontWeight", "normal")                                         \
  X(Double, FontStretch, "fontStretch", 1)                                              \
  X(Color, TextColor, "textColor", "#666666")                                           \
  X(Boolean, EnableFontSupport, "enableFontSupport", true)                              \
  X(Double, Pt2Px, "pt2px", 0)

// The first four members of both tick renderers.
#define ZQ_PLOT_TICK_HEAD_ROWS(X)                          \
  X(Enum, Mark, "mark", TIWZQJQPlotOptionsTickOptionsMark, \
    TIWZQJQPlotOptionsTickOptionsMark::jqpotomOutside)     \
  X(Boolean, ShowMark, "showMark", true)                   \
  X(Boolean, ShowGridline, "showGridline", true)           \
  X(Boolean, IsMinorTick, "isMinorTick", false)

#define ZQ_PLOT_AXIS_TICK_ROWS(X)             \
  ZQ_PLOT_TICK_HEAD_ROWS(X)                   \
  X(Integer, Size, "size", 4)                 \
  X(Integer, MarkSize, "markSize", 16)        \
  X(Boolean, Show, "show", true)              \
  X(Boolean, ShowLabel, "showLabel", true)    \
  X(String, Prefix, "prefix", "")             \
  X(String, FormatString, "formatString", "") \
  X(String, FontFamily, "fontFamily", "")     \
  X(String, FontSize, "fontSize", "")         \
  X(Color, TextColor, "textColor", "")        \
  X(Boolean, EscapeHTML, "escapeHTML", false) \
  X(FuncOf, Formatter, "formatter", "", TIWZQJQPlotValueFunc, kZQFixedScript)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotAxisTickRendererOptions, TIWZQJQPlotTickRendersBase,
                       ZQ_PLOT_AXIS_TICK_ROWS, "")

#define ZQ_PLOT_CANVAS_TICK_ROWS(X)                                 \
  ZQ_PLOT_TICK_HEAD_ROWS(X)                                         \
  X(Integer, Angle, "angle", 0)                                     \
  X(Integer, MarkSize, "markSize", 4)                               \
  X(Boolean, Show, "show", true)                                    \
  X(Boolean, ShowLabel, "showLabel", true)                          \
  X(Enum, LabelPosition, "labelPosition", TIWZQJQPlotLabelPosition, \
    TIWZQJQPlotLabelPosition::jqplpAuto)                            \
  X(String, FormatString, "formatString", "")                       \
  X(String, Prefix, "prefix", "")                                   \
  ZQ_PLOT_CANVAS_FONT_ROWS(X)                                       \
  X(FuncOf, Formatter, "formatter", "", TIWZQJQPlotValueFunc, kZQFixedScript)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotCanvasAxisTickRendererOptions, TIWZQJQPlotTickRendersBase,
                       ZQ_PLOT_CANVAS_TICK_ROWS, "$.jqplot.CanvasAxisTickRenderer")

#define ZQ_PLOT_AXIS_LABEL_ROWS(X) \
  X(Boolean, Show, "show", true)   \
  X(String, Label_, "label", "") X(Boolean, EscapeHTML, "escapeHTML", false)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotAxisLabelRendererOptions, TIWZQJQPlotLabelRendersBase,
                       ZQ_PLOT_AXIS_LABEL_ROWS, "")

#define ZQ_PLOT_CANVAS_LABEL_ROWS(X)       \
  X(Integer, Angle, "angle", 0)            \
  X(Boolean, Show, "show", true)           \
  X(Boolean, ShowLabel, "showLabel", true) \
  X(String, Label_, "label", "")           \
  ZQ_PLOT_CANVAS_FONT_ROWS(X)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotCanvasAxisLabelRendererOptions, TIWZQJQPlotLabelRendersBase,
                       ZQ_PLOT_CANVAS_LABEL_ROWS, "$.jqplot.CanvasAxisLabelRenderer")

#define ZQ_PLOT_MEKKO_TICK_MODE_VALUES(X) X(jqpmartmBar, "bar") X(jqpmartmEven, "even")
ZQ_OPTION_ENUM(TIWZQJQPlotMekkoAxisRendererTickMode, ZQ_PLOT_MEKKO_TICK_MODE_VALUES)

#define ZQ_PLOT_MEKKO_AXIS_ROWS(X)                                    \
  X(Enum, TickMode, "tickMode", TIWZQJQPlotMekkoAxisRendererTickMode, \
    TIWZQJQPlotMekkoAxisRendererTickMode::jqpmartmBar)                \
  X(SimpleArray, BarLabels, "barLabels", true)                        \
  X(Obj, BarLabelOptions, "barLabelOptions", TIWZQJQPlotAxisLabelRendererOptions)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotMekkoAxisRendererOptions, TIWZQJQPlotAxesRendersBase,
                       ZQ_PLOT_MEKKO_AXIS_ROWS, "$.jqplot.MekkoAxisRenderer")

#define ZQ_PLOT_CATEGORY_AXIS_ROWS(X) X(Boolean, SortMergedLabels, "sortMergedLabels", false)

// The category axis renderer, with a tick renderer switch of its own:
// "tickRenderer" (raw script, unless the default renderer) and, always,
// "tickOptions", both inside the axis's "rendererOptions".
class TIWZQJQPlotCategoryAxisRendererOptions : public TIWZQJQPlotAxesRendersBase {
  ZQ_OPTIONS(TIWZQJQPlotCategoryAxisRendererOptions, TIWZQJQPlotAxesRendersBase,
             ZQ_PLOT_CATEGORY_AXIS_ROWS)
  explicit TIWZQJQPlotCategoryAxisRendererOptions(TCollection* ACollection = nullptr);
  // Reads the slot's int kind back as the enum, so a kind set through SetTickRenderer reads back
  // unchanged.
  TIWZQJQPlotTickRenders GetTickRenderer() const {
    return static_cast<TIWZQJQPlotTickRenders>(FTick.Kind);
  }
  // Changes the slot's kind through SlotSetKind.
  void SetTickRenderer(TIWZQJQPlotTickRenders AValue);
  // Returns the slot's options object, of the class kTickRendererClasses lists for the current
  // kind.
  TIWZQJQPlotTickRendersBase* GetTickOptions();
  // Copies the given options into the current object rather than taking ownership of it.
  void SetTickOptions(TIWZQJQPlotTickRendersBase* AValue);
  const ClassInfo& GetTickOptionsClass() const;
  // Adds tickRenderer and tickOptions after the rows, except in member-list mode.
  ISuperObject GetJSonEx(bool AllProps, bool ForceVal, TIWZQResponseMemberList* Members,
                         bool OnlyCount) override;
  // Returns true only for TickRenderer and TickOptions.
  bool GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) override;
  // Copies the rows first, then the tick slot when the source is also a category axis renderer.
  void Assign(const TPersistent* Source) override;

 private:
  // Starts at the default axis tick renderer with a null options pointer. Code reaches the options
  // through GetTickOptions, not through this field.
  TZQPlotRendererSlot FTick{static_cast<int>(TIWZQJQPlotTickRenders::jqptrAxisTickRenderer),
                            nullptr};
};

// Legend layout rows, also used by the funnel legend options.
#define ZQ_PLOT_LEGEND_DEFAULT_ROWS(X) \
  X(Integer, NumberRows, "numberRows", 0) X(Integer, NumberColumns, "numberColumns", 0)
// Derives directly from the plug-in base and has no script. The enhanced legend, which derives
// from it, carries these rows plus its own.
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotLegendRendererDefault, TIWZQJQPlotPluginBase,
                       ZQ_PLOT_LEGEND_DEFAULT_ROWS, "")

#define ZQ_PLOT_ENHANCED_LEGEND_ROWS(X) \
  X(Integer, SeriesToggle, "seriesToggle", 0) X(Boolean, DisableIEFading, "disableIEFading", true)
ZQ_PLOT_RENDERER_CLASS(TIWZQJQPlotEnhancedLegendRendererOptions, TIWZQJQPlotLegendRendererDefault,
                       ZQ_PLOT_ENHANCED_LEGEND_ROWS, "$.jqplot.EnhancedLegendRenderer")

// Renderer option classes that no switch creates; each can be used on its
// own as an option object.
class TIWZQJQPlotRendersBase : public TIWZQJQPlotPluginBase {
  ZQ_CLASS(TIWZQJQPlotRendersBase, TIWZQJQPlotPluginBase)
  using TIWZQJQPlotPluginBase::TIWZQJQPlotPluginBase;
};

// Canvas drawing members of the shape renderer; IsArc maps to the lowercase key isarc.
#define ZQ_PLOT_SHAPE_ROWS(X)                     \
  X(String, LineJoin, "lineJoin", "miter")        \
  X(String, LineCap, "lineCap", "round")          \
  X(Boolean, Fill, "fill", false)                 \
  X(Boolean, IsArc, "isarc", false)               \
  X(Boolean, FillRect, "fillRect", false)         \
  X(Boolean, StrokeRect, "strokeRect", false)     \
  X(Boolean, ClearRect, "clearRect", false)       \
  X(Color, StrokeStyle, "strokeStyle", "#999999") \
  X(Color, FillStyle, "fillStyle", "#999999")
// Derives from TIWZQJSon rather than the plug-in base, and sets no renderer script.
class TIWZQJQPlotShapeRendererOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotShapeRendererOptions, TIWZQJSon, ZQ_PLOT_SHAPE_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

// Shadow drawing members. Angle, Offset and Depth are integers here, while the marker and line
// rows use doubles for their shadow members.
#define ZQ_PLOT_SHADOW_ROWS(X)             \
  X(Integer, Angle, "angle", 45)           \
  X(Integer, Offset, "offset", 1)          \
  X(Double, Alpha, "alpha", 0.07)          \
  X(Double, LineWidth, "lineWidth", 1.5)   \
  X(String, LineJoin, "lineJoin", "miter") \
  X(String, LineCap, "lineCap", "round")   \
  X(Boolean, Fill, "fill", false)          \
  X(Integer, Depth, "depth", 3)            \
  X(Boolean, IsArc, "isarc", false)
// Shadow renderer options, kept as a plain JSON object.
class TIWZQJQPlotShadowRendererOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotShadowRendererOptions, TIWZQJSon, ZQ_PLOT_SHADOW_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

// Reuses the default legend rows on a plain JSON object, without a renderer script.
class TIWZQJQPlotFunnelLegendOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotFunnelLegendOptions, TIWZQJSon, ZQ_PLOT_LEGEND_DEFAULT_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

// Marker members as plain values. Style is plain text here, whereas the marker renderer options
// use an enum.
#define ZQ_PLOT_OPTIONS_MARKER_ROWS(X)       \
  X(Boolean, Show, "show", true)             \
  X(String, Style, "style", "")              \
  X(Integer, LineWidth, "lineWidth", 2)      \
  X(Integer, Size, "size", 9)                \
  X(Color, Color, "color", "#666666")        \
  X(Boolean, Shadow, "shadow", true)         \
  X(Double, ShadowAngle, "shadowAngle", 1)   \
  X(Double, ShadowOffset, "shadowOffset", 1) \
  X(Double, ShadowDepth, "shadowDepth", 3)   \
  X(Double, ShadowAlpha, "shadowAlpha", 0.7)
// Marker options kept as a plain JSON object.
class TIWZQJQPlotOptionsMarkerOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotOptionsMarkerOptions, TIWZQJSon, ZQ_PLOT_OPTIONS_MARKER_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

#define ZQ_PLOT_OPTIONS_TICK_ROWS(X)                       \
  X(Enum, Mark, "mark", TIWZQJQPlotOptionsTickOptionsMark, \
    TIWZQJQPlotOptionsTickOptionsMark::jqpotomOutside)     \
  X(Boolean, ShowMark, "showMark", true)                   \
  X(Boolean, ShowGridline, "showGridline", true)           \
  X(Integer, MarkSize, "markSize", 4)                      \
  X(Boolean, Show, "show", true)                           \
  X(Boolean, ShowLabel, "showLabel", true)                 \
  X(String, FormatString, "formatString", "")
// Tick options kept as a plain JSON object.
class TIWZQJQPlotOptionsTickOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQPlotOptionsTickOptions, TIWZQJSon, ZQ_PLOT_OPTIONS_TICK_ROWS)
  using TIWZQJSon::TIWZQJSon;
};

// Declared with ZQ_CLASS and no rows, so it adds no members to TIWZQJSon; it is registered with
// ZQ_IMPLEMENT_CLASS.
class TIWZQJQPlotCanvasGridRendererOptions : public TIWZQJSon {
  ZQ_CLASS(TIWZQJQPlotCanvasGridRendererOptions, TIWZQJSon)
  using TIWZQJSon::TIWZQJSon;
};
// Likewise a JSON object with no members of its own.
class TIWZQJQPlotDivTitleRendererOptions : public TIWZQJSon {
  ZQ_CLASS(TIWZQJQPlotDivTitleRendererOptions, TIWZQJSon)
  using TIWZQJSon::TIWZQJSon;
};

}  // namespace zq
