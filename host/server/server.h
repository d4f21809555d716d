// Embedded HTTP server in front of the host, event-driven on Boost.Asio with
// Beast's HTTP/1.1 parser. Connections are served by a few I/O threads that
// never block: an idle or slow connection costs a socket and a little memory,
// no thread. A complete request (head and whole body) goes to a separate pool
// of handler threads, where the handler (normally
// TIWServerController::HandleRequest) may wait for a session lock; no handler
// thread ever waits for a client's bytes. The worker sends the reply while the
// socket takes it, the I/O side the rest, and the workers then read the
// kept-alive connection's next request themselves, asynchronously. Large
// upload bodies are spooled to a nameless file as they arrive and read back by
// the handler (THTTPRequest::BodySource); streamed replies are sent chunk by
// chunk as the client takes them.
//
// Every phase has its own time-out (header read, body, idle keep-alive,
// write); a body also has a total time and a minimum rate, and the bodies
// still arriving from one client address are capped. The request line, header
// count and header size have limits (414, 431), bodies too (413, refused while
// they arrive), and the number of open connections is capped, in all and
// optionally per client address.
//
// The server listens on 127.0.0.1 unless told otherwise. The libraries stay
// inside server.cpp; this header is light.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exception.h"

namespace zq {

class THTTPRequest;
class THTTPReply;

struct TServerOptions {
  std::string BindAddress = "127.0.0.1";
  int Port = 8080;  // 0: any free port (see TZQHTTPServer::Port)
  // Handler threads (requests handled at once). Handlers that never wait are
  // served best by about one per core the server has to itself (more only
  // take turns, and hand work to each other); handlers that wait (session
  // locks, slow back ends) want more, each waiting handler holds one.
  int Workers = 8;
  int IOThreads = 1;                     // threads that run the connections
  size_t MaxRequestBytes = 1024 * 1024;  // body of pages, callbacks and other posts
  // Body of multipart uploads and of bodies a content parser claims (see
  // RegisterContentParser in host/http.h).
  size_t MaxUploadBytes = 64 * 1024 * 1024;
  // Upload bodies longer than this (or of unknown length) are spooled to a
  // nameless file in SpoolDirectory as they arrive (the system's temporary
  // folder when empty; made when missing); the handler reads them back from
  // THTTPRequest::BodySource. All spooled bodies at once hold at most
  // MaxSpoolBytes; one that would pass it is refused (503).
  size_t MaxBufferedBodyBytes = 1024 * 1024;
  std::string SpoolDirectory;
  uint64_t MaxSpoolBytes = 4ull << 30;
  size_t MaxFields = 2000;                 // form plus query fields per request
  size_t MaxRequestLineBytes = 16 * 1024;  // 414 beyond
  size_t MaxHeaderCount = 100;             // 431 beyond
  size_t MaxHeaderBytes = 64 * 1024;       // request line and header lines; 431 beyond
  size_t MaxConnections = 15000;           // open connections; more are closed at once
  size_t MaxConnectionsPerAddress = 0;     // per client address; 0: no cap
  int ListenBacklog = 4096;                // connections waiting to be accepted
  int KeepAliveMaxCount = 1000;            // requests per connection
  int KeepAliveTimeoutSeconds = 5;         // idle time of a kept-alive connection
  int HeaderTimeoutSeconds = 10;           // whole request head, from its first byte
  int ReadTimeoutSeconds = 30;             // body: longest pause between two reads
  // A body, from the end of its head, must be whole within BodyTimeoutSeconds
  // and bring at least MinBodyBytesPerSecond over every BodyRateWindowSeconds;
  // otherwise its connection is closed.
  int BodyTimeoutSeconds = 600;
  uint64_t MinBodyBytesPerSecond = 1024;
  int BodyRateWindowSeconds = 5;
  // Bodies still arriving a second after their head, per client address;
  // the connection of one more is closed. 0: no cap.
  size_t MaxSlowBodiesPerAddress = 8;
  int WriteTimeoutSeconds = 30;  // reply: longest pause between two writes
  int StopTimeoutSeconds = 30;   // Stop() waits this long for requests under way
  std::string ScriptName;        // passed on as THTTPRequest::ScriptName
  // Whole text replies (HTML, script, JSON, XML, CSS) of at least this many
  // bytes are sent gzip-encoded to clients that accept it (see
  // host/server/compress.h); 0: never.
  size_t CompressMinBytes = 1024;
  // Health URL, answered by the server itself (empty: none): GET of
  // HealthPath is 200 "ready" while the server serves and 503 "draining"
  // once it stops (a load balancer's readiness check); HealthPath + "/live"
  // is 200 "alive" whenever the process answers (liveness).
  std::string HealthPath = "/$/health";
  // Reverse proxies whose X-Forwarded-For, -Proto, -Host and -Port are
  // believed (see host/server/forwarded.h): addresses or networks
  // ("127.0.0.1", "10.0.0.0/8", "::1"). Empty: the headers are ignored, and
  // the client is the socket's peer. Start() throws EServerError on an entry
  // that is not an address.
  std::vector<std::string> TrustedProxies;
};

// Thrown when the server cannot listen on the address and port asked for.
class EServerError : public Exception {
  using Exception::Exception;
};

class TZQHTTPServer {
 public:
  using Handler = std::function<void(THTTPRequest&, THTTPReply&)>;

  TZQHTTPServer(Handler handler, TServerOptions options = {});
  ~TZQHTTPServer();  // stops the server
  TZQHTTPServer(const TZQHTTPServer&) = delete;
  TZQHTTPServer& operator=(const TZQHTTPServer&) = delete;

  // Binds and starts serving on a background thread; returns the bound port.
  // Throws EServerError when the address cannot be bound.
  int Start();
  // Stops accepting, closes idle connections, lets requests under way finish
  // (each answered with "Connection: close", at most StopTimeoutSeconds),
  // joins the threads.
  // Safe to call more than once and from any thread but a worker.
  void Stop();
  // Drains the server for a shutdown (SIGTERM): stops accepting (new
  // connections are refused), closes idle connections at once, lets requests
  // under way finish for at most `bound` (their replies say
  // "Connection: close"), then closes what is left. True when every
  // connection has ended and the threads are joined within `bound` plus a
  // second; false when a handler is still running then (the caller may exit
  // the process anyway; Stop() and the destructor wait for it). Ready()
  // turns false at once, so the health URL tells a load balancer to stop
  // sending. Safe to call more than once, and together with Stop(); not from
  // a worker.
  bool Drain(std::chrono::milliseconds bound);
  // Started and not stopping: what the health URL's readiness reports.
  bool Ready() const;
  // Blocks until Stop() has been called (from a signal handler's thread or another one).
  void Wait();
  bool Running() const;
  int Port() const;
  const TServerOptions& Options() const;

  // Counters since Start(): requests handed to the handler, requests refused
  // by the server itself (size limits, malformed bodies), handler exceptions.
  uint64_t RequestsServed() const;
  uint64_t RequestsRefused() const;
  uint64_t HandlerErrors() const;
  // Connections open now, and connections closed at once since Start()
  // because a connection cap was reached.
  size_t OpenConnections() const;
  uint64_t ConnectionsRefused() const;

  struct Impl;  // defined in server.cpp

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zq
