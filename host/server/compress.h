// On-the-fly compression of the embedded server's whole (not streamed)
// replies: a text reply (HTML, script, JSON, XML, CSS, SVG) of at least
// TServerOptions::CompressMinBytes goes out gzip-encoded when the request's
// Accept-Encoding takes gzip, with "Vary: Accept-Encoding" either way. A
// reply that already has a Content-Encoding (a precompressed file) is left
// alone.
#pragma once

#include <string>
#include <string_view>

#include "host/http.h"  // AcceptsGzip

namespace zq {

class THTTPReply;

// True for the media types worth compressing.
bool CompressibleType(std::string_view contentType);
// gzip of `data` (zlib, level `level`); empty when zlib fails.
std::string GzipBytes(std::string_view data, int level = 5);

// Applies the rule above to a whole reply about to be sent for a request
// whose Accept-Encoding is `accept`. Returns true when the body was replaced
// by its gzip.
bool CompressReply(THTTPReply& reply, std::string_view accept, size_t minBytes);

}  // namespace zq
