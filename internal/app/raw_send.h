#pragma once

// The raw send path: a reply written straight to the socket by the thread that produced it,
// without blocking and without the I/O thread.

#include <boost/asio/ip/tcp.hpp>

#include "internal/app/wire_messages.h"

namespace korvel::app {

using ReplySerializer = wire::response_serializer<wire::string_body>;

// Sends what the socket takes now; true when the whole reply went. A failure, or a socket that
// takes only part, is left for the I/O thread's write to meet and report.
bool SendWithoutWaiting(boost::asio::ip::tcp::socket& socket, ReplySerializer& serializer);

}  // namespace korvel::app
