// File replies of the embedded server (TFileReplyStream: static files,
// precompressed copies, downloads) go from the file to the socket: whole and
// in part, byte-identical, bigger than any socket buffer, to a client that
// reads slowly (holding no worker meanwhile), one that stops reading (the
// write time-out ends it) and one that goes away mid-file (the server lives
// on).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/http.h"
#include "host/server/server.h"
#include "tests/host/server_client.h"

namespace zq {
namespace {

using namespace std::chrono_literals;
using testclient::Raw;
namespace fs = std::filesystem;

constexpr size_t kBig = 24u << 20;  // well past the loopback socket buffers

// A file of kBig bytes whose every position has its own value.
struct BigFile {
  fs::path path = fs::temp_directory_path() / ("zq_sendfile_" + std::to_string(::getpid()));
  std::string bytes;
  BigFile() {
    bytes.resize(kBig);
    uint32_t x = 12345;
    for (size_t i = 0; i < kBig; ++i) {
      x = x * 1103515245u + 12345u;
      bytes[i] = static_cast<char>(x >> 24);
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(kBig));
  }
  ~BigFile() { fs::remove(path); }
};

// Serves /file (the whole file), /part?o=..&n=.. (a range of it), and
// anything else as a short text.
struct FileServer {
  BigFile file;
  std::unique_ptr<TZQHTTPServer> server;
  int port = 0;
  explicit FileServer(TServerOptions o = {}) {
    o.Port = 0;
    server = std::make_unique<TZQHTTPServer>(
        [this](THTTPRequest& q, THTTPReply& r) {
          r.SetContentType("application/octet-stream");
          if (q.PathInfo() == "/file") {
            r.SendFile(file.path.string());
          } else if (q.PathInfo() == "/part") {
            r.SendFile(file.path.string(), std::stoull(q.GetField("o")),
                       std::stoull(q.GetField("n")));
          } else {
            r.SetContentType("text/plain");
            r.WriteString("small");
          }
        },
        o);
    port = server->Start();
  }
  ~FileServer() { server->Stop(); }
};

std::string Get(const std::string& target, const char* extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

// The body of the reply in `c`'s buffer once all of it has come.
std::string Body(Raw& c) {
  const std::string reply = c.ReadReply();
  const size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

TEST(ServerSendfile, WholeFilesAndRangesArriveByteIdenticalOnOneConnection) {
  FileServer s;
  Raw c(s.port, 20000);
  ASSERT_TRUE(c.Ok());
  ASSERT_TRUE(c.Send(Get("/file")));
  std::string whole = Body(c);
  ASSERT_EQ(whole.size(), kBig);
  EXPECT_TRUE(whole == s.file.bytes);
  // Parts, on the same kept-alive connection: at the start, in the middle
  // across a 64 KiB boundary, and clipped at the end of the file.
  ASSERT_TRUE(c.Send(Get("/part?o=0&n=10") + Get("/part?o=65530&n=100000") +
                     Get("/part?o=" + std::to_string(kBig - 7) + "&n=100")));
  EXPECT_EQ(Body(c), s.file.bytes.substr(0, 10));
  EXPECT_TRUE(Body(c) == s.file.bytes.substr(65530, 100000));
  EXPECT_EQ(Body(c), s.file.bytes.substr(kBig - 7));
  // The connection still serves after the files.
  ASSERT_TRUE(c.Send(Get("/small")));
  EXPECT_EQ(Body(c), "small");
  // HEAD: the length, no body.
  ASSERT_TRUE(c.Send("HEAD /file HTTP/1.1\r\nHost: x\r\n\r\n" + Get("/small")));
  const std::string head = c.ReadUntil("\r\n\r\n");
  EXPECT_NE(head.find("Content-Length: " + std::to_string(kBig)), std::string::npos) << head;
  c.Buffer().erase(0, head.find("\r\n\r\n") + 4);
  EXPECT_EQ(Body(c), "small");
}

TEST(ServerSendfile, ASlowReaderHoldsNoWorker) {
  TServerOptions o;
  o.Workers = 1;  // a file reply that held its worker would stop everyone
  FileServer s(o);
  Raw slow(s.port, 20000);
  ASSERT_TRUE(slow.Send(Get("/file")));
  ASSERT_TRUE(slow.Fill());  // the head and a first part have come
  // While the slow client takes nothing more, other clients are served at once.
  for (int i = 0; i < 5; ++i) {
    Raw other(s.port, 2000);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(other.Send(Get("/small", "Connection: close\r\n")));
    EXPECT_EQ(Body(other), "small");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    std::this_thread::sleep_for(100ms);
  }
  // The slow client then reads at its own pace and gets every byte.
  while (slow.Buffer().find("\r\n\r\n") == std::string::npos) ASSERT_TRUE(slow.Fill());
  std::string got = Body(slow);
  ASSERT_EQ(got.size(), kBig);
  EXPECT_TRUE(got == s.file.bytes);
}

TEST(ServerSendfile, AClientThatStopsReadingRunsIntoTheWriteTimeout) {
  TServerOptions o;
  o.WriteTimeoutSeconds = 1;
  FileServer s(o);
  Raw stuck(s.port, 10000);
  ASSERT_TRUE(stuck.Send(Get("/file")));
  ASSERT_TRUE(stuck.Fill());
  // Reads nothing more: the socket buffers fill up long before the file
  // ends, and the server gives up a second after its last progress. (What
  // it had written still reaches the client, so the close is looked at on
  // the server's side.)
  const auto t0 = std::chrono::steady_clock::now();
  while (s.server->OpenConnections() > 0 && std::chrono::steady_clock::now() - t0 < 10s)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(s.server->OpenConnections(), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

TEST(ServerSendfile, ClientsThatGoAwayMidFileLeaveTheServerServing) {
  FileServer s;
  for (int i = 0; i < 8; ++i) {
    Raw gone(s.port, 5000);
    ASSERT_TRUE(gone.Send(Get("/file")));
    ASSERT_TRUE(gone.Fill());
    if (i % 2)
      gone.Abort();  // a reset
    else
      ::shutdown(gone.Fd(), SHUT_RDWR);  // an orderly end with the file unread
    std::this_thread::sleep_for(50ms);
  }
  Raw after(s.port, 20000);
  ASSERT_TRUE(after.Send(Get("/file")));
  EXPECT_TRUE(Body(after) == s.file.bytes);
  for (int i = 0; i < 50 && s.server->OpenConnections() > 1; ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_LE(s.server->OpenConnections(), 1u);
}

TEST(ServerSendfile, AFileThatShrinksMidReplyEndsTheConnection) {
  FileServer s;
  Raw c(s.port, 10000);
  ASSERT_TRUE(c.Send(Get("/file")));
  ASSERT_TRUE(c.Fill());
  fs::resize_file(s.file.path, 1 << 20);  // while the reply is under way
  size_t got = c.Buffer().size();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::recv(c.Fd(), buf, sizeof buf, 0);
    if (n <= 0) break;  // closed, not left hanging
    got += static_cast<size_t>(n);
  }
  EXPECT_LT(got, kBig);
}

}  // namespace
}  // namespace zq
