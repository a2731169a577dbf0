#pragma once

// AWS Signature Version 4, written out by hand: the object store is reached over plain libcurl
// and no packaged SDK is available. Each step of the signing recipe is its own function so
// that it can be checked against published example values.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::client::sigv4 {

inline constexpr std::string_view kAlgorithm = "AWS4-HMAC-SHA256";
// The hash of an empty payload.
inline constexpr std::string_view kEmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Lower-case hex of the SHA-256 of `data`.
std::string Sha256Hex(std::string_view data);
// Raw HMAC-SHA256 of `data` under `key`.
std::string HmacSha256(std::string_view key, std::string_view data);
std::string HexEncode(std::string_view bytes);

// Percent-encodes every byte except the unreserved A-Z a-z 0-9 - _ . ~ (upper-case hex);
// '/' is kept when `keep_slash` is set (object paths).
std::string UriEncode(std::string_view text, bool keep_slash);

// One header as it is sent; names are compared and signed in lower case.
using Header = std::pair<std::string, std::string>;

// The headers in canonical form: lower-case names, values with surrounding white space
// removed and inner runs of spaces collapsed, sorted by name.
std::vector<Header> CanonicalHeaders(const std::vector<Header>& headers);
// "name1;name2;..." of the canonical headers.
std::string SignedHeaders(const std::vector<Header>& canonical);

// The canonical request: method, canonical URI (already encoded), canonical query string
// (already encoded and sorted), the canonical header lines, the signed header list and the
// payload hash, joined by newlines.
std::string CanonicalRequest(std::string_view method, std::string_view canonical_uri,
                             std::string_view canonical_query, const std::vector<Header>& headers,
                             std::string_view payload_hash);

// "<date>/<region>/<service>/aws4_request"; `date` is YYYYMMDD.
std::string CredentialScope(std::string_view date, std::string_view region,
                            std::string_view service);

// The string to sign for a request stamped `amz_date` (YYYYMMDD'T'HHMMSS'Z').
std::string StringToSign(std::string_view amz_date, std::string_view scope,
                         std::string_view canonical_request);

// The derived signing key (raw bytes) of one day, region and service.
std::string SigningKey(std::string_view secret, std::string_view date, std::string_view region,
                       std::string_view service);

// Lower-case hex signature of a string to sign.
std::string Signature(std::string_view signing_key, std::string_view string_to_sign);

// Everything that names one signed request.
struct RequestToSign {
  std::string method;
  std::string canonical_uri;
  std::string canonical_query;
  std::vector<Header> headers;  // every header that is signed, including host and x-amz-date
  std::string payload_hash;
  std::string amz_date;  // YYYYMMDD'T'HHMMSS'Z'
  std::string region;
  std::string service;
};

// The value of the Authorization header for `request` signed with the given credentials.
std::string AuthorizationHeader(const RequestToSign& request, std::string_view access_key,
                                std::string_view secret);

}  // namespace korvel::client::sigv4
