// The server controller: the host's settings, its session list, its content
// handlers and MIME types, and HandleRequest, the one transport-neutral entry
// point that answers every request (pages, callbacks, submits, content
// handlers, static files). The embedded HTTP server only turns its wire
// requests into THTTPRequest objects and writes the THTTPReply back.
//
// HandleRequest may be called from several threads at once: the session list
// is guarded, and requests of one session are served one at a time under the
// session lock. See docs/protocol.md for the wire contract.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component.h"
#include "foundation/zq_version.h"
#include "host/sessionmemory.h"

namespace zq {

class TIWAppForm;
class TIWApplication;
class TIWSessionLockGuard;
class THTTPReply;
class THTTPRequest;

// A handler for requests under a path prefix (out-of-band requests). Execute
// writes the reply and returns true when it handled the request; false lets
// the host go on (other handlers, static files, the page). It runs with the
// request's session (from the cookie, or from the URL when sessions travel
// in URL paths; or none) as the thread's session but without the session
// lock, and the request is not attached to the session: a handler that
// touches the session takes its lock (LockSessionForRequest) and attaches
// the request under it (TIWSessionRequest), and reads a pending body before
// that, so that the lock is never held while a client sends its bytes.
class TContentBase {
 public:
  virtual ~TContentBase() = default;
  virtual bool Execute(THTTPRequest& ARequest, THTTPReply& AReply, const std::string& APathName,
                       TIWApplication* ASession) = 0;
  // Whether a file of the requested name must exist in the content folder.
  bool FileMustExist = false;
};

// Content handlers by path prefix.
class THandlers {
 public:
  // Registers a handler for the prefix (e.g. "/IWZQJQ/") and, optionally, a
  // file name under it. Returns the handler.
  TContentBase* Add(std::string_view APath, std::string_view AFileName,
                    std::unique_ptr<TContentBase> AHandler);
  // Removes (and frees) a handler; requests already running keep it alive.
  void Remove(TContentBase* AHandler);
  // The handlers whose prefix the path starts with, longest prefix first.
  std::vector<std::shared_ptr<TContentBase>> Match(std::string_view APath) const;
  size_t Count() const;

 private:
  struct Entry {
    std::string path, file;
    std::shared_ptr<TContentBase> handler;
  };
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};

// File extension (".css") to MIME type.
class TMimeTypes {
 public:
  TMimeTypes();
  void Register(std::string_view AExt, std::string_view AType);
  // The type of a file name by its extension; "application/octet-stream" when unknown.
  std::string TypeOf(std::string_view AFileName) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::string> types_;
};

// The per-request object of the stand-alone server: the controller makes one
// (with zq::Create) for every request it handles, before anything else of the
// request runs, and frees it when the request ends. Layers above the host reach
// the request through this class's class events (foundation/classevents.h).
class TIWHTTPRequestInfo : public TObject {
  ZQ_CLASS(TIWHTTPRequestInfo, TObject)
 public:
  explicit TIWHTTPRequestInfo(THTTPRequest* ARequest = nullptr) : FRequest(ARequest) {}
  THTTPRequest* GetRequest() const { return FRequest; }

 private:
  THTTPRequest* FRequest;
};

class TIWServerController : public TComponent {
  ZQ_CLASS(TIWServerController, TComponent)
 public:
  // The first controller made becomes gServerController.
  explicit TIWServerController(TComponent* AOwner = nullptr);
  ~TIWServerController() override;

  // Settings; set them before serving requests.
  std::string URLBase;           // path prefix of the application, "" or "/app"
  bool JavaScriptDebug = false;  // multi-line scripts, plain (not minified) files
  // The host interface level (GetVersion), not a release number: library
  // code reads its feature level from it ("12." + level). The release is
  // ZQ_VERSION_STRING (foundation/zq_version.h, from the VERSION file).
  std::string Version = "12.2.14";
  // The "?v=" of the files the host links (the runtime, jQuery) is a hash of
  // the file's bytes (host/contentversion.h), so that a changed file is
  // fetched anew; this, the library's version, when the file is not in
  // ContentPath.
  std::string FileVersion = ZQ_VERSION_STRING;
  std::string ContentPath = "webroot";  // web root, static files
  std::string CacheDir = "cache";
  bool SessionInURL = false;  // never used by this host: sessions travel in a cookie
  std::string ScriptName;
  std::chrono::seconds SessionTimeout{20 * 60};
  // A session that never proved a browser came back (no callback, submit or
  // the page's "alive" post with its token) ends after this idle time.
  std::chrono::seconds AnonymousSessionTimeout{2 * 60};
  // How long a request waits for its session's lock, and how many requests
  // may wait for one session at once (pages, callbacks and content handlers
  // alike): the rest are refused at once with 503 and Retry-After, so that
  // one session cannot take every worker.
  std::chrono::milliseconds SessionLockTimeout{30000};
  unsigned MaxSessionWaiters = 4;
  std::chrono::seconds BusyRetryAfter{1};
  size_t MaxRequestSize = 8 * 1024 * 1024;  // bodies of pages, callbacks and submits
  size_t MaxUploadSize = 64 * 1024 * 1024;  // bodies sent to content handlers
  size_t MaxURLLength = 8192;
  size_t MaxFields = 10000;
  size_t MaxSessions = 10000;
  // Memory the sessions may keep, in bytes: the table holds at most this
  // divided by what one session keeps (SessionMemory(), learnt from the
  // sessions made), and at most MaxSessions. When it is full the oldest
  // session that never came back goes; when none can, a new one is refused.
  size_t MaxSessionMemory = size_t{1} << 30;
  // Sessions one client address may hold; 0: no quota.
  size_t MaxSessionsPerAddress = 0;
  // The server runs behind TLS (a proxy that terminates it): the session
  // cookie is marked Secure. A request that a trusted proxy says came as
  // https (THTTPRequest::Scheme) gets it Secure without this switch.
  bool BehindTLS = false;
  // A failure of application code is always logged (host/log.h); the browser
  // gets its text only with this switch on (development), otherwise a
  // generic message.
  bool ShowErrorDetails = false;
  // The Content-Security-Policy of every page: on by default, with the
  // page's own nonce (see ContentSecurityPolicy). Turned off, pages are sent
  // without the header (their script blocks still carry the nonce).
  bool CSPEnabled = true;
  // Sources added to the policy's script-src and style-src lists, blank
  // separated (e.g. "https://cdn.example.com"), and further directives
  // appended as they are (e.g. "img-src 'self' data:").
  std::string CSPScriptSources;
  std::string CSPStyleSources;
  std::string CSPExtraDirectives;
  // The policy text for a page with that nonce.
  std::string ContentSecurityPolicy(std::string_view ANonce) const;
  std::string GetVersion() const { return Version; }
  // The look of every page (host/look.h): the viewport meta, the jQuery UI
  // theme of this name (a folder of the web root's theme folder) and the
  // library's stylesheet that dresses the host's controls in it. An
  // application that brings its own look turns DefaultLook off.
  std::string Theme = "base";
  bool DefaultLook = true;

  // The application's main form, made for every new session.
  using TMainFormFactory = std::function<TIWAppForm*(TIWApplication&)>;
  void SetMainFormFactory(TMainFormFactory f) { mainFormFactory_ = std::move(f); }

  // Hook for request bodies the host does not parse itself (e.g. uploads):
  // called before the built-in parsing; returning true skips it.
  using TContentParser = std::function<bool(THTTPRequest&)>;
  void SetContentParser(TContentParser p) { contentParser_ = std::move(p); }

  THandlers& Handlers() { return handlers_; }
  TMimeTypes& MimeTypes() { return mimeTypes_; }

  // Sessions.
  std::shared_ptr<TIWApplication> NewSession(const THTTPRequest* ARequest = nullptr);
  // The live session of that ID (its idle time not over), or none.
  std::shared_ptr<TIWApplication> FindSession(std::string_view AppID);
  size_t SessionCount() const;
  // What one session is taken to keep, and the sessions the budget holds.
  TZQSessionMemory& SessionMemory() { return sessionMemory_; }
  size_t SessionCapacity() const;
  // Ends sessions idle longer than SessionTimeout; returns how many ended.
  size_t ExpireSessions();
  void EndSession(std::string_view AppID);
  void EndAllSessions();

  // The clock used for idle times (replaceable for tests).
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  void SetClock(TClock c) { clock_ = std::move(c); }
  std::chrono::steady_clock::time_point Now() const {
    return clock_ ? clock_() : std::chrono::steady_clock::now();
  }

  // URLs: URLBase + "/" + file + "?v=" + FileVersion; the callback endpoint.
  std::string FileURL(std::string_view AFile) const;
  std::string CallbackURL() const;

  // Answers a request (see the file comment).
  void HandleRequest(THTTPRequest& ARequest, THTTPReply& AReply);

  // Takes a session's lock for a request as the host's own requests do
  // (SessionLockTimeout, MaxSessionWaiters). When refused it answers the
  // reply 503 with Retry-After ("Server busy, please retry") and returns false.
  bool LockSessionForRequest(TIWSessionLockGuard& AGuard, THTTPReply& AReply) const;
  // The 503 busy answer (text, or the callback XML error document).
  void SetBusyReply(THTTPReply& AReply, bool AXML = false) const;

 private:
  void ServePage(THTTPRequest& req, THTTPReply& reply, std::shared_ptr<TIWApplication> app,
                 bool submit);
  void ServeCallback(THTTPRequest& req, THTTPReply& reply);
  void ServeAlive(THTTPRequest& req, THTTPReply& reply);
  std::chrono::seconds IdleLimit(const TIWApplication& app) const;
  bool ServeContentHandler(THTTPRequest& req, THTTPReply& reply, const std::string& path);
  // The content handlers of a path; with sessions in URL paths also those of
  // the path after its first segment ("/<session>/..."), whose handler path
  // is then stored in handlerPath.
  std::vector<std::shared_ptr<TContentBase>> MatchHandlers(const std::string& path,
                                                           std::string* handlerPath) const;
  bool ServeStaticFile(THTTPRequest& req, THTTPReply& reply, const std::string& path);
  bool CheckToken(const THTTPRequest& req, THTTPReply& reply, TIWApplication& app);
  std::shared_ptr<TIWApplication> SessionOf(const THTTPRequest& req, bool* expired);
  bool IsPagePath(const std::string& path) const;
  void HandleRequestInner(THTTPRequest& req, THTTPReply& reply);
  using TSessionMap = std::map<std::string, std::shared_ptr<TIWApplication>, std::less<>>;
  // Takes a session out of the table (sessionsLock_ held); returns it so that
  // it is freed after the lock is released.
  std::shared_ptr<TIWApplication> Unlist(TSessionMap::iterator it);
  // Makes room for one session when the table is full (sessionsLock_ held):
  // the oldest session that never made a callback goes. False when none can.
  bool EvictAnonymous(std::vector<std::shared_ptr<TIWApplication>>& gone);
  // Secure behind TLS: BehindTLS, or a request that came as https (through
  // a trusted proxy).
  void SetSessionCookie(THTTPReply& reply, const TIWApplication& app, const THTTPRequest& req) const;

  TMainFormFactory mainFormFactory_;
  TContentParser contentParser_;
  THandlers handlers_;
  TMimeTypes mimeTypes_;
  TClock clock_;
  TZQSessionMemory sessionMemory_;
  mutable std::mutex sessionsLock_;
  TSessionMap sessions_;
  std::deque<std::weak_ptr<TIWApplication>> newSessions_;  // in order of creation
  std::map<std::string, size_t, std::less<>> perAddress_;
  std::atomic<std::chrono::steady_clock::time_point> lastSweep_{};
};

// The process's server controller (none before one is made).
extern TIWServerController* gServerController;

// The reply to a failed request: status, text/plain body with the message.
void SetErrorReply(THTTPReply& AReply, int ACode, std::string_view AMessage);

}  // namespace zq
