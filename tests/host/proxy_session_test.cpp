// Sessions behind a reverse proxy, through the real server: the session
// cookie is Secure when the proxy says the browser used https, and the
// per-address session quota counts the forwarded client, never an address a
// client claims for itself.
#include <gtest/gtest.h>

#include <string>

#include "host/server/server.h"
#include "host/server_client.h"
#include "host/testing.h"

namespace zq {
namespace {

using hosttest::THostFixture;

TIWAppForm* PlainForm(TIWApplication& app) {
  auto* f = Create<TIWAppForm>(&app);
  f->SetName("MainForm");
  return f;
}

// The first page of a new session, asked from `from` with extra header
// lines; the reply's head (empty when none came).
std::string FirstPage(int port, const char* from, const std::string& headers) {
  testclient::Raw c(port, 5000, from);
  if (!c.Ok() ||
      !c.Send("GET / HTTP/1.1\r\nHost: backend\r\nConnection: close\r\n" + headers + "\r\n"))
    return {};
  const std::string reply = c.ReadReply();
  return reply.substr(0, reply.find("\r\n\r\n"));
}

std::string SessionCookie(const std::string& head) {
  const size_t at = head.find("Set-Cookie: ZQSESSION=");
  return at == std::string::npos ? std::string() : head.substr(at, head.find("\r\n", at) - at);
}

struct ProxiedHost {
  THostFixture host;
  TZQHTTPServer server;
  int port;
  explicit ProxiedHost(size_t perAddress)
      : host(PlainForm,
             [perAddress](TIWServerController& sc) { sc.MaxSessionsPerAddress = perAddress; }),
        server([this](THTTPRequest& req,
                      THTTPReply& reply) { host.Controller().HandleRequest(req, reply); },
               Options()),
        port(server.Start()) {}
  static TServerOptions Options() {
    TServerOptions o;
    o.Port = 0;
    o.TrustedProxies = {"127.0.0.1"};
    return o;
  }
};

TEST(ProxySession, TheCookieIsSecureWhenTheTrustedProxySaysHttps) {
  ProxiedHost p(0);
  const std::string https =
      SessionCookie(FirstPage(p.port, "127.0.0.1", "X-Forwarded-Proto: https\r\n"));
  ASSERT_FALSE(https.empty());
  EXPECT_NE(https.find("; Secure"), std::string::npos) << https;
  const std::string http =
      SessionCookie(FirstPage(p.port, "127.0.0.1", "X-Forwarded-Proto: http\r\n"));
  ASSERT_FALSE(http.empty());
  EXPECT_EQ(http.find("Secure"), std::string::npos) << http;
  // A client that is not the proxy says https: not believed.
  const std::string claimed =
      SessionCookie(FirstPage(p.port, "127.0.0.2", "X-Forwarded-Proto: https\r\n"));
  ASSERT_FALSE(claimed.empty());
  EXPECT_EQ(claimed.find("Secure"), std::string::npos) << claimed;
}

TEST(ProxySession, TheQuotaCountsTheForwardedClientNotTheProxy) {
  ProxiedHost p(1);
  // Two browsers behind the proxy: one session each, although both come
  // from the proxy's address.
  EXPECT_FALSE(
      SessionCookie(FirstPage(p.port, "127.0.0.1", "X-Forwarded-For: 198.51.100.1\r\n")).empty());
  EXPECT_FALSE(
      SessionCookie(FirstPage(p.port, "127.0.0.1", "X-Forwarded-For: 198.51.100.2\r\n")).empty());
  // The first one again: over its quota.
  const std::string again = FirstPage(p.port, "127.0.0.1", "X-Forwarded-For: 198.51.100.1\r\n");
  EXPECT_EQ(testclient::Status(again + "\r\n\r\n"), 503) << again;
  // A client not behind the proxy cannot pass for others to get around it.
  EXPECT_FALSE(
      SessionCookie(FirstPage(p.port, "127.0.0.3", "X-Forwarded-For: 203.0.113.1\r\n")).empty());
  const std::string spoofed = FirstPage(p.port, "127.0.0.3", "X-Forwarded-For: 203.0.113.2\r\n");
  EXPECT_EQ(testclient::Status(spoofed + "\r\n\r\n"), 503) << spoofed;
}

}  // namespace
}  // namespace zq
