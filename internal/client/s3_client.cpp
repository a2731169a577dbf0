/*
 * Builds signed S3 requests and sends them with libcurl, one blocking call per operation. Each
 * operation first turns settings, key and current time into a URL plus signed headers, then opens
 * its own curl handle, sets the method and body, and lets one shared routine send it and return
 * the HTTP status. The operation itself decides which statuses count as failure. The signing half
 * does no I/O and takes the time as an argument, so its result depends on its inputs alone. The
 * factory checks the configuration and initializes libcurl before it hands out a client.
 */
#include "internal/client/s3_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <utility>

namespace korvel::client {

namespace {

// The connect limit covers only setting up the connection, while the request limit covers the
// whole transfer including the connect phase, so a large upload has to finish within 120 seconds.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kRequestTimeoutSeconds = 120;
constexpr size_t kErrorExcerpt = 300;
constexpr std::string_view kDefaultContentType = "application/octet-stream";

const char* CannedAcl(bool is_public) { return is_public ? "public-read" : "private"; }

// "YYYYMMDD'T'HHMMSS'Z'" in UTC.
std::string AmzDate(std::chrono::system_clock::time_point now) {
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  // Sixteen characters such as 20240131T235959Z plus the terminating NUL; a shorter array would
  // make strftime fail.
  char out[17];
  std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
  return out;
}

// The body of one upload, handed to libcurl in pieces.
struct UploadSource {
  std::string_view bytes;
  size_t offset = 0;
};

// libcurl calls this until it has the whole body. Each call copies what fits and advances the
// offset: a 10-byte body read through a 4-byte buffer gives 4, 4, 2 and then 0, which means end of
// data.
size_t ReadBody(char* buffer, size_t size, size_t count, void* userdata) {
  auto* source = static_cast<UploadSource*>(userdata);
  size_t n = std::min(size * count, source->bytes.size() - source->offset);
  std::copy_n(source->bytes.data() + source->offset, n, buffer);
  source->offset += n;
  return n;
}

// Has to return the full n even when bytes are dropped, because libcurl treats a smaller count as
// a write error and aborts the transfer. The size test comes before the append, so the text may
// pass the limit once: 299 bytes held plus a piece of 300 gives 599.
size_t CollectReply(char* data, size_t size, size_t count, void* userdata) {
  auto* reply = static_cast<std::string*>(userdata);
  size_t n = size * count;
  // Only the start of an error document is kept for the message.
  if (reply->size() < kErrorExcerpt) reply->append(data, std::min(n, kErrorExcerpt));
  return n;
}

// call_once makes concurrent first callers wait until the global setup has finished, and later
// calls do nothing.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One deleter type serves both handles; the pointer type picks the overload. unique_ptr skips the
// deleter for null, so an empty header list needs no special case.
struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlHeaders = std::unique_ptr<curl_slist, CurlDeleter>;

// The signed headers of a request as libcurl's list, followed by `extra` lines.
CurlHeaders HeaderList(const PutObjectRequest& request,
                       std::initializer_list<const char*> extra = {}) {
  curl_slist* raw = nullptr;
  for (const auto& [name, value] : request.headers) {
    // curl_slist_append copies the string, so the temporary may die at the end of the statement.
    raw = curl_slist_append(raw, (name + ": " + value).c_str());
  }
  for (const char* line : extra) raw = curl_slist_append(raw, line);
  return CurlHeaders(raw);
}

// Sends the request `h` was set up for, with the options every call to the store shares, and
// gives the HTTP status; `what` names the call in a transport failure ("PutObject").
Result<long> Perform(CURL* h, const std::string& url, curl_slist* headers, std::string& reply,
                     const char* what) {
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // libcurl keeps only the pointer to this list, so the caller must hold it until the transfer is
  // over.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CollectReply);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  // Keeps libcurl from using signals for its timeouts, which matters in a process with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
  CURLcode code = curl_easy_perform(h);
  // Only transport trouble ends here, such as a refused connection or a timeout. An HTTP error
  // status still gives CURLE_OK and is returned for the caller to judge.
  if (code != CURLE_OK) {
    return Fail(std::string(what) + " request failed: " + curl_easy_strerror(code));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

// The text after the scheme is cut at its first slash: "store:9000/files//" gives authority
// "store:9000" and base path "/files". The fields are written along the way, so after a failure
// the settings may be partly filled and should be dropped.
Status ParseEndpoint(std::string_view endpoint, S3Settings& settings) {
  std::string_view rest = endpoint;
  settings.scheme = "https";
  if (auto pos = rest.find("://"); pos != std::string_view::npos) {
    settings.scheme = std::string(rest.substr(0, pos));
    std::transform(settings.scheme.begin(), settings.scheme.end(), settings.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    rest.remove_prefix(pos + 3);
  }
  if (settings.scheme != "http" && settings.scheme != "https") {
    return Fail("unsupported endpoint scheme: " + settings.scheme);
  }
  size_t slash = rest.find('/');
  settings.authority = std::string(rest.substr(0, slash));
  settings.base_path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
  while (!settings.base_path.empty() && settings.base_path.back() == '/') {
    settings.base_path.pop_back();
  }
  if (settings.authority.empty()) return Fail("endpoint has no host: " + std::string(endpoint));
  return {};
}

std::string StoredContentType(std::string_view mime_type) {
  // Bytes above 0x7e fail whether char is signed (negative, below 0x20) or unsigned. CR and LF
  // fail too, so the value stays within one header line.
  const bool printable = !mime_type.empty() && std::ranges::all_of(mime_type, [](char c) {
    return c >= 0x20 && c <= 0x7e;
  });
  return printable ? std::string(mime_type) : std::string(kDefaultContentType);
}

std::string PublicURL(const S3Settings& settings, const std::string& key) {
  if (key.empty()) return "";
  // Nothing is inserted between the three parts: the separator before the bucket has to come from
  // host_url, and the one before the key from the key's own leading slash.
  return settings.host_url + settings.bucket + sigv4::UriEncode(key, true);
}

namespace {

// "/<bucket>/<key without its leading slash>", percent-encoded.
std::string ObjectPath(const S3Settings& settings, const std::string& key) {
  // Drops all leading slashes, so the keys "/a b" and "//a b" in bucket "media" both give
  // "/media/a%20b".
  std::string_view relative = key;
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  return sigv4::UriEncode("/" + settings.bucket + "/" + std::string(relative), true);
}

// The request `method` on the object `key` with `headers` besides host, x-amz-date and
// x-amz-content-sha256, every one of them signed.
PutObjectRequest SignedObjectRequest(const S3Settings& settings, const char* method,
                                     const std::string& key, std::string payload_hash,
                                     std::vector<sigv4::Header> headers,
                                     std::chrono::system_clock::time_point now) {
  sigv4::RequestToSign signing;
  signing.method = method;
  // The same encoded path goes into the signature and into the URL below. If the two differed, the
  // store would compute another signature and refuse the request.
  signing.canonical_uri = sigv4::UriEncode(settings.base_path, true) + ObjectPath(settings, key);
  signing.payload_hash = std::move(payload_hash);
  signing.amz_date = AmzDate(now);
  signing.region = settings.region;
  signing.service = "s3";
  signing.headers = {{"host", settings.authority}};
  for (auto& header : headers) signing.headers.push_back(std::move(header));
  // Reads the hash from signing, since the parameter was moved from above. Both x-amz headers must
  // be added before AuthorizationHeader runs, or they would be sent unsigned.
  signing.headers.emplace_back("x-amz-content-sha256", signing.payload_hash);
  signing.headers.emplace_back("x-amz-date", signing.amz_date);
  PutObjectRequest request;
  request.url = settings.scheme + "://" + settings.authority + signing.canonical_uri;
  // Copied before the authorization header is appended, because a signature cannot cover itself.
  request.headers = signing.headers;
  request.headers.emplace_back(
      "authorization", sigv4::AuthorizationHeader(signing, settings.access_key, settings.secret));
  return request;
}

}  // namespace

PutObjectRequest SignedPutObject(const S3Settings& settings, const std::string& key,
                                 std::string_view bytes, bool is_public,
                                 const std::string& content_type,
                                 std::chrono::system_clock::time_point now) {
  // The hash covers the whole body, so the bytes sent afterwards must be exactly these.
  return SignedObjectRequest(
      settings, "PUT", key, sigv4::Sha256Hex(bytes),
      {{"content-type", StoredContentType(content_type)}, {"x-amz-acl", CannedAcl(is_public)}},
      now);
}

PutObjectRequest SignedSetAccess(const S3Settings& settings, const std::string& key, bool is_public,
                                 const std::string& content_type,
                                 std::chrono::system_clock::time_point now) {
  // Source and target are the same object. S3 refuses such a copy unless something changes, and
  // the REPLACE directive also makes it take the content type from this request instead of keeping
  // the old one.
  return SignedObjectRequest(settings, "PUT", key, std::string(sigv4::kEmptyPayloadHash),
                             {{"content-type", StoredContentType(content_type)},
                              {"x-amz-acl", CannedAcl(is_public)},
                              {"x-amz-copy-source", ObjectPath(settings, key)},
                              {"x-amz-metadata-directive", "REPLACE"}},
                             now);
}

PutObjectRequest SignedDeleteObject(const S3Settings& settings, const std::string& key,
                                    std::chrono::system_clock::time_point now) {
  return SignedObjectRequest(settings, "DELETE", key, std::string(sigv4::kEmptyPayloadHash), {},
                             now);
}

// S3 PutObject, CopyObject and DeleteObject over libcurl, path-style (the bucket is the first
// path segment), signed with Signature Version 4 for the service "s3".
class S3FileClientImpl final : public FileClient {
 public:
  explicit S3FileClientImpl(S3Settings settings) : settings_(std::move(settings)) {}

  std::string GetPublicURL(const std::string& key) const override {
    return PublicURL(settings_, key);
  }

  Status DeleteFile(const std::string& key) const override {
    PutObjectRequest request = SignedDeleteObject(settings_, key, std::chrono::system_clock::now());
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return Fail("failed to create an HTTP client handle");
    CurlHeaders headers = HeaderList(request);
    std::string reply;
    // Changes only the method word of a request that has no body, which agrees with the empty
    // payload hash that was signed.
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "DELETE");
    KORVEL_TRY(long status, Perform(curl.get(), request.url, headers.get(), reply, "DeleteObject"));
    // S3 answers 204 whether or not the object existed.
    if ((status < 200 || status >= 300) && status != 404) {
      return Fail("DeleteObject failed with status " + std::to_string(status) + ": " + reply);
    }
    return {};
  }

  Result<std::string> UploadFile(const std::string& key, std::string_view bytes, bool is_public,
                                 const std::string& content_type) const override {
    const std::string address = PublicURL(settings_, key);
    PutObjectRequest request = SignedPutObject(settings_, key, bytes, is_public, content_type,
                                               std::chrono::system_clock::now());

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return Fail("failed to create an HTTP client handle");
    // No 100-continue round trip; the signed content type is among the request's headers.
    CurlHeaders headers = HeaderList(request, {"Expect:"});

    // Holds a view, not a copy: the caller's bytes must stay valid until Perform returns.
    UploadSource source{bytes, 0};
    std::string reply;
    CURL* h = curl.get();
    // Upload mode makes libcurl send PUT, the method that was signed.
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    // With the size known, libcurl sends a Content-Length instead of a chunked body.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    KORVEL_TRY(long status, Perform(h, request.url, headers.get(), reply, "PutObject"));
    if (status < 200 || status >= 300) {
      return Fail("PutObject failed with status " + std::to_string(status) + ": " + reply);
    }
    return address;
  }

  Status SetAccess(const std::string& key, bool is_public,
                   const std::string& content_type) const override {
    PutObjectRequest request =
        SignedSetAccess(settings_, key, is_public, content_type, std::chrono::system_clock::now());
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return Fail("failed to create an HTTP client handle");
    CurlHeaders headers = HeaderList(request, {"Expect:"});
    std::string reply;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
    // An empty body of explicit length 0 matches the signed empty payload hash. Setting post
    // fields would by itself mean POST, hence the custom method above.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
    KORVEL_TRY(long status, Perform(h, request.url, headers.get(), reply, "CopyObject"));
    // A copy can fail after S3 has answered 200: the error document is then the reply's body.
    if (status < 200 || status >= 300 || reply.find("<Error>") != std::string::npos) {
      return Fail("CopyObject failed with status " + std::to_string(status) + ": " + reply);
    }
    return {};
  }

 private:
  // Not changed after construction; the operations are const and keep their curl handle and reply
  // buffer local, so calls share nothing else here.
  S3Settings settings_;
};

// Checks run before any libcurl setup, and the first problem found is the one reported. host_url
// is not checked, and region keeps its default from S3Settings.
Result<std::unique_ptr<FileClient>> NewFileClient(const config::S3Config& cfg) {
  if (cfg.endpoint.empty()) return Fail("s3 endpoint is not configured");
  if (cfg.bucket_name.empty()) return Fail("s3 bucket name is not configured");
  if (cfg.access_key_id.empty() || cfg.access_key_secret.empty()) {
    return Fail("s3 access key id and secret are not configured");
  }
  S3Settings settings;
  if (auto parsed = ParseEndpoint(cfg.endpoint, settings); !parsed) return Fail(parsed.error());
  settings.bucket = cfg.bucket_name;
  settings.access_key = cfg.access_key_id;
  settings.secret = cfg.access_key_secret;
  settings.host_url = cfg.host_url;
  InitCurlOnce();
  return std::make_unique<S3FileClientImpl>(std::move(settings));
}

}  // namespace korvel::client
