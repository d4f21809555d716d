// Requests through a reverse proxy: the forwarded client address, scheme and
// host are taken from the proxies the server trusts, and from nobody else.
#include "host/server/forwarded.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "host/http.h"
#include "host/server/server.h"
#include "server_client.h"

namespace zq {
namespace {

THTTPRequest Forwarded(std::vector<std::pair<std::string, std::string>> headers) {
  THTTPRequest r;
  r.Host = "backend:8080";
  r.ServerPort = 8080;
  for (auto& [n, v] : headers) r.SetHeader(n, v);
  return r;
}

TEST(ServerForwarded, TrustedProxiesAreAddressesAndNetworks) {
  TTrustedProxies p({"127.0.0.1", "10.1.0.0/16", "fd00::/8", " ::1 "});
  EXPECT_TRUE(p.Trusts("127.0.0.1"));
  EXPECT_FALSE(p.Trusts("127.0.0.2"));
  EXPECT_TRUE(p.Trusts("10.1.255.3"));
  EXPECT_FALSE(p.Trusts("10.2.0.1"));
  EXPECT_TRUE(p.Trusts("fd12::5"));
  EXPECT_FALSE(p.Trusts("fe80::1"));
  EXPECT_TRUE(p.Trusts("::1"));
  EXPECT_TRUE(p.Trusts("::ffff:127.0.0.1"));  // a dual-stack socket's form of it
  EXPECT_FALSE(p.Trusts("not an address"));
  EXPECT_FALSE(p.Trusts(""));
  EXPECT_TRUE(TTrustedProxies({"10.0.0.0/7"}).Trusts("11.200.0.1"));
  EXPECT_FALSE(TTrustedProxies({"10.0.0.0/7"}).Trusts("12.0.0.1"));
  EXPECT_TRUE(TTrustedProxies({"0.0.0.0/0"}).Trusts("203.0.113.4"));
  EXPECT_FALSE(TTrustedProxies().Trusts("127.0.0.1"));
  for (const char* bad : {"localhost", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "::/129", ""})
    EXPECT_THROW(TTrustedProxies({bad}), EServerError) << bad;
}

TEST(ServerForwarded, AnUntrustedPeerCannotSetItsAddressSchemeOrHost) {
  const TTrustedProxies proxies({"10.0.0.1"});
  THTTPRequest r = Forwarded({{"X-Forwarded-For", "1.2.3.4"},
                              {"X-Forwarded-Proto", "https"},
                              {"X-Forwarded-Host", "bank.example"},
                              {"X-Forwarded-Port", "443"}});
  ApplyForwarded(r, "198.51.100.7", proxies);
  EXPECT_EQ(r.RemoteAddr, "198.51.100.7");
  EXPECT_EQ(r.Scheme, "http");
  EXPECT_EQ(r.Host, "backend:8080");
  EXPECT_EQ(r.ServerPort, 8080);
  // No proxies at all: the same.
  ApplyForwarded(r, "10.0.0.1", TTrustedProxies());
  EXPECT_EQ(r.RemoteAddr, "10.0.0.1");
  EXPECT_EQ(r.Scheme, "http");
}

TEST(ServerForwarded, ATrustedProxyGivesTheClientItsAddressSchemeAndHost) {
  const TTrustedProxies proxies({"10.0.0.0/24"});
  THTTPRequest r = Forwarded({{"X-Forwarded-For", "203.0.113.9"},
                              {"X-Forwarded-Proto", "HTTPS"},
                              {"X-Forwarded-Host", "app.example"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "203.0.113.9");
  EXPECT_EQ(r.Scheme, "https");
  EXPECT_EQ(r.Host, "app.example");
  EXPECT_EQ(r.ServerPort, 443);

  // A client that sends its own X-Forwarded-For through the proxy: the proxy
  // appends the address it saw, and that one counts, not the client's claim.
  r = Forwarded({{"X-Forwarded-For", "6.6.6.6, 203.0.113.9"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "203.0.113.9");
  // Two proxies in a row, both trusted: the client is the one before them.
  r = Forwarded({{"X-Forwarded-For", "6.6.6.6, 198.51.100.1, 10.0.0.7"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "198.51.100.1");
  // The proxy added a header of its own instead of extending the client's.
  r = Forwarded({{"X-Forwarded-For", "6.6.6.6"}, {"X-Forwarded-For", "198.51.100.2"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "198.51.100.2");
  // Garbage where an address belongs ends the walk at the last good one.
  r = Forwarded({{"X-Forwarded-For", "1.2.3.4, <script>, 10.0.0.9"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "10.0.0.9");
  r = Forwarded({{"X-Forwarded-For", "[2001:db8::1]"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "2001:db8::1");
  // No header: the proxy is the client.
  r = Forwarded({});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.RemoteAddr, "10.0.0.1");
  EXPECT_EQ(r.Scheme, "http");
  EXPECT_EQ(r.Host, "backend:8080");
}

TEST(ServerForwarded, OnlyPlainSchemesHostsAndPortsAreTaken) {
  const TTrustedProxies proxies({"10.0.0.1"});
  THTTPRequest r = Forwarded({{"X-Forwarded-Proto", "javascript"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.Scheme, "http");
  for (const char* bad : {"evil.example/path", "a b", "x\"onload=1", "[zz::1]", "host:0",
                          "host:99999", "host:", ":80", "host:8a"}) {
    r = Forwarded({{"X-Forwarded-Host", bad}});
    ApplyForwarded(r, "10.0.0.1", proxies);
    EXPECT_EQ(r.Host, "backend:8080") << bad;
    EXPECT_EQ(r.ServerPort, 8080) << bad;
  }
  r = Forwarded({{"X-Forwarded-Host", "app.example:8443"}, {"X-Forwarded-Proto", "https"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.Host, "app.example:8443");
  EXPECT_EQ(r.ServerPort, 8443);
  r = Forwarded({{"X-Forwarded-Host", "[2001:db8::2]"}, {"X-Forwarded-Port", "8000"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.Host, "[2001:db8::2]");
  EXPECT_EQ(r.ServerPort, 8000);
  r = Forwarded({{"X-Forwarded-Proto", "https"}, {"X-Forwarded-Port", "44x"}});
  ApplyForwarded(r, "10.0.0.1", proxies);
  EXPECT_EQ(r.ServerPort, 443);
}

// Through the real server: a client on 127.0.0.1 is the proxy, one on
// 127.0.0.2 is not; both send the same forwarded headers.
TEST(ServerForwarded, TheServerBelievesOnlyItsProxies) {
  std::mutex m;
  std::string seen;
  TServerOptions opt;
  opt.Port = 0;
  opt.TrustedProxies = {"127.0.0.1"};
  TZQHTTPServer server(
      [&](THTTPRequest& req, THTTPReply& reply) {
        std::lock_guard<std::mutex> lock(m);
        seen = req.RemoteAddr + " " + req.Scheme + " " + req.Host;
        reply.WriteString("ok");
      },
      opt);
  const int port = server.Start();
  const std::string request =
      "GET / HTTP/1.1\r\nHost: backend\r\nX-Forwarded-For: 203.0.113.5\r\n"
      "X-Forwarded-Proto: https\r\nX-Forwarded-Host: app.example\r\n\r\n";
  {
    testclient::Raw proxy(port, 5000, "127.0.0.1");
    ASSERT_TRUE(proxy.Ok());
    ASSERT_TRUE(proxy.Send(request));
    EXPECT_EQ(testclient::Status(proxy.ReadReply()), 200);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(seen, "203.0.113.5 https app.example");
  }
  {
    testclient::Raw client(port, 5000, "127.0.0.2");
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(client.Send(request));
    EXPECT_EQ(testclient::Status(client.ReadReply()), 200);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(seen, "127.0.0.2 http backend");
  }
  server.Stop();
  TServerOptions bad;
  bad.Port = 0;
  bad.TrustedProxies = {"proxy.example"};
  TZQHTTPServer refused([](THTTPRequest&, THTTPReply&) {}, bad);
  EXPECT_THROW(refused.Start(), EServerError);
}

}  // namespace
}  // namespace zq
