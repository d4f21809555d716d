// Replies compressed on the fly: text replies above the size go gzip-encoded
// to clients that accept it, byte-identical once inflated; nothing else does.
#include "host/server/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "host/http.h"
#include "host/server/server.h"
#include "server_client.h"

namespace zq {
namespace {

// Inflates a whole gzip stream into one string; window bits 15+16 make zlib expect a gzip header
// and trailer rather than a zlib one. It returns "<init failed>" or "<bad gzip>" instead of
// throwing, so a failed comparison shows which step went wrong.
std::string Gunzip(std::string_view gz) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<init failed>";
  std::string out;
  char buf[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int rc;
  // Each pass refills the 16 KiB output buffer; Z_STREAM_END ends with the result, and any code
  // other than Z_OK ends with the error marker.
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    // sizeof buf minus avail_out is the number of bytes inflate wrote in this pass.
    out.append(buf, sizeof buf - z.avail_out);
  } while (rc == Z_OK);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<bad gzip>";
}

TEST(ServerCompress, AcceptEncodingIsRead) {
  EXPECT_TRUE(AcceptsGzip("gzip"));
  EXPECT_TRUE(AcceptsGzip("gzip, deflate, br"));
  EXPECT_TRUE(AcceptsGzip("br;q=1.0, GZIP;q=0.5"));
  EXPECT_TRUE(AcceptsGzip("*"));
  EXPECT_TRUE(AcceptsGzip(" x-gzip "));
  EXPECT_FALSE(AcceptsGzip(""));
  EXPECT_FALSE(AcceptsGzip("identity"));
  EXPECT_FALSE(AcceptsGzip("br, gzip;q=0"));
  EXPECT_FALSE(AcceptsGzip("gzip; q=0.000"));
  EXPECT_FALSE(AcceptsGzip("*;q=0"));
  EXPECT_FALSE(AcceptsGzip("gzip;q=0, *"));  // gzip named and refused: the star does not count
  EXPECT_FALSE(AcceptsGzip("gzipx, ;;;,,,=q"));
  EXPECT_TRUE(CompressibleType("text/html; charset=utf-8"));
  EXPECT_TRUE(CompressibleType("application/javascript"));
  EXPECT_TRUE(CompressibleType("Application/JSON"));
  EXPECT_TRUE(CompressibleType("image/svg+xml"));
  EXPECT_FALSE(CompressibleType("image/png"));
  EXPECT_FALSE(CompressibleType("application/octet-stream"));
  EXPECT_FALSE(CompressibleType(""));
  const std::string text(100000, 'a');
  // 100000 identical bytes must round-trip exactly and shrink below 1000 bytes.
  EXPECT_EQ(Gunzip(GzipBytes(text)), text);
  EXPECT_LT(GzipBytes(text).size(), 1000u);
}

class ServerCompressWire : public ::testing::Test {
 protected:
  void SetUp() override {
    // About 6 KB of repetitive HTML, much larger than the /small reply and easy to compress.
    for (int i = 0; i < 400; ++i) page_ += "<p>line " + std::to_string(i) + "</p>\n";
    TServerOptions opt;
    opt.Port = 0;
    server_ = std::make_unique<TZQHTTPServer>(
        [this](THTTPRequest& req, THTTPReply& reply) {
          const std::string& p = req.PathInfo();
          reply.SetContentType("text/html; charset=utf-8");
          // The later SetContentType replaces the text type, so only /png is served as binary.
          if (p == "/png") reply.SetContentType("image/png");
          if (p == "/pre") reply.SetHeader("Content-Encoding", "br");
          reply.WriteString(p == "/small" ? std::string("<p>small</p>") : page_);
        },
        opt);
    port_ = server_->Start();
  }
  void TearDown() override { server_->Stop(); }
  // Each call opens a fresh connection with Connection: close; an empty `accept` leaves out
  // Accept-Encoding entirely.
  std::string Ask(const std::string& method, const std::string& path, const std::string& accept) {
    testclient::Raw c(port_);
    const std::string ae = accept.empty() ? "" : "Accept-Encoding: " + accept + "\r\n";
    if (!c.Send(method + " " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + ae +
                "\r\n"))
      return {};
    // A HEAD reply carries Content-Length but no body, so ReadReply would wait for bytes that
    // never come; only the head is read.
    if (method == "HEAD") return c.ReadUntil("\r\n\r\n");
    return c.ReadReply();
  }
  static std::string Body(const std::string& r) { return r.substr(r.find("\r\n\r\n") + 4); }
  static bool Has(const std::string& r, const std::string& line) {
    // Searches the head only, so the page text cannot produce a false match.
    return r.substr(0, r.find("\r\n\r\n")).find(line) != std::string::npos;
  }
  std::string page_;
  std::unique_ptr<TZQHTTPServer> server_;
  int port_ = 0;
};

TEST_F(ServerCompressWire, ATextReplyGoesGzippedToClientsThatTakeIt) {
  const std::string gz = Ask("GET", "/page", "gzip, deflate, br");
  ASSERT_EQ(testclient::Status(gz), 200) << gz;
  EXPECT_TRUE(Has(gz, "Content-Encoding: gzip\r\n"));
  EXPECT_TRUE(Has(gz, "Vary: Accept-Encoding\r\n"));
  EXPECT_TRUE(Gunzip(Body(gz)) == page_);
  // The compressed body must be under a third of the page's size.
  EXPECT_LT(Body(gz).size() * 3, page_.size());
  // HEAD: the same head as GET, the compressed length.
  const std::string head = Ask("HEAD", "/page", "gzip");
  // HEAD must report the same compressed length that GET actually sent.
  EXPECT_TRUE(Has(head, "Content-Length: " + std::to_string(Body(gz).size()) + "\r\n")) << head;
  // Not accepted: the plain bytes, still with Vary for caches.
  for (const char* accept : {"", "identity", "gzip;q=0", "br"}) {
    const std::string plain = Ask("GET", "/page", accept);
    EXPECT_FALSE(Has(plain, "Content-Encoding")) << accept;
    EXPECT_TRUE(Has(plain, "Vary: Accept-Encoding\r\n")) << accept;
    EXPECT_TRUE(Body(plain) == page_) << accept;
  }
}

TEST_F(ServerCompressWire, SmallBinaryAndAlreadyEncodedRepliesAreLeftAlone) {
  const std::string small = Ask("GET", "/small", "gzip");
  EXPECT_FALSE(Has(small, "Content-Encoding"));
  EXPECT_EQ(Body(small), "<p>small</p>");
  const std::string png = Ask("GET", "/png", "gzip");
  EXPECT_FALSE(Has(png, "Content-Encoding"));
  EXPECT_TRUE(Body(png) == page_);
  const std::string pre = Ask("GET", "/pre", "gzip");
  EXPECT_TRUE(Has(pre, "Content-Encoding: br\r\n"));
  // The handler's own encoding is kept, and the reply is not compressed a second time.
  EXPECT_FALSE(Has(pre, "gzip"));
  EXPECT_TRUE(Body(pre) == page_);
}

}  // namespace
}  // namespace zq
