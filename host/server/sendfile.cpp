// A file reply straight from the file to the socket: the head by a
// non-blocking send, the body by sendfile(2) on the non-blocking socket; no
// byte of the file passes through the process. Partial sends go on where
// they stopped; a full socket is waited for on the I/O side, under the
// write time-out, which a client that stops reading runs into.
#include <signal.h>
#include <sys/sendfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/server/connection.h"

namespace zq::detail_server {

namespace {

// sendfile(2) has no MSG_NOSIGNAL: a client gone before the file was sent
// would raise SIGPIPE, whose default ends the process. The server's own
// threads (the only ones that get here) block it once each; the send then
// just fails with EPIPE, and a signal left pending on a thread that blocks
// it for good does nothing.
void BlockSigpipeOnThisThread() {
  static thread_local bool blocked = false;
  if (blocked) return;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  blocked = true;
}

}  // namespace

void ServerConnection::SendFileBody(const std::shared_ptr<StreamState>& st) {
  if (phase_ == Phase::Closed) return;
  auto* file = static_cast<TFileReplyStream*>(st->source.get());
  uint64_t budget = kFileBytesPerTurn;
  error_code ec;
  BlockSigpipeOnThisThread();
  // The socket is non-blocking once it has been read asynchronously; made
  // sure of here, since sendfile() has no per-call flag for it.
  Sock().native_non_blocking(true, ec);
  if (ec) return Close();
  while (!st->prefix.empty()) {
    const size_t n = SendNow({asio::buffer(st->prefix)}, ec);
    if (ec) return Close();
    if (n == 0) return WaitToSendFile(st);
    st->prefix.erase(0, n);
  }
  const int out = Sock().native_handle();
  while (file->Left() > 0) {
    if (budget == 0) return WaitToSendFile(st);
    off_t at = static_cast<off_t>(file->Position());
    const size_t want = static_cast<size_t>(std::min<uint64_t>(file->Left(), budget));
    const ssize_t n = ::sendfile(out, file->Descriptor(), &at, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WaitToSendFile(st);
    if (n <= 0) {
      // A file that became shorter, or a socket the client closed: the
      // head has gone, so the connection ends and the short reply cannot
      // pass for a complete one.
      if (n == 0)
        std::fprintf(stderr, "zq server: reply stream: the file became shorter while it was sent\n");
      st->source.reset();
      return Close();
    }
    file->Advance(static_cast<uint64_t>(n));
    budget -= static_cast<uint64_t>(n);
    Arm(opt_.WriteTimeoutSeconds);
  }
  st->source.reset();
  Written({});
}

void ServerConnection::WaitToSendFile(const std::shared_ptr<StreamState>& st) {
  MoveToIO();  // nothing is pending on the socket between sends
  if (phase_ == Phase::Closed) return;
  Sock().async_wait(tcp::socket::wait_write, [self = shared_from_this(), st](error_code ec) {
    self->Enter([&] {
      if (self->phase_ == Phase::Closed) return;
      if (ec) return self->Close();
      self->SendFileBody(st);
    });
  });
}

}  // namespace zq::detail_server
