// Callback registration, the session lock with a time-out, the callback state
// and the scripts of a callback or submit response (host/zqhelpers.h).
#include "host/zqhelpers.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "foundation/format.h"
#include "host/application.h"
#include "host/context.h"
#include "host/controls.h"

namespace zq {

// ---------------------------------------------------------------- callbacks

void ZQRegisterCallBack(TIWApplication* session, std::string_view name, TZQCallbackHandler handler) {
  // With no session given, the current thread's session is used. If there is still none, this
  // throws an EIWZQJQuery that names the callback, so a registration is never silently dropped.
  if (!session) session = gGetWebApplicationThreadVar();
  if (!session) throw EIWZQJQuery(Format("Session not assigned for callback \"%s\"!", name));
  session->CallBacks().Register(name, std::move(handler));
}

// Unlike registration, a missing session is not an error here: the call returns without doing
// anything.
void ZQUnregisterCallBack(TIWApplication* session, std::string_view name) {
  if (!session) session = gGetWebApplicationThreadVar();
  if (!session) return;
  session->CallBacks().Unregister(name);
}

// Makes one immediate TryLock. After that it retries only if the time-out is non-zero. A negative
// time-out becomes a limit of 0, so only the first attempt is made. The sleep is clamped to at
// least 1 ms so the loop cannot spin. Example: timeoutMs 100 and sleepMs 30 give attempts at about
// 0, 30, 60, 90 and 120 ms. The last attempt still runs because the limit is checked before each
// sleep, not after it.
bool ZQLockAppTimeout(TIWApplication* session, int timeoutMs, int sleepMs) {
  if (!session) return false;
  if (session->TryLock()) return true;
  if (timeoutMs == 0) return false;
  auto start = std::chrono::steady_clock::now();
  auto limit = std::chrono::milliseconds(std::max(timeoutMs, 0));
  auto pause = std::chrono::milliseconds(std::max(sleepMs, 1));
  while (std::chrono::steady_clock::now() - start < limit) {
    std::this_thread::sleep_for(pause);
    if (session->TryLock()) return true;
  }
  return false;
}

// ---------------------------------------------------------------- callback state

bool ZQIsCallBack() {
  // Outside a session this is false rather than an error.
  TIWApplication* app = gGetWebApplicationThreadVar();
  return app && app->IsCallBack();
}

void ZQCheckIsCallBack(std::string_view methodName) {
  if (!ZQIsCallBack()) throw EIWZQJQuery(Format("Method \"%s\" it's only allowed in Ajax Processing!", methodName));
}

// Stricter than ZQIsCallBack: the session must also report CallBackProcessing.
bool ZQIsCallBackProcessing() {
  TIWApplication* app = gGetWebApplicationThreadVar();
  return app && app->IsCallBack() && app->CallBackProcessing();
}

void ZQCheckIsCallBackProcessing(std::string_view methodName) {
  if (!ZQIsCallBackProcessing())
    throw EIWZQJQuery(Format("Method \"%s\" it's only allowed in Ajax Requests Processing!", methodName));
}

// Clearing the flag makes ZQIsCallBack and ZQCheckAjaxResponse fail for the rest of the request.
// Outside design mode, it also makes ZQCheckSubmitResponse pass. Without a session this does
// nothing.
void ZQCallBackDisableAjaxResponse() {
  if (TIWApplication* app = gGetWebApplicationThreadVar()) app->SetIsCallBack(false);
}

void ZQCallBackEnableAjaxResponse() {
  if (TIWApplication* app = gGetWebApplicationThreadVar()) app->SetIsCallBack(true);
}

namespace {
// The error text mentions AddJavaScriptToExecute whichever caller failed.
TIWApplication* SessionOrRaise(TIWApplication* session) {
  if (!session) session = gGetWebApplicationThreadVar();
  if (!session) throw EIWZQJQuery("Session not assigned for AddJavaScriptToExecute!");
  return session;
}
}  // namespace

// With check false, this returns true before any session lookup, so it cannot throw. Otherwise it
// passes only outside design mode, in a callback that is processing. When it fails, raise chooses
// between throwing and returning false.
bool ZQCheckAjaxResponse(bool check, bool raise, TIWApplication* session) {
  if (!check) return true;
  session = SessionOrRaise(session);
  if (!session->GetDesignMode() && session->IsCallBack() && session->CallBackProcessing()) return true;
  if (raise) throw EIWZQJQuery("The IW Session is not processing ajax!");
  return false;
}

// The mirror of the ajax check: it passes only outside design mode when the session is not in a
// callback.
bool ZQCheckSubmitResponse(bool check, bool raise, TIWApplication* session) {
  if (!check) return true;
  session = SessionOrRaise(session);
  if (!session->GetDesignMode() && !session->IsCallBack()) return true;
  if (raise) throw EIWZQJQuery("The IW Session is not processing submit!");
  return false;
}

// The second parameter is ignored. Wrapping needs both the server debug switch and
// ZQScriptDebugCatch. Example: "a();" becomes "try { a();} catch(err) { alert(...) }".
std::string ZQWrapDebugCatch(std::string_view script, std::string_view) {
  if (!(ZQJavascriptDebug() && ZQScriptDebugCatch)) return std::string(script);
  return "try { " + std::string(script) +
         "} catch(err) { alert(\"Script Error \" + err.message + \" in IW Ajax Response!\") }";
}

void ZQAddJavaScriptToAjaxResponse(std::string_view script, bool check, bool raise) {
  // An empty script returns before the session lookup, so it never throws.
  if (script.empty()) return;
  // The session is required even when check is false: without one, this throws regardless of
  // raise.
  TIWApplication* session = SessionOrRaise(nullptr);
  if (!ZQCheckAjaxResponse(check, raise, session)) return;
  // Plain script: the response writer puts it into its one CDATA section.
  session->CallBackResponse().AddJavaScriptToExecute(ZQWrapDebugCatch(script, "ajax"));
}

// doLast picks the page's do-last init code list; otherwise the script goes to the normal init
// proc.
void ZQAddJavaScriptToSubmit(TIWPageContext40& page, std::string_view script, bool doLast) {
  if (script.empty()) return;
  std::string s = ZQWrapDebugCatch(script, "submit");
  if (doLast) page.AddToInitProcDoLastCode(s);
  else page.AddToInitProc(s);
}

void ZQAddJavaScriptToSubmit(TIWCompContext& context, std::string_view script, bool doLast) {
  if (script.empty()) return;
  std::string s = ZQWrapDebugCatch(script, "submit");
  if (doLast) context.AddToInitProcDoLastCode(s);
  else context.AddToInitProc(s);
}

void ZQAjaxExecuteSubmit(std::string_view htmlName, bool check, bool raise) {
  // The submit runs through the ajax response, so the same check and raise rules apply as for any
  // ajax script.
  ZQAddJavaScriptToAjaxResponse(Format("SubmitClickConfirm(\"%s\",false,true,\"\");", htmlName), check, raise);
}

}  // namespace zq
