// The file download component: server code sends a file (or a stream it
// builds, or any URL) to the browser as a download without leaving the page,
// through the jquery.fileDownload plug-in.
//
//   dl->DownloadFileName("/srv/reports/q3.pdf", "Q3 report.pdf");  // in a callback
//
// DownloadFileName remembers the file under a one-time identifier (fid) and
// queues a call of the component's page function ZQDownload_<name>(fid); the
// page function has the plug-in fetch the component's URL of the action map
// (".../IWZQJQ/ID<map ID>ActionGetFile/?fid=<fid>"), and UrlHandler answers it
// with the file as an attachment, in chunks, and the cookie by which the
// plug-in learns that the download succeeded ("fileDownload=true" by default,
// sent with the headers, before the body).
//
// A fid is served once (a second request gets "Detected hacking attempt on
// file request!"), except from an Android browser that came without the
// cookie, which may fetch it again. Pending downloads never fetched are
// dropped after ZQDownloadPendingMaxAge, and at most ZQDownloadPendingMax are
// kept per component (the oldest go first).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actionmap/map.h"
#include "foundation/classinfo.h"
#include "foundation/delegate.h"
#include "foundation/format.h"
#include "framework/component.h"
#include "foundation/html.h"
#include "options/jsonobj.h"
#include "options/optionrows.h"

namespace zq {

class TIWZQJQCustomDownload;
class TIWZQJSonFunc;

// ---------------------------------------------------------------- options

#define ZQ_DOWNLOAD_HTTP_METHOD_VALUES(X) X(jqfdhmGET, "GET") X(jqfdhmPOST, "POST")
ZQ_OPTION_UNSCOPED_ENUM(TIWZQJQDownloadOptionsHttpMethod, ZQ_DOWNLOAD_HTTP_METHOD_VALUES)

#define ZQ_DOWNLOAD_OPTIONS_ROWS(X)                                                            \
  X(String, PreparingMessageHtml, "preparingMessageHtml", "")                                  \
  X(String, FailMessageHtml, "failMessageHtml", "")                                            \
  X(String, AndroidPostUnsupportedMessageHtml, "androidPostUnsupportedMessageHtml",            \
    "Unfortunately your Android browser doesn't support this type of file download. "          \
    "Please try again with a different browser.")                                              \
  X(Func, OnSuccess, "successCallback", "url")                                                 \
  X(Func, OnFail, "failCallback", "responseHtml, url", kZQFixedScript)                         \
  X(Enum, HttpMethod, "httpMethod", TIWZQJQDownloadOptionsHttpMethod, jqfdhmGET)               \
  X(DynObjList, Data, "data")                                                                  \
  X(Integer, CheckInterval, "checkInterval", 100)                                              \
  X(String, CookieName, "cookieName", "fileDownload")                                          \
  X(String, CookieValue, "cookieValue", "true")                                                \
  X(String, CookiePath, "cookiePath", "/")                                                     \
  X(String, PopupWindowTitle, "popupWindowTitle", "Initiating file download...")               \
  X(Boolean, EncodeHTMLEntities, "encodeHTMLEntities", true)                                   \
  X(Func, OnPrepareCallback, "prepareCallback", "url")                                         \
  X(Boolean, AlertOnFail, "alertoOnFail", false, kZQServerOnly)

// The plug-in's options. AlertOnFail is server side only: it adds an alert of
// the failure page to the end of failCallback.
class TIWZQJQDownloadOptions : public TIWZQJSon {
  ZQ_OPTIONS(TIWZQJQDownloadOptions, TIWZQJSon, ZQ_DOWNLOAD_OPTIONS_ROWS)
  using TIWZQJSon::TIWZQJSon;

  // The component the options belong to, or none.
  TIWZQJQCustomDownload* GetJQDownload();

  std::string GetFixedScript(TObject* AFunc, bool& AFlag) override;
  bool JSonIdent() override;
};

// ---------------------------------------------------------------- pending downloads

enum TIWZQJQDownloadItemState { zqdisNew, zqdisMarkToRemove };

// Opens the content of a download made by the application (called when the
// browser fetches it, once per fetch).
using TZQDownloadStreamFactory = std::function<std::unique_ptr<std::istream>()>;

class TIWZQJQDownloadItem {
 public:
  std::string FUID;
  std::string FServerFileName;
  std::string FBrowserFileName;
  TIWZQJQDownloadItemState FState = zqdisNew;
  // Set for a stream download instead of a server file.
  TZQDownloadStreamFactory FStream;
  std::chrono::steady_clock::time_point FCreated = std::chrono::steady_clock::now();
};

// The pending downloads of a component, oldest first; owns its items.
class TIWZQJQDownloadList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TIWZQJQDownloadItem* Items(int AIndex) const {
    return FItems.at(static_cast<std::size_t>(AIndex)).get();
  }
  TIWZQJQDownloadItem* Add(std::unique_ptr<TIWZQJQDownloadItem> AItem);
  // From the last item to the first, exact comparison; -1 when absent.
  int IndexOfUID(const std::string& AUID) const;
  TIWZQJQDownloadItem* GetItemByUID(const std::string& AUID) const;
  void Remove(const TIWZQJQDownloadItem* AItem);
  // Drops the items older than AMaxAge, then the oldest beyond AMaxCount.
  void Prune(std::chrono::steady_clock::time_point ANow,
             std::chrono::steady_clock::duration AMaxAge, std::size_t AMaxCount);

 private:
  std::vector<std::unique_ptr<TIWZQJQDownloadItem>> FItems;
};

// Bounds of the pending list (process-wide settings; defaults 15 minutes, 64).
extern std::chrono::seconds ZQDownloadPendingMaxAge;
extern std::size_t ZQDownloadPendingMax;

// ---------------------------------------------------------------- replies

// The streaming point of a download: hands the content to the reply to be
// sent in chunks of ZQDownloadChunkSize, with Content-Length when ASize is
// known. The reply owns the stream from then on.
void ZQSendReplyStream(THTTPReply& AReply, std::unique_ptr<std::istream> AStream,
                       std::optional<std::uint64_t> ASize);
extern std::size_t ZQDownloadChunkSize;  // default 256 KiB

// The Content-Disposition value for a file name: "attachment;filename=" with
// a quoted ASCII stand-in (every character outside printable ASCII, and
// quotes, backslashes, ";" and "%", become "_"), then
// ";filename*=UTF-8''" with the UTF-8 name percent-encoded, so that any name
// arrives intact and none can break the header.
std::string ZQContentDisposition(const std::string& AFileName);
// The part of a name after its last "/", "\" or ":".
std::string ZQDownloadFileNamePart(const std::string& AName);

// ---------------------------------------------------------------- component

// (Sender, file name, content type in and out).
using TIWZQJQDownloadGetContentTypeEvent =
    Delegate<void(TObject* Sender, const std::string& AFileName, std::string& AContentType)>;

// "jquery_ui/plugins/jquery.filedownload.js" with script debugging, else the ".min" form.
std::string JQFileDownloadJS();

class TIWZQJQCustomDownload : public TIWZQJQComponent {
  ZQ_CLASS(TIWZQJQCustomDownload, TIWZQJQComponent)
 public:
  explicit TIWZQJQCustomDownload(TComponent* AOwner);
  ~TIWZQJQCustomDownload() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  std::string GetPluginVersion() const { return "v1.4.3"; }
  TIWZQJQDownloadOptions* GetJQDownloadOptions();
  void SetJQDownloadOptions(TIWZQJQDownloadOptions* AValue);
  TIWZQJQDownloadGetContentTypeEvent OnGetContentType;

  const std::string& GetMapID();
  const std::string& GetMapUrl() const { return FMapUrl; }
  // The page function's name: "ZQDownload_" + the jQuery HTML name.
  std::string GetDownloadFuncName() { return Format("%s_%s", "ZQDownload", GetJQHTMLName()); }

  // ---- script builders
  // Registers a pending download and returns "ZQDownload_NAME('<fid>');".
  std::string jsDownloadFileName(const std::string& AServerFilename,
                                 const std::string& ABrowserFileName);
  // The same for content the application builds: AOpen is called when the
  // browser fetches it.
  std::string jsDownloadStream(TZQDownloadStreamFactory AOpen, const std::string& ABrowserFileName);
  // "$.fileDownload(URL,{options});", empty for an empty URL.
  std::string jsDownloadUrl(const std::string& AUrl);

  // ---- queued operations
  void DownloadFileName(const std::string& AFilename, const std::string& ABrowserFileName);
  void DownloadStream(TZQDownloadStreamFactory AOpen, const std::string& ABrowserFileName);
  void DownloadUrl(const std::string& AUrl);

  // The map handler of action "GetFile".
  virtual void UrlHandler(const std::string& AAction, TStringList* AParams, THTTPRequest& ARequest,
                          THTTPReply& AResponse);
  virtual std::string DoFileNameToContentType(const std::string& AFileName);

  // The pending downloads (none before the first).
  TIWZQJQDownloadList* GetInternalMapFileList() const { return FInternalMapFileList.get(); }

  bool GetGenerateIWCLScript() override { return true; }
  void GetScriptLinks(TStringList& AList) override;
  std::string GetRenderScript() override;
  std::string GetDocumentationLink() override;

 private:
  TIWZQJQDownloadList& List();
  std::string OptionsJSon();
  TIWZQJQDownloadItem* AddItem(std::unique_ptr<TIWZQJQDownloadItem> AItem);

  std::string FMapID;
  std::string FMapUrl;
  Owned<TIWZQJQDownloadOptions> FJQDownloadOptions;
  std::unique_ptr<TIWZQJQDownloadList> FInternalMapFileList;
};

class TIWZQJQDownload : public TIWZQJQCustomDownload {
  ZQ_CLASS(TIWZQJQDownload, TIWZQJQCustomDownload)
 public:
  using TIWZQJQCustomDownload::TIWZQJQCustomDownload;
};

}  // namespace zq
