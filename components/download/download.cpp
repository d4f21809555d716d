/*
 * Serves server files, streams built by the application and plain URLs to the browser as downloads
 * through the jquery.fileDownload plug-in. Each file or stream download becomes a pending item
 * with a fresh identifier in the component's list. The returned script calls the page function
 * built by GetRenderScript, which has the plug-in fetch the action-map URL registered in
 * AfterConstruction. UrlHandler looks the identifier up, opens the content, writes the headers and
 * the success cookie, and streams the body. It then removes the item, unless an Android request
 * without the cookie keeps it for a second fetch, and pruning by age and count runs at each add
 * and each request.
 */
#include "components/download/download.h"

#include <algorithm>
#include <fstream>

#include "events/func.h"
#include "foundation/datetime.h"
#include "foundation/jqcommon.h"
#include "foundation/mimetypes.h"
#include "foundation/paramlist.h"
#include "foundation/properties.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/http.h"
#include "host/zqhelpers.h"
#include "options/jsonlist.h"

namespace zq {

// Process-wide values read at each add and each request, so a change applies to every component
// from then on.
std::chrono::seconds ZQDownloadPendingMaxAge{15 * 60};
std::size_t ZQDownloadPendingMax = 64;

ZQ_IMPLEMENT_OPTIONS(TIWZQJQDownloadOptions) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomDownload) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQDownload) {
  c.Prop("OnGetContentType", &TIWZQJQDownload::OnGetContentType);
}

// ---------------------------------------------------------------- options

TIWZQJQCustomDownload* TIWZQJQDownloadOptions::GetJQDownload() {
  return dynamic_cast<TIWZQJQCustomDownload*>(GetImplComponent());
}

bool TIWZQJQDownloadOptions::JSonIdent() {
  return ::zq::JSonIdent();
}

std::string TIWZQJQDownloadOptions::GetFixedScript(TObject* AFunc, bool& AFlag) {
  // AFlag false places this text after the user's own failCallback script.
  AFlag = false;  // after the user's script
  auto* f = dynamic_cast<TIWZQJSonFunc*>(AFunc);
  // Only the failCallback member gets a fixed script, and only with AlertOnFail; it alerts the
  // outer HTML of the response's first element.
  if (f && f->Member() && f->Member()->Name() == "failCallback" && GetAlertOnFail())
    return Format("alert(%s(responseHtml)[0].outerHTML);", ZQJQuery);
  return {};
}

// ---------------------------------------------------------------- pending list

TIWZQJQDownloadItem* TIWZQJQDownloadList::Add(std::unique_ptr<TIWZQJQDownloadItem> AItem) {
  // Appending keeps the list oldest first, which Prune's count limit relies on.
  FItems.push_back(std::move(AItem));
  return FItems.back().get();
}

int TIWZQJQDownloadList::IndexOfUID(const std::string& AUID) const {
  // Searching from the end finds the newest match first.
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<std::size_t>(i)]->FUID == AUID) return i;
  return -1;
}

TIWZQJQDownloadItem* TIWZQJQDownloadList::GetItemByUID(const std::string& AUID) const {
  int i = IndexOfUID(AUID);
  return i < 0 ? nullptr : Items(i);
}

void TIWZQJQDownloadList::Remove(const TIWZQJQDownloadItem* AItem) {
  // Compares addresses, so exactly that item is destroyed; a pointer not in the list changes
  // nothing, and the removed item's pointer must not be used afterwards.
  FItems.erase(
      std::remove_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == AItem; }),
      FItems.end());
}

void TIWZQJQDownloadList::Prune(std::chrono::steady_clock::time_point ANow,
                                std::chrono::steady_clock::duration AMaxAge,
                                std::size_t AMaxCount) {
  FItems.erase(std::remove_if(FItems.begin(), FItems.end(),
                              [&](const auto& p) { return ANow - p->FCreated > AMaxAge; }),
               FItems.end());
  // The oldest go next: with 70 items left and AMaxCount 64, the first 6 are erased.
  if (FItems.size() > AMaxCount)
    FItems.erase(FItems.begin(),
                 FItems.begin() + static_cast<std::ptrdiff_t>(FItems.size() - AMaxCount));
}

// ---------------------------------------------------------------- replies

void ZQSendReplyStream(THTTPReply& AReply, std::unique_ptr<std::istream> AStream,
                       std::optional<std::uint64_t> ASize) {
  // The server asks for the next chunk only once the previous one is written.
  std::shared_ptr<std::istream> in(std::move(AStream));
  // The shared_ptr lets the copyable reader function own the stream, which lives as long as the
  // reply keeps the function.
  AReply.SendStream(
      std::make_unique<TFunctionReplyStream>([in](char* buffer, size_t size) -> size_t {
        // A short read at the end sets failbit but not badbit, so the bytes read are returned and
        // then 0; only a hard read error throws.
        in->read(buffer, static_cast<std::streamsize>(size));
        if (in->bad()) throw EIWZQJQuery("The file can not be returned by server!");
        return static_cast<size_t>(std::max<std::streamsize>(in->gcount(), 0));
      }),
      ASize);
}

std::string ZQDownloadFileNamePart(const std::string& AName) {
  // Example: "C:\data\q3.pdf" gives "q3.pdf", and a name ending in a separator gives an empty
  // string.
  std::size_t p = AName.find_last_of("/\\:");
  return p == std::string::npos ? AName : AName.substr(p + 1);
}

std::string ZQContentDisposition(const std::string& AFileName) {
  std::string ascii;
  for (unsigned char c : AFileName) {
    // Each byte of a multibyte UTF-8 character becomes "_": "Über.pdf" gives "__ber.pdf" in the
    // quoted form.
    bool plain = c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != ';' && c != '%';
    ascii.push_back(plain ? static_cast<char>(c) : '_');
  }
  // The full name, percent-encoded by HTTPEncode, follows for clients that read filename*.
  return "attachment;filename=\"" + ascii + "\";filename*=UTF-8''" + HTTPEncode(AFileName);
}

// ---------------------------------------------------------------- component

std::string JQFileDownloadJS() {
  return ZQMinFile("jquery_ui/plugins/jquery.filedownload.js",
                   "jquery_ui/plugins/jquery.filedownload.min.js");
}

TIWZQJQCustomDownload::TIWZQJQCustomDownload(TComponent* AOwner) : TIWZQJQComponent(AOwner) {}

void TIWZQJQCustomDownload::AfterConstruction() {
  TIWZQJQComponent::AfterConstruction();
  // At design time no handler is registered.
  if (Designing()) return;
  TIWApplication* app = GetIWApplication();
  // GetMapID creates the ID on first use, and the URL returned is kept for the page function;
  // without an application an empty application ID is passed.
  FMapUrl = AddZQJQMapEvent(GetMapID(), "GetFile", app ? app->AppID() : std::string(),
                            TIWZQJQMapEvent(this, &TIWZQJQCustomDownload::UrlHandler), mrtText);
}

void TIWZQJQCustomDownload::BeforeDestruction() {
  // No later request may reach a control that is being freed.
  if (!FMapUrl.empty()) DelZQJQMapEvent(FMapID, "GetFile");
  // Clearing FMapUrl keeps the destructor from deleting the map entry a second time.
  FMapUrl.clear();
  TIWZQJQComponent::BeforeDestruction();
}

TIWZQJQCustomDownload::~TIWZQJQCustomDownload() {
  // Runs only when BeforeDestruction has not cleared FMapUrl.
  if (!FMapUrl.empty()) DelZQJQMapEvent(FMapID, "GetFile");
  FJQDownloadOptions.reset();
  FInternalMapFileList.reset();
}

const std::string& TIWZQJQCustomDownload::GetMapID() {
  // Created on first use and then fixed, so the registration and its deletion use the same ID.
  if (FMapID.empty()) FMapID = ZQNewGUIDHTMLMapID();
  return FMapID;
}

TIWZQJQDownloadOptions* TIWZQJQCustomDownload::GetJQDownloadOptions() {
  if (!FJQDownloadOptions)
    FJQDownloadOptions.reset(
        TIWZQJSon::CreateSingle<TIWZQJQDownloadOptions>(this, "JQFileDownloadOptions"));
  return FJQDownloadOptions.get();
}

void TIWZQJQCustomDownload::SetJQDownloadOptions(TIWZQJQDownloadOptions* AValue) {
  // The component keeps its own options object; AValue's settings are applied to it through
  // Assign.
  GetJQDownloadOptions()->Assign(AValue);
}

TIWZQJQDownloadList& TIWZQJQCustomDownload::List() {
  if (!FInternalMapFileList) FInternalMapFileList = std::make_unique<TIWZQJQDownloadList>();
  return *FInternalMapFileList;
}

std::string TIWZQJQCustomDownload::OptionsJSon() {
  std::string json = GetJQDownloadOptions()->GetJSonText();
  // Empty JSON text becomes "{}", so the generated call always has an options argument.
  return json.empty() ? "{}" : json;
}

TIWZQJQDownloadItem* TIWZQJQCustomDownload::AddItem(std::unique_ptr<TIWZQJQDownloadItem> AItem) {
  // Pruning to one below the maximum leaves room for the item added next, so with 64 the list
  // holds at most 64; a maximum of 0 prunes to 0 and still adds one.
  List().Prune(std::chrono::steady_clock::now(), ZQDownloadPendingMaxAge,
               ZQDownloadPendingMax > 0 ? ZQDownloadPendingMax - 1 : 0);
  AItem->FUID = ZQNewGUIDHTMLMapID();
  return List().Add(std::move(AItem));
}

std::string TIWZQJQCustomDownload::jsDownloadFileName(const std::string& AServerFilename,
                                                      const std::string& ABrowserFileName) {
  auto item = std::make_unique<TIWZQJQDownloadItem>();
  // The server's path delimiter is "/": a "\" written for another system is
  // taken as one.
  item->FServerFileName = AServerFilename;
  std::replace(item->FServerFileName.begin(), item->FServerFileName.end(), '\\', '/');
  item->FBrowserFileName = ABrowserFileName;
  TIWZQJQDownloadItem* added = AddItem(std::move(item));
  // Only the fid reaches the browser; the server path stays in the item.
  return Format("%s('%s');", GetDownloadFuncName(), added->FUID);
}

std::string TIWZQJQCustomDownload::jsDownloadStream(TZQDownloadStreamFactory AOpen,
                                                    const std::string& ABrowserFileName) {
  auto item = std::make_unique<TIWZQJQDownloadItem>();
  item->FStream = std::move(AOpen);
  // A stream has no file name to fall back on: "download" names the attachment, and the content
  // type lookup finds no extension and gives application/octet-stream.
  item->FBrowserFileName = ABrowserFileName.empty() ? std::string("download") : ABrowserFileName;
  TIWZQJQDownloadItem* added = AddItem(std::move(item));
  return Format("%s('%s');", GetDownloadFuncName(), added->FUID);
}

std::string TIWZQJQCustomDownload::jsDownloadUrl(const std::string& AUrl) {
  // An empty URL gives an empty script, and DownloadUrl then queues nothing.
  if (AUrl.empty()) return {};
  std::string url = AUrl;
  std::replace(url.begin(), url.end(), '\\', '/');
  // The URL goes into the script through ZQJsEscape; no pending item is kept and the server's
  // handler is not involved.
  return Format("%s.fileDownload(%s,%s);", ZQJQuery, ZQJsEscape(url), OptionsJSon()) +
         ZQIfDebug("\r\n");
}

void TIWZQJQCustomDownload::DownloadFileName(const std::string& AFilename,
                                             const std::string& ABrowserFileName) {
  AddJavaScriptToResponse(jsDownloadFileName(AFilename, ABrowserFileName), false, true);
}

void TIWZQJQCustomDownload::DownloadStream(TZQDownloadStreamFactory AOpen,
                                           const std::string& ABrowserFileName) {
  AddJavaScriptToResponse(jsDownloadStream(std::move(AOpen), ABrowserFileName), false, true);
}

void TIWZQJQCustomDownload::DownloadUrl(const std::string& AUrl) {
  std::string js = jsDownloadUrl(AUrl);
  if (!js.empty()) AddJavaScriptToResponse(js, false, true);
}

void TIWZQJQCustomDownload::GetScriptLinks(TStringList& AList) {
  TIWZQJQComponent::GetScriptLinks(AList);
  AList.Add(JQFileDownloadJS());
}

std::string TIWZQJQCustomDownload::GetRenderScript() {
  // The page function appends the encodeURIComponent-encoded fid to FMapUrl + "/?fid=", so FMapUrl
  // must have been set in AfterConstruction before the script renders.
  return TIWZQJQComponent::GetRenderScript() + Format("function %s(fid){", GetDownloadFuncName()) +
         ZQIfDebug("\r\n") +
         Format("%s.fileDownload(%s", ZQJQuery, ZQJsEscape(FMapUrl + "/?fid=")) +
         "+encodeURIComponent(fid)," + OptionsJSon() + ");" + ZQIfDebug("\r\n") + JQIdent(1) + "}";
}

std::string TIWZQJQCustomDownload::GetDocumentationLink() {
  return "docs/components/download.md";
}

namespace {

// A boolean parameter through the one parameter reader; anything it does not
// read is false.
bool ParamBool(const std::string& AText) {
  bool value = false;
  // True only when the text parses as a boolean whose value is true; empty or unreadable text
  // gives false.
  return ZQTryParamToBool(AText, value) && value;
}

}  // namespace

void TIWZQJQCustomDownload::UrlHandler(const std::string& AAction, TStringList* AParams,
                                       THTTPRequest& ARequest, THTTPReply& AResponse) {
  (void)AAction;
  // 1. the fid
  const std::string fid = AParams ? AParams->Values("fid") : std::string();
  // Pruning here uses the full maximum, since nothing is added.
  if (FInternalMapFileList)
    FInternalMapFileList->Prune(std::chrono::steady_clock::now(), ZQDownloadPendingMaxAge,
                                ZQDownloadPendingMax);
  // Once a download was registered the list stays (possibly empty), so that
  // a fid served before, or dropped as stale, is reported as unknown.
  if (!FInternalMapFileList || fid.empty())
    throw EIWZQJQuery("The file can not be returned by server!");
  // 2. the item
  TIWZQJQDownloadItem* item = FInternalMapFileList->GetItemByUID(fid);
  // A fid that was never issued, was already served and removed, or was pruned.
  if (!item) throw EIWZQJQuery("Detected hacking attempt on file request!");
  // Marked first so that a successful reply removes the item at the end.
  item->FState = zqdisMarkToRemove;
  // 3. an Android browser without the cookie may come again
  const bool android = ParamBool(AParams->Values("android"));
  const bool cookie = ParamBool(ARequest.GetCookie("fileDownload"));
  // An Android request without the success cookie sets the item back to new, so it survives this
  // reply and can be fetched again.
  if (android && !cookie) item->FState = zqdisNew;
  // 4. open the content; a failure keeps the item and names no server path
  std::unique_ptr<std::istream> stream;
  std::unique_ptr<TFileReplyStream> file;
  if (item->FStream) {
    stream = item->FStream();
    // A factory returning null, or a stream already in a failed state, counts as a failure to
    // open.
    if (!stream || !*stream) throw EIWZQJQuery("The file can not be returned by server!");
  } else {
    try {
      // Any framework Exception from opening the server file is replaced by the generic message.
      file = std::make_unique<TFileReplyStream>(item->FServerFileName);
    } catch (const Exception&) {
      throw EIWZQJQuery("The file can not be returned by server!");
    }
  }
  // 5. from here on a failure drops the item
  try {
    // 6. content type
    std::string name =
        item->FBrowserFileName.empty() ? item->FServerFileName : item->FBrowserFileName;
    // The browser name decides the type and the disposition; the server name is used only when no
    // browser name was given.
    std::string type = DoFileNameToContentType(name);
    AResponse.SetContentType(type.empty() ? "application/octet-stream" : type);
    // 7, 8. the name, in a header no name can break
    AResponse.SetHeader("Content-Disposition", ZQContentDisposition(ZQDownloadFileNamePart(name)));
    // no-store asks the browser and caches not to keep a copy of a one-time download.
    AResponse.SetHeader("Cache-Control", "no-store");
    // 10 (before the body, which the plug-in's success check depends on).
    TIWZQJQDownloadOptions* o = GetJQDownloadOptions();
    // The cookie is set only when a cookie name is configured, with the options' value and path;
    // the expiry is Now().Value + 1.
    if (!o->GetCookieName().empty())
      ZQSetCookieValue(o->GetCookieName(), o->GetCookieValue(), &AResponse,
                       TDateTime(Now().Value + 1), o->GetCookiePath());
    // 9. the body, sent in chunks by the server
    if (file) {
      // The file's length is passed as the size so the reply can send Content-Length; a stream's
      // size is unknown.
      std::uint64_t length = file->Length();
      AResponse.SendStream(std::move(file), length);
    } else {
      ZQSendReplyStream(AResponse, std::move(stream), std::nullopt);
    }
  } catch (...) {
    // Any failure after opening removes the item so the fid cannot be fetched again, and the
    // exception continues to the caller.
    FInternalMapFileList->Remove(item);
    throw;
  }
  // A normal reply removes the item, unless the Android case set it back to new.
  if (item->FState == zqdisMarkToRemove) FInternalMapFileList->Remove(item);
}

std::string TIWZQJQCustomDownload::DoFileNameToContentType(const std::string& AFileName) {
  if (OnGetContentType) {
    std::string type;
    OnGetContentType(this, AFileName, type);
    // An empty type from the event falls through to the extension lookup.
    if (!type.empty()) return type;
  }
  std::string part = ZQDownloadFileNamePart(AFileName);
  std::size_t dot = part.rfind('.');
  if (dot == std::string::npos) return {};
  // The extension comes from the last part of the name only, dot included: "q3.tar.gz" gives
  // ".gz", and a dot in a directory name is ignored.
  return ZQGetContentTypeForExtension(part.substr(dot));
}

}  // namespace zq
