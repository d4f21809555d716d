/*
 * Ties the browser's URL fragment to the server in both directions. Initialize makes the
 * OnHashChange function an ajax callback that carries the browser value hash as the parameter
 * Hash. GetRenderScript binds a jQuery hashchange handler that sets hash from location.hash,
 * passes the component's HTML name to AddChangedControl and then runs the function's script. In
 * the other direction, AddHash queues script that moves the fragment, and RenderHTML queues it
 * again for Hash on every render. GetScriptLinks adds the hashchange plug-in that the binding
 * relies on.
 */
#include "components/history/history.h"

#include "events/browserparams.h"
#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "foundation/html.h"

namespace zq {

// OnHashChange is published through the getter and setter, so reading it through the property also
// creates the function.
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomAjaxBrowserHistory) {
  c.Prop("OnHashChange", &TIWZQJQCustomAjaxBrowserHistory::GetOnHashChange,
         &TIWZQJQCustomAjaxBrowserHistory::SetOnHashChange);
}

ZQ_IMPLEMENT_CLASS(TIWZQJQAjaxBrowserHistory) {}

std::string JQHashChangeJS() { return ZQMinFile("bbq/jquery.ba-hashchange.js", "bbq/jquery.ba-hashchange.min.js"); }

TIWZQJQCustomAjaxBrowserHistory::TIWZQJQCustomAjaxBrowserHistory(TComponent* AOwner) : TIWZQJQComponent(AOwner) {}

TIWZQJQCustomAjaxBrowserHistory::~TIWZQJQCustomAjaxBrowserHistory() = default;

void TIWZQJQCustomAjaxBrowserHistory::Initialize() {
  TIWZQJQComponent::Initialize();
  TIWZQFunc* f = GetOnHashChange();
  // Ajax makes the handler a server callback; the parameter's value expression hash is the
  // variable that the render script declares inside the handler.
  f->SetAjax(true);
  f->GetBrowserParams()->AddParam("Hash", "hash");
}

void TIWZQJQCustomAjaxBrowserHistory::BeforeDestruction() {
  TIWZQJQComponent::BeforeDestruction();
  // The function is released while the component still exists, since the function was created with
  // this component as its owner.
  FOnHashChange.reset();
}

TIWZQFunc* TIWZQJQCustomAjaxBrowserHistory::GetOnHashChange() {
  // Created on the first call, under the name OnHashChange. GetRenderScript tests FOnHashChange
  // directly so that rendering never creates the function.
  if (!FOnHashChange) FOnHashChange.reset(Create<TIWZQFunc>(static_cast<TPersistent*>(this), std::string("OnHashChange")));
  return FOnHashChange.get();
}

void TIWZQJQCustomAjaxBrowserHistory::SetOnHashChange(TIWZQFunc* AValue) { GetOnHashChange()->Assign(AValue); }

void TIWZQJQCustomAjaxBrowserHistory::OnHashChange(TZQTypedHandler<THashChangeEvent> AHandler) {
  ZQSetTypedEvent(GetOnHashChange(), std::move(AHandler));
}

std::string TIWZQJQCustomAjaxBrowserHistory::jsAddHash(const std::string& AHash) {
  std::string hash = AHash;
  // "page2" becomes "#page2", "#page2" stays as it is, and "" stays empty, which clears the
  // fragment.
  if (!hash.empty() && hash[0] != '#') hash.insert(hash.begin(), '#');
  const std::string literal = ZQJsEscape(hash);
  // Assigning the fragment the browser already shows fires no hashchange, so the event is
  // triggered by hand; the server then hears about AddHash("#a") even when the fragment is already
  // #a.
  return Format("if (window.location.hash != %s) {window.location.hash = %s;} else {$(window).trigger(\"hashchange\");}",
                literal, literal);
}

void TIWZQJQCustomAjaxBrowserHistory::AddHash(const std::string& AHash) {
  AddJavaScriptToResponse(jsAddHash(AHash), true, true);
}

std::string TIWZQJQCustomAjaxBrowserHistory::GetRenderScript() {
  std::string script = TIWZQJQComponent::GetRenderScript();
  // With no function or no script to run, nothing is bound and only the base script is returned.
  if (!FOnHashChange) return script;
  const std::string exec = FOnHashChange->GetScriptToExecute();
  if (exec.empty()) return script;
  TIWZQJScript lines;
  lines.AddF("%s(function(){", ZQJQuery);
  lines.AddF("  %s(window).bind(\"hashchange\",function() {", ZQJQuery);
  lines.Add("    var hash = location.hash;");
  lines.AddF("    AddChangedControl(\"%s\");", GetHTMLName());
  lines.AddF("    %s;", exec);
  lines.Add("  });");
  lines.Add("});");
  return lines.GetJoined();
}

void TIWZQJQCustomAjaxBrowserHistory::GetScriptLinks(TStringList& AList) {
  TIWZQJQComponent::GetScriptLinks(AList);
  AList.Add(JQHashChangeJS());
}

std::unique_ptr<TIWHTMLTag> TIWZQJQCustomAjaxBrowserHistory::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWZQJQComponent::RenderHTML(AContext);
  // A non-empty Hash is sent on every render, so the page returns to that fragment each time.
  if (!Hash.empty()) AddHash(Hash);
  return tag;
}

std::string TIWZQJQCustomAjaxBrowserHistory::GetDocumentationLink() { return "docs/components/history.md"; }

}  // namespace zq
