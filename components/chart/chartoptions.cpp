/*
 * Implements the chart's option tree: title, grid, legend, axes defaults and axis items, series
 * defaults and list, the root options, the global config and the events. Each renderer switch is a
 * TZQPlotRendererSlot holding a kind and an options object that is created lazily. A new kind
 * frees the options, and the next getter creates options of that kind's class from the helper
 * tables. Each GetJSonEx first lets its base write the ordinary members, with GetCustomJq
 * returning true for those the class handles itself. It then adds renderers, plug-in objects and
 * escape switches, but not while collecting Members. Assign copies the base members before the
 * slots.
 */
#include "components/chart/chartoptions.h"

#include "components/chart/chartoptionhelpers.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"

namespace zq {

using namespace chartopt;

// ---------------------------------------------------------------- title, grid, legend

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsTitle) {}

ISuperObject TIWZQJQPlotOptionsTitle::GetJSonEx(bool AllProps, bool ForceVal,
                                                TIWZQResponseMemberList* Members, bool OnlyCount) {
  ISuperObject json = TIWZQJSon::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  // The title's text is escaped after the base has written it, because jqPlot inserts the title as
  // HTML. This is skipped when the owning chart allows raw HTML.
  EscapeTexts(this, json, {"text"});
  return json;
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsGrid) {}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsLegend) {
  c.Prop("LegendRenderer", &TIWZQJQPlotOptionsLegend::GetLegendRenderer,
         &TIWZQJQPlotOptionsLegend::SetLegendRenderer);
  c.Prop("LegendOptions", &TIWZQJQPlotOptionsLegend::GetLegendOptions,
         &TIWZQJQPlotOptionsLegend::SetLegendOptions);
}

// Only a different kind frees the current legend options. LegendOptions then creates options of
// the new kind's class on its next read.
void TIWZQJQPlotOptionsLegend::SetLegendRenderer(TIWZQJQPlotLegendRenders AValue) {
  SlotSetKind(FLegend, static_cast<int>(AValue));
}
// The options are created on first read with the class for FLegend.Kind. A kind outside the table,
// a negative one included, picks the table's first entry.
TIWZQJQPlotLegendRendererDefault* TIWZQJQPlotOptionsLegend::GetLegendOptions() {
  return SlotOptions<TIWZQJQPlotLegendRendererDefault>(this, FLegend, kLegendRendererClasses,
                                                       "LegendOptions");
}
// The value is copied into the existing options object, so the object keeps its owner and the
// class of the current kind.
void TIWZQJQPlotOptionsLegend::SetLegendOptions(TIWZQJQPlotLegendRendererDefault* AValue) {
  GetLegendOptions()->Assign(AValue);
}
// Reports the class the options have, or would have, for the current kind, without creating them.
const ClassInfo& TIWZQJQPlotOptionsLegend::GetLegendOptionsClass() const {
  return KindClass(kLegendRendererClasses, FLegend.Kind);
}

// Both renderer members are claimed so that GetJSonEx can write them as renderer and
// rendererOptions.
bool TIWZQJQPlotOptionsLegend::GetCustomJq(const std::string& APropName, const ISuperObject&) {
  return APropName == "LegendRenderer" || APropName == "LegendOptions";
}

ISuperObject TIWZQJQPlotOptionsLegend::GetJSonEx(bool AllProps, bool ForceVal,
                                                 TIWZQResponseMemberList* Members, bool OnlyCount) {
  ISuperObject json = TIWZQJQPlotBaseClass::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  // No renderer or escape switch is added while collecting Members, or when the base wrote
  // nothing.
  if (Members || !json) return json;
  // The default legend renders without a renderer entry. For any other kind, renderer is written
  // only when a name is set, and rendererOptions only when the options JSON has content.
  PutRenderer(json, GetLegendOptions(),
              GetLegendRenderer() == TIWZQJQPlotLegendRenders::jqplrDefault, "renderer",
              "rendererOptions", false);
  // Every legend renderer reads the legend's switch; the labels include the
  // series labels and, for pie charts, the slice names of the data.
  if (GetShow()) EscapeInPlugin(this, json, nullptr, "escapeHtml");
  return json;
}

// The base members are copied first, then the slot. The kind is copied first (which frees the
// options if it differs), and the options are copied only if the source has created some.
void TIWZQJQPlotOptionsLegend::Assign(const TPersistent* Source) {
  TIWZQJQPlotBaseClass::Assign(Source);
  if (auto* s = dynamic_cast<const TIWZQJQPlotOptionsLegend*>(Source))
    SlotAssign<TIWZQJQPlotLegendRendererDefault>(this, FLegend, s->FLegend, kLegendRendererClasses,
                                                 "LegendOptions");
}

// ---------------------------------------------------------------- axes

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsAxesDefaults) {
  using T = TIWZQJQPlotOptionsAxesDefaults;
  c.Prop("TickRenderer", &T::GetTickRenderer, &T::SetTickRenderer);
  c.Prop("TickOptions", &T::GetTickOptions, &T::SetTickOptions);
  c.Prop("LabelRenderer", &T::GetLabelRenderer, &T::SetLabelRenderer);
  c.Prop("LabelOptions", &T::GetLabelOptions, &T::SetLabelOptions);
  c.Prop("AxesRender", &T::GetAxesRender, &T::SetAxesRender);
  c.Prop("AxesRenderOptions", &T::GetAxesRenderOptions, &T::SetAxesRenderOptions);
}

// All three switches (tick, label and axes renderer) follow the legend's slot rules: a new kind
// frees that switch's options, and the same kind keeps them.
void TIWZQJQPlotOptionsAxesDefaults::SetTickRenderer(TIWZQJQPlotTickRenders AValue) {
  SlotSetKind(FTick, static_cast<int>(AValue));
}
TIWZQJQPlotTickRendersBase* TIWZQJQPlotOptionsAxesDefaults::GetTickOptions() {
  return SlotOptions<TIWZQJQPlotTickRendersBase>(this, FTick, kTickRendererClasses, "TickOptions");
}
void TIWZQJQPlotOptionsAxesDefaults::SetTickOptions(TIWZQJQPlotTickRendersBase* AValue) {
  GetTickOptions()->Assign(AValue);
}
void TIWZQJQPlotOptionsAxesDefaults::SetLabelRenderer(TIWZQJQPlotLabelRenders AValue) {
  SlotSetKind(FLabel, static_cast<int>(AValue));
}
TIWZQJQPlotLabelRendersBase* TIWZQJQPlotOptionsAxesDefaults::GetLabelOptions() {
  return SlotOptions<TIWZQJQPlotLabelRendersBase>(this, FLabel, kLabelRendererClasses,
                                                  "LabelOptions");
}
void TIWZQJQPlotOptionsAxesDefaults::SetLabelOptions(TIWZQJQPlotLabelRendersBase* AValue) {
  GetLabelOptions()->Assign(AValue);
}
void TIWZQJQPlotOptionsAxesDefaults::SetAxesRender(TIWZQJQPlotAxesRenders AValue) {
  SlotSetKind(FAxes, static_cast<int>(AValue));
}
TIWZQJQPlotAxesRendersBase* TIWZQJQPlotOptionsAxesDefaults::GetAxesRenderOptions() {
  return SlotOptions<TIWZQJQPlotAxesRendersBase>(this, FAxes, kAxesRendererClasses,
                                                 "AxesRenderOptions");
}
void TIWZQJQPlotOptionsAxesDefaults::SetAxesRenderOptions(TIWZQJQPlotAxesRendersBase* AValue) {
  GetAxesRenderOptions()->Assign(AValue);
}
const ClassInfo& TIWZQJQPlotOptionsAxesDefaults::GetTickOptionsClass() const {
  return KindClass(kTickRendererClasses, FTick.Kind);
}
const ClassInfo& TIWZQJQPlotOptionsAxesDefaults::GetLabelOptionsClass() const {
  return KindClass(kLabelRendererClasses, FLabel.Kind);
}
const ClassInfo& TIWZQJQPlotOptionsAxesDefaults::GetAxesRendersOptionsClass() const {
  return KindClass(kAxesRendererClasses, FAxes.Kind);
}

// The typed views create the tick or label options if needed, and throw EInvalidCast when the
// object is not of the requested class.
TIWZQJQPlotAxisTickRendererOptions* TIWZQJQPlotOptionsAxesDefaults::TickAxisOptions() {
  return View<TIWZQJQPlotAxisTickRendererOptions>(GetTickOptions());
}
TIWZQJQPlotCanvasAxisTickRendererOptions* TIWZQJQPlotOptionsAxesDefaults::TickCanvasAxisOptions() {
  return View<TIWZQJQPlotCanvasAxisTickRendererOptions>(GetTickOptions());
}
TIWZQJQPlotAxisLabelRendererOptions* TIWZQJQPlotOptionsAxesDefaults::LabelAxisOptions() {
  return View<TIWZQJQPlotAxisLabelRendererOptions>(GetLabelOptions());
}
TIWZQJQPlotCanvasAxisLabelRendererOptions*
TIWZQJQPlotOptionsAxesDefaults::LabelCanvasAxisOptions() {
  return View<TIWZQJQPlotCanvasAxisLabelRendererOptions>(GetLabelOptions());
}

// The six switch members are claimed; AddRenderers writes them instead.
bool TIWZQJQPlotOptionsAxesDefaults::GetCustomJq(const std::string& APropName,
                                                 const ISuperObject&) {
  return APropName == "TickRenderer" || APropName == "TickOptions" ||
         APropName == "LabelRenderer" || APropName == "LabelOptions" || APropName == "AxesRender" ||
         APropName == "AxesRenderOptions";
}

// Each switch's default kind (linear axis, HTML tick, HTML label) writes no renderer name. Each
// options object is written only when it has content.
void TIWZQJQPlotOptionsAxesDefaults::AddRenderers(const ISuperObject& AJSon) {
  PutRenderer(AJSon, GetAxesRenderOptions(),
              GetAxesRender() == TIWZQJQPlotAxesRenders::jqparLinearAxisRenderer, "renderer",
              "rendererOptions", false);
  PutRenderer(AJSon, GetTickOptions(),
              GetTickRenderer() == TIWZQJQPlotTickRenders::jqptrAxisTickRenderer, "tickRenderer",
              "tickOptions", false);
  PutRenderer(AJSon, GetLabelOptions(),
              GetLabelRenderer() == TIWZQJQPlotLabelRenders::jqplrAxisLabelRenderer,
              "labelRenderer", "labelOptions", false);
}

ISuperObject TIWZQJQPlotOptionsAxesDefaults::GetJSonEx(bool AllProps, bool ForceVal,
                                                       TIWZQResponseMemberList* Members,
                                                       bool OnlyCount) {
  ISuperObject json = TIWZQJQPlotBaseClass::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  if (Members || !json) return json;
  // Renderers go in before the escape switches, because EscapeInPlugin adds its switch to an
  // existing tickOptions or labelOptions object, or creates one when none was written.
  AddRenderers(json);
  // The axis label (the switch is harmless for a canvas renderer, which an
  // axis may also take from the axes' defaults) ...
  if (json->AsObject()->GetO("label")) EscapeInPlugin(this, json, "labelOptions", "escapeHTML");
  // ... the ticks given here and the categories of the data, when the ticks
  // are HTML elements.
  if (GetTickRenderer() == TIWZQJQPlotTickRenders::jqptrAxisTickRenderer &&
      (json->AsObject()->GetO("ticks") ||
       GetAxesRender() == TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer))
    EscapeInPlugin(this, json, "tickOptions", "escapeHTML");
  return json;
}

void TIWZQJQPlotOptionsAxesDefaults::ResetCustomProps() {
  // Restores the default kinds. A switch that already has its default kind keeps its options; the
  // others lose them.
  SetTickRenderer(TIWZQJQPlotTickRenders::jqptrAxisTickRenderer);
  SetLabelRenderer(TIWZQJQPlotLabelRenders::jqplrAxisLabelRenderer);
  SetAxesRender(TIWZQJQPlotAxesRenders::jqparLinearAxisRenderer);
}

void TIWZQJQPlotOptionsAxesDefaults::Assign(const TPersistent* Source) {
  TIWZQJQPlotBaseClass::Assign(Source);
  // A source of another class contributes only the base members.
  auto* s = dynamic_cast<const TIWZQJQPlotOptionsAxesDefaults*>(Source);
  if (!s) return;
  SlotAssign<TIWZQJQPlotTickRendersBase>(this, FTick, s->FTick, kTickRendererClasses,
                                         "TickOptions");
  SlotAssign<TIWZQJQPlotLabelRendersBase>(this, FLabel, s->FLabel, kLabelRendererClasses,
                                          "LabelOptions");
  SlotAssign<TIWZQJQPlotAxesRendersBase>(this, FAxes, s->FAxes, kAxesRendererClasses,
                                         "AxesRenderOptions");
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsAxesItem) {
  c.Prop("AxisType", &TIWZQJQPlotOptionsAxesItem::GetAxisType,
         &TIWZQJQPlotOptionsAxesItem::SetAxisType);
}

// The item's base Assign is called directly. The axis type is copied because it picks the key the
// item is written under.
void TIWZQJQPlotOptionsAxesItem::Assign(const TPersistent* Source) {
  TIWZQJSon::Assign(Source);
  if (auto* s = dynamic_cast<const TIWZQJQPlotOptionsAxesItem*>(Source)) FAxisType = s->FAxisType;
}

TIWZQJQPlotOptionsAxes::TIWZQJQPlotOptionsAxes()
    : TIWZQJSonList(TIWZQJQPlotOptionsAxesItem::StaticClass(), 0) {
  SetFlag(kListObjectLayout, true);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotOptionsAxes) {}

// The items are written as one object keyed by axis name, rather than as an array.
ISuperObject TIWZQJQPlotOptionsAxes::GetJSonEx(bool AllProps, bool ForceVal,
                                               TIWZQResponseMemberList* Members, bool OnlyCount) {
  // An empty list writes null, not an empty object.
  if (Count() == 0) return nullptr;
  ISuperObject result = SO();
  // The names are indexed by axis type in enumeration order. For example, jqpoxyXAxis (0) maps to
  // "xaxis" and jqpoxyY2Axis (3) maps to "y2axis".
  const TZQStringArray& names = ZqEnumJSonTexts(TIWZQJQPlotOptionsXYAxes{});
  for (int i = 0; i < Count(); ++i) {
    TIWZQJQPlotOptionsAxesItem* item = Items(i);
    ISuperObject o = item->GetOptions()->GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
    // An item whose options write nothing still appears, as an empty object under its axis name.
    result->PutO(names[static_cast<std::size_t>(item->GetAxisType())], ObjectOrEmpty(o));
  }
  return result;
}

// ---------------------------------------------------------------- series

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsSeriesDefaults) {
  using T = TIWZQJQPlotOptionsSeriesDefaults;
  c.Prop("Renderer", &T::GetRenderer, &T::SetRenderer);
  c.Prop("RendererOptions", &T::GetRendererOptions, &T::SetRendererOptions);
}

void TIWZQJQPlotOptionsSeriesDefaults::AfterConstruction() {
  TIWZQJQPlotBaseClass::AfterConstruction();
  // The trendline starts hidden, so no trendline member is written until it is shown.
  GetTrendline()->SetShow(false);
}

void TIWZQJQPlotOptionsSeriesDefaults::SetRenderer(TIWZQJQPlotSeriesRenders AValue) {
  SlotSetKind(FRenderer, static_cast<int>(AValue));
}
// Series renderer options follow the same lazy slot rules. An out-of-range kind falls back to the
// bar renderer's class, the table's first entry.
TIWZQJQPlotSeriesRendersBase* TIWZQJQPlotOptionsSeriesDefaults::GetRendererOptions() {
  return SlotOptions<TIWZQJQPlotSeriesRendersBase>(this, FRenderer, kSeriesRendererClasses,
                                                   "RendererOptions");
}
void TIWZQJQPlotOptionsSeriesDefaults::SetRendererOptions(TIWZQJQPlotSeriesRendersBase* AValue) {
  GetRendererOptions()->Assign(AValue);
}
const ClassInfo& TIWZQJQPlotOptionsSeriesDefaults::GetRendererOptionsClass() const {
  return KindClass(kSeriesRendererClasses, FRenderer.Kind);
}

// Each view creates the renderer options for the current kind if needed, and throws EInvalidCast
// when they are not of CLASS.
#define ZQ_PLOT_SERIES_VIEW(NAME, CLASS)            \
  CLASS* TIWZQJQPlotOptionsSeriesDefaults::NAME() { \
    return View<CLASS>(GetRendererOptions());       \
  }
ZQ_PLOT_SERIES_VIEW(BarRendererOptions, TIWZQJQPlotBarRendererOptions)
ZQ_PLOT_SERIES_VIEW(BlockRendererOptions, TIWZQJQPlotBlockRendererOptions)
ZQ_PLOT_SERIES_VIEW(BubbleRendererOptions, TIWZQJQPlotBubbleRendererOptions)
ZQ_PLOT_SERIES_VIEW(DonutRendererOptions, TIWZQJQPlotDonutRendererOptions)
ZQ_PLOT_SERIES_VIEW(FunnelRendererOptions, TIWZQJQPlotFunnelRendererOptions)
ZQ_PLOT_SERIES_VIEW(LineRendererOptions, TIWZQJQPlotLineRendererOptions)
ZQ_PLOT_SERIES_VIEW(MekkoRendererOptions, TIWZQJQPlotMekkoRendererOptions)
ZQ_PLOT_SERIES_VIEW(MeterGaugeRendererOptions, TIWZQJQPlotMeterGaugeRendererOptions)
ZQ_PLOT_SERIES_VIEW(OHLCRendererOptions, TIWZQJQPlotOHLCRendererOptions)
ZQ_PLOT_SERIES_VIEW(PieRendererOptions, TIWZQJQPlotPieRendererOptions)
#undef ZQ_PLOT_SERIES_VIEW

bool TIWZQJQPlotOptionsSeriesDefaults::GetCustomJq(const std::string& APropName,
                                                   const ISuperObject&) {
  // PointLabels and Trendline are claimed too; GetJSonEx writes them only while they are shown.
  return APropName == "Renderer" || APropName == "RendererOptions" || APropName == "PointLabels" ||
         APropName == "Trendline";
}

ISuperObject TIWZQJQPlotOptionsSeriesDefaults::GetJSonEx(bool AllProps, bool ForceVal,
                                                         TIWZQResponseMemberList* Members,
                                                         bool OnlyCount) {
  ISuperObject json = TIWZQJQPlotBaseClass::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  // After this return, no series kind counts as default, the line renderer included. The renderer
  // name is written whenever it is set, and rendererOptions is always written, as an empty object
  // if the options have nothing.
  if (Members || !json) return json;
  // The series label is shown by the legend, which escapes it.
  PutRenderer(json, GetRendererOptions(), false, "renderer", "rendererOptions", true);
  // Bubble and block labels come from the data.
  if (GetRenderer() == TIWZQJQPlotSeriesRenders::jqprBlockRenderer ||
      GetRenderer() == TIWZQJQPlotSeriesRenders::jqprBubbleRenderer)
    EscapeInPlugin(this, json, "rendererOptions", "escapeHtml");
  // Point labels are written only while shown, and their escape switch goes inside the pointLabels
  // object itself.
  if (GetPointLabels()->GetShow()) {
    json->PutO("pointLabels", ObjectOrEmpty(GetPointLabels()->GetJSon()));
    EscapeInPlugin(this, json, "pointLabels", "escapeHTML");
  }
  // A shown trendline is written even with no options of its own, as an empty object.
  if (GetTrendline()->GetShow()) json->PutO("trendline", ObjectOrEmpty(GetTrendline()->GetJSon()));
  return json;
}

void TIWZQJQPlotOptionsSeriesDefaults::ResetCustomProps() {
  // Returns to the line renderer; the options are freed only if another kind was set. The point
  // labels and trendline reset themselves.
  SetRenderer(TIWZQJQPlotSeriesRenders::jqprLineRenderer);
  GetPointLabels()->ResetCustomProps();
  GetTrendline()->ResetCustomProps();
}

void TIWZQJQPlotOptionsSeriesDefaults::Assign(const TPersistent* Source) {
  TIWZQJQPlotBaseClass::Assign(Source);
  // A source that is not series defaults copies only the base members.
  if (auto* s = dynamic_cast<const TIWZQJQPlotOptionsSeriesDefaults*>(Source))
    SlotAssign<TIWZQJQPlotSeriesRendersBase>(this, FRenderer, s->FRenderer, kSeriesRendererClasses,
                                             "RendererOptions");
}

TIWZQJQPlotOptionsSeriesList::TIWZQJQPlotOptionsSeriesList()
    : TIWZQJSonList(TIWZQJQPlotOptionsSeriesDefaults::StaticClass(), 0) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotOptionsSeriesList) {}

// ---------------------------------------------------------------- root

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptions) {
  using T = TIWZQJQPlotOptions;
  // PluginVersion is read-only and not stored, and GetCustomJq keeps it out of the JSON.
  c.Prop("PluginVersion", &T::GetPluginVersion, nullptr).Stored(false);
  c.Prop("DataRendererType", &T::GetDataRendererType, &T::SetDataRendererType);
}

// These are the series colours the root options start with. seriesColors is written only while the
// list differs from this one.
const TZQStringArray& TIWZQJQPlotOptions::DefaultSeriesColorList() {
  static const TZQStringArray colors{"#4bb2c5", "#c5b47f", "#eaa228", "#579575",
                                     "#839557", "#958c12", "#953579", "#4b5de4",
                                     "#d8b83f", "#ff5800", "#0085cc"};
  return colors;
}

namespace {

void FillList(TIWZQJSonSimpleArray* AArray, const TZQStringArray& AValues) {
  AArray->Clear();
  for (const std::string& v : AValues) AArray->Add(v);
}

// Order counts: the same colours in another order differ. A length mismatch returns early.
bool SameList(TIWZQJSonSimpleArray* AArray, const TZQStringArray& AValues) {
  if (AArray->Count() != static_cast<int>(AValues.size())) return false;
  for (int i = 0; i < AArray->Count(); ++i)
    if (AArray->Strings(i) != AValues[static_cast<std::size_t>(i)]) return false;
  return true;
}

}  // namespace

void TIWZQJQPlotOptions::AfterConstruction() {
  TIWZQJSon::AfterConstruction();
  // The list is filled after base construction, so IsStoredSeriesColors reports false until the
  // list is edited.
  FillList(GetSeriesColors(), DefaultSeriesColorList());
}

bool TIWZQJQPlotOptions::IsStoredSeriesColors() {
  return !SameList(GetSeriesColors(), DefaultSeriesColorList());
}

TIWZQJQCustomPlot* TIWZQJQPlotOptions::GetJQPlot() {
  // Unlike TIWZQJQPlotBaseClass::GetJQPlot, this checks only the direct owner, not the whole owner
  // chain.
  auto* plot = dynamic_cast<TIWZQJQCustomPlot*>(GetOwner());
  if (!plot) throw EInvalidCast("Invalid class typecast");
  return plot;
}

// Removing the last handler clears FRemoteSource. Setting a handler, including replacing one, sets
// it and resets the owning chart's data to an empty array. Without a chart owner, only the flag
// changes.
void TIWZQJQPlotOptions::DataHandlersChanged(bool AHadHandler) {
  if (AHadHandler) FRemoteSource = false;
  if (HasDataHandler()) {
    FRemoteSource = true;
    if (auto* plot = dynamic_cast<TIWZQJQCustomPlot*>(GetOwner())) plot->SetJQPlotData("[]");
  }
}

bool TIWZQJQPlotOptions::HasDataHandler() const {
  return FOnGetJQPlotData || FOnGetJQPlotDataEx || FOnGetJQPlotDataStream;
}

void TIWZQJQPlotOptions::SetOnGetJQPlotData(const TIWZQJQPlotGetDataEvent& AValue) {
  // Captured before the assignment, so DataHandlersChanged can tell a removal from a replacement.
  const bool had = HasDataHandler();
  FOnGetJQPlotData = AValue;
  DataHandlersChanged(had);
}

void TIWZQJQPlotOptions::SetOnGetJQPlotDataEx(const TIWZQJQPlotGetDataExEvent& AValue) {
  const bool had = HasDataHandler();
  FOnGetJQPlotDataEx = AValue;
  DataHandlersChanged(had);
}

void TIWZQJQPlotOptions::SetOnGetJQPlotDataStream(const TIWZQJQPlotGetDataStreamEvent& AValue) {
  const bool had = HasDataHandler();
  FOnGetJQPlotDataStream = AValue;
  DataHandlersChanged(had);
}

std::string TIWZQJQPlotOptions::GetDataRendererUrl() {
  // The URL is registered with the chart once and then cached. GetJQPlot throws when the owner is
  // not a chart.
  if (FDataUrl.empty()) FDataUrl = GetJQPlot()->RegisterDataUrl();
  return FDataUrl;
}

// Builds a jqPlot dataRenderer function that fetches JSON synchronously, so it can return the data
// directly. If the request fails, ret stays null and null is returned.
std::string TIWZQJQPlotOptions::GetRemoteDataRendererScript() {
  TIWZQJScript s;
  s.Add("function(plot, options) {");
  s.Add("var ret = null;");
  s.AddF("%s.ajax({", ZQJQuery);
  s.Add("async: false,");
  s.Add("dataType:\"json\",");
  // The URL goes into the script as an escaped literal.
  s.AddF("url: %s,", ZQJsEscape(GetDataRendererUrl()));
  s.Add("success: function(data) {");
  s.Add("     ret = data;");
  s.Add("   }");
  s.Add("});");
  s.Add("return ret;");
  s.Add("}");
  return s.GetJoined();
}

bool TIWZQJQPlotOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  // These members are written by GetJSonEx below, or not at all.
  if (APropName == "DataRendererType" || APropName == "Cursor" || APropName == "Dragable" ||
      APropName == "HighLighter" || APropName == "Legend" || APropName == "CanvasOverlay" ||
      APropName == "PluginVersion")
    return true;
  if (APropName == "SeriesColors") {
    // Written only while it differs from the default list.
    if (IsStoredSeriesColors()) AJSon->PutO("seriesColors", GetSeriesColors()->GetJSon());
    return true;
  }
  // Applies only to a remote source whose dataRenderer function is not stored; otherwise false is
  // returned.
  if (APropName == "DataRenderer" && FRemoteSource && !IsFuncStored(kDataRenderer)) {
    AJSon->PutO("dataRenderer", Raw(GetRemoteDataRendererScript()));
    return true;
  }
  return false;
}

ISuperObject TIWZQJQPlotOptions::GetJSonEx(bool AllProps, bool ForceVal,
                                           TIWZQResponseMemberList* Members, bool OnlyCount) {
  ISuperObject json = TIWZQJSon::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  if (Members || !json) return json;
  // put writes a plug-in object only while it is shown or enabled and its JSON is not empty.
  auto put = [&](const char* AName, bool AShown, TIWZQJSon* AObj) {
    if (!AShown) return;
    ISuperObject o = AObj->GetJSon();
    if (!IsEmpty(o)) json->PutO(AName, o);
  };
  put("legend", GetLegend()->GetShow(), GetLegend());
  if (FDataRendererType == TIWZQJQPlotDataRendererType::jqpdrtJSON)
    json->PutO("dataRenderer", Raw("$.jqplot.ciParser"));
  put("cursor", GetCursor()->GetShow(), GetCursor());
  put("highlighter", GetHighLighter()->GetShow(), GetHighLighter());
  put("dragable", GetDragable()->GetEnable(), GetDragable());
  if (GetDragable()->GetEnable()) {
    // The plug-in drags only the points of series marked dragable, and marks
    // none unless every plug-in of the page is switched on.
    ISuperObject defaults = json->AsObject()->GetO("seriesDefaults");
    // seriesDefaults is created when the base wrote none. An isDragable value that is already
    // present is left as it is.
    if (!defaults) json->PutO("seriesDefaults", defaults = SO());
    if (!defaults->AsObject()->GetO("isDragable")) defaults->PutB("isDragable", true);
  }
  // The canvas overlay follows the same rule: shown and non-empty.
  put("canvasOverlay", GetCanvasOverlay()->GetShow(), GetCanvasOverlay());
  return json;
}

void TIWZQJQPlotOptions::ResetCustomProps() {
  // Resets only the members written here and the lists. Each child's reset may free that child's
  // renderer options.
  FDataRendererType = TIWZQJQPlotDataRendererType::jqpdrtDefault;
  GetDragable()->ResetCustomProps();
  GetHighLighter()->ResetCustomProps();
  GetLegend()->ResetCustomProps();
  GetCanvasOverlay()->ResetCustomProps();
  GetSeriesDefaults()->ResetCustomProps();
  GetAxesDefaults()->ResetCustomProps();
  GetAxes()->Clear();
  GetSeries()->Clear();
}

// ---------------------------------------------------------------- configuration and events

const TZQStringArray& ZQPlotDefaultColors() {
  // These are the starting lists for TIWZQJQPlotConfig. Each is written only when edited, and the
  // comparison is case-sensitive and ordered.
  static const TZQStringArray colors{
      "#4bb2c5", "#EAA228", "#c5b47f", "#579575", "#839557", "#958c12", "#953579", "#4b5de4",
      "#d8b83f", "#ff5800", "#0085cc", "#c747a3", "#cddf54", "#FBD178", "#26B4E3", "#bd70c7"};
  return colors;
}

const TZQStringArray& ZQPlotDefaultNegativeColors() {
  static const TZQStringArray colors{
      "#498991", "#C08840", "#9F9274", "#546D61", "#646C4A", "#6F6621", "#6E3F5F", "#4F64B0",
      "#A89050", "#C45923", "#187399", "#945381", "#959E5C", "#C7AF7B", "#478396", "#907294"};
  return colors;
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotConfig) {}

void TIWZQJQPlotConfig::AfterConstruction() {
  TIWZQJSon::AfterConstruction();
  FillList(GetDefaultColors(), ZQPlotDefaultColors());
  FillList(GetDefaultNegativeColors(), ZQPlotDefaultNegativeColors());
}

// Both colour lists are always claimed. Each is written only when it differs from its starting
// list in length, order or text.
bool TIWZQJQPlotConfig::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  if (APropName == "DefaultColors") {
    if (!SameList(GetDefaultColors(), ZQPlotDefaultColors()))
      AJSon->PutO("defaultColors", GetDefaultColors()->GetJSon());
    return true;
  }
  if (APropName == "DefaultNegativeColors") {
    if (!SameList(GetDefaultNegativeColors(), ZQPlotDefaultNegativeColors()))
      AJSon->PutO("defaultNegativeColors", GetDefaultNegativeColors()->GetJSon());
    return true;
  }
  return false;
}

ISuperObject TIWZQJQPlotConfig::GetJSonEx(bool AllProps, bool ForceVal,
                                          TIWZQResponseMemberList* Members, bool OnlyCount) {
  // An empty base result becomes an empty object, so the two location members are written outside
  // Members collection, even when nothing else is.
  ISuperObject json = ObjectOrEmpty(TIWZQJSon::GetJSonEx(AllProps, ForceVal, Members, OnlyCount));
  if (Members) return json;
  json->PutS("srcLocation", "jqPlot/");
  json->PutS("pluginLocation", "jqPlot/plugins/");
  return json;
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotEvents) {
  c.Prop("OnBeforeInit", &TIWZQJQPlotEvents::GetOnBeforeInit, &TIWZQJQPlotEvents::SetOnBeforeInit);
}

TIWZQJQPlotEvents::~TIWZQJQPlotEvents() = default;

TIWZQFunc* TIWZQJQPlotEvents::GetOnBeforeInit() {
  // Created on first read, owned by this object under the property name OnBeforeInit.
  if (!FOnBeforeInit) FOnBeforeInit.reset(Create<TIWZQFunc>(this, std::string("OnBeforeInit")));
  return FOnBeforeInit.get();
}

void TIWZQJQPlotEvents::SetOnBeforeInit(TIWZQFunc* AValue) {
  // Copies into the existing function object, creating it first if needed.
  GetOnBeforeInit()->Assign(AValue);
}

}  // namespace zq
