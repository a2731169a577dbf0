/*
 * Pushes as much of a serialised reply into the socket as it accepts at once. The serializer keeps
 * the position: accepted bytes are consumed, so after a false return a later write with the same
 * serializer continues where this one stopped.
 */
#include "internal/app/raw_send.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <boost/beast/core/buffers_range.hpp>

namespace korvel::app {

bool SendWithoutWaiting(boost::asio::ip::tcp::socket& socket, ReplySerializer& serializer) {
  const int fd = socket.native_handle();
  constexpr size_t kMaxPieces = 16;
  while (!serializer.is_done()) {
    bool all_taken = true;
    boost::beast::error_code ec;
    serializer.next(ec, [&](boost::beast::error_code&, const auto& buffers) {
      iovec pieces[kMaxPieces];
      size_t count = 0;
      size_t offered = 0;
      for (auto piece : boost::beast::buffers_range_ref(buffers)) {
        // Pieces beyond the sixteenth are not counted as offered, so the next round sends them.
        if (count == kMaxPieces) break;
        pieces[count++] = iovec{const_cast<void*>(piece.data()), piece.size()};
        offered += piece.size();
      }
      msghdr message{};
      message.msg_iov = pieces;
      message.msg_iovlen = count;
      // MSG_DONTWAIT keeps this call from blocking, and MSG_NOSIGNAL turns a closed peer into an
      // error instead of SIGPIPE.
      ssize_t sent = ::sendmsg(fd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent <= 0) {
        all_taken = false;
        return;
      }
      serializer.consume(static_cast<size_t>(sent));
      all_taken = static_cast<size_t>(sent) == offered;
    });
    if (ec || !all_taken) return false;
  }
  return true;
}

}  // namespace korvel::app
