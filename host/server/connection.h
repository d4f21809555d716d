// One HTTP connection of the embedded server (see server.cpp for the threads
// and the phases a connection goes through): reading the head and the body
// (connection.cpp), handing the request to the handler, and sending the
// reply, whole or streamed (reply.cpp). Private to host/server.
#pragma once

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/beast/core/flat_buffer.hpp>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/server/bodyspool.h"
#include "host/server/requestparser.h"
#include "host/server/serverimpl.h"
#include "host/server/shortread.h"

namespace zq::detail_server {

class ServerConnection : public std::enable_shared_from_this<ServerConnection> {
 public:
  using Impl = zq::TZQHTTPServer::Impl;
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
  void Start();

  // On the strand: the server stops. Connections between requests, or whose
  // request has not fully arrived, close now, the others once their reply is
  // out.
  void OnStop();
  void ForceClose();
  auto Executor() { return socket_.get_executor(); }

 private:
  enum class Phase { Idle, Head, Body, Handling, Writing, Closed };

  void NewRequest();

  // The body is in, or will never be: its spool file (unless handed to the
  // request) goes, and it counts as slow no more.
  void EndBody();

  // One deadline per connection, one timer wait behind it: Arm() and Disarm()
  // only move the deadline; the wait, when it ends, closes the connection if
  // the deadline has passed and otherwise waits again for the deadline as it
  // is then. The wait is restarted only for a deadline earlier than the one
  // it waits for, so a request costs no timer operation at all.
  void Arm(int seconds) { ArmAt(Clock::now() + std::chrono::seconds(std::max(1, seconds))); }
  void ArmAt(Clock::time_point at);
  void Disarm() { deadline_ = Clock::time_point::max(); }
  void WaitForDeadline();

  void Close();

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
  void MoveToWorkers();
  void MoveToIO();
  // Hands the descriptor to the other reactor; false (and the connection
  // closed) when it cannot.
  bool MoveSocket(tcp::socket& from, tcp::socket& to);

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
  void ReadHead();

  void OnHead();

  // ------------------------------------------------------------ body
  bool PutBody(error_code& ec);

  void ReadBody();

  // The whole body is in: a spooled one becomes the request's body source.
  void BodyArrived();

  // The body's clock: it starts once the head is in.
  void StartBodyClock();
  // The connection's deadline while a body arrives: the next moment its pace
  // is to be looked at (see BodyKeepsPace()).
  void ArmBody();
  // At the body's deadline (under the lock): false when the body is late,
  // too slow, stalled, or one slow body too many for its client address;
  // otherwise the next deadline is set.
  bool BodyKeepsPace();

  // ------------------------------------------------------------ handling
  void Dispatch();

  // On a worker. The reply is sent from here too (see Send()); a connection
  // that stays open is then watched by the workers (see MoveToWorkers()).
  void Handle();

  // Handles req_ and sends the reply; true when the next request of the
  // connection is ready for this thread.
  bool HandleOne();

  static void SetPlain(THTTPReply& reply, int code, const std::string& text);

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
  void WriteReply(THTTPReply& reply, std::shared_ptr<StreamState> stream, bool closeAfter);

  // Sends a whole reply, then goes on as Written() says. The bytes go straight
  // from the calling thread while the socket takes them (a reply is nearly
  // always small next to the socket's send buffer), which spares the reply a
  // trip through the I/O thread; what the socket does not take at once goes by
  // an asynchronous write.
  void Send(std::string head, std::string body);

  // One non-blocking gather send of up to three parts from the calling
  // thread: the bytes the socket took (ec set when it failed).
  size_t SendNow(std::initializer_list<asio::const_buffer> parts, error_code& ec);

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

  // A file reply (TFileReplyStream: static files, precompressed copies,
  // downloads) goes from the file to the socket by sendfile(2), after the
  // head, from the calling thread while the socket takes it and at most
  // kFileBytesPerTurn at a time; when the socket is full, or the turn is
  // used, the connection moves to the I/O side (MoveToIO) and waits there
  // for room, so that a slow client holds no worker (sendfile.cpp).
  static constexpr uint64_t kFileBytesPerTurn = 4 << 20;
  void SendFileBody(const std::shared_ptr<StreamState>& st);
  void WaitToSendFile(const std::shared_ptr<StreamState>& st);

  // Asks a worker for the next chunks of a streamed reply.
  void NextChunk(std::shared_ptr<StreamState> st);

  // On a worker: reads chunks from the stream and sends each at once while
  // the socket takes it whole; one it does not take goes by an asynchronous
  // write, whose completion asks for the next (the client's pace). At most
  // kChunksPerTurn chunks a turn, so that a fast download lets other work in.
  static constexpr int kChunksPerTurn = 16;
  void PumpChunks(const std::shared_ptr<StreamState>& st);

  // Sends the chunk read (the end of the reply when there is none); true
  // when it went out whole and the next one is wanted now.
  bool WriteChunk(const std::shared_ptr<StreamState>& st, bool failed);

  // A chunk is out: true when the stream has more to give.
  bool ChunkSent(const std::shared_ptr<StreamState>& st);

  void Written(error_code ec);

  // Between requests: a buffer grown by a large request goes; the small one
  // every read starts with stays, so that a busy connection does not free
  // and allocate it again for every request.
  void KeepSmallBuffer();

  // Ends a connection whose last reply has gone: no more sending, what the
  // client still sends is read and dropped for a moment (closing a socket
  // with unread bytes would reset it and could destroy the reply in flight).
  void Linger();
  void LingerRead();

  // Answers on the I/O side without the handler.
  void Refuse(int code, const char* text, bool close);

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

}  // namespace zq::detail_server
