#pragma once

#include "internal/http/engine.h"

namespace korvel::middleware {

// Sets "Content-Type: application/json" on every reply.
void JsonAPI(http::Request& req, http::Response& res, http::Chain& next);
// Takes "debug-id" or makes a v4 UUID; stores it and echoes it in the reply header.
void CorrelationID(http::Request& req, http::Response& res, http::Chain& next);
// Turns an exception below it into the 500 envelope with code "900".
void Recover(http::Request& req, http::Response& res, http::Chain& next);
// Writes "CompletedHTTPRequest" for every request but GET /health and GET /ready.
void HTTPStatLogger(http::Request& req, http::Response& res, http::Chain& next);
// Answers a failed request with the 503 envelope when one of its statements failed because
// the database could not be reached: the failure says nothing about the request itself.
void DatabaseAvailability(http::Request& req, http::Response& res, http::Chain& next);
// Copies the client headers into the request context.
void PopulateContext(http::Request& req, http::Response& res, http::Chain& next);

}  // namespace korvel::middleware
