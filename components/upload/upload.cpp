/*
 * Drives the qq.FileUploader plug-in: options render to its constructor JSON, a hidden input
 * reports the browser's queued files back, and a per-control action-map URL receives each upload.
 * GetServerActionUrl registers that URL on first use, and BeforeDestruction removes it.
 * ActionUploadHandler builds TZQUploadSettings from the options, lets ZQReceiveUpload write the
 * file, and records it in FStored; OnUploadComplete answers a browser report only when it matches
 * such a record. RenderHTML clears the records each render. Start-up sweeps stale per-session
 * folders under a cross-process flock, and a session-end hook deletes each session's folder.
 */
#include "components/upload/upload.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "actionmap/map.h"
#include "components/upload/uploadreceiver.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/superobject.h"
#include "framework/links.h"
#include "framework/startup.h"
#include "host/application.h"
#include "host/http.h"
#include "host/servercontroller.h"
#include "host/zqhelpers.h"
#include "options/jsonlist.h"

namespace zq {

namespace fs = std::filesystem;

ZQ_IMPLEMENT_OPTIONS(TIWZQJQFileUploadOptionsMessages) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQFileUploadOptionsClasses) {}
ZQ_IMPLEMENT_OPTIONS(TIWZQJQFileUploadOptions) {
  using O = TIWZQJQFileUploadOptions;
  // These four are extra names for other members and are not stored; GetCustomJq claims them so
  // they add nothing to the JSON.
  c.Prop("Tip", &O::GetDragText, &O::SetDragText).Stored(false);
  c.Prop("CancelCaption", &O::GetCancelButtonText, &O::SetCancelButtonText).Stored(false);
  c.Prop("FailedCaption", &O::GetFailUploadText, &O::SetFailUploadText).Stored(false);
  c.Prop("Caption", &O::GetUploadButtonText, &O::SetUploadButtonText).Stored(false);
}
ZQ_IMPLEMENT_CLASS(TIWZQJQUploadingFileItem) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQUploadingFileList) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQCustomFileUpload) {}
ZQ_IMPLEMENT_CLASS(TIWZQJQFileUpload) {
  using U = TIWZQJQFileUpload;
  c.Prop("JQFileUploadOptions", &U::GetJQFileUploadOptions, &U::SetJQFileUploadOptions);
  c.Prop("CanOverrideFile", &U::GetCanOverrideFile, &U::SetCanOverrideFile).Stored(false);
  c.Prop("PluginVersion", &U::GetPluginVersion, nullptr).Stored(false);
  c.Prop("OnGetFileName", &U::OnGetFileName);
  c.Prop("Enabled", &U::GetEnabled, &U::SetEnabled);
}

namespace {
// Line breaks only with script debugging, so debug output is readable and normal output stays
// compact.
const char* Br() {
  return ZQJavascriptDebug() ? "\r\n" : "";
}
}  // namespace

// ---------------------------------------------------------------- options

void TIWZQJQFileUploadOptionsClasses::AfterConstruction() {
  TIWZQJSon::AfterConstruction();
  SetButton("ui-button");
  SetList("zq-qq-upload-list");
  SetSuccess("ui-state-highlight");
  SetFail("ui-state-error");
}

void TIWZQJQFileUploadOptions::AfterConstruction() {
  TIWZQJSon::AfterConstruction();
  // Action and FileTemplate start empty, so GetCustomJq fills in the server URL and the default
  // template when rendering.
  SetAction("");
  SetFileTemplate("");
}

TIWZQJQCustomFileUpload* TIWZQJQFileUploadOptions::GetFileUpload() {
  // Null when the owner is not an upload control; callers check for it.
  return dynamic_cast<TIWZQJQCustomFileUpload*>(GetOwner());
}

std::string TIWZQJQFileUploadOptions::DefaultTemplate() {
  TIWZQJQFileUploadOptionsClasses* c = GetClasses();
  TIWZQJQCustomFileUpload* up = GetFileUpload();
  // The default 121x21 control gives a span 19px high and 121px wide; with no control both are 0,
  // giving a height of -2px.
  const int width = up ? up->Width : 0, height = up ? up->Height : 0;
  return "<div class='qq-uploader'><div class='" + c->GetDrop() + "'>" + "<span>{dragText}</span>" +
         "</div>" + "<div class='" + c->GetButton() + "'>" +
         "<span style='height:" + std::to_string(height - 2) +
         "px; width:" + std::to_string(width) + "px; padding: 0 1em; " +
         "vertical-align: middle; display: table-cell;'>{uploadButtonText}</span>" + "</div>" +
         "<ul class='" + c->GetList() + "'" +
         (GetShowUploadedFileList() ? "" : " style='visibility:hidden'") + "></ul>" + "</div>";
}

std::string TIWZQJQFileUploadOptions::DefaultFileTemplate() {
  TIWZQJQFileUploadOptionsClasses* c = GetClasses();
  return "<li><span class='" + c->GetProgressBar() + "'></span>" + "<span class='" +
         c->GetSpinner() + "'></span>" + "<span class='" + c->GetFinished() + "'></span>" +
         "<span class='" + c->GetFile_() + "'></span>" + "<span class='" + c->GetSize() +
         "'></span>" + "<a class='" + c->GetCancel() +
         "' href='javascript:void(0)'>{cancelButtonText}</a>" +
         "<span class='qq-upload-failed-text'>{failUploadtext}</span>" + "</li>";
}

bool TIWZQJQFileUploadOptions::GetCustomJq(const std::string& APropName,
                                           const ISuperObject& AJSon) {
  // The base class gets the first chance at every name.
  if (TIWZQJSon::GetCustomJq(APropName, AJSon)) return true;
  // other names of members: the members themselves write the value
  if (APropName == "Tip" || APropName == "CancelCaption" || APropName == "FailedCaption" ||
      APropName == "Caption")
    return true;
  TIWZQJQCustomFileUpload* up = GetFileUpload();
  // An empty Action is replaced by the server URL, except at design time. It returns true either
  // way, so the empty value is never written.
  if (APropName == "Action" && GetAction().empty()) {
    if (up && !up->HasState(csDesigning)) AJSon->PutS("action", up->GetServerActionUrl());
    return true;
  }
  if (APropName == "Template" && GetTemplate().empty()) {
    AJSon->PutS("template", DefaultTemplate());
    return true;
  }
  if (APropName == "FileTemplate" && GetFileTemplate().empty()) {
    AJSon->PutS("fileTemplate", DefaultFileTemplate());
    return true;
  }
  if (APropName == "Element" && GetElement().empty()) {
    // The element is written as the jQuery lookup of the control's HTML name, or left out when
    // there is no control.
    if (up)
      AJSon->PutO("element", TSuperObject::Create(ZQGetJQueryElem(up->GetJQHTMLName()), true));
    return true;
  }
  if (APropName == "Button") {
    // Button is always claimed here. It is written as a jQuery call on the escaped selector when
    // set, and left out when empty.
    if (!GetButton().empty())
      AJSon->PutO("button",
                  TSuperObject::Create(Format("%s(%s)", ZQJQuery, ZQJsEscape(GetButton())), true));
    return true;
  }
  return false;
}

ISuperObject TIWZQJQFileUploadOptions::GetJSon() {
  ISuperObject json = TIWZQJSon::GetJSon();
  // An object is made even when the base gives none, so the hidden input name can always be added.
  if (!json) json = SO("{}");
  if (TIWZQJQCustomFileUpload* up = GetFileUpload())
    json->PutS("iwHiddenInputName", up->StoredFilesInputName());
  return json;
}

// ---------------------------------------------------------------- uploading files

void TIWZQJQUploadingFileItem::Cancel() {
  auto* list = dynamic_cast<TIWZQJQUploadingFileList*>(GetCollection());
  // An item with a negative id or outside a list of an upload control does nothing.
  if (FFileId >= 0 && list && list->Upload()) list->Upload()->CancelFileUpload(FFileId);
}

TIWZQJQUploadingFileList::TIWZQJQUploadingFileList(TIWZQJQCustomFileUpload* AUpload)
    : TCollection(TIWZQJQUploadingFileItem::StaticClass(), AUpload), FUpload(AUpload) {}

TIWZQJQUploadingFileItem* TIWZQJQUploadingFileList::GetItemByFileId(int AId) const {
  // Linear search; the first item with that id wins.
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetFileId() == AId) return Items(i);
  return nullptr;
}

TIWZQJQUploadingFileItem* TIWZQJQUploadingFileList::GetItemByFileName(
    const std::string& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->GetFileName() == AName) return Items(i);
  return nullptr;
}

// ---------------------------------------------------------------- control

TIWZQJQCustomFileUpload::TIWZQJQCustomFileUpload(TComponent* AOwner) : TIWZQJQContainer(AOwner) {
  // no clipping: the file list and the drop area reach beyond the button
  ClipRegion = false;
  SetZQScrollStyle(zqsbsBothVisible);
  // Default size 121x21, kept at the current position.
  SetBounds(Left, Top, 121, 21);
}

TIWZQJQCustomFileUpload::~TIWZQJQCustomFileUpload() = default;

void TIWZQJQCustomFileUpload::BeforeDestruction() {
  // No later upload may reach a control that is gone.
  if (!FServerActionUrl.empty() && !Designing()) DelZQJQMapEvent(FMapID, "Upload");
  TIWZQJQContainer::BeforeDestruction();
}

TIWZQJQFileUploadOptions* TIWZQJQCustomFileUpload::GetJQFileUploadOptions() {
  // Created on first use, owned by the control under the property name.
  if (!FJQFileUploadOptions)
    FJQFileUploadOptions.reset(TIWZQJSon::CreateSingle(TIWZQJQFileUploadOptions::StaticClass(),
                                                       this, "JQFileUploadOptions"));
  return static_cast<TIWZQJQFileUploadOptions*>(FJQFileUploadOptions.get());
}

void TIWZQJQCustomFileUpload::SetJQFileUploadOptions(TIWZQJQFileUploadOptions* AValue) {
  // Copies the values; the control keeps its own instance.
  GetJQFileUploadOptions()->Assign(AValue);
}

void TIWZQJQCustomFileUpload::SetEnabled(bool AValue) {
  // No change means no script. A change only sends script while an ajax response is being
  // generated; otherwise the render script applies Enabled.
  if (AValue == Enabled) return;
  Enabled = AValue;
  if (GetGenerateAjaxResponse(nullptr))
    AddJavaScriptToAjaxResponse(jsSetEnabled(AValue), true, true);
}

const std::string& TIWZQJQCustomFileUpload::GetMapID() {
  // Made once, so the control's URL stays the same for its lifetime.
  if (FMapID.empty()) FMapID = ZQNewGUIDHTMLMapID();
  return FMapID;
}

const std::string& TIWZQJQCustomFileUpload::GetServerActionUrl() {
  if (FServerActionUrl.empty()) {
    TIWApplication* app = GetIWApplication();
    if (!app) app = gGetWebApplicationThreadVar();
    // The control's application is used, or else the thread's; without either, the app ID is
    // empty. Posts to this URL reach ActionUploadHandler.
    FServerActionUrl = AddZQJQMapEvent(
        GetMapID(), "Upload", app ? app->AppID() : std::string(),
        TIWZQJQMapEvent(this, &TIWZQJQCustomFileUpload::ActionUploadHandler), mrtCustom);
  }
  return FServerActionUrl;
}

TIWZQJQUploadingFileList* TIWZQJQCustomFileUpload::GetUploadingFileList() {
  if (!FUploadingFileList) FUploadingFileList = std::make_unique<TIWZQJQUploadingFileList>(this);
  return FUploadingFileList.get();
}

namespace {

std::string WithSlash(std::string p) {
  // "cache" becomes "cache/"; an empty path stays empty.
  if (!p.empty() && p.back() != '/') p += '/';
  return p;
}

std::string CacheDirOf(const TIWServerController* AController) {
  if (!AController) AController = gServerController;
  // Falls back to the global controller, then to a relative "cache".
  return WithSlash(AController ? AController->CacheDir : std::string("cache"));
}

// Whether the folder lies inside the web root (or is it): files there would
// be served as whatever their names say.
bool InsideWebRoot(const std::string& AFolder) {
  const std::string root = gServerController ? gServerController->ContentPath : "webroot";
  // With no web root, no folder counts as inside it.
  if (root.empty()) return false;
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(fs::absolute(root), ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(fs::absolute(AFolder), ec);
  if (ec) return true;  // cannot tell: refuse
  auto ri = r.begin(), fi = f.begin();
  // Compares path parts in order; an empty part (a trailing slash) ends the root. Root /srv/www
  // with folder /srv/www/up gives true; /srv/wwwx differs at "wwwx" and gives false; a folder
  // shorter than the root gives false.
  for (; ri != r.end() && !ri->empty(); ++ri, ++fi)
    if (fi == f.end() || *ri != *fi) return false;
  return true;
}

// Guards the hook id and the lock descriptor.
std::mutex gUploadStateLock;
int gUploadSessionHook = 0;
// Every process whose cache folder this is (several share one behind a
// proxy) holds a shared lock on this file of the upload folder while the
// library runs: a process that starts sweeps the folders only when it can
// take the lock alone, since any other holder has live sessions there.
constexpr char kProcessesLockFile[] = ".processes";
int gProcessesLock = -1;

}  // namespace

std::string ZQSessionUploadFolder(const TIWApplication& ASession) {
  // E.g. cache/upload/LABEL/ for the session's label.
  return CacheDirOf(ASession.ServerController()) + "upload/" + ASession.Label() + "/";
}

std::string ZQAppUploadRoot() {
  return CacheDirOf(nullptr) + "files/";
}

void ZQUploadFoldersStartup() {
  std::lock_guard<std::mutex> g(gUploadStateLock);
  // Repeated start-ups do nothing once the hook is set.
  if (gUploadSessionHook != 0) return;
  // The folders of an earlier run belong to no session of this one: their
  // labels were random. Those of another process that runs are its own.
  std::error_code ec;
  const fs::path root = CacheDirOf(nullptr) + "upload";
  fs::create_directories(root, ec);
  // O_CLOEXEC keeps child processes from inheriting the descriptor and with it the lock.
  const int lock = ::open((root / kProcessesLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // The exclusive non-blocking lock succeeds only when no other process holds the file. If open
  // fails, alone is false and nothing is swept.
  const bool alone = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
  for (fs::directory_iterator it(root, ec), end; alone && !ec && it != end; it.increment(ec)) {
    // The lock file itself is kept.
    if (it->path().filename() == kProcessesLockFile) continue;
    std::error_code rec;
    fs::remove_all(it->path(), rec);  // links are removed, not followed
  }
  // Held shared from here on, so a process that starts later fails its exclusive attempt and
  // leaves these folders alone.
  if (lock >= 0) ::flock(lock, LOCK_SH);
  gProcessesLock = lock;
  // Each ending session's folder is removed; errors are ignored.
  gUploadSessionHook = RegisterSessionEndHook([](TIWApplication& ASession) {
    std::error_code rec;
    fs::remove_all(fs::path(ZQSessionUploadFolder(ASession)), rec);
  });
}

void ZQUploadFoldersShutdown() {
  std::lock_guard<std::mutex> g(gUploadStateLock);
  if (gUploadSessionHook != 0) UnregisterSessionEndHook(gUploadSessionHook);
  gUploadSessionHook = 0;
  // Closing the descriptor releases the flock.
  if (gProcessesLock >= 0) ::close(gProcessesLock);  // and its lock with it
  gProcessesLock = -1;
}

namespace {
// The library start-up (framework/startup.h, slot UploadParser): the raw
// upload parser and the per-session folders.
[[maybe_unused]] const bool gStartupSlotFilled = [] {
  // The parser starts before the folders; shutdown runs in reverse order.
  ZQSetStartupSlot(TZQStartupSlot::UploadParser, {[] {
                                                    ZQUploadParserStartup();
                                                    ZQUploadFoldersStartup();
                                                  },
                                                  [] {
                                                    ZQUploadFoldersShutdown();
                                                    ZQUploadParserShutdown();
                                                  },
                                                  nullptr});
  return true;
}();
}  // namespace

std::string TIWZQJQCustomFileUpload::UploadFolder() {
  std::string path = GetJQFileUploadOptions()->GetUploadPath();
  if (!path.empty()) {
    // E.g. "docs" becomes cache/files/docs/; an absolute path is used as given.
    if (fs::path(path).is_absolute()) return WithSlash(path);
    // Relative: below the cache folder's "files/", which no handler serves.
    return WithSlash(ZQAppUploadRoot() + path);
  }
  TIWApplication* app = GetIWApplication();
  if (!app) app = gGetWebApplicationThreadVar();
  // With no application, uploads go to the shared cache/upload/ folder.
  if (!app) return CacheDirOf(nullptr) + "upload/";
  return ZQSessionUploadFolder(*app);
}

// ---- script operations

std::string TIWZQJQCustomFileUpload::SafeExecJavascript(const std::string& AScript) {
  // The plug-in variable is null until the render script has built it, so queued commands do
  // nothing before then.
  const std::string obj = GetFileUploadJQObj();
  return Format("if ((%s) && (typeof %s != \"undefined\")) {", obj, obj) + Br() + AScript + Br() +
         "}" + Br();
}

std::string TIWZQJQCustomFileUpload::jsSetParams(const std::string& AParams) {
  return SafeExecJavascript(Format("%s.setParams(%s);", GetFileUploadJQObj(), AParams));
}
void TIWZQJQCustomFileUpload::SetParams(const std::string& AParams) {
  AddJavaScriptToResponse(jsSetParams(AParams), true, true);
}
std::string TIWZQJQCustomFileUpload::jsUploadStoredFiles() {
  return SafeExecJavascript(Format("%s.uploadStoredFiles();", GetFileUploadJQObj()));
}
void TIWZQJQCustomFileUpload::UploadStoredFiles() {
  AddJavaScriptToResponse(jsUploadStoredFiles(), true, true);
}
std::string TIWZQJQCustomFileUpload::jsClearStoredFiles() {
  return SafeExecJavascript(Format("%s.clearStoredFiles();", GetFileUploadJQObj()));
}
void TIWZQJQCustomFileUpload::ClearStoredFiles() {
  AddJavaScriptToResponse(jsClearStoredFiles(), true, true);
}
std::string TIWZQJQCustomFileUpload::jsGetInProgress() {
  return SafeExecJavascript(Format("%s.getInProgress();", GetFileUploadJQObj()));
}
std::string TIWZQJQCustomFileUpload::jsCancelFileUpload(int AId) {
  // Only ids listed from the hidden input can be cancelled; any other id raises.
  if (!GetUploadingFileList()->GetItemByFileId(AId))
    throw Exception(Format("The upload is not found for File ID: %d", AId));
  return SafeExecJavascript(Format("%s.cancelUpload(%d);", GetFileUploadJQObj(), AId));
}
void TIWZQJQCustomFileUpload::CancelFileUpload(int AId) {
  AddJavaScriptToResponse(jsCancelFileUpload(AId), true, true);
}

std::string TIWZQJQCustomFileUpload::jsSetEnabled(bool AFlag) {
  const std::string name = GetJQHTMLName();
  const std::string button = GetJQFileUploadOptions()->GetClasses()->GetButton();
  // Toggles the disabled class on the button, then the disabled attribute and the cursor of its
  // input.
  return Format("%s(\"#%s .%s\").%s(\"%s\");", ZQJQuery, name, button,
                AFlag ? "removeClass" : "addClass", "ui-state-disabled") +
         Br() +
         Format("%s(\"#%s .%s input\").%s.css(\"cursor\",\"%s\");", ZQJQuery, name, button,
                AFlag ? "removeAttr(\"disabled\")" : "attr(\"disabled\",\"disabled\")",
                AFlag ? "pointer" : "default") +
         Br();
}

// ---- the upload handler

void TIWZQJQCustomFileUpload::ActionUploadHandler(const std::string& AAction, TStringList* AParams,
                                                  THTTPRequest& ARequest, THTTPReply& AReply) {
  (void)AAction, (void)AParams;
  TIWApplication* app = GetIWApplication();
  if (!app) app = gGetWebApplicationThreadVar();
  // The flag is passed to both reply writers below.
  const bool isIE = app && app->Browser().IsInternetExplorer();
  TIWZQJQFileUploadOptions* o = GetJQFileUploadOptions();
  TZQUploadSettings s;
  s.Folder = UploadFolder();
  s.InputName = o->GetInputName();
  // Non-positive limits are passed on as 0.
  s.SizeLimit = o->GetSizeLimit() > 0 ? static_cast<std::uint64_t>(o->GetSizeLimit()) : 0;
  s.MinSize = o->GetMinSizeLimit() > 0 ? static_cast<std::uint64_t>(o->GetMinSizeLimit()) : 0;
  TIWZQJSonSimpleArray* exts = o->GetAllowedExtensions();
  for (int i = 0; exts && i < exts->Count(); ++i) s.AllowedExtensions.push_back(exts->Strings(i));
  s.MaxFiles = FMaxFileCount;
  s.FolderQuota = FFolderQuota;
  s.CanOverrideFile = o->GetCanOverrideFile();
  std::string clientName;
  // Records the browser's name before the application may rename the file; FStored keys on it so
  // OnUploadComplete can match browser reports.
  s.OnGetFileName = [this, &clientName](std::string& APath, std::string& AName) {
    clientName = AName;
    if (!OnGetFileName) return;
    OnGetFileName(this, APath, AName);
    // the folder the application chose is checked like the configured one
    if (InsideWebRoot(APath)) throw EIWZQJQuery("The upload folder lies inside the web root!");
  };
  try {
    // The configured folder is checked before anything is received.
    if (InsideWebRoot(s.Folder)) throw EIWZQJQuery("The upload folder lies inside the web root!");
    TZQUploadResult r = ZQReceiveUpload(ARequest, s);
    FFileNames.Add(r.FileName + "=" + r.Path);
    // The records are capped: at kMaxStoredRecords the oldest is dropped.
    if (FStored.size() >= kMaxStoredRecords) FStored.erase(FStored.begin());
    FStored.push_back({clientName, r.Path, r.Size});
    ZQUploadReplySuccess(AReply, isIE);
  } catch (const Exception& e) {
    ZQUploadReplyFailure(AReply, e.what(), isIE);
    AReply.SetCode(ZQUploadRefusedStatus);
    // The failure reply and status are set, and the exception goes on to the action map.
    throw;
  }
}

void TIWZQJQCustomFileUpload::OnUploadComplete(TZQTypedHandler<TUploadCompleteEvent> AHandler) {
  TIWZQJSonFunc* f = GetJQFileUploadOptions()->GetOnComplete();
  // A null handler clears the event.
  if (!AHandler) return ZQSetTypedEvent<TUploadCompleteEvent>(f, nullptr);
  ZQSetTypedEvent<TUploadCompleteEvent>(
      f, [this, h = std::move(AHandler)](const TUploadCompleteEvent& e) {
        TUploadCompleteEvent full = e;
        if (e.Success) {
          // The latest file stored under that name; the browser's word alone
          // names no file.
          auto it = std::find_if(FStored.rbegin(), FStored.rend(),
                                 [&, name = ZQUploadBaseName(e.FileName)](const TStoredRecord& r) {
                                   return r.ClientName == name;
                                 });
          // A name with no record is logged and the handler is not called.
          if (it == FStored.rend()) {
            ZQLogRejectedEvent(TUploadCompleteEvent::kEventName, "fileName",
                               TZQEventFieldType::ftString, &e.FileName,
                               "not a file this control stored");
            return;
          }
          // Size and path come from the server's record, not from the browser.
          full.Size = it->Size;
          full.StoredPath = it->Path;
        }
        h(full);
      });
}

// ---- rendering

void TIWZQJQCustomFileUpload::GetScriptLinks(TStringList& AList) {
  TIWZQJQContainer::GetScriptLinks(AList);
  AList.Add(
      ZQMinFile("jquery_ui/plugins/fileuploader.js", "jquery_ui/plugins/fileuploader.min.js"));
}

std::unique_ptr<TIWHTMLTag> TIWZQJQCustomFileUpload::RenderHTML(TIWCompContext& AContext) {
  std::unique_ptr<TIWHTMLTag> tag = TIWZQJQContainer::RenderHTML(AContext);
  ZQAddLinkFile(AContext, ZQCssUrlBase, ZQMinFile("fileuploader.css", "fileuploader.min.css"),
                Designing());
  FFileNames.Clear();
  // Cleared on every render, so completions from an earlier page find no record.
  FStored.clear();
  return tag;
}

std::string TIWZQJQCustomFileUpload::GetRenderScript() {
  std::string r = TIWZQJQContainer::GetRenderScript();
  const std::string name = GetJQHTMLName();
  // At design time only a jQuery UI button is drawn as a preview.
  if (Designing()) {
    r += JQueryReady(false) + "function (){" + Br();
    r += Format("%s(\"#%s\").button();", ZQJQuery, name + "_DesignBtn") + Br();
    r += std::string("});") + Br();
    return r;
  }
  const std::string obj = GetFileUploadJQObj();
  // Declared null first, which is what SafeExecJavascript tests before each command.
  r += Format("var %s = null;", obj) + Br();
  r += JQueryReady(false) + "function (){" + Br();
  // The uploader is built only when the control's element is on the page.
  r += Format("if (%s.length) {", GetIDJQuery()) + Br();
  r += Format("%s = new qq.FileUploader(", obj) + OptionText(GetJQFileUploadOptions()) + ");" +
       (ZQJavascriptDebug() ? "\r\n" + JQIdent(1) : std::string());
  if (!GetMobile()) {
    r += Format("%s(\"#%s .%s\").addClass(\"%s\");", ZQJQuery, name,
                GetJQFileUploadOptions()->GetClasses()->GetButton(),
                "ui-button ui-widget ui-state-default ui-corner-all") +
         Br();
    // Disabled state is applied after the button classes are added.
    if (!Enabled) r += jsSetEnabled(false);
  }
  r += std::string("}") + Br();
  r += std::string("});") + Br();
  return r;
}

void TIWZQJQCustomFileUpload::GetInputControlNames(std::vector<std::string>& AList) {
  TIWZQJQContainer::GetInputControlNames(AList);
  // The hidden input is posted with the form, and its value comes back through SetValueByName.
  AList.push_back(StoredFilesInputName());
}

void TIWZQJQCustomFileUpload::SetValueByName(const std::string& AName, const std::string& AValue) {
  TIWZQJQContainer::SetValueByName(AName, AValue);
  if (AName != StoredFilesInputName()) return;
  TIWZQJQUploadingFileList* list = GetUploadingFileList();
  // The list is rebuilt from each post; a value that is not a JSON array leaves it empty.
  list->Clear();
  ISuperObject json = SO(AValue);
  if (!json || json->GetDataType() != stArray) return;
  TSuperArray* a = json->AsArray();
  for (std::size_t i = 0; i < a->Length(); ++i) {
    ISuperObject e = a->GetO(i);
    if (!SOIsObject(e)) continue;
    ISuperObject id = e->GetO("id");
    // Ids must be integers from 0 to INT32_MAX: {"id":3,"filename":"a.txt"} is added, while
    // {"id":"3"} and {"id":-1} are skipped.
    if (!id || id->GetDataType() != stInt || id->AsInteger() < 0 || id->AsInteger() > INT32_MAX)
      continue;
    TIWZQJQUploadingFileItem* item = list->Add();
    item->SetFileId(static_cast<int>(id->AsInteger()));
    item->SetFileName(e->GetS("filename"));
  }
}

std::string TIWZQJQCustomFileUpload::GetPluginDestroyJs() {
  std::string r;
  // Each listed upload is cancelled before the base destroy script; jsCancelFileUpload accepts
  // these ids because they come from this list.
  if (FUploadingFileList)
    for (int i = 0; i < FUploadingFileList->Count(); ++i)
      r += jsCancelFileUpload(FUploadingFileList->Items(i)->GetFileId()) + Br();
  return r + TIWZQJQContainer::GetPluginDestroyJs();
}

}  // namespace zq
