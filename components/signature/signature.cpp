/*
 * A signature pad control built on the jSignature plug-in. Its options render as the plug-in's
 * JSON and also build scripts that reset the pad, enable or disable it, load data, read data and
 * copy it into an image control. SaveAsImage makes the browser post the drawn PNG as Base64,
 * together with a one-time ticket, to a map entry that GetPostFormUrl registers on first use.
 * UrlGetHandler hands the post to DoSaveImage, which accepts only the ticket of the latest
 * SaveAsImage, and only once, then passes the bytes to OnSaveToStream or writes them under the
 * recorded name. BeforeDestruction removes the entry so that no later post reaches the control.
 */
#include "components/signature/signature.h"

#include <filesystem>
#include <sstream>

#include "actionmap/map.h"
#include "events/jscript.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "foundation/superobject.h"
#include "framework/links.h"
#include "framework/style.h"
#include "host/application.h"
#include "host/http.h"
#include "host/zqhelpers.h"

namespace zq {

namespace fs = std::filesystem;

// Width is registered with its default kWidth; GetCustomJq and GetJSon take over how it reaches
// the JSON.
ZQ_IMPLEMENT_OPTIONS(TIWZQJQSignatureOptions) {
  c.Prop("Width", TIWZQJQSignatureOptions::kWidth, &TIWZQJQSignatureOptions::GetWidth,
         &TIWZQJQSignatureOptions::SetWidth);
  c.Prop("UndoControl", &TIWZQJQSignatureOptions::GetUndoControl,
         &TIWZQJQSignatureOptions::SetUndoControl);
}
ZQ_IMPLEMENT_CLASS(TIWZQSignatureFunc) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomSignature) {}
// OnSaveSuccess and OnSaveError have no setter: their getters create the function objects on first
// read.
ZQ_IMPLEMENT_CLASS(TIWZQJQSignature) {
  c.Prop("JQSignatureOptions", &TIWZQJQSignature::GetJQSignatureOptions,
         &TIWZQJQSignature::SetJQSignatureOptions);
  c.Prop("OnSaveSuccess", &TIWZQJQSignature::GetOnSaveSuccess, nullptr);
  c.Prop("OnSaveError", &TIWZQJQSignature::GetOnSaveError, nullptr);
  c.Prop("OnSaveToStream", &TIWZQJQSignature::OnSaveToStream);
  c.Prop("OnFileSaved", &TIWZQJQSignature::OnFileSaved);
}

// Indexes the enum's JSON text table by the enum's ordinal. A text may be empty, and jsGetData
// checks for that.
const std::string& IWZQJQSignatureDataTypeStr(TIWZQJQSignatureDataType AType) {
  return ZqEnumJSonTexts(AType)[static_cast<std::size_t>(AType)];
}

namespace {
// Generated scripts get line breaks only with script debugging; otherwise each stays on one line.
const char* Br() {
  return ZQJavascriptDebug() ? "\r\n" : "";
}
}  // namespace

// ---------------------------------------------------------------- options

TIWZQJQCustomSignature* TIWZQJQSignatureOptions::GetJQSignature() {
  return dynamic_cast<TIWZQJQCustomSignature*>(GetOwner());
}

// Every js* builder goes through here, so options not owned by a signature control raise
// EInvalidCast.
TIWZQJQCustomSignature& TIWZQJQSignatureOptions::Control() {
  TIWZQJQCustomSignature* c = GetJQSignature();
  if (!c) throw EInvalidCast("Invalid class typecast");
  return *c;
}

std::string TIWZQJQSignatureOptions::jsClear() {
  return Control().GetIDJQuery() + ".jSignature(\"reset\");";
}
void TIWZQJQSignatureOptions::Clear() {
  Control().AddJavaScriptToResponse(jsClear(), true, true);
}

std::string TIWZQJQSignatureOptions::jsSetEnable(bool AFlag) {
  return Control().GetIDJQuery() +
         (AFlag ? ".jSignature(\"enable\");" : ".jSignature(\"disable\");");
}
void TIWZQJQSignatureOptions::SetEnable(bool AFlag) {
  Control().AddJavaScriptToResponse(jsSetEnable(AFlag), true, true);
}

std::string TIWZQJQSignatureOptions::jsSetData(const std::string& AData) {
  const std::string trimmed = ZQTrim(AData);
  // "data:" is prepended only when it appears nowhere in the trimmed text: " abc " becomes
  // "data:abc", while "data:image/png;base64,xx" is kept as it is.
  const std::string data = trimmed.find("data:") == std::string::npos ? "data:" + trimmed : trimmed;
  return Format("%s.jSignature(\"setData\",%s);", Control().GetIDJQuery(), ZQJsEscape(data));
}
void TIWZQJQSignatureOptions::LoadData(const std::string& AData) {
  Control().AddJavaScriptToResponse(jsSetData(AData), true, true);
}

std::string TIWZQJQSignatureOptions::jsGetData(TIWZQJQSignatureDataType AType, bool ACloseLine) {
  const std::string& text = IWZQJQSignatureDataTypeStr(AType);
  // An empty type text leaves getData with no second argument.
  std::string r = Format("%s.jSignature(\"getData\"%s)", Control().GetIDJQuery(),
                         text.empty() ? std::string() : "," + ZQJsEscape(text));
  // Without the semicolon the expression can be embedded in another statement, as SaveAsImage does
  // with "var lsigndata = ...".
  if (ACloseLine) r += ";";
  return r;
}

namespace {
// Callers use this only to check the interface; the returned pointer is discarded.
IIWZQJQCustomImageInterface* ImageOf(TIWZQJSContainer* AImage) {
  auto* intf = dynamic_cast<IIWZQJQCustomImageInterface*>(AImage);
  if (!intf) throw EIWZQJQuery("The image does not support IIWZQJQCustomImageInterface interface!");
  return intf;
}
}  // namespace

void TIWZQJQSignatureOptions::DataToImage(const std::string& AData, TIWZQJQSignatureDataType AType,
                                          TIWZQJSContainer* AImage) {
  using T = TIWZQJQSignatureDataType;
  if (AData.empty()) throw EIWZQJQuery("No data specified.");
  ImageOf(AImage);
  // Only the SVG and image types are accepted; any other type raises.
  if (AType != T::jqsdfSVG && AType != T::jqsdfSVG_Base64 && AType != T::jqsdfImage &&
      AType != T::jqsdfImageSVG_XML && AType != T::jqsdfImageSVG_XML_Base64)
    throw EIWZQJQuery(Format("Invalid Data image type \"%s\".", IWZQJQSignatureDataTypeStr(AType)));
  std::string source;
  if (AType == T::jqsdfImage) {
    source = ZQJsEscape("data:" + AData);
  } else {
    // head "," body; further parts are dropped.
    const auto comma = AData.find(',');
    // Without a comma the whole data is the head and the body is empty. Example:
    // "image/svg+xml,AAA,BBB" gives head "image/svg+xml" and body "AAA", and "BBB" is dropped.
    const std::string head = ZQTrim(AData.substr(0, comma));
    std::string body;
    if (comma != std::string::npos) {
      const auto next = AData.find(',', comma + 1);
      body =
          AData.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
    // Base64 variants are already encoded and are joined as they are. Plain SVG becomes the JS
    // expression "data:<head>;base64," + btoa(body).
    if (AType == T::jqsdfSVG_Base64 || AType == T::jqsdfImageSVG_XML_Base64)
      source = ZQJsEscape("data:" + head + "," + ZQTrim(body));
    else  // plain SVG text: encoded in the browser
      source = ZQJsEscape("data:" + head + ";base64,") + "+ btoa(" + ZQJsEscape(body) + ")";
  }
  // The source is stored in the script variable imageRealSource, which then becomes the image's
  // src attribute.
  std::string script = Format("var %s = %s;", "imageRealSource", source) +
                       Format("%s.attr(\"src\",%s);", AImage->GetIDJQuery(), "imageRealSource");
  Control().AddJavaScriptToResponse(script, false, true);
}

void TIWZQJQSignatureOptions::ExportToImage(TIWZQJSContainer* AImage) {
  if (!AImage) throw EIWZQJQuery("You have that specify the image!");
  ImageOf(AImage);
  TIWZQJQCustomSignature& c = Control();
  TIWZQJScript js;
  // The image data read from the pad is put into the variable "<HTML name>_DATA", and the image's
  // src is set to "data:" followed by it.
  js.AddF("var %s_DATA = %s", c.GetJQHTMLName(),
          jsGetData(TIWZQJQSignatureDataType::jqsdfImage, true));
  js.AddF("%s.attr(\"src\",\"data:\"+ %s_DATA);", AImage->GetIDJQuery(), c.GetJQHTMLName());
  c.AddJavaScriptToResponse(js.GetJoined(), false, true);
}

bool TIWZQJQSignatureOptions::GetCustomJq(const std::string& APropName, const ISuperObject& AJSon) {
  // Claiming Width as custom keeps the base class from emitting it; GetJSon writes it instead.
  if (TIWZQJSon::GetCustomJq(APropName, AJSon)) return true;
  return APropName == "Width";  // written by GetJSon as "100%"
}

ISuperObject TIWZQJQSignatureOptions::GetJSon() {
  ISuperObject json = TIWZQJSon::GetJSon();
  if (!json) json = SO();
  // Any width the base class produced is removed and "width" is always written as "100%", whatever
  // the Width property holds.
  json->AsObject()->Delete("width");
  // The native undo button is sent as true; otherwise a function returning the undo control's
  // jQuery element is sent. With neither, there is no UndoButton key.
  if (GetUseNativeUndoButton()) {
    json->PutB("UndoButton", true);
  } else if (FUndoControl) {
    json->PutO("UndoButton",
               TSuperObject::Create(std::string("function() {") + Br() + " return " +
                                        FUndoControl->GetIDJQuery() + ";" + Br() + "}",
                                    true));
  }
  json->PutS("width", "100%");
  return json;
}

// ---------------------------------------------------------------- functions

TIWZQSignatureFunc::TIWZQSignatureFunc(TPersistent* AOwner, std::string AArgs,
                                       std::string APropName)
    : TIWZQFunc(AOwner, std::move(APropName)), FArgs(std::move(AArgs)) {}

std::string TIWZQSignatureFunc::GetScriptDeclaration(bool AForExecute) {
  // The declaration for execution is, for example, "function(data,textStatus,jqXHR){".
  if (AForExecute) return Format("function(%s){", FArgs);
  return TIWZQFunc::GetScriptDeclaration(AForExecute);
}

std::string TIWZQSignatureFunc::GetBaseScript(bool AForExecute) {
  // An empty base gives an empty function "function(args){}". A base without "{" is returned
  // unchanged; otherwise anything after the last "}" is cut off.
  std::string base = TIWZQFunc::GetBaseScript(AForExecute);
  if (base.empty()) return GetScriptDeclaration(AForExecute) + "}";
  if (base.find('{') == std::string::npos) return base;
  return base.substr(0, base.rfind('}') + 1);
}

std::string TIWZQSignatureFunc::HandlerScript() {
  const std::string s = GetScriptToExecute();
  // Script that already starts with "function" is used as is. Anything else is wrapped: "x()"
  // becomes "function(data,textStatus,jqXHR){x()}".
  if (s.empty() || s.rfind("function", 0) == 0) return s;
  return GetScriptDeclaration(true) + s + "}";
}

// ---------------------------------------------------------------- control

TIWZQJQCustomSignature::TIWZQJQCustomSignature(TComponent* AOwner) : TIWZQJQContainer(AOwner) {
  // Defaults are a 300 by 100 control with a solid 1-pixel border.
  SetCss(IWZQJQControlCss);
  ClipRegion = false;
  BorderOptions().Style = TIWBorderStyle::bsSolid;
  BorderOptions().BorderWidth = 1;
  SetBounds(Left, Top, 300, 100);
}

TIWZQJQCustomSignature::~TIWZQJQCustomSignature() = default;

void TIWZQJQCustomSignature::BeforeDestruction() {
  // No later post may reach a control that is gone.
  if (!FPostUrl.empty() && !Designing()) DelZQJQMapEvent(FMapID, "PostFormData");
  TIWZQJQContainer::BeforeDestruction();
}

TIWZQJQSignatureOptions* TIWZQJQCustomSignature::GetJQSignatureOptions() {
  // The options are created lazily, the first time they are needed.
  if (!FOptions)
    FOptions.reset(TIWZQJSon::CreateSingle(GetOptionsClass(), this, "JQSignatureOptions"));
  return static_cast<TIWZQJQSignatureOptions*>(FOptions.get());
}
void TIWZQJQCustomSignature::SetJQSignatureOptions(TIWZQJQSignatureOptions* AValue) {
  GetJQSignatureOptions()->Assign(AValue);
}

TIWZQSignatureFunc* TIWZQJQCustomSignature::GetOnSaveSuccess() {
  if (!FOnSaveSuccess) {
    FOnSaveSuccess.reset(
        Create<TIWZQSignatureFunc>(this, "data,textStatus,jqXHR", "OnSaveSuccess"));
    FOnSaveSuccess->SetAjax(true);
  }
  return FOnSaveSuccess.get();
}
TIWZQSignatureFunc* TIWZQJQCustomSignature::GetOnSaveError() {
  if (!FOnSaveError) {
    FOnSaveError.reset(
        Create<TIWZQSignatureFunc>(this, "jqXHR,textStatus,errorThrown", "OnSaveError"));
    FOnSaveError->SetAjax(true);
  }
  return FOnSaveError.get();
}

void TIWZQJQCustomSignature::GetScriptLinks(TStringList& AList) {
  TIWZQJQContainer::GetScriptLinks(AList);
  // The core file comes plain or minified; the undo button and the SVG and base30 compressors are
  // added as separate plug-ins.
  AList.Add(ZQMinFile("jSignature/jSignature.js", "jSignature/jSignature.min.js"));
  AList.Add("jSignature/jSignature.UndoButton.js");
  AList.Add("jSignature/jSignature.CompressorSVG.js");
  AList.Add("jSignature/jSignature.CompressorBase30.js");
}

std::string TIWZQJQCustomSignature::GetRenderScript() {
  std::string r = TIWZQJQContainer::GetRenderScript();
  // On mobile only the base script is returned, and jSignature is not initialised.
  if (GetMobile()) return r;
  r += JQueryReady(false) + "function(){" + Br();
  r +=
      Format("%s(\"#%s\").jSignature(%s);", ZQJQuery, GetJQHTMLName(),
             ZQOptionJSonText(GetJQSignatureOptions()->GetJSon(), JSonIdent(), JSonEscape(), true));
  r += std::string("});") + Br();
  return r;
}

void TIWZQJQCustomSignature::AfterSetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TIWZQJQContainer::AfterSetBounds(ALeft, ATop, AWidth, AHeight);
  // The pad's height follows the control's height after every bounds change.
  GetJQSignatureOptions()->SetHeight(Height);
}

void TIWZQJQCustomSignature::Notification(TComponent* AComponent, TOperation Operation) {
  TIWZQJQContainer::Notification(AComponent, Operation);
  // When the undo control is removed, the reference to it is cleared. FOptions is tested first so
  // that this check never creates the options, and nothing is done while this control itself is
  // being destroyed.
  if (Operation == opRemove && FOptions && !HasState(csDestroying) &&
      AComponent == GetJQSignatureOptions()->GetUndoControl())
    GetJQSignatureOptions()->SetUndoControl(nullptr);
}

const std::string& TIWZQJQCustomSignature::GetMapID() {
  // The map ID is generated once and reused by the post entry and by its removal.
  if (FMapID.empty()) FMapID = ZQNewGUIDHTMLMapID();
  return FMapID;
}

std::string TIWZQJQCustomSignature::GetPostFormUrl() {
  if (FPostUrl.empty()) {
    TIWApplication* app = GetIWApplication();
    // Falls back to the thread's application. With neither available, the entry is registered with
    // an empty AppID.
    if (!app) app = gGetWebApplicationThreadVar();
    // Refused posts are answered {success:false,error:"..."}.
    FPostUrl =
        AddZQJQMapEvent(GetMapID(), "PostFormData", app ? app->AppID() : std::string(),
                        TIWZQJQMapEvent(this, &TIWZQJQCustomSignature::UrlGetHandler), mrtJSon);
  }
  return FPostUrl;
}

void TIWZQJQCustomSignature::SaveAsImage(const std::string& AFileName) {
  if (AFileName.empty()) throw Exception("The file name can't be empty!");
  // The extension is compared in lower case: "Sig.PNG" passes, while "sig.jpg" or a name without
  // an extension raises.
  std::string ext = fs::path(AFileName).extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (ext != ".png") throw Exception("Image format is not allowed!\r\nAllowed format: PNG");
  const std::string url = GetPostFormUrl();
  ISuperObject form = SO();
  form->PutS("action", url);
  form->PutS("method", "post");
  ISuperObject data = SO();
  data->PutS("name", "signdata");
  data->PutS("type", "hidden");
  // Created with the flag true, so it is written unquoted and refers to the script variable
  // lsigndata rather than being a string.
  data->PutO("value", TSuperObject::Create("lsigndata", true));
  ISuperObject file = SO();
  file->PutS("name", "filename");
  file->PutS("type", "hidden");
  // The page names the save by a ticket, not by the server's path.
  const std::string ticket = ZQNewGUIDHTMLMapID();
  file->PutS("value", ticket);
  ISuperObject handlers = SO();
  for (auto [func, name] :
       {std::pair{FOnSaveSuccess.get(), "success"}, std::pair{FOnSaveError.get(), "error"}}) {
    // Only functions that exist and yield a non-empty script become success or error handlers;
    // otherwise the key is left out.
    const std::string s = func ? func->HandlerScript() : std::string();
    if (!s.empty()) handlers->PutO(name, TSuperObject::Create(s, true));
  }
  TIWZQJScript js;
  js.AddF("var lsigndata = %s;",
          GetJQSignatureOptions()->jsGetData(TIWZQJQSignatureDataType::jqsdfImage, false));
  // A detached form with two hidden inputs is built, wired through ajaxForm to the handlers, and
  // submitted.
  js.AddF("var newForm = %s(\"<form>\",%s);", ZQJQuery, form->AsJSon(false, true, true));
  js.AddF("newForm.append(%s(\"<input>\",%s));", ZQJQuery, data->AsJSon(false, true, true));
  js.AddF("newForm.append(%s(\"<input>\",%s));", ZQJQuery, file->AsJSon(false, true, true));
  js.AddF("newForm.ajaxForm(%s);",
          ZQOptionJSonText(handlers, JSonIdent(), JSonEscape(), JSonNameQuote()));
  js.Add("newForm.submit();");
  // A second SaveAsImage before the post arrives replaces the ticket, so the earlier post is then
  // refused.
  FPendingSaveName = AFileName;
  FPendingSaveTicket = ticket;
  AddJavaScriptToAjaxResponse(js.GetJoined(), true, true);
}

void TIWZQJQCustomSignature::UrlGetHandler(const std::string&, TStringList* AParams, THTTPRequest&,
                                           THTTPReply& AResponse) {
  // DoSaveImage raises before any reply is set, so OnFileSaved fires only after an accepted save.
  DoSaveImage(AParams);
  AResponse.SetCode(200);
  // The form plug-in lets jQuery read the reply by its content type: strict
  // JSON, so that the success handler gets {success:true} as an object.
  ISuperObject ok = SO();
  ok->PutB("success", true);
  AResponse.SetContentType("application/json");
  AResponse.SetBody(ok->AsJSon(false, true, true));
  // FLastSaved holds the name recorded by the SaveAsImage whose ticket was accepted.
  if (OnFileSaved) OnFileSaved(this, FLastSaved);
}

void TIWZQJQCustomSignature::DoSaveImage(TStringList* AParams) {
  const std::string name = AParams ? AParams->Values("filename") : std::string();
  std::string data = AParams ? AParams->Values("signdata") : std::string();
  // Only the one name SaveAsImage recorded (by its ticket), and only once.
  if (name.empty() || FPendingSaveTicket.empty() || name != FPendingSaveTicket)
    throw EIWZQJQuery(Format("Invalid file name: \"%s\"!", name));
  const std::string target = FPendingSaveName;
  // The ticket is consumed before decoding, so a post with bad data still uses it up.
  FPendingSaveName.clear();
  FPendingSaveTicket.clear();
  FLastSaved = target;
  // Everything up to the first comma is dropped, for example the "data:image/png;base64," prefix.
  if (const auto comma = data.find(','); comma != std::string::npos) data.erase(0, comma + 1);
  const std::string bytes = ZQBase64Decode(data);  // malformed data raises here
  if (bytes.empty()) throw EIWZQJQuery("No image data!");
  const fs::path path(target);
  // OnSaveToStream takes over completely: no file is written, yet UrlGetHandler still fires
  // OnFileSaved.
  if (OnSaveToStream) {
    std::istringstream stream(bytes);
    OnSaveToStream(this, target, stream);
    return;
  }
  // The folder the application named is created; the browser names nothing.
  std::string folder = path.parent_path().string();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  // Errors from creating the folder are ignored here. The bytes are encoded again because the
  // helper takes Base64.
  fs::create_directories(folder, ec);
  ZQSaveBase64DataIn(folder, path.filename().string(), ZQBase64Encode(bytes));
}

// Css is stored only when it differs from the constructor's default.
bool TIWZQJQSignature::IsCssStored() const {
  return GetCss() != IWZQJQControlCss;
}

}  // namespace zq
