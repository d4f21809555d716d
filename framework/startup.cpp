/*
 * Keeps a mutex-guarded start-up count and installs the library's process-wide hooks on the first
 * start-up, removing them in reverse order on the matching last shutdown. One lazily made state
 * holds the count, the four slot steps, which slot steps ran, and the id of the registered
 * HTML-name resolver. ZQSetStartupSlot may change a slot only while the count is zero. InstallSlot
 * runs a slot's step and marks it, and RemoveSlot calls Remove only for marked slots, so an unrun
 * step is never undone.
 */
#include "framework/startup.h"

#include <mutex>

#include "events/func.h"
#include "foundation/jqcommon.h"
#include "framework/pagescripts.h"
#include "framework/requestcapture.h"
#include "framework/rerender.h"
#include "host/log.h"
#include "host/zqhelpers.h"
#include "options/jsonobj.h"

namespace zq {

namespace {

// One entry per TZQStartupSlot value; Slots and Installed are indexed by the enum's integer value.
constexpr int kSlotCount = 4;

struct TStartupState {
  std::mutex Lock;
  int Count = 0;
  TZQStartupStep Slots[kSlotCount];
  bool Installed[kSlotCount] = {};  // the slot's step ran and is to be removed
  // The id returned by ZQRegisterHTMLNameResolver, kept so shutdown can unregister it; 0 while
  // none is registered.
  int NameResolver = 0;
};

TStartupState& State() {
  // Built once on first call (a function-local static), with the AsyncRender slot filled so no
  // layer has to set it.
  static TStartupState* s = [] {
    auto* state = new TStartupState;  // never freed: used up to process exit
    state->Slots[static_cast<int>(TZQStartupSlot::AsyncRender)] = {&ZQInstallAsyncRender, &ZQRemoveAsyncRender,
                                                                   nullptr};
    return state;
  }();
  return *s;
}

TZQStartupStep& Slot(TStartupState& s, TZQStartupSlot ASlot) {
  return s.Slots[static_cast<int>(ASlot)];
}

// A controller step waits for a start-up that has a controller.
void InstallSlot(TStartupState& s, TZQStartupSlot ASlot, TIWServerController* AController) {
  bool& installed = s.Installed[static_cast<int>(ASlot)];
  const TZQStartupStep& step = Slot(s, ASlot);
  if (step.InstallFor) {
    // Returning before the mark leaves the slot unmarked, so its Remove is skipped at shutdown; a
    // slot with no step at all is still marked.
    if (!AController) return;
    step.InstallFor(*AController);
  } else if (step.Install) {
    step.Install();
  }
  installed = true;
}

void RemoveSlot(TStartupState& s, TZQStartupSlot ASlot) {
  bool& installed = s.Installed[static_cast<int>(ASlot)];
  if (!installed) return;
  installed = false;
  if (auto f = Slot(s, ASlot).Remove) f();
}

// Starts the web-root check, so that the first control finds an answer (or
// one on its way) instead of starting it.
void AskWwwRoot(TIWServerController* AController) {
  if (AController) (void)ZQCheckWwwRoot();
}

// A script container renders under the name it gives itself.
bool ScriptContainerName(const TObject* AControl, std::string& AName) {
  auto* c = dynamic_cast<IIWZQJSContainer*>(const_cast<TObject*>(AControl));
  if (!c) return false;
  AName = c->GetHTMLName();
  return true;
}

void Startup(TIWServerController* AController) {
  TStartupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  // Only the call that moves the count from 0 to 1 installs; a second start-up sees 1, makes it 2
  // and returns.
  if (s.Count++ > 0) return;
  ZQInstallLog();
  InstallSlot(s, TZQStartupSlot::ActionMap, AController);
  InstallSlot(s, TZQStartupSlot::ImageCache, AController);
  TZQHTTPApp::Install();
  InstallSlot(s, TZQStartupSlot::AsyncRender, AController);
  AskWwwRoot(AController);
  ZQRegisterEventFunctions();
  ZQSetJSonIdentFn(&JSonIdent);
  s.NameResolver = ZQRegisterHTMLNameResolver(&ScriptContainerName);
  ZQInstallPageScripts();
  InstallSlot(s, TZQStartupSlot::UploadParser, AController);
}

}  // namespace

void ZQLibraryStartup() {
  Startup(nullptr);
}

void ZQLibraryStartup(TIWServerController& AController) {
  Startup(&AController);
}

void ZQLibraryShutdown() {
  TStartupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  // A shutdown with no start-up is ignored; with a count of 2 it drops to 1 and returns without
  // removing anything.
  if (s.Count == 0 || --s.Count > 0) return;
  RemoveSlot(s, TZQStartupSlot::UploadParser);
  ZQRemovePageScripts();
  ZQUnregisterHTMLNameResolver(s.NameResolver);
  s.NameResolver = 0;
  ZQSetJSonIdentFn(nullptr);
  ZQUnregisterEventFunctions();
  RemoveSlot(s, TZQStartupSlot::AsyncRender);
  TZQHTTPApp::Remove();
  RemoveSlot(s, TZQStartupSlot::ImageCache);
  RemoveSlot(s, TZQStartupSlot::ActionMap);
  ZQRemoveLog();
}

bool ZQLibraryStarted() {
  TStartupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  return s.Count > 0;
}

void ZQSetStartupSlot(TZQStartupSlot ASlot, TZQStartupStep AStep) {
  TStartupState& s = State();
  std::lock_guard<std::mutex> g(s.Lock);
  // The steps were already read by the install, so a later change could not be undone at shutdown.
  if (s.Count > 0) throw EIWZQJQuery("The library has already started!");
  Slot(s, ASlot) = AStep;
}

}  // namespace zq
