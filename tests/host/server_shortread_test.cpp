// The read hint of host/server/shortread.h: a receive that fills less than
// its buffer tells the reactor the socket is drained, one that fills it does
// not, and the Boost the project is built with has the hint at all.
#include "host/server/shortread.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <boost/asio/socket_base.hpp>
#include <string>

#include <boost/asio/detail/reactive_socket_recv_op.hpp>  // after socket_base.hpp

namespace zq::detail_server {
namespace {

// A Boost release other than the one the specialisation was written for
// silently falls back to the generic receive (one wasted system call per
// read). This fails then, so that the specialisation is ported or removed on
// purpose.
TEST(ServerShortRead, BuildsWithTheHintOnThisBoost) {
  EXPECT_TRUE(kShortReadHinted) << "Boost " << BOOST_VERSION
                                << " has no short-read specialisation (host/server/shortread.h)";
}

#if BOOST_VERSION == 107400
using boost::asio::detail::reactive_socket_recv_op_base;
using boost::asio::detail::reactor_op;
using boost::asio::detail::socket_ops::stream_oriented;

void NoComplete(void*, boost::asio::detail::scheduler_operation*, const boost::system::error_code&,
                std::size_t) {}

struct SocketPair {
  int fd[2] = {-1, -1};
  SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd), 0); }
  ~SocketPair() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
};

reactor_op::status Perform(int fd, char* data, size_t size, size_t* got) {
  using Op = reactive_socket_recv_op_base<ShortReadBuffer>;
  Op op(boost::system::error_code(), fd, stream_oriented,
        ShortReadBuffer(boost::asio::buffer(data, size)), 0, &NoComplete);
  const auto status = Op::do_perform(&op);
  *got = op.bytes_transferred_;
  return status;
}

TEST(ServerShortRead, ShortReceiveMarksTheSocketDrained) {
  SocketPair p;
  std::array<char, 64> buf{};
  size_t got = 0;
  // Nothing there: the operation waits for readiness.
  EXPECT_EQ(Perform(p.fd[0], buf.data(), buf.size(), &got), reactor_op::not_done);
  // Fewer bytes than the buffer holds: drained.
  ASSERT_EQ(::write(p.fd[1], "0123456789", 10), 10);
  EXPECT_EQ(Perform(p.fd[0], buf.data(), buf.size(), &got), reactor_op::done_and_exhausted);
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(std::string(buf.data(), 10), "0123456789");
  // A full buffer: more may be queued, the next read tries at once.
  ASSERT_EQ(::write(p.fd[1], "abcdefghij", 10), 10);
  EXPECT_EQ(Perform(p.fd[0], buf.data(), 4, &got), reactor_op::done);
  EXPECT_EQ(got, 4u);
  // The rest, then the peer gone: the end of stream is an error that ends
  // the read at once, not a wait.
  ::close(p.fd[1]);
  p.fd[1] = -1;
  EXPECT_EQ(Perform(p.fd[0], buf.data(), buf.size(), &got), reactor_op::done_and_exhausted);
  EXPECT_EQ(got, 6u);
  EXPECT_EQ(Perform(p.fd[0], buf.data(), buf.size(), &got), reactor_op::done_and_exhausted);
  EXPECT_EQ(got, 0u);
}
#endif

}  // namespace
}  // namespace zq::detail_server
