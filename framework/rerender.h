// Async region rendering: during a callback a region (a plain region, a
// script container, or the temporary region that wraps a non-visual
// component) is rendered again on its own, outside a page render, and sent to
// the browser as one script. The script releases the client objects and
// plug-ins of the region and of everything inside it, takes the old element
// and its inputs out of the page, brings in the stylesheets and scripts the
// new content needs (as tags with the content, or first through the client
// loader, LazyLoad), inserts the new HTML and runs its initialisation code.
//
// Every text placed into the generated script (the region's HTML, file
// addresses, element IDs) goes through the script-string escaper, so content
// holding "</script>" or "<!--<script>" arrives intact.
//
// The state of one render (the lazy content function's random name, the
// pending hidden-input script) belongs to that render alone: renders of
// different sessions on different threads never see each other's.
//
// The library start-up installs RenderRegionAsyncToHTMLName as the region
// base's re-render hook (TIWZQCustomRegion::AjaxReRender), unless a layer
// fills the AsyncRender slot with a renderer of its own.
#pragma once

#include <string>

#include "framework/component.h"
#include "host/controls.h"

namespace zq {

class TStringList;

// The method rramDefaultMethod stands for (initially rramOldMethod). A
// start-up setting: set it before the first request.
extern TRenderRegionAsyncMethod ZQRenderAsyncMethod;

// The lazy content function's name prefix ("ZQGetContent_" + six random
// letters or digits).
inline constexpr const char* kZQContentFunctionPrefix = "ZQGetContent_";

// ZQCheckIsCallBack("RenderRegionAsync"), then adds the script of
// GetRenderRegionAsyncToHTMLName to the callback response (nothing when the
// render failed and its error was shown to the session).
void RenderRegionAsyncToHTMLName(TIWBaseControl* ARegion, bool AReplace,
                                 const std::string& AHTMLName, bool ABrowserResize,
                                 bool AKeepPosition, TRenderRegionAsyncMethod AMethod,
                                 const std::string& AAfterLazyLoadJS,
                                 const std::string& AAppendToHTMLID);
void RenderRegionAsync(TIWBaseControl* ARegion, bool AReplace, bool ABrowserResize = false,
                       bool AKeepPosition = false,
                       TRenderRegionAsyncMethod AMethod = rramDefaultMethod,
                       const std::string& AAfterLazyLoadJS = "");
void RenderRegionAsync(TIWBaseControl* ARegion, TRenderRegionAsyncMethod AMethod,
                       bool ABrowserResize, const std::string& AAfterLazyLoadJS,
                       const std::string& AAppendToHTMLID);

// The whole script: removal of the old content, files, placement of the new
// HTML; wrapped in a try/catch that falls back to a full submit when script
// debugging is off. Empty when the render failed and its error was shown to
// the session. Raises EIWZQJQuery "Region \"%s\" does not have a valid
// container Parent!" for a region without a container parent.
std::string GetRenderRegionAsyncToHTMLName(TIWBaseControl* ARegion, bool AReplace,
                                           const std::string& AHTMLName, bool ABrowserResize,
                                           bool AKeepPosition, TRenderRegionAsyncMethod AMethod,
                                           const std::string& AAfterLazyLoadJS,
                                           const std::string& AAppendToHTMLID);

// The region's HTML (its tag, style element and initialisation script). With
// a script list the loader script (removal, files) goes into the list; without
// one it is written into the HTML in front of the content. Without a list the
// lazy method writes a placeholder element "<name>_temp_id" and a loader
// script whose innermost callback puts the content in place of the
// placeholder once the files have arrived. Returns false (and writes nothing)
// when the render failed and its error was shown to the session.
bool GetRenderRegionAsyncHTML(TIWBaseControl* ARegion, std::string& AStream, TStringList* AScripts,
                              bool ABrowserResize, bool AKeepPosition,
                              TRenderRegionAsyncMethod AMethod, const std::string& AAfterLazyLoadJS,
                              const std::string& AAppendToHTMLID);
std::string GetRenderRegionAsyncHTML(TIWBaseControl* ARegion, TStringList* AScripts,
                                     bool ABrowserResize, bool AKeepPosition,
                                     TRenderRegionAsyncMethod AMethod,
                                     const std::string& AAfterLazyLoadJS,
                                     const std::string& AAppendToHTMLID);

// Installs / removes the functions above as the region base's re-render hook
// (the library start-up's AsyncRender step).
void ZQInstallAsyncRender();
void ZQRemoveAsyncRender();

}  // namespace zq
