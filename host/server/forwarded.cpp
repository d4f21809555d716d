#include "host/server/forwarded.h"

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <optional>

#include "foundation/asciicase.h"
#include "host/http.h"
#include "host/server/server.h"

namespace zq {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The address's bytes (4 for IPv4, an IPv4-mapped IPv6 address counting as
// its IPv4 one; 16 for IPv6), or nothing when `text` is not an address. A
// bracketed IPv6 literal is taken too.
std::optional<std::vector<unsigned char>> AddressBytes(std::string_view text) {
  text = Trim(text);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(std::string(text), ec);
  if (ec) return std::nullopt;
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    a = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  if (a.is_v4()) {
    auto b = a.to_v4().to_bytes();
    return std::vector<unsigned char>(b.begin(), b.end());
  }
  auto b = a.to_v6().to_bytes();
  return std::vector<unsigned char>(b.begin(), b.end());
}

// The canonical text of an address (as the socket would report it).
std::string AddressText(std::string_view text) {
  text = Trim(text);
  if (text.size() > 2 && text.front() == '[' && text.back() == ']')
    text = text.substr(1, text.size() - 2);
  boost::system::error_code ec;
  auto a = boost::asio::ip::make_address(std::string(text), ec);
  if (a.is_v6() && a.to_v6().is_v4_mapped())
    a = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, a.to_v6());
  return a.to_string();
}

// Every value of the header, in order, joined by commas (a proxy may add its
// own header instead of extending the last one).
std::string AllValues(const THTTPRequest& request, std::string_view name) {
  std::string all;
  for (const auto& [n, v] : request.Headers().Items())
    if (SameTextAscii(n, name)) {
      if (!all.empty()) all += ',';
      all += v;
    }
  return all;
}

// The last comma-separated element of a header value (the one the nearest
// proxy wrote).
std::string_view LastElement(std::string_view value) {
  const size_t comma = value.rfind(',');
  return Trim(comma == std::string_view::npos ? value : value.substr(comma + 1));
}

// host or host:port, host a name (letters, digits, '-', '.') or a bracketed
// IPv6 literal; the port digits.
bool PlainHost(std::string_view h, std::optional<int>* port) {
  if (h.empty() || h.size() > 255) return false;
  size_t end = 0;
  if (h.front() == '[') {
    end = h.find(']');
    if (end == std::string_view::npos || !AddressBytes(h.substr(0, end + 1))) return false;
    ++end;
  } else {
    while (end < h.size() && h[end] != ':') {
      const unsigned char c = static_cast<unsigned char>(h[end]);
      if (!std::isalnum(c) && c != '-' && c != '.') return false;
      ++end;
    }
    if (end == 0) return false;
  }
  if (end == h.size()) return true;
  if (h[end] != ':' || end + 1 == h.size() || h.size() - end - 1 > 5) return false;
  int p = 0;
  for (size_t i = end + 1; i < h.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(h[i]))) return false;
    p = p * 10 + (h[i] - '0');
  }
  if (p < 1 || p > 65535) return false;
  *port = p;
  return true;
}

}  // namespace

TTrustedProxies::TTrustedProxies(const std::vector<std::string>& entries) {
  for (const auto& e : entries) {
    std::string_view text = Trim(e);
    Net net;
    const size_t slash = text.find('/');
    auto bytes = AddressBytes(text.substr(0, slash));
    if (!bytes) throw EServerError("Not a proxy address: " + e);
    net.bytes = std::move(*bytes);
    net.prefix = static_cast<unsigned>(net.bytes.size() * 8);
    if (slash != std::string_view::npos) {
      const std::string_view p = text.substr(slash + 1);
      unsigned n = 0;
      if (p.empty() || p.size() > 3) throw EServerError("Not a proxy address: " + e);
      for (char c : p) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
          throw EServerError("Not a proxy address: " + e);
        n = n * 10 + static_cast<unsigned>(c - '0');
      }
      if (n > net.prefix) throw EServerError("Not a proxy address: " + e);
      net.prefix = n;
    }
    nets_.push_back(std::move(net));
  }
}

bool TTrustedProxies::Trusts(std::string_view address) const {
  if (nets_.empty()) return false;
  const auto bytes = AddressBytes(address);
  if (!bytes) return false;
  for (const Net& n : nets_) {
    if (n.bytes.size() != bytes->size()) continue;
    unsigned bits = n.prefix;
    size_t i = 0;
    for (; bits >= 8; bits -= 8, ++i)
      if (n.bytes[i] != (*bytes)[i]) break;
    if (bits >= 8) continue;  // a whole byte differed
    const unsigned char mask = static_cast<unsigned char>(0xFF00u >> bits);
    if (bits == 0 || (n.bytes[i] & mask) == ((*bytes)[i] & mask)) return true;
  }
  return false;
}

void ApplyForwarded(THTTPRequest& request, std::string_view peer, const TTrustedProxies& proxies) {
  request.RemoteAddr = std::string(peer);
  request.Scheme = "http";
  if (!proxies.Trusts(peer)) return;

  // The client: from the right, past the trusted proxies.
  const std::string chain = AllValues(request, "X-Forwarded-For");
  std::string_view rest = chain;
  while (!Trim(rest).empty()) {
    const size_t comma = rest.rfind(',');
    const std::string_view entry =
        Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
    if (!AddressBytes(entry)) break;
    request.RemoteAddr = AddressText(entry);
    if (!proxies.Trusts(entry)) break;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
  }

  const std::string proto =
      LowerAscii(std::string(LastElement(AllValues(request, "X-Forwarded-Proto"))));
  if (proto == "https" || proto == "http") request.Scheme = proto;

  std::optional<int> port;
  const std::string hosts = AllValues(request, "X-Forwarded-Host");
  const std::string_view host = LastElement(hosts);
  if (!host.empty() && PlainHost(host, &port)) {
    request.Host = std::string(host);
    request.ServerPort = port.value_or(request.Scheme == "https" ? 443 : 80);
  } else if (!host.empty()) {
    return;  // a host we do not take: the port stays the server's too
  } else if (proto == "https" || proto == "http") {
    request.ServerPort = request.Scheme == "https" ? 443 : 80;
  }
  const std::string ports = AllValues(request, "X-Forwarded-Port");
  const std::string_view fport = LastElement(ports);
  if (!fport.empty() && fport.size() <= 5) {
    int p = 0;
    for (char c : fport) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return;
      p = p * 10 + (c - '0');
    }
    if (p >= 1 && p <= 65535) request.ServerPort = p;
  }
}

}  // namespace zq
