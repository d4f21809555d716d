// The server's shared state (TZQHTTPServer::Impl): the listening socket and
// the accept loop, the I/O and worker contexts and their threads, and the
// register of open connections with the per-address counts their caps need.
// Private to host/server: the connection (connection.h), the replies
// (reply.cpp) and the start and stop (server.cpp) share it.
#pragma once

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/http/error.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/asciicase.h"
#include "host/http.h"
#include "host/server/bodyspool.h"
#include "host/server/forwarded.h"
#include "host/server/server.h"

namespace zq::detail_server {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

inline constexpr size_t kChunk = 64 * 1024;        // read size and reply chunk size
inline constexpr size_t kHeadRead = 4096;          // read size while the buffer holds little
inline constexpr size_t kBodyReserve = 64 * 1024;  // memory a declared body length reserves at most
inline constexpr auto kSlowBodyAfter =
    std::chrono::seconds(1);  // a body still arriving then is slow
inline constexpr uint64_t kDrainBytes =
    1024 * 1024;  // a refused body this short is read and dropped

inline bool IsMultipart(std::string_view contentType) {
  return StartsWithTextAscii(contentType, "multipart/form-data");
}

// An upload body, up to the upload limit: multipart (the host's own one-pass
// parser) or one a content parser claims.
inline bool IsUpload(const THTTPRequest& req) {
  const std::string* type = req.Headers().Find("Content-Type");
  return (type && IsMultipart(*type)) || ContentParserClaims(req);
}

inline std::string PlainReply(int code, std::string_view text, bool close) {
  std::string body = std::string(text) + "\n";
  return "HTTP/1.1 " + std::to_string(code) + " " + THTTPReply::StatusText(code) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: "
         "nosniff\r\nContent-Length: " +
         std::to_string(body.size()) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
}

class ServerConnection;

// True on a worker thread (one that runs Impl::workIoc).
extern thread_local bool tOnWorker;

}  // namespace zq::detail_server

namespace zq {

struct TZQHTTPServer::Impl {
  Handler handler;
  TServerOptions opt;
  TTrustedProxies proxies;  // from opt.TrustedProxies, made by Start()
  // Declared before the I/O context: connections still queued in it when it
  // is destroyed unregister themselves here.
  std::mutex m;  // guards started, stopped, conns and perAddress
  std::condition_variable cv;
  bool started = false;
  bool stopped = false;
  std::unordered_map<detail_server::ServerConnection*,
                     std::weak_ptr<detail_server::ServerConnection>>
      conns;
  std::unordered_map<std::string, size_t> perAddress;
  std::unordered_map<std::string, size_t> slowBodies;  // per address
  detail_server::SpoolBudget spoolBudget = std::make_shared<std::atomic<uint64_t>>(0);

  // The workers' context: handler jobs, reply chunks, and the sockets of
  // kept-alive connections whose last reply a worker sent (see
  // ServerConnection::MoveToWorkers). Declared before the I/O context, which
  // is destroyed first: a connection it still holds has a socket here.
  boost::asio::io_context workIoc;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> workGuard;
  std::vector<std::thread> workers;
  boost::asio::io_context ioc;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
  std::optional<boost::asio::strand<boost::asio::io_context::executor_type>> acceptStrand;
  std::optional<boost::asio::ip::tcp::acceptor> acceptor;
  std::optional<boost::asio::steady_timer> acceptRetry;
  std::vector<std::thread> ioThreads;
  std::atomic<int> port{0};
  std::atomic<uint64_t> served{0}, refused{0}, errors{0}, connRefused{0};
  std::atomic<bool> running{false}, stopping{false};

  std::mutex stopSerial;  // one Stop() or Drain() at a time
  bool joined = false;    // the threads are joined (under stopSerial)

  void Accept();
  bool BeginStop();
  void EachConnection(std::function<void(detail_server::ServerConnection&)> f);
  bool WaitForConnections(std::chrono::steady_clock::time_point until);
  bool Finish(std::chrono::steady_clock::time_point graceful,
              std::chrono::steady_clock::time_point hard);
  void Join();
  void OnAccepted(boost::asio::ip::tcp::socket socket);
  void Forget(detail_server::ServerConnection* c, const std::string& address) {
    std::lock_guard<std::mutex> lock(m);
    conns.erase(c);
    auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    cv.notify_all();
  }
  // A body of `address` has turned slow: false when the address has its
  // share of slow bodies already.
  bool CountSlowBody(const std::string& address) {
    std::lock_guard<std::mutex> lock(m);
    size_t& n = slowBodies[address];
    if (opt.MaxSlowBodiesPerAddress && n >= opt.MaxSlowBodiesPerAddress) return false;
    ++n;
    return true;
  }
  void ForgetSlowBody(const std::string& address) {
    std::lock_guard<std::mutex> lock(m);
    auto it = slowBodies.find(address);
    if (it != slowBodies.end() && --it->second == 0) slowBodies.erase(it);
  }
};

}  // namespace zq
