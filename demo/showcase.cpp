/*
 * Wraps every demo page in the showcase frame and derives each page's texts. TShowcaseLayout
 * builds the header, the theme selector and the side navigation around the page body, appends the
 * theme and copy script, lets the base layout render the page, and then puts kStyle into its head.
 * DemoPageText builds a page's label, title, summary and source once, caches them under a mutex,
 * and falls back to the page name and to the first sentence of its source's leading comment.
 * DemoPagesJSON, DemoIntroHtml, DemoSourceHtml and the navigation all read that cache. TDemoHtml,
 * TDemoBar and TDemoExample are frame controls that render in the page flow rather than at
 * absolute positions.
 */
#include "showcase.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "demosources.h"
#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "framework/links.h"
#include "host/context.h"
#include "host/look.h"
#include "host/servercontroller.h"

namespace zqdemo {

using namespace zq;

namespace {

// The frame's look: the page flow, a side navigation that becomes a row of
// links on a narrow screen, where the examples' controls flow too. Colours
// come from the jQuery UI theme (ui-widget-* classes) except the source box.
constexpr std::string_view kStyle = R"css(
*,*::before,*::after{box-sizing:border-box}
.zqd-app{min-height:100vh;border:0;border-radius:0}
.zqd-header{display:flex;flex-wrap:wrap;align-items:center;gap:6px 16px;padding:10px 16px;border-width:0 0 1px 0;border-radius:0}
.zqd-header h1{margin:0;font-size:1.25em;flex:1 1 auto}
.zqd-header h1 a{color:inherit;text-decoration:none}
.zqd-header .zqd-tagline{font-weight:normal;font-size:.8em;opacity:.85;margin-left:.5em}
.zqd-theme{font-weight:normal;white-space:nowrap}
.zqd-theme select{margin-left:6px;font:inherit;padding:2px 4px}
.zqd-layout{display:flex;align-items:flex-start}
.zqd-nav{flex:0 0 210px;padding:12px 8px;position:sticky;top:0}
.zqd-nav ul{list-style:none;margin:0;padding:0}
.zqd-nav li{margin:0 0 4px}
.zqd-nav a{display:block;padding:5px 10px;text-decoration:none;border-radius:3px}
.zqd-main{flex:1 1 auto;min-width:0;padding:8px 20px 40px}
.zqd-intro h2{margin:12px 0 4px;font-size:1.35em}
.zqd-intro p{margin:0 0 10px;max-width:62em}
.zqd-live{position:relative;margin:0 0 18px;border-radius:4px}
.zqd-bar{display:flex;flex-wrap:wrap;align-items:center;gap:6px 12px;margin:8px 0 4px;padding:6px 10px}
.zqd-bar>*{position:static!important;width:auto!important;max-width:100%}
.zqd-code{margin:0 0 24px}
.zqd-code summary{cursor:pointer;margin:0 0 6px;font-weight:600}
.zqd-copy{margin:0 0 6px}
.zqd-code pre{margin:0;padding:10px 12px;max-height:560px;overflow:auto;font:13px/1.45 ui-monospace,SFMono-Regular,Menlo,Consolas,monospace;background:#f6f8fa;color:#1f2328;border:1px solid #d0d7de;border-radius:4px}
@media (max-width:760px){
.zqd-layout{display:block}
.zqd-nav{position:static;padding:8px 8px 0}
.zqd-nav ul{display:flex;flex-wrap:wrap;gap:4px}
.zqd-nav li{margin:0}
.zqd-nav a{padding:3px 8px}
.zqd-main{padding:4px 10px 32px}
.zqd-live{overflow-x:auto}
.zqd-live.zqd-flow{height:auto!important;display:flex;flex-wrap:wrap;align-items:center;gap:8px;padding:8px}
.zqd-live.zqd-flow>*{position:static!important;max-width:100%}
}
)css";

// The theme switcher (kept in the browser's local storage): it changes the
// theme the library's look links (host/look.h), which also dresses the
// host's buttons and inputs in it.
constexpr std::string_view kScript = R"js(
(function(){
var key="zqdemo.theme",select=document.getElementById("zqd-theme"),link=document.getElementById("zq-theme");
function use(name){
for(var i=0;i<select.options.length;i++){var o=select.options[i];
if(o.value===name){select.value=name;link.href=o.getAttribute("data-href");return;}}
}
try{var saved=window.localStorage.getItem(key);if(saved)use(saved);}catch(e){}
select.addEventListener("change",function(){use(select.value);try{window.localStorage.setItem(key,select.value);}catch(e){}});
document.addEventListener("click",function(e){
var b=e.target&&e.target.closest&&e.target.closest(".zqd-copy");if(!b)return;
var code=b.parentNode.querySelector("pre code");if(!code)return;
function done(ok){b.textContent=ok?"Copied":"Select the code and copy it";}
if(navigator.clipboard&&navigator.clipboard.writeText)navigator.clipboard.writeText(code.textContent).then(function(){done(true);},function(){done(false);});
else{var r=document.createRange();r.selectNodeContents(code);var s=window.getSelection();s.removeAllRanges();s.addRange(r);done(document.execCommand&&document.execCommand("copy"));}
});
})();
)js";

// Returns an empty string when the text is all blanks, tabs or line ends; for example "  ab \n"
// gives "ab".
std::string Trimmed(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Accepts both separators, so "demo\\pages/x.cpp" gives "x.cpp"; a path with no separator is
// returned whole.
std::string BaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The installed jQuery UI themes (folders of the web root's theme folder with
// a stylesheet), "base" first; read once.
const std::vector<std::string>& InstalledThemes() {
  // The lambda runs once per process, on the first call, so a theme folder added later is not
  // listed until a restart.
  static const std::vector<std::string> themes = [] {
    std::vector<std::string> r;
    // Without a server controller, the themes are looked up under a relative "webroot" folder.
    std::string root =
        (gServerController ? gServerController->ContentPath : std::string("webroot")) + "/" +
        ZQThemeUrlBase;
    std::error_code ec;
    // An error stops the scan without reporting it; a missing folder gives an empty list, and the
    // header then has no selector.
    for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (std::filesystem::is_regular_file(it->path() / "jquery-ui.min.css"))
        r.push_back(it->path().filename().string());
    // Puts "base" before every other name and sorts the rest alphabetically;
    // {"smoothness","base","dark"} becomes base, dark, smoothness.
    std::sort(r.begin(), r.end(), [](const std::string& a, const std::string& b) {
      return (a == "base") != (b == "base") ? a == "base" : a < b;
    });
    return r;
  }();
  return themes;
}

std::string ThemeHref(const std::string& theme) {
  std::string file = ZQThemeFile(theme, gServerController && gServerController->JavaScriptDebug);
  // Without a controller, the link is root-relative: "/" plus the theme file.
  return gServerController ? gServerController->FileURL(file) : "/" + file;
}

// Links are relative, so that they hold under any URL base: "/" and
// "/demo/<name>" lead to "demo/<name>" and "<name>".
std::string PageLink(bool fromAllPages, const std::string& name) {
  // From "/" (all pages), "upload" becomes "demo/upload"; from "/demo/store", the plain "upload"
  // resolves to "/demo/upload".
  return (fromAllPages ? "demo/" : "") + name;
}

class TShowcaseLayout : public TIWLayoutMgrForm {
 public:
  // An empty page name stands for the all-pages view; any other name marks that page as current in
  // the navigation.
  explicit TShowcaseLayout(std::string APage) : page_(std::move(APage)) {}

  std::string RenderPage(TIWAppForm& AForm, TIWPageContext40& APage,
                         const std::string& ABody) override {
    const bool all = page_.empty();
    std::string body = "<div class=\"zqd-app ui-widget-content\">";
    body += "<header class=\"zqd-header ui-widget-header\"><h1><a href=\"";
    // The title link leads home: "./" from the root, "../" from "/demo/<name>".
    body += all ? "./" : "../";
    body +=
        "\">zqjq showcase</a><span class=\"zqd-tagline\">server-side web controls in "
        "C++</span></h1>";
    const auto& themes = InstalledThemes();
    if (!themes.empty()) {
      body += "<label class=\"zqd-theme\">Theme<select id=\"zqd-theme\">";
      for (const std::string& t : themes)
        body += "<option value=\"" + HTMLEscape(t) + "\" data-href=\"" + HTMLEscape(ThemeHref(t)) +
                "\">" + HTMLEscape(t) + "</option>";
      body += "</select></label>";
    }
    body += "</header><div class=\"zqd-layout\"><nav class=\"zqd-nav\" aria-label=\"Pages\"><ul>";
    // Appends one navigation item to body; the current page gets ui-state-active and aria-current,
    // every other page gets ui-state-default.
    auto entry = [&](const std::string& href, const std::string& label, bool current) {
      body += "<li><a class=\"";
      body += current ? "ui-state-active\" aria-current=\"page\"" : "ui-state-default\"";
      body += " href=\"" + HTMLEscape(href) + "\">" + HTMLEscape(label) + "</a></li>";
    };
    entry(all ? "./" : "../", "All pages", all);
    // The navigation follows the order of DemoPages(); a page's first DemoPageText call creates an
    // instance of that page to read its texts.
    for (const TDemoPageInfo* info : DemoPages())
      entry(PageLink(all, info->name), DemoPageText(*info).label, info->name == page_);
    body += "</ul></nav><main class=\"zqd-main\">" + ABody + "</main></div></div>";
    // The script runs as soon as it is parsed and looks up "zqd-theme" by id, so it has to come
    // after the header.
    body += "<script type=\"text/javascript\"" + APage.NonceAttr() + ">" + std::string(kScript) + "</script>";

    // The viewport meta, the theme and the dressing of the controls come
    // with the library's look; the frame adds its own rules.
    std::string html = TIWLayoutMgrForm::RenderPage(AForm, APage, body);
    std::string head = "<style>" + std::string(kStyle) + "</style>\r\n";
    // If the rendered page has no "</head>", the frame's style is left out without any error.
    size_t at = html.find("</head>");
    if (at != std::string::npos) html.insert(at, head);
    return html;
  }

 private:
  std::string page_;
};

}  // namespace

// ---------------------------------------------------------------- texts

std::string DemoLabelOfName(std::string_view AName) {
  // "file_upload" becomes "File upload"; only a first letter from a to z is capitalised.
  std::string r(AName);
  for (char& c : r)
    if (c == '_' || c == '-') c = ' ';
  if (!r.empty() && r[0] >= 'a' && r[0] <= 'z') r[0] = static_cast<char>(r[0] - 'a' + 'A');
  return r;
}

// Collects the leading "//" lines of a source into one text and returns their first sentence,
// without a short "Name: " prefix; a source whose first line is code gives an empty string.
std::string FirstCommentSentence(std::string_view ASource) {
  std::string text;
  size_t pos = 0;
  while (pos < ASource.size()) {
    size_t end = ASource.find('\n', pos);
    if (end == std::string_view::npos) end = ASource.size();
    std::string line = Trimmed(ASource.substr(pos, end - pos));
    pos = end + 1;
    // The first line that is not a comment ends the collection, so only the opening comment block
    // counts.
    if (line.rfind("//", 0) != 0) break;
    line = Trimmed(std::string_view(line).substr(2));
    if (line.empty() || line[0] == '-') break;  // a list or a paragraph follows
    text += (text.empty() ? "" : " ") + line;
  }
  // The sentence ends at a full stop followed by a blank, or at the end.
  size_t stop = 0;
  // Skips dots that are not followed by a blank, so in "(store.js) by a click. Then" the sentence
  // runs up to "click.".
  for (;; ++stop) {
    stop = text.find('.', stop);
    if (stop == std::string::npos || stop + 1 == text.size() || text[stop + 1] == ' ') break;
  }
  std::string sentence = stop == std::string::npos ? text : text.substr(0, stop + 1);
  size_t colon = sentence.find(": ");
  // A prefix of at most 32 characters up to ": " is dropped: "Signature: a pad with clear."
  // becomes "a pad with clear.", then "A pad with clear.".
  if (colon != std::string::npos && colon <= 32) sentence = sentence.substr(colon + 2);
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  // Adds a closing full stop when the text ends without one, for example when no sentence break
  // was found.
  if (!sentence.empty() && sentence.back() != '.') sentence += '.';
  return sentence;
}

// Matches on the base name only; an unknown file gives an empty view, which later shows as no
// source.
std::string_view DemoSourceOf(std::string_view AFile) {
  std::string name = BaseName(AFile);
  for (const TDemoSource& s : DemoSources())
    if (s.file == name) return s.text;
  return {};
}

// Entries are never erased and std::map nodes do not move, so the returned reference stays valid
// after the lock is released; the lock is held while a new page instance is made.
const TDemoPageText& DemoPageText(const TDemoPageInfo& AInfo) {
  static std::mutex lock;
  static std::map<std::string, TDemoPageText, std::less<>> texts;
  std::lock_guard<std::mutex> g(lock);
  auto it = texts.find(AInfo.name);
  if (it != texts.end()) return it->second;
  // The page's own texts come from an instance that is never built.
  std::unique_ptr<TDemoPage> page = AInfo.make();
  TDemoPageText t;
  t.source = DemoSourceOf(AInfo.file);
  t.label = page->NavLabel();
  // Each text falls back in turn: the label to a name-derived label, the title to the label, and
  // the summary to the source's first comment sentence.
  if (t.label.empty()) t.label = DemoLabelOfName(AInfo.name);
  t.title = page->Title();
  if (t.title.empty()) t.title = t.label;
  t.summary = page->Summary();
  if (t.summary.empty()) t.summary = FirstCommentSentence(t.source);
  return texts.emplace(AInfo.name, std::move(t)).first->second;
}

// Each value goes in as ZQJsEscape returns it, with no quotes added here; "path" is absolute
// ("/demo/<name>"), unlike the frame's relative links.
std::string DemoPagesJSON() {
  std::string r = "{\"pages\":[";
  bool first = true;
  for (const TDemoPageInfo* info : DemoPages()) {
    const TDemoPageText& t = DemoPageText(*info);
    r += first ? "{" : ",{";
    first = false;
    r += "\"name\":" + ZQJsEscape(info->name) + ",\"label\":" + ZQJsEscape(t.label) +
         ",\"title\":" + ZQJsEscape(t.title) + ",\"summary\":" + ZQJsEscape(t.summary) +
         ",\"path\":" + ZQJsEscape("/demo/" + info->name) + "}";
  }
  return r + "]}";
}

std::string DemoIntroHtml(const TDemoPageInfo& AInfo, bool AAllPages) {
  const TDemoPageText& t = DemoPageText(AInfo);
  std::string r = "<h2>" + HTMLEscape(t.title) + "</h2>";
  if (!t.summary.empty()) r += "<p>" + HTMLEscape(t.summary) + "</p>";
  // Only the all-pages view links to the page on its own, by the relative "demo/<name>".
  if (AAllPages)
    r += "<p><a href=\"" + HTMLEscape(PageLink(true, AInfo.name)) +
         "\">This page alone, with the code that builds it</a></p>";
  return r;
}

// Appends to a page's source the definitions of DemoLabel and DemoButton from the helpers' text,
// but only those the page calls.
std::string DemoShownSource(std::string_view ASource, std::string_view AHelpers) {
  std::string shown(ASource);
  std::string helpers;
  // A helper is defined at the start of a line of the helpers' file, with
  // its return type first, and ends at the first "}" alone on a line.
  for (std::string_view name : {"DemoLabel", "DemoButton"}) {
    const std::string call = std::string(name) + "(";
    // This is a plain text search, so a call written inside a comment also counts.
    if (ASource.find(call) == std::string_view::npos) continue;
    // Looks for "* Name(", that is, a helper returning a pointer, and takes its definition from
    // the start of that line.
    size_t at = AHelpers.find("* " + call);
    if (at == std::string_view::npos) continue;
    size_t begin = AHelpers.rfind('\n', at);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    // Adding 3 keeps the closing "}" and its line end; a helper with no "}" alone on a line is
    // skipped.
    size_t end = AHelpers.find("\n}\n", at);
    if (end == std::string_view::npos) continue;
    helpers += "\n" + std::string(AHelpers.substr(begin, end + 3 - begin));
  }
  if (!helpers.empty()) {
    // Makes sure the appended block starts on a line of its own.
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    shown += "\n// The showcase's helpers this page calls (demo/demoform.cpp), as they are:\n" +
             helpers;
  }
  return shown;
}

// A page with no embedded source gets no code box at all.
std::string DemoSourceHtml(const TDemoPageInfo& AInfo) {
  const TDemoPageText& t = DemoPageText(AInfo);
  if (t.source.empty()) return {};
  const std::string shown = DemoShownSource(t.source, DemoSourceOf("demoform.cpp"));
  return "<details class=\"zqd-code\" open><summary>The C++ of this page: demo/pages/" +
         HTMLEscape(BaseName(AInfo.file)) +
         "</summary><button type=\"button\" class=\"zqd-copy\">Copy the code</button><pre><code>" +
         HTMLEscape(shown) + "</code></pre></details>";
}

std::unique_ptr<TIWLayoutMgr> MakeShowcaseLayout(std::string APage) {
  return std::make_unique<TShowcaseLayout>(std::move(APage));
}

// ---------------------------------------------------------------- controls

namespace {

// A control of the frame sits in the page flow, sized by its content.
void InFlow(TIWBaseControl& AControl) {
  // Turns off absolute position, size, font and z-index in the rendered style, so CSS and the
  // content decide the layout.
  AControl.StyleRenderOptions.RenderAbsolute = false;
  AControl.StyleRenderOptions.RenderSize = false;
  AControl.StyleRenderOptions.RenderFont = false;
  AControl.StyleRenderOptions.RenderZIndex = false;
}

}  // namespace

ZQ_IMPLEMENT_CLASS(TDemoHtml) {}

TDemoHtml::TDemoHtml(TComponent* AOwner) : TIWBaseControl(AOwner) {
  InFlow(*this);
}

std::unique_ptr<TIWHTMLTag> TDemoHtml::RenderHTML(TIWCompContext&) {
  auto tag = std::make_unique<TIWHTMLTag>("div");
  tag->AddStringParam("id", HTMLName());
  // Html is added as raw markup and is not escaped.
  tag->AddRawText(Html);
  return tag;
}

ZQ_IMPLEMENT_CLASS(TDemoBar) {}

TDemoBar::TDemoBar(TComponent* AOwner) : TIWFrame(AOwner) {
  InFlow(*this);
}

// The zqd-bar class makes every child position:static with auto width, so the bar's controls flow
// and wrap.
std::unique_ptr<TIWHTMLTag> TDemoBar::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWFrame::RenderHTML(AContext);
  tag->AddClassParam("zqd-bar ui-widget-content ui-corner-all");
  return tag;
}

ZQ_IMPLEMENT_CLASS(TDemoExample) {}

// Unlike InFlow, this keeps the size rendered, so the example keeps its height; only the
// narrow-screen flow rule overrides it with height:auto.
TDemoExample::TDemoExample(TComponent* AOwner) : TIWFrame(AOwner) {
  StyleRenderOptions.RenderAbsolute = false;
  StyleRenderOptions.RenderFont = false;
  StyleRenderOptions.RenderZIndex = false;
}

std::unique_ptr<TIWHTMLTag> TDemoExample::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWFrame::RenderHTML(AContext);
  // Flows adds zqd-flow, and only under 760 pixels does that class turn the example's children
  // into a wrapping flex row.
  tag->AddClassParam(Flows ? "zqd-live zqd-flow ui-widget-content" : "zqd-live ui-widget-content");
  return tag;
}

}  // namespace zqdemo
