// Requests that come through a reverse proxy. The proxy's own address is the
// socket's peer; the client's address, the scheme it used (https at a proxy
// that terminates TLS) and the host it asked for come in X-Forwarded-For,
// X-Forwarded-Proto and X-Forwarded-Host (and X-Forwarded-Port). They are
// believed only from the proxies listed in TServerOptions::TrustedProxies;
// from anyone else they are ignored, so a client cannot choose its own
// address (and escape the per-address quotas) or pass for https.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

class THTTPRequest;

class TTrustedProxies {
 public:
  TTrustedProxies() = default;
  // Each entry an IPv4 or IPv6 address, or a network as address/prefix
  // ("10.0.0.0/8", "fd00::/8"). Throws EServerError on an entry that is
  // neither.
  explicit TTrustedProxies(const std::vector<std::string>& entries);
  bool Empty() const { return nets_.empty(); }
  // True when `address` (as the socket reports it) is one of the proxies.
  bool Trusts(std::string_view address) const;

 private:
  struct Net {
    std::vector<unsigned char> bytes;  // 4 or 16
    unsigned prefix = 0;
  };
  std::vector<Net> nets_;
};

// Sets the request's RemoteAddr, Scheme, Host and ServerPort from the peer
// address `peer` and, when the peer is a trusted proxy, from its forwarded
// headers. The client's address is the right-most X-Forwarded-For entry that
// is not itself a trusted proxy (entries to its left are the client's own
// claims); an entry that is not an address ends the walk. Scheme is taken only
// as "http" or "https", a host only when it is a plain host[:port].
void ApplyForwarded(THTTPRequest& request, std::string_view peer, const TTrustedProxies& proxies);

}  // namespace zq
