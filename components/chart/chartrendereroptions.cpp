/*
 * Registers the renderer option classes and supplies the behaviour their rows alone do not: the
 * tick formatter's fixed script, the block renderer's moveBlock calls, and the category axis
 * renderer's switchable tick renderer. The category axis keeps its tick renderer in one slot,
 * FTick, which holds a kind and an options object. Its getters, setters, Assign and GetJSonEx all
 * reach that slot through helpers keyed by kTickRendererClasses. The two slot properties are
 * registered by hand in that class's ZQ_IMPLEMENT_OPTIONS body.
 */
#include "components/chart/chartrendereroptions.h"

#include "components/chart/chartoptionhelpers.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"

namespace zq {

using namespace chartopt;

// ---------------------------------------------------------------- renderer options

ZQ_IMPLEMENT_CLASS(TIWZQJQPlotSeriesRendersBase) {}
// Each ZQ_CLASS declaration pairs with a ZQ_IMPLEMENT_CLASS line, and each ZQ_OPTIONS declaration
// with a ZQ_IMPLEMENT_OPTIONS line.
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotAxesRendersBase) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotTickRendersBase) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotLabelRendersBase) {}

// Formatter maps to kDefaultTickFormatter, the same script the point labels use.
std::string TIWZQJQPlotTickRendersBase::GetFixedScript(TObject* AFunc, bool&) {
  return FixedFor(AFunc, "Formatter", kDefaultTickFormatter);
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotBarRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotBlockRendererOptions) {}

TIWZQJQPlotBlockRendererOptions::TIWZQJQPlotBlockRendererOptions(TCollection* ACollection)
    : TIWZQJQPlotSeriesRendersBase(ACollection) {
  // Sets the same script field the renderer macro sets, written out here because this class adds
  // methods.
  FRendererJSon = "$.jqplot.BlockRenderer";
}

std::string TIWZQJQPlotBlockRendererOptions::jsMoveBlock(int AIndex, int AX, int AY,
                                                         int ADuration) {
  TIWZQJQCustomPlot* plot = GetJQPlot();
  // A negative duration drops the fourth argument: (1, 10, 20, -1) gives 1,10,20, and (1, 10, 20,
  // 300) gives 1,10,20,300.
  const std::string args = ADuration < 0 ? Format("%d,%d,%d", AIndex, AX, AY)
                                         : Format("%d,%d,%d,%d", AIndex, AX, AY, ADuration);
  const std::string obj = plot->GetObjectName();
  // A series entry of the series list: that series; otherwise (the series
  // defaults) every series that is drawn by the block renderer.
  auto* series = dynamic_cast<TIWZQJQPlotOptionsSeriesDefaults*>(GetOwner());
  // Only a series defaults object that sits inside a series list counts as a single series. Plain
  // series defaults fall through to the loop below.
  if (series && dynamic_cast<TIWZQJQPlotOptionsSeriesList*>(series->GetCollection()))
    return plot->DoProtectMethod(
        Format("%s.series[%d].moveBlock(%s);", obj, series->GetItemIndex(), args));
  // The loop tests each series for moveBlock, so series drawn by other renderers are skipped.
  return plot->DoProtectMethod(Format(
      "%s.each(%s.series,function(i,s){if (s.moveBlock) s.moveBlock(%s);});", ZQJQuery, obj, args));
}

void TIWZQJQPlotBlockRendererOptions::MoveBlock(int AIndex, int AX, int AY, int ADuration) {
  // Adds the text without testing it for emptiness, unlike ZoomProxy.
  GetJQPlot()->AddJavaScriptToResponse(jsMoveBlock(AIndex, AX, AY, ADuration), true, true);
}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotBubbleRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotDonutRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotFunnelRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotLineRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotMekkoRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotMeterGaugeRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOHLCRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotPieRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotBezierCurveRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotDateAxisRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotLinearAxisRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotLogAxisRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotMekkoAxisRendererOptions) {}
// The body receives the registration object c. TickRenderer and TickOptions are not rows, so their
// getters and setters are registered here.
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCategoryAxisRendererOptions) {
  using T = TIWZQJQPlotCategoryAxisRendererOptions;
  c.Prop("TickRenderer", &T::GetTickRenderer, &T::SetTickRenderer);
  c.Prop("TickOptions", &T::GetTickOptions, &T::SetTickOptions);
}

TIWZQJQPlotCategoryAxisRendererOptions::TIWZQJQPlotCategoryAxisRendererOptions(
    TCollection* ACollection)
    : TIWZQJQPlotAxesRendersBase(ACollection) {
  FRendererJSon = "$.jqplot.CategoryAxisRenderer";
}
void TIWZQJQPlotCategoryAxisRendererOptions::SetTickRenderer(TIWZQJQPlotTickRenders AValue) {
  // The enum is stored as the slot's int kind.
  SlotSetKind(FTick, static_cast<int>(AValue));
}
TIWZQJQPlotTickRendersBase* TIWZQJQPlotCategoryAxisRendererOptions::GetTickOptions() {
  return SlotOptions<TIWZQJQPlotTickRendersBase>(this, FTick, kTickRendererClasses, "TickOptions");
}
void TIWZQJQPlotCategoryAxisRendererOptions::SetTickOptions(TIWZQJQPlotTickRendersBase* AValue) {
  // Copies AValue's members into the slot's own object. The slot keeps that object, and the caller
  // keeps AValue.
  GetTickOptions()->Assign(AValue);
}
const ClassInfo& TIWZQJQPlotCategoryAxisRendererOptions::GetTickOptionsClass() const {
  // Returns the class that kTickRendererClasses lists for the slot's current kind.
  return KindClass(kTickRendererClasses, FTick.Kind);
}
bool TIWZQJQPlotCategoryAxisRendererOptions::GetCustomJq(const std::string& APropName,
                                                         const ISuperObject&) {
  // These two names are the members GetJSonEx writes itself; the JSON argument is not read.
  return APropName == "TickRenderer" || APropName == "TickOptions";
}
ISuperObject TIWZQJQPlotCategoryAxisRendererOptions::GetJSonEx(bool AllProps, bool ForceVal,
                                                               TIWZQResponseMemberList* Members,
                                                               bool OnlyCount) {
  ISuperObject json = TIWZQJQPlotAxesRendersBase::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  if (Members) return json;
  // Guarantees an object to add the tick keys to, even when no row was written.
  json = ObjectOrEmpty(json);
  // Passes whether the default axis tick renderer is chosen, together with the two key names, to
  // PutRenderer.
  PutRenderer(json, GetTickOptions(),
              GetTickRenderer() == TIWZQJQPlotTickRenders::jqptrAxisTickRenderer, "tickRenderer",
              "tickOptions", true);
  return json;
}
void TIWZQJQPlotCategoryAxisRendererOptions::Assign(const TPersistent* Source) {
  TIWZQJQPlotAxesRendersBase::Assign(Source);
  // A source of another class leaves FTick as it was.
  if (auto* s = dynamic_cast<const TIWZQJQPlotCategoryAxisRendererOptions*>(Source))
    SlotAssign<TIWZQJQPlotTickRendersBase>(this, FTick, s->FTick, kTickRendererClasses,
                                           "TickOptions");
}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotAxisTickRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasAxisTickRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotAxisLabelRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasAxisLabelRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotLegendRendererDefault) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotEnhancedLegendRendererOptions) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotRendersBase) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotShapeRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotShadowRendererOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotFunnelLegendOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsMarkerOptions) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotOptionsTickOptions) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotCanvasGridRendererOptions) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlotDivTitleRendererOptions) {}

}  // namespace zq
