/*
 * Re-renders a region during an ajax callback into HTML plus a script that puts it into the
 * browser page. RenderHTML points the owning form at a temporary page context and renders the
 * region with the session's callback flag turned off. It then assembles a style element, a script
 * element and the body around the region's tag. LoaderScript builds the script that removes the
 * old element and its client objects, then loads the page's style and script files. It loads them
 * either lazily through LazyLoad or by appending head tags. GetRenderRegionAsyncToHTMLName runs
 * this in script mode and adds the code that inserts the HTML at a target.
 * RenderRegionAsyncToHTMLName adds that script to the ajax response. TRenderScope restores the
 * session, form and page on every exit. ZQInstallAsyncRender connects all this to the region
 * base's AjaxReRender.
 */
#include "framework/rerender.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "events/jscript.h"
#include "foundation/format.h"
#include "foundation/html.h"
#include "foundation/jqcommon.h"
#include "foundation/stringlist.h"
#include "framework/region.h"
#include "host/application.h"
#include "host/context.h"
#include "host/zqhelpers.h"

namespace zq {

// The method that rramDefaultMethod stands for. It is read each time IsLazy resolves a method.
TRenderRegionAsyncMethod ZQRenderAsyncMethod = rramOldMethod;

namespace {

constexpr const char* kCRLF = "\r\n";

// What one render keeps between its steps: the lazy content function's name
// and the hidden-input script the loader's innermost callback applies.
struct TRenderState {
  // Set once per state: the content-function prefix followed by Suffix.
  std::string ContentFunction;
  // Six random characters that make the loader's list variable names unique on the page.
  std::string Suffix;
  // Filled only in lazy mode. LoaderScript emits it once inside the innermost callback and then
  // clears it.
  std::string PendingHiddenInputs;
};

bool IsLazy(TRenderRegionAsyncMethod AMethod) {
  // Any method ordered after rramOldMethod is lazy; the default resolves through the global
  // setting first.
  if (AMethod == rramDefaultMethod) AMethod = ZQRenderAsyncMethod;
  return AMethod > rramOldMethod;
}

// The element lookup "$(\"#ID\")" with the ID through the script escaper: the
// same text as ZQGetJQuery for a plain name, a valid literal for any other.
std::string Lookup(const std::string& AID) {
  // For ID "R1" the argument is the escaped literal of "#R1". Escaping keeps the expression valid
  // for names with quotes or backslashes.
  return ZQJQuery + "(" + ZQJsEscape("#" + AID) + ")";
}

std::string HTMLNameOf(const TObject* AControl) {
  // Falls back to the HTML component's own name when the helper gives none. The result is empty if
  // neither gives a name.
  std::string name = ZQGetCtrlHTMLName(AControl);
  if (name.empty())
    if (auto* h = dynamic_cast<const IIWBaseHTMLComponent*>(AControl)) name = h->HTMLName();
  return name;
}

// The region's parent, or the parent's parent when the parent is a frame.
TIWBaseControl* ContainerParent(TIWBaseControl* ARegion) {
  TIWBaseControl* p = ARegion->Parent();
  // Only one frame level is skipped: a frame inside a frame yields the inner frame's parent frame.
  if (p && dynamic_cast<TIWFrame*>(p)) p = p->Parent();
  return p;
}

TIWAppForm* OwningForm(TIWBaseControl* ARegion) {
  // Parents are searched first, then owners, so a region that is not placed can still find its
  // form through ownership.
  for (TIWBaseControl* c = ARegion->Parent(); c; c = c->Parent())
    if (auto* f = dynamic_cast<TIWAppForm*>(c)) return f;
  for (TComponent* o = ARegion->Owner(); o; o = o->Owner())
    if (auto* f = dynamic_cast<TIWAppForm*>(o)) return f;
  return nullptr;
}

// ---------------------------------------------------------------- loader (C)

// The removal texts of an object and of everything in it, depth first; each
// non-empty piece goes in front of what was collected so far.
struct TRemoval {
  std::string Text;
  bool HasInputLines = false;
  std::string Separator;

  // A piece goes in front with the separator between. For example, with Text "a", piece "b" and
  // separator " ", Text becomes "b a". Empty pieces are dropped.
  void Prepend(const std::string& APiece) {
    if (APiece.empty()) return;
    Text = Text.empty() ? APiece : APiece + Separator + Text;
  }

  // Children are visited before an object's own pieces, and every piece is prepended. An object's
  // input removal therefore ends up first, then its plugin destroy, then its release script, then
  // its children's texts, with later children in front of earlier ones. A comp region with a
  // component visits only that component, not its own children.
  void Visit(TComponent* AObject) {
    if (auto* compRegion = dynamic_cast<TIWZQCompRegion*>(AObject);
        compRegion && compRegion->FComponent) {
      Visit(compRegion->FComponent);
    } else if (auto* cont = dynamic_cast<IIWBaseContainer*>(AObject)) {
      std::vector<TComponent*> seen;
      for (TIWBaseControl* child : cont->ControlList()) {
        // Library components owned by a frame child are visited before the frame itself.
        if (auto* frame = dynamic_cast<TIWFrame*>(child)) {
          for (int i = 0; i < frame->ComponentCount(); ++i)
            if (auto* c = dynamic_cast<TIWZQJQComponent*>(frame->Components(i))) {
              Visit(c);
              // Remembered so that the loop below does not visit a component that was already
              // reached through a frame.
              seen.push_back(c);
            }
        }
        Visit(child);
      }
      // The library components placed in the container render inside it too.
      for (int i = 0; i < cont->get_IWComponentsCount(); ++i) {
        auto* c = dynamic_cast<TIWZQJQComponent*>(cont->IWComponents(i));
        if (c && std::find(seen.begin(), seen.end(), c) == seen.end()) Visit(c);
      }
    }
    if (auto* ajax = dynamic_cast<IIWZQJSAjaxRender*>(AObject)) {
      Prepend(ajax->GetReleaseIWCLJs());
      Prepend(ajax->GetPluginDestroyJs());
    }
    if (auto* input = dynamic_cast<IIWInputControl*>(AObject)) {
      std::string lines;
      for (const std::string& name : input->GetInputControlNames())
        lines += "frm.find(\"input[name='" + ZQJsEscapeUnquoted(name) + "']\").remove();";
      // Tells LoaderScript to declare frm before the removal text uses it.
      if (!lines.empty()) HasInputLines = true;
      Prepend(lines);
    }
  }
};

// Empty names are skipped. The comma test looks at the length, so no leading comma appears after
// skipped entries. For example, {"a.js","","b.js"} gives [ "a.js" , "b.js" ] as escaped literals
// joined by commas.
std::string FileList(const std::vector<std::string>& AFiles) {
  std::string r = "[";
  for (size_t i = 0; i < AFiles.size(); ++i) {
    if (AFiles[i].empty()) continue;
    if (r.size() > 1) r += ",";
    r += ZQJsEscape(AFiles[i]);
  }
  return r + "]";
}

// Script files in load order: the pre-script files first, as the page head
// writes them.
std::vector<std::string> ScriptFiles(const TIWPageContext40& APage) {
  // Pre-script files come first and script files follow, in page order.
  std::vector<std::string> files = APage.PreScriptFiles();
  files.insert(files.end(), APage.ScriptFiles().begin(), APage.ScriptFiles().end());
  return files;
}

struct TRenderArgs {
  TIWBaseControl* Region = nullptr;
  bool BrowserResize = false;
  bool KeepPosition = false;
  bool Lazy = false;
  std::string AfterLazyLoadJS;
  std::string AppendToHTMLID;
  bool ScriptMode = false;  // a script list was given
};

// The loader script. In HTML mode (no script list) of the lazy method,
// AContent is the content the loader inserts in place of the placeholder.
std::string LoaderScript(const TRenderArgs& A, TRenderState& S, TIWPageContext40& APage,
                         const std::string& AContent) {
  // The loader runs in this order: the content function (lazy HTML mode), the removals, the client
  // object release, the parent capture, the element removal (script mode), and finally the file
  // loading.
  TIWZQJScript js;
  const std::string name = HTMLNameOf(A.Region);
  if (A.Lazy && !A.ScriptMode) {
    // The content function the loader calls: it puts the content where the
    // placeholder written in front of this script stands.
    js.AddF("function %s(){", S.ContentFunction);
    js.AddF("var htm = %s;", ZQJsEscape(AContent));
    js.AddF("var tempHtmlElem = %s;", Lookup(name + "_temp_id"));
    js.Add("if (tempHtmlElem.length > 0) { tempHtmlElem.replaceWith(htm);");
    js.AddF("}else{ %s(\"body\").append(htm); }", ZQJQuery);
    js.Add("}");
  }
  TRemoval removal;
  removal.Separator = ZQJavascriptDebug() ? kCRLF : " ";
  removal.Visit(A.Region);
  if (!removal.Text.empty()) {
    if (removal.HasInputLines) js.AddF("var frm = %s(getSubmitForm());", ZQJQuery);
    js.Add(removal.Text);
  }
  if (auto* region = dynamic_cast<TIWCustomRegion*>(A.Region)) {
    const std::string iwcl = region->GetIWCLName();
    // Release_IWCL runs only when the client-side global is defined.
    js.AddF("if (typeof(%s) != \"undefined\") Release_IWCL(%s);", iwcl, iwcl);
  }
  if (A.AppendToHTMLID.empty() && ZQGetParentNoFormTag(A.Region))
    js.AddF("$elParent = %s.parent();", Lookup(name));
  if (A.ScriptMode) {
    auto* ajax = dynamic_cast<IIWZQJSAjaxRender*>(A.Region);
    // Without the ajax render interface the element is removed by its ID. With KeepPosition the
    // interface's temp-ID script is used; the keep-position insertion later looks for an element
    // with ID name + "_temp_id".
    if (!ajax)
      js.Add(ZQJQuery + "(" + ZQJsEscape("#" + name) + ").remove();");
    else
      js.Add(A.KeepPosition ? ajax->GetHtmlReplaceWithTempIDJS() : ajax->GetHtmlRemoveJs());
  }
  const std::vector<std::string> scripts = ScriptFiles(APage);
  // Lazy loading nests the steps: the filtered CSS list loads, then the JS list, then the pending
  // hidden inputs run, then the content function, then AAfterLazyLoadJS.
  if (A.Lazy) {
    js.AddF("var filteredCssList_%s = ZQFilterLoadedFiles(%s,true);", S.Suffix,
            FileList(APage.LinkFiles()));
    js.AddF("var filteredJsList_%s = ZQFilterLoadedFiles(%s,false);", S.Suffix, FileList(scripts));
    js.AddF("LazyLoad.css(filteredCssList_%s, function () {", S.Suffix);
    js.AddF("  LazyLoad.js(filteredJsList_%s, function () {", S.Suffix);
    if (!S.PendingHiddenInputs.empty()) js.Add(S.PendingHiddenInputs);
    // Cleared, so a second loader built from the same state does not apply the inputs again.
    S.PendingHiddenInputs.clear();
    js.AddF("    %s();", S.ContentFunction);
    if (!A.AfterLazyLoadJS.empty()) js.Add(A.AfterLazyLoadJS);
    js.Add("  });");
    js.Add("});");
  } else {
    // The tag strings are built only when the client helpers exist. In script mode they are not
    // appended to the head, because the insertion script concatenates links and scripts into htm.
    js.Add("var links = \"\";");
    js.Add("if (AddLinkTags) {");
    for (const std::string& f : APage.LinkFiles())
      if (!f.empty()) js.AddF("  links += AddLinkTags(%s);", ZQJsEscape(f));
    js.Add("}");
    if (!A.ScriptMode) js.AddF("if (links!= \"\") %s(\"head\").append(links);", ZQJQuery);
    js.Add("var scripts = \"\";");
    js.Add("if (AddScriptTags) {");
    for (const std::string& f : scripts)
      if (!f.empty()) js.AddF("  scripts += AddScriptTags(%s);", ZQJsEscape(f));
    js.Add("}");
    if (!A.ScriptMode) js.AddF("if (scripts!= \"\") %s(\"head\").append(scripts);", ZQJQuery);
  }
  std::string text = js.GetJoined();
  const std::string sep = ZQJavascriptDebug() ? kCRLF : " ";
  // A trailing separator, if the joined text ends with one, is dropped once.
  if (text.size() >= sep.size() && text.compare(text.size() - sep.size(), sep.size(), sep) == 0)
    text.resize(text.size() - sep.size());
  // HTML mode wraps the loader in a script tag with the page's nonce; script mode returns bare
  // code for AScripts.
  if (!A.ScriptMode)
    text = "<script type=\"text/javascript\"" + APage.NonceAttr() + ">" + kCRLF + text + kCRLF + "</script>";
  return text;
}

// ---------------------------------------------------------------- HTML (B, D)

// Restores what a render changed on the session, the form and the region,
// also after an error.
struct TRenderScope {
  TIWApplication* Session = nullptr;
  bool WasCallBack = false;
  TIWAppForm* Form = nullptr;
  TIWPageContext40* OldPage = nullptr;
  std::unique_ptr<TIWPageContext40> Page;
  std::unique_ptr<TIWContainerContext> OldFormContext;
  bool FormContextMoved = false;

  // Container contexts that point at the temporary page are reset before the page is destroyed;
  // otherwise they would point at a freed page. After that the form gets its old page back and its
  // real tab orders are cleared. The callback flag is restored last.
  ~TRenderScope() {
    if (Form) {
      if (Page) {
        for (TIWBaseHTML40Component* c : Form->AllComponents())
          if (auto* cont = dynamic_cast<IIWBaseContainer*>(c);
              cont && cont->ContainerContext() &&
              cont->ContainerContext()->PageContext() == Page.get())
            cont->ResetContainerContext();
      }
      Form->SetPageContext(OldPage);
      Form->ClearRealTabOrders();
    }
    Page.reset();
    if (Session) Session->SetIsCallBack(WasCallBack);
  }
};

std::string StyleElement(const TIWPageContext40& APage) {
  // Returns the style tag plus CR LF only when it has non-blank content between the first '>' and
  // the tag's last eight characters. For example, "<style></style>" leaves "" and gives an empty
  // string.
  std::string tag = APage.RenderStyleTag();
  if (tag.empty()) return {};
  const size_t open = tag.find('>');
  std::string content = open == std::string::npos ? std::string() : tag.substr(open + 1);
  content = content.size() >= 8 ? content.substr(0, content.size() - 8) : std::string();
  return ZQTrim(content).empty() ? std::string() : tag + kCRLF;
}

// The hidden inputs of the render as the script that puts each in place of
// the submit form's input of the same name (empty without hidden inputs).
std::string HiddenInputScript(TIWPageContext40& APage) {
  TIWHTMLTag& fields = APage.HiddenFieldTag();
  if (!fields.HasContents()) return {};
  // Rendered without line breaks so that it can go into one script string literal.
  std::string html = ZQJsNoLineBreaks(fields.RenderToString(), true);
  const std::string open = "<" + fields.Name() + ">";
  // The outer tag is stripped only when it is written exactly as "<Name>". Everything up to the
  // last "</" is kept.
  if (html.find(open) != std::string::npos) {
    const size_t start = html.find(open) + open.size();
    const size_t end = html.rfind("</");
    html = html.substr(start,
                       end == std::string::npos || end < start ? std::string::npos : end - start);
  }
  html = ZQTrim(html);
  // Cleared so that the same inputs do not render a second time with the page.
  fields.ClearContents();
  TIWZQJScript js;
  js.AddF("var hid = %s;", ZQJsEscape(html));
  js.AddF("var tempDiv = %s(\"<div />\").append(hid);", ZQJQuery);
  js.Add("var ninps = tempDiv.find(\"input\");");
  js.AddF("var frm = %s(getSubmitForm());", ZQJQuery);
  // Each new input first removes the submit form's input of the same name, so the append leaves
  // one input per name.
  js.Add("ninps.each( function(i) {");
  js.Add(" var old = frm.find('input[name=\"'+ninps[i].name+'\"]');");
  js.Add(" if (old && old.length) old.remove();");
  js.Add("});");
  js.Add("frm.append(hid);");
  return js.GetJoined();
}

// Renders the region; false when it failed with a message shown to the
// session. AScripts receives the loader in script mode.
bool RenderHTML(const TRenderArgs& A, TRenderState& S, std::string& AStream,
                TStringList* AScripts) {
  TIWBaseControl* region = A.Region;
  const std::string regionName = region ? region->GetName() : std::string();
  TRenderScope scope;
  // May be null. Without a session, errors are rethrown instead of shown.
  scope.Session = gGetWebApplicationThreadVar();
  try {
    if (!region) throw EIWZQJQuery("Region not assigned!");
    // Created only on the first render with this state; both the placeholder content and
    // LoaderScript need the name.
    if (A.Lazy && S.ContentFunction.empty()) {
      S.Suffix = ZQRandomString(6);
      S.ContentFunction = kZQContentFunctionPrefix + S.Suffix;
    }
    TIWBaseControl* parent = ContainerParent(region);
    if (!parent)
      throw EIWZQJQuery(
          Format("Region \"%s\" does not have a valid container Parent!", regionName));
    TIWAppForm* form = OwningForm(region);
    if (!form) throw EIWZQJQuery(Format("Region \"%s\" is not owned by a IWForm!", regionName));

    // The region renders as in a page: ZQIsCallBack answers false meanwhile.
    if (scope.Session) {
      // Turned off so that ZQIsCallBack answers false while the region renders; the scope restores
      // the old value.
      scope.WasCallBack = scope.Session->IsCallBack();
      scope.Session->SetIsCallBack(false);
    }
    // The region is made visible before it renders.
    region->SetVisible(true);

    scope.Form = form;
    scope.OldPage = form->PageContext();
    scope.Page = std::make_unique<TIWPageContext40>(form->Application(), form);
    TIWPageContext40& page = *scope.Page;
    // With a browser resize, Body_OnResize() runs at the end of Initialize_<name>.
    page.BodyScript() = A.BrowserResize ? "Body_OnResize();" : "";
    // Render calls go through the form's page context, which is why it is switched to the
    // temporary page; the scope switches it back.
    form->SetPageContext(&page);
    form->FillRealTabOrders();
    page.SetFormContainerContext(std::make_unique<TIWContainerContext>(form, &page));

    const std::string name = HTMLNameOf(region);
    // Makes the page's init code call the region's client-object function that the script element
    // defines.
    page.AddToInitProc("InitIWCLObjects_" + name + "();");
    form->RenderComponent(region, *page.FormContainerContext());

    // The body tag of a form layout: the resize handler as the page has it.
    if (dynamic_cast<TIWLayoutMgrForm*>(&form->LayoutMgr())) {
      if (ZQResizeFix)
        page.BodyTag().RemoveParam("onResize");
      else
        page.BodyTag().AddStringParam("onResize", "return Body_OnResize();");
    }
    form->LayoutMgr().ProcessControls(page);

    // Hidden inputs: applied before the content's own script, or by the
    // loader once the files are there (lazy).
    std::string hidden = HiddenInputScript(page);
    // Lazy renders defer the inputs to the loader. Otherwise they are prepended as a ready
    // handler, so they run before the rest of the page script.
    if (!hidden.empty()) {
      if (A.Lazy)
        S.PendingHiddenInputs = hidden;
      else
        page.PrependJavaScript("$(function() { " + hidden + " });");
    }

    // D1: the region's tag, written into the body buffer.
    std::string body;
    // Without a tag for the region, the body stays empty.
    if (TIWHTMLTag* tag = page.FormContainerContext()->Tag(region)) {
      form->LayoutMgr().InsertClassID(*tag);
      if (dynamic_cast<IIWBaseContainer*>(region)) {
        body = tag->RenderToString();
      } else if (dynamic_cast<IIWInputControl*>(region) ||
                 dynamic_cast<IIWSubmitControl*>(region)) {
        // Input and submit controls that are not containers are wrapped so their inputs sit inside
        // a form when the layout uses a form tag; otherwise they sit in a DIV. TakeTag moves the
        // tag out of the context into the wrapper.
        TIWHTMLTag wrap(form->LayoutMgr().GetFormTag() ? "FORM" : "DIV");
        if (form->LayoutMgr().GetFormTag())
          wrap.AddStringParam("onSubmit", "return FormDefaultSubmit();");
        wrap.AddTag(page.FormContainerContext()->TakeTag(region));
        body = wrap.RenderToString();
      } else {
        body = tag->RenderToString();
      }
    }

    // D4: the script element.
    // The element carries an ID so that it takes itself out once it has run:
    // jQuery leaves the inline scripts it inserts in the page.
    const std::string scriptID = name + "_script";
    std::string script =
        "<script type=\"text/javascript\"" + page.NonceAttr() + " id=\"" + HTMLEscape(scriptID) + "\">" + kCRLF;
    script += page.GetJavaScript() + kCRLF;
    script += "function InitIWCLObjects_" + name + "() {" + kCRLF;
    script += page.GetIWCLInitProc() + kCRLF;
    script += std::string("}") + kCRLF;
    script += "function Initialize_" + name + "() { " + kCRLF;
    script += page.GetInitProc() + kCRLF;
    if (!page.GetInitProcDoLastCode().empty()) script += page.GetInitProcDoLastCode() + kCRLF;
    script += page.GetOnReadyProc() + kCRLF;
    if (!page.BodyScript().empty()) script += page.BodyScript() + kCRLF;
    script += std::string("}") + kCRLF;
    script += ZQJQuery + "(function() {" + kCRLF;
    script += "  " + Lookup(scriptID) + ".remove();" + kCRLF;
    // Both forms call Initialize_<name> inside the ready handler. The non-lazy form calls it while
    // building the arguments of the body "load" binding.
    if (A.Lazy)
      script += "  Initialize_" + name + "();" + kCRLF;
    else
      script += "  " + ZQJQuery + "(\"body\").on(\"load\",Initialize_" + name + "());" + kCRLF;
    script += std::string("});") + kCRLF;
    script += std::string("</script>") + kCRLF;

    // The body tag holding the body buffer.
    std::unique_ptr<TIWHTMLTag> bodyTag = std::make_unique<TIWHTMLTag>(page.BodyTag().Name());
    std::string bodyHtml = page.BodyTag().RenderToString();
    const std::string close = "</" + page.BodyTag().Name() + ">";
    // The region's body goes just before the body tag's closing tag. If the rendered body does not
    // end with that tag, the region's HTML is used alone.
    if (bodyHtml.size() >= close.size() &&
        bodyHtml.compare(bodyHtml.size() - close.size(), close.size(), close) == 0)
      bodyHtml = bodyHtml.substr(0, bodyHtml.size() - close.size()) + body + close;
    else
      bodyHtml = body;

    std::string content =
        StyleElement(page) + script + "</HEAD>" + kCRLF + bodyHtml + "</HTML>" + kCRLF;
    // Script mode: the loader goes to AScripts, and the content opener is added later by the
    // insertion script. Lazy HTML mode: a placeholder div is followed by a loader that holds the
    // full document. Plain HTML mode: the loader comes first, then the document.
    if (A.ScriptMode) {
      AScripts->Add(LoaderScript(A, S, page, {}));
      AStream += content;
    } else if (A.Lazy) {
      content = std::string("<HTML><HEAD>") + kCRLF + kCRLF + content;
      AStream += "<div id=\"" + HTMLEscape(name + "_temp_id") + "\"></div>" + kCRLF +
                 LoaderScript(A, S, page, content);
    } else {
      AStream += LoaderScript(A, S, page, {}) + kCRLF + "<HTML><HEAD>" + kCRLF + kCRLF + content;
    }
    return true;
  } catch (const EIWZQJQuery& e) {
    // Without a session the error is rethrown. With one it is shown as a message, false is
    // returned and AStream is left unchanged.
    if (!scope.Session) throw;
    scope.Session->ShowMessage(e.what());
    return false;
  }
}

TRenderArgs MakeArgs(TIWBaseControl* ARegion, bool ABrowserResize, bool AKeepPosition,
                     TRenderRegionAsyncMethod AMethod, const std::string& AAfterLazyLoadJS,
                     const std::string& AAppendToHTMLID, bool AScriptMode) {
  TRenderArgs a;
  a.Region = ARegion;
  a.BrowserResize = ABrowserResize;
  a.KeepPosition = AKeepPosition;
  // Resolved here, so the global method in force at the call applies to the whole render.
  a.Lazy = IsLazy(AMethod);
  a.AfterLazyLoadJS = AAfterLazyLoadJS;
  a.AppendToHTMLID = AAppendToHTMLID;
  a.ScriptMode = AScriptMode;
  return a;
}

}  // namespace

// ---------------------------------------------------------------- script (A)

std::string GetRenderRegionAsyncToHTMLName(TIWBaseControl* ARegion, bool AReplace,
                                           const std::string& AHTMLName, bool ABrowserResize,
                                           bool AKeepPosition, TRenderRegionAsyncMethod AMethod,
                                           const std::string& AAfterLazyLoadJS,
                                           const std::string& AAppendToHTMLID) {
  // The parent, after skipping one frame, must be a container and either the form or an HTML
  // component.
  if (!ARegion) throw EInvalidPointer();
  TIWBaseControl* parent = ContainerParent(ARegion);
  const bool parentIsForm = parent && dynamic_cast<TIWAppForm*>(parent);
  if (!parent || !dynamic_cast<IIWBaseContainer*>(parent) ||
      (!parentIsForm && !dynamic_cast<IIWBaseHTMLComponent*>(parent)))
    throw EIWZQJQuery(
        Format("Region \"%s\" does not have a valid container Parent!", ARegion->GetName()));

  const TRenderArgs args = MakeArgs(ARegion, ABrowserResize, AKeepPosition, AMethod,
                                    AAfterLazyLoadJS, AAppendToHTMLID, true);
  TRenderState state;
  std::string html;
  TStringList scripts;
  // A failed render has already shown its message; the caller gets an empty script.
  if (!RenderHTML(args, state, html, &scripts)) return {};

  const std::string name = HTMLNameOf(ARegion);
  const std::string opener = ZQJsEscape(std::string("<HTML><HEAD>") + kCRLF);
  TIWZQJScript js;
  // Lazy: a content function wraps the HTML and its insertion, and the loader after it calls the
  // function once the files are loaded. Non-lazy: the loader runs first and defines the links and
  // scripts variables that htm uses.
  if (args.Lazy) {
    js.AddF("function %s(){", state.ContentFunction);
    js.AddF("var htm = %s;", opener);
  } else {
    js.Add(scripts.Count() ? scripts[0] : std::string());
    js.AddF("var htm = %s + links + scripts;", opener);
  }
  js.AddF("htm += %s;", ZQJsEscape(html));

  const std::string parentLookup = Lookup(HTMLNameOf(parent));
  // Target priority: the element with AAppendToHTMLID, then the parent captured as $elParent, then
  // AHTMLName, then the page body for a form parent, then replacing or appending the parent's
  // content, then the keep-position placeholder. A keep-position render of a non-region inserts
  // nothing.
  if (!AAppendToHTMLID.empty()) {
    js.AddF("var $element = %s;", Lookup(AAppendToHTMLID));
    js.Add("if ($element.length) {");
    js.Add("  $element.append(htm);");
    js.Add("}else{");
    js.AddF(" debug.error(%s); ",
            ZQJsEscape(Format("RenderRegionAsync: DOM Element with ID = \"%s\" is not found!",
                              AAppendToHTMLID)));
    js.Add("}");
  } else if (ZQGetParentNoFormTag(ARegion)) {
    js.Add("if ((typeof($elParent) != \"undefined\") && ($elParent.length > 0)) {");
    js.Add(" $elParent.append(htm);");
    js.Add("}else{");
    js.Add(" $(\"body\").append(htm);");
    js.Add("}");
  } else if (!AHTMLName.empty()) {
    js.AddF(AReplace ? "%s.html(htm);" : "%s.append(htm);", Lookup(AHTMLName));
  } else if (parentIsForm) {
    js.AddF("%s(\"body\").append(htm);", ZQJQuery);
  } else if (AReplace) {
    js.AddF("%s.html(htm);", parentLookup);
  } else if (!AKeepPosition) {
    js.AddF("%s.append(htm);", parentLookup);
  } else if (dynamic_cast<TIWCustomRegion*>(ARegion)) {
    js.AddF("var tempHtmlElem = %s;", Lookup(name + "_temp_id"));
    js.Add("if (tempHtmlElem.length > 0) { tempHtmlElem.replaceWith(htm);");
    js.AddF("}else{ %s.append(htm); }", parentLookup);
  }
  if (args.Lazy) {
    js.Add("}");
    js.Add(scripts.Count() ? scripts[0] : std::string());
  }
  std::string script = js.GetJoined();
  // Outside debug mode the script runs inside try/catch. A script error shows an alert and falls
  // back to a full submit through SubmitClickConfirm with the region's name.
  if (ZQJavascriptDebug()) return script;
  return "try { " + script +
         "} catch(err) { alert(\"Script Error \\\"\" + err.message + \"\\\" in Render Async! "
         "Processing Full "
         "Submit...\"); " +
         Format("SubmitClickConfirm(%s,false,true,\"\") }", ZQJsEscape(name));
}

bool GetRenderRegionAsyncHTML(TIWBaseControl* ARegion, std::string& AStream, TStringList* AScripts,
                              bool ABrowserResize, bool AKeepPosition,
                              TRenderRegionAsyncMethod AMethod, const std::string& AAfterLazyLoadJS,
                              const std::string& AAppendToHTMLID) {
  // Script mode is on exactly when a script list is given.
  const TRenderArgs args = MakeArgs(ARegion, ABrowserResize, AKeepPosition, AMethod,
                                    AAfterLazyLoadJS, AAppendToHTMLID, AScripts != nullptr);
  TRenderState state;
  return RenderHTML(args, state, AStream, AScripts);
}

std::string GetRenderRegionAsyncHTML(TIWBaseControl* ARegion, TStringList* AScripts,
                                     bool ABrowserResize, bool AKeepPosition,
                                     TRenderRegionAsyncMethod AMethod,
                                     const std::string& AAfterLazyLoadJS,
                                     const std::string& AAppendToHTMLID) {
  std::string html;
  // The success flag is dropped; on failure the string stays empty, because RenderHTML appends
  // nothing then.
  GetRenderRegionAsyncHTML(ARegion, html, AScripts, ABrowserResize, AKeepPosition, AMethod,
                           AAfterLazyLoadJS, AAppendToHTMLID);
  return html;
}

void RenderRegionAsyncToHTMLName(TIWBaseControl* ARegion, bool AReplace,
                                 const std::string& AHTMLName, bool ABrowserResize,
                                 bool AKeepPosition, TRenderRegionAsyncMethod AMethod,
                                 const std::string& AAfterLazyLoadJS,
                                 const std::string& AAppendToHTMLID) {
  // Only allowed during a callback.
  ZQCheckIsCallBack("RenderRegionAsync");
  // The region is aligned before it renders, so the child positions are current.
  if (auto* region = dynamic_cast<TIWCustomRegion*>(ARegion)) region->ForceAlign();
  const std::string script =
      GetRenderRegionAsyncToHTMLName(ARegion, AReplace, AHTMLName, ABrowserResize, AKeepPosition,
                                     AMethod, AAfterLazyLoadJS, AAppendToHTMLID);
  // An empty script means the render failed, so nothing is added to the response.
  if (!script.empty()) ZQAddJavaScriptToAjaxResponse(script, false, true);
}

void RenderRegionAsync(TIWBaseControl* ARegion, bool AReplace, bool ABrowserResize,
                       bool AKeepPosition, TRenderRegionAsyncMethod AMethod,
                       const std::string& AAfterLazyLoadJS) {
  RenderRegionAsyncToHTMLName(ARegion, AReplace, "", ABrowserResize, AKeepPosition, AMethod,
                              AAfterLazyLoadJS, "");
}

void RenderRegionAsync(TIWBaseControl* ARegion, TRenderRegionAsyncMethod AMethod,
                       bool ABrowserResize, const std::string& AAfterLazyLoadJS,
                       const std::string& AAppendToHTMLID) {
  RenderRegionAsyncToHTMLName(ARegion, false, "", ABrowserResize, false, AMethod, AAfterLazyLoadJS,
                              AAppendToHTMLID);
}

// The region base's re-render hook: both AjaxReRender forms are the full form
// with no target element and the replace flag off.
void ZQInstallAsyncRender() {
  // Both AjaxReRender forms map onto the full form with no target element and the replace flag
  // off.
  ZQSetRegionAsyncRenderer([](TIWCustomRegion* ARegion, bool ABrowserResize, bool AKeepPosition,
                              TRenderRegionAsyncMethod AMethod, const std::string& AAfterLazyLoadJS,
                              const std::string& AAppendToHTMLID) {
    RenderRegionAsyncToHTMLName(ARegion, false, "", ABrowserResize, AKeepPosition, AMethod,
                                AAfterLazyLoadJS, AAppendToHTMLID);
  });
}

void ZQRemoveAsyncRender() {
  // An empty function makes AjaxReRender throw again.
  ZQSetRegionAsyncRenderer({});
}

}  // namespace zq
