// Blocking HTTP GET on libcurl.
//
// One request, one reply: the status, the body bytes (capped) and whether the transfer ended
// normally. Connect and total time-outs bound every call, so a server that never answers
// cannot hold the caller for long. Redirects are not followed. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct HttpOptions
{
  long connectTimeoutMs = 5000;  // to establish the connection
  long totalTimeoutMs = 10000;  // for the whole exchange, connection included
  size_t maxBodyBytes = 64 * 1024;  // the body is cut here and the transfer aborted
};

struct HttpReply
{
  long status = 0;  // HTTP status of the response; 0 when none arrived
  std::string body;  // the body bytes received, at most maxBodyBytes
  bool completed = false;  // the transfer ended normally (not: error, time-out, cap reached)
  bool truncated = false;  // the body reached maxBodyBytes and the rest was refused
  std::string error;  // why the transfer failed, for diagnostics; empty when completed
};

// GETs url (http or https only) with HTTP/1.1, adding no header of our own and sending no
// body. Time-outs below 1 ms are taken as 1 ms.
HttpReply HttpGet(const std::string& url, const HttpOptions& options = HttpOptions());

}  // namespace platform
