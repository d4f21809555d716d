/*
 * Drives a server controller in-process for tests: THostFixture builds the controller, starts the
 * library, opens a session with GET "/" and keeps its cookie, and Get, Callback and Submit build
 * requests carrying that cookie and pass them through Send to HandleRequest. Callback posts
 * form-encoded fields and reads the XML answer with ParseCallbackResponse, which walks the
 * children of <response> by string search. The destructor's order matters: session reference, all
 * sessions, library shutdown, then the controller.
 */
#include "host/testing.h"

#include <regex>

#include "foundation/exception.h"
#include "framework/startup.h"

namespace zq::hosttest {

std::vector<std::string> InlineEventHandlers(const std::string& html) {
  std::vector<std::string> found;
  // [^>]* is greedy and stops at the tag's first ">", so each tag yields at most one match,
  // reaching its last on-attribute; the attribute must follow whitespace, a quote or a slash.
  static const std::regex re("<[a-zA-Z][^>]*[\\s\"'/]on[a-zA-Z]+\\s*=", std::regex::icase);
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

std::string EncodeFields(const TFields& fields) {
  std::string r;
  for (const auto& [n, v] : fields) {
    // Pairs are joined with "&" in the given order; an empty list gives "".
    if (!r.empty()) r += "&";
    r += HTTPEncode(n) + "=" + HTTPEncode(v);
  }
  return r;
}

namespace {

// The text of an element's contents: CDATA sections joined, plain text kept.
std::string ElementText(const std::string& inner) {
  std::string r;
  size_t pos = 0;
  while (pos < inner.size()) {
    // 9 is the length of "<![CDATA[" and 3 of "]]>"; text around sections is kept, so
    // "a<![CDATA[b]]>c" gives "abc".
    size_t open = inner.find("<![CDATA[", pos);
    if (open == std::string::npos) {
      r += inner.substr(pos);
      break;
    }
    r += inner.substr(pos, open - pos);
    size_t close = inner.find("]]>", open + 9);
    if (close == std::string::npos) throw Exception("Unterminated CDATA section");
    r += inner.substr(open + 9, close - open - 9);
    pos = close + 3;
  }
  return r;
}

std::string Attr(const std::string& tag, const std::string& name) {
  // Only a double-quoted attribute after a single space is found; the +3 skips the space, "=" and
  // the quote; an absent attribute gives "".
  size_t p = tag.find(" " + name + "=\"");
  if (p == std::string::npos) return {};
  p += name.size() + 3;
  return tag.substr(p, tag.find('"', p) - p);
}

}  // namespace

TCallbackResult ParseCallbackResponse(int code, const std::string& xml) {
  TCallbackResult r;
  r.Code = code;
  r.Body = xml;
  // Without a <response> element only Code and Body are filled.
  size_t pos = xml.find("<response>");
  if (pos == std::string::npos) return r;
  pos += 10;
  while (pos < xml.size()) {
    size_t lt = xml.find('<', pos);
    if (lt == std::string::npos || xml.compare(lt, 11, "</response>") == 0) break;
    size_t gt = xml.find('>', lt);
    std::string open = xml.substr(lt, gt - lt + 1);
    // The element name runs from after "<" to the first space, slash or ">".
    std::string name = open.substr(1, open.find_first_of(" />", 1) - 1);
    // A self-closing element is recorded only when it is <expired/> or <control .../>; any other
    // is skipped.
    if (open.size() >= 2 && open[open.size() - 2] == '/') {
      if (name == "expired") r.Expired = true;
      if (name == "control") r.ControlTags.push_back(open);
      pos = gt + 1;
      continue;
    }
    // Find the closing tag, skipping CDATA sections.
    size_t p = gt + 1;
    std::string closeTag = "</" + name + ">";
    // The close tag is searched again past each CDATA section before it, so a "</name>" inside
    // CDATA does not end the element.
    for (;;) {
      size_t cd = xml.find("<![CDATA[", p);
      size_t cl = xml.find(closeTag, p);
      if (cl == std::string::npos) throw Exception("Unterminated element " + name);
      if (cd != std::string::npos && cd < cl) {
        p = xml.find("]]>", cd + 9) + 3;
        continue;
      }
      std::string inner = xml.substr(gt + 1, cl - gt - 1);
      if (name == "execute") r.Scripts.push_back(ElementText(inner));
      else if (name == "update") r.Updates.emplace_back(Attr(open, "id"), ElementText(inner));
      else if (name == "error") r.Error = ElementText(inner);
      else if (name == "control") r.ControlTags.push_back(xml.substr(lt, cl + closeTag.size() - lt));
      pos = cl + closeTag.size();
      break;
    }
  }
  return r;
}

THostFixture::THostFixture(TFormFactory factory, std::function<void(TIWServerController&)> configure)
    : controller_(Create<TIWServerController>()) {
  controller_->SetMainFormFactory(std::move(factory));
  // Started before the set-up: what it places on the controller (a lock
  // indicator, say) is made of option objects, which need the library.
  ZQLibraryStartup(*controller_);
  if (configure) configure(*controller_);
  THTTPRequest req;
  req.URL.assign(1, '/');  // the site root
  req.SetHeader("User-Agent", "Mozilla/5.0 (X11; Linux x86_64) Chrome/120.0 Safari/537.36");
  controller_->HandleRequest(req, firstPage_);
  for (const auto& c : firstPage_.Cookies())
    if (c.Name == "ZQSESSION") cookie_ = c.Value;
  session_ = controller_->FindSession(cookie_);
  if (!session_) throw Exception("The first page request made no session: " + firstPage_.Body());
}

THostFixture::~THostFixture() {
  // The sessions go while the hooks are in place; the controller outlives
  // the shutdown, which takes its handlers back.
  session_.reset();
  controller_->EndAllSessions();
  ZQLibraryShutdown();
  controller_.reset();
}

THTTPRequest THostFixture::MakeRequest(const std::string& method, const std::string& url) const {
  THTTPRequest req;
  req.Method = method;
  req.URL = url;
  req.SetHeader("Cookie", "ZQSESSION=" + cookie_);
  return req;
}

THTTPReply THostFixture::Send(THTTPRequest& request) {
  THTTPReply reply;
  controller_->HandleRequest(request, reply);
  reply.DrainStream();  // a streamed body is read here as a server would send it
  return reply;
}

THTTPReply THostFixture::Get(const std::string& url) {
  THTTPRequest req = MakeRequest("GET", url);
  return Send(req);
}

TCallbackResult THostFixture::Callback(const std::string& name, const TFields& fields, bool withToken) {
  THTTPRequest req = MakeRequest("POST", "/$/callback?callback=" + HTTPEncode(name));
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  TFields all = fields;
  // The token is appended after the caller's fields; withToken false lets a test send none or its
  // own.
  if (withToken) all.emplace_back("ZQ_TOKEN", Token());
  req.Content = EncodeFields(all);
  THTTPReply reply = Send(req);
  return ParseCallbackResponse(reply.Code(), reply.Body());
}

THTTPReply THostFixture::Submit(const std::string& submitter, const std::string& param, const TFields& fields,
                                bool withToken) {
  THTTPRequest req = MakeRequest("POST", "/");
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  TFields all = fields;
  // The submit fields follow the caller's, in the order ZQ_SUBMITTER, ZQ_SUBMITPARAM, then
  // ZQ_TOKEN.
  all.emplace_back("ZQ_SUBMITTER", submitter);
  all.emplace_back("ZQ_SUBMITPARAM", param);
  if (withToken) all.emplace_back("ZQ_TOKEN", Token());
  req.Content = EncodeFields(all);
  return Send(req);
}

}  // namespace zq::hosttest
