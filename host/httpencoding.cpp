// The codings a browser takes (Accept-Encoding), for the replies the host
// compresses and the precompressed files it serves.
#include "foundation/asciicase.h"
#include "host/http.h"

namespace zq {

namespace {

std::string_view TrimSpaceTab(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// q of an Accept-Encoding element's parameters ("; q=0.5"); 1 when absent.
bool QIsZero(std::string_view params) {
  while (!params.empty()) {
    const size_t semi = params.find(';');
    std::string_view p = TrimSpaceTab(params.substr(0, semi));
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
    const std::string_view coding = TrimSpaceTab(element.substr(0, semi));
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

}  // namespace zq
