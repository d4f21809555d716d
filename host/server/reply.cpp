// A connection's reply: the head written from the handler's reply, the body
// sent whole from the worker that made it, or a streamed reply sent chunk by
// chunk at the client's pace; then the next request, or the close.
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>

#include "host/server/compress.h"
#include "host/server/connection.h"

namespace zq::detail_server {

// The handler's reply type and cookies are dropped first, so a plain status text never carries
// cookies or a reply type the handler had set before it failed; the text gets a trailing newline.
void ServerConnection::SetPlain(THTTPReply& reply, int code, const std::string& text) {
  reply.ResetReplyType();
  reply.Cookies().clear();
  reply.SetCode(code);
  reply.SetContentType("text/plain; charset=utf-8");
  reply.WriteString(text + "\n");
}

// Builds the whole head here and picks how the body is framed: a Content-Length from the stream's
// length, an end at connection close for HTTP/1.0, or chunked for HTTP/1.1. It then hands off to
// sendfile for files, to the chunk pump for other streams, or to one Send.
void ServerConnection::WriteReply(THTTPReply& reply, std::shared_ptr<StreamState> stream,
                                  bool closeAfter) {
  if (phase_ == Phase::Closed) return;
  // A handler that stopped reading a spooled body refused it (an upload over
  // its own cap, say): the client is let go with this reply, as it would be
  // if the body were still arriving.
  if (spooled_ && req_->BodySource().BytesRead() < spooledSize_) closeAfter = true;
  phase_ = Phase::Writing;
  // The operands short-circuit, so count_ grows only on replies that could keep the connection;
  // with KeepAliveMaxCount 100, the hundredth such reply closes it.
  if (closeAfter || closeAfter_ || srv_.stopping || !keepAlive_ ||
      ++count_ >= opt_.KeepAliveMaxCount)
    closing_ = true;
  const int code = reply.Code();
  // Codes 1xx, 204 and 304 never carry a body, so they get neither a length nor any body bytes.
  const bool noBody = code == 204 || code == 304 || (code >= 100 && code < 200);
  // A streamed reply is never compressed, and a CompressMinBytes of 0 turns compression off.
  if (!noBody && !(stream && stream->source) && opt_.CompressMinBytes) {
    const std::string* accept = req_->Headers().Find("Accept-Encoding");
    CompressReply(reply, accept ? std::string_view(*accept) : std::string_view(),
                  opt_.CompressMinBytes);
  }
  std::string head;
  head.reserve(512);
  head += "HTTP/1.1 ";
  head += std::to_string(code);
  head += ' ';
  head += reply.CodeText();
  head += "\r\n";
  bool nosniff = false;
  // Framing headers set by the handler are dropped because the framing is decided below. A
  // handler's own X-Content-Type-Options is kept; otherwise nosniff is added after the loop.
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
    // A HEAD reply whose stream has a known length still reports that length, though no body
    // follows.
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
  // HTTP/1.0 closes by default, so keeping its connection needs an explicit keep-alive.
  if (closing_)
    head += "Connection: close\r\n";
  else if (http10_)
    head += "Connection: keep-alive\r\n";
  head += "\r\n";
  Arm(opt_.WriteTimeoutSeconds);
  // A file stream of known length skips the chunk pump; its head travels as the prefix of the
  // sendfile path.
  if (streaming && !noBody && stream->length &&
      dynamic_cast<TFileReplyStream*>(stream->source.get())) {
    stream->prefix = std::move(head);
    return SendFileBody(stream);
  }
  if (streaming && !noBody) {
    MoveToIO();  // the I/O side sends it as the client takes it
    // MoveToIO can close the connection, so the phase is checked again before the stream is
    // touched.
    if (phase_ == Phase::Closed) return;
    stream->prefix = std::move(head);
    stream->buf.resize(kChunk);
    return NextChunk(stream);
  }
  // The body is left out for HEAD requests and no-body codes, though its length was already
  // written.
  Send(std::move(head), head_ || noBody ? std::string() : std::move(reply.Body()));
}

// Sends at once without waiting. If only part goes out, the two strings move into a shared pair
// that the completion handler holds, and async_write resumes at byte `sent`.
void ServerConnection::Send(std::string head, std::string body) {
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

// Sends at most three non-empty buffers in one sendmsg. MSG_NOSIGNAL turns a vanished client into
// an error rather than SIGPIPE, and EINTR is retried. A full socket returns 0 with no error, which
// callers treat as "wait".
size_t ServerConnection::SendNow(std::initializer_list<asio::const_buffer> parts, error_code& ec) {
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

// Each step of the pump is posted to the workers' context rather than looped, so other work there
// gets a turn.
void ServerConnection::NextChunk(std::shared_ptr<StreamState> st) {
  asio::post(srv_.workIoc, [self = shared_from_this(), st] { self->PumpChunks(st); });
}

void ServerConnection::PumpChunks(const std::shared_ptr<StreamState>& st) {
  // After kChunksPerTurn chunks the pump re-posts itself. A read never asks past the declared
  // length: with a length of 100 and 90 sent, at most 10 bytes are asked for.
  for (int turn = 0; turn < kChunksPerTurn; ++turn) {
    bool failed = false;
    try {
      size_t want = kChunk;
      if (st->length) want = static_cast<size_t>(std::min<uint64_t>(want, *st->length - st->sent));
      st->n = want ? st->source->Read(st->buf.data(), want) : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "zq server: reply stream: %s\n", e.what());
      failed = true;
    }
    bool more = false;
    // The read runs outside the connection's lock; only writing the chunk runs inside Enter.
    Enter([&] { more = WriteChunk(st, failed); });
    if (!more) return;
  }
  NextChunk(st);
}

// Returns true only when the chunk went out whole at once and more may follow. Every other path
// either finishes the reply or leaves the next step to an async completion.
bool ServerConnection::WriteChunk(const std::shared_ptr<StreamState>& st, bool failed) {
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
    // In chunked mode the zero-size last chunk goes out. Any head still held in the prefix goes
    // with it, as for an empty stream.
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
    // The chunk size is written in hex: a 4096-byte chunk gets the line "1000\r\n".
    std::snprintf(line, sizeof line, "%zx\r\n", st->n);
    st->prefix += line;
  }
  const asio::const_buffer data = asio::buffer(st->buf.data(), st->n);
  // The CRLF after the chunk data is given zero length when the stream is not chunked.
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
  // After a partial send, the pump resumes only from this completion, through ChunkSent and then
  // NextChunk.
  asio::async_write(Sock(), rest, [self = shared_from_this(), st](error_code ec, size_t) {
    self->Enter([&] {
      if (self->phase_ == Phase::Closed) return;
      if (ec) return self->Close();
      if (self->ChunkSent(st)) self->NextChunk(st);
    });
  });
  return false;
}

bool ServerConnection::ChunkSent(const std::shared_ptr<StreamState>& st) {
  st->sent += st->n;
  st->prefix.clear();
  // Only a stream with a known length ends here. Without one, the end comes when Read returns 0.
  if (st->length && st->sent >= *st->length) {
    st->source.reset();
    Written({});
    return false;
  }
  return true;
}

void ServerConnection::Written(error_code ec) {
  if (phase_ == Phase::Closed) return;
  // A stop that came while the reply was going out ends the connection now,
  // not when it has been idle for the keep-alive time.
  if (ec || closing_ || closeAfter_ || srv_.stopping) return Linger();
  phase_ = Phase::Idle;
  NewRequest();
  Arm(opt_.KeepAliveTimeoutSeconds);
  // While a worker is writing, reading the next request is left to HandleOne through goOnHere_.
  if (writingOnWorker_) {
    goOnHere_ = true;  // see HandleOne()
    return;
  }
  KeepSmallBuffer();
  ReadHead();
}

void ServerConnection::KeepSmallBuffer() {
  // After a large request, an emptied buffer that grew past kHeadRead is given back, so idle
  // kept-alive connections hold little memory.
  if (buffer_.size() == 0 && buffer_.capacity() > kHeadRead) buffer_.shrink_to_fit();
}

void ServerConnection::Linger() {
  Disarm();
  error_code ec;
  // Only the sending side is shut down: the client sees the reply end, while bytes it still sends
  // are read and discarded below for up to 2 seconds.
  Sock().shutdown(tcp::socket::shutdown_send, ec);
  if (ec) return Close();
  phase_ = Phase::Writing;
  Arm(2);
  lingerBytes_ = 0;
  LingerRead();
}

void ServerConnection::LingerRead() {
  buffer_.clear();
  // Each read empties the buffer first. The drain ends on any error, including the client's EOF,
  // or once more than kDrainBytes have arrived.
  Sock().async_read_some(buffer_.prepare(kChunk),
                         [self = shared_from_this()](error_code ec, size_t n) {
                           // Takes the connection lock directly rather than going through Enter.
                           std::lock_guard<std::mutex> lock(self->m_);
                           if (self->phase_ == Phase::Closed) return;
                           self->lingerBytes_ += n;
                           if (ec || self->lingerBytes_ > kDrainBytes) return self->Close();
                           self->LingerRead();
                         });
}

void ServerConnection::Refuse(int code, const char* text, bool close) {
  ++srv_.refused;
  Disarm();
  phase_ = Phase::Writing;
  // The connection closes when the caller asks, when a close was already due, or when keep-alive
  // is off. The Connection header in PlainReply follows the same flag.
  closing_ = close || closeAfter_ || !keepAlive_;
  Arm(opt_.WriteTimeoutSeconds);
  Send(PlainReply(code, text, closing_), std::string());
}

}  // namespace zq::detail_server
