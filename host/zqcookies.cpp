// Cookies of the current request and reply (host/zqhelpers.h).
#include "host/zqhelpers.h"

#include <chrono>
#include <optional>
#include <string>

#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/http.h"

namespace zq {

// ---------------------------------------------------------------- cookies

std::string ZQGetCookieBasePath(const THTTPReply*) { return "/"; }

// A null request yields an empty string. The name is encoded before the lookup and the value
// decoded after it, which matches how ZQSetCookieValues writes them.
std::string ZQGetCookieValue(std::string_view name, const THTTPRequest* request) {
  if (!request) return {};
  return HTTPDecode(request->GetCookie(HTTPEncode(name)));
}

// The request is looked up in order: the given session, then the thread's session, then the
// thread's current web request.
std::string ZQGetCookieValue(std::string_view name, TIWApplication* session) {
  if (!session) session = gGetWebApplicationThreadVar();
  const THTTPRequest* request = session ? session->Request() : nullptr;
  if (!request) request = GetCurrentThreadWebRequest();
  return ZQGetCookieValue(name, request);
}

// A null reply means nothing is written.
void ZQSetCookieValues(const TStringList& values, THTTPReply* reply, TDateTime expiry, std::string_view path) {
  if (!reply) return;
  std::optional<std::chrono::system_clock::time_point> expires;
  // An expiry of 0 leaves expires empty. Otherwise the local time is converted to UTC and then to
  // milliseconds since the Unix epoch.
  if (expiry.Value != 0)
    expires = std::chrono::system_clock::time_point(std::chrono::milliseconds(DateTimeToUnixMs(LocalToUTC(expiry))));
  // An empty path defaults to the root "/".
  std::string p = path.empty() ? std::string("/") : std::string(path);
  // Each name=value entry of the list is appended as its own cookie. Repeated names are appended
  // again, not merged.
  for (int i = 0; i < values.Count(); ++i) {
    // Names and values travel URL-encoded, the form ZQGetCookieValue reads.
    reply->Cookies().emplace_back(HTTPEncode(values.Names(i)), HTTPEncode(values.ValueFromIndex(i)), p, expires);
  }
}

void ZQSetCookieValues(const TStringList& values, TIWApplication* session, TDateTime expiry, std::string_view path) {
  if (!session) session = gGetWebApplicationThreadVar();
  // The reply is resolved the same way as the request in ZQGetCookieValue: the given session, then
  // the thread's session, then the thread's current web response.
  THTTPReply* reply = session ? session->Response() : nullptr;
  if (!reply) reply = GetCurrentThreadWebResponse();
  ZQSetCookieValues(values, reply, expiry, path);
}

void ZQSetCookieValue(std::string_view name, std::string_view value, THTTPReply* reply, TDateTime expiry,
                      std::string_view path) {
  // A one-entry list, so single cookies take the same encoding and expiry path as lists.
  TStringList l;
  l.AddPair(std::string(name), std::string(value));
  ZQSetCookieValues(l, reply, expiry, path);
}

void ZQSetCookieValue(std::string_view name, std::string_view value, TIWApplication* session, TDateTime expiry,
                      std::string_view path) {
  TStringList l;
  l.AddPair(std::string(name), std::string(value));
  ZQSetCookieValues(l, session, expiry, path);
}

}  // namespace zq
