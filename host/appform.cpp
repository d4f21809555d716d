// Regions, frames, the layout manager (page shell and script section) and
// the application form (host/controls.h).
#include <algorithm>
#include <mutex>

#include "foundation/html.h"
#include "host/application.h"
#include "host/context.h"
#include "host/controls.h"
#include "host/http.h"
#include "host/look.h"
#include "host/security.h"
#include "host/servercontroller.h"

namespace zq {

// ---------------------------------------------------------------- regions, frames

TIWCustomRegion::TIWCustomRegion(TComponent* AOwner) : TIWBaseControl(AOwner) {}
TIWCustomRegion::~TIWCustomRegion() = default;

// The region is a div with the control's HTML name as id, plus a title from Hint when Hint is set.
std::unique_ptr<TIWHTMLTag> TIWCustomRegion::RenderHTML(TIWCompContext&) {
  auto tag = std::make_unique<TIWHTMLTag>("div");
  tag->AddStringParam("id", HTMLName());
  if (!Hint.empty()) tag->AddStringParam("title", Hint);
  return tag;
}

std::string TIWCustomRegion::RenderCSSClass(TIWCompContext&) {
  // A set Css replaces the clip class entirely; the clip class keeps its leading space.
  if (!Css.empty()) return Css;
  return ClipRegion ? " IWCLIPCONTROL" : "";
}

std::string TIWCustomRegion::RenderStyle(TIWCompContext& AContext) {
  std::string s = TIWBaseControl::RenderStyle(AContext);
  // The border is prepared from the colour and scroll bars before its frame tag's style is read,
  // and that style is appended to the base style.
  border_.InitForRender(Color, HorzScrollBar, VertScrollBar);
  if (StyleRenderOptions.RenderBorder) s += border_.CreateFrameTag(AContext.PageContext())->GetParam("style");
  return s;
}

std::unique_ptr<TIWHTMLTag> TIWCustomRegion::RenderAsync(TIWCompContext& AContext) {
  border_.InitForRender(Color, HorzScrollBar, VertScrollBar);
  auto tag = std::make_unique<TIWXMLTag>("control");
  tag->AddStringParam("id", HTMLName());
  tag->AddStringParam("type", "IWREGION");
  if (StyleRenderOptions.RenderBorder) {
    std::string style = border_.CreateFrameTag(AContext.PageContext())->GetParam("style");
    while (!style.empty() && style.back() == ';') style.pop_back();
    tag->AddAsyncStyle(style);
  }
  RenderAsyncCommonProperties(*tag, 0);
  return tag;
}

std::unique_ptr<TIWHTMLTag> TIWFrame::RenderHTML(TIWCompContext&) {
  auto tag = std::make_unique<TIWHTMLTag>("div");
  tag->AddStringParam("id", HTMLName());
  return tag;
}

// ---------------------------------------------------------------- layout

namespace {
// A registered filter with the id that AddScriptSectionFilter handed out, used to remove it again.
struct FilterEntry {
  int id;
  TIWLayoutMgr::TScriptSectionFilter filter;
};
std::mutex gFilterLock;
std::vector<FilterEntry>& Filters() {
  static std::vector<FilterEntry> f;
  return f;
}
// Ids start at 1 and only grow, so a removed filter's id is never handed out again; read and
// written under gFilterLock.
int gNextFilterId = 1;
}  // namespace

int TIWLayoutMgr::AddScriptSectionFilter(TScriptSectionFilter filter) {
  std::lock_guard<std::mutex> g(gFilterLock);
  int id = gNextFilterId++;
  Filters().push_back({id, std::move(filter)});
  return id;
}

void TIWLayoutMgr::RemoveScriptSectionFilter(int id) {
  std::lock_guard<std::mutex> g(gFilterLock);
  auto& f = Filters();
  // An unknown id removes nothing.
  f.erase(std::remove_if(f.begin(), f.end(), [&](const FilterEntry& e) { return e.id == id; }), f.end());
}

std::string TIWLayoutMgr::RenderScriptSection(TIWPageContext40& APage) {
  // The filters are copied under the lock and run without it, so a filter that adds or removes
  // filters does not block on gFilterLock; such a change affects the next render only.
  std::vector<TScriptSectionFilter> chain;
  {
    std::lock_guard<std::mutex> g(gFilterLock);
    for (const auto& e : Filters()) chain.push_back(e.filter);
  }
  // The first registered filter is the outermost.
  std::function<std::string(size_t)> run = [&](size_t i) -> std::string {
    if (i == chain.size()) return ScriptSection(APage);
    // Each filter gets a continuation that renders the rest of the chain: with filters A then B, A
    // runs around B, which runs around ScriptSection. A filter that never calls its continuation
    // drops the default section.
    return chain[i](*this, APage, [&run, i]() { return run(i + 1); });
  };
  return run(0);
}

std::string TIWLayoutMgr::ScriptSection(TIWPageContext40& APage) {
  TIWServerController* sc = gServerController;
  // Script debugging selects the unminified jQuery and runtime files.
  bool debug = sc && sc->JavaScriptDebug;
  auto script = [&](const std::string& file) {
    return "<script type=\"text/javascript\"" + APage.NonceAttr() + " src=\"" +
           HTMLEscape(sc ? sc->FileURL(file) : "/" + file) +
           "\"></script>\r\n";
  };
  std::string r;
  r += script(debug ? "jq/jquery.js" : "jq/jquery.min.js");
  r += script(debug ? "zq.runtime.js" : "zq.runtime.min.js");
  r += APage.RenderPreScriptFiles();
  r += APage.RenderScriptFiles();
  std::string js = APage.GetJavaScript();
  // The inline script block is written only when the page has script to put in it.
  if (!js.empty())
    r += "<script type=\"text/javascript\"" + APage.NonceAttr() + ">\r\n" + js + "\r\n</script>\r\n";
  return r;
}

std::string TIWLayoutMgr::RenderPage(TIWAppForm& AForm, TIWPageContext40& APage, const std::string& ABody) {
  std::string head = "<!DOCTYPE html>\r\n<html><head>\r\n<meta charset=\"utf-8\">\r\n";
  // The look's head markup gets the page's nonce on its script tags.
  head += AddScriptNonce(ZQLookHead(gServerController), APage.ScriptNonce());  // host/look.h
  head += "<title>" + HTMLEscape(AForm.Title) + "</title>\r\n";
  // The head lines and the script section are the library's and the
  // application's own markup: their script tags get the page's nonce.
  for (const auto& line : APage.ExtraHeader()) head += AddScriptNonce(line, APage.ScriptNonce()) + "\r\n";
  head += APage.RenderLinkFiles();
  head += AddScriptNonce(RenderScriptSection(APage), APage.ScriptNonce());
  // The body tag after the script section (whose filters add to it), before
  // the handler table (its handlers join it).
  TIWHTMLTag& body = APage.BodyTag();
  std::string bodyHtml = body.RenderToString();
  // The handler table is taken out of the collection, and an empty table writes no script tag.
  if (TIWHandlerScripts* handlers = TIWHandlerScripts::Current()) {
    const std::string table = ZQHandlerTableScript(handlers->Take());
    if (!table.empty())
      head += "<script type=\"text/javascript\"" + APage.NonceAttr() + ">\r\n" + table + "\r\n</script>\r\n";
  }
  std::string style = APage.RenderStyleTag();
  if (!style.empty()) head += style + "\r\n";
  head += "</head>\r\n";
  // The body tag carries its attributes; its contents go in front of the form.
  std::string close = "</body>";
  // The rendered body tag is cut before its closing "</body>", e.g. "<body x>abc</body>" gives
  // "<body x>abc", so the form and page script can follow its contents.
  std::string opening = bodyHtml.substr(0, bodyHtml.size() - close.size());
  return head + opening + ABody + AForm.RenderPageScript(APage) + close + "</html>\r\n";
}

// ---------------------------------------------------------------- forms

TIWAppForm::TIWAppForm(TIWApplication* AApplication)
    : TIWBaseControl(AApplication), app_(AApplication), layout_(std::make_unique<TIWLayoutMgrForm>()) {
  // The form tag renders without position, size, font or z-index style.
  StyleRenderOptions.RenderPosition = false;
  StyleRenderOptions.RenderSize = false;
  StyleRenderOptions.RenderFont = false;
  StyleRenderOptions.RenderZIndex = false;
}

TIWAppForm::~TIWAppForm() {
  // The application's active form is cleared only when it is this form, so another form's
  // activation is left alone.
  if (app_ && app_->GetActiveForm() == this) app_->SetActiveForm(nullptr);
}

void TIWAppForm::Show() {
  if (app_) app_->SetActiveForm(this);
}

void TIWAppForm::Hide() {
  if (app_ && app_->GetActiveForm() == this) app_->SetActiveForm(nullptr);
}

void TIWAppForm::SetLayoutMgr(std::unique_ptr<TIWLayoutMgr> layout) {
  // A null layout is ignored and the current one kept.
  if (layout) layout_ = std::move(layout);
}

void TIWAppForm::DoRender() { FillRealTabOrders(); }

void TIWAppForm::FillRealTabOrders() {
  tabOrders_.clear();
  // By the place each control answers (its owner's list, where it keeps
  // one), not by the stored value: after an insertion the stored values of
  // the others are out of date.
  std::vector<std::pair<int, TIWBaseControl*>> keyed;
  // Only controls with a non-negative TabOrder take part; stable_sort keeps collection order among
  // equal places.
  for (TIWBaseHTML40Component* c : AllComponents())
    if (auto* ctl = dynamic_cast<TIWBaseControl*>(c); ctl && ctl->TabOrder >= 0)
      keyed.emplace_back(ctl->GetTabOrder(), ctl);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& k : keyed) tabOrders_.push_back(k.second);
}

namespace {
// Depth-first: each control, then the controls inside it, then the container's components not yet
// collected; the linear search skips those already present.
void Collect(const IIWBaseContainer& cont, std::vector<TIWBaseHTML40Component*>& out) {
  for (TIWBaseControl* c : cont.ControlList()) {
    out.push_back(c);
    if (auto* sub = dynamic_cast<const IIWBaseContainer*>(c)) Collect(*sub, out);
  }
  for (int i = 0; i < cont.get_IWComponentsCount(); ++i)
    if (auto* h = dynamic_cast<TIWBaseHTML40Component*>(cont.IWComponents(i)))
      if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
}
}  // namespace

std::vector<TIWBaseHTML40Component*> TIWAppForm::AllComponents() const {
  std::vector<TIWBaseHTML40Component*> out;
  Collect(*this, out);
  return out;
}

TIWBaseHTML40Component* TIWAppForm::FindByHTMLName(std::string_view name) const {
  // An empty name never matches, even a component whose HTML name is empty.
  if (name.empty()) return nullptr;
  for (TIWBaseHTML40Component* c : AllComponents())
    if (c->HTMLName() == name) return c;
  return nullptr;
}

void TIWAppForm::ProcessContentFile(const std::string& AFile) {
  if (!page_ || AFile.empty()) return;
  // Root-relative paths and URLs with a scheme are used as given; other files go through the
  // controller's FileURL when there is a controller.
  bool absolute = AFile[0] == '/' || AFile.find("://") != std::string::npos;
  std::string url = absolute || !gServerController ? AFile : gServerController->FileURL(AFile);
  // The query is cut before the extension test, so "a.css?v=1" becomes a link file and anything
  // else a script file.
  std::string path = AFile.substr(0, AFile.find('?'));
  bool css = path.size() >= 4 && path.compare(path.size() - 4, 4, ".css") == 0;
  if (css) page_->AddLinkFile(url);
  else page_->AddScriptFile(url);
}

TIWHTMLTag* TIWAppForm::RenderComponent(TIWBaseHTML40Component* AComponent, TIWContainerContext& AContext) {
  TIWCompContext* ctx = AContext.AddComponent(AComponent);
  // Order: the component's tag, then any nested controls rendered into that tag, its scripts, its
  // content files and ready script, and the parent's post-processing.
  auto tag = AComponent->RenderMarkupLanguageTag(*ctx);
  if (auto* cont = dynamic_cast<IIWBaseContainer*>(AComponent)) {
    TIWContainerContext* inner = cont->InitContainerContext(AContext.PageContext());
    cont->RenderComponents(*inner, *AContext.PageContext(), tag.get());
  }
  AComponent->RenderScripts(*ctx);
  if (auto* files = dynamic_cast<IIWContentFiles*>(AComponent)) {
    for (const auto& f : files->GetContentFiles()) ProcessContentFile(f);
    AContext.PageContext()->AddToOnReady(files->GetOnReadyScript());
  }
  if (auto* parent = dynamic_cast<IIWBaseContainer*>(AContext.Container()))
    parent->DoPostRenderProcessing(tag.get(), *ctx, AComponent);
  TIWHTMLTag* raw = tag.get();
  // The context takes ownership of the tag; the returned pointer stays usable while the context
  // holds it.
  AContext.SetTag(AComponent, std::move(tag));
  return raw;
}

std::unique_ptr<TIWHTMLTag> TIWAppForm::RenderHTML(TIWCompContext&) {
  auto tag = std::make_unique<TIWHTMLTag>("form");
  tag->AddStringParam("id", "SubmitForm");
  tag->AddStringParam("name", "SubmitForm");
  tag->AddStringParam("method", "POST");
  tag->AddStringParam("action", formAction_);
  tag->AddStringParam("onsubmit", "return FormDefaultSubmit();");
  return tag;
}

std::string TIWAppForm::RenderBody(TIWPageContext40& APage) {
  TIWCompContext formCtx(this, nullptr, &APage);
  auto formTag = RenderMarkupLanguageTag(formCtx);
  APage.SetFormContainerContext(std::make_unique<TIWContainerContext>(this, &APage));
  RenderComponents(*APage.FormContainerContext(), APage, formTag.get());
  RenderScripts(formCtx);
  std::string token = app_ ? app_->Token() : std::string();
  auto hidden = [&](const char* name, const std::string& value) {
    TIWHTMLTag* t = formTag->AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
    t->AddStringParam("type", "hidden");
    t->AddStringParam("name", name);
    t->AddStringParam("value", value);
  };
  // The token and two empty submit fields are added to every form.
  hidden("ZQ_TOKEN", token);
  hidden("ZQ_SUBMITTER", "");
  hidden("ZQ_SUBMITPARAM", "");
  TIWHTMLTag& fields = APage.HiddenFieldTag();
  if (fields.HasContents()) {
    // The hidden fields are written without their wrapper.
    std::string html = fields.RenderToString();
    // The offsets remove the 5 characters of "<div>" and the 6 of "</div>", keeping only the
    // fields.
    html = html.substr(5, html.size() - 11);  // "<div>" ... "</div>"
    formTag->AddRawText(html);
  }
  std::string r = formTag->RenderToString();
  // Without a form tag from the layout, the text after the first ">" up to the closing "</form>"
  // is kept.
  if (!layout_->GetFormTag()) {
    // A template supplies the form tag: only the contents are written.
    size_t open = r.find('>');
    r = r.substr(open + 1, r.size() - open - 1 - std::string("</form>").size());
  }
  return r;
}

std::string TIWAppForm::RenderPageScript(TIWPageContext40& APage) {
  std::string token = app_ ? app_->Token() : std::string();
  // The page script: client objects, init code, body script, ready code, focus.
  std::string url = gServerController ? gServerController->CallbackURL() : std::string("/$/callback");
  std::string s = "\r\n<script type=\"text/javascript\"" + APage.NonceAttr() + ">\r\n";
  s += "var GZQToken=" + JSString(token) + ", GZQCallbackUrl=" + JSString(url) + ";\r\n";
  s += "function InitIWCLObjects() {\r\n" + APage.GetIWCLInitProc() + "\r\n}\r\n";
  s += "function Initialize() {\r\n" + APage.GetInitProc() + "\r\n" + APage.GetInitProcDoLastCode() + "\r\n}\r\n";
  s += "if (typeof InitRects != \"function\") window.InitRects = function () {};\r\n";
  s += APage.BodyScript() + "\r\n";
  // Ready code is wrapped in a jQuery ready handler only when there is some.
  if (!APage.GetOnReadyProc().empty()) s += "jQuery(function(){\r\n" + APage.GetOnReadyProc() + "\r\n});\r\n";
  if (!APage.GetFocusInitCode().empty()) s += APage.GetFocusInitCode() + "\r\n";
  // The message script is taken, so it is written into one page only.
  if (app_) s += app_->TakeMessageScript();
  s += "</script>\r\n";
  return s;
}

void TIWAppForm::AddFocusCode(const std::string& AScript) {
  // Focus code arriving while no page is rendering waits in pendingFocus_ and moves into the next
  // page.
  if (page_)
    page_->SetFocusInitCode(page_->GetFocusInitCode() + AScript);
  else
    pendingFocus_ += AScript;
}

std::string TIWAppForm::RenderPage() {
  TIWPageContext40 page(app_, this);
  // Every page response has a nonce of its own; callbacks of the page use it.
  page.SetScriptNonce(NewScriptNonce());
  TIWHandlerScripts handlers;  // the page's handler texts (see TIWLayoutMgr::RenderPage)
  if (app_) app_->SetScriptNonce(page.ScriptNonce());
  page.BodyScript() = "InitRects();\r\nInitIWCLObjects();\r\nInitialize();\r\nBody_OnResize();";
  // The destructor runs on every exit from RenderPage, exceptions included: it clears page_ (which
  // points at the local page), every container context, each refresh flag and the tab orders.
  struct Reset {
    TIWAppForm* f;
    ~Reset() {
      f->page_ = nullptr;
      for (TIWBaseHTML40Component* c : f->AllComponents()) {
        if (auto* cont = dynamic_cast<IIWBaseContainer*>(c)) cont->ResetContainerContext();
        c->SetDoRefreshControl(false);
      }
      f->ResetContainerContext();
      f->ClearRealTabOrders();
    }
  } reset{this};
  page_ = &page;
  page.SetFocusInitCode(std::move(pendingFocus_));
  // A moved-from string has an unspecified value, so it is cleared explicitly.
  pendingFocus_.clear();
  // Tab orders are filled before the body renders, and the body renders before the layout
  // processes controls and builds the page around it.
  DoRender();
  std::string body = RenderBody(page);
  layout_->ProcessControls(page);
  return layout_->RenderPage(*this, page, body);
}

}  // namespace zq
