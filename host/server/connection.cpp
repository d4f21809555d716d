// A connection of the embedded HTTP server on Boost.Asio, with Beast's parser (Debian's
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
#include "host/server/connection.h"

#include <cstdio>

namespace zq::detail_server {

thread_local bool tOnWorker = false;

void ServerConnection::Start() {
  std::lock_guard<std::mutex> lock(m_);
  error_code ec;
  socket_.set_option(tcp::no_delay(true), ec);
  NewRequest();
  Arm(opt_.HeaderTimeoutSeconds);  // the first request must come soon
  phase_ = Phase::Head;
  ReadHead();
}

void ServerConnection::OnStop() {
  std::lock_guard<std::mutex> lock(m_);
  closeAfter_ = true;
  if (phase_ == Phase::Idle || phase_ == Phase::Head || phase_ == Phase::Body) Close();
}

void ServerConnection::ForceClose() {
  std::lock_guard<std::mutex> lock(m_);
  Close();
}

void ServerConnection::NewRequest() {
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

void ServerConnection::EndBody() {
  spool_.reset();
  spoolFailed_ = false;
  bodyBytes_ = 0;
  if (slowCounted_) {
    slowCounted_ = false;
    srv_.ForgetSlowBody(address_);
  }
}

void ServerConnection::ArmAt(Clock::time_point at) {
  deadline_ = at;
  if (!timerWaiting_ || deadline_ < timerAt_) WaitForDeadline();
}

void ServerConnection::WaitForDeadline() {
  const uint64_t gen = ++timerGen_;
  timerWaiting_ = true;
  timerAt_ = deadline_;
  timer_.expires_at(timerAt_);
  timer_.async_wait([self = shared_from_this(), gen](error_code) {
    std::lock_guard<std::mutex> lock(self->m_);
    if (gen != self->timerGen_) return;  // replaced by a later wait
    self->timerWaiting_ = false;
    if (self->phase_ == Phase::Closed || self->deadline_ == Clock::time_point::max()) return;
    if (Clock::now() >= self->deadline_ && !(self->phase_ == Phase::Body && self->BodyKeepsPace()))
      return self->Close();
    self->WaitForDeadline();
  });
}

void ServerConnection::Close() {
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

void ServerConnection::MoveToWorkers() {
  if (!workersWatch_) workersWatch_ = MoveSocket(socket_, onWorkers_);
}

void ServerConnection::MoveToIO() {
  if (workersWatch_) workersWatch_ = !MoveSocket(onWorkers_, socket_);
}

bool ServerConnection::MoveSocket(tcp::socket& from, tcp::socket& to) {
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

void ServerConnection::ReadHead() {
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

void ServerConnection::OnHead() {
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

bool ServerConnection::PutBody(error_code& ec) {
  const size_t n = parser_->put(buffer_.data(), ec);
  buffer_.consume(n);
  if (ec == bhttp::error::need_more) ec = {};
  return n > 0;
}

void ServerConnection::ReadBody() {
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

void ServerConnection::BodyArrived() {
  if (spool_) {
    spooledSize_ = spool_->Size();
    const auto declared = parser_->content_length();
    req_->SetBodySource(std::make_unique<detail_server::SpoolBodySource>(
        std::move(spool_), declared ? std::optional<uint64_t>(*declared) : std::nullopt));
  }
  EndBody();
  Dispatch();
}

void ServerConnection::StartBodyClock() {
  const auto now = Clock::now();
  bodyEnd_ = now + std::chrono::seconds(std::max(1, opt_.BodyTimeoutSeconds));
  slowAt_ = now + kSlowBodyAfter;
  windowStart_ = now;
  windowBytes_ = bodyBytes_;
  lastRead_ = now;
}

void ServerConnection::ArmBody() {
  auto next =
      std::min({bodyEnd_, lastRead_ + std::chrono::seconds(std::max(1, opt_.ReadTimeoutSeconds)),
                windowStart_ + std::chrono::seconds(std::max(1, opt_.BodyRateWindowSeconds))});
  if (!slowCounted_) next = std::min(next, slowAt_);
  ArmAt(next);
}

bool ServerConnection::BodyKeepsPace() {
  const auto now = Clock::now();
  if (now >= bodyEnd_) return false;
  if (now >= lastRead_ + std::chrono::seconds(std::max(1, opt_.ReadTimeoutSeconds))) return false;
  const auto window = std::chrono::seconds(std::max(1, opt_.BodyRateWindowSeconds));
  if (now >= windowStart_ + window) {
    const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(now - windowStart_);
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

void ServerConnection::Dispatch() {
  Disarm();
  phase_ = Phase::Handling;
  if (tOnWorker) {
    handleHere_ = true;  // the worker that read it goes on with it
    return;
  }
  asio::post(srv_.workIoc, [self = shared_from_this()] { self->Handle(); });
}

void ServerConnection::Handle() {
  while (HandleOne()) {
  }
}

bool ServerConnection::HandleOne() {
  THTTPRequest& r = *req_;
  r.ServerPort = srv_.port.load();
  ApplyForwarded(r, address_, srv_.proxies);
  r.ScriptName = opt_.ScriptName;
  THTTPReply replyObject;
  THTTPReply* reply = &replyObject;
  bool closeAfter = false;
  std::string why;
  if (!r.Parse(opt_.MaxFields, &why)) {
    ++srv_.refused;
    SetPlain(*reply, 400, why.empty() ? std::string("Bad Request") : why);
  } else if (!opt_.HealthPath.empty() &&
             (r.PathInfo() == opt_.HealthPath || r.PathInfo() == opt_.HealthPath + "/live")) {
    ++srv_.served;
    const bool live = r.PathInfo().size() > opt_.HealthPath.size();
    const bool ready = srv_.running && !srv_.stopping;
    SetPlain(*reply, live || ready ? 200 : 503, live ? "alive" : ready ? "ready" : "draining");
    reply->SetHeader("Cache-Control", "no-store");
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

}  // namespace zq::detail_server
