/*
 * Implements the render contexts declared in host/context.h. The page context keeps ordered lists
 * of head files and global script, dropping empty and duplicate entries, and joins the other
 * script and style texts into strings with CR LF between pieces. A container context owns one
 * component context per child, plus that child's rendered tag once one is stored, and finds
 * entries by a linear search on the component pointer. Component contexts hold the page context
 * they were created with and forward their adders to it.
 */
#include "host/context.h"

#include <algorithm>

#include "host/application.h"
#include "host/http.h"

namespace zq {

namespace {
// Exact, case-sensitive comparison, so two URLs that differ only in case or in a query string are
// kept as separate entries.
bool Contains(const std::vector<std::string>& v, std::string_view s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
// Returns false both for an empty text and for one already present, so a caller cannot tell the
// two cases apart; empty texts are never stored.
bool AddOnce(std::vector<std::string>& v, std::string_view s) {
  if (s.empty() || Contains(v, s)) return false;
  v.emplace_back(s);
  return true;
}
}  // namespace

TIWPageContext40::TIWPageContext40(TIWApplication* app, TIWAppForm* form)
    : app_(app),
      form_(form),
      hidden_(std::make_unique<TIWHTMLTag>("div")),
      body_(std::make_unique<TIWHTMLTag>("body")) {
  // The nonce is copied from the application once, at construction; without an application it
  // stays empty until SetScriptNonce, and NonceAttr() then yields nothing.
  if (app_) nonce_ = app_->ScriptNonce();
}

std::string TIWPageContext40::NonceAttr() const {
  // The leading space lets the result be pasted straight after the previous attribute; the value
  // is HTML-escaped because it sits inside double quotes.
  return nonce_.empty() ? std::string() : " nonce=\"" + HTMLEscape(nonce_) + "\"";
}

TIWPageContext40::~TIWPageContext40() = default;

bool TIWPageContext40::AddLinkFile(std::string_view url) { return AddOnce(linkFiles_, url); }
bool TIWPageContext40::AddScriptFile(std::string_view url) { return AddOnce(scriptFiles_, url); }
bool TIWPageContext40::AddPreScriptFile(std::string_view url) { return AddOnce(preScriptFiles_, url); }
bool TIWPageContext40::HasLinkFile(std::string_view url) const { return Contains(linkFiles_, url); }
bool TIWPageContext40::HasScriptFile(std::string_view url) const { return Contains(scriptFiles_, url); }

std::string TIWPageContext40::RenderLinkFiles() const {
  std::string r;
  // Each URL is HTML-escaped because it is written inside a double-quoted href.
  for (const auto& f : linkFiles_) r += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + HTMLEscape(f) + "\">\r\n";
  return r;
}

namespace {
// `nonce` is the finished attribute text from NonceAttr(), possibly empty, and is inserted as it
// is after the type attribute.
std::string ScriptTags(const std::vector<std::string>& files, const std::string& nonce) {
  std::string r;
  for (const auto& f : files)
    r += "<script type=\"text/javascript\"" + nonce + " src=\"" + HTMLEscape(f) + "\"></script>\r\n";
  return r;
}
}  // namespace

std::string TIWPageContext40::RenderScriptFiles() const { return ScriptTags(scriptFiles_, NonceAttr()); }
std::string TIWPageContext40::RenderPreScriptFiles() const { return ScriptTags(preScriptFiles_, NonceAttr()); }

bool TIWPageContext40::AddToJavaScriptOnce(std::string_view script) { return AddOnce(javaScript_, script); }

void TIWPageContext40::PrependJavaScript(std::string_view script) {
  // No duplicate check: prepending "a" and then "b" gives "b" before "a". A later
  // AddToJavaScriptOnce of either text is still refused because the text is now in the list.
  if (!script.empty()) javaScript_.insert(javaScript_.begin(), std::string(script));
}

std::string TIWPageContext40::GetJavaScript() const {
  std::string r;
  for (const auto& s : javaScript_) {
    // The separator goes only between entries, so the result has no trailing CR LF and is empty
    // for an empty list.
    if (!r.empty()) r += "\r\n";
    r += s;
  }
  return r;
}

void TIWPageContext40::Append(std::string& to, std::string_view s) {
  if (s.empty()) return;
  // A CR LF goes between pieces unless the text so far already ends in "\n": "a" plus "b" gives
  // "a\r\nb", while "a\n" plus "b" gives "a\nb". An empty piece changes nothing.
  if (!to.empty() && to.back() != '\n') to += "\r\n";
  to += s;
}

std::string TIWPageContext40::RenderStyleTag() const {
  if (styles_.empty()) return {};
  return "<style type=\"text/css\">" + styles_ + "</style>";
}

void TIWPageContext40::AddHiddenField(std::string_view name, std::string_view value) {
  // The input has no closing tag, and its id repeats its name so that script can find it by id. A
  // name added twice produces two inputs.
  TIWHTMLTag* t = hidden_->AddTag("input", TIWHTMLTag::TClosingTag::ctdNone);
  t->AddStringParam("type", "hidden");
  t->AddStringParam("name", name);
  t->AddStringParam("id", name);
  t->AddStringParam("value", value);
}

void TIWPageContext40::SetFormContainerContext(std::unique_ptr<TIWContainerContext> ctx) {
  // Replacing the context destroys the one held before, along with all the child contexts and tags
  // it owns.
  formContext_ = std::move(ctx);
}

TIWCompContext::TIWCompContext(TIWBaseHTML40Component* component, TIWContainerContext* container,
                               TIWPageContext40* page)
    : component_(component), container_(container), page_(page) {}

TIWContainerContext::TIWContainerContext(TIWBaseHTML40Component* container, TIWPageContext40* page)
    : container_(container), page_(page) {}

TIWContainerContext::~TIWContainerContext() = default;

// Returns the first entry whose context belongs to `c`; AddComponent keeps at most one entry per
// component.
const TIWContainerContext::Item* TIWContainerContext::FindItem(const TIWBaseHTML40Component* c) const {
  for (const auto& it : items_)
    if (it.context->Component() == c) return &it;
  return nullptr;
}

TIWCompContext* TIWContainerContext::AddComponent(TIWBaseHTML40Component* component) {
  // Adding a child again returns its existing context, so each child keeps exactly one context and
  // one entry.
  if (const Item* it = FindItem(component)) return it->context.get();
  // The tag stays null until SetTag stores one.
  items_.push_back({std::make_unique<TIWCompContext>(component, this, page_), nullptr});
  return items_.back().context.get();
}

TIWCompContext* TIWContainerContext::Find(const TIWBaseHTML40Component* component) const {
  const Item* it = FindItem(component);
  return it ? it->context.get() : nullptr;
}

// For a component without an entry, nothing is stored and the given tag is destroyed when this
// function returns.
void TIWContainerContext::SetTag(const TIWBaseHTML40Component* component, std::unique_ptr<TIWHTMLTag> tag) {
  for (auto& it : items_)
    if (it.context->Component() == component) {
      it.tag = std::move(tag);
      return;
    }
}

TIWHTMLTag* TIWContainerContext::Tag(const TIWBaseHTML40Component* component) const {
  const Item* it = FindItem(component);
  return it ? it->tag.get() : nullptr;
}

// Moves the tag out and leaves null behind, so afterwards Tag() returns null for this child while
// its context stays in place.
std::unique_ptr<TIWHTMLTag> TIWContainerContext::TakeTag(const TIWBaseHTML40Component* component) {
  for (auto& it : items_)
    if (it.context->Component() == component) return std::move(it.tag);
  return nullptr;
}

}  // namespace zq
