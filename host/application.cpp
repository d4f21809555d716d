/*
 * Keeps the session serving each thread, and the per-thread resets that layers above register. It
 * attaches a request to its session under the session lock and puts everything back when the
 * request ends. It also reads the browser from the User-Agent and keeps callbacks under names
 * qualified by the active form. It gives each session a random label, runs session-end hooks
 * before the forms go, and turns queued messages into alert script. TIWRequestScope sets the
 * thread's session and TIWSessionRequest attaches the request; each scope runs every reset at its
 * start and its end.
 */
#include "host/application.h"

#include <array>
#include <cctype>
#include <cstdlib>

#include "foundation/asciicase.h"
#include "foundation/exception.h"
#include "foundation/properties.h"
#include "host/controls.h"
#include "host/http.h"
#include "host/security.h"
#include "host/servercontroller.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWApplication) {}

namespace {

// Per worker thread; it is null outside a request scope or a TIWThreadSessionSwitch.
thread_local TIWApplication* tCurrentSession = nullptr;

// The resets are registered at start-up and never removed, and every request
// scope runs them twice, on every worker at once: they are read without a
// lock. A slot is filled before the count that publishes it.
constexpr size_t kMaxResets = 32;
std::mutex gResetLock;  // between registrations
std::array<std::function<void()>, kMaxResets> gResets;
std::atomic<size_t> gResetCount{0};

// Reads at most six characters after the first occurrence of marker, and atoi stops at the first
// non-digit. For example, "Firefox/115.0" gives "115.0" and then 115. If the marker is absent, or
// no digit follows it, the result is 0.
int VersionAfter(std::string_view ua, std::string_view marker) {
  size_t p = ua.find(marker);
  if (p == std::string_view::npos) return 0;
  return std::atoi(std::string(ua.substr(p + marker.size(), 6)).c_str());
}

}  // namespace

TIWApplication* gGetWebApplicationThreadVar() {
  return tCurrentSession;
}
void gSetWebApplicationThreadVar(TIWApplication* app) {
  tCurrentSession = app;
}

void RegisterThreadStateReset(std::function<void()> reset) {
  std::lock_guard<std::mutex> g(gResetLock);
  const size_t n = gResetCount.load(std::memory_order_relaxed);
  // Throws while the lock is held; the count is unchanged, so no slot is half published.
  if (n == kMaxResets) throw Exception("Too many thread state resets");
  gResets[n] = std::move(reset);
  // The release store pairs with the acquire load in ResetThreadState, which makes the slot
  // written above visible to every worker that sees the new count.
  gResetCount.store(n + 1, std::memory_order_release);
}

void ResetThreadState() {
  // Only the first n slots are run; a registration made during the loop is picked up by the next
  // run.
  const size_t n = gResetCount.load(std::memory_order_acquire);
  for (size_t i = 0; i < n; ++i) gResets[i]();
}

TIWSessionRequest::TIWSessionRequest(TIWApplication& app, THTTPRequest* request,
                                     THTTPReply* reply)
    : app_(app) {
  // The lock comes first so the saved values and their replacement both happen under it. Because
  // it is re-entrant, a nested attach on the same thread does not deadlock.
  app_.Lock();
  savedRequest_ = app_.Request();
  savedReply_ = app_.Response();
  savedIsCallBack_ = app_.IsCallBack();
  savedProcessing_ = app_.CallBackProcessing();
  app_.SetRequest(request);
  app_.SetResponse(reply);
}

TIWSessionRequest::~TIWSessionRequest() {
  app_.SetRequest(savedRequest_);
  app_.SetResponse(savedReply_);
  // When there was no outer request, the flags become false instead of being restored; a nested
  // attach gives the outer request back its own flags.
  app_.SetIsCallBack(savedRequest_ && savedIsCallBack_);
  app_.SetCallBackProcessing(savedRequest_ && savedProcessing_);
  if (!savedRequest_) app_.CallBackResponse().Clear();
  // Released last, after every field is restored.
  app_.Unlock();
}

TIWRequestScope::TIWRequestScope(TIWApplication* app, THTTPRequest* request, THTTPReply* reply)
    : saved_(gGetWebApplicationThreadVar()) {
  // Runs before the new session is set, so per-thread state left by an earlier request on this
  // worker is not seen by this one.
  ResetThreadState();
  gSetWebApplicationThreadVar(app);
  // With a null app, no lock is taken and no request is attached; the thread simply has no
  // session.
  if (app) attached_ = std::make_unique<TIWSessionRequest>(*app, request, reply);
}

TIWRequestScope::~TIWRequestScope() {
  // Detaches first, which restores the session's fields and unlocks it, before the thread's
  // session is changed back.
  attached_.reset();
  gSetWebApplicationThreadVar(saved_);
  try {
    ResetThreadState();
  } catch (...) {
    // A reset must not throw out of a destructor.
  }
}

TBrowser TBrowser::FromUserAgent(std::string_view ua) {
  TBrowser b;
  // The markers are tested in this order and the first hit wins. A User-Agent containing "Edg/"
  // together with "Chrome/" and "Safari/" is reported as Edge.
  if (ua.find("Edg/") != std::string_view::npos) {
    b.Kind = TBrowserKind::Edge;
    b.MajorVersion = VersionAfter(ua, "Edg/");
  } else if (ua.find("OPR/") != std::string_view::npos) {
    b.Kind = TBrowserKind::Opera;
    b.MajorVersion = VersionAfter(ua, "OPR/");
  } else if (ua.find("MSIE ") != std::string_view::npos) {
    b.Kind = TBrowserKind::InternetExplorer;
    b.MajorVersion = VersionAfter(ua, "MSIE ");
  } else if (ua.find("Trident/") != std::string_view::npos) {
    b.Kind = TBrowserKind::InternetExplorer;
    // Trident without "rv:" is taken as version 11.
    b.MajorVersion = ua.find("rv:") != std::string_view::npos ? VersionAfter(ua, "rv:") : 11;
  } else if (ua.find("Firefox/") != std::string_view::npos) {
    b.Kind = TBrowserKind::Firefox;
    b.MajorVersion = VersionAfter(ua, "Firefox/");
  } else if (ua.find("Chrome/") != std::string_view::npos ||
             ua.find("Chromium/") != std::string_view::npos) {
    b.Kind = TBrowserKind::Chrome;
    b.MajorVersion = ua.find("Chrome/") != std::string_view::npos ? VersionAfter(ua, "Chrome/")
                                                                  : VersionAfter(ua, "Chromium/");
  } else if (ua.find("Safari/") != std::string_view::npos) {
    b.Kind = TBrowserKind::Safari;
    // The version comes from "Version/", so it is 0 when that is absent.
    b.MajorVersion = VersionAfter(ua, "Version/");
  }
  // With no known marker the result is Unknown, version 0.
  return b;
}

// ---------------------------------------------------------------- callbacks

std::string TIWCallBacks::QualifiedName(std::string_view name) const {
  TIWAppForm* f = app_ ? app_->GetActiveForm() : nullptr;
  // Without an app or an active form the name stays unqualified. The same name registered before
  // and after a form becomes active therefore gives two entries.
  if (!f) return std::string(name);
  std::string q = UpperAscii(f->GetName());
  q.reserve(q.size() + 1 + name.size());
  q += '.';
  q += name;
  return q;
}

TIWCallback* TIWCallBacks::Register(std::string_view name, TIWCallbackHandler handler) {
  std::string q = QualifiedName(name);
  // A duplicate keeps the existing object and swaps only its handler, so pointers returned earlier
  // stay valid.
  if (TIWCallback* cb = Find(q)) {
    cb->SetHandler(std::move(handler));
    return cb;
  }
  items_.push_back(std::make_unique<TIWCallback>(app_, q, std::move(handler)));
  return items_.back().get();
}

void TIWCallBacks::Unregister(std::string_view name) {
  // The entry is not removed, so pointers from Register stay valid and Count does not drop.
  if (TIWCallback* cb = Find(QualifiedName(name))) cb->SetHandler([](TStringList&) {});
}

TIWCallback* TIWCallBacks::Find(std::string_view qualifiedName) const {
  // Linear scan with an exact, case-sensitive match; only the form part was upper-cased.
  for (const auto& cb : items_)
    if (cb->Name() == qualifiedName) return cb.get();
  return nullptr;
}

// ---------------------------------------------------------------- session

TIWApplication::TIWApplication(TIWServerController* controller, std::string appID,
                               std::string token)
    : TComponent(nullptr),
      controller_(controller),
      appID_(std::move(appID)),
      token_(std::move(token)) {
  // 96 random bits, drawn apart from the ID: knowing the label gives nothing
  // of the secret.
  do label_ = SecureRandomHex(12);
  while (label_ == appID_ || label_ == token_);
}

TIWApplication::~TIWApplication() = default;

namespace {
std::mutex gSessionEndHooksLock;
std::vector<std::pair<int, std::function<void(TIWApplication&)>>> gSessionEndHooks;
int gNextSessionEndHook = 0;
}  // namespace

int RegisterSessionEndHook(std::function<void(TIWApplication&)> hook) {
  std::lock_guard<std::mutex> g(gSessionEndHooksLock);
  // Ids start at 1 and only grow. An id that is unknown, or already removed, makes
  // UnregisterSessionEndHook do nothing.
  gSessionEndHooks.emplace_back(++gNextSessionEndHook, std::move(hook));
  return gNextSessionEndHook;
}

void UnregisterSessionEndHook(int id) {
  std::lock_guard<std::mutex> g(gSessionEndHooksLock);
  std::erase_if(gSessionEndHooks, [id](const auto& h) { return h.first == id; });
}

void TIWApplication::BeforeDestruction() {
  // Hooks first, while the session and its forms are whole.
  std::vector<std::function<void(TIWApplication&)>> hooks;
  {
    std::lock_guard<std::mutex> g(gSessionEndHooksLock);
    // The hooks are copied under the lock and run outside it, so a hook may register or unregister
    // hooks without deadlock.
    for (auto& h : gSessionEndHooks) hooks.push_back(h.second);
  }
  for (auto& h : hooks) h(*this);
  // The forms go while this session is the thread's session, so that what
  // their components undo (callbacks, placed components) is undone here and
  // not in the session of whatever request happens to end this one.
  TIWThreadSessionSwitch sw(this);
  activeForm_ = nullptr;
  TComponent::BeforeDestruction();
}

std::string TIWApplication::URLBase() const {
  return controller_ ? controller_->URLBase : std::string();
}

std::vector<TIWAppForm*> TIWApplication::Forms() const {
  std::vector<TIWAppForm*> r;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TIWAppForm*>(Components(i))) r.push_back(f);
  return r;
}

void TIWApplication::ShowMessage(std::string_view text, TIWShowMessageType,
                                 std::string_view title) {
  // With a title, the alert text becomes "title", a blank line, then the text.
  std::string t =
      title.empty() ? std::string(text) : std::string(title) + "\n\n" + std::string(text);
  messages_.push_back(t);
}

std::string TIWApplication::TakeMessageScript() {
  std::string r;
  // Each message becomes one alert, escaped by JSString. The list is emptied, so each message is
  // sent only once.
  for (const auto& m : messages_) r += "alert(" + JSString(m) + ");\r\n";
  messages_.clear();
  return r;
}

}  // namespace zq
