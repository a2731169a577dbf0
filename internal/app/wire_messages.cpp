/*
 * Translates between Beast's messages and the service's own types in both directions. A request's
 * header is decoded first and its body moved in afterwards; a reply gets its headers, then its
 * body, then the payload fields derived from that body. Serve sits between the two and turns an
 * escaping standard exception into a reply.
 */
#include "internal/app/wire_messages.h"

#include "internal/http/reply.h"
#include "internal/http/request_parts.h"
#include "internal/logger/logger.h"
#include "internal/util/strings.h"

namespace korvel::app {

std::string ReasonOf(int status) {
  std::string text = http::StatusText(status);
  if (text.empty()) text = std::string(wire::obsolete_reason(static_cast<wire::status>(status)));
  return text;
}

http::Request FromHeader(const wire::request_header<>& in, const std::string& remote_addr) {
  http::Request req;
  req.method = std::string(in.method_string());
  std::string_view target = in.target();
  // The target is split before decoding, so an encoded question mark stays in the path:
  // "/a%3Fb?x=1" gives path "/a?b" and raw query "x=1".
  size_t question = target.find('?');
  req.path = http::PercentDecode(target.substr(0, question), false);
  if (question != std::string_view::npos) req.raw_query = std::string(target.substr(question + 1));
  req.remote_addr = remote_addr;
  for (const auto& field : in) {
    req.headers.emplace(std::string(field.name_string()), std::string(field.value()));
  }
  req.query = http::ParseQuery(req.raw_query);
  return req;
}

http::Request ToRequest(WireRequest&& in, const std::string& remote_addr) {
  http::Request req = FromHeader(in, remote_addr);
  req.body = std::move(in.body());
  return req;
}

http::Request PartialRequest(const wire::request_parser<wire::string_body>* parser,
                             const std::string& remote_addr) {
  // Without a complete header, the remote address is all that is filled in.
  if (!parser || !parser->is_header_done()) {
    http::Request req;
    req.remote_addr = remote_addr;
    return req;
  }
  return FromHeader(parser->get(), remote_addr);
}

WireResponse ToWire(http::Response&& res, unsigned version) {
  WireResponse out;
  out.version(version);
  out.result(static_cast<unsigned>(res.status));
  std::string_view content_type = "text/plain";
  for (const auto& [name, value] : res.headers) {
    if (util::EqualsIgnoreCase(name, "Content-Type")) {
      // Held back and set once after the loop, so the reply has a single Content-Type; if several
      // are given, the last wins. Other headers are inserted, which keeps repeated names.
      content_type = value;
      continue;
    }
    out.insert(name, value);
  }
  out.set(wire::field::content_type, content_type);
  out.body() = std::move(res.body);
  // Derives Content-Length from the body, so it must follow the body's assignment.
  out.prepare_payload();
  return out;
}

void Serve(const http::Engine& engine, http::Request& req, http::Response& res) {
  try {
    engine.ServeHTTP(req, res);
  } catch (const std::exception& e) {
    logger::NonContext().Errorf(e.what(), "HttpServer -> request failed");
    // Drops whatever the handler had written before it threw.
    res = http::Response{};
    res.SetHeader("Content-Type", "text/plain");
    res.Write(500, "Internal Server Error");
  }
}

}  // namespace korvel::app
