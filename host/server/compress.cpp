/*
 * Gzip-encodes a whole reply in place when it is worth it. CompressReply checks the media type
 * (CompressibleType), body size and any existing Content-Encoding, marks Vary, then compresses the
 * body in one deflate call (GzipBytes) and keeps the result only when it is smaller.
 */
#include "host/server/compress.h"

#include <zlib.h>

#include <cctype>

#include "foundation/asciicase.h"
#include "foundation/jqcommon.h"
#include "host/http.h"

namespace zq {

bool CompressibleType(std::string_view type) {
  // Parameters after ';' are dropped and the rest trimmed and lowercased, so "Text/HTML;
  // charset=utf-8" becomes "text/html".
  const std::string t = LowerAscii(ZQTrim(type.substr(0, type.find(';'))));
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
  // deflateBound gives the worst-case output size, so a single Z_FINISH call can reach
  // Z_STREAM_END.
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
  // Vary is set before the Accept-Encoding check, so an uncompressed reply also tells caches it
  // depends on that header.
  if (vary.empty())
    reply.SetHeader("Vary", "Accept-Encoding");
  else if (LowerAscii(vary).find("accept-encoding") == std::string::npos)
    reply.SetHeader("Vary", vary + ", Accept-Encoding");
  // The 1 GiB cap keeps the size well within the uInt casts in GzipBytes.
  if (!AcceptsGzip(accept) || reply.Body().size() > (1u << 30)) return false;
  std::string gz = GzipBytes(reply.Body());
  if (gz.empty() || gz.size() >= reply.Body().size()) return false;
  reply.Body() = std::move(gz);
  reply.SetHeader("Content-Encoding", "gzip");
  return true;
}

}  // namespace zq
