/*
 * Shared helpers read the server controller's JavaScript debug switch, which drives script
 * indentation and optional text. Colours convert between "#rrggbb" text and an int that keeps red
 * in the low byte, and cursor ordinals map to CSS names. Components get cache names built from
 * their owner chain, and HTML names come from a mutex-guarded list of resolvers tried before the
 * component's own HTMLName. ParseScript uses those names to expand <#...#> references.
 * Thread-local slots hold the current request, reply and flags, and are cleared through a reset
 * hook registered on the first setter call. Browser tests, the cached version number and
 * content-type registration sit on top.
 */
#include "host/zqhelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>

#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "foundation/mimetypes.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/context.h"
#include "host/controls.h"
#include "foundation/html.h"
#include "host/http.h"
#include "host/servercontroller.h"

namespace zq {

// ---------------------------------------------------------------- debug switch

bool ZQJavascriptDebug() { return gServerController && gServerController->JavaScriptDebug; }
// Both helpers follow the debug switch: indentation is 2 spaces per level only in debug, and a
// level of 0 or below gives an empty string.
bool JSonIdent() { return ZQJavascriptDebug(); }
std::string JQIdent(int level) {
  return ZQJavascriptDebug() && level > 0 ? std::string(static_cast<size_t>(2 * level), ' ') : std::string();
}
std::string ZQIfDebug(std::string_view text) { return ZQJavascriptDebug() ? std::string(text) : std::string(); }

// ---------------------------------------------------------------- colours, cursors

int ZQColorToColor(std::string_view text) {
  // Text is trimmed first; empty text gives clNone.
  std::string t = ZQTrim(text);
  if (t.empty()) return clNone;
  if (t[0] == '#') {
    std::string_view digits = std::string_view(t).substr(1);
    unsigned rgb = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), rgb, 16);
    // Exactly six hex digits, fully consumed, with no sign character; anything else gives clNone.
    // Example: "#FF8000" reads as rgb 0xFF8000, so r=0xFF, g=0x80, b=0x00, giving 0x0080FF.
    if (digits.size() != 6 || ec != std::errc() || end != digits.data() + digits.size() ||
        digits.find_first_of("+-") != std::string_view::npos)
      return clNone;
    unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<int>(r | (g << 8) | (b << 16));
  }
  // Text that does not start with '#' is passed to StringToIWColor.
  return StringToIWColor(t);
}

std::string ColorToZQColor(int color) {
  if (color == clNone) return {};
  // Only the low 24 bits are kept, as six lowercase hex digits. Example: 0x0080FF gives "0080ff",
  // which becomes "#ff8000".
  std::string hex = LowerAscii(Format("%0.6x", static_cast<unsigned>(color) & 0xFFFFFFu));
  // 0x00BBGGRR is written bbggrr: swap the first and third pairs.
  std::string r = "#";
  r.append(hex, 4, 2).append(hex, 2, 2).append(hex, 0, 2);
  return r;
}

std::string ZQCursorToStringByOrdinal(int ordinal, bool autoAsText) {
  // Slot 0 is a placeholder handled before the lookup, and slots 3 and 15 both give "pointer".
  static const char* const kNames[] = {"",         "crosshair", "default",  "pointer",  "move",     "e-resize",
                                       "ne-resize", "nw-resize", "n-resize", "se-resize", "sw-resize", "s-resize",
                                       "w-resize", "text",      "wait",     "pointer",  "help"};
  // Ordinal 0 gives "auto" only when autoAsText is set. Any ordinal outside 1..16 always gives
  // "auto".
  if (ordinal == 0) return autoAsText ? "auto" : "";
  if (ordinal < 0 || ordinal > 16) return "auto";
  return kNames[ordinal];
}

std::string ZQCursorToString(TIWCursor cursor, bool autoAsText) {
  return ZQCursorToStringByOrdinal(static_cast<int>(cursor), autoAsText);
}

std::string ZQCursorToCss(TIWCursor cursor, bool autoAsText) {
  // With autoAsText false and ordinal 0, this gives "cursor: ;".
  return Format("cursor: %s;", ZQCursorToString(cursor, autoAsText));
}

// ---------------------------------------------------------------- tags, names

std::string ZQTagToString(const TIWHTMLTag& tag) {
  TIWRenderStream stream;
  tag.Render(stream);
  return stream.Extract();
}

void ZQAddStyle(TIWCompContext& context, std::string_view style) {
  // Without a page context, the style is dropped.
  if (context.PageContext()) context.PageContext()->AddStyle(style);
}

std::string GetUniqueCacheName(const TComponent* component, std::string_view suffix) {
  std::string result;
  // The loop walks the owner chain upward and stops at a TIWApplication or a null owner. Each part
  // is prepended, so the outermost owner comes first.
  for (const TComponent* c = component; c && !dynamic_cast<const TIWApplication*>(c); c = c->Owner()) {
    std::string part;
    if (auto* cache = dynamic_cast<const IIWZQCache*>(c)) {
      part = cache->GetCacheID();
      // For cache components, a leading '{' and the first '}' are removed from the cache ID.
      if (!part.empty() && part[0] == '{') part.erase(0, 1);
      size_t close = part.find('}');
      if (close != std::string::npos) part.erase(close, 1);
    } else {
      part = c->GetName();
    }
    // A nameless component falls back to its address, so such names differ between runs.
    if (part.empty()) part = "INSTANCE" + std::to_string(reinterpret_cast<std::uintptr_t>(c));
    result = result.empty() ? part : part + "_" + result;
  }
  if (!suffix.empty()) {
    result += '_';
    result += suffix;
  }
  // Example: form "Main" owning "Grid 1" with suffix "css" gives "Main_Grid 1_css", and the space
  // becomes '_'. Only '-', '_', digits and ASCII letters are kept.
  for (char& ch : result) {
    bool ok = ch == '-' || ch == '_' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
    if (!ok) ch = '_';
  }
  return result;
}

namespace {
std::mutex gResolverLock;
std::vector<std::pair<int, TZQHTMLNameResolver>>& Resolvers() {
  static std::vector<std::pair<int, TZQHTMLNameResolver>> r;
  return r;
}
// Ids start at 1 and only grow, so an id is never reused after it is unregistered.
int gNextResolver = 1;
}  // namespace

int ZQRegisterHTMLNameResolver(TZQHTMLNameResolver resolver) {
  std::lock_guard<std::mutex> g(gResolverLock);
  Resolvers().emplace_back(gNextResolver, std::move(resolver));
  return gNextResolver++;
}

// An unknown id removes nothing.
void ZQUnregisterHTMLNameResolver(int id) {
  std::lock_guard<std::mutex> g(gResolverLock);
  auto& r = Resolvers();
  r.erase(std::remove_if(r.begin(), r.end(), [id](const auto& e) { return e.first == id; }), r.end());
}

std::string ZQGetCtrlHTMLName(const TObject* control) {
  if (!control) return {};
  // The list is copied under the lock and the resolvers are called outside it, so a resolver may
  // register or unregister without deadlocking.
  std::vector<std::pair<int, TZQHTMLNameResolver>> copy;
  {
    std::lock_guard<std::mutex> g(gResolverLock);
    copy = Resolvers();
  }
  std::string name;
  // The first resolver to return true wins, in registration order. The control's own HTMLName is
  // used only if none does.
  for (const auto& [id, resolve] : copy)
    if (resolve(control, name)) return name;
  if (auto* html = dynamic_cast<const IIWBaseHTMLComponent*>(control)) return html->HTMLName();
  return {};
}

// Each "<#Name#>" becomes "\"#Name\"". Name is replaced by the control's HTML name when the owner
// has an HTML component of that name. An unclosed "<#" runs to the end of the text. Example:
// "$(<#Edit1#>)" with HTML name "EDIT1" gives "$(\"#EDIT1\")".
std::string ParseScript(const TComponent* owner, std::string_view script) {
  std::string s(script);
  size_t p = s.find("<#");
  while (p != std::string::npos) {
    size_t close = s.find("#>", p + 2);
    if (close == std::string::npos) {
      close = s.size();
      s += "#>";
    }
    std::string name = s.substr(p + 2, close - p - 2);
    if (owner) {
      TComponent* c = owner->FindComponent(name);
      if (c && dynamic_cast<IIWBaseHTMLComponent*>(c)) name = ZQGetCtrlHTMLName(c);
    }
    s.replace(p, close + 2 - p, "\"#" + name + "\"");
    p = s.find("<#", p + 1);
  }
  return s;
}

bool ZQGetParentNoFormTag(const TIWBaseControl* control) {
  // The search starts at the parent, not the control itself. It returns true at the first ancestor
  // form whose layout manager is a template processor with its form tag set.
  for (const TIWBaseControl* c = control ? control->Parent() : nullptr; c; c = c->Parent()) {
    if (auto* form = dynamic_cast<const TIWAppForm*>(c)) {
      auto* tp = dynamic_cast<const TIWTemplateProcessorHTML*>(&const_cast<TIWAppForm*>(form)->LayoutMgr());
      if (tp && tp->GetFormTag()) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- per-thread state

namespace {
thread_local THTTPRequest* tWebRequest = nullptr;
thread_local THTTPReply* tWebResponse = nullptr;
// The reset hook clears the other four slots; this one changes only through its setter.
thread_local THTTPRequest* tRequestInfo = nullptr;
thread_local bool tLoadIWCLProcOnReady = false;
thread_local bool tIsMobile = false;

// Registered on first use (not during static initialisation), so every
// request scope clears these on entry and exit.
void EnsureThreadReset() {
  // call_once makes the hook register once per process, on the first setter call.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterThreadStateReset([] {
      tWebRequest = nullptr;
      tWebResponse = nullptr;
      tLoadIWCLProcOnReady = false;
      tIsMobile = false;
    });
  });
}
}  // namespace

void SetCurrentThreadWebRequest(THTTPRequest* request) {
  EnsureThreadReset();
  tWebRequest = request;
}
THTTPRequest* GetCurrentThreadWebRequest() { return tWebRequest; }
void SetCurrentThreadWebResponse(THTTPReply* reply) {
  EnsureThreadReset();
  tWebResponse = reply;
}
THTTPReply* GetCurrentThreadWebResponse() { return tWebResponse; }
void SetCurrentHTTPRequestInfo(THTTPRequest* request) {
  EnsureThreadReset();
  tRequestInfo = request;
}
THTTPRequest* CurrentHTTPRequestInfo() { return tRequestInfo; }
void SetZQLoadIWCLProcOnReady(bool flag) {
  EnsureThreadReset();
  tLoadIWCLProcOnReady = flag;
}
bool GetZQLoadIWCLProcOnReady() { return tLoadIWCLProcOnReady; }
void SetZQIsMobile(bool flag) {
  EnsureThreadReset();
  tIsMobile = flag;
}
bool GetZQIsMobile() { return tIsMobile; }

// ---------------------------------------------------------------- browsers

bool BrowserIsIE(const TBrowser& b) { return b.IsInternetExplorer(); }
bool BrowserIsSafari(const TBrowser& b) { return b.IsSafari(); }
bool BrowserIsChrome(const TBrowser& b) { return b.IsChrome(); }
bool BrowserIsFirefox(const TBrowser& b) { return b.IsFirefox(); }
// These compare only MajorVersion, after confirming Internet Explorer.
bool BrowserIsIE10(const TBrowser& b) { return b.IsInternetExplorer() && b.MajorVersion >= 10; }
bool BrowserIsLTEIE8(const TBrowser& b) { return b.IsInternetExplorer() && b.MajorVersion <= 8; }

// ---------------------------------------------------------------- versions

namespace {
bool ParseDot(std::string_view text, double& out) {
  if (text.empty()) return false;
  // The whole text must parse as a fixed decimal. Empty or partly numeric text fails.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::fixed);
  return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

double ZQParseIW12Version(std::string_view version) {
  auto invalid = [&] { return EIWZQJQuery(Format("Invalid IW12 version: \"%s\"!", version)); };
  size_t dot = version.find('.');
  if (dot == std::string_view::npos || version.substr(0, dot) != "12") throw invalid();
  std::string_view rest = version.substr(dot + 1);
  double v = 0;
  if (!ParseDot(rest, v)) {
    size_t last = rest.rfind('.');
    if (last == std::string_view::npos || !ParseDot(rest.substr(0, last), v)) throw invalid();
  }
  if (v == 2.0) v = 2.14;
  return v;
}

double IW12_Version() {
  static std::mutex lock;
  static std::optional<double> cached;
  std::lock_guard<std::mutex> g(lock);
  // Only a successful parse is cached. A throw leaves the cache empty, so the next call tries
  // again.
  if (cached) return *cached;
  if (!gServerController) throw EIWZQJQuery("GServerController not Assigned in IW12_Version!");
  cached = ZQParseIW12Version(gServerController->GetVersion());
  return *cached;
}

void ZQRegisterContentTypes(TMimeTypes& types) {
  for (const auto& [ext, type] : ZQContentTypeTable()) {
    std::string dotted = ".";
    dotted += ext;
    // A type is registered only when looking up a name with that extension gives
    // "application/octet-stream". Types the table already maps are left alone.
    if (types.TypeOf("x" + dotted) == "application/octet-stream") types.Register(dotted, type);
  }
}

}  // namespace zq
