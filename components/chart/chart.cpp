/*
 * Turns a chart control's options into client-side jqPlot script and serves its data on request.
 * GetScriptLinks and GetJSFilesToLoad map the chosen renderers and features to plug-in files
 * through the Files overloads. GetRenderScript declares the data and plot variables and builds the
 * plot when the page is ready. Each jsX method wraps one client call in a guard that skips it
 * while the plot object is undefined or null, and the matching X method queues that script on the
 * response. RegisterDataUrl ties a map event to UrlHandler, which answers with JSON from one of
 * three handlers and streams large replies through TChartDataReplyStream.
 */
#include "components/chart/chart.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

#include "actionmap/map.h"
#include "events/func.h"
#include "events/jscript.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/imageinterface.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/context.h"
#include "host/http.h"
#include "host/zqhelpers.h"

namespace zq {

// ---------------------------------------------------------------- helpers

namespace {

// Default log sink; ZQSetChartLog falls back to it.
void StdErrLog(const std::string& AMessage) {
  std::cerr << AMessage << '\n';
}
// Every chart log message goes through this pointer; ZQSetChartLog never leaves it null.
TZQChartLogFn gChartLog = &StdErrLog;

// Plug-in stems, in the enumeration order of each renderer kind.
const char* const kSeriesStems[] = {"barRenderer",   "blockRenderer",      "bubbleRenderer",
                                    "donutRenderer", "funnelRenderer",     "",
                                    "mekkoRenderer", "meterGaugeRenderer", "ohlcRenderer",
                                    "pieRenderer",   "BezierCurveRenderer"};
// Indexed by the axes renderer's enum value, like kSeriesStems; an empty stem means that renderer
// needs no plug-in file.
const char* const kAxesStems[] = {"dateAxisRenderer", "", "logAxisRenderer", "mekkoAxisRenderer",
                                  "categoryAxisRenderer"};

// Looks up the stem by the enum's integer value, so the table order must match the enumeration.
// For the value at index 5 the stem is empty and the result is an empty list.
std::vector<std::string> Files(TIWZQJQPlotSeriesRenders R) {
  const char* s = kSeriesStems[static_cast<int>(R)];
  return *s ? std::vector<std::string>{TIWZQPluginsFilesToLoad::PluginFile(s)}
            : std::vector<std::string>{};
}
std::vector<std::string> Files(TIWZQJQPlotAxesRenders R) {
  const char* s = kAxesStems[static_cast<int>(R)];
  return *s ? std::vector<std::string>{TIWZQPluginsFilesToLoad::PluginFile(s)}
            : std::vector<std::string>{};
}
// Only the canvas tick renderer needs files: the canvas text renderer and then the tick renderer
// itself, in that order.
std::vector<std::string> Files(TIWZQJQPlotTickRenders R) {
  if (R != TIWZQJQPlotTickRenders::jqptrCanvasAxisTickRenderer) return {};
  return {TIWZQPluginsFilesToLoad::PluginFile("canvasTextRenderer"),
          TIWZQPluginsFilesToLoad::PluginFile("canvasAxisTickRenderer")};
}
std::vector<std::string> Files(TIWZQJQPlotLabelRenders R) {
  if (R != TIWZQJQPlotLabelRenders::jqplrCanvasAxisLabelRenderer) return {};
  return {TIWZQPluginsFilesToLoad::PluginFile("canvasTextRenderer"),
          TIWZQPluginsFilesToLoad::PluginFile("canvasAxisLabelRenderer")};
}
// Only the enhanced legend renderer needs a file; every other legend kind adds nothing.
std::vector<std::string> Files(TIWZQJQPlotLegendRenders R) {
  if (R != TIWZQJQPlotLegendRenders::jqplrEnhancedLegendRenderer) return {};
  return {TIWZQPluginsFilesToLoad::PluginFile("enhancedLegendRenderer")};
}

}  // namespace

// A null AFn restores the stderr sink, so ZQChartLog can always call through the pointer.
void ZQSetChartLog(TZQChartLogFn AFn) {
  gChartLog = AFn ? AFn : &StdErrLog;
}
void ZQChartLog(const std::string& AMessage) {
  gChartLog(AMessage);
}

namespace {

// ZQScriptBlockSafe appended to AOut: the text between two "</" goes in one
// piece (page data can be megabytes).
void AppendScriptBlockSafe(std::string& AOut, std::string_view AText) {
  // Reserves at least the input's length, since the output is the input plus one backslash per
  // "</".
  AOut.reserve(AOut.size() + AText.size());
  std::size_t from = 0;
  // Each "</" becomes "<\/". For "a</b", at is 1: "a<" is appended, then a backslash, and from
  // moves to 2, so the tail "/b" follows and the result is "a<\/b". The search resumes two
  // characters past each match.
  for (std::size_t at = AText.find("</"); at != std::string_view::npos;
       at = AText.find("</", at + 2)) {
    AOut.append(AText.substr(from, at + 1 - from));
    AOut.push_back('\\');
    from = at + 1;
  }
  AOut.append(AText.substr(from));
}

}  // namespace

// Same escaping as AppendScriptBlockSafe, into a fresh string.
std::string ZQScriptBlockSafe(std::string_view AText) {
  std::string out;
  AppendScriptBlockSafe(out, AText);
  return out;
}

// ---------------------------------------------------------------- plug-in files

ZQ_IMPLEMENT_CLASS(TIWZQPluginsFilesToLoad) {}

// Builds the plain and the .min.js path of a plug-in under jqPlot/plugins, and ZQMinFile returns
// one of them.
std::string TIWZQPluginsFilesToLoad::PluginFile(const std::string& AStem) {
  return ZQMinFile("jqPlot/plugins/jqplot." + AStem + ".js",
                   "jqPlot/plugins/jqplot." + AStem + ".min.js");
}

// Empty names are dropped, so renderers without files leave the list unchanged.
void TIWZQPluginsFilesToLoad::AddRenderFile(const std::string& AFile) {
  if (!AFile.empty()) Add(AFile);
}
// Removes only the first matching entry; an absent file is ignored.
void TIWZQPluginsFilesToLoad::RemoveRenderFile(const std::string& AFile) {
  const int i = IndexOf(AFile);
  if (i >= 0) Delete(i);
}

// Gives every renderer kind an AddRenderFile and RemoveRenderFile overload that apply the string
// versions to each file Files reports for it.
#define ZQ_PLOT_FILES_OPS(KIND)                                        \
  void TIWZQPluginsFilesToLoad::AddRenderFile(KIND ARenderer) {        \
    for (const std::string& f : Files(ARenderer)) AddRenderFile(f);    \
  }                                                                    \
  void TIWZQPluginsFilesToLoad::RemoveRenderFile(KIND ARenderer) {     \
    for (const std::string& f : Files(ARenderer)) RemoveRenderFile(f); \
  }
// One pair of overloads for each of the five renderer kinds.
ZQ_PLOT_FILES_OPS(TIWZQJQPlotSeriesRenders)
ZQ_PLOT_FILES_OPS(TIWZQJQPlotAxesRenders)
ZQ_PLOT_FILES_OPS(TIWZQJQPlotTickRenders)
ZQ_PLOT_FILES_OPS(TIWZQJQPlotLabelRenders)
ZQ_PLOT_FILES_OPS(TIWZQJQPlotLegendRenders)
#undef ZQ_PLOT_FILES_OPS

// ---------------------------------------------------------------- the control

ZQ_IMPLEMENT_CLASS(TIWZQJQCustomPlot) {
  using T = TIWZQJQCustomPlot;
  // Each published property is read and written through its getter and setter, so reading an
  // option object through the property creates it.
  c.Prop("JQPlotOptions", &T::GetJQPlotOptions, &T::SetJQPlotOptions);
  c.Prop("JQPlotData", &T::GetJQPlotData, &T::SetJQPlotData);
  c.Prop("JQPlotConfig", &T::GetJQPlotConfig, &T::SetJQPlotConfig);
  c.Prop("JQPlotEvents", &T::GetJQPlotEvents, &T::SetJQPlotEvents);
  c.Prop("JQThemeEngine", &T::GetJQThemeEngine, &T::SetJQThemeEngine);
  c.Prop("JQReDrawAfterResize", &T::GetJQReDrawAfterResize, &T::SetJQReDrawAfterResize);
  c.Prop("RawHTMLTexts", &T::GetRawHTMLTexts, &T::SetRawHTMLTexts);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQPlot) {}

// A new chart is 200 by 200 and does not clip.
TIWZQJQCustomPlot::TIWZQJQCustomPlot(TComponent* AOwner) : TIWZQJQContainer(AOwner) {
  Width = 200;
  Height = 200;
  ClipRegion = false;
}

TIWZQJQCustomPlot::~TIWZQJQCustomPlot() = default;

// The GetData map event exists only once RegisterDataUrl has set FDataUrl, and it is removed only
// outside design mode. The option objects are released after the base class has done its own
// teardown.
void TIWZQJQCustomPlot::BeforeDestruction() {
  // No later request may reach a destroyed chart.
  if (!FDataUrl.empty() && !Designing()) DelZQJQMapEvent(FMapID, "GetData");
  TIWZQJQContainer::BeforeDestruction();
  FJQThemeEngine.reset();
  FJQPlotEvents.reset();
  FJQPlotConfig.reset();
  FJQPlotOptions.reset();
}

// Created on first use, named after its property, and owned by this chart; the member holds the
// base type, hence the cast. The next three getters work the same way.
TIWZQJQPlotOptions* TIWZQJQCustomPlot::GetJQPlotOptions() {
  if (!FJQPlotOptions)
    FJQPlotOptions.reset(TIWZQJSon::CreateSingle<TIWZQJQPlotOptions>(this, "JQPlotOptions"));
  return static_cast<TIWZQJQPlotOptions*>(FJQPlotOptions.get());
}
TIWZQJQPlotConfig* TIWZQJQCustomPlot::GetJQPlotConfig() {
  if (!FJQPlotConfig)
    FJQPlotConfig.reset(TIWZQJSon::CreateSingle<TIWZQJQPlotConfig>(this, "JQPlotConfig"));
  return static_cast<TIWZQJQPlotConfig*>(FJQPlotConfig.get());
}
// Creates the events object if needed and stores the typed handler on its data-click event.
void TIWZQJQCustomPlot::OnDataClick(TZQTypedHandler<TChartClickEvent> AHandler) {
  ZQSetTypedEvent(GetJQPlotEvents()->GetOnDataClick(), std::move(AHandler));
}

void TIWZQJQCustomPlot::OnDataRightClick(TZQTypedHandler<TChartClickEvent> AHandler) {
  ZQSetTypedEvent(GetJQPlotEvents()->GetOnDataRightClick(), std::move(AHandler));
}

TIWZQJQPlotEvents* TIWZQJQCustomPlot::GetJQPlotEvents() {
  if (!FJQPlotEvents)
    FJQPlotEvents.reset(TIWZQJSon::CreateSingle<TIWZQJQPlotEvents>(this, "JQPlotEvents"));
  return static_cast<TIWZQJQPlotEvents*>(FJQPlotEvents.get());
}
TIWZQJQPlotThemeEngine* TIWZQJQCustomPlot::GetJQThemeEngine() {
  if (!FJQThemeEngine)
    FJQThemeEngine.reset(TIWZQJSon::CreateSingle<TIWZQJQPlotThemeEngine>(this, "JQThemeEngine"));
  return static_cast<TIWZQJQPlotThemeEngine*>(FJQThemeEngine.get());
}

// An empty value is stored as "[]", the same text GetRenderScript checks to decide that there is
// no data.
void TIWZQJQCustomPlot::SetJQPlotData(const std::string& AValue) {
  const std::string v = AValue.empty() ? std::string("[]") : AValue;
  if (v != FJQPlotData) FJQPlotData = v;
}

// ---------------------------------------------------------------- client calls

std::string TIWZQJQCustomPlot::DoProtectMethod(const std::string& AStatement) {
  // b is whatever ZQIfDebug gives for a line break. With the object "plot1" and the statement
  // "plot1.draw();", the result is: if ((typeof(plot1) != "undefined") && (plot1 != null))
  // {plot1.draw();}.
  const std::string b = ZQIfDebug("\r\n");
  const std::string obj = GetObjectName();
  return Format("if ((typeof(%s) != \"undefined\") && (%s != null)) {", obj, obj) + b + AStatement +
         b + "}" + b;
}

// Checks the node with CheckNilSO, then serialises it with this control's indent, escape and
// name-quote settings.
std::string TIWZQJQCustomPlot::NodeText(ISuperObject ANode) {
  CheckNilSO(ANode);
  return ZQOptionJSonText(ANode, JSonIdent(), JSonEscape(), JSonNameQuote());
}

// Prefixes ATail with the client object's name and wraps the result in the existence guard.
std::string TIWZQJQCustomPlot::Call(const std::string& ATail) {
  return DoProtectMethod(GetObjectName() + ATail);
}

// Each jsX method below returns the guarded script for one client method, and its X partner sends
// that script with AddJavaScriptToResponse.
std::string TIWZQJQCustomPlot::jsDestroyJQPlot() {
  return Call(".destroy();");
}
// Runs after the base class's destroy script, and also sets the client variable to null so that
// later guarded calls do nothing.
std::string TIWZQJQCustomPlot::GetPluginDestroyJs() {
  return TIWZQJQContainer::GetPluginDestroyJs() +
         Call(".destroy(); " + GetObjectName() + " = null;");
}
void TIWZQJQCustomPlot::DestroyJQPlot() {
  AddJavaScriptToResponse(jsDestroyJQPlot(), true, true);
}
std::string TIWZQJQCustomPlot::jsDrawJQPlot() {
  return Call(".draw();");
}
void TIWZQJQCustomPlot::DrawJQPlot() {
  AddJavaScriptToResponse(jsDrawJQPlot(), true, true);
}
std::string TIWZQJQCustomPlot::jsDrawSeries(ISuperObject AOptions, int ASeriesIndex) {
  return Call(Format(".drawSeries(%s,%d);", NodeText(AOptions), ASeriesIndex));
}
void TIWZQJQCustomPlot::DrawSeries(ISuperObject AOptions, int ASeriesIndex) {
  AddJavaScriptToResponse(jsDrawSeries(AOptions, ASeriesIndex), true, true);
}
std::string TIWZQJQCustomPlot::jsInit(const std::string& ATarget, ISuperObject AData,
                                      ISuperObject AOptions) {
  return Call(
      Format(".init(%s,%s,%s);", ZQJsNameLiteral(ATarget), NodeText(AData), NodeText(AOptions)));
}
void TIWZQJQCustomPlot::Init(const std::string& ATarget, ISuperObject AData,
                             ISuperObject AOptions) {
  AddJavaScriptToResponse(jsInit(ATarget, AData, AOptions), true, true);
}
std::string TIWZQJQCustomPlot::jsMoveSeriesToBack(int ASeriesIndex) {
  return Call(Format(".moveSeriesToBack(%d);", ASeriesIndex));
}
void TIWZQJQCustomPlot::MoveSeriesToBack(int ASeriesIndex) {
  AddJavaScriptToResponse(jsMoveSeriesToBack(ASeriesIndex), true, true);
}
std::string TIWZQJQCustomPlot::jsMoveSeriesToFront(int ASeriesIndex) {
  return Call(Format(".moveSeriesToFront(%d);", ASeriesIndex));
}
void TIWZQJQCustomPlot::MoveSeriesToFront(int ASeriesIndex) {
  AddJavaScriptToResponse(jsMoveSeriesToFront(ASeriesIndex), true, true);
}
std::string TIWZQJQCustomPlot::jsQuickInit() {
  return Call(".quickInit();");
}
void TIWZQJQCustomPlot::QuickInit() {
  AddJavaScriptToResponse(jsQuickInit(), true, true);
}
std::string TIWZQJQCustomPlot::jsRedraw(bool AClear) {
  return Call(Format(".redraw(%s);", JQBoolStr(AClear)));
}
void TIWZQJQCustomPlot::Redraw(bool AClear) {
  AddJavaScriptToResponse(jsRedraw(AClear), true, true);
}
std::string TIWZQJQCustomPlot::jsReplot(ISuperObject AOptions) {
  return Call(Format(".replot(%s);", NodeText(AOptions)));
}
void TIWZQJQCustomPlot::Replot(ISuperObject AOptions) {
  AddJavaScriptToResponse(jsReplot(AOptions), true, true);
}
std::string TIWZQJQCustomPlot::jsResetAxesScale(bool AAxes, ISuperObject AOptions) {
  return Call(Format(".resetAxesScale(%s,%s);", JQBoolStr(AAxes), NodeText(AOptions)));
}
void TIWZQJQCustomPlot::ResetAxesScale(bool AAxes, ISuperObject AOptions) {
  AddJavaScriptToResponse(jsResetAxesScale(AAxes, AOptions), true, true);
}
std::string TIWZQJQCustomPlot::jsRestoreOriginalSeriesOrder() {
  return Call(".restoreOriginalSeriesOrder()");
}
void TIWZQJQCustomPlot::RestoreOriginalSeriesOrder() {
  AddJavaScriptToResponse(jsRestoreOriginalSeriesOrder(), true, true);
}
std::string TIWZQJQCustomPlot::jsRestorePreviousSeriesOrder() {
  return Call(".restorePreviousSeriesOrder()");
}
void TIWZQJQCustomPlot::RestorePreviousSeriesOrder() {
  AddJavaScriptToResponse(jsRestorePreviousSeriesOrder(), true, true);
}
std::string TIWZQJQCustomPlot::jsReInitialize(ISuperObject AData, ISuperObject AOptions) {
  return Call(Format(".reInitialize(%s,%s);", NodeText(AData), NodeText(AOptions)));
}
void TIWZQJQCustomPlot::ReInitialize(ISuperObject AData, ISuperObject AOptions) {
  AddJavaScriptToResponse(jsReInitialize(AData, AOptions), true, true);
}

// Throws EIWZQJQuery when AImage is null or lacks the image interface. The script sets the src of
// the first element the image's selector finds and does nothing when it finds none.
std::string TIWZQJQCustomPlot::jsChartToImage(TIWZQJSContainer* AImage) {
  if (!AImage) throw EIWZQJQuery("Image cannot be nil.");
  if (!dynamic_cast<IIWZQJQCustomImageInterface*>(AImage))
    throw EIWZQJQuery("Invalid component type.");
  TIWZQJScript s;
  // ZQChartImageURL (zq.chart.js) draws the legend swatches and every
  // canvas at the device pixel ratio, each where the page shows it.
  s.Add("var $img = " + AImage->GetIDJQuery() + ";");
  s.Add("if ($img.length > 0) {");
  s.Add(" $img[0].src = ZQChartImageURL(" + ZQJsNameLiteral(GetJQHTMLName()) + ");");
  s.Add("}");
  return s.GetJoined();
}

void TIWZQJQCustomPlot::ChartToImage(TIWZQJSContainer* AImage) {
  AddJavaScriptToResponse(jsChartToImage(AImage), true, true);
}

// ---------------------------------------------------------------- remote data

namespace {

// The most the data reply writes before deciding between a single body and a stream: 64 KiB.
constexpr std::size_t kDataChunk = 64 * 1024;

// The rest of a streamed data reply, written as the server asks for it (on a
// worker, without the session's lock: the stream holds what it writes and no
// pointer to the chart, which may be gone by then).
class TChartDataReplyStream : public THTTPReplyStream {
 public:
  // AFirst is the chunk UrlHandler has already written; it is handed out first, starting at
  // position 0.
  TChartDataReplyStream(std::shared_ptr<TZQChartDataStream> AData, std::string AFirst,
                        std::string AChartName)
      : FData(std::move(AData)), FPending(std::move(AFirst)), FChartName(std::move(AChartName)) {}

  // Refills FPending only after it has been fully handed out. Asks WriteSome for at least one byte
  // even when ASize is 0, and loops while WriteSome still reports more but has written nothing.
  // With ASize 4096, 10000 pending bytes and FPos 8192, it copies min(4096, 1808) = 1808 bytes.
  // Returns 0 once FData is gone and the chunk is used up. After a failure it logs and rethrows;
  // FData is already released, so a later Read returns 0.
  size_t Read(char* ABuffer, size_t ASize) override {
    while (FPos == FPending.size()) {
      if (!FData) return 0;
      FPending.clear();
      FPos = 0;
      bool more = false;
      try {
        more = FData->WriteSome(FPending, std::max<size_t>(ASize, 1));
      } catch (const std::exception& e) {
        FData.reset();
        ZQChartLog(Format("Chart \"%s\": the data handler failed: %s", FChartName, e.what()));
        throw;
      }
      if (!more) FData.reset();  // the series' writers and what they hold go now
    }
    // Never copies more than the caller's buffer holds.
    const size_t n = std::min(ASize, FPending.size() - FPos);
    std::memcpy(ABuffer, FPending.data() + FPos, n);
    FPos += n;
    return n;
  }

 private:
  // Null once the data source has no more to write or has failed.
  std::shared_ptr<TZQChartDataStream> FData;
  // The current chunk; FPos counts the bytes of it already returned.
  std::string FPending;
  size_t FPos = 0;
  // Copied on construction so the log can name the chart without touching it.
  std::string FChartName;
};

}  // namespace

// Made once from a new GUID and kept, so the map event and its later removal use the same ID.
const std::string& TIWZQJQCustomPlot::GetMapID() {
  if (FMapID.empty()) FMapID = ZQNewGUIDHTMLMapID();
  return FMapID;
}

// Registers the GetData event only on the first call; later calls return the cached URL. Without
// an application, the application ID is the empty string.
std::string TIWZQJQCustomPlot::RegisterDataUrl() {
  if (FDataUrl.empty()) {
    TIWApplication* app = GetIWApplication();
    FDataUrl = AddZQJQMapEvent(GetMapID(), "GetData", app ? app->AppID() : std::string(),
                               TIWZQJQMapEvent(this, &TIWZQJQCustomPlot::UrlHandler), mrtError);
  }
  return FDataUrl;
}

// Uses the first handler that is set: the streaming one, then the tree, then the string list. With
// none set, the reply is left as it is. EAbort passes through unchanged; any other std::exception
// thrown while a handler runs becomes a logged 500 with a fixed body.
void TIWZQJQCustomPlot::UrlHandler(const std::string&, TStringList*, THTTPRequest&,
                                   THTTPReply& AReply) {
  TIWZQJQPlotOptions* opts = GetJQPlotOptions();
  try {
    if (opts->GetOnGetJQPlotDataStream()) {
      auto data = std::make_shared<TZQChartDataStream>();
      opts->GetOnGetJQPlotDataStream()(this, *data);
      // The first chunk now, while a failure can still be answered with a
      // status; a reply that fits in it goes whole, with its length.
      std::string first;
      // Writes at most kDataChunk bytes; more tells whether the source has anything left.
      const bool more = data->WriteSome(first, kDataChunk);
      AReply.SetContentType("application/json");
      // A source with more to give goes out as a stream that starts with this chunk; otherwise the
      // chunk is the whole body.
      if (more)
        AReply.SendStream(
            std::make_unique<TChartDataReplyStream>(std::move(data), std::move(first), GetName()));
      else
        AReply.SetBody(std::move(first));
    } else if (opts->GetOnGetJQPlotData()) {
      ISuperObject data;
      opts->GetOnGetJQPlotData()(this, data);
      // A handler that leaves data null still yields an empty JSON array.
      if (!data) data = TSuperObject::Create(stArray);
      std::string body;
      ZQAppendStrictJSon(body, data);
      AReply.SetContentType("application/json");
      AReply.SetBody(std::move(body));
      // A tree of many points takes a while to free: after the reply has gone.
      AReply.Keep(std::make_shared<ISuperObject>(std::move(data)));
    } else if (opts->GetOnGetJQPlotDataEx()) {
      TStringList lines;
      opts->GetOnGetJQPlotDataEx()(this, &lines);
      ISuperObject data = TSuperObject::Create(stArray);
      // Every line becomes one element of the array, built from its text.
      for (int i = 0; i < lines.Count(); ++i)
        data->AsArray()->Add(TSuperObject::Create(lines.Strings(i)));
      AReply.SetContentType("application/json");
      AReply.SetBody(ZQStrictJSonText(data));
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // The browser gets no detail of the failure; the server log does.
    ZQChartLog(Format("Chart \"%s\": the data handler failed: %s", GetName(), e.what()));
    AReply.SetCode(500, "Internal Server Error");
    AReply.SetContentType("text/plain");
    AReply.SetBody("The chart data could not be produced.");
  }
}

// ---------------------------------------------------------------- render

void TIWZQJQCustomPlot::GetJSFilesToLoad(TIWZQPluginsFilesToLoad* AList) {
  // Does nothing for a null list. Collects files for the series defaults and each series, for the
  // axes defaults and each axis, for a shown legend, and for each of four features when it is
  // shown or enabled.
  if (!AList) return;
  TIWZQJQPlotOptions* o = GetJQPlotOptions();
  auto series = [AList](TIWZQJQPlotOptionsSeriesDefaults* s) {
    AList->AddRenderFile(s->GetRenderer());
    if (s->GetPointLabels()->GetShow())
      AList->AddRenderFile(TIWZQPluginsFilesToLoad::PluginFile("pointLabels"));
    if (s->GetTrendline()->GetShow())
      AList->AddRenderFile(TIWZQPluginsFilesToLoad::PluginFile("trendline"));
  };
  auto axis = [AList](TIWZQJQPlotOptionsAxesDefaults* a) {
    AList->AddRenderFile(a->GetAxesRender());
    // A category axis can have its own tick renderer in its renderer options, and that renderer's
    // files are added as well.
    if (a->GetAxesRender() == TIWZQJQPlotAxesRenders::jqparCategoryAxisRenderer)
      if (auto* c =
              dynamic_cast<TIWZQJQPlotCategoryAxisRendererOptions*>(a->GetAxesRenderOptions()))
        AList->AddRenderFile(c->GetTickRenderer());
    AList->AddRenderFile(a->GetTickRenderer());
    AList->AddRenderFile(a->GetLabelRenderer());
  };
  series(o->GetSeriesDefaults());
  for (int i = 0; i < o->GetSeries()->Count(); ++i) series(o->GetSeries()->Items(i));
  axis(o->GetAxesDefaults());
  for (int i = 0; i < o->GetAxes()->Count(); ++i) axis(o->GetAxes()->Items(i)->GetOptions());
  if (o->GetLegend()->GetShow()) AList->AddRenderFile(o->GetLegend()->GetLegendRenderer());
  if (o->GetCursor()->GetShow())
    AList->AddRenderFile(TIWZQPluginsFilesToLoad::PluginFile("cursor"));
  if (o->GetDragable()->GetEnable())
    AList->AddRenderFile(TIWZQPluginsFilesToLoad::PluginFile("dragable"));
  if (o->GetHighLighter()->GetShow())
    AList->AddRenderFile(TIWZQPluginsFilesToLoad::PluginFile("highlighter"));
  if (o->GetCanvasOverlay()->GetShow())
    AList->AddRenderFile(TIWZQPluginsFilesToLoad::PluginFile("canvasOverlay"));
}

// True when the series defaults or any single series use the bar renderer.
bool TIWZQJQCustomPlot::HasBarSeries() {
  TIWZQJQPlotOptions* o = GetJQPlotOptions();
  const auto bar = TIWZQJQPlotSeriesRenders::jqprBarRenderer;
  if (o->GetSeriesDefaults()->GetRenderer() == bar) return true;
  for (int i = 0; i < o->GetSeries()->Count(); ++i)
    if (o->GetSeries()->Items(i)->GetRenderer() == bar) return true;
  return false;
}

// In order: the base class's links, excanvas for IE 8 and older, the jqPlot core, the option
// plug-ins, ciParser for the JSON data renderer, the category axis if it is needed, and
// zq.chart.js last. Design mode gets only the base class's links.
void TIWZQJQCustomPlot::GetScriptLinks(TStringList& AList) {
  TIWZQJQContainer::GetScriptLinks(AList);
  if (Designing()) return;
  if (TIWApplication* app = GetIWApplication())
    if (BrowserIsLTEIE8(app->Browser()))
      AList.Add(ZQMinFile("jqPlot/excanvas.js", "jqPlot/excanvas.min.js"));
  AList.Add(ZQMinFile("jqPlot/jquery.jqplot.js", "jqPlot/jquery.jqplot.min.js"));
  TIWZQPluginsFilesToLoad files;
  GetJSFilesToLoad(&files);
  for (int i = 0; i < files.Count(); ++i) AList.Add(files.Strings(i));
  if (GetJQPlotOptions()->GetDataRendererType() == TIWZQJQPlotDataRendererType::jqpdrtJSON)
    AList.Add(TIWZQPluginsFilesToLoad::PluginFile("ciParser"));
  // The client's defaults put bars and text categories on a category axis.
  const std::string category = TIWZQPluginsFilesToLoad::PluginFile("categoryAxisRenderer");
  // Added only with FLookDefaults and when the options did not already add it. The text check
  // catches string categories: data such as [["a",1]] contains ["
  if (FLookDefaults && files.IndexOf(category) < 0 &&
      (HasBarSeries() || FJQPlotData.find("[\"") != std::string::npos))
    AList.Add(category);
  AList.Add(ZQMinFile("zq.chart.js", "zq.chart.min.js"));
}

// Also links the jqPlot stylesheet, plain or minified.
std::unique_ptr<TIWHTMLTag> TIWZQJQCustomPlot::RenderHTML(TIWCompContext& AContext) {
  std::unique_ptr<TIWHTMLTag> tag = TIWZQJQContainer::RenderHTML(AContext);
  ZQAddLinkFile(AContext, ZQJsUrlBase,
                ZQMinFile("jqPlot/jquery.jqplot.css", "jqPlot/jquery.jqplot.min.css"), Designing());
  return tag;
}

std::string TIWZQJQCustomPlot::OptionsText() {
  return OptionText(GetJQPlotOptions());
}

// Emits one assignment on the jqplot.config prefix for each member that is a boolean, integer,
// double, array or string; for example {"enablePlugins":true} gives prefix.enablePlugins = true;.
// Returns nothing when the config is null, not an object, or empty.
std::string TIWZQJQCustomPlot::GetConfigScript() {
  ISuperObject json = GetJQPlotConfig()->GetJSon();
  if (!json || json->GetDataType() != stObject || SOIsEmptyObject(json)) return {};
  const std::string b = ZQIfDebug("\r\n");
  const std::string prefix = ZQJQuery + ".jqplot.config";
  std::string out;
  json->AsObject()->ForEach([&](const std::string& AName, const ISuperObject& AValue) {
    if (!AValue) return true;
    switch (AValue->GetDataType()) {
      case stBoolean:
        out += Format("%s.%s = %s;", prefix, AName, JQBoolStr(AValue->AsBoolean()));
        break;
      case stInt:
        out += Format("%s.%s = %d;", prefix, AName, static_cast<long long>(AValue->AsInteger()));
        break;
      case stDouble: {
        std::string number;
        SuperAppendDouble(number, AValue->AsDouble());
        out += Format("%s.%s = %s;", prefix, AName, number);
        break;
      }
      case stArray:
        out += Format("%s.%s = %s;", prefix, AName, AValue->AsJSon(false, true, false));
        break;
      case stString:
        out += Format("%s.%s = %s;", prefix, AName, ZQJsEscape(AValue->AsString()));
        break;
      default:
        // Null members and unsupported types add nothing, not even the separator.
        return true;
    }
    out += b;
    return true;
  });
  return out;
}

// Returns nothing if the events object was never created. Binds each event from data-click through
// data-unhighlight that has a script, using the event's JSON member name as the client event name.
std::string TIWZQJQCustomPlot::GetEventBindings() {
  if (!FJQPlotEvents) return {};
  TIWZQJQPlotEvents* ev = GetJQPlotEvents();
  const std::string b = ZQIfDebug("\r\n");
  std::string out;
  for (int i = TIWZQJQPlotEvents::kOnDataClick; i <= TIWZQJQPlotEvents::kOnDataUnhighlight; ++i) {
    auto* f = dynamic_cast<TIWZQFunc*>(ev->GetFuncValue(i));
    if (!f || f->GetScriptToHTML().empty()) continue;
    out += Format("%s(\"#%s\").bind(\"%s\",%s);", ZQJQuery, GetJQHTMLName(),
                  ev->CheckJSonMember(i)->Name(), f->GetScriptToExecute()) +
           b;
  }
  return out;
}

// Returns only the base script in design mode, and also when the data is "[]" and there is no
// remote source. Otherwise the order is: the before-init script, the data variable, the plot
// variable set to null, the config, and a ready function that builds the plot, binds the events
// and applies the themes.
std::string TIWZQJQCustomPlot::GetRenderScript() {
  std::string out = TIWZQJQContainer::GetRenderScript();
  if (Designing()) return out;
  TIWZQJQPlotOptions* opts = GetJQPlotOptions();
  if (FJQPlotData == "[]" && !opts->GetRemoteSource()) return out;
  const std::string b = ZQIfDebug("\r\n");
  const std::string name = GetHTMLName();
  const std::string obj = GetObjectName();
  if (FJQPlotEvents) {
    TIWZQFunc* before = GetJQPlotEvents()->GetOnBeforeInit();
    if (before->GetHasScript()) out += before->GetScriptToExecute();
  }
  out += "var ";
  out += name;
  out += "_DATA = ";
  // Escaping "</" keeps chart data from closing the surrounding script block early.
  AppendScriptBlockSafe(out, FJQPlotData);
  out += ";";
  out += b;
  out += Format("var %s = null;", obj) + b;
  out += GetConfigScript() + b;
  out += JQueryReady(false) + "function(){" + b;
  // FLookDefaults builds the plot through ZQChartPlot; without it jqplot is called directly.
  if (FLookDefaults)
    out += Format("%s = ZQChartPlot(\"%s\",%s_DATA,%s);", obj, name, name, OptionsText()) + b;
  else
    out += Format("%s = %s.jqplot(\"%s\",%s_DATA,%s);", obj, ZQJQuery, name, name, OptionsText()) + b;
  out += GetEventBindings();
  if (FJQThemeEngine) out += GetJQThemeEngine()->GetThemesScript();
  out += "});" + b;
  return out;
}

// Empty unless FJQReDrawAfterResize is set. When the series defaults use the bar renderer, it sets
// each series' barWidth to undefined before replotting with resetAxes.
std::string TIWZQJQCustomPlot::GetAfterResizeScript() {
  if (!FJQReDrawAfterResize) return {};
  const std::string b = ZQIfDebug("\r\n");
  const std::string obj = GetObjectName();
  std::string out;
  if (GetJQPlotOptions()->GetSeriesDefaults()->GetRenderer() ==
      TIWZQJQPlotSeriesRenders::jqprBarRenderer) {
    out += Format("%s.each(%s.series,function(index,series){", ZQJQuery, obj) + b;
    out += "series.barWidth = undefined;" + b;
    out += "});" + b;
  }
  out += obj + ".replot({resetAxes:true});" + b;
  return out;
}

std::string TIWZQJQCustomPlot::GetDocumentationLink() {
  return "http://www.jqplot.com/docs/files/optionsTutorial-txt.html";
}

// Creates every lazy option object in order to reset it. Sets the data back to "[]" and clears all
// three data handlers, so UrlHandler then has nothing to call.
void TIWZQJQCustomPlot::ResetJSonProps() {
  TIWZQJQContainer::ResetJSonProps();
  TIWZQJQPlotOptions* opts = GetJQPlotOptions();
  opts->ResetCustomProps();
  FJQPlotData = "[]";
  GetJQPlotConfig()->ResetProps();
  GetJQPlotEvents()->ResetProps();
  GetJQThemeEngine()->ResetProps();
  GetJQThemeEngine()->ResetCustomProps();
  opts->SetOnGetJQPlotData({});
  opts->SetOnGetJQPlotDataEx({});
  opts->SetOnGetJQPlotDataStream({});
}

}  // namespace zq
