/*
 * Turns server calls into store.js script that is queued into the response, and turns the
 * browser's read-back into events. Store, RemoveProp, Clear and SendPropValue each queue the text
 * of their js... builder. RenderHTML registers the value callback whose name jsSendPropValue
 * calls, so a read-back is only answered once the component has rendered. DoGetPropValue runs the
 * typed handler first, then decodes the posted value for OnGetPropValue and OnGetPropValueEx.
 */
#include "components/store/store.h"

#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/paramlist.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/context.h"
#include "foundation/html.h"
#include "host/zqhelpers.h"

namespace zq {

ZQ_IMPLEMENT_CLASS(TIWZQJQCustomStore) {}

ZQ_IMPLEMENT_CLASS(TIWZQJQStore) {
  c.Prop("OnGetPropValue", &TIWZQJQStore::OnGetPropValue);
  c.Prop("OnGetPropValueEx", &TIWZQJQStore::OnGetPropValueEx);
}

std::string JQStoreJS() { return ZQMinFile("jquery_ui/plugins/store.js", "jquery_ui/plugins/store.min.js"); }


// ---------------------------------------------------------------- scripts

std::string TIWZQJQCustomStore::jsStore(const std::string& APropName, const std::string& APropValue,
                                        bool AQuoteValue) {
  // The name is always escaped; the value only when AQuoteValue is set. ("theme","dark",true)
  // gives store.set("theme","dark"); while ("n","1+1",false) gives store.set("n",1+1); where the
  // value runs as script.
  return Format("store.set(%s,%s);", ZQJsEscape(APropName), AQuoteValue ? ZQJsEscape(APropValue) : APropValue);
}

std::string TIWZQJQCustomStore::jsRemoveProp(const std::string& APropName) {
  return Format("store.remove(%s);", ZQJsEscape(APropName));
}

std::string TIWZQJQCustomStore::jsSendPropValue(const std::string& APropName) {
  // With a typed handler, the URL fields of TStoreValueEvent are appended. Their expressions read
  // the variables k and d, which is why the script below declares k before d.
  const std::string typed =
      FOnValue ? ZQEventUrlScript(ZQEventFieldInfos<TStoreValueEvent>()) : std::string();
  // The script reads the entry into d and sets isobj to whether d parses as JSON. It sends d as
  // JSON.stringify(d), URI-encoded, to the callback registered in RenderHTML.
  return (FOnValue ? Format("var k = %s;", ZQJsEscape(APropName)) : std::string()) + "var d = " +
         Format("store.get(%s);", FOnValue ? std::string("k") : ZQJsEscape(APropName)) +
         "var isobj = true; try { var json = JSON.parse(d) }catch(err){ isobj = false;}" +
         Format(
             "executeAjaxEvent(\"&isobj=\"+isobj+\"&propval=\"+encodeURIComponent(JSON.stringify(d)"
             ")%s,%s,\"%s\","
             "true,null,true);",
             typed, GetIWCLName(), GetRegisterCallbackName(""));
}

// ---------------------------------------------------------------- queued operations

void TIWZQJQCustomStore::Store(const std::string& APropName, const std::string& APropValue) {
  AddJavaScriptToResponse(jsStore(APropName, APropValue, true), true, true);
}

void TIWZQJQCustomStore::Store(const std::string& APropName, const ISuperObject& APropObjValue) {
  if (!APropObjValue) return;
  // An object whose compact text is "{}" queues nothing; other values, such as "[]", are stored.
  if (APropObjValue->IsType(stObject) && APropObjValue->AsJSon(false, true, true) == "{}") return;
  // The JSON text is stored as a quoted string, so the read-back marks it isobj and
  // DecodePropValue parses it back into a node.
  AddJavaScriptToResponse(jsStore(APropName, APropObjValue->AsJSon(false, true, true), true), false, true);
}

void TIWZQJQCustomStore::RemoveProp(const std::string& APropName) {
  AddJavaScriptToResponse(jsRemoveProp(APropName), true, true);
}

void TIWZQJQCustomStore::Clear() { AddJavaScriptToResponse(jsClear(), true, true); }

void TIWZQJQCustomStore::SendPropValue(const std::string& APropName) {
  AddJavaScriptToResponse(jsSendPropValue(APropName), true, true);
}

// ---------------------------------------------------------------- read-back

ISuperObject TIWZQJQCustomStore::DecodePropValue(const std::string& APropVal, bool AIsObj) {
  // JSON.stringify of a missing entry gives nothing, which the browser sends
  // as "undefined": no value.
  ISuperObject v = SO(APropVal);
  // A propval that is not JSON also yields nothing, as does the missing-entry text "undefined".
  if (!v || ZQTrim(APropVal) == "undefined") return nullptr;
  // E.g. stored text {"a":1} comes back as the literal "{\"a\":1}" with isobj true: v is that
  // string, and its text parses to the object. If the inner parse fails, the string node itself is
  // returned.
  if (AIsObj && v->IsType(stString)) {
    // The stored text is itself JSON: parse it as it is (no backslash is
    // dropped, so strings inside keep their quotes and escapes).
    if (ISuperObject inner = SO(v->AsString())) return inner;
  }
  return v;
}

void TIWZQJQCustomStore::DoGetPropValue(TStringList& AParams) {
  if (FOnValue) {
    TStoreValueEvent e;
    e.Sender = this;
    // The typed handler runs on its own, before and regardless of the other two; a post that
    // ZQConvertEvent rejects skips only this handler.
    if (ZQConvertEvent(&AParams, e)) FOnValue(e);
  }
  if (!OnGetPropValue && !OnGetPropValueEx) return;
  const std::string propVal = AParams.Values("propval");
  const bool isObj = ZQParamToBool(AParams.Values("isobj"));
  if (OnGetPropValue) {
    // Each handler gets its own decoded node. A missing entry reaches OnGetPropValue as "" and
    // OnGetPropValueEx as a JSON null node.
    ISuperObject v = DecodePropValue(propVal, isObj);
    OnGetPropValue(this, v ? v->AsJSon(false, false, true) : std::string());
  }
  if (OnGetPropValueEx) {
    ISuperObject v = DecodePropValue(propVal, isObj);
    OnGetPropValueEx(this, v ? v : TSuperObject::Create(stNull));
  }
}

// ---------------------------------------------------------------- render

void TIWZQJQCustomStore::GetScriptLinks(TStringList& AList) {
  TIWZQJQComponent::GetScriptLinks(AList);
  // The plug-in file is added after the base class's links.
  AList.Add(JQStoreJS());
}

std::unique_ptr<TIWHTMLTag> TIWZQJQCustomStore::RenderHTML(TIWCompContext& AContext) {
  auto tag = TIWZQJQComponent::RenderHTML(AContext);
  // Unregistered with the component's other callbacks when it goes.
  if (!Designing())
    Core().RegisterCallBack(AContext.WebApplication(), GetRegisterCallbackName(""),
                            [this](TStringList& AParams) { DoGetPropValue(AParams); });
  return tag;
}

std::string TIWZQJQCustomStore::GetDocumentationLink() { return "docs/components/store.md"; }

}  // namespace zq
