// The Boost.Asio 1.74 read operation for ShortReadBuffer: a receive that
// fills less than its buffer tells the reactor that the socket is drained.
//
// Asio's stream receive marks a descriptor drained only at end of stream, so
// every read started after a reply first tries a receive that can only answer
// EAGAIN (on a keep-alive connection that is one wasted system call in three).
// A receive that fills less than its buffer has emptied the socket's queue
// (the kernel copies until the queue is empty or the buffer full), so the
// next read of this buffer type waits for readiness instead; the edge that
// new data raises re-enables the speculative receive. The reactor holds the
// descriptor's lock around both, so no edge can be missed in between.
//
// The specialisation copies the operation's layout and protocol of Asio as in
// Boost 1.74 (Debian 12's); other releases use the generic operation, which is
// correct, only one system call slower per read. kShortReadHinted says which
// one this build has; a test expects the hint on the Boost the project is
// built with, so an upgrade that drops it is noticed (port the
// specialisation, or drop it and the test).
#pragma once

#include <utility>  // before Asio, whose coroutine header needs std::exchange

#include <boost/asio/buffer.hpp>
#include <boost/version.hpp>

namespace zq::detail_server {

struct ShortReadBuffer : boost::asio::mutable_buffer {
  explicit ShortReadBuffer(boost::asio::mutable_buffer b) : boost::asio::mutable_buffer(b) {}
};

inline constexpr bool kShortReadHinted = BOOST_VERSION == 107400;

}  // namespace zq::detail_server

#if BOOST_VERSION == 107400
// socket_base first: the operation's header does not include it.
#include <boost/asio/socket_base.hpp>

#include <boost/asio/detail/reactive_socket_recv_op.hpp>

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
