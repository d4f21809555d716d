#include "host/server/compress.h"

#include <zlib.h>

#include <cctype>

#include "foundation/asciicase.h"
#include "host/http.h"

namespace zq {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// q of an Accept-Encoding element's parameters ("; q=0.5"); 1 when absent.
bool QIsZero(std::string_view params) {
  while (!params.empty()) {
    const size_t semi = params.find(';');
    std::string_view p = Trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && p[1] == '=') {
      p.remove_prefix(2);
      for (char c : p)
        if (c != '0' && c != '.') return false;
      return true;
    }
  }
  return false;
}

}  // namespace

bool AcceptsGzip(std::string_view accept) {
  bool star = false, gzip = false, gzipSaid = false;
  while (!accept.empty()) {
    const size_t comma = accept.find(',');
    std::string_view element = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    const size_t semi = element.find(';');
    const std::string_view coding = Trim(element.substr(0, semi));
    const bool ok = semi == std::string_view::npos || !QIsZero(element.substr(semi + 1));
    if (SameTextAscii(coding, "gzip") || SameTextAscii(coding, "x-gzip")) {
      gzipSaid = true;
      gzip = gzip || ok;
    } else if (coding == "*") {
      star = ok;
    }
  }
  return gzipSaid ? gzip : star;
}

bool CompressibleType(std::string_view type) {
  type = Trim(type.substr(0, type.find(';')));
  const std::string t = LowerAscii(type);
  if (t.rfind("text/", 0) == 0) return true;
  if (t.size() > 4 && (t.compare(t.size() - 4, 4, "+xml") == 0 ||
                       (t.size() > 5 && t.compare(t.size() - 5, 5, "+json") == 0)))
    return true;
  return t == "application/javascript" || t == "application/json" || t == "application/xml" ||
         t == "image/svg+xml" || t == "application/x-javascript";
}

std::string GzipBytes(std::string_view data, int level) {
  z_stream z{};
  // 15 + 16: a gzip wrapper, not a zlib one.
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out;
  out.resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  const size_t n = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  out.resize(n);
  return out;
}

bool CompressReply(THTTPReply& reply, std::string_view accept, size_t minBytes) {
  if (!CompressibleType(reply.ContentType()) || reply.Body().size() < minBytes) return false;
  if (!reply.GetHeader("Content-Encoding").empty()) return false;
  const std::string vary = reply.GetHeader("Vary");
  if (vary.empty())
    reply.SetHeader("Vary", "Accept-Encoding");
  else if (LowerAscii(vary).find("accept-encoding") == std::string::npos)
    reply.SetHeader("Vary", vary + ", Accept-Encoding");
  if (!AcceptsGzip(accept) || reply.Body().size() > (1u << 30)) return false;
  std::string gz = GzipBytes(reply.Body());
  if (gz.empty() || gz.size() >= reply.Body().size()) return false;
  reply.Body() = std::move(gz);
  reply.SetHeader("Content-Encoding", "gzip");
  return true;
}

}  // namespace zq
