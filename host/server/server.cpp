// The embedded HTTP server on Boost.Asio, with Beast's parser (Debian's
// libboost-dev).
//
// Threads: IOThreads run the listening socket, every timer, and the sockets
// of new, slow and streaming connections through asynchronous operations, and
// never wait for a handler; Workers (threads that run a context of their own)
// run the handler and produce streamed reply chunks. No thread ever waits for
// a client's bytes: every read is asynchronous. A worker also sends the reply it made; the
// kept-alive connection then stays with the workers' context, whose reactor they take turns to run,
// so that a client's next request is read and handled by one worker, without
// a hand-over (see ServerConnection::MoveToWorkers). Each connection posts to
// its own strand, every entry holds its lock, and it goes through
//   Idle -> Head -> [Body] -> Handling -> Writing -> Idle (keep-alive) | closed
// with one deadline, kept by the I/O side's timer: KeepAliveTimeout while
// idle, HeaderTimeout for the whole head from its first byte, WriteTimeout
// between writes; a body has its own clock (see BodyKeepsPace()).
//
// Bodies are read whole before the handler runs, asynchronously, by the
// context that watches the socket: a body of pages, callbacks and other posts
// (MaxRequestBytes) and an upload body up to MaxBufferedBodyBytes into
// THTTPRequest::Content; a longer upload, or one of unknown length, into a
// nameless spool file (host/server/bodyspool.h), which the handler reads back
// through THTTPRequest::BodySource. A body must arrive within
// BodyTimeoutSeconds, at MinBodyBytesPerSecond over each rate window, without
// a pause over ReadTimeoutSeconds; a client address has at most
// MaxSlowBodiesPerAddress bodies still arriving a second after their head.
// A body that fails any of these, or breaks off, closes its connection, and
// its spool file goes with it. A declared length over the limit is answered
// 413 at once (the body is read and dropped when it is short, so the
// connection stays usable; otherwise the connection is closed), a chunked
// body is cut off when it passes the limit.
#include "host/server/server.h"

#include <future>

#include "host/server/connection.h"

namespace zq {

using detail_server::ServerConnection;
using detail_server::tOnWorker;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

void TZQHTTPServer::Impl::Accept() {
  acceptor->async_accept(asio::make_strand(ioc), [this](error_code ec, tcp::socket socket) {
    if (stopping || !acceptor->is_open()) return;
    if (ec) {
      // Out of descriptors or the like: try again shortly instead of spinning.
      acceptRetry->expires_after(std::chrono::milliseconds(50));
      acceptRetry->async_wait([this](error_code e) {
        if (!e && !stopping) Accept();
      });
      return;
    }
    OnAccepted(std::move(socket));
    Accept();
  });
}

void TZQHTTPServer::Impl::OnAccepted(tcp::socket socket) {
  error_code ec;
  auto remote = socket.remote_endpoint(ec);
  if (ec) return;
  std::string address = remote.address().to_string();
  std::shared_ptr<ServerConnection> c;
  {
    std::lock_guard<std::mutex> lock(m);
    size_t& mine = perAddress[address];
    if (conns.size() >= opt.MaxConnections ||
        (opt.MaxConnectionsPerAddress && mine >= opt.MaxConnectionsPerAddress)) {
      if (mine == 0) perAddress.erase(address);
      ++connRefused;
      socket.close(ec);
      return;
    }
    ++mine;
    c = std::make_shared<ServerConnection>(*this, std::move(socket), std::move(address));
    conns[c.get()] = c;
  }
  asio::post(c->Executor(), [c] { c->Start(); });
}

TZQHTTPServer::TZQHTTPServer(Handler handler, TServerOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->opt = std::move(options);
}

TZQHTTPServer::~TZQHTTPServer() {
  Stop();
}

int TZQHTTPServer::Start() {
  Impl& d = *impl_;
  {
    std::lock_guard<std::mutex> lock(d.m);
    if (d.started) throw EServerError("The server has been started already");
    d.started = true;
  }
  const TServerOptions& o = d.opt;
  d.proxies = TTrustedProxies(o.TrustedProxies);
  error_code ec;
  auto address = asio::ip::make_address(o.BindAddress, ec);
  if (ec) throw EServerError("Cannot listen on " + o.BindAddress);
  d.acceptStrand.emplace(asio::make_strand(d.ioc));
  d.acceptor.emplace(*d.acceptStrand);
  d.acceptRetry.emplace(*d.acceptStrand);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(o.Port));
  auto fail = [&] {
    d.acceptor->close(ec);
    throw EServerError(o.Port == 0
                           ? "Cannot listen on " + o.BindAddress
                           : "Cannot listen on " + o.BindAddress + ":" + std::to_string(o.Port));
  };
  d.acceptor->open(endpoint.protocol(), ec);
  if (ec) fail();
  // SO_REUSEADDR only: a restart may bind at once, but a second server on the
  // same port is an error.
  d.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  d.acceptor->bind(endpoint, ec);
  if (ec) fail();
  d.acceptor->listen(std::max(16, o.ListenBacklog), ec);
  if (ec) fail();
  d.port = d.acceptor->local_endpoint().port();
  d.workGuard.emplace(d.workIoc.get_executor());
  for (int i = 0; i < std::max(1, o.Workers); ++i)
    d.workers.emplace_back([&d] {
      tOnWorker = true;
      d.workIoc.run();
    });
  d.work.emplace(d.ioc.get_executor());
  d.running = true;
  asio::post(*d.acceptStrand, [&d] { d.Accept(); });
  for (int i = 0; i < std::max(1, o.IOThreads); ++i)
    d.ioThreads.emplace_back([&d] { d.ioc.run(); });
  return d.port;
}

// The first step of every stop, once: no new connections (the acceptor is
// closed on its strand, and waited for), connections between requests or
// whose request has not fully arrived closed, the others told to close after
// their reply. False when the server never ran (or Start() failed).
bool TZQHTTPServer::Impl::BeginStop() {
  {
    std::lock_guard<std::mutex> lock(m);
    if (!stopped) {
      stopped = true;
      cv.notify_all();
    }
    if (ioThreads.empty()) return false;
    if (stopping) return true;
    stopping = true;
  }
  std::promise<void> closed;
  asio::post(*acceptStrand, [this, &closed] {
    error_code ec;
    acceptor->close(ec);
    acceptRetry->cancel();
    closed.set_value();
  });
  closed.get_future().wait();
  EachConnection([](ServerConnection& c) { c.OnStop(); });
  return true;
}

void TZQHTTPServer::Impl::EachConnection(std::function<void(ServerConnection&)> f) {
  std::vector<std::shared_ptr<ServerConnection>> all;
  {
    std::lock_guard<std::mutex> lock(m);
    for (auto& [p, w] : conns)
      if (auto c = w.lock()) all.push_back(std::move(c));
  }
  for (auto& c : all) asio::post(c->Executor(), [c, f] { f(*c); });
}

bool TZQHTTPServer::Impl::WaitForConnections(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(m);
  return cv.wait_until(lock, until, [this] { return conns.empty(); });
}

// Requests still under way at `graceful` lose their connection; true when
// every connection has ended by `hard`.
bool TZQHTTPServer::Impl::Finish(std::chrono::steady_clock::time_point graceful,
                                 std::chrono::steady_clock::time_point hard) {
  if (WaitForConnections(graceful)) return true;
  EachConnection([](ServerConnection& c) { c.ForceClose(); });
  return WaitForConnections(hard);
}

void TZQHTTPServer::Impl::Join() {
  if (joined) return;
  joined = true;
  work.reset();
  workGuard.reset();
  for (auto& t : workers) t.join();
  ioc.stop();
  for (auto& t : ioThreads) t.join();
  running = false;
  std::lock_guard<std::mutex> lock(m);
  cv.notify_all();
}

void TZQHTTPServer::Stop() {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> serial(d.stopSerial);
  if (!d.BeginStop() || d.joined) return;
  const auto now = std::chrono::steady_clock::now();
  const auto graceful = now + std::chrono::seconds(std::max(1, d.opt.StopTimeoutSeconds));
  d.Finish(graceful, graceful + std::chrono::seconds(5));
  d.Join();
}

bool TZQHTTPServer::Drain(std::chrono::milliseconds bound) {
  Impl& d = *impl_;
  std::lock_guard<std::mutex> serial(d.stopSerial);
  if (!d.BeginStop() || d.joined) return true;
  const auto graceful = std::chrono::steady_clock::now() + bound;
  // A handler that is still running a second after its connection was
  // closed is left to Stop(), which waits for it.
  if (!d.Finish(graceful, graceful + std::chrono::seconds(1))) return false;
  d.Join();
  return true;
}

bool TZQHTTPServer::Ready() const {
  return impl_->running && !impl_->stopping;
}

void TZQHTTPServer::Wait() {
  Impl& d = *impl_;
  std::unique_lock<std::mutex> lock(d.m);
  d.cv.wait(lock, [&d] { return d.stopped && !d.running; });
}

bool TZQHTTPServer::Running() const {
  return impl_->running.load();
}
int TZQHTTPServer::Port() const {
  return impl_->port.load();
}
const TServerOptions& TZQHTTPServer::Options() const {
  return impl_->opt;
}
uint64_t TZQHTTPServer::RequestsServed() const {
  return impl_->served.load();
}
uint64_t TZQHTTPServer::RequestsRefused() const {
  return impl_->refused.load();
}
uint64_t TZQHTTPServer::HandlerErrors() const {
  return impl_->errors.load();
}
uint64_t TZQHTTPServer::ConnectionsRefused() const {
  return impl_->connRefused.load();
}
size_t TZQHTTPServer::OpenConnections() const {
  std::lock_guard<std::mutex> lock(impl_->m);
  return impl_->conns.size();
}

}  // namespace zq
