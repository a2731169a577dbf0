#pragma once

// Between the wire and the service: Beast's parsed requests and serialisable replies, and the
// service's own request and reply types (internal/http).

#include <boost/beast/http.hpp>
#include <string>

#include "internal/http/engine.h"
#include "internal/http/http.h"

namespace korvel::app {

namespace wire = boost::beast::http;

using WireRequest = wire::request<wire::string_body>;
using WireResponse = wire::response<wire::string_body>;

// The reason phrase of a status: the service's own text, else the one HTTP gives it.
std::string ReasonOf(int status);

// The service's request from a parsed header: decoded path and query, the header fields.
http::Request FromHeader(const wire::request_header<>& in, const std::string& remote_addr);

// The same with the body (a multipart form stays in the raw body: the upload route parses it).
http::Request ToRequest(WireRequest&& in, const std::string& remote_addr);

// The request as far as it was read, for a refusal: what the header gave, if it was read.
http::Request PartialRequest(const wire::request_parser<wire::string_body>* parser,
                             const std::string& remote_addr);

// The reply for the wire, in the request's HTTP version; Content-Type defaults to text/plain.
WireResponse ToWire(http::Response&& res, unsigned version);

// Runs the engine on the request; an exception escaping it is answered 500 and logged.
void Serve(const http::Engine& engine, http::Request& req, http::Response& res);

}  // namespace korvel::app
