#include "internal/middleware/middleware.h"

#include <chrono>
#include <cstdio>

#include "internal/appcontext/context.h"
#include "internal/db/postgres.h"
#include "internal/http/envelope.h"
#include "internal/http/reply.h"
#include "internal/logger/logger.h"
#include "internal/util/strings.h"
#include "internal/util/uuid.h"

namespace korvel::middleware {

using appcontext::key;

// Set before the rest runs, so a later step can still change or remove it, as Cors::Handle does
// for a preflight.
void JsonAPI(http::Request& req, http::Response& res, http::Chain& next) {
  res.SetHeader("Content-Type", "application/json");
  next.Next(req, res);
}

void CorrelationID(http::Request& req, http::Response& res, http::Chain& next) {
  std::string id = req.Header("debug-id");
  // A request admitted before its body came keeps the id it got then.
  if (id.empty()) id = req.context.Get(key::CorrelationID);
  if (id.empty()) id = util::Uuid::NewV4FromThreadGenerator().ToString();
  res.SetHeader("debug-id", id);
  req.context.Set(key::CorrelationID, std::move(id));
  next.Next(req, res);
}

namespace {
// Records the failure in the log and on stderr, then writes the error envelope with status 500.
void WritePanicReply(http::Request& req, http::Response& res, const std::string& what) {
  // There is no stack text to give in C++; the exception's text stands in for it.
  logger::Fields fields{{"stack_trace", what}, {"error", what}};
  logger::Write(logger::Level::kError, "Recovered from panic " + what, fields);
  std::fprintf(stderr, "panic: %s\n", what.c_str());
  auto envelope = contract::BuildErrorResponse({contract::NewResponseError("900", "", what)});
  // The handler may have chosen another content type before it threw; the body is now JSON.
  res.headers.erase("Content-Type");
  res.SetHeader("Content-Type", "application/json");
  util::WriteResponse(res, req, envelope, 500, "Middleware::Recover");
}
}  // namespace

// Covers just what runs below it in the chain. A step placed above it sees a normal return with
// status 500 instead of an exception.
void Recover(http::Request& req, http::Response& res, http::Chain& next) {
  try {
    next.Next(req, res);
  } catch (const std::exception& e) {
    WritePanicReply(req, res, e.what());
  } catch (...) {
    // Reached for thrown values not derived from std::exception, which carry no what() text.
    WritePanicReply(req, res, "unknown exception");
  }
}

void HTTPStatLogger(http::Request& req, http::Response& res, http::Chain& next) {
  // Probes of liveness and readiness come every few seconds and would drown the log.
  if (req.path == "/health" || req.path == "/ready") {
    next.Next(req, res);
    return;
  }
  auto started = std::chrono::steady_clock::now();
  next.Next(req, res);
  // Admitted before its body: the line is written when the request is answered.
  if (res.deferred) return;
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!logger::Enabled(logger::Level::kInfo)) return;
  std::string status_code = std::to_string(res.status);
  std::string_view status_text = http::StatusText(res.status);
  std::string taken = util::Format6f(seconds);
  std::string message;
  message.reserve(160 + req.path.size() + req.raw_query.size());
  message += "CompletedHTTPRequest map[RequestMethod:";
  message += req.method;
  message += " RequestPath:";
  message += req.path;
  message += " RequestURLQueryParam:";
  message += req.raw_query;
  message += " ResponseStatusCode:";
  message += status_code;
  message += " ResponseStatusText:";
  message += status_text;
  message += " ResponseTimeTaken:";
  message += taken;
  message += "]";
  logger::TextFields stats;
  stats.Reserve(message.size());
  stats.Add("RequestMethod", req.method);
  stats.Add("RequestPath", req.path);
  stats.Add("RequestURLQueryParam", req.raw_query);
  stats.Add("ResponseStatusCode", status_code);
  stats.Add("ResponseStatusText", status_text);
  stats.Add("ResponseTimeTaken", taken);
  appcontext::NewContextLogger(req.context, "HTTPStatLogger").Infof(message, stats);
}

void DatabaseAvailability(http::Request& req, http::Response& res, http::Chain& next) {
  // Set up before next.Next, so it is in place when the handlers run their statements.
  db::UnavailableWatch watch;
  // Every statement of the request runs on one pooled connection, given back before the
  // reply is written.
  db::ConnectionScope connection;
  next.Next(req, res);
  connection.Release();
  // A reply the handler built from a failed lookup ("invalid credentials", "Invalid or
  // expired token", a 500) would make a client sign out or give up on good data.
  if (watch.Seen() && res.status >= 400) {
    appcontext::NewContextLogger(req.context, "Middleware::DatabaseAvailability")
        .Error("Middleware::DatabaseAvailability -> database unavailable, answering 503");
    // Replaces the reply the handler made. A reply below 400 is kept even if a statement failed,
    // since the handler coped without it.
    util::WriteServiceUnavailable(res, req, "Middleware::DatabaseAvailability");
  }
}

// Has to run before RequireAuth, which overwrites the organization with the one from the user's
// row; in the other order the header would win.
void PopulateContext(http::Request& req, http::Response& res, http::Chain& next) {
  req.context.Set(key::AppID, req.Header("x-appid"));
  req.context.Set(key::AppVersion, req.Header("x-appversion"));
  req.context.Set(key::AppType, req.Header("X-AppType"));
  req.context.Set(key::OrganizationIDKey, req.Header("x_organization_id"));
  req.context.Set(key::OutletID, req.Header("x_owner_id"));
  req.context.Set(key::DeviceOS, req.Header("X-DeviceOS"));
  req.context.Set(key::Platform, req.Header("X-Platform"));
  std::string locale = req.Header("x-user-locale");
  // The first header that is not empty decides: x-user-locale, then accept-language, then locale.
  // With none of them the locale is stored empty. An accept-language value is stored whole,
  // without picking one language from its list.
  if (locale.empty()) locale = req.Header("accept-language");
  if (locale.empty()) locale = req.Header("locale");
  req.context.Set(key::UserLocale, locale);
  next.Next(req, res);
}

}  // namespace korvel::middleware
