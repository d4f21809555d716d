// A plain HTTP/1.1 GET on loopback for the benchmarks that read a server's
// replies byte by byte: the connected socket with the request sent, or -1.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

// Connects to 127.0.0.1:port and sends "GET target" with "Connection:
// close" and the extra header lines (each ending in "\r\n"); the caller reads
// the reply to the end and closes the socket.
inline int BenchSendGet(int port, const std::string& target, const std::string& extraHeaders) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  const std::string req = "GET " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
                          "\r\n";
  (void)!::write(s, req.data(), req.size());
  return s;
}
