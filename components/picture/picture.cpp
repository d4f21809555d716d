/*
 * Writes pictures and image-list entries into an on-disk image cache and returns the URLs a page
 * uses to fetch them. There are three cache locations: a shared folder kept under a byte limit by
 * evicting the least recently used files, a per-session folder named by the session label, and a
 * design-time folder. TIWZQPicture holds either a URL or a graphic, turns it into an img source or
 * CSS background, and reports changes to its enclosing JavaScript container. When the holder has
 * no graphic, it saves what the browser shows through a ticket-checked upload. TIWZQPictureEx can
 * draw from an image list entry instead, and the end of the file builds the image-preview plugin
 * call.
 */
#include "components/picture/picture.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "components/picture/picturestate.h"
#include "events/jscript.h"
#include "foundation/asciicase.h"
#include "foundation/collection.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/properties.h"
#include "foundation/proppath.h"
#include "foundation/stringlist.h"
#include "framework/links.h"
#include "host/application.h"
#include "host/http.h"
#include "host/servercontroller.h"
#include "host/zqhelpers.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

// Guards the shared cache folder: existence tests, comparisons and writes.
std::mutex gCacheLock;

// Guards gUserCacheRoot, which GetCacheVars sets on each per-session call outside design time and
// ZQUserCacheRoot reads.
std::mutex gRootLock;
std::string gUserCacheRoot;

// Without a server controller the folder is "cache/". An empty CacheDir stays empty, so paths
// become relative such as "imgcache/x.png".
std::string CacheFolder() {
  std::string dir = gServerController ? gServerController->CacheDir : std::string("cache");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// The URL base with one "/" after it ("/app/"), or "" (the URLs stay
// relative, as without a base).
std::string URLBase() {
  // Trailing slashes are trimmed before one is added, so "/app//" becomes "/app/".
  std::string base = gServerController ? gServerController->URLBase : std::string();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base.empty() ? base : base + "/";
}

// Reads the whole file in binary mode. It returns false only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

// Writes the bytes next to the target and renames them into place, so that a
// reader sees the old file or the new one, never a part.
void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  // The process id and this counter keep temporary names apart across processes and across
  // concurrent calls in one process, e.g. "a.png.412.7.tmp".
  static std::atomic<unsigned> serial{0};
  std::string tmp =
      Format("%s.%d.%d.tmp", path, static_cast<int>(::getpid()), static_cast<int>(++serial));
  {
    // The inner scope closes the stream before the rename, so the bytes are flushed and the handle
    // released first.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw EIWZQJQuery(Format("Cannot create file \"%s\"!", path));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed write removes the temporary file so no stray ".tmp" is left beside the target.
    if (!f.flush()) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw EIWZQJQuery(Format("Cannot write file \"%s\"!", path));
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw EIWZQJQuery(Format("Cannot write file \"%s\"!", path));
  }
}

// The bytes a graphic is cached as: icons as PNG, the rest in their own format.
std::string CacheBytes(const TGraphic& g) {
  // Converting icons keeps the bytes in line with the "png" extension that GraphicSaveAndGetURL
  // forces for icons.
  if (g.GetKind() == TGraphicKind::gkIcon) return ConvertGraphicToPng(g)->SaveToData();
  return g.SaveToData();
}

// ---- the shared cache's bound
//
// The shared cache's files by path, with their size and last use (a write,
// or a request that fetched the file). Above ZQImageCacheMaxBytes the least
// recently used files go; a page that still shows one gets it written again
// on its next render. Guarded by gCacheLock.
struct TCachedFile {
  // Bytes counted toward gCachedBytes.
  std::uint64_t Size = 0;
  // The gUseClock value at the last use; a larger value means more recently used.
  std::uint64_t Use = 0;
};
// Keyed by the full path as GetCacheVars built it, so one file has exactly one entry.
std::map<std::string, TCachedFile> gCachedFiles;
std::uint64_t gCachedBytes = 0;
// A logical clock, raised by one on each write or touch, not wall time.
std::uint64_t gUseClock = 0;

// Replaces the path's previous size rather than adding to it: rewriting a 10 KB file as 12 KB
// raises gCachedBytes by 2 KB. A new entry starts at Size 0 through operator[]. The caller holds
// gCacheLock.
void NoteCached(const std::string& path, std::uint64_t size) {
  TCachedFile& f = gCachedFiles[path];
  gCachedBytes = gCachedBytes - f.Size + size;
  f.Size = size;
  f.Use = ++gUseClock;
}

// Each round scans every entry for the smallest Use other than keep and deletes it. Example: limit
// 100 with A(60, use 1), B(50, use 2) and keep C(30, use 3) makes 140, so A goes and 80 remains.
// It stops when only keep is left, so a single file larger than the limit stays.
void EvictCached(const std::string& keep) {
  while (gCachedBytes > ZQImageCacheMaxBytes && gCachedFiles.size() > 1) {
    auto oldest = gCachedFiles.end();
    for (auto it = gCachedFiles.begin(); it != gCachedFiles.end(); ++it)
      if (it->first != keep &&
          (oldest == gCachedFiles.end() || it->second.Use < oldest->second.Use))
        oldest = it;
    if (oldest == gCachedFiles.end()) break;
    std::error_code ec;
    // A failed removal is ignored; the entry leaves the accounting either way.
    fs::remove(oldest->first, ec);
    gCachedBytes -= oldest->second.Size;
    gCachedFiles.erase(oldest);
  }
}

// 16 hexadecimal digits of FNV-1a over the bytes: a name for that content.
std::string ContentTag(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return Format("%.16x", static_cast<unsigned long long>(h));
}

// Step 5 and 6 of every cache write: the lock for the shared cache, the
// cache-buster for a forced per-session rewrite, the folder, the write.
// `bytes` makes the file's content (called only when it is needed).
template <class MakeBytes>
void WriteCacheFile(std::string& path, std::string& url, bool userCache, bool force, bool design,
                    MakeBytes bytes) {
  // Only the shared cache is serialized; per-session and design writes go without the lock.
  std::unique_lock<std::mutex> lock(gCacheLock, std::defer_lock);
  if (!userCache) lock.lock();
  std::error_code ec;
  bool exists = fs::exists(path, ec);
  // Design time always rewrites and so does a forced per-session write; otherwise only a missing
  // file is written. An existing shared file is checked below.
  bool write = design || (force && userCache) || !exists;
  std::string content;
  if (!write && !userCache) {
    // A shared file made for another image under the same name stays as it
    // is: another session's page may show it. This image gets a name of its
    // own, tagged with its content.
    std::string old;
    // The bytes are made once here and reused for the write, so the lambda runs at most once per
    // call.
    content = bytes();
    if (!ReadFile(path, old) || old != content) {
      const std::string name = fs::path(path).filename().string();
      // Example: "Form1_Img.png" with tag t becomes "Form1_Img-t.png"; a name with no dot becomes
      // "name-t".
      const std::size_t dot = name.rfind('.');
      const std::string tagged = (dot == std::string::npos ? name : name.substr(0, dot)) + "-" +
                                 ContentTag(content) +
                                 (dot == std::string::npos ? std::string() : name.substr(dot));
      path = (fs::path(path).parent_path() / tagged).string();
      // The last occurrence of the old name in the URL is its file name, which is replaced so the
      // URL points at the tagged file.
      const std::size_t at = url.rfind(name);
      if (at != std::string::npos) url.replace(at, name.size(), tagged);
      std::string there;
      exists = fs::exists(path, ec);
      // A tagged file already holding the same bytes is reused; one with other bytes is
      // overwritten.
      write = !exists || !ReadFile(path, there) || there != content;
    }
  }
  if (!write) {
    // An existing shared file is recorded as just used, so a page still showing it does not lose
    // it first.
    if (!userCache && !design) NoteCached(path, fs::file_size(path, ec));
    return;
  }
  // Only a per-session file that existed before gets a fresh query string, so the browser does not
  // keep showing its copy of the old bytes at the same URL.
  if (force && userCache && exists) url += "?cacheid=" + ZQNewGUIDHTMLMapID();
  fs::create_directories(fs::path(path).parent_path(), ec);
  // This fills the content only when the comparison above did not already make it.
  if (content.empty()) content = bytes();
  WriteFileAtomically(path, content);
  // Only shared files count toward the bound; design and per-session files are never evicted here.
  if (!userCache && !design) {
    NoteCached(path, content.size());
    EvictCached(path);
  }
}

// The serial number of an unnamed component, kept by a hidden child so that
// it lives and dies with the component: a new component at the address of a
// freed one gets a new number.
class TZQCacheSerial : public TComponent {
  ZQ_CLASS(TZQCacheSerial, TComponent)
  explicit TZQCacheSerial(TComponent* AOwner, unsigned long long ASerial)
      : TComponent(AOwner), Serial(ASerial) {}
  // Unique per process because gNextSerial only increases.
  unsigned long long Serial;
};

// Starts at 0, so the first serial handed out is 1.
std::atomic<unsigned long long> gNextSerial{0};

// The first call creates the child under c (hence the const_cast), and later calls find it among
// c's components.
unsigned long long SerialOf(const TComponent* c) {
  for (int i = 0; i < c->ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TZQCacheSerial*>(c->Components(i))) return s->Serial;
  auto* s = Create<TZQCacheSerial>(const_cast<TComponent*>(c), ++gNextSerial);
  return s->Serial;
}

// The cache ID wins over the name. When both are empty, the address plus serial gives e.g.
// "INSTANCE140234-3", which stays distinct even if another component later reuses the address.
std::string Contribution(const TComponent* c) {
  std::string part;
  if (auto* cache = dynamic_cast<const IIWZQCache*>(c))
    part = cache->GetCacheID();
  else
    part = c->GetName();
  if (part.empty())
    part = Format("INSTANCE%s-%s", std::to_string(reinterpret_cast<std::uintptr_t>(c)),
                  std::to_string(SerialOf(c)));
  return part;
}

// Empty for a null graphic or a kind with no known extension; callers then fall back to a default
// extension.
std::string KindExt(const TGraphic* g) {
  return g ? ZQGraphicKindExt(g->GetKind()) : std::string();
}

std::mutex gResourceLock;
// One entry per module instance and name; registering the same pair again replaces the data.
std::map<std::pair<TZQModuleInstance, std::string>, std::string> gResources;

// A CSS url() token: the URL in double quotes, with quotes, backslashes and
// control characters escaped as CSS hexadecimal escapes.
std::string CssUrl(std::string_view url) {
  // Example: a"b becomes url("a\22 b"). The space after each hex escape ends it, so a following
  // hex digit is not read as part of it.
  std::string out = "url(\"";
  for (unsigned char ch : url) {
    if (ch == '"' || ch == '\\' || ch < 0x20 || ch == 0x7F)
      out += Format("\\%x ", static_cast<int>(ch));
    else
      out += static_cast<char>(ch);
  }
  return out + "\")";
}

}  // namespace

std::string ZQCssUrlToken(std::string_view url) {
  return CssUrl(url);
}

// Read each time EvictCached runs, so a change takes effect on the next shared-cache write.
std::uint64_t ZQImageCacheMaxBytes = 64ull * 1024 * 1024;

// Only paths already known to the cache are touched; any other path is ignored.
void ZQImageCacheTouch(const std::string& APath) {
  std::lock_guard<std::mutex> g(gCacheLock);
  auto it = gCachedFiles.find(APath);
  if (it != gCachedFiles.end()) it->second.Use = ++gUseClock;
}

std::uint64_t ZQImageCacheBytes() {
  std::lock_guard<std::mutex> g(gCacheLock);
  return gCachedBytes;
}

// Clears only the bookkeeping; the files stay on disk and are no longer counted or evicted.
void ZQImageCacheForget() {
  std::lock_guard<std::mutex> g(gCacheLock);
  gCachedFiles.clear();
  gCachedBytes = 0;
}

ZQ_IMPLEMENT_CLASS(TZQCacheSerial) {}

// ---------------------------------------------------------------- cache paths

void GetCacheVars(bool AUserCache, const std::string& AFileName, std::string& APath,
                  std::string& AURL, bool ADesign, bool AFullPath) {
  // Three layouts: shared "imgcache/", design "userimgcache/", and per-session
  // "userimgcache/<label>/".
  std::string folder = CacheFolder();
  if (!AUserCache) {
    // A full path asks ZQGetLink for an absolute link; otherwise the URL is the URL base plus the
    // relative path.
    APath = folder + "imgcache/" + AFileName;
    AURL = AFullPath ? ZQGetLink("", "imgcache", ADesign, false, true, true) + "/" + AFileName
                     : URLBase() + "imgcache/" + AFileName;
  } else if (ADesign) {
    APath = folder + "userimgcache/" + AFileName;
    // At design time the URL stays relative, with no base.
    AURL = "userimgcache/" + AFileName;
  } else {
    // The folder and the URL name the session by its label: the ID is the
    // cookie's secret and appears in no URL.
    TIWApplication* app = gGetWebApplicationThreadVar();
    std::string label = app ? app->Label() : std::string();
    APath = folder + "userimgcache/" + label + "/" + AFileName;
    AURL = AFullPath
               ? ZQGetLink("", "userimgcache/" + label, false, false, true, true) + "/" + AFileName
               : URLBase() + "userimgcache/" + label + "/" + AFileName;
    std::lock_guard<std::mutex> g(gRootLock);
    // Records the root of all per-session folders, shared by every session.
    gUserCacheRoot = folder + "userimgcache/";
  }
}

// Returns "" until a per-session call outside design time has run.
std::string ZQUserCacheRoot() {
  std::lock_guard<std::mutex> g(gRootLock);
  return gUserCacheRoot;
}

// Walks up the owners and stops before the application, putting each owner's part in front.
// Button1 on Form1 with render name "Img" and ext "png" gives "Form1_Button1_Img.png"; with no
// component it gives "Img.png".
std::string ZQGeneratedCacheName(const TComponent* AComponent, std::string_view ARenderName,
                                 std::string_view AExt) {
  std::string text;
  for (const TComponent* c = AComponent; c && !dynamic_cast<const TIWApplication*>(c);
       c = c->Owner()) {
    std::string part = Contribution(c);
    text = text.empty() ? part : part + "_" + text;
  }
  if (!text.empty()) text += "_";
  return text + std::string(ARenderName) + "." + std::string(AExt);
}

// ---------------------------------------------------------------- writing

std::string GraphicSaveAndGetURL(TComponent* AComponent, TGraphic* AGraphic,
                                 const std::string& ARenderName, bool AUserCache, bool AForce,
                                 const std::string& ADefaultExt, const std::string& ACacheName,
                                 bool AFullPath) {
  // Nothing is written for a null or empty graphic, and the URL is "".
  if (!AGraphic || AGraphic->GetEmpty()) return {};
  std::string ext = KindExt(AGraphic);
  if (ext.empty()) ext = ADefaultExt;
  if (AGraphic->GetKind() == TGraphicKind::gkIcon) ext = "png";
  // A cache name is used as is plus the extension, so two holders with the same name share one
  // file. In the shared cache, differing content is split by WriteCacheFile's content tag.
  std::string name = !ACacheName.empty() ? ACacheName + "." + ext
                                         : ZQGeneratedCacheName(AComponent, ARenderName, ext);
  bool design = AComponent && AComponent->HasState(csDesigning);
  std::string path, url;
  GetCacheVars(AUserCache, name, path, url, design, AFullPath);
  // The lambda runs only when WriteCacheFile needs the bytes, to compare or to write.
  WriteCacheFile(path, url, AUserCache, AForce, design, [&] { return CacheBytes(*AGraphic); });
  return url;
}

std::string PictureSaveAndGetURL(TComponent* AComponent, TPicture* APicture,
                                 const std::string& ARenderName, bool AUserCache, bool AForce,
                                 const std::string& ADefaultExt, const std::string& ACacheName,
                                 bool AFullPath) {
  return GraphicSaveAndGetURL(AComponent, APicture ? APicture->GetGraphic() : nullptr, ARenderName,
                              AUserCache, AForce, ADefaultExt, ACacheName, AFullPath);
}

std::string ImageSaveAndGetURL(TImageList* AImages, int AIndex, bool AUserCache, TColor AColor,
                               bool AForce, const std::string& ADefaultExt,
                               const std::string& ACacheName, bool AFullPath) {
  // An index outside the list gives "" and writes nothing.
  if (!AImages || AIndex < 0 || AIndex >= AImages->Count()) return {};
  std::string name;
  TGraphic* graphic = nullptr;
  // A named list supplies both the file name and the graphic, so ACacheName and AColor are not
  // used on this path. An unnamed entry gives "".
  if (auto* named = dynamic_cast<IZQImage*>(AImages)) {
    name = named->GetImageName(AIndex);
    if (name.empty()) return {};
    graphic = named->GetImageGraphic(AIndex, true, true, false);
    if (!graphic) return {};
    std::string ext = KindExt(graphic);
    if (ext.empty()) ext = ADefaultExt;
    name += "." + ext;
  } else {
    // Example: entry 3 of ImageList1 on Form1 with default extension "png" becomes
    // "Form1_ImageList1_Img3.png".
    name = !ACacheName.empty()
               ? ACacheName + "." + ADefaultExt
               : ZQGeneratedCacheName(AImages, "Img" + std::to_string(AIndex), ADefaultExt);
  }
  bool design = AImages->HasState(csDesigning);
  std::string path, url;
  GetCacheVars(AUserCache, name, path, url, design, AFullPath);
  WriteCacheFile(path, url, AUserCache, AForce, design, [&] {
    if (graphic) return graphic->SaveToData();
    // The background color is set on the list itself and stays set after the draw.
    if (AColor != clDefault) AImages->BkColor = AColor;
    auto bmp = CreateOwned<TBitmap>();
    AImages->Draw(AIndex, *bmp);
    return bmp->SaveToData();
  });
  return url;
}

// Writes nothing for a graphic kind with no extension and never replaces an existing file. The
// lock keeps two callers from both finding the path missing and both writing.
void SaveImageToFile(const std::string& AFileName, TPicture* APicture) {
  TGraphic* g = APicture ? APicture->GetGraphic() : nullptr;
  if (!g || g->GetEmpty() || KindExt(g).empty()) return;
  std::lock_guard<std::mutex> lock(gCacheLock);
  std::error_code ec;
  if (fs::exists(AFileName, ec)) return;
  fs::path parent = fs::path(AFileName).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  WriteFileAtomically(AFileName, CacheBytes(*g));
}

// ---------------------------------------------------------------- resources

void ZQRegisterRawResource(TZQModuleInstance AInstance, const std::string& AName,
                           std::string AData) {
  std::lock_guard<std::mutex> g(gResourceLock);
  gResources[{AInstance, AName}] = std::move(AData);
}

bool ZQFindRawResource(TZQModuleInstance AInstance, const std::string& AName, std::string& AData) {
  std::lock_guard<std::mutex> g(gResourceLock);
  auto it = gResources.find({AInstance, AName});
  if (it == gResources.end()) return false;
  // A miss leaves AData untouched and returns false.
  AData = it->second;
  return true;
}

// ---------------------------------------------------------------- TIWZQPicture

ZQ_IMPLEMENT_CLASS(TIWZQPicture) {
  // The Picture property is stored only while IsPictureStored holds, i.e. when no Url is set.
  c.Prop("Url", &TIWZQPicture::GetUrl, &TIWZQPicture::SetUrl);
  c.Prop("Picture", &TIWZQPicture::GetPicture, &TIWZQPicture::SetPicture)
      .Stored(&TIWZQPicture::IsPictureStored);
  c.Prop("UserCache", &TIWZQPicture::GetUserCache, &TIWZQPicture::SetUserCache);
  c.Prop("CacheName", &TIWZQPicture::GetCacheName, &TIWZQPicture::SetCacheName);
}

TIWZQPicture::TIWZQPicture(TPersistent* AOwner, std::string ARenderName, bool AUserCache,
                           std::string ACacheName)
    : FOwner(AOwner),
      FRenderName(std::move(ARenderName)),
      FPicture(CreateOwned<TPicture>()),
      FCacheName(std::move(ACacheName)) {
  // Goes through the setter so any side effects of setting UserCache also apply at construction.
  SetUserCache(AUserCache);
  // Routes every change of the held picture through DoChange, so a new graphic is reported like a
  // new Url.
  FPicture->OnChange = [this](TPicture*) { DoChange(); };
}

TIWZQPicture::~TIWZQPicture() {
  // Unhooks the picture first so a change during teardown cannot call into this holder, then drops
  // the save entry whose handler captures this.
  FPicture->OnChange = nullptr;
  if (!FSaveImageUrl.empty()) ZQPictureRemoveSaveEntry(FMapID);
}

// Setting the same value sends no change notification.
void TIWZQPicture::SetUrl(const std::string& AValue) {
  if (AValue == FUrl) return;
  FUrl = AValue;
  DoChange();
}

// On an Exception the holder keeps its previous graphic.
void TIWZQPicture::SetPicture(TPicture* AValue) {
  try {
    FPicture->Assign(AValue);
  } catch (const Exception&) {
    // An unassignable picture leaves the holder as it was.
  }
}

// Returns the first IIWZQJSContainer up the owner chain, or nullptr.
IIWZQJSContainer* TIWZQPicture::ZQJSContainer() const {
  for (TPersistent* o = FOwner; o; o = o->GetOwner())
    if (auto* c = dynamic_cast<IIWZQJSContainer*>(o)) return c;
  return nullptr;
}

bool TIWZQPicture::Empty() const {
  return !GetGraphic() || GetGraphic()->GetEmpty();
}

// From another TIWZQPicture it copies the published properties and also the OnChange handler;
// other sources go to the base Assign.
void TIWZQPicture::Assign(const TPersistent* Source) {
  if (dynamic_cast<const TIWZQPicture*>(Source)) {
    ZQCopyPublishedProps(Source, this, {}, true);
    if (auto* s = dynamic_cast<const TIWZQPicture*>(Source)) OnChange = s->OnChange;
    return;
  }
  inherited::Assign(Source);
}

// Each collection item passed on the way appends "_<ID>" to the work name, so render name "Img"
// inside item 4 becomes "Img_4". This keeps items of one collection in separate files.
TComponent* TIWZQPicture::RootComponent(std::string* AWorkName) const {
  for (TPersistent* o = FOwner; o;) {
    if (auto* comp = dynamic_cast<TComponent*>(o)) return comp;
    if (auto* item = dynamic_cast<TCollectionItem*>(o)) {
      if (AWorkName) *AWorkName += "_" + std::to_string(item->ID());
      o = item->GetCollection();
    } else {
      o = o->GetOwner();
    }
  }
  return nullptr;
}

bool TIWZQPicture::Designing() const {
  TComponent* c = RootComponent(nullptr);
  return c && c->HasState(csDesigning);
}

// The extension follows the graphic's kind, else "tmp". A pending force from DoChange or the
// caller's request makes the per-session write happen again.
std::string TIWZQPicture::SaveAndGetCacheURL(bool AForceUserCache, const std::string& AExtension) {
  if (Empty()) return {};
  std::string work = FRenderName;
  TComponent* root = RootComponent(&work);
  std::string ext = AExtension;
  if (ext.empty()) {
    ext = KindExt(GetGraphic());
    if (ext.empty()) ext = "tmp";
  }
  if (!root) throw EIWZQJQuery("Root Owner is not TComponent in TIWZQPicture.SaveAndGetCacheURL!");
  return PictureSaveAndGetURL(root, FPicture.get(), work, GetUserCache(),
                              GetForceUserCache() || AForceUserCache, ext, FCacheName,
                              GetFullPath());
}

std::string TIWZQPicture::GetSrc() {
  // A held graphic takes priority over Url.
  if (!Empty()) return SaveAndGetCacheURL(false, "");
  if (FUrl.empty()) return {};
  // Data URLs (case-insensitive "data:image" prefix) are already complete sources and are returned
  // unchanged.
  if (LowerAscii(std::string_view(FUrl).substr(0, 10)) == "data:image") return FUrl;
  bool design = Designing();
  bool addScriptName = false;
  if (GetFullPath() && !design) {
    addScriptName = true;
    TIWApplication* app = gGetWebApplicationThreadVar();
    THTTPRequest* req = app ? app->Request() : nullptr;
    // A URL that already starts with the request's script name (case-insensitively), e.g.
    // "/app/img/a.png" under "/app", is not given it a second time.
    if (req && !req->ScriptName.empty() &&
        LowerAscii(std::string_view(FUrl).substr(0, req->ScriptName.size())) ==
            LowerAscii(req->ScriptName))
      addScriptName = false;
  }
  return ZQGetLink("", FUrl, design, false, addScriptName, true);
}

void TIWZQPicture::DoChange() {
  if (IIWZQJSContainer* c = ZQJSContainer()) {
    TComponent* comp = c->GetImplComponent();
    // No Ajax update is sent while the container's component is loading or designing.
    bool quiet = comp && comp->HasState(csLoading | csDesigning);
    if (!quiet && c->GetGenerateAjaxResponse(nullptr)) c->AjaxPictureChanged(this);
  }
  // The next save then rewrites the per-session file and adds a cache-buster, so the browser
  // fetches the new image.
  SetForceUserCache(true);
  if (OnChange) OnChange(this);
}

// Null only when there is neither a URL nor a graphic.
bool TIWZQPicture::GetIsNull() {
  return FUrl.empty() && Empty();
}

bool TIWZQPicture::IsPictureStored() {
  return FUrl.empty();
}

std::string TIWZQPicture::GetCssStyle() {
  std::string src = GetSrc();
  std::string r;
  // Example: src "imgcache/a.png" at 16x16 gives background: url("imgcache/a.png") 0 0
  // no-repeat;width:16px;height:16px; and the size is added only when both sides are positive.
  if (!src.empty()) r = "background: " + CssUrl(src) + " 0 0 no-repeat;";
  if (Width() > 0 && Height() > 0) r += Format("width:%dpx;height:%dpx;", Width(), Height());
  return r;
}

void TIWZQPicture::LoadFromResourceName(TZQModuleInstance AInstance, const std::string& ResName) {
  std::string data;
  // A resource that is not registered leaves the picture unchanged.
  if (!ZQFindRawResource(AInstance, ResName, data)) return;
  LoadFromData(data);
}

void TIWZQPicture::ResetProps() {
  // Going through SetUrl sends a change notification when a Url was set.
  SetUrl("");
  FCacheName.clear();
  FPicture->SetGraphic(static_cast<const TGraphic*>(nullptr));
}

void TIWZQPicture::LoadFromStream(std::istream& AStream) {
  std::string data((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  LoadFromData(data);
}

void TIWZQPicture::LoadFromData(std::string_view AData) {
  // The leading bytes are checked against the PNG, BMP, JPEG and GIF signatures. substr clips
  // short data, so fewer than four bytes can match only "BM".
  std::string_view head = AData.substr(0, 4);
  TGraphicKind kind = TGraphicKind::gkUnknown;
  if (head == "\x89PNG")
    kind = TGraphicKind::gkPng;
  else if (head.substr(0, 2) == "BM")
    kind = TGraphicKind::gkBitmap;
  else if (head.substr(0, 3) == "\xFF\xD8\xFF")
    kind = TGraphicKind::gkJpeg;
  else if (head == "GIF8")
    kind = TGraphicKind::gkGif;
  if (kind == TGraphicKind::gkUnknown) {
    // Unrecognized data is left to TPicture's own loader.
    FPicture->LoadFromData(AData);
    return;
  }
  Owned<TGraphic> g = ZQCreateGraphic(kind);
  g->LoadFromData(AData);
  FPicture->SetGraphic(std::move(g));
}

// ---------------------------------------------------------------- saving what the browser shows

void TIWZQPicture::SaveImage(const std::string& AFileName) {
  // With a graphic the file is written on the server at once and is never overwritten. Otherwise
  // the browser is asked to send back what it shows, which needs an Ajax response to carry the
  // script.
  if (AFileName.empty() || !FPicture) return;
  if (!Empty()) {
    SaveImageToFile(AFileName, FPicture.get());
    return;
  }
  IIWZQJSContainer* c = ZQJSContainer();
  if (!c || !c->GetGenerateAjaxResponse(nullptr)) return;
  // Posted as two name/value pairs: the PNG's Base64 text and the ticket that DoSaveImageData
  // checks.
  ISuperObject data = TSuperObject::Create(stArray);
  ISuperObject image = SO();
  image->PutS("name", "imageData");
  image->PutO("value", TSuperObject::Create("imgDataUrl", true));
  ISuperObject file = SO();
  file->PutS("name", "filename");
  // The page names the save by a one-time ticket, not by the server's path.
  const std::string ticket = ZQNewGUIDHTMLMapID();
  file->PutS("value", ticket);
  data->AsArray()->Add(image);
  data->AsArray()->Add(file);
  std::string url = GetSaveImageUrl();
  TIWZQJScript js;
  js.Add("var img = new Image();");
  js.AddF("var $zqimg = %s;", c->GetIDJQuery());
  js.Add("var src = $zqimg.attr(\"src\");");
  js.Add("var canvas = document.createElement(\"canvas\");");
  js.Add("var context = canvas.getContext(\"2d\");");
  js.Add("img.width = $zqimg.width();");
  js.Add("img.height = $zqimg.height();");
  js.Add("img.crossOrigin = \"anonymous\";");
  js.Add("img.onload = function() {");
  js.Add("  canvas.width = img.width;");
  js.Add("  canvas.height = img.height;");
  js.Add("  context.drawImage(img, 0, 0, img.width, img.height);");
  js.Add("  var imgDataUrl = canvas.toDataURL(\"image/png\");");
  // Only the Base64 payload after the data-URL header is sent; DoSaveImageData decodes it.
  js.Add("  imgDataUrl = imgDataUrl.replace(/^data:image\\/(png|jpg);base64,/, \"\");");
  js.AddF("ZQSendLargeDataToUrl(%s,%s);", data->AsJSon(false, true, true), ZQJsEscape(url));
  // "};": with the lines joined by blanks a bare "}" would run into the next
  // statement and the whole script would fail to parse.
  js.Add("};");
  js.Add("img.src = src;");
  // A later SaveImage replaces both, so only the latest ticket is accepted.
  FPendingSaveName = AFileName;
  FPendingSaveTicket = ticket;
  c->AddJavaScriptToAjaxResponse(js.GetJoined(), false, true);
}

std::string TIWZQPicture::GetSaveImageUrl() {
  if (FSaveImageUrl.empty()) {
    // The map ID is made once and kept, so the destructor can remove the same entry.
    if (FMapID.empty()) FMapID = ZQNewGUIDHTMLMapID();
    TIWApplication* app = nullptr;
    if (IIWZQJSContainer* c = ZQJSContainer()) app = c->GetIWApplication();
    if (!app) app = gGetWebApplicationThreadVar();
    // Registered once per holder; the handler calls back into this holder, which the destructor
    // accounts for.
    FSaveImageUrl =
        ZQPictureAddSaveEntry(FMapID, app ? app->AppID() : std::string(),
                              [this](const std::string& a, TStringList* p, THTTPRequest* rq,
                                     THTTPReply* rp) { DoSaveImageData(a, p, rq, rp); });
  }
  return FSaveImageUrl;
}

void TIWZQPicture::DoSaveImageData(const std::string& AAction, TStringList* AParams,
                                   THTTPRequest* ARequest, THTTPReply* AResponse) {
  (void)AAction, (void)ARequest;
  std::string name = AParams ? AParams->Values("filename") : std::string();
  std::string data = AParams ? AParams->Values("imageData") : std::string();
  // Only the one name SaveImage asked for (by its ticket), and only once.
  if (name.empty() || FPendingSaveTicket.empty() || name != FPendingSaveTicket)
    throw EIWZQJQuery(Format("Invalid file name: \"%s\"!", name));
  // The size is checked before decoding; without a controller the cap is 8 MiB.
  std::size_t cap = gServerController ? gServerController->MaxRequestSize : 8u * 1024 * 1024;
  if (data.size() > cap) throw EIWZQJQuery("Image data too large!");
  std::string bytes = ZQBase64Decode(data);  // malformed data raises before anything is written
  if (bytes.empty()) throw EIWZQJQuery("Invalid Base64 data!");
  // Writes into the folder of the name SaveImage was given, under that file name, through
  // ZQWriteConfined.
  ZQWriteConfined(fs::path(FPendingSaveName).parent_path().string(),
                  fs::path(FPendingSaveName).filename().string(), bytes);
  // Clearing the ticket makes a second post with the same ticket fail the check above.
  FPendingSaveName.clear();
  FPendingSaveTicket.clear();
  if (AResponse) {
    AResponse->SetCode(200);
    AResponse->SetContentType("application/json");
    AResponse->SetBody("{\"success\":true}");
  }
}

// ---------------------------------------------------------------- TIWZQPictureEx

class TIWZQPictureEx::TListWatch : public TComponent {
 public:
  // Gets free notifications for the image list and clears the holder's pointer when the list is
  // removed, so FImages never points at a destroyed list.
  explicit TListWatch(TIWZQPictureEx* AOwner) : FHolder(AOwner) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent == FHolder->FImages) FHolder->FImages = nullptr;
  }

 private:
  TIWZQPictureEx* FHolder;
};

ZQ_IMPLEMENT_CLASS(TIWZQPictureEx) {
  c.Prop("ImageIndex", &TIWZQPictureEx::GetImageIndex, &TIWZQPictureEx::SetImageIndex);
}

TIWZQPictureEx::TIWZQPictureEx(TPersistent* AOwner, std::string ARenderName, bool AUserCache,
                               std::string ACacheName)
    : TIWZQPicture(AOwner, std::move(ARenderName), AUserCache, std::move(ACacheName)),
      FWatch(std::make_unique<TListWatch>(this)) {}

TIWZQPictureEx::~TIWZQPictureEx() {
  // Unregisters from the list so it stops notifying a watcher that is going away.
  if (FImages) FWatch->RemoveFreeNotification(FImages);
}

void TIWZQPictureEx::SetImages(TImageList* AValue) {
  if (AValue == FImages) return;
  // Moves the free-notification registration from the old list to the new one before announcing
  // the change.
  if (FImages) FWatch->RemoveFreeNotification(FImages);
  FImages = AValue;
  if (FImages) FWatch->FreeNotification(FImages);
  DoChange();
}

void TIWZQPictureEx::SetImageIndex(int AValue) {
  if (AValue == FImageIndex) return;
  FImageIndex = AValue;
  DoChange();
}

std::string TIWZQPictureEx::GetSrc() {
  // A URL takes priority over both the picture and the image list.
  if (!GetUrl().empty()) return TIWZQPicture::GetSrc();
  // "tmp" is only a fallback: a picture's kind extension wins, but an unnamed list entry is cached
  // with it as given, e.g. "Form1_ImageList1_Img3.tmp".
  return SaveAndGetCacheURL(false, "tmp");
}

bool TIWZQPictureEx::GetIsNull() {
  // A set image index makes the holder non-null even with no URL or graphic.
  return FImageIndex < 0 && TIWZQPicture::GetIsNull();
}

bool TIWZQPictureEx::IsPictureStored() {
  return FImageIndex < 0 && TIWZQPicture::IsPictureStored();
}

std::string TIWZQPictureEx::GetCssStyle() {
  std::string r = TIWZQPicture::GetCssStyle();
  // The list's cell size is appended after any size from the base style.
  if (HasEntry()) r += Format("width:%dpx;height:%dpx;", FImages->GetWidth(), FImages->GetHeight());
  return r;
}

std::string TIWZQPictureEx::SaveAndGetCacheURL(bool AForceUserCache,
                                               const std::string& AExtension) {
  if (!HasEntry()) return TIWZQPicture::SaveAndGetCacheURL(AForceUserCache, AExtension);
  return ImageSaveAndGetURL(FImages, FImageIndex, GetUserCache(), clDefault,
                            GetForceUserCache() || AForceUserCache, AExtension, GetCacheName(),
                            GetFullPath());
}

// A list entry counts as drawable even when the picture itself is empty.
bool TIWZQPictureEx::IsDrawEmpty() {
  return HasEntry() ? false : Empty();
}

// The picture's graphic or a named list's graphic is returned as is. For an unnamed list a new
// bitmap is drawn that the caller must hand to FreeDrawGraphic, and an index at or past Count
// gives nullptr.
TGraphic* TIWZQPictureEx::GetDrawGraphic(TColor AIconBkColor) {
  if (!HasEntry()) return GetGraphic();
  if (auto* named = dynamic_cast<IZQImage*>(FImages))
    return named->GetImageGraphic(FImageIndex, true, true, false);
  if (FImageIndex >= FImages->Count()) return nullptr;
  if (AIconBkColor != clDefault) FImages->BkColor = AIconBkColor;
  auto* bmp = Create<TBitmap>();
  bmp->Transparent = true;
  FImages->Draw(FImageIndex, *bmp);
  return bmp;
}

void TIWZQPictureEx::FreeDrawGraphic(TGraphic*& AGraphic) {
  // Frees only a bitmap that GetDrawGraphic drew, checking the same cases, and leaves graphics
  // owned by the picture or a named list alone.
  if (AGraphic && AGraphic != GetGraphic() && HasEntry() && !dynamic_cast<IZQImage*>(FImages)) {
    Free(AGraphic);
    AGraphic = nullptr;
  }
}

// ---------------------------------------------------------------- image preview

ZQ_IMPLEMENT_OPTIONS(TIWZQJQImagePreviewOptionsDistanceFromCursor) {}

ZQ_IMPLEMENT_OPTIONS(TIWZQJQImagePreviewOptions) {}

TIWZQJQImagePreviewOptions* TIWZQJQImagePreviewOptions::Create(TPersistent* AOwner,
                                                               const std::string& AJqSelector,
                                                               std::string_view APropName) {
  // An empty selector is resolved later in InitPluginJS from the container's jQuery ID.
  auto* o = CreateSingle<TIWZQJQImagePreviewOptions>(AOwner, APropName);
  o->FJqSelector = AJqSelector;
  return o;
}

std::string TIWZQJQImagePreviewOptions::InitPluginJS() {
  std::string selector = FJqSelector;
  if (selector.empty())
    if (IIWZQJSContainer* c = GetZQJSContainer()) selector = c->GetIDJQuery();
  ISuperObject json = GetJSon();
  std::string text =
      json ? ZQOptionJSonText(json, JSonIdent(), JSonEscape(), JSonNameQuote()) : "{}";
  // Example: selector S with no options gives "S.imgPreview({});", plus a line break in debug
  // mode.
  return Format("%s.imgPreview(%s);", selector, text) + (ZQJavascriptDebug() ? "\r\n" : "");
}

std::string ImagePreviewJSFile() {
  return ZQMinFile("jquery_ui/plugins/jquery.image.preview.js",
                   "jquery_ui/plugins/jquery.image.preview.min.js");
}

}  // namespace zq
