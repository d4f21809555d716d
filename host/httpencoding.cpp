// The codings a browser takes (Accept-Encoding), for the replies the host
// compresses and the precompressed files it serves.
#include <algorithm>

#include "foundation/asciicase.h"
#include "host/http.h"

namespace zq {

namespace {

std::string_view TrimSpaceTab(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The q of an element's parameters ("; q=0.5") in thousandths: 1000 when
// absent. A q that is not a number ("q=x") counts as 1000, as a q that is
// only zeros counts as 0 whatever its form ("q=0.", "q=00").
int QValue(std::string_view params) {
  while (!params.empty()) {
    const size_t semi = params.find(';');
    std::string_view p = TrimSpaceTab(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (p.size() < 2 || (p[0] != 'q' && p[0] != 'Q') || p[1] != '=') continue;
    p = TrimSpaceTab(p.substr(2));
    bool zeros = !p.empty();
    for (char c : p)
      if (c != '0' && c != '.') zeros = false;
    if (zeros) return 0;
    if (p.size() >= 2 && p[0] == '0' && p[1] == '.') {
      int q = 0, digits = 0;
      for (char c : p.substr(2)) {
        if (c < '0' || c > '9' || digits == 3) return 1000;
        q = q * 10 + (c - '0');
        ++digits;
      }
      for (; digits < 3; ++digits) q *= 10;
      return q;
    }
    return 1000;
  }
  return 1000;
}

bool IsCoding(std::string_view said, std::string_view coding) {
  return SameTextAscii(said, coding) ||
         (SameTextAscii(coding, "gzip") && SameTextAscii(said, "x-gzip"));
}

}  // namespace

int AcceptQuality(std::string_view accept, std::string_view coding) {
  int star = 0, named = 0;
  bool said = false;
  while (!accept.empty()) {
    const size_t comma = accept.find(',');
    std::string_view element = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    const size_t semi = element.find(';');
    const std::string_view name = TrimSpaceTab(element.substr(0, semi));
    const int q = semi == std::string_view::npos ? 1000 : QValue(element.substr(semi + 1));
    if (IsCoding(name, coding)) {
      said = true;
      named = std::max(named, q);
    } else if (name == "*") {
      star = q;
    }
  }
  return said ? named : star;
}

bool AcceptsGzip(std::string_view accept) { return AcceptQuality(accept, "gzip") > 0; }

std::string_view ChooseEncoding(std::string_view accept, bool haveBrotli, bool haveGzip) {
  const int br = haveBrotli ? AcceptQuality(accept, "br") : 0;
  const int gzip = haveGzip ? AcceptQuality(accept, "gzip") : 0;
  if (br > 0 && br >= gzip) return "br";
  if (gzip > 0) return "gzip";
  return {};
}

}  // namespace zq
