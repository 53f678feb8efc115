// Blocking HTTP GET on the libcurl easy interface.
#include "platform/Http.h"

#include <algorithm>
#include <mutex>
#include <new>

#include <curl/curl.h>

namespace platform {
namespace {

// Runs one GET on an easy handle of its own: process-wide set-up first, then the options, the
// transfer and the verdict. During the transfer libcurl hands body chunks to Write, which reaches
// the reply and its cap through a Sink on HttpGet's stack. Write can stop the transfer by taking
// less than offered, and HttpGet then tells that case from other failures by the truncated flag.
bool GlobalInit()
{
  static std::once_flag once;
  static CURLcode result = CURLE_FAILED_INIT;
  // Concurrent first callers wait here for the single run. Its result is kept, so a failed set-up
  // fails each later call without another try.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

struct Sink
{
  HttpReply* reply;
  size_t cap;
};

// Appends what fits under the cap. Returning less than offered makes libcurl abort the
// transfer with a write error, which is how an oversized body is refused.
size_t Write(char* data, size_t size, size_t count, void* user)
{
  Sink* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  std::string& body = sink->reply->body;
  // The min keeps the unsigned subtraction from wrapping. With a cap of 65536 and 60000 bytes
  // held, room is 5536, so a chunk of 16384 gives 5536 bytes and sets truncated.
  const size_t room = sink->cap - std::min(sink->cap, body.size());
  const size_t take = std::min(n, room);
  try
  {
    body.append(data, take);
  }
  catch (const std::bad_alloc&)
  {
    return 0;  // no exception may cross the C library
  }
  // A body that ends exactly at the cap is not truncated; one further byte makes it so.
  if (take < n)
  {
    sink->reply->truncated = true;
    return take;
  }
  return n;
}

}  // namespace

HttpReply HttpGet(const std::string& url, const HttpOptions& options)
{
  HttpReply reply;
  if (url.empty())
  {
    reply.error = "no URL";
    return reply;
  }
  if (!GlobalInit())
  {
    reply.error = "libcurl could not be initialised";
    return reply;
  }
  CURL* curl = curl_easy_init();
  if (!curl)
  {
    reply.error = "libcurl could not be initialised";
    return reply;
  }

  Sink sink{&reply, options.maxBodyBytes};
  // libcurl keeps pointers to this buffer and to sink, so both must outlive the transfer.
  char errorText[CURL_ERROR_SIZE] = {0};
  bool setUp = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
               // No signals: time-outs must work on any thread without SIGALRM.
               curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, options.connectTimeoutMs)) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, options.totalTimeoutMs)) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
               curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
  if (!setUp)
  {
    curl_easy_cleanup(curl);
    reply.error = "libcurl rejected the request's options";
    return reply;
  }

  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  // The status is read after a failure too: a 200 reply cut at the cap keeps status 200 with
  // completed false.
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) reply.status = status;
  reply.completed = result == CURLE_OK;
  if (!reply.completed)
  {
    // Checked first because libcurl itself would report only a write error.
    if (reply.truncated)
      reply.error = "reply body too large";
    else
      reply.error = errorText[0] ? errorText : curl_easy_strerror(result);
  }
  curl_easy_cleanup(curl);
  return reply;
}

}  // namespace platform
