// A raw loopback client for the embedded server's tests: it sends exactly the
// bytes a test gives it, as slowly or as brokenly as the test likes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq::testclient {

// A raw loopback socket with a receive time-out.
class Raw {
 public:
  // `from`: the client's own loopback address (127.0.0.0/8), so that a test
  // can be several clients at once; nullptr: the kernel's choice.
  explicit Raw(int port, int timeoutMs = 5000, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
      sockaddr_in b{};
      b.sin_family = AF_INET;
      ::inet_pton(AF_INET, from, &b.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&b), sizeof b);
    }
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);  // a stuck peer fails the test
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Raw() {
    if (fd_ >= 0) ::close(fd_);
  }
  Raw(const Raw&) = delete;
  bool Ok() const { return ok_; }
  bool Send(std::string_view d) {
    while (!d.empty()) {
      ssize_t n = ::send(fd_, d.data(), d.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      d.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Reads until `marker` has arrived (or the peer closes / times out).
  std::string ReadUntil(std::string_view marker) {
    while (buf_.find(marker) == std::string::npos)
      if (!Fill()) break;
    return buf_;
  }
  // Reads one reply with a Content-Length body; "" when none came.
  std::string ReadReply() {
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!Fill()) return std::string();
    size_t len = 0;
    size_t cl = buf_.find("Content-Length: ");
    if (cl != std::string::npos && cl < end) len = std::stoul(buf_.substr(cl + 16));
    while (buf_.size() < end + 4 + len)
      if (!Fill()) return std::string();
    std::string r = buf_.substr(0, end + 4 + len);
    buf_.erase(0, end + 4 + len);
    return r;
  }
  // True when the peer has closed the connection (EOF or reset) in time.
  bool Closed() {
    char c;
    for (;;) {
      ssize_t n = ::recv(fd_, &c, 1, 0);
      if (n == 0) return true;
      if (n < 0) return errno == ECONNRESET;
    }
  }
  int Fd() const { return fd_; }
  // Breaks the connection off: the peer sees a reset, not an orderly end.
  void Abort() {
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    fd_ = -1;
  }
  std::string& Buffer() { return buf_; }
  bool Fill() {
    char tmp[65536];
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }

 private:
  int fd_;
  bool ok_ = false;
  std::string buf_;
};

inline int Status(const std::string& reply) {
  return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

}  // namespace zq::testclient
