#include "host/servercontroller.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "foundation/asciicase.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "host/application.h"
#include "host/contentversion.h"
#include "host/context.h"
#include "host/controls.h"
#include "host/http.h"
#include "host/log.h"
#include "host/security.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWHTTPRequestInfo) {}
ZQ_IMPLEMENT_CLASS(TIWServerController) {}

TIWServerController* gServerController = nullptr;

namespace {

const char kSessionCookie[] = "ZQSESSION";
const char kTokenField[] = "ZQ_TOKEN";
const char kTokenHeader[] = "X-ZQ-Token";
const char kCallbackPath[] = "/$/callback";
const char kAlivePath[] = "/$/alive";

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::shared_ptr<TIWApplication> MakeSession(TIWServerController* sc, std::string id,
                                            std::string token) {
  return std::shared_ptr<TIWApplication>(
      Create<TIWApplication>(sc, std::move(id), std::move(token)),
      [](TIWApplication* a) { Free(a); });
}

}  // namespace

bool TIWServerController::LockSessionForRequest(TIWSessionLockGuard& AGuard,
                                                THTTPReply& AReply) const {
  if (AGuard.Acquire(SessionLockTimeout, MaxSessionWaiters) == TSessionLock::TWait::Acquired)
    return true;
  SetBusyReply(AReply);
  return false;
}

void TIWServerController::SetBusyReply(THTTPReply& AReply, bool AXML) const {
  const char* message = "Server busy, please retry";
  if (AXML) {
    AReply.ResetReplyType();
    AReply.SetCode(503);
    AReply.SetContentType("text/xml; charset=utf-8");
    AReply.SetHeader("Cache-Control", "no-store");
    AReply.SetBody(TIWCallBackResponse::RenderError(message));
  } else {
    SetErrorReply(AReply, 503, message);
  }
  AReply.SetHeader("Retry-After", std::to_string(std::max<long long>(1, BusyRetryAfter.count())));
}

void SetErrorReply(THTTPReply& AReply, int ACode, std::string_view AMessage) {
  AReply.ResetReplyType();
  AReply.SetCode(ACode);
  AReply.SetContentType("text/plain; charset=utf-8");
  AReply.SetHeader("Cache-Control", "no-store");
  AReply.WriteString(AMessage);
}

// ---------------------------------------------------------------- THandlers

TContentBase* THandlers::Add(std::string_view APath, std::string_view AFileName,
                             std::unique_ptr<TContentBase> AHandler) {
  std::lock_guard<std::mutex> g(lock_);
  std::shared_ptr<TContentBase> h(std::move(AHandler));
  entries_.push_back({std::string(APath), std::string(AFileName), h});
  return h.get();
}

void THandlers::Remove(TContentBase* AHandler) {
  std::shared_ptr<TContentBase> keep;  // freed after the lock is released
  std::lock_guard<std::mutex> g(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it)
    if (it->handler.get() == AHandler) {
      keep = it->handler;
      entries_.erase(it);
      break;
    }
}

std::vector<std::shared_ptr<TContentBase>> THandlers::Match(std::string_view APath) const {
  std::vector<std::pair<size_t, std::shared_ptr<TContentBase>>> found;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& e : entries_) {
      // A file entry matches the path and file exactly; a folder entry, every
      // path under it.
      const size_t full = e.path.size() + e.file.size();
      const bool hit =
          StartsWith(APath, e.path) &&
          (e.file.empty() || (APath.size() == full && APath.substr(e.path.size()) == e.file));
      if (hit) found.emplace_back(full, e.handler);
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::shared_ptr<TContentBase>> r;
  for (auto& f : found) r.push_back(std::move(f.second));
  return r;
}

size_t THandlers::Count() const {
  std::lock_guard<std::mutex> g(lock_);
  return entries_.size();
}

// ---------------------------------------------------------------- TMimeTypes

TMimeTypes::TMimeTypes() {
  const std::pair<const char*, const char*> defaults[] = {
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "text/xml; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".eot", "application/vnd.ms-fontobject"},
      {".swf", "application/x-shockwave-flash"},
      {".pdf", "application/pdf"},
  };
  for (const auto& d : defaults) types_[d.first] = d.second;
}

void TMimeTypes::Register(std::string_view AExt, std::string_view AType) {
  std::string ext = LowerAscii(AExt);
  if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
  std::lock_guard<std::mutex> g(lock_);
  types_[ext] = StripCRLF(AType);
}

std::string TMimeTypes::TypeOf(std::string_view AFileName) const {
  size_t dot = AFileName.rfind('.');
  size_t slash = AFileName.find_last_of("/\\");
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = types_.find(LowerAscii(AFileName.substr(dot)));
    if (it != types_.end()) return it->second;
  }
  return "application/octet-stream";
}

// ---------------------------------------------------------------- controller

TIWServerController::TIWServerController(TComponent* AOwner) : TComponent(AOwner) {
  if (!gServerController) gServerController = this;
}

TIWServerController::~TIWServerController() {
  EndAllSessions();
  if (gServerController == this) gServerController = nullptr;
}

std::string TIWServerController::FileURL(std::string_view AFile) const {
  std::string base = URLBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + ScriptName + "/" + std::string(AFile) + "?v=" +
         ZQContentVersion(ContentPath, AFile, FileVersion);
}

std::string TIWServerController::CallbackURL() const {
  std::string base = URLBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + ScriptName + kCallbackPath;
}

std::shared_ptr<TIWApplication> TIWServerController::Unlist(TSessionMap::iterator it) {
  std::shared_ptr<TIWApplication> app = std::move(it->second);
  sessions_.erase(it);
  auto a = perAddress_.find(app->RemoteAddress());
  if (a != perAddress_.end() && --a->second == 0) perAddress_.erase(a);
  return app;
}

bool TIWServerController::EvictAnonymous(std::vector<std::shared_ptr<TIWApplication>>& gone) {
  while (!newSessions_.empty()) {
    std::shared_ptr<TIWApplication> app = newSessions_.front().lock();
    newSessions_.pop_front();
    if (!app || app->Engaged()) continue;
    auto it = sessions_.find(app->AppID());
    if (it == sessions_.end() || it->second != app) continue;
    gone.push_back(Unlist(it));
    return true;
  }
  return false;
}

std::shared_ptr<TIWApplication> TIWServerController::NewSession(const THTTPRequest* ARequest) {
  const std::string address = ARequest ? ARequest->RemoteAddr : std::string();
  std::vector<std::shared_ptr<TIWApplication>> gone;  // freed after the lock is released
  {
    std::lock_guard<std::mutex> g(sessionsLock_);
    if (MaxSessionsPerAddress && !address.empty()) {
      auto a = perAddress_.find(address);
      if (a != perAddress_.end() && a->second >= MaxSessionsPerAddress) return nullptr;
    }
    if (sessions_.size() >= SessionCapacity() && !EvictAnonymous(gone)) return nullptr;
  }
  gone.clear();
  auto app = MakeSession(this, SecureRandomHex(16), SecureRandomHex(16));
  app->Touch(Now());
  app->SetRemoteAddress(address);
  if (ARequest) app->SetBrowser(TBrowser::FromUserAgent(ARequest->UserAgent()));
  if (mainFormFactory_) {
    TIWThreadSessionSwitch sw(app.get());
    TIWAppForm* form = mainFormFactory_(*app);
    if (form && !app->GetActiveForm()) app->SetActiveForm(form);
  }
  std::lock_guard<std::mutex> g(sessionsLock_);
  // The table may have filled while the form was made.
  const size_t capacity = SessionCapacity();
  while (sessions_.size() >= capacity && EvictAnonymous(gone)) {
  }
  if (sessions_.size() >= capacity) return nullptr;
  sessions_[app->AppID()] = app;
  ++perAddress_[address];
  newSessions_.push_back(app);
  // Entries of sessions that ended or made a callback are dropped now and
  // then, so that the queue stays as long as the table at most.
  if (newSessions_.size() > 2 * sessions_.size() + 16) {
    std::deque<std::weak_ptr<TIWApplication>> keep;
    for (auto& w : newSessions_)
      if (auto a = w.lock(); a && !a->Engaged()) keep.push_back(w);
    newSessions_.swap(keep);
  }
  return app;
}

std::shared_ptr<TIWApplication> TIWServerController::FindSession(std::string_view AppID) {
  std::shared_ptr<TIWApplication> gone;  // freed after the list lock is released
  std::lock_guard<std::mutex> g(sessionsLock_);
  auto it = sessions_.find(AppID);
  if (it == sessions_.end()) return nullptr;
  if (Now() - it->second->LastAccess() > IdleLimit(*it->second)) {
    gone = Unlist(it);
    return nullptr;
  }
  return it->second;
}

size_t TIWServerController::SessionCapacity() const {
  return std::min(MaxSessions, sessionMemory_.SessionsWithin(MaxSessionMemory));
}

std::chrono::seconds TIWServerController::IdleLimit(const TIWApplication& app) const {
  return app.Engaged() ? SessionTimeout : std::min(SessionTimeout, AnonymousSessionTimeout);
}

size_t TIWServerController::SessionCount() const {
  std::lock_guard<std::mutex> g(sessionsLock_);
  return sessions_.size();
}

size_t TIWServerController::ExpireSessions() {
  std::vector<std::shared_ptr<TIWApplication>> gone;
  {
    std::lock_guard<std::mutex> g(sessionsLock_);
    auto now = Now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (now - it->second->LastAccess() > IdleLimit(*it->second)) {
        gone.push_back(Unlist(it++));
      } else {
        ++it;
      }
    }
  }
  return gone.size();  // the sessions end here, outside the lock (or with their last request)
}

void TIWServerController::EndSession(std::string_view AppID) {
  std::shared_ptr<TIWApplication> gone;
  std::lock_guard<std::mutex> g(sessionsLock_);
  auto it = sessions_.find(AppID);
  if (it != sessions_.end()) gone = Unlist(it);
}

void TIWServerController::EndAllSessions() {
  TSessionMap gone;
  std::lock_guard<std::mutex> g(sessionsLock_);
  gone.swap(sessions_);
  perAddress_.clear();
  newSessions_.clear();
}

std::shared_ptr<TIWApplication> TIWServerController::SessionOf(const THTTPRequest& req,
                                                               bool* expired) {
  const std::string* id = req.CookieFields().Find(kSessionCookie);
  *expired = false;
  if (!id || id->empty()) return nullptr;
  auto app = FindSession(*id);
  if (!app) *expired = true;
  return app;
}

void TIWServerController::SetSessionCookie(THTTPReply& reply, const TIWApplication& app,
                                           const THTTPRequest& req) const {
  THTTPCookie c(kSessionCookie, app.AppID(), "/");
  c.HttpOnly = true;
  c.SameSite = "Lax";
  c.Secure = BehindTLS || req.Scheme == "https";
  for (auto& existing : reply.Cookies())
    if (existing.Name == kSessionCookie) {
      existing = c;
      return;
    }
  reply.Cookies().push_back(c);
}

bool TIWServerController::CheckToken(const THTTPRequest& req, THTTPReply& reply,
                                     TIWApplication& app) {
  const std::string* sent = req.ContentFields().Find(kTokenField);
  if (!sent || sent->empty()) sent = req.Headers().Find(kTokenHeader);
  if (sent && !sent->empty() && ConstantTimeEquals(*sent, app.Token())) {
    app.SetEngaged();
    return true;
  }
  SetErrorReply(reply, 403, "Invalid or missing session token");
  return false;
}

namespace {

// Hands every posted value to the input control it belongs to.
void DeliverInputs(TIWAppForm& form, const THTTPRequest& req) {
  // The session token is the request's, never a control's value.
  const auto& fields = req.ContentFields().Items();
  const bool anyValue = std::any_of(fields.begin(), fields.end(),
                                    [](const auto& f) { return f.first != kTokenField; });
  if (!anyValue && req.Files().empty()) return;
  std::vector<IIWInputControl*> inputs;
  // A control that is not editable (read-only, or disabled: the browser posts
  // neither) takes no posted value, whatever a client sends.
  for (TIWBaseHTML40Component* c : form.AllComponents())
    if (auto* in = dynamic_cast<IIWInputControl*>(c); in && in->GetEditable()) inputs.push_back(in);
  if (inputs.empty()) return;
  for (const auto& [name, value] : fields) {
    if (name == kTokenField) continue;
    for (IIWInputControl* in : inputs)
      if (in->IsForThisControl(name)) in->SetValueByName(name, value);
  }
  for (const auto& file : req.Files())
    for (IIWInputControl* in : inputs)
      if (in->IsForThisControl(file.FieldName)) in->SetFileValue(file);
}

// Asks every component of the form whether it takes part in the callback
// response, takes its part and resets it.
void RefreshCycle(TIWAppForm& form, TIWApplication& app) {
  const std::vector<TIWBaseHTML40Component*> components = form.AllComponents();
  // Nothing changed (the usual callback): no page context to build.
  if (std::none_of(components.begin(), components.end(),
                   [](TIWBaseHTML40Component* c) { return c->GetDoRefreshControl(); }))
    return;
  TIWPageContext40 page(&app, &form);
  TIWContainerContext cc(&form, &page);
  form.SetPageContext(&page);
  struct Reset {
    TIWAppForm& f;
    ~Reset() { f.SetPageContext(nullptr); }
  } reset{form};
  for (TIWBaseHTML40Component* c : components) {
    if (!c->GetDoRefreshControl()) continue;
    TIWCompContext* ctx = cc.AddComponent(c);
    if (auto tag = c->RenderAsyncComponent(*ctx)) {
      app.CallBackResponse().AddControlTag(std::move(tag));
    } else if (dynamic_cast<TIWBaseControl*>(c) && !dynamic_cast<IIWBaseContainer*>(c)) {
      // A plain control sends its new outer HTML.
      if (auto html = c->RenderMarkupLanguageTag(*ctx)) {
        if (!c->GetVisible())
          html->AddStringParam("style", "visibility: hidden; " + html->GetParam("style"));
        app.CallBackResponse().AddUpdate(c->HTMLName(), html->RenderToString());
      }
      c->RenderScripts(*ctx);
    }
    c->SetDoRefreshControl(false);
  }
  // Script the refreshed controls gave their contexts.
  std::string js = page.GetJavaScript();
  for (const std::string* part : std::initializer_list<const std::string*>{
           &js, &page.GetIWCLInitProc(), &page.GetInitProc(), &page.GetInitProcDoLastCode(),
           &page.GetOnReadyProc()})
    app.CallBackResponse().AddJavaScriptToExecute(*part);
}

}  // namespace

bool TIWServerController::IsPagePath(const std::string& path) const {
  return path == "/";
}

void TIWServerController::HandleRequest(THTTPRequest& req, THTTPReply& reply) {
  HandleRequestInner(req, reply);
  // Every reply: browsers take the content type as given, never guess; no
  // other site frames the pages (clickjacking) or learns their URLs from a
  // Referer.
  reply.SetHeader("X-Content-Type-Options", "nosniff");
  reply.SetHeader("X-Frame-Options", "SAMEORIGIN");
  // A page has its full policy already (it includes this directive).
  if (reply.GetHeader("Content-Security-Policy").empty())
    reply.SetHeader("Content-Security-Policy", "frame-ancestors 'self'");
  reply.SetHeader("Referrer-Policy", "same-origin");
}

void TIWServerController::HandleRequestInner(THTTPRequest& req, THTTPReply& reply) {
  TIWRequestScope outer(nullptr, &req, &reply);
  Owned<TIWHTTPRequestInfo> info(Create<TIWHTTPRequestInfo>(&req));
  try {
    if (req.URL.size() > MaxURLLength) return SetErrorReply(reply, 414, "Request URL too long");
    // The path, without the URL base.
    std::string rawPath = req.URL.substr(0, req.URL.find('?'));
    std::string base = URLBase;
    while (!base.empty() && base.back() == '/') base.pop_back();
    base += ScriptName;
    bool handlerPath = false;
    {
      std::string p = HTTPDecode(rawPath);
      if (!base.empty() && StartsWith(p, base)) p = p.substr(base.size());
      handlerPath = !MatchHandlers(p, nullptr).empty();
    }
    size_t limit = handlerPath ? MaxUploadSize : MaxRequestSize;
    if (req.Content.size() > limit) return SetErrorReply(reply, 413, "Request body too large");
    // A body the server has not read yet: content handlers read it as it
    // streams; pages and callbacks take it whole (within their limit).
    if (!handlerPath && req.BodyPending()) {
      try {
        req.ReadContent(limit);
      } catch (const EHTTPBodyError& e) {
        return SetErrorReply(reply, e.Code(),
                             e.Code() == 413 ? "Request body too large" : e.what());
      }
    }
    // A content parser may take the body (an upload): the controller's own,
    // or one registered with the host (host/http.h), whose bodies yield no
    // form fields and no files. The URL and cookies are read in any case.
    bool bodyTaken = (contentParser_ && contentParser_(req)) || ContentParserClaims(req);
    {
      std::string err;
      if (!req.Parse(MaxFields, &err, !bodyTaken)) return SetErrorReply(reply, 400, err);
    }
    std::string path = req.PathInfo();
    if (!base.empty()) {
      if (path == base)
        path = "/";
      else if (StartsWith(path, base + "/"))
        path = path.substr(base.size());
    }
    {
      auto now = Now();
      auto last = lastSweep_.load();
      if (now - last > std::chrono::seconds(30) && lastSweep_.compare_exchange_strong(last, now))
        ExpireSessions();
    }
    if (path == kCallbackPath) return ServeCallback(req, reply);
    if (path == kAlivePath) return ServeAlive(req, reply);
    const bool handlerPassed = handlerPath;  // a handler saw the path and passed it on
    if (ServeContentHandler(req, reply, path)) return;
    if ((req.Method == "GET" || req.Method == "HEAD") && ServeStaticFile(req, reply, path)) return;
    // Only the application's pages make or find a session: other paths are
    // not found, and cost nothing.
    // A path a content handler passed on is a page the application vouches
    // for (e.g. one of several page URLs).
    if (!IsPagePath(path) && !handlerPassed) return SetErrorReply(reply, 404, "Not found");
    if (req.Method != "GET" && req.Method != "POST" && req.Method != "HEAD")
      return SetErrorReply(reply, 405, "Method not allowed");
    if (req.BodyPending()) {
      // A page under a handler prefix: the handlers passed, the page takes
      // the body whole, within the page limit.
      try {
        req.ReadContent(MaxRequestSize);
      } catch (const EHTTPBodyError& e) {
        return SetErrorReply(reply, e.Code(),
                             e.Code() == 413 ? "Request body too large" : e.what());
      }
      std::string err;
      if (!req.Parse(MaxFields, &err)) return SetErrorReply(reply, 400, err);
    }
    bool expired = false;
    auto app = SessionOf(req, &expired);
    bool submit = req.Method == "POST";
    if (!app) {
      // A page request without a live session starts a new one; a submit on
      // an expired session gets a fresh page and changes nothing. What the
      // new session keeps is measured for the session budget.
      TZQSessionMemory::TProbe probe(sessionMemory_);
      app = NewSession(&req);
      if (!app) return SetErrorReply(reply, 503, "Too many sessions");
      ServePage(req, reply, app, false);
      probe.Done(reply.Body().capacity());
      return;
    }
    ServePage(req, reply, app, submit);
  } catch (...) {
    // Anything else failed (the main form of a new session, a parser):
    // logged, and the browser learns no more than the switch allows.
    ZQLogCurrentException(nullptr, &req, "request");
    SetErrorReply(reply, 500, ZQExceptionReplyText(ShowErrorDetails));
  }
}

void TIWServerController::ServePage(THTTPRequest& req, THTTPReply& reply,
                                    std::shared_ptr<TIWApplication> app, bool submit) {
  TIWSessionLockGuard lock(*app);
  if (!LockSessionForRequest(lock, reply)) return;
  TIWRequestScope scope(app.get(), &req, &reply);
  app->SetIsCallBack(false);
  TIWAppForm* form = app->GetActiveForm();
  if (submit) {
    // A wrong token changes nothing, not even the idle time.
    if (!CheckToken(req, reply, *app)) return;
    if (form) {
      try {
        DeliverInputs(*form, req);
        std::string submitter = req.ContentFields().Get("ZQ_SUBMITTER");
        if (auto* c = form->FindByHTMLName(submitter))
          if (auto* s = dynamic_cast<IIWSubmitControl*>(c))
            s->Submit(req.ContentFields().Get("ZQ_SUBMITPARAM"));
      } catch (...) {
        // The submit failed: the page is shown again, with a notice, and
        // stays usable.
        ZQLogCurrentException(app.get(), &req, "submit");
        if (!ZQIsSilentAbort()) app->ShowMessage(ZQExceptionReplyText(ShowErrorDetails));
      }
    }
    form = app->GetActiveForm();
  }
  app->Touch(Now());
  SetSessionCookie(reply, *app, req);
  reply.SetHeader("Cache-Control", "no-store");
  if (!form) return SetErrorReply(reply, 500, "The application has no form to show");
  std::string html;
  try {
    html = form->RenderPage();
  } catch (...) {
    ZQLogCurrentException(app.get(), &req, "render");
    SetErrorReply(reply, 500, ZQExceptionReplyText(ShowErrorDetails));
    return;
  }
  reply.SetCode(200);
  reply.SetContentType("text/html; charset=utf-8");
  if (CSPEnabled) reply.SetHeader("Content-Security-Policy", ContentSecurityPolicy(app->ScriptNonce()));
  if (req.Method != "HEAD") reply.SetBody(std::move(html));
}

std::string TIWServerController::ContentSecurityPolicy(std::string_view ANonce) const {
  // Scripts: only those carrying the page's nonce, and those they load
  // ('strict-dynamic'); no inline handlers, no eval. Styles: see
  // docs/security.md (the controls place themselves with style attributes,
  // the plug-ins write style attributes and elements).
  // A setting cannot end the header or a directive early.
  auto clean = [](std::string s) {
    for (char& c : s)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return s;
  };
  auto extra = [&](const std::string& s) {
    std::string t = clean(s);
    for (char& c : t)
      if (c == ';' || c == ',') c = ' ';
    return t.empty() ? std::string() : " " + t;
  };
  std::string p = "script-src 'nonce-" + std::string(ANonce) + "' 'strict-dynamic'" + extra(CSPScriptSources) +
                  "; object-src 'none'; base-uri 'self'; frame-ancestors 'self'; style-src 'self' 'unsafe-inline'" +
                  extra(CSPStyleSources);
  if (!CSPExtraDirectives.empty()) p += "; " + clean(CSPExtraDirectives);
  return p;
}

void TIWServerController::ServeCallback(THTTPRequest& req, THTTPReply& reply) {
  auto xmlError = [&](int code, const std::string& message) {
    reply.ResetReplyType();
    reply.SetCode(code);
    reply.SetContentType("text/xml; charset=utf-8");
    reply.SetHeader("Cache-Control", "no-store");
    reply.SetBody(TIWCallBackResponse::RenderError(message));
  };
  if (req.Method != "POST") return SetErrorReply(reply, 405, "Callbacks are posted");
  bool expired = false;
  auto app = SessionOf(req, &expired);
  if (!app) {
    reply.SetCode(410);
    reply.SetContentType("text/xml; charset=utf-8");
    reply.SetHeader("Cache-Control", "no-store");
    reply.SetBody(TIWCallBackResponse::RenderExpired());
    return;
  }
  TIWSessionLockGuard lock(*app);
  if (lock.Acquire(SessionLockTimeout, MaxSessionWaiters) != TSessionLock::TWait::Acquired)
    return SetBusyReply(reply, true);
  TIWRequestScope scope(app.get(), &req, &reply);
  if (!CheckToken(req, reply, *app)) return;  // changes nothing, not even the idle time
  app->Touch(Now());
  TIWAppForm* form = app->GetActiveForm();
  if (!form) return xmlError(500, "The application has no active form");
  const std::string* named = req.QueryFields().Find("callback");
  const std::string_view name = named ? std::string_view(*named) : std::string_view();
  TIWCallback* cb = app->CallBacks().Find(app->CallBacks().QualifiedName(name));
  if (!cb) return xmlError(404, "Unknown callback \"" + std::string(name) + "\"");
  app->SetIsCallBack(true);
  app->SetCallBackProcessing(true);
  app->CallBackResponse().Clear();
  TIWHandlerScripts handlers;  // the handlers of what the callback renders
  try {
    DeliverInputs(*form, req);
    TStringList params;
    for (const auto& [n, v] : req.QueryFields().Items())
      if (n != "callback") params.Add(n + "=" + v);
    for (const auto& [n, v] : req.ContentFields().Items())
      if (n != kTokenField) params.Add(n + "=" + v);
    TIWCallbackHandler handler = cb->Handler();  // a handler may re-register itself
    if (handler) handler(params);
    TIWAppForm* now = app->GetActiveForm();
    if (now == form) {
      RefreshCycle(*form, *app);
    } else {
      // Another form is shown: the page is loaded again.
      app->CallBackResponse().AddJavaScriptToExecute("window.location.reload();");
    }
    app->CallBackResponse().AddJavaScriptToExecute(app->TakeMessageScript());
    app->CallBackResponse().AddJavaScriptToExecute(ZQHandlerTableScript(handlers.Take()));
  } catch (...) {
    ZQLogCurrentException(app.get(), &req, "callback");
    return xmlError(500, ZQExceptionReplyText(ShowErrorDetails));
  }
  reply.SetCode(200);
  reply.SetContentType("text/xml; charset=utf-8");
  reply.SetHeader("Cache-Control", "no-store");
  reply.SetBody(app->CallBackResponse().Render());
}

std::vector<std::shared_ptr<TContentBase>> TIWServerController::MatchHandlers(
    const std::string& path, std::string* handlerPath) const {
  auto handlers = handlers_.Match(path);
  if (!handlers.empty() || !SessionInURL) return handlers;
  // With sessions in URL paths, "/<session>/<handler path>".
  const size_t slash = path.find('/', 1);
  if (path.empty() || path[0] != '/' || slash == std::string::npos || slash == 1) return handlers;
  handlers = handlers_.Match(std::string_view(path).substr(slash));
  if (!handlers.empty() && handlerPath) *handlerPath = path.substr(slash);
  return handlers;
}

// The page's "alive" post (sent once the page has loaded): with the
// session's token it shows a browser came back for the session, which then
// keeps the full idle time. It touches no per-request state of the session.
void TIWServerController::ServeAlive(THTTPRequest& req, THTTPReply& reply) {
  if (req.Method != "POST") return SetErrorReply(reply, 405, "Method not allowed");
  bool expired = false;
  auto app = SessionOf(req, &expired);
  if (!app) return SetErrorReply(reply, 410, "Session expired");
  if (!CheckToken(req, reply, *app)) return;
  app->Touch(Now());
  reply.SetCode(204);
  reply.SetHeader("Cache-Control", "no-store");
}

bool TIWServerController::ServeContentHandler(THTTPRequest& req, THTTPReply& reply,
                                              const std::string& path) {
  bool expired = false;
  auto app = SessionOf(req, &expired);
  std::string matchPath = path;
  auto handlers = MatchHandlers(path, &matchPath);
  if (handlers.empty()) return false;
  if (matchPath != path) {
    // "/<session>/<handler path>": the session named in the URL, when the
    // request has no cookie of its own. A cookie of another session, or a
    // session that is gone, is not found.
    const std::string_view named =
        std::string_view(path).substr(1, path.size() - matchPath.size() - 1);
    if (app ? app->AppID() != named : !(app = FindSession(named))) {
      SetErrorReply(reply, 404, "Not found");
      return true;
    }
  }
  // The thread's session only: the request is attached to the session by a
  // handler that takes its lock, never before (a request waiting for the
  // lock must not change what the request holding it sees).
  TIWThreadSessionSwitch sessionSwitch(app.get());
  if (app) app->Touch(Now());
  for (auto& h : handlers) {
    if (h->FileMustExist) {
      std::filesystem::path f = std::filesystem::path(ContentPath) / matchPath.substr(1);
      std::error_code ec;
      if (matchPath.find("..") != std::string::npos || !std::filesystem::is_regular_file(f, ec))
        continue;
    }
    try {
      if (h->Execute(req, reply, path, app.get())) return true;
    } catch (...) {
      ZQLogCurrentException(app.get(), &req, "handler");
      SetErrorReply(reply, 500, ZQExceptionReplyText(ShowErrorDetails));
      return true;
    }
  }
  return false;
}

}  // namespace zq
