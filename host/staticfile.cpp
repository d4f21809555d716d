// The web root's files: path checks, precompressed copies, validators,
// byte ranges, and the file sent from disk to the socket.
#include <filesystem>
#include <optional>
#include <sstream>

#include "foundation/exception.h"
#include "foundation/format.h"
#include "host/http.h"
#include "host/servercontroller.h"

namespace zq {

namespace {

// A Range header of one byte range ("bytes=a-b", "bytes=a-", "bytes=-n") as
// first and last byte, clipped to the file; nullopt when it is anything else
// (several ranges, bad syntax), which is then ignored. A first byte past the
// end is returned as it is (not satisfiable).
std::optional<std::pair<uint64_t, uint64_t>> ParseByteRange(std::string_view h, uint64_t size) {
  if (h.substr(0, 6) != "bytes=" || h.size() > 64) return std::nullopt;
  h.remove_prefix(6);
  const size_t dash = h.find('-');
  if (dash == std::string_view::npos ||
      h.find_first_not_of("0123456789-") != std::string_view::npos ||
      h.find('-', dash + 1) != std::string_view::npos)
    return std::nullopt;
  auto number = [](std::string_view d, uint64_t& out) {
    if (d.empty() || d.size() > 18) return false;
    out = 0;
    for (char c : d) out = out * 10 + static_cast<uint64_t>(c - '0');
    return true;
  };
  uint64_t a = 0, b = 0;
  const bool hasA = number(h.substr(0, dash), a), hasB = number(h.substr(dash + 1), b);
  if (!hasA && !hasB) return std::nullopt;
  if (!hasA) {  // the last b bytes
    if (b == 0 || size == 0) return std::nullopt;
    return std::make_pair(size - std::min(b, size), size - 1);
  }
  if (hasB && b < a) return std::nullopt;
  if (a >= size) return std::make_pair(a, a);
  return std::make_pair(a, std::min(hasB ? b : size - 1, size - 1));
}

}  // namespace

bool TIWServerController::ServeStaticFile(THTTPRequest& req, THTTPReply& reply,
                                          const std::string& path) {
  if (path.empty() || path == "/" || path[0] != '/') return false;
  // No parent references, no hidden files, no backslashes or NULs.
  std::string rel = path.substr(1);
  if (rel.find('\\') != std::string::npos || rel.find('\0') != std::string::npos) return false;
  std::stringstream parts(rel);
  std::string part;
  bool first = true;
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part[0] == '.') return false;
    // The web root also holds its package manifest, the installed packages and
    // its set-up script: those are build inputs, not client files.
    if (first && part == "node_modules") return false;
    first = false;
  }
  if (part == "package.json" || part == "package-lock.json" ||
      (part.size() > 3 && part.compare(part.size() - 3, 3, ".sh") == 0))
    return false;
  // The file as it really is, links resolved: it must lie inside the web
  // root (itself resolved), so that no link leads out of it.
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(ContentPath, ec);
  if (ec) return false;
  const std::filesystem::path file = std::filesystem::canonical(root / rel, ec);
  if (ec) return false;
  {
    const std::string r = root.string(), f = file.string();
    if (f.size() <= r.size() || f.compare(0, r.size(), r) != 0 ||
        (r.back() != '/' && f[r.size()] != '/'))
      return false;
  }
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  const uint64_t size = std::filesystem::file_size(file, ec);
  if (ec) return false;
  auto mtime = std::filesystem::last_write_time(file, ec);
  if (ec) return false;
  auto sysTime =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(mtime));
  reply.SetContentType(mimeTypes_.TypeOf(rel));
  reply.SetHeader("Accept-Ranges", "bytes");
  // Precompressed copies beside the file (NAME.br, NAME.gz, made by the web
  // root's set-up; plain files no older than NAME) go to browsers that take
  // their coding, brotli first, whole (a range request gets the file itself).
  std::filesystem::path sent = file;
  uint64_t sentSize = size;
  std::string_view coding;
  {
    auto copy = [&](const char* suffix, uint64_t& copySize) -> std::optional<std::filesystem::path> {
      std::filesystem::path p = file;
      p += suffix;
      std::error_code e;
      const auto st = std::filesystem::symlink_status(p, e);
      if (e || !std::filesystem::is_regular_file(st)) return std::nullopt;
      reply.SetHeader("Vary", "Accept-Encoding");
      const auto t = std::filesystem::last_write_time(p, e);
      if (e || t < mtime) return std::nullopt;
      copySize = std::filesystem::file_size(p, e);
      if (e) return std::nullopt;
      return p;
    };
    uint64_t brSize = 0, gzSize = 0;
    const auto br = copy(".br", brSize);
    const auto gz = copy(".gz", gzSize);
    if (req.GetHeader("Range").empty())
      coding = ChooseEncoding(req.GetHeader("Accept-Encoding"), br.has_value(), gz.has_value());
    if (coding == "br") {
      sent = *br;
      sentSize = brSize;
    } else if (coding == "gzip") {
      sent = *gz;
      sentSize = gzSize;
    }
    if (!coding.empty()) reply.SetHeader("Content-Encoding", std::string(coding));
  }
  const bool gzipped = !coding.empty();  // sent in a coding: no ranges of it
  if (req.QueryFields().Has("v")) {
    // A versioned URL names one content for good.
    reply.SetHeader("Cache-Control", "public, max-age=31536000, immutable");
  } else {
    // Others are checked on every use: Last-Modified and ETag, 304 when unchanged.
    const std::string etag = Format(
        coding == "br" ? "\"%llx-%llx-br\"" : gzipped ? "\"%llx-%llx-gz\"" : "\"%llx-%llx\"",
        static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(sysTime.time_since_epoch().count()));
    reply.SetHeader("Cache-Control", "no-cache");
    reply.SetHeader("Last-Modified", HTTPDate(sysTime));
    reply.SetHeader("ETag", etag);
    const std::string match = req.GetHeader("If-None-Match");
    bool fresh = false;
    if (!match.empty()) {
      fresh = match == "*" || match.find(etag) != std::string::npos;
    } else if (auto since = ParseHTTPDate(req.GetHeader("If-Modified-Since"))) {
      fresh = sysTime <= *since;
    }
    if (fresh) {
      reply.SetCode(304);
      return true;
    }
  }
  // One byte range is answered with 206; anything else (several ranges, an
  // If-Range, a syntax this does not know) is ignored and the whole file sent.
  uint64_t offset = 0, length = sentSize;
  const std::string range = req.GetHeader("Range");
  if (!gzipped && !range.empty() && req.GetHeader("If-Range").empty()) {
    if (auto r = ParseByteRange(range, size)) {
      if (r->first >= size) {
        SetErrorReply(reply, 416, "Range not satisfiable");
        reply.SetHeader("Content-Range", "bytes */" + std::to_string(size));
        return true;
      }
      offset = r->first;
      length = r->second - r->first + 1;
      reply.SetCode(206);
      reply.SetHeader("Content-Range", "bytes " + std::to_string(offset) + "-" +
                                           std::to_string(r->second) + "/" + std::to_string(size));
      // A part is never cached as if it were the file.
      reply.SetHeader("Cache-Control", "no-store");
    }
  }
  try {
    reply.SendFile(sent.string(), offset, length);
  } catch (const Exception&) {
    reply.ResetReplyType();
    return false;
  }
  if (reply.Code() != 206) reply.SetCode(200);
  return true;
}

}  // namespace zq
