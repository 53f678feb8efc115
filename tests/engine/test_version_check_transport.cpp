// The HTTP GET under the version check, against a loopback server: status, body cap,
// time-outs and refused requests.
#include <gtest/gtest.h>

#include <string>

#include "platform/Http.h"
#include "test_version_check_server.h"

namespace {

using After = vctest::LoopbackServer::After;
using vctest::HttpResponse;
using vctest::LoopbackServer;
using vctest::Ok;

// Time-outs that a loopback server on a busy machine stays well within.
platform::HttpOptions Quick()
{
  platform::HttpOptions o;
  o.connectTimeoutMs = 2000;
  // As long as the server's own 30-second lifetime, so tests that need the client to give up first
  // set a shorter limit.
  o.totalTimeoutMs = 30000;
  return o;
}

TEST(HttpGet, ReturnsStatusAndBodyOfAnyResponse)
{
  struct
  {
    std::string response;
    long status;
    std::string body;
  } const cases[] = {
    {Ok("1203\n"), 200, "1203\n"},
    {HttpResponse(404, "Not Found", "missing"), 404, "missing"},
    {HttpResponse(302, "Found", "elsewhere", "Location: /other\r\n"), 302, "elsewhere"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.status);
    // A fresh server for each case, so its request list starts empty and the count below covers
    // this call alone.
    LoopbackServer server(c.response);
    ASSERT_TRUE(server.ok());
    const platform::HttpReply reply = platform::HttpGet(server.origin() + "/a/b?c=d", Quick());
    EXPECT_TRUE(reply.completed) << reply.error;
    EXPECT_FALSE(reply.truncated);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
    // Redirects are left to the caller: exactly one request went out.
    const auto requests = server.requests();
    // The server records a request head before it sends the answer, so a completed reply means the
    // head is already in the list and no WaitForRequests is needed.
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path and query went out unchanged in the request line.
    EXPECT_EQ(requests[0].rfind("GET /a/b?c=d HTTP/1.1\r\n", 0), 0u) << requests[0];
  }
}

TEST(HttpGet, BodyIsCappedAndAnOversizedOneAborts)
{
  struct
  {
    size_t cap;
    size_t size;
    // The cap is inclusive: 1000 bytes under a cap of 1000 complete, while 1001 abort.
    bool completed;
  } const cases[] = {{1000, 999, true}, {1000, 1000, true}, {1000, 1001, false}, {64 * 1024, 300 * 1024, false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.size << " bytes under a cap of " << c.cap);
    LoopbackServer server(Ok(std::string(c.size, '7')));
    ASSERT_TRUE(server.ok());
    platform::HttpOptions options = Quick();
    options.maxBodyBytes = c.cap;
    const platform::HttpReply reply = platform::HttpGet(server.origin() + "/", options);
    EXPECT_EQ(reply.completed, c.completed) << reply.error;
    EXPECT_EQ(reply.truncated, !c.completed);
    // An aborted body keeps exactly the bytes up to the cap: 1001 sent under a cap of 1000 leaves
    // 1000.
    EXPECT_EQ(reply.body, std::string(std::min(c.size, c.cap), '7'));
    EXPECT_EQ(reply.status, 200);
  }
}

TEST(HttpGet, ServerThatNeverAnswersIsCutByTheTotalTimeOut)
{
  LoopbackServer server("", After::Hold);
  ASSERT_TRUE(server.ok());
  platform::HttpOptions options = Quick();
  // Far below the server's lifetime, so it is the client's limit that ends the call and not the
  // server closing the connection.
  options.totalTimeoutMs = 300;
  const platform::HttpReply reply = platform::HttpGet(server.origin() + "/", options);
  EXPECT_FALSE(reply.completed);
  EXPECT_EQ(reply.status, 0);
  EXPECT_TRUE(reply.body.empty());
  EXPECT_FALSE(reply.error.empty());
}

TEST(HttpGet, StalledBodyKeepsWhatArrived)
{
  // The header promises 100 bytes but only 4 follow, so the client is left waiting for the other
  // 96.
  LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n1300", After::Hold);
  ASSERT_TRUE(server.ok());
  platform::HttpOptions options = Quick();
  options.totalTimeoutMs = 3000;  // what was sent arrives well before it, however busy the machine
  const platform::HttpReply reply = platform::HttpGet(server.origin() + "/", options);
  EXPECT_FALSE(reply.completed);
  // Only the body cap sets truncated; a body cut short by the time-out does not.
  EXPECT_FALSE(reply.truncated);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "1300");
}

TEST(HttpGet, FailsWithoutAServerOrWithAnUnusableAddress)
{
  // Must outlive the loop, since holding the port keeps others from taking it.
  vctest::RefusingPort port;
  ASSERT_TRUE(port.ok());
  const std::string urls[] = {
    port.origin() + "/",  // refused
    "",  // nothing to ask
    "file:///etc/hostname",  // only http and https are spoken
    "ftp://127.0.0.1:1/x",
  };
  for (const std::string& url : urls)
  {
    SCOPED_TRACE(url);
    const platform::HttpReply reply = platform::HttpGet(url, Quick());
    EXPECT_FALSE(reply.completed);
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_FALSE(reply.error.empty());
  }
}

}  // namespace
