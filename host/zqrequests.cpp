// Request fields, full URLs, relative paths and the script name (host/zqhelpers.h).
#include "host/zqhelpers.h"

#include <mutex>
#include <string>

#include "foundation/asciicase.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/http.h"

namespace zq {

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Every "//" replaced by "/" until none is left (runs of slashes become one).
std::string CollapseSlashes(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (!(c == '/' && !r.empty() && r.back() == '/')) r.push_back(c);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- requests, URLs

bool ZQRunsAsLibraryModule = false;

namespace {
const THTTPFields& RequestFields(const THTTPRequest& r) { return r.Params(); }
}  // namespace

void ZQGetRequestList(const THTTPRequest& request, TStringList& into, bool caseSensitive) {
  into.Clear();
  into.SetCaseSensitive(caseSensitive);
  for (const auto& [name, value] : RequestFields(request).Items()) into.Add(name + "=" + value);
}

std::string ZQGetRequestField(const THTTPRequest& request, std::string_view name, bool caseSensitive) {
  for (const auto& [n, v] : RequestFields(request).Items())
    if (caseSensitive ? n == name : SameTextAscii(n, name)) return v;
  return {};
}

void ZQSetRequestField(THTTPRequest& request, std::string_view name, const std::string& value, bool caseSensitive) {
  // A non-POST request's fields are its query fields, which the request
  // exposes read-only; the request object itself is not const.
  THTTPFields& fields = request.Method == "POST" ? request.ContentFields()
                                                 : const_cast<THTTPFields&>(request.QueryFields());
  THTTPFields copy(fields.CaseSensitive());
  bool done = false;
  for (const auto& [n, v] : fields.Items()) {
    bool match = !done && (caseSensitive ? n == name : SameTextAscii(n, name));
    copy.Add(n, match ? value : v);
    done = done || match;
  }
  if (!done) copy.Add(std::string(name), value);
  fields = copy;
}

std::string ZQGetRequestFullUrl(std::string_view url, std::string_view host, std::string_view scriptName, int port,
                                int defaultPort, std::string_view path) {
  std::string prefix = "http://";
  size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) prefix = std::string(url.substr(0, scheme + 3));
  if (port == 0) port = defaultPort;
  std::string h(host);
  // The port's colon: after the closing bracket of an IPv6 literal.
  size_t from = 0;
  if (!h.empty() && h[0] == '[') {
    size_t close = h.find(']');
    from = close == std::string::npos ? h.size() : close + 1;
  }
  size_t colon = h.find(':', from);
  if (colon == std::string::npos) {
    h += ':';
    h += std::to_string(port);
  } else {
    size_t end = colon + 1;
    while (end < h.size() && std::isdigit(static_cast<unsigned char>(h[end]))) ++end;
    h.replace(colon + 1, end - colon - 1, std::to_string(port));
  }
  std::string result = prefix + h;
  if (ZQRunsAsLibraryModule) result += scriptName;
  result = IncludeURLPathDelimiter(result);
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);  // no "//" after the delimiter
  return result + std::string(path);
}

std::string ZQGetRequestFullUrl(const THTTPRequest* request, std::string_view path, int port) {
  if (!request) return {};
  // The scheme the client used (https at a proxy that terminates TLS) unless
  // the request line carries one.
  const bool absolute = request->URL.find("://") != std::string::npos;
  return ZQGetRequestFullUrl(absolute ? request->URL : request->Scheme + "://", request->Host,
                             request->ScriptName, port, request->ServerPort, path);
}

bool ZQIsHttpLink(std::string_view text) {
  std::string l = LowerAscii(text.substr(0, 8));
  return StartsWith(l, "http://") || StartsWith(l, "https://");
}

std::string ZQCheckRelativePath(std::string_view path) {
  if (ZQIsHttpLink(path)) return std::string(path);
  std::string r(path);
  if (TIWApplication* app = gGetWebApplicationThreadVar()) r = app->URLBase() + "/" + r;
  return CollapseSlashes(r);
}

std::string ZQRemoveSlash(std::string_view path) {
  if (!path.empty() && path[0] == '/') path.remove_prefix(1);
  return std::string(path);
}

bool IsRelativePath(std::string_view path) { return path.size() >= 2 && path[0] != '\\' && path[1] != ':'; }

namespace {
std::mutex gScriptNameLock;
std::string gScriptName;
}  // namespace

std::string ZQGetScriptName() {
  try {
    TIWApplication* app = gGetWebApplicationThreadVar();
    if (app && app->Request()) {
      std::lock_guard<std::mutex> g(gScriptNameLock);
      gScriptName = app->Request()->ScriptName;
      return gScriptName;
    }
  } catch (...) {
    // a session being torn down: keep the last known name
  }
  std::lock_guard<std::mutex> g(gScriptNameLock);
  return gScriptName;
}

}  // namespace zq
