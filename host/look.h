// The default look of every page the host renders: the viewport meta (a phone
// renders the page at its own width, not at 980 px), the jQuery UI theme the
// server controller's Theme names, and the library's own stylesheet and
// script that dress the host's controls and the input controls (buttons,
// edits, selects, text areas, labels) in that theme. Written into the head of
// every page by the page layout (TIWLayoutMgr::RenderPage), in front of the
// page's own stylesheets, so that an application's styles win over it. An
// application that brings its own look sets the controller's DefaultLook off.
#pragma once

#include <string>

namespace zq {

class TIWServerController;

// The served files of the look (relative to the web root).
std::string ZQThemeFile(const std::string& ATheme, bool ADebug);
inline constexpr const char* ZQLookStyleFile = "css/zqlook.css";
inline constexpr const char* ZQLookScriptFile = "zq.look.js";

// The head lines of the look for that controller (none: the defaults, as
// URLs from the web root's top); "" when its DefaultLook is off.
std::string ZQLookHead(const TIWServerController* AController);

}  // namespace zq
