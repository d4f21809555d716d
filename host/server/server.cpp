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
// HEAD is answered as GET without the body.
#include "host/server/server.h"

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/version.hpp>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/asciicase.h"
#include "host/http.h"
#include "host/server/bodyspool.h"
#include "host/server/requestparser.h"

namespace zq::detail_server {

// A read buffer whose receive tells the reactor when the socket is drained.
// Asio's stream receive marks a descriptor drained only at end of stream, so
// every read started after a reply first tries a receive that can only answer
// EAGAIN (on a keep-alive connection that is one wasted system call in three).
// A receive that fills less than its buffer has emptied the socket's queue
// (the kernel copies until the queue is empty or the buffer full), so the
// next read of this buffer type waits for readiness instead; the edge that
// new data raises re-enables the speculative receive. The reactor holds the
// descriptor's lock around both, so no edge can be missed in between.
struct ShortReadBuffer : boost::asio::mutable_buffer {
  explicit ShortReadBuffer(boost::asio::mutable_buffer b) : boost::asio::mutable_buffer(b) {}
};

}  // namespace zq::detail_server

#if BOOST_VERSION == 107400
// The operation's layout and protocol are those of this Asio release; other
// releases use the generic operation.
namespace boost::asio::detail {
template <>
class reactive_socket_recv_op_base<zq::detail_server::ShortReadBuffer> : public reactor_op {
 public:
  reactive_socket_recv_op_base(const boost::system::error_code& success_ec, socket_type socket,
                               socket_ops::state_type state,
                               const zq::detail_server::ShortReadBuffer& buffers,
                               socket_base::message_flags flags, func_type complete_func)
      : reactor_op(success_ec, &reactive_socket_recv_op_base::do_perform, complete_func),
        socket_(socket),
        state_(state),
        buffers_(buffers),
        flags_(flags) {}

  static status do_perform(reactor_op* base) {
    auto* o = static_cast<reactive_socket_recv_op_base*>(base);
    if (!socket_ops::non_blocking_recv1(o->socket_, o->buffers_.data(), o->buffers_.size(),
                                        o->flags_, (o->state_ & socket_ops::stream_oriented) != 0,
                                        o->ec_, o->bytes_transferred_))
      return not_done;
    if (o->ec_ || o->bytes_transferred_ < o->buffers_.size()) return done_and_exhausted;
    return done;
  }

 private:
  socket_type socket_;
  socket_ops::state_type state_;
  zq::detail_server::ShortReadBuffer buffers_;
  socket_base::message_flags flags_;
};
}  // namespace boost::asio::detail
#endif

namespace zq {

namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

constexpr size_t kChunk = 64 * 1024;        // read size and reply chunk size
constexpr size_t kHeadRead = 4096;          // read size while the buffer holds little
constexpr size_t kBodyReserve = 64 * 1024;  // memory a declared body length reserves at most
constexpr auto kSlowBodyAfter = std::chrono::seconds(1);  // a body still arriving then is slow
constexpr uint64_t kDrainBytes = 1024 * 1024;  // a refused body this short is read and dropped

bool IsMultipart(std::string_view contentType) {
  return StartsWithTextAscii(contentType, "multipart/form-data");
}

// An upload body, up to the upload limit: multipart (the host's own one-pass
// parser) or one a content parser claims.
bool IsUpload(const THTTPRequest& req) {
  const std::string* type = req.Headers().Find("Content-Type");
  return (type && IsMultipart(*type)) || ContentParserClaims(req);
}

std::string PlainReply(int code, std::string_view text, bool close) {
  std::string body = std::string(text) + "\n";
  return "HTTP/1.1 " + std::to_string(code) + " " + THTTPReply::StatusText(code) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: "
         "nosniff\r\nContent-Length: " +
         std::to_string(body.size()) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
}

}  // namespace

class ServerConnection;

// True on a worker thread (one that runs Impl::workIoc).
static thread_local bool tOnWorker = false;

struct TZQHTTPServer::Impl {
  Handler handler;
  TServerOptions opt;
  // Declared before the I/O context: connections still queued in it when it
  // is destroyed unregister themselves here.
  std::mutex m;  // guards started, stopped, conns and perAddress
  std::condition_variable cv;
  bool started = false;
  bool stopped = false;
  std::unordered_map<ServerConnection*, std::weak_ptr<ServerConnection>> conns;
  std::unordered_map<std::string, size_t> perAddress;
  std::unordered_map<std::string, size_t> slowBodies;  // per address
  detail_server::SpoolBudget spoolBudget = std::make_shared<std::atomic<uint64_t>>(0);

  // The workers' context: handler jobs, reply chunks, and the sockets of
  // kept-alive connections whose last reply a worker sent (see
  // ServerConnection::MoveToWorkers). Declared before the I/O context, which
  // is destroyed first: a connection it still holds has a socket here.
  asio::io_context workIoc;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> workGuard;
  std::vector<std::thread> workers;
  asio::io_context ioc;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::optional<asio::strand<asio::io_context::executor_type>> acceptStrand;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> acceptRetry;
  std::vector<std::thread> ioThreads;
  std::atomic<int> port{0};
  std::atomic<uint64_t> served{0}, refused{0}, errors{0}, connRefused{0};
  std::atomic<bool> running{false}, stopping{false};

  void Accept();
  void OnAccepted(tcp::socket socket);
  void Forget(ServerConnection* c, const std::string& address) {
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

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  using Impl = TZQHTTPServer::Impl;
  using Clock = std::chrono::steady_clock;
  ServerConnection(Impl& srv, tcp::socket socket, std::string address)
      : srv_(srv),
        opt_(srv.opt),
        socket_(std::move(socket)),
        onWorkers_(srv.workIoc),
        timer_(socket_.get_executor()),
        address_(std::move(address)) {}
  ~ServerConnection() {
    if (slowCounted_) srv_.ForgetSlowBody(address_);
    srv_.Forget(this, address_);
  }

  // Every entry (posted work, completion handlers, the worker's reply) holds
  // the connection's lock; the rest runs under it.
  void Start() {
    std::lock_guard<std::mutex> lock(m_);
    error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    NewRequest();
    Arm(opt_.HeaderTimeoutSeconds);  // the first request must come soon
    phase_ = Phase::Head;
    ReadHead();
  }

  // On the strand: the server stops. Connections between requests, or whose
  // request has not fully arrived, close now, the others once their reply is
  // out.
  void OnStop() {
    std::lock_guard<std::mutex> lock(m_);
    closeAfter_ = true;
    if (phase_ == Phase::Idle || phase_ == Phase::Head || phase_ == Phase::Body) Close();
  }
  void ForceClose() {
    std::lock_guard<std::mutex> lock(m_);
    Close();
  }
  auto Executor() { return socket_.get_executor(); }

 private:
  enum class Phase { Idle, Head, Body, Handling, Writing, Closed };

  void NewRequest() {
    req_ = std::make_unique<THTTPRequest>();
    TRequestLimits limits;
    limits.MaxRequestLine = opt_.MaxRequestLineBytes;
    limits.MaxHeaderCount = opt_.MaxHeaderCount;
    limits.MaxHeaderBytes = opt_.MaxHeaderBytes;
    parser_.emplace(*req_, limits);
    EndBody();
    spooled_ = false;
    drain_ = false;
  }

  // The body is in, or will never be: its spool file (unless handed to the
  // request) goes, and it counts as slow no more.
  void EndBody() {
    spool_.reset();
    spoolFailed_ = false;
    bodyBytes_ = 0;
    if (slowCounted_) {
      slowCounted_ = false;
      srv_.ForgetSlowBody(address_);
    }
  }

  // One deadline per connection, one timer wait behind it: Arm() and Disarm()
  // only move the deadline; the wait, when it ends, closes the connection if
  // the deadline has passed and otherwise waits again for the deadline as it
  // is then. The wait is restarted only for a deadline earlier than the one
  // it waits for, so a request costs no timer operation at all.
  void Arm(int seconds) { ArmAt(Clock::now() + std::chrono::seconds(std::max(1, seconds))); }
  void ArmAt(Clock::time_point at) {
    deadline_ = at;
    if (!timerWaiting_ || deadline_ < timerAt_) WaitForDeadline();
  }
  void Disarm() { deadline_ = Clock::time_point::max(); }
  void WaitForDeadline() {
    const uint64_t gen = ++timerGen_;
    timerWaiting_ = true;
    timerAt_ = deadline_;
    timer_.expires_at(timerAt_);
    timer_.async_wait([self = shared_from_this(), gen](error_code) {
      std::lock_guard<std::mutex> lock(self->m_);
      if (gen != self->timerGen_) return;  // replaced by a later wait
      self->timerWaiting_ = false;
      if (self->phase_ == Phase::Closed || self->deadline_ == Clock::time_point::max()) return;
      if (Clock::now() >= self->deadline_ &&
          !(self->phase_ == Phase::Body && self->BodyKeepsPace()))
        return self->Close();
      self->WaitForDeadline();
    });
  }

  void Close() {
    if (phase_ == Phase::Closed) return;
    phase_ = Phase::Closed;
    Disarm();
    ++timerGen_;
    timer_.cancel();
    error_code ec;
    Sock().shutdown(tcp::socket::shutdown_both, ec);
    Sock().close(ec);
    EndBody();
  }

  // The socket in use: the I/O threads' (socket_) or, for a kept-alive
  // connection whose last reply a worker sent, the workers' (onWorkers_).
  tcp::socket& Sock() { return workersWatch_ ? onWorkers_ : socket_; }

  // A kept-alive connection whose reply a worker sent is then watched by the
  // workers (their context's reactor): the next request is read,
  // parsed and handled by the worker that sees it arrive, without a trip
  // through the I/O thread and a hand-over to a worker. Idle time-outs stay
  // with the I/O side's timer. A request body is read there too, by
  // asynchronous reads that hold no worker while they wait; a streamed reply
  // moves the connection back (MoveToIO): its chunks go as the client takes
  // them, which no worker waits for either.
  // Only between operations: nothing is pending on the socket moved.
  void MoveToWorkers() {
    if (!workersWatch_) workersWatch_ = MoveSocket(socket_, onWorkers_);
  }
  void MoveToIO() {
    if (workersWatch_) workersWatch_ = !MoveSocket(onWorkers_, socket_);
  }
  // Hands the descriptor to the other reactor; false (and the connection
  // closed) when it cannot.
  bool MoveSocket(tcp::socket& from, tcp::socket& to) {
    error_code ec;
    const auto endpoint = from.local_endpoint(ec);
    if (!ec) {
      const auto fd = from.release(ec);
      if (!ec) {
        to.assign(endpoint.protocol(), fd, ec);
        if (!ec) return true;
        ::close(fd);
      }
    }
    Close();
    return false;
  }

  // Runs a completion handler under the lock. On a worker, a request the
  // completion made ready (see Dispatch()) is handled here once the lock is
  // let go.
  template <class F>
  void Enter(F&& f) {
    std::unique_lock<std::mutex> lock(m_);
    f();
    if (!handleHere_) return;
    handleHere_ = false;
    lock.unlock();
    Handle();
  }

  // Reads into the buffer, then calls `next`; a failure or a time-out closes.
  // Heads are read with the short-read hint (see ShortReadBuffer); bodies are
  // not: a body's reads are large, and the hint would miss a reset or an end
  // that came with the last bytes of a client that breaks off, leaving the
  // body waiting for its clock instead of ending at once.
  template <class Next>
  void ReadMore(Next next) {
    auto space = buffer_.prepare(buffer_.size() < kChunk ? kHeadRead : kChunk);
    Sock().async_read_some(detail_server::ShortReadBuffer(space), OnRead(std::move(next)));
  }
  template <class Next>
  void ReadMoreBody(Next next) {
    Sock().async_read_some(buffer_.prepare(kChunk), OnRead(std::move(next)));
  }
  template <class Next>
  auto OnRead(Next next) {
    return [self = shared_from_this(), next](error_code ec, size_t n) {
      self->Enter([&] {
        if (self->phase_ == Phase::Closed) return;
        if (ec) return self->Close();
        self->buffer_.commit(n);
        next();
      });
    };
  }

  // ------------------------------------------------------------ head
  void ReadHead() {
    if (buffer_.size() > 0) {
      if (phase_ == Phase::Idle) {
        phase_ = Phase::Head;
        Arm(opt_.HeaderTimeoutSeconds);
      }
      error_code ec;
      const size_t n = parser_->put(buffer_.data(), ec);
      buffer_.consume(n);
      if (ec && ec != bhttp::error::need_more)
        return Refuse(parser_->FailureStatus(ec), "Bad Request", true);
      if (parser_->is_header_done()) return OnHead();
    }
    ReadMore([this] { ReadHead(); });
  }

  void OnHead() {
    keepAlive_ = parser_->keep_alive();
    http10_ = parser_->Version() == 10;
    head_ = parser_->Method() == "HEAD";
    if (parser_->is_done()) return Dispatch();
    const bool upload = IsUpload(*req_);
    const uint64_t limit = upload ? opt_.MaxUploadBytes : opt_.MaxRequestBytes;
    const auto length = parser_->content_length();
    if (length && *length > limit) {
      if (*length > kDrainBytes) return Refuse(413, "Payload Too Large", true);
      drain_ = true;  // read and dropped, then 413 on a usable connection
    }
    parser_->body_limit(drain_ ? kDrainBytes : limit);
    parser_->eager(true);
    if (drain_) {
      parser_->SetBodySink([this](std::string_view b) {
        bodyBytes_ += b.size();
        return b.size();
      });
    } else if (upload && (!length || *length > opt_.MaxBufferedBodyBytes)) {
      spool_ = detail_server::SpoolFile::Open(opt_.SpoolDirectory, srv_.spoolBudget,
                                              opt_.MaxSpoolBytes, length.value_or(0));
      if (!spool_) return Refuse(503, "Service Unavailable", true);
      spooled_ = true;
      parser_->SetBodySink([this](std::string_view b) -> size_t {
        if (!spool_->Append(b)) {
          spoolFailed_ = true;
          return 0;  // the parser stops here; ReadBody() refuses the body
        }
        bodyBytes_ += b.size();
        return b.size();
      });
    } else {
      if (length)
        req_->Content.reserve(static_cast<size_t>(std::min<uint64_t>(*length, kBodyReserve)));
      parser_->SetBodySink([this](std::string_view b) {
        req_->Content.append(b.data(), b.size());
        bodyBytes_ += b.size();
        return b.size();
      });
    }
    phase_ = Phase::Body;
    StartBodyClock();
    ArmBody();
    auto go = [this] { ReadBody(); };
    if (parser_->ExpectsContinue() && !drain_) {
      auto text = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      asio::async_write(Sock(), asio::buffer(*text),
                        [self = shared_from_this(), text, go](error_code ec, size_t) {
                          self->Enter([&] {
                            if (self->phase_ == Phase::Closed) return;
                            if (ec) return self->Close();
                            go();
                          });
                        });
      return;
    }
    go();
  }

  // ------------------------------------------------------------ body
  bool PutBody(error_code& ec) {
    const size_t n = parser_->put(buffer_.data(), ec);
    buffer_.consume(n);
    if (ec == bhttp::error::need_more) ec = {};
    return n > 0;
  }

  void ReadBody() {
    if (buffer_.size() > 0) {
      error_code ec;
      PutBody(ec);
      if (spoolFailed_) return Refuse(503, "Service Unavailable", true);
      if (ec)
        return Refuse(parser_->FailureStatus(ec),
                      ec == bhttp::error::body_limit ? "Payload Too Large" : "Bad Request", true);
      if (parser_->is_done()) {
        Disarm();
        if (drain_) {
          EndBody();
          return Refuse(413, "Payload Too Large", !keepAlive_);
        }
        return BodyArrived();
      }
    }
    lastRead_ = Clock::now();
    ArmBody();
    ReadMoreBody([this] { ReadBody(); });
  }

  // The whole body is in: a spooled one becomes the request's body source.
  void BodyArrived() {
    if (spool_) {
      spooledSize_ = spool_->Size();
      const auto declared = parser_->content_length();
      req_->SetBodySource(std::make_unique<detail_server::SpoolBodySource>(
          std::move(spool_), declared ? std::optional<uint64_t>(*declared) : std::nullopt));
    }
    EndBody();
    Dispatch();
  }

  // The body's clock: it starts once the head is in.
  void StartBodyClock() {
    const auto now = Clock::now();
    bodyEnd_ = now + std::chrono::seconds(std::max(1, opt_.BodyTimeoutSeconds));
    slowAt_ = now + kSlowBodyAfter;
    windowStart_ = now;
    windowBytes_ = bodyBytes_;
    lastRead_ = now;
  }
  // The connection's deadline while a body arrives: the next moment its pace
  // is to be looked at (see BodyKeepsPace()).
  void ArmBody() {
    auto next =
        std::min({bodyEnd_, lastRead_ + std::chrono::seconds(std::max(1, opt_.ReadTimeoutSeconds)),
                  windowStart_ + std::chrono::seconds(std::max(1, opt_.BodyRateWindowSeconds))});
    if (!slowCounted_) next = std::min(next, slowAt_);
    ArmAt(next);
  }
  // At the body's deadline (under the lock): false when the body is late,
  // too slow, stalled, or one slow body too many for its client address;
  // otherwise the next deadline is set.
  bool BodyKeepsPace() {
    const auto now = Clock::now();
    if (now >= bodyEnd_) return false;
    if (now >= lastRead_ + std::chrono::seconds(std::max(1, opt_.ReadTimeoutSeconds))) return false;
    const auto window = std::chrono::seconds(std::max(1, opt_.BodyRateWindowSeconds));
    if (now >= windowStart_ + window) {
      const auto seconds =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - windowStart_);
      if ((bodyBytes_ - windowBytes_) * 1000 <
          opt_.MinBodyBytesPerSecond * static_cast<uint64_t>(seconds.count()))
        return false;
      windowStart_ = now;
      windowBytes_ = bodyBytes_;
    }
    if (!slowCounted_ && now >= slowAt_) {
      if (!srv_.CountSlowBody(address_)) return false;
      slowCounted_ = true;
    }
    ArmBody();
    return true;
  }

  // ------------------------------------------------------------ handling
  void Dispatch() {
    Disarm();
    phase_ = Phase::Handling;
    if (tOnWorker) {
      handleHere_ = true;  // the worker that read it goes on with it
      return;
    }
    asio::post(srv_.workIoc, [self = shared_from_this()] { self->Handle(); });
  }

  // On a worker. The reply is sent from here too (see Send()); a connection
  // that stays open is then watched by the workers (see MoveToWorkers()).
  void Handle() {
    while (HandleOne()) {
    }
  }

  // Handles req_ and sends the reply; true when the next request of the
  // connection is ready for this thread.
  bool HandleOne() {
    THTTPRequest& r = *req_;
    r.ServerPort = srv_.port.load();
    r.RemoteAddr = address_;
    r.ScriptName = opt_.ScriptName;
    THTTPReply replyObject;
    THTTPReply* reply = &replyObject;
    bool closeAfter = false;
    std::string why;
    if (!r.Parse(opt_.MaxFields, &why)) {
      ++srv_.refused;
      SetPlain(*reply, 400, why.empty() ? std::string("Bad Request") : why);
    } else {
      try {
        srv_.handler(r, *reply);
      } catch (const EHTTPBodyError& e) {
        ++srv_.refused;
        SetPlain(*reply, e.Code(), e.what());
        closeAfter = true;
      } catch (const std::exception& e) {
        ++srv_.errors;
        std::fprintf(stderr, "zq server: %s %s: %s\n", r.Method.c_str(), r.PathInfo().c_str(),
                     e.what());
        SetPlain(*reply, 500, "Internal Server Error");
      } catch (...) {
        ++srv_.errors;
        SetPlain(*reply, 500, "Internal Server Error");
      }
      ++srv_.served;
    }
    std::shared_ptr<StreamState> stream;
    if (reply->HasStream()) {
      stream = std::make_shared<StreamState>();
      stream->length = reply->StreamLength();
      stream->source = reply->TakeStream();
      if (head_) stream->source.reset();
    }
    std::unique_lock<std::mutex> lock(m_);
    writingOnWorker_ = true;
    goOnHere_ = false;
    WriteReply(*reply, std::move(stream), closeAfter);
    writingOnWorker_ = false;
    if (!goOnHere_) return false;
    // Written() left the reading to this thread: the connection is idle,
    // between requests.
    MoveToWorkers();
    if (phase_ == Phase::Closed) return false;
    KeepSmallBuffer();
    handleHere_ = false;
    ReadHead();  // a whole request already here (pipelined) is handled by this thread
    const bool again = handleHere_;
    handleHere_ = false;
    return again;
  }

  static void SetPlain(THTTPReply& reply, int code, const std::string& text) {
    reply.ResetReplyType();
    reply.Cookies().clear();
    reply.SetCode(code);
    reply.SetContentType("text/plain; charset=utf-8");
    reply.WriteString(text + "\n");
  }

  struct StreamState {
    std::unique_ptr<THTTPReplyStream> source;
    std::optional<uint64_t> length;
    uint64_t sent = 0;
    bool chunked = false;
    bool untilClose = false;  // HTTP/1.0 without a length: the end is the close
    std::vector<char> buf;
    size_t n = 0;
    std::string prefix;  // head, chunk size line
  };

  // ------------------------------------------------------------ writing
  void WriteReply(THTTPReply& reply, std::shared_ptr<StreamState> stream, bool closeAfter) {
    if (phase_ == Phase::Closed) return;
    // A handler that stopped reading a spooled body refused it (an upload over
    // its own cap, say): the client is let go with this reply, as it would be
    // if the body were still arriving.
    if (spooled_ && req_->BodySource().BytesRead() < spooledSize_) closeAfter = true;
    phase_ = Phase::Writing;
    if (closeAfter || closeAfter_ || srv_.stopping || !keepAlive_ ||
        ++count_ >= opt_.KeepAliveMaxCount)
      closing_ = true;
    const int code = reply.Code();
    const bool noBody = code == 204 || code == 304 || (code >= 100 && code < 200);
    std::string head;
    head.reserve(512);
    head += "HTTP/1.1 ";
    head += std::to_string(code);
    head += ' ';
    head += reply.CodeText();
    head += "\r\n";
    bool nosniff = false;
    reply.ForEachHeader([&head, &nosniff](std::string_view name, std::string_view value) {
      if (SameTextAscii(name, "Content-Length") || SameTextAscii(name, "Transfer-Encoding") ||
          SameTextAscii(name, "Connection"))
        return;
      if (SameTextAscii(name, "X-Content-Type-Options")) nosniff = true;
      head += name;
      head += ": ";
      head += value;
      head += "\r\n";
    });
    if (!nosniff) head += "X-Content-Type-Options: nosniff\r\n";
    const bool streaming = stream && stream->source != nullptr;
    if (!noBody) {
      if (streaming || (head_ && stream && stream->length)) {
        if (stream->length) {
          head += "Content-Length: ";
          head += std::to_string(*stream->length);
          head += "\r\n";
        } else if (http10_) {
          stream->untilClose = true;
          closing_ = true;
        } else {
          stream->chunked = true;
          head += "Transfer-Encoding: chunked\r\n";
        }
      } else {
        head += "Content-Length: ";
        head += std::to_string(reply.Body().size());
        head += "\r\n";
      }
    }
    if (closing_)
      head += "Connection: close\r\n";
    else if (http10_)
      head += "Connection: keep-alive\r\n";
    head += "\r\n";
    Arm(opt_.WriteTimeoutSeconds);
    if (streaming && !noBody) {
      MoveToIO();  // the I/O side sends it as the client takes it
      if (phase_ == Phase::Closed) return;
      stream->prefix = std::move(head);
      stream->buf.resize(kChunk);
      return NextChunk(stream);
    }
    Send(std::move(head), head_ || noBody ? std::string() : std::move(reply.Body()));
  }

  // Sends a whole reply, then goes on as Written() says. The bytes go straight
  // from the calling thread while the socket takes them (a reply is nearly
  // always small next to the socket's send buffer), which spares the reply a
  // trip through the I/O thread; what the socket does not take at once goes by
  // an asynchronous write.
  void Send(std::string head, std::string body) {
    if (phase_ == Phase::Closed) return;
    error_code ec;
    const size_t sent = SendNow({asio::buffer(head), asio::buffer(body)}, ec);
    if (ec || sent == head.size() + body.size()) return Written(ec);
    auto rest =
        std::make_shared<std::pair<std::string, std::string>>(std::move(head), std::move(body));
    asio::async_write(Sock(), After({asio::buffer(rest->first), asio::buffer(rest->second)}, sent),
                      [self = shared_from_this(), rest](error_code ec, size_t) {
                        self->Enter([&] { self->Written(ec); });
                      });
  }

  // One non-blocking gather send of up to three parts from the calling
  // thread: the bytes the socket took (ec set when it failed).
  size_t SendNow(std::initializer_list<asio::const_buffer> parts, error_code& ec) {
    iovec iov[3];
    size_t count = 0;
    for (const auto& b : parts)
      if (b.size() && count < 3) iov[count++] = {const_cast<void*>(b.data()), b.size()};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = count;
    ssize_t n;
    do {
      n = ::sendmsg(Sock().native_handle(), &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      ec = error_code(errno, boost::system::system_category());
    return 0;
  }

  // What is left of `parts` after the first `sent` bytes.
  static std::vector<asio::const_buffer> After(std::initializer_list<asio::const_buffer> parts,
                                               size_t sent) {
    std::vector<asio::const_buffer> rest;
    for (const auto& b : parts) {
      if (sent >= b.size()) {
        sent -= b.size();
        continue;
      }
      rest.push_back(b + sent);
      sent = 0;
    }
    return rest;
  }

  // Asks a worker for the next chunks of a streamed reply.
  void NextChunk(std::shared_ptr<StreamState> st) {
    asio::post(srv_.workIoc, [self = shared_from_this(), st] { self->PumpChunks(st); });
  }

  // On a worker: reads chunks from the stream and sends each at once while
  // the socket takes it whole; one it does not take goes by an asynchronous
  // write, whose completion asks for the next (the client's pace). At most
  // kChunksPerTurn chunks a turn, so that a fast download lets other work in.
  static constexpr int kChunksPerTurn = 16;
  void PumpChunks(const std::shared_ptr<StreamState>& st) {
    for (int turn = 0; turn < kChunksPerTurn; ++turn) {
      bool failed = false;
      try {
        size_t want = kChunk;
        if (st->length)
          want = static_cast<size_t>(std::min<uint64_t>(want, *st->length - st->sent));
        st->n = want ? st->source->Read(st->buf.data(), want) : 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "zq server: reply stream: %s\n", e.what());
        failed = true;
      }
      bool more = false;
      Enter([&] { more = WriteChunk(st, failed); });
      if (!more) return;
    }
    NextChunk(st);
  }

  // Sends the chunk read (the end of the reply when there is none); true
  // when it went out whole and the next one is wanted now.
  bool WriteChunk(const std::shared_ptr<StreamState>& st, bool failed) {
    if (phase_ == Phase::Closed) return false;
    if (failed || (st->n == 0 && st->length && st->sent < *st->length)) {
      // The client cannot be told once the head has gone: the connection
      // ends, so the short reply cannot pass for a complete one.
      st->source.reset();
      Close();
      return false;
    }
    if (st->n == 0) {
      st->source.reset();
      if (st->chunked) st->prefix += "0\r\n\r\n";
      if (st->prefix.empty()) {
        Written({});
        return false;
      }
      asio::async_write(Sock(), asio::buffer(st->prefix),
                        [self = shared_from_this(), st](error_code ec, size_t) {
                          self->Enter([&] { self->Written(ec); });
                        });
      return false;
    }
    if (st->chunked) {
      char line[24];
      std::snprintf(line, sizeof line, "%zx\r\n", st->n);
      st->prefix += line;
    }
    const asio::const_buffer data = asio::buffer(st->buf.data(), st->n);
    const asio::const_buffer end = asio::buffer("\r\n", st->chunked ? 2 : 0);
    Arm(opt_.WriteTimeoutSeconds);
    // Straight from this thread while the socket takes it.
    error_code ec;
    const size_t sent = SendNow({asio::buffer(st->prefix), data, end}, ec);
    if (ec) {
      Close();
      return false;
    }
    if (sent == st->prefix.size() + data.size() + end.size()) return ChunkSent(st);
    const auto rest = After({asio::buffer(st->prefix), data, end}, sent);
    asio::async_write(Sock(), rest, [self = shared_from_this(), st](error_code ec, size_t) {
      self->Enter([&] {
        if (self->phase_ == Phase::Closed) return;
        if (ec) return self->Close();
        if (self->ChunkSent(st)) self->NextChunk(st);
      });
    });
    return false;
  }

  // A chunk is out: true when the stream has more to give.
  bool ChunkSent(const std::shared_ptr<StreamState>& st) {
    st->sent += st->n;
    st->prefix.clear();
    if (st->length && st->sent >= *st->length) {
      st->source.reset();
      Written({});
      return false;
    }
    return true;
  }

  void Written(error_code ec) {
    if (phase_ == Phase::Closed) return;
    // A stop that came while the reply was going out ends the connection now,
    // not when it has been idle for the keep-alive time.
    if (ec || closing_ || closeAfter_ || srv_.stopping) return Linger();
    phase_ = Phase::Idle;
    NewRequest();
    Arm(opt_.KeepAliveTimeoutSeconds);
    if (writingOnWorker_) {
      goOnHere_ = true;  // see HandleOne()
      return;
    }
    KeepSmallBuffer();
    ReadHead();
  }

  // Between requests: a buffer grown by a large request goes; the small one
  // every read starts with stays, so that a busy connection does not free
  // and allocate it again for every request.
  void KeepSmallBuffer() {
    if (buffer_.size() == 0 && buffer_.capacity() > kHeadRead) buffer_.shrink_to_fit();
  }

  // Ends a connection whose last reply has gone: no more sending, what the
  // client still sends is read and dropped for a moment (closing a socket
  // with unread bytes would reset it and could destroy the reply in flight).
  void Linger() {
    Disarm();
    error_code ec;
    Sock().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return Close();
    phase_ = Phase::Writing;
    Arm(2);
    lingerBytes_ = 0;
    LingerRead();
  }
  void LingerRead() {
    buffer_.clear();
    Sock().async_read_some(buffer_.prepare(kChunk),
                           [self = shared_from_this()](error_code ec, size_t n) {
                             std::lock_guard<std::mutex> lock(self->m_);
                             if (self->phase_ == Phase::Closed) return;
                             self->lingerBytes_ += n;
                             if (ec || self->lingerBytes_ > kDrainBytes) return self->Close();
                             self->LingerRead();
                           });
  }

  // Answers on the I/O side without the handler.
  void Refuse(int code, const char* text, bool close) {
    ++srv_.refused;
    Disarm();
    phase_ = Phase::Writing;
    closing_ = close || closeAfter_ || !keepAlive_;
    Arm(opt_.WriteTimeoutSeconds);
    Send(PlainReply(code, text, closing_), std::string());
  }

  Impl& srv_;
  const TServerOptions& opt_;
  std::mutex m_;           // held by every entry, see Start()
  tcp::socket socket_;     // on the I/O side, in the connection's strand
  tcp::socket onWorkers_;  // on the workers' context, see MoveToWorkers()
  bool workersWatch_ = false;
  asio::steady_timer timer_;
  std::string address_;
  boost::beast::flat_buffer buffer_{64 * 1024 * 1024};
  std::unique_ptr<THTTPRequest> req_;
  std::optional<TRequestParser> parser_;
  // The body under way: its spool file, the bytes in, its clock.
  std::unique_ptr<detail_server::SpoolFile> spool_;
  uint64_t spooledSize_ = 0;
  uint64_t bodyBytes_ = 0, windowBytes_ = 0;
  Clock::time_point bodyEnd_, slowAt_, windowStart_, lastRead_;
  bool spoolFailed_ = false, slowCounted_ = false;
  Phase phase_ = Phase::Idle;
  uint64_t timerGen_ = 0;                                  // the timer wait that counts
  Clock::time_point deadline_ = Clock::time_point::max();  // max: none
  Clock::time_point timerAt_;                              // what the timer waits for
  bool timerWaiting_ = false;
  uint64_t lingerBytes_ = 0;
  int count_ = 0;
  bool keepAlive_ = true, http10_ = false, head_ = false;
  bool spooled_ = false, drain_ = false;
  bool closeAfter_ = false, closing_ = false;
  // The worker that ran the handler is sending its reply (Written() leaves
  // the next read to it, see HandleOne()); a worker read a whole request
  // (Dispatch() leaves the handling to it, see Enter()).
  bool writingOnWorker_ = false;
  bool goOnHere_ = false, handleHere_ = false;
};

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

void TZQHTTPServer::Stop() {
  Impl& d = *impl_;
  {
    std::lock_guard<std::mutex> lock(d.m);
    if (d.stopped) return;
    d.stopped = true;
    if (d.ioThreads.empty()) {  // never started, or Start() failed
      d.cv.notify_all();
      return;
    }
  }
  d.stopping = true;
  // No new connections: the acceptor is closed on its strand, and waited for.
  {
    std::promise<void> closed;
    asio::post(*d.acceptStrand, [&d, &closed] {
      error_code ec;
      d.acceptor->close(ec);
      d.acceptRetry->cancel();
      closed.set_value();
    });
    closed.get_future().wait();
  }
  auto each = [&d](auto f) {
    std::vector<std::shared_ptr<ServerConnection>> all;
    {
      std::lock_guard<std::mutex> lock(d.m);
      for (auto& [p, w] : d.conns)
        if (auto c = w.lock()) all.push_back(std::move(c));
    }
    for (auto& c : all) asio::post(c->Executor(), [c, f] { f(*c); });
  };
  each([](ServerConnection& c) { c.OnStop(); });
  {
    std::unique_lock<std::mutex> lock(d.m);
    d.cv.wait_for(lock, std::chrono::seconds(std::max(1, d.opt.StopTimeoutSeconds)),
                  [&d] { return d.conns.empty(); });
  }
  each([](ServerConnection& c) { c.ForceClose(); });
  {
    std::unique_lock<std::mutex> lock(d.m);
    d.cv.wait_for(lock, std::chrono::seconds(5), [&d] { return d.conns.empty(); });
  }
  d.work.reset();
  d.workGuard.reset();
  for (auto& t : d.workers) t.join();
  d.ioc.stop();
  for (auto& t : d.ioThreads) t.join();
  d.running = false;
  std::lock_guard<std::mutex> lock(d.m);
  d.cv.notify_all();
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
