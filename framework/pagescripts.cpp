/*
 * Adds indicator scripts to a host page and edits the page's script section, all through one
 * script-section filter on the layout manager. While a page renders, PageScriptFilter first
 * changes the page. It adds the block from the installed indicator source to the body tag. It can
 * also move the client-object setup from the body script into the on-ready code. It then calls
 * ANext to render the section and edits the resulting text. ZQInstallPageScripts registers the
 * filter once, under gFilterLock, and ZQRemovePageScripts unregisters it. The indicator source is
 * an atomic function pointer, so it can be swapped while pages render.
 */
#include "framework/pagescripts.h"

#include <atomic>
#include <functional>
#include <mutex>

#include "foundation/jqcommon.h"
#include "framework/links.h"
#include "host/context.h"
#include "host/controls.h"
#include "host/zqhelpers.h"

namespace zq {

// Returns an empty string when there are no indicators, even if helper lines are given. Otherwise
// it builds one script tag in this order: helper lines, each PreImages script, two flag variables,
// the two async hooks, two more flags, then the two submit hooks. Empty scripts of a kind are
// skipped. For example, AjaxBegin values "a();" and "" give three lines: "function
// PreAsyncProgressScript(params,handler) {", "a();" and "}".
std::string ZQPageIndicatorBlock(const std::vector<std::string>& AHelperLines,
                                 const std::vector<TZQPageIndicatorScripts>& AIndicators,
                                 std::string_view ASeparator) {
  if (AIndicators.empty()) return {};
  std::vector<std::string> lines{"\r\n<script type=\"text/javascript\">"};
  lines.insert(lines.end(), AHelperLines.begin(), AHelperLines.end());
  // Every indicator's non-empty script of one kind, in indicator order.
  auto each = [&](std::string TZQPageIndicatorScripts::*APart) {
    for (const auto& i : AIndicators)
      if (!(i.*APart).empty()) lines.push_back(i.*APart);
  };
  // A hook function whose body is every indicator's script of one kind.
  auto hook = [&](const char* AName, std::string TZQPageIndicatorScripts::*APart,
                  const char* AFirst = nullptr) {
    lines.push_back(std::string("function ") + AName + "(params,handler) {");
    // AFirst goes in front of the indicators' scripts, so PreProgressScript always starts with
    // "ReleaseLock();", even when no indicator has a SubmitBegin script.
    if (AFirst) lines.push_back(AFirst);
    each(APart);
    lines.push_back("}");
  };
  // PreImages scripts stand at the script's top level, outside any hook, so they run once when the
  // tag is parsed.
  each(&TZQPageIndicatorScripts::PreImages);
  lines.push_back("var PreAsyncScript=true;");
  lines.push_back("var PostAsyncScript=true;");
  hook("PreAsyncProgressScript", &TZQPageIndicatorScripts::AjaxBegin);
  hook("PostAsyncProgressScript", &TZQPageIndicatorScripts::AjaxEnd);
  lines.push_back("var PreScript=true;");
  lines.push_back("var PostScript=true;");
  hook("PreProgressScript", &TZQPageIndicatorScripts::SubmitBegin, "ReleaseLock();");
  hook("PostProgressScript", &TZQPageIndicatorScripts::SubmitEnd);
  lines.push_back("</script>");
  std::string r;
  // Every line, the closing "</script>" included, is followed by ASeparator. With " " the whole
  // block is a single line ending in a space.
  for (const auto& l : lines) {
    r += l;
    r += ASeparator;
  }
  return r;
}

// Cuts the span from the first "InitRects(" through the first "InitIWCLObjects();" after it, and
// prepends it to AOnReady wrapped in an AAlias call. For example, with alias "$" and an empty
// break, body "x;InitRects(1);InitIWCLObjects();y;" becomes "x;y;", and on-ready becomes
// "$(function(){InitRects(1);InitIWCLObjects();});" followed by the old value. When either marker
// is missing, the function returns false and changes neither string.
bool ZQDeferClientObjectInit(std::string& ABodyScript, std::string& AOnReady,
                             std::string_view AAlias, std::string_view ABreak) {
  const std::string_view endMarker = "InitIWCLObjects();";
  const std::size_t start = ABodyScript.find("InitRects(");
  if (start == std::string::npos) return false;
  // The end marker is searched from the start position, so an "InitIWCLObjects();" that comes
  // before "InitRects(" does not count.
  const std::size_t end = ABodyScript.find(endMarker, start);
  if (end == std::string::npos) return false;
  const std::size_t stop = end + endMarker.size();
  const std::string cut = ABodyScript.substr(start, stop - start);
  ABodyScript.erase(start, stop - start);
  AOnReady = std::string(AAlias) + "(function(){" + std::string(ABreak) + cut + "});" +
             std::string(ABreak) + AOnReady;
  return true;
}

namespace {

// The script tag around the marker at AMarker: from the last "<script "
// before it to the next "</script>" and a following CR LF. False when an end
// is missing.
bool ScriptTagAround(const std::string& AText, std::size_t AMarker, std::size_t& AStart,
                     std::size_t& AEnd) {
  const std::string_view close = "</script>";
  // rfind from the marker position can match a "<script " that starts at or before the marker. The
  // close tag is searched from the marker onward.
  AStart = AText.rfind("<script ", AMarker);
  AEnd = AText.find(close, AMarker);
  if (AStart == std::string::npos || AEnd == std::string::npos) return false;
  AEnd += close.size();
  // A CR LF right after the close tag belongs to the tag, so removing the tag leaves no blank
  // line. compare at the string's end just reports a mismatch.
  if (AText.compare(AEnd, 2, "\r\n") == 0) AEnd += 2;
  return true;
}

}  // namespace

// Only the first occurrence of AMarker is used, and the whole enclosing tag, its trailing CR LF
// included, is erased.
bool ZQRemoveScriptTag(std::string& AText, std::string_view AMarker) {
  const std::size_t marker = AText.find(AMarker);
  if (marker == std::string::npos) return false;
  std::size_t start = 0, end = 0;
  if (!ScriptTagAround(AText, marker, start, end)) return false;
  AText.erase(start, end - start);
  return true;
}

// Moves the script tag holding ALibraryMarker into the place of the tag holding AHostMarker. The
// library marker is only searched after the host tag's end. The check libStart < hostEnd rejects a
// library marker whose "<script " lies inside or before the host tag.
bool ZQReplaceScriptTag(std::string& AText, std::string_view AHostMarker,
                        std::string_view ALibraryMarker) {
  const std::size_t host = AText.find(AHostMarker);
  if (host == std::string::npos) return false;
  std::size_t hostStart = 0, hostEnd = 0;
  if (!ScriptTagAround(AText, host, hostStart, hostEnd)) return false;
  const std::size_t lib = AText.find(ALibraryMarker, hostEnd);
  if (lib == std::string::npos) return false;
  std::size_t libStart = 0, libEnd = 0;
  if (!ScriptTagAround(AText, lib, libStart, libEnd) || libStart < hostEnd) return false;
  const std::string tag = AText.substr(libStart, libEnd - libStart);
  // The library tag lies after the host tag, so it is erased first. That keeps hostStart and
  // hostEnd valid for the replace.
  AText.erase(libStart, libEnd - libStart);
  AText.replace(hostStart, hostEnd - hostStart, tag);
  return true;
}

namespace {

std::mutex gFilterLock;
// Zero means that no filter is registered. Only the install and remove functions touch it, and
// only under gFilterLock.
int gFilterId = 0;
std::atomic<TZQPageIndicatorSource> gIndicatorSource{nullptr};

// Edits to APage must happen before ANext renders the section, because they change what it writes.
// The removals and the replacement work on the rendered text.
std::string PageScriptFilter(TIWLayoutMgr& ALayout, TIWPageContext40& APage,
                             const std::function<std::string()>& ANext) {
  if (TZQPageIndicatorSource source = gIndicatorSource.load()) {
    TZQPageIndicators indicators;
    source(APage, indicators);
    const std::string block = ZQPageIndicatorBlock(indicators.HelperLines, indicators.Scripts,
                                                   ZQJavascriptDebug() ? "\r\n" : " ");
    // The block passes through AddScriptNonce with the page's nonce before it goes into the body
    // tag as raw text.
    if (!block.empty()) APage.BodyTag().AddRawText(AddScriptNonce(block, APage.ScriptNonce()));
  }
  if (GetZQLoadIWCLProcOnReady()) {
    // A copy of the ready code is edited and written back only when the move succeeded, so a
    // failed search leaves the page's on-ready code as it was.
    std::string ready = APage.GetOnReadyProc();
    if (ZQDeferClientObjectInit(APage.BodyScript(), ready, ZQJQuery,
                                ZQJavascriptDebug() ? "\r\n" : ""))
      APage.SetOnReadyProc(std::move(ready));
  }
  std::string text = ANext();
  ZQRemoveScriptTag(text, "js/jquerymaskedinput_");
  // A mobile page of the form layout loads the library's newer jQuery in the
  // host's jQuery's place.
  if (GetZQIsMobile() && dynamic_cast<TIWLayoutMgrForm*>(&ALayout))
    ZQReplaceScriptTag(text, "js/jquery_", JQNewFileName());
  // Inserted at offset zero, so the debug flag script comes before everything else in the section.
  if (ZQJSErrorHandler) text.insert(0, kZQDebugFlagScript);
  return text;
}

}  // namespace

void ZQSetPageIndicatorSource(TZQPageIndicatorSource ASource) {
  // Storing nullptr turns off the indicator block for later renders.
  gIndicatorSource.store(ASource);
}

void ZQInstallPageScripts() {
  std::lock_guard<std::mutex> g(gFilterLock);
  // A second install while the filter is registered does nothing, so the filter is never added
  // twice.
  if (gFilterId == 0) gFilterId = TIWLayoutMgr::AddScriptSectionFilter(&PageScriptFilter);
}

void ZQRemovePageScripts() {
  std::lock_guard<std::mutex> g(gFilterLock);
  if (gFilterId != 0) TIWLayoutMgr::RemoveScriptSectionFilter(gFilterId);
  // Reset after removal, so a later install registers again.
  gFilterId = 0;
}

}  // namespace zq
