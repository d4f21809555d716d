/*
 * Implements what the plug-in option classes do beyond their member rows: fixed default scripts
 * for function members, the cursor's zoom proxy call, the highlighter's marker renderer and
 * tooltip escaping, construction and reset defaults, and the wrapping of canvas overlay lines.
 * Each ZQ_IMPLEMENT_OPTIONS line registers one class declared with ZQ_OPTIONS, and an empty body
 * adds nothing beyond the rows. The cursor's script methods come as a pair: jsZoomProxy builds the
 * text through the owning chart's DoProtectMethod, and ZoomProxy adds that text to the response.
 */
#include "components/chart/chartpluginoptions.h"

#include "components/chart/chartoptionhelpers.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"

namespace zq {

using namespace chartopt;

// ---------------------------------------------------------------- plug-in options

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotMarkerRendererOptions) {}

// A marker renderer has two fixed-script members. The ShadowRenderer lookup runs first, and only
// when it yields empty text is ShapeRenderer tried.
std::string TIWZQJQPlotMarkerRendererOptions::GetFixedScript(TObject* AFunc, bool&) {
  std::string s = FixedFor(AFunc, "ShadowRenderer", "new $.jqplot.ShadowRenderer()");
  return s.empty() ? FixedFor(AFunc, "ShapeRenderer", "new $.jqplot.ShapeRenderer()") : s;
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCursorOptions) {}

std::string TIWZQJQPlotCursorOptions::GetFixedScript(TObject* AFunc, bool&) {
  return FixedFor(AFunc, "CursorLegendFormatString", "$.jqplot.Cursor.cursorLegendFormatString");
}

std::string TIWZQJQPlotCursorOptions::jsZoomProxy(TIWZQJQCustomPlot* ATarget,
                                                  TIWZQJQCustomPlot* AController) {
  if (!ATarget || !AController || !GetShow()) return {};
  // With charts named c1 and c2, the text reads <ZQJQuery>.jqplot.Cursor.zoomProxy(c1,c2); before
  // DoProtectMethod wraps it.
  return GetJQPlot()->DoProtectMethod(Format("%s.jqplot.Cursor.zoomProxy(%s,%s);", ZQJQuery,
                                             ATarget->GetObjectName(),
                                             AController->GetObjectName()));
}

void TIWZQJQPlotCursorOptions::ZoomProxy(TIWZQJQCustomPlot* ATarget,
                                         TIWZQJQCustomPlot* AController) {
  const std::string script = jsZoomProxy(ATarget, AController);
  // Empty text is never sent, so a declined jsZoomProxy adds nothing to the response.
  if (!script.empty()) GetJQPlot()->AddJavaScriptToResponse(script, true, true);
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotDragableOptions) {}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotHighlighterOptions) {}

// HTML text of the tooltip's text (no "<" in the script itself).
constexpr const char* kEscapeTooltip =
    "function(str){return String(str).replace(/&/g,\"&amp;\").replace(/\\x3c/g,\"&lt;\")"
    ".replace(/>/g,\"&gt;\");}";

void TIWZQJQPlotHighlighterOptions::AfterConstruction() {
  TIWZQJQPlotBaseClass::AfterConstruction();
  // The highlighter starts with its marker renderer hidden, overriding that member's own row
  // default of true.
  GetMarkerRenderer()->SetShow(false);
}

// A tooltip editor set by the application is written by the base as tooltipContentEditor, and its
// presence keeps the escaping function out. That function replaces & before < and >, so a<b&c
// becomes a&lt;b&amp;c, and the &lt; it adds is not escaped a second time.
ISuperObject TIWZQJQPlotHighlighterOptions::GetJSonEx(bool AllProps, bool ForceVal,
                                                      TIWZQResponseMemberList* Members,
                                                      bool OnlyCount) {
  ISuperObject json = TIWZQJQPlotBaseClass::GetJSonEx(AllProps, ForceVal, Members, OnlyCount);
  // In member-list mode, or when the base wrote nothing, the markerRenderer and tooltip additions
  // are skipped.
  if (Members || !json) return json;
  TIWZQJQPlotMarkerRendererOptions* m = GetMarkerRenderer();
  const std::string inner =
      ZQOptionJSonText(ObjectOrEmpty(m->GetJSon()), JSonIdent(), JSonEscape(), JSonNameQuote());
  // The marker's members go out as the argument of a constructor call written as raw script.
  // ObjectOrEmpty keeps that argument an object even when no marker member is written.
  json->PutO("markerRenderer", Raw("new $.jqplot.MarkerRenderer(" + inner + ")"));
  // jqPlot inserts the tooltip as HTML and has no switch of its own: unless
  // the application edits the tooltip itself, the text is escaped there.
  if (GetShow() && !RawHTMLAllowed(this) && !json->AsObject()->GetO("tooltipContentEditor"))
    json->PutO("tooltipContentEditor", Raw(kEscapeTooltip));
  return json;
}

void TIWZQJQPlotHighlighterOptions::ResetCustomProps() {
  SetShow(false);
  GetMarkerRenderer()->ResetProps();
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotPointLabelsOptions) {}

std::string TIWZQJQPlotPointLabelsOptions::GetFixedScript(TObject* AFunc, bool&) {
  return FixedFor(AFunc, "Formatter", kDefaultTickFormatter);
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotTrendlineOptions) {}

void TIWZQJQPlotTrendlineOptions::AfterConstruction() {
  TIWZQJQPlotBaseClass::AfterConstruction();
  GetMarkerRenderer()->SetShow(false);
}

void TIWZQJQPlotTrendlineOptions::ResetCustomProps() {
  SetShow(false);
  // Hides both the trend line and its marker; the marker's other members keep their values.
  GetMarkerRenderer()->SetShow(false);
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayLineBase) {}

ISuperObject TIWZQJQPlotCanvasOverlayLineBase::GetJSonEx(bool AllProps, bool,
                                                         TIWZQResponseMemberList* Members,
                                                         bool OnlyCount) {
  // The overlay's array form forces the values of its elements; a line
  // writes only what differs from its defaults, its JSON texts as JSON.
  ISuperObject json = TIWZQJSon::GetJSonEx(AllProps, false, Members, OnlyCount);
  // A null WrapperName marks the base class itself, which is returned unwrapped, as is member-list
  // output.
  if (Members || !WrapperName()) return json;
  ISuperObject wrapped = SO();
  // ObjectOrEmpty keeps the wrapper holding an object when no member differs, giving {"line":{}}.
  // A horizontal line with Y set to 5 gives {"horizontalLine":{"y":5}}.
  wrapped->PutO(WrapperName(), ObjectOrEmpty(json));
  return wrapped;
}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayLineObj) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayHorizontalLineObj) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayDashedHorizontalLineObj) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayVerticalLineObj) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayDashedVerticalLineObj) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayObjects) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQPlotCanvasOverlayOptions) {}

}  // namespace zq
