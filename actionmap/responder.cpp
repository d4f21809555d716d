#include "actionmap/responder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "actionmap/map.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/stringlist.h"
#include "foundation/superobject.h"
#include "host/application.h"
#include "host/http.h"
#include "host/log.h"
#include "host/zqhelpers.h"

namespace zq {

std::size_t ZQMapMaxStatusText = 200;

namespace {

constexpr std::string_view kPrefix = "/IWZQJQ/";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// ---------------------------------------------------------------- locks

// A refusal because too many requests wait for the owner's lock, or the wait
// ran out: answered 503 with Retry-After.
class EServerBusy : public EIWZQJQuery {
 public:
  EServerBusy() : EIWZQJQuery("Server Busy!") {}
};

[[noreturn]] void ServerBusy() {
  throw EServerBusy();
}

// The lock of the entry's owner (a session, or the application for entries
// that belong to no session), held for the handler, released on every exit.
class HeldLock {
 public:
  ~HeldLock() {
    if (lock_) lock_->unlock();
  }
  // At most ZQMapSessionLockTimeout, and never more than
  // ZQMapMaxSessionWaiters requests waiting for one owner.
  void Lock(TSessionLock& lock) {
    const unsigned cap = static_cast<unsigned>(std::max(ZQMapMaxSessionWaiters, 0));
    if (lock.try_lock_for(ZQMapSessionLockTimeout, cap) != TSessionLock::TWait::Acquired)
      ServerBusy();
    lock_ = &lock;
  }

 private:
  TSessionLock* lock_ = nullptr;
};

// A request body kept in an unnamed temporary file: the body is read from the
// client before any lock is taken, and the handler reads it from here.
class SpooledBody : public THTTPBodySource {
 public:
  explicit SpooledBody(THTTPBodySource& from) : file_(std::tmpfile()) {
    if (!file_) throw EHTTPBodyError(500, "The request body could not be stored");
    SetLimit(from.Limit());
    char buf[16384];
    while (size_t n = from.Read(buf, sizeof buf)) {
      if (std::fwrite(buf, 1, n, file_) != n) {
        std::fclose(file_);
        throw EHTTPBodyError(500, "The request body could not be stored");
      }
      size_ += n;
    }
    std::rewind(file_);
  }
  ~SpooledBody() override { std::fclose(file_); }
  std::optional<uint64_t> Length() const override { return size_; }

 protected:
  size_t ReadSome(char* buffer, size_t size) override { return std::fread(buffer, 1, size, file_); }

 private:
  std::FILE* file_;
  uint64_t size_ = 0;
};

[[noreturn]] void NoLongerExistant(const std::string& action) {
  throw EIWZQJQueryMap(
      Format("Browser is requesting the action \"%s\" for a control no longer existant!", action));
}

[[noreturn]] void SessionNotFound(const std::string& appID) {
  throw EIWZQJQuery(Format("Session \"%s\" not found - Timeout!", ZQSessionLabel(appID)));
}

// A failure body says what it is: JSON as application/json, a message as
// plain text (Internet Explorer gets text/html, escaped for it).
void WriteFailureBody(THTTPReply& reply, std::string body, bool isIE, bool isJSON) {
  if (isIE) body = isJSON ? ZQJSONForHTML(body) : HTMLEscape(body);
  reply.SetContentType(isIE     ? "text/html"
                       : isJSON ? "application/json"
                                : "text/plain; charset=utf-8");
  reply.SetBody(std::move(body));
}

// {"success":false,"error":"message"}: strict JSON, names quoted.
std::string FailureJSON(const Exception& e) {
  ISuperObject o = SO();
  o->PutB("success", false);
  o->PutS("error", e.what());
  return o->AsJSon(false, true, true);
}

void WriteFailure(const Exception& e, TIWZQJQMapResponseType type, bool isIE, THTTPReply& reply) {
  switch (type) {
    case mrtError:
      reply.ResetReplyType();
      if (dynamic_cast<const EAbort*>(&e)) {
        ISuperObject o = SO();
        o->PutB("success", true);
        WriteFailureBody(reply, o->AsJSon(false, true, true), isIE, true);
      } else {
        reply.SetCode(500, ZQMapStatusText(500, e.what()));
      }
      break;
    case mrtJSon:
      WriteFailureBody(reply, FailureJSON(e), isIE, true);
      break;
    case mrtText:
      // what a failed handler had set for its content goes (a download's
      // file name, type and stream); cookies stay
      reply.ResetReplyType();
      WriteFailureBody(reply, e.what(), isIE, false);
      break;
    case mrtCustom:
      // The handler answers its own failures; a request refused before it
      // ran (another session, no session) gets the failure status and a
      // JSON body, never an empty 200.
      if (reply.Body().empty()) {
        reply.SetCode(500, ZQMapStatusText(500, e.what()));
        WriteFailureBody(reply, FailureJSON(e), isIE, true);
      }
      break;
  }
}

void ReportFailure(const Exception& e, const TIWZQJQMapEventItem* item, bool isIE,
                   THTTPReply& reply) {
  const TIWZQJQMapResponseType type = item ? item->GetResType() : mrtError;
  if (!dynamic_cast<const EServerBusy*>(&e)) return WriteFailure(e, type, isIE, reply);
  // The handler never ran: a busy answer the client may retry, with the body
  // its entry's type gives a failure (a custom entry, which answers for
  // itself, gets the JSON one).
  reply.ResetReplyType();
  if (type != mrtError) WriteFailure(e, type == mrtCustom ? mrtJSon : type, isIE, reply);
  reply.SetCode(503, ZQMapStatusText(503, e.what()));
  reply.SetHeader("Retry-After", "1");
}

}  // namespace

// "<", ">" and "&" of JSON text as \u escapes: the text stays the same JSON
// and cannot open markup when a browser reads it as HTML. (Outside strings
// JSON text holds none of these characters.)
std::string ZQJSONForHTML(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else
      out.push_back(c);
  }
  return out;
}

TZQMapRequestPath ZQSplitMapRequestPath(std::string_view APath, std::string_view AURLBase,
                                        bool ASessionInURL, std::string_view AAppID) {
  TZQMapRequestPath r;
  std::string_view path = APath;
  std::string_view base = AURLBase;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  if (!base.empty() && StartsWith(path, base)) path.remove_prefix(base.size());
  if (ASessionInURL) {
    if (!AAppID.empty() && path.size() > AAppID.size() && path[0] == '/' &&
        path.compare(1, AAppID.size(), AAppID) == 0) {
      path.remove_prefix(AAppID.size() + 1);
      r.CarriesSession = true;
    }
  } else {
    r.CarriesSession = true;
  }
  const std::size_t idLen = static_cast<std::size_t>(ZQGUIDHTMLMapIDLen());
  if (!StartsWith(path, kPrefix)) return r;
  path.remove_prefix(kPrefix.size());
  if (!StartsWith(path, "ID") || path.size() < 2 + idLen) return r;
  std::string_view id = path.substr(2, idLen);
  path.remove_prefix(2 + idLen);
  if (!StartsWith(path, "Action")) return r;
  path.remove_prefix(6);
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  r.Matches = true;
  r.ID = std::string(id);
  r.Action = std::string(path);
  return r;
}

std::string ZQMapStatusText(int ACode, std::string_view AMessage) {
  std::string text = std::to_string(ACode) + ": ";
  std::size_t limit = text.size() + ZQMapMaxStatusText;
  for (unsigned char c : AMessage) {
    if (c < 0x20 || c == 0x7F) continue;
    text.push_back(static_cast<char>(c));
  }
  if (text.size() > limit) {
    std::size_t cut = limit;
    // Back to the start of a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

bool TIWZQJQResponder::Execute(THTTPRequest& ARequest, THTTPReply& AReply,
                               const std::string& APathName, TIWApplication* ASession) {
  (void)APathName;  // the request's own path is read (below)
  TIWServerController* controller = ASession ? ASession->ServerController() : gServerController;
  std::string urlBase = controller ? controller->URLBase : std::string();
  while (!urlBase.empty() && urlBase.back() == '/') urlBase.pop_back();
  urlBase += ARequest.ScriptName;
  bool sessionInURL = controller && controller->SessionInURL;
  TZQMapRequestPath path = ZQSplitMapRequestPath(ARequest.PathInfo(), urlBase, sessionInURL,
                                                 ASession ? ASession->AppID() : "");
  if (!path.Matches) return false;

  std::shared_ptr<const TIWZQJQMapEventItem> item;
  bool isIE = true;
  try {
    item = ZQFindMapEvent(path.ID, path.Action);
    if (!item) NoLongerExistant(path.Action);
    if (!item->GetEvent()) {
      AReply.SetHeader("X-Content-Type-Options", "nosniff");
      return true;
    }
    // Declared before the lock: a session found by ID stays alive until its
    // lock is released, even when it ends while the handler runs.
    std::shared_ptr<TIWApplication> found;
    TIWApplication* session = ASession;
    if (path.CarriesSession) {
      std::string requestAppID = ASession ? ASession->AppID() : std::string();
      if (item->GetAppID() != requestAppID)
        throw EIWZQJQuery(
            Format("Mapping Session different from Item Event Session for the action \"%s\"!",
                   path.Action));
    } else if (!item->GetAppID().empty()) {
      if (controller) found = controller->FindSession(item->GetAppID());
      if (!found) SessionNotFound(item->GetAppID());
      session = found.get();
    }
    // The body arrives before the lock is taken: no owner is locked while a
    // client sends its bytes.
    if (ARequest.BodyPending()) {
      THTTPBodySource& body = ARequest.BodySource();
      if (controller) body.SetLimit(std::min<uint64_t>(body.Limit(), controller->MaxUploadSize));
      try {
        ARequest.SetBodySource(std::make_unique<SpooledBody>(body));
      } catch (const EHTTPBodyError& e) {
        SetErrorReply(AReply, e.Code(), e.Code() == 413 ? "Request body too large" : e.what());
        AReply.SetHeader("X-Content-Type-Options", "nosniff");
        return true;
      }
    }
    HeldLock held;
    held.Lock(item->GetAppID().empty() ? ZQMapApplicationLock() : session->SessionLock());
    // Checked again under the lock: the session may have ended and the
    // entry's control may have been freed while this request waited.
    if (session && controller && !item->GetAppID().empty() &&
        controller->FindSession(item->GetAppID()).get() != session)
      SessionNotFound(item->GetAppID());
    if (ZQFindMapEvent(path.ID, path.Action) != item) NoLongerExistant(path.Action);

    TIWThreadSessionSwitch sessionSwitch(session);
    std::optional<TIWSessionRequest> attached;
    if (session) {
      attached.emplace(*session, &ARequest, &AReply);
      if (controller) session->Touch(controller->Now());
      isIE = BrowserIsIE(session->Browser());
    }
    TStringList params;
    ZQGetRequestList(ARequest, params, true);
    try {
      item->GetEvent()(path.Action, &params, ARequest, AReply);
    } catch (const Exception&) {
      // The handler's failure is logged here and answered by its response
      // type below; one from outside the library's hierarchy goes on to the
      // host, which logs it and answers without its text.
      ZQLogCurrentException(session, &ARequest, "action");
      throw;
    }
  } catch (const Exception& e) {
    ReportFailure(e, item.get(), isIE, AReply);
  }
  AReply.SetHeader("X-Content-Type-Options", "nosniff");
  return true;
}

}  // namespace zq
