/*
 * Receives one uploaded file from an HTTP body and stores it in an upload folder.
 * ZQReceiveUploadBody chooses the raw or the multipart path from the content type. Its prepare
 * step checks the name, confines the path, and checks the folder's file count and quota before any
 * TZQUploadFile exists; on the multipart path prepare runs from the AOnFile callback, once the
 * part's name is known. Bytes stream into a temporary file, and Commit moves that file onto the
 * target. A throw before Commit lets the unique_ptr destroy the file, which deletes the temporary
 * file and any folders it created. The reply helpers wrap the outcome as JSON, and the parser
 * functions keep one registration under a mutex.
 */
#include "components/upload/uploadreceiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>

#include "actionmap/responder.h"
#include "foundation/asciicase.h"
#include "foundation/format.h"
#include "foundation/jqcommon.h"
#include "foundation/superobject.h"
#include "framework/startup.h"
#include "host/http.h"
#include "host/servercontroller.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

// Read size for a raw body, allocated on the heap once per request.
constexpr std::size_t kChunk = 256 * 1024;
// Room for the part headers and other parts of a multipart body beyond the
// file's own cap.
constexpr std::uint64_t kMultipartOverhead = 1024 * 1024;

// Each thread seeds its own 64-bit generator once from random_device, so no lock is needed; the
// suffix only has to make a collision unlikely, since the constructor retries on EEXIST.
std::string TempSuffix() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  return Format("%.16x", static_cast<unsigned long long>(gen()));
}

// A name for a message: control characters (NUL among them) shown as "?".
std::string Printable(std::string_view AName) {
  // Bytes from 0x80 up are left alone, so a UTF-8 name is shown unchanged.
  std::string r(AName);
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return r;
}

[[noreturn]] void RaiseExists(const std::string& AFileName) {
  throw EIWZQJQuery(Format("Filename \"%s\" already exists in upload folder!", AFileName));
}

}  // namespace

// ---------------------------------------------------------------- names

std::string ZQUploadBaseName(std::string_view AName) {
  // Both separators are cut because a browser may send a client path, e.g. "C:\docs\a.txt" gives
  // "a.txt". The drive check then drops a leading "X:" that no separator preceded, e.g. "C:a.txt"
  // gives "a.txt"; only one such prefix is removed.
  std::string_view base = AName;
  const std::size_t cut = base.find_last_of("/\\");
  if (cut != std::string_view::npos) base.remove_prefix(cut + 1);
  if (base.size() >= 2 && base[1] == ':' &&
      ((base[0] >= 'A' && base[0] <= 'Z') || (base[0] >= 'a' && base[0] <= 'z')))
    base.remove_prefix(2);
  const bool control = std::any_of(base.begin(), base.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
  // Checked on the stripped name, so "dir/" (empty base) and "a/.." are refused; the message
  // quotes the whole sent name.
  if (base.empty() || base == "." || base == ".." || control)
    throw EIWZQJQuery(Format("Invalid file name \"%s\"!", Printable(AName)));
  return std::string(base);
}

std::string ZQUploadTargetPath(const std::string& AFolder, const std::string& AFileName) {
  std::error_code ec;
  // An empty folder means the current directory; weakly_canonical resolves the links that exist
  // and normalises the rest, so the check below sees where the path really leads.
  const fs::path folder = fs::weakly_canonical(fs::absolute(AFolder.empty() ? "." : AFolder), ec);
  fs::path target;
  // The joined path is canonicalised too, so a name from OnGetFileName holding ".." or leading
  // through a link ends where it really points.
  if (!ec) target = fs::weakly_canonical(folder / AFileName, ec);
  bool inside = !ec && !AFileName.empty();
  if (inside) {
    // Compared element by element rather than as a string prefix, so folder "/srv/up" does not
    // accept "/srv/upload/x"; the empty last element of a folder with a trailing "/" is skipped.
    auto f = folder.begin(), t = target.begin();
    for (; f != folder.end() && !f->empty(); ++f, ++t)
      if (t == target.end() || *f != *t) break;
    // every folder element matched (a trailing empty one aside) and more follows
    inside = (f == folder.end() || f->empty()) && t != target.end() && !t->empty();
  }
  if (!inside)
    throw EIWZQJQuery(Format("Filename \"%s\" is outside the upload folder!", AFileName));
  return target.string();
}

std::uint64_t ZQUploadHostMaxBytes() {
  // Without a server controller the cap is 64 MiB.
  return gServerController ? gServerController->MaxUploadSize : 64ull * 1024 * 1024;
}

// ---------------------------------------------------------------- TZQUploadFile

TZQUploadFile::TZQUploadFile(std::string ATarget, std::string AFileName, bool ACanOverride)
    : FTarget(std::move(ATarget)), FFileName(std::move(AFileName)), FCanOverride(ACanOverride) {
  // Walks up from the target's folder while each path is missing and remembers the outermost
  // missing one. With "/srv/up/a/b" wanted and only "/srv/up" present, FCreatedFrom ends as
  // "/srv/up/a". symlink_status counts a dangling link as existing. The break stops at the root,
  // which is its own parent.
  const fs::path dir = fs::path(FTarget).parent_path();
  std::error_code ec;
  for (fs::path p = dir; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
       p = p.parent_path()) {
    FCreatedFrom = p.string();
    if (p == p.parent_path()) break;
  }
  // The error is ignored here because open below fails in the same case and raises the upload
  // error.
  fs::create_directories(dir, ec);  // errors show when the file is created
  // O_EXCL makes open fail instead of reusing an existing file. Only EEXIST leads to a fresh name,
  // up to 16 tries; any other error stops at once.
  for (int attempt = 0; attempt < 16 && FFd < 0; ++attempt) {
    FTemp = (dir / (".upload-" + TempSuffix() + ".tmp")).string();
    FFd = ::open(FTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (FFd < 0 && errno != EEXIST) break;
  }
  if (FFd < 0) {
    // FTemp is cleared so that Discard does not unlink a file this object never created. Discard
    // is called here because a throwing constructor gets no destructor, and the folders made above
    // still have to go.
    FTemp.clear();
    Discard();
    throw EIWZQJQuery(Format("Cannot create a file in upload folder for \"%s\"!", FFileName));
  }
}

TZQUploadFile::~TZQUploadFile() {
  Discard();
}

// Every step resets its field, so a second call, e.g. the destructor after a constructor failure,
// does nothing more.
void TZQUploadFile::Discard() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTemp.empty()) ::unlink(FTemp.c_str());
  FTemp.clear();
  if (FCreatedFrom.empty()) return;
  // the folders this file made, innermost first, as long as they are empty
  std::error_code ec;
  const fs::path outer(FCreatedFrom);
  // fs::remove deletes only an empty folder, so a folder holding anything else ends the walk. The
  // walk also stops at FCreatedFrom, so folders that existed before are never removed.
  for (fs::path p = fs::path(FTarget).parent_path(); !p.empty(); p = p.parent_path()) {
    if (!fs::remove(p, ec) || p == outer) break;
  }
  FCreatedFrom.clear();
}

// write may store fewer bytes than asked, so the loop goes on with the rest; EINTR retries. FSize
// counts the bytes actually written, which the size checks use.
void TZQUploadFile::Write(std::string_view AData) {
  while (!AData.empty()) {
    const ssize_t n = ::write(FFd, AData.data(), AData.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIWZQJQuery(Format("Cannot write file \"%s\"!", FFileName));
    FSize += static_cast<std::uint64_t>(n);
    AData.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TZQUploadFile::Commit() {
  // FFd is reset before close so that Discard never closes it a second time; a close error can
  // report a write that failed late.
  const int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) throw EIWZQJQuery(Format("Cannot write file \"%s\"!", FFileName));
  // Plain rename replaces an existing target in one step. Clearing FTemp and FCreatedFrom hands
  // the file and the folders over, so the later Discard leaves them.
  if (FCanOverride) {
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
      throw EIWZQJQuery(Format("Cannot store file \"%s\"!", FFileName));
    FTemp.clear();
    FCreatedFrom.clear();
    return;
  }
  // The target must not exist at the moment of the move: the kernel decides,
  // so one of two racing requests wins.
  if (::renameat2(AT_FDCWD, FTemp.c_str(), AT_FDCWD, FTarget.c_str(), RENAME_NOREPLACE) == 0) {
    FTemp.clear();
    FCreatedFrom.clear();
    return;
  }
  // errno is read right after the failed renameat2, before anything else can change it.
  if (errno == EEXIST) RaiseExists(FFileName);
  // These three codes are how a kernel or file system without RENAME_NOREPLACE answers; any other
  // failure ends here.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    throw EIWZQJQuery(Format("Cannot store file \"%s\"!", FFileName));
  // A file system without the flag: a hard link fails for an existing name too.
  if (::link(FTemp.c_str(), FTarget.c_str()) != 0) {
    if (errno == EEXIST) RaiseExists(FFileName);
    throw EIWZQJQuery(Format("Cannot store file \"%s\"!", FFileName));
  }
  ::unlink(FTemp.c_str());
  FTemp.clear();
  FCreatedFrom.clear();
}

// ---------------------------------------------------------------- multipart

namespace {

// Passes a body on and notes whether it holds "--" + boundary at all, so
// that a body without it is told from a malformed one.
class DelimiterWatch : public THTTPBodySource {
 public:
  DelimiterWatch(THTTPBodySource& AInner, std::string_view ABoundary)
      : FInner(AInner), FDelimiter("--" + std::string(ABoundary)) {}
  std::optional<uint64_t> Length() const override { return FInner.Length(); }
  bool FSeen = false;

 protected:
  // Bytes pass through unchanged; the watch only observes them.
  size_t ReadSome(char* ABuffer, size_t ASize) override {
    const size_t n = FInner.Read(ABuffer, ASize);
    if (!FSeen && n > 0) {
      // only the bytes before the first delimiter are searched, with an
      // overlap of the delimiter's length
      FTail.append(ABuffer, n);
      FSeen = FTail.find(FDelimiter) != std::string::npos;
      // Keeps the last delimiter-length minus one bytes, so a delimiter split across two reads is
      // still found. For "--ab" three bytes remain. Once FSeen is set, nothing more is kept.
      if (FTail.size() >= FDelimiter.size()) FTail.erase(0, FTail.size() - FDelimiter.size() + 1);
    }
    return n;
  }

 private:
  THTTPBodySource& FInner;
  std::string FDelimiter, FTail;
};

class UploadPartSink : public TMultipartSink {
 public:
  UploadPartSink(std::string_view AInputName,
                 const std::function<void(const std::string&)>& AOnFile,
                 const std::function<void(std::string_view)>& AData)
      : FInputName(AInputName), FOnFile(AOnFile), FData(AData) {}

  // A part is the file when it has a filename or its field name equals InputName. Only the first
  // such part gets FOnFile and its data. A later one only sets FExtra, so parsing runs to the end
  // and the malformed-body errors come first.
  bool Begin(const TPart& APart) override {
    const bool file = APart.IsFile || APart.FieldName == FInputName;
    if (file && FFound) FExtra = true;  // a second file: refused once the body is read
    FSelected = !FFound && file;
    if (FSelected) {
      FFound = true;
      FOnFile(APart.FileName);
    }
    return true;
  }
  bool Data(std::string_view AChunk) override {
    if (FSelected) FData(AChunk);
    return true;
  }
  bool End() override {
    FSelected = false;
    return true;
  }

  bool FFound = false;
  bool FExtra = false;

 private:
  std::string_view FInputName;
  // Held by reference to the caller's functions, so the sink must not outlive the
  // ZQUploadParseMultipart call.
  const std::function<void(const std::string&)>& FOnFile;
  const std::function<void(std::string_view)>& FData;
  bool FSelected = false;
};

}  // namespace

void ZQUploadParseMultipart(THTTPBodySource& ABody, std::string_view ABoundary,
                            std::string_view AInputName,
                            const std::function<void(const std::string& AFileName)>& AOnFile,
                            const std::function<void(std::string_view AData)>& AData) {
  UploadPartSink sink(AInputName, AOnFile, AData);
  DelimiterWatch body(ABody, ABoundary);
  const bool ok = ParseMultipartStream(body, ABoundary, sink);
  // A failed parse of a body that never held "--" + boundary gets the boundary message. Other
  // failures, or a body with no file part, get the generic one. A second file part is reported
  // only when the body was otherwise sound.
  if (!ok && !body.FSeen)
    throw EIWZQJQuery(
        Format("Boundary \"%s\" not found in multipart/form-data content!", ABoundary));
  if (!ok || !sink.FFound) throw EIWZQJQuery("Invalid multipart/form-data content!");
  if (sink.FExtra) throw EIWZQJQuery("Only one file may be sent in a request!");
}

// ---------------------------------------------------------------- receiving

namespace {

bool ExtensionAllowed(std::string_view AName, const std::vector<std::string>& AAllowed) {
  // An empty list allows every name.
  if (AAllowed.empty()) return true;
  const std::size_t dot = AName.rfind('.');
  // The extension follows the last dot and is lowercased: "Photo.JPG" gives "jpg", and "a.tar.gz"
  // gives "gz". A name without a dot gets "", which no entry matches because empty entries are
  // skipped.
  const std::string ext =
      dot == std::string_view::npos ? std::string() : LowerAscii(AName.substr(dot + 1));
  return std::any_of(AAllowed.begin(), AAllowed.end(), [&](const std::string& AExt) {
    std::string_view e = AExt;
    // A leading dot in an entry is dropped, so ".jpg" and "jpg" mean the same.
    if (!e.empty() && e[0] == '.') e.remove_prefix(1);
    return !e.empty() && LowerAscii(e) == ext;
  });
}

// The regular files of a folder (temporary ones of running uploads aside):
// their count and their bytes.
void FolderUsage(const std::string& AFolder, std::uint64_t& ACount, std::uint64_t& ABytes) {
  // Names starting ".upload-" are skipped because they are temporary files of running uploads. A
  // folder read error ends the walk with what was counted so far. A file whose size cannot be read
  // counts as a file but adds no bytes.
  ACount = ABytes = 0;
  std::error_code ec;
  for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec) || it->path().filename().string().rfind(".upload-", 0) == 0)
      continue;
    ++ACount;
    const std::uintmax_t n = it->file_size(fec);
    if (!fec) ABytes += n;
  }
}

}  // namespace

TZQUploadResult ZQReceiveUploadBody(THTTPBodySource& ABody, std::string_view AContentType,
                                    std::string AFileName, const TZQUploadSettings& ASettings) {
  std::uint64_t cap = ASettings.SizeLimit > 0 ? ASettings.SizeLimit : ZQUploadHostMaxBytes();
  bool quotaCap = false;  // the cap is what is left of the folder's quota
  const std::optional<std::uint64_t> declared = ABody.Length();
  // A declared length of 0 is refused before anything is created.
  if (declared && *declared == 0) throw EIWZQJQuery("Invalid ContentLength!");

  TZQUploadResult result;
  std::unique_ptr<TZQUploadFile> file;
  // Until prepare sets result.FileName, messages quote the name from the request.
  auto shownName = [&]() { return result.FileName.empty() ? AFileName : result.FileName; };
  // Always throws; quotaCap picks the quota message over the size-limit one.
  auto tooLarge = [&]() {
    if (quotaCap)
      throw EIWZQJQuery(
          Format("File \"%s\" does not fit into the upload folder's quota!", shownName()));
    throw EIWZQJQuery(
        Format("File \"%s\" is larger than the size limit of %u bytes!", shownName(), cap));
  };
  // Runs once, before the first byte is written. The name is checked, then OnGetFileName may
  // change the folder and the name or fill an empty name. The path is then confined, existence and
  // folder bounds are checked, and only then is the file created, so a refusal leaves nothing on
  // disk.
  auto prepare = [&](const std::string& ARawName) {
    std::string name = ARawName.empty() ? std::string() : ZQUploadBaseName(ARawName);
    if (!name.empty() && !ExtensionAllowed(name, ASettings.AllowedExtensions))
      throw EIWZQJQuery(Format("File \"%s\" has an extension that is not allowed!", name));
    std::string folder = ASettings.Folder;
    if (ASettings.OnGetFileName) ASettings.OnGetFileName(folder, name);
    if (name.empty()) throw EIWZQJQuery("Unspecified Filename!");
    result.FileName = name;
    result.Path = ZQUploadTargetPath(folder, name);
    std::error_code ec;
    // Gives a clear error before streaming; Commit checks again in one step, because another
    // request may store the same name meanwhile.
    if (!ASettings.CanOverrideFile && fs::exists(fs::symlink_status(result.Path, ec)))
      RaiseExists(name);
    if (ASettings.MaxFiles > 0 || ASettings.FolderQuota > 0) {
      std::uint64_t count = 0, bytes = 0;
      FolderUsage(fs::path(result.Path).parent_path().string(), count, bytes);
      if (ASettings.MaxFiles > 0 && count >= ASettings.MaxFiles)
        throw EIWZQJQuery(
            Format("The upload folder holds its most files already (%u)!", ASettings.MaxFiles));
      if (ASettings.FolderQuota > 0) {
        // With a 10 MB quota, 7 MB used and a 64 MiB cap, the cap becomes 3 MB with quotaCap set.
        // When the used bytes reach the quota, left is 0 and the upload is refused at once.
        const std::uint64_t left =
            bytes < ASettings.FolderQuota ? ASettings.FolderQuota - bytes : 0;
        if (left < cap) cap = left, quotaCap = true;
        if (cap == 0) tooLarge();
      }
    }
    file = std::make_unique<TZQUploadFile>(result.Path, name, ASettings.CanOverrideFile);
  };

  // Parameters after ";" are dropped, then the rest is trimmed and lowercased, so
  // "Multipart/Form-Data; boundary=x" selects the multipart path.
  const std::string_view media = AContentType.substr(0, AContentType.find(';'));
  const std::string mediaType = LowerAscii(ZQTrim(media));
  try {
    if (mediaType == "application/octet-stream") {
      if (declared && *declared > cap) tooLarge();
      prepare(AFileName);
      // Lowering the body source's limit to the cap makes a longer body raise EHTTPBodyError 413,
      // which the catch below reports as too large.
      ABody.SetLimit(std::min(ABody.Limit(), cap));
      std::unique_ptr<char[]> buf(new char[kChunk]);
      while (const std::size_t n = ABody.Read(buf.get(), kChunk)) file->Write({buf.get(), n});
      if (file->Size() == 0) throw EIWZQJQuery("Invalid ContentLength!");
    } else if (mediaType == "multipart/form-data" &&
               !HeaderParam(AContentType, "boundary").empty()) {
      // The body may exceed the file's cap by 1 MiB for headers and other parts; the file's own
      // bytes are held to the cap in the data callback.
      if (declared && *declared > cap + kMultipartOverhead) tooLarge();
      ABody.SetLimit(std::min(ABody.Limit(), cap + kMultipartOverhead));
      ZQUploadParseMultipart(
          ABody, HeaderParam(AContentType, "boundary"), ASettings.InputName,
          [&](const std::string& APartName) { prepare(AFileName.empty() ? APartName : AFileName); },
          [&](std::string_view AData) {
            // Checked before writing: with a cap of 100, 90 written and a 20-byte chunk, 110 > 100
            // throws and none of the chunk is written.
            if (file->Size() + AData.size() > cap) tooLarge();
            file->Write(AData);
          });
    } else {
      throw EIWZQJQuery(Format("Invalid ContentType: \"%s\"!", AContentType));
    }
  } catch (const EHTTPBodyError& e) {
    // 413 means the limit set above was passed; other body errors keep their own message.
    if (e.Code() == 413) tooLarge();
    throw EIWZQJQuery(e.what());
  }
  // file is set here: both paths either ran prepare or threw, since ZQUploadParseMultipart throws
  // when no file part was found.
  if (file->Size() == 0) throw EIWZQJQuery(Format("File \"%s\" is empty!", shownName()));
  if (file->Size() < ASettings.MinSize)
    throw EIWZQJQuery(Format("File \"%s\" is smaller than the minimum size of %u bytes!",
                             shownName(), ASettings.MinSize));
  result.Size = file->Size();
  // Commit comes after every check, so a refused file is only ever discarded.
  file->Commit();
  return result;
}

TZQUploadResult ZQReceiveUpload(THTTPRequest& ARequest, const TZQUploadSettings& ASettings) {
  // The request field is tried first, then the percent-decoded header.
  std::string name = ARequest.GetField(ASettings.InputName);
  if (name.empty()) name = HTTPDecode(ARequest.GetHeader("X-File-Name"));
  return ZQReceiveUploadBody(ARequest.BodySource(), ARequest.GetHeader("Content-Type"), name,
                             ASettings);
}

// ---------------------------------------------------------------- replies

namespace {
void Reply(THTTPReply& AReply, const std::string& ABody, bool AIsIE) {
  AReply.SetContentType(AIsIE ? "text/html" : "application/json");
  // nosniff stops a browser from treating the body as another content type than the one set.
  AReply.SetHeader("X-Content-Type-Options", "nosniff");
  AReply.SetBody(ZQJSONForHTML(ABody));
}
}  // namespace

void ZQUploadReplySuccess(THTTPReply& AReply, bool AIsIE) {
  Reply(AReply, "{\"success\":true}", AIsIE);
}

void ZQUploadReplyFailure(THTTPReply& AReply, const std::string& AReason, bool AIsIE) {
  ISuperObject o = SO();
  o->PutB("success", false);
  o->PutS("reason", AReason);
  Reply(AReply, o->AsJSon(false, true, true), AIsIE);
}

// ---------------------------------------------------------------- content parser

namespace {

// gParserId holds the registration; 0 means none.
std::mutex gParserLock;
int gParserId = 0;

}  // namespace

bool ZQIsRawUploadRequest(const THTTPRequest& ARequest) {
  return ARequest.Method == "POST" &&
         ARequest.GetHeader("Content-Type") == "application/octet-stream" &&
         ARequest.Headers().Has("X-File-Name");
}

void ZQUploadParserStartup() {
  std::lock_guard<std::mutex> g(gParserLock);
  // Registers only when not yet registered, so repeated start-ups register once.
  if (gParserId == 0) gParserId = RegisterContentParser(&ZQIsRawUploadRequest);
}

void ZQUploadParserShutdown() {
  std::lock_guard<std::mutex> g(gParserLock);
  // The id is reset even when nothing was registered, so shutdown may run more often than
  // start-up.
  if (gParserId != 0) UnregisterContentParser(gParserId);
  gParserId = 0;
}

bool ZQUploadParserStarted() {
  std::lock_guard<std::mutex> g(gParserLock);
  return gParserId != 0;
}

}  // namespace zq
