/*
 * Builds the head lines of the default look: the viewport meta, the jQuery UI theme stylesheet,
 * and the library's stylesheet and deferred script, using the ".min" files unless the controller's
 * JavaScriptDebug is on.
 */
#include "host/look.h"

#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "host/servercontroller.h"

namespace zq {

namespace {

std::string Minified(const std::string& AFile, const std::string& AExt, bool ADebug) {
  return ADebug ? AFile + AExt : AFile + ".min" + AExt;
}

}  // namespace

std::string ZQThemeFile(const std::string& ATheme, bool ADebug) {
  return ZQThemeUrlBase + ATheme + "/" + Minified("jquery-ui", ".css", ADebug);
}

std::string ZQLookHead(const TIWServerController* AController) {
  // A null controller still gets the look, with theme "base", minified files and URLs from "/";
  // only a controller whose DefaultLook is off gets nothing.
  if (AController && !AController->DefaultLook) return {};
  const bool debug = AController && AController->JavaScriptDebug;
  const std::string theme = AController ? AController->Theme : std::string("base");
  auto url = [&](const std::string& AFile) {
    return HTMLEscape(AController ? AController->FileURL(AFile) : "/" + AFile);
  };
  const std::string style(ZQLookStyleFile), script(ZQLookScriptFile);
  std::string r = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
  if (!theme.empty())
    r += "<link id=\"zq-theme\" rel=\"stylesheet\" type=\"text/css\" href=\"" +
         url(ZQThemeFile(theme, debug)) + "\">\r\n";
  // Cutting the extension off and adding it back through Minified turns "css/zqlook.css" into
  // "css/zqlook.min.css" and "zq.look.js" into "zq.look.min.js".
  r += "<link id=\"zq-look\" rel=\"stylesheet\" type=\"text/css\" href=\"" +
       url(Minified(style.substr(0, style.size() - 4), ".css", debug)) + "\">\r\n";
  r += "<script type=\"text/javascript\" defer src=\"" +
       url(Minified(script.substr(0, script.size() - 3), ".js", debug)) + "\"></script>\r\n";
  return r;
}

}  // namespace zq
