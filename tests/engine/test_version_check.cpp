// The online version check against a loopback server: what the user is told, what is opened
// and what the check returns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sources/http.h"
#include "test_version_check_server.h"

namespace {

using namespace std::string_literals;
using After = vctest::LoopbackServer::After;
using vctest::HttpResponse;
using vctest::LoopbackServer;
using vctest::Ok;

// Runs the version check against a server on this machine and compares the boxes shown, the
// addresses opened and the code returned. A typical test starts a server with a canned reply,
// points the check at its origin, runs it with callbacks that record into a User and then inspects
// the record. Most expected boxes come from OkBox and OfferBox, so their wording is kept in one
// place. Endpoint and time-outs are settings outside the fixture: they must be set before the run
// and are put back after each test.
const std::string kCaption = "Check Online for Update";
const std::string kOfferCaption = "New Version of Quavermill Detected";
const std::string kUpToDate = "Your version is up to date.";
const std::string kContactError = "An error occurred while contacting tinderholmravir.com.";
const std::string kInvalid = "Invalid call to tinderholmravir.com.";
const std::string kDownloadPage = "http://www.tinderholmravir.com/ravir/vst.html";

std::string Offer(const std::string& release)
{
  // release goes in unchanged, so a line feed kept from the reply shows up here too. The running
  // version is written out and must change with the product's.
  return "A new version of Quavermill is available.\n\n"
         "\tYour version: \t1.2.1\n"
         "\tNew version: \t" +
         release +
         "\n"
         "\nDo you want to go to https://www.tinderholmravir.com to get the new version?";
}

struct Box
{
  std::string text;
  std::string caption;
  int type;
  // Lets whole vectors of boxes be compared, so their number, order, texts and types are checked
  // at once.
  bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show a mismatch in readable
// form.
void PrintTo(const Box& b, std::ostream* os)
{
  *os << "{type " << b.type << ", \"" << b.caption << "\", \"" << b.text << "\"}";
}

Box OkBox(const std::string& text) { return {text, kCaption, versioncheck::kBoxOK}; }
Box OfferBox(const std::string& release) { return {Offer(release), kOfferCaption, versioncheck::kBoxYesNo}; }

// Stands in for the editor: records every box and address, answers questions as told.
struct User
{
  std::vector<Box> boxes;
  std::vector<std::string> opened;
  int answer = versioncheck::kAnswerYes;

  // The callbacks hold this User's address, so the object has to stay in place and alive until the
  // run is over.
  versioncheck::UserInterface ui()
  {
    versioncheck::UserInterface u;
    u.showMessageBox = [this](const char* text, const char* caption, int type) {
      boxes.push_back({text, caption, type});
      // Only a yes/no question gets the chosen answer; other boxes are just acknowledged.
      return type == versioncheck::kBoxYesNo ? answer : versioncheck::kAnswerOK;
    };
    u.openURL = [this](const char* url) { opened.push_back(url); };
    return u;
  }
};

class VersionCheck : public ::testing::Test
{
protected:
  // Time-outs that a loopback server on a busy machine stays well within.
  void SetUp() override { versioncheck::setTimeouts(2000, 30000); }
  // The settings outlast the fixture object; without this the next test could inherit a stopped
  // server's address or a short time-out.
  void TearDown() override { versioncheck::restoreDefaults(); }

  int RunAgainst(const LoopbackServer& server)
  {
    // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function
    // returning int does not allow.
    EXPECT_TRUE(server.ok());
    versioncheck::setEndpointOrigin(server.origin());
    return versioncheck::run(user.ui());
  }

  User user;
};

TEST_F(VersionCheck, NewerReleaseIsOfferedWithTheExactTextsAndTheDownloadPageOpens)
{
  LoopbackServer server(Ok("1202"));
  EXPECT_EQ(RunAgainst(server), versioncheck::kAnalysed);

  ASSERT_EQ(user.boxes.size(), 1u);
  // Spelled out instead of using kOfferCaption and Offer, so that a slip in those helpers cannot
  // hide on both sides of the comparison.
  EXPECT_EQ(user.boxes[0].caption, "New Version of Quavermill Detected");
  EXPECT_EQ(user.boxes[0].text,
            "A new version of Quavermill is available.\n\n\tYour version: \t1.2.1\n\tNew version: \t1.2.2\n"
            "\nDo you want to go to https://www.tinderholmravir.com to get the new version?");
  EXPECT_EQ(user.boxes[0].type, versioncheck::kBoxYesNo);
  EXPECT_EQ(user.opened, std::vector<std::string>{"http://www.tinderholmravir.com/ravir/vst.html"});

  // One plain GET of the fixed path and query.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // rfind from position 0 can match only at the very start, so a result of 0 means that the
  // request begins with this line.
  EXPECT_EQ(requests[0].rfind("GET /ravir/version/?file=quavermill HTTP/1.1\r\n", 0), 0u) << requests[0];
}

TEST_F(VersionCheck, ProductAddressesStayTheMakers)
{
  // Test runs replace the endpoint's origin, so a changed host in kEndpointURL would show only
  // here.
  EXPECT_STREQ(versioncheck::kEndpointURL, "https://www.tinderholmravir.com/ravir/version/?file=quavermill");
  EXPECT_STREQ(versioncheck::kDownloadURL, "http://www.tinderholmravir.com/ravir/vst.html");
}

struct ReplyCase
{
  const char* name;
  // A std::string and not a char pointer, since some bodies hold a NUL and must reach the server
  // whole.
  std::string body;
  int result;
  std::vector<Box> boxes;
  bool opens;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class VersionCheckReplies : public VersionCheck, public ::testing::WithParamInterface<ReplyCase>
{};

TEST_P(VersionCheckReplies, TellTheUserAndReturn)
{
  const ReplyCase& c = GetParam();
  LoopbackServer server(Ok(c.body));
  // The result alone does not tell an offer from an up-to-date reply, as both return kAnalysed;
  // the boxes and opened addresses do.
  EXPECT_EQ(RunAgainst(server), c.result);
  EXPECT_EQ(user.boxes, c.boxes);
  EXPECT_EQ(user.opened, c.opens ? std::vector<std::string>{kDownloadPage} : std::vector<std::string>{});
}

using versioncheck::kAnalysed;
using versioncheck::kInvalidCall;
using versioncheck::kNoReply;

// The release text is the first digit, the second digit and the rest without a leading zero: 1202
// gives 1.2.2, 1210 gives 1.2.10. Only a number above 1201 brings an offer, and text that does not
// start with a number counts as not newer. The last body is split into two literals because \0
// directly before 1300 would be read as the octal escape \013 and then 00.
INSTANTIATE_TEST_SUITE_P(
  Replies, VersionCheckReplies,
  ::testing::Values(
    ReplyCase{"Patch", "1202", kAnalysed, {OfferBox("1.2.2")}, true},
    ReplyCase{"TwoDigitPatch", "1210", kAnalysed, {OfferBox("1.2.10")}, true},
    ReplyCase{"Minor", "1300", kAnalysed, {OfferBox("1.3.0")}, true},
    ReplyCase{"LineFeedKept", "1203\n", kAnalysed, {OfferBox("1.2.3\n")}, true},
    ReplyCase{"SameRelease", "1201", kAnalysed, {OkBox(kUpToDate)}, false},
    ReplyCase{"Zero", "0", kAnalysed, {OkBox(kUpToDate)}, false},
    ReplyCase{"Negative", "-1300", kAnalysed, {OkBox(kUpToDate)}, false},
    ReplyCase{"NotANumber", "soon", kAnalysed, {OkBox(kUpToDate)}, false},
    ReplyCase{"NumberAfterText", "v1300", kAnalysed, {OkBox(kUpToDate)}, false},
    // Leading blanks and a sign are read past, and the release text starts at the digits.
    ReplyCase{"BlanksAndSign", " \t+1204 ", kAnalysed, {OfferBox("1.2.4 ")}, true},
    // Beyond the range of int the number saturates: far ahead of us, so newer.
    ReplyCase{"JustBeyondInt", "2147483648", kAnalysed, {OfferBox("2.1.47483648")}, true},
    ReplyCase{"Huge", "99999999999999999999999", kAnalysed, {OfferBox("9.9.999999999999999999999")}, true},
    ReplyCase{"HugeNegative", "-99999999999999999999999", kAnalysed, {OkBox(kUpToDate)}, false},
    // A web page instead of a number: one box, nothing more.
    ReplyCase{"HtmlPage", "<!DOCTYPE html><html><body>1300</body></html>", kInvalidCall, {OkBox(kInvalid)}, false},
    ReplyCase{"AngleAnywhere", "1300 <", kInvalidCall, {OkBox(kInvalid)}, false},
    ReplyCase{"Empty", "", kNoReply, {OkBox(kContactError)}, false},
    // The reply is text: it ends at a NUL.
    ReplyCase{"EndsAtNul", "1203\0<html>"s, kAnalysed, {OfferBox("1.2.3")}, true},
    ReplyCase{"OnlyNul",
              "\0"
              "1300"s,
              kNoReply,
              {OkBox(kContactError)},
              false}),
  [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(VersionCheck, OnlyTheAnswerNoKeepsTheBrowserShut)
{
  // Any answer but kAnswerNo opens the page, even one such as 2 that is given here without a name.
  struct
  {
    int answer;
    bool opens;
  } const answers[] = {{versioncheck::kAnswerNo, false}, {versioncheck::kAnswerYes, true}, {2, true}};
  LoopbackServer server(Ok("1203"));
  for (const auto& a : answers)
  {
    SCOPED_TRACE(a.answer);
    user = User();
    user.answer = a.answer;
    EXPECT_EQ(RunAgainst(server), kAnalysed);
    EXPECT_EQ(user.boxes, std::vector<Box>{OfferBox("1.2.3")});
    EXPECT_EQ(user.opened.size(), a.opens ? 1u : 0u);
  }
}

struct StatusCase
{
  const char* name;
  std::string response;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class VersionCheckHttpErrors : public VersionCheck, public ::testing::WithParamInterface<StatusCase>
{};

// Whatever page an error status brings, it is a failed contact, never a version.
TEST_P(VersionCheckHttpErrors, CountAsAFailedContact)
{
  LoopbackServer server(GetParam().response);
  EXPECT_EQ(RunAgainst(server), kNoReply);
  EXPECT_EQ(user.boxes, std::vector<Box>{OkBox(kContactError)});
  EXPECT_TRUE(user.opened.empty());
  // The redirect points back at this server, so following it would show up as a second request.
  EXPECT_EQ(server.requests().size(), 1u) << "nothing is retried or followed";
}

// The 404 and the redirect carry 1300, which would bring an offer if it were analysed; the HTML
// page would give an invalid call. The 204 reply is written out in full, without a body.
INSTANTIATE_TEST_SUITE_P(
  Statuses, VersionCheckHttpErrors,
  ::testing::Values(StatusCase{"NotFoundWithNumber", HttpResponse(404, "Not Found", "1300")},
                    StatusCase{"ServerErrorPage", HttpResponse(500, "Internal Server Error", "<html>oops</html>")},
                    StatusCase{"UnavailableText", HttpResponse(503, "Service Unavailable", "Service Unavailable")},
                    StatusCase{"Redirect", HttpResponse(301, "Moved Permanently", "1300",
                                                        "Location: /ravir/version/?file=quavermill&moved=1\r\n")},
                    StatusCase{"NoContent", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"}),
  [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(VersionCheck, RefusedConnectionGivesOnlyTheContactError)
{
  vctest::RefusingPort port;
  ASSERT_TRUE(port.ok());
  versioncheck::setEndpointOrigin(port.origin());
  EXPECT_EQ(versioncheck::run(user.ui()), kNoReply);
  EXPECT_EQ(user.boxes, std::vector<Box>{OkBox(kContactError)});
  EXPECT_TRUE(user.opened.empty());
}

TEST_F(VersionCheck, SilentServerEndsAtTheTimeOut)
{
  // Shortens the 30000 from SetUp, which this test would otherwise have to wait out.
  versioncheck::setTimeouts(2000, 500);
  LoopbackServer server("", After::Hold);
  EXPECT_EQ(RunAgainst(server), kNoReply);
  EXPECT_EQ(user.boxes, std::vector<Box>{OkBox(kContactError)});
  // With no reply to prove that the request was read, the test waits for it before counting.
  EXPECT_TRUE(server.WaitForRequests(1));
  EXPECT_EQ(server.requests().size(), 1u);
}

struct BrokenCase
{
  const char* name;
  std::string response;
  // Whether the server closes the connection after its reply or keeps it open in silence until the
  // client gives up.
  After after;
  int result;
  std::vector<Box> boxes;
  bool opens;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class VersionCheckBrokenTransfers : public VersionCheck, public ::testing::WithParamInterface<BrokenCase>
{};

// Some of the body arrived, then the transfer failed: what did arrive is analysed, and the
// failure is reported after it.
TEST_P(VersionCheckBrokenTransfers, AnalyseWhatArrivedThenReportTheError)
{
  const BrokenCase& c = GetParam();
  versioncheck::setTimeouts(2000, 3000);  // what was sent arrives well before it
  LoopbackServer server(c.response, c.after);
  EXPECT_EQ(RunAgainst(server), c.result);
  EXPECT_EQ(user.boxes, c.boxes);
  EXPECT_EQ(user.opened, c.opens ? std::vector<std::string>{kDownloadPage} : std::vector<std::string>{});
}

// Promises 50 bytes while the cases send four or six, so the transfer always ends short.
const std::string kShortBodyHead = "HTTP/1.1 200 OK\r\nContent-Length: 50\r\nConnection: close\r\n\r\n";

// Closing and stalling end alike: kReadError, with the contact box after the one for what arrived.
// The cut page keeps kInvalidCall and its single box. The oversized body is all x and holds no
// number, so it first counts as up to date.
INSTANTIATE_TEST_SUITE_P(
  Transfers, VersionCheckBrokenTransfers,
  ::testing::Values(
    BrokenCase{"ClosedEarly",
               kShortBodyHead + "1203",
               After::Close,
               versioncheck::kReadError,
               {OfferBox("1.2.3"), OkBox(kContactError)},
               true},
    BrokenCase{"StalledMidBody",
               kShortBodyHead + "1201",
               After::Hold,
               versioncheck::kReadError,
               {OkBox(kUpToDate), OkBox(kContactError)},
               false},
    // A page stays an invalid call, with no further box.
    BrokenCase{"PageClosedEarly", kShortBodyHead + "<html>", After::Close, kInvalidCall, {OkBox(kInvalid)}, false},
    // A reply far larger than a version number is cut and counts as a failed read.
    BrokenCase{"Oversized",
               Ok(std::string(100 * 1024, 'x')),
               After::Close,
               versioncheck::kReadError,
               {OkBox(kUpToDate), OkBox(kContactError)},
               false}),
  [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(VersionCheck, WithoutAUserNothingIsShownOrOpened)
{
  LoopbackServer server(Ok("1300"));
  ASSERT_TRUE(server.ok());
  versioncheck::setEndpointOrigin(server.origin());
  // With no callbacks set, the offer for 1300 has nowhere to go; the check must leave out both
  // calls and still return kAnalysed.
  EXPECT_EQ(versioncheck::run(versioncheck::UserInterface()), kAnalysed);
}

// The graphics context's shape: a box call with a completion function and an open call with
// three optional texts.
struct FakeCanvas
{
  std::vector<Box> boxes;
  std::vector<std::string> opened;
  bool completionGiven = false;
  bool extraTextsGiven = false;

  int ShowMessageBox(const char* text, const char* caption, int type, std::function<void(int)> completion)
  {
    // Building a std::string from a null pointer is undefined behaviour, so a null text is
    // recorded as empty.
    boxes.push_back({text ? text : "", caption ? caption : "", type});
    completionGiven = completionGiven || static_cast<bool>(completion);
    return versioncheck::kAnswerYes;
  }
  bool OpenURL(const char* url, const char* title, const char* confirm, const char* error)
  {
    opened.push_back(url);
    // Once set, the flag stays set, so the check at the end covers every call and not just the
    // last.
    extraTextsGiven = extraTextsGiven || title || confirm || error;
    return true;
  }
};

TEST_F(VersionCheck, GraphicsContextAdapterPassesBoxesAndAddresses)
{
  LoopbackServer server(Ok("1210"));
  ASSERT_TRUE(server.ok());
  versioncheck::setEndpointOrigin(server.origin());
  FakeCanvas canvas;
  // The adapter has to work on this canvas and not on a copy, or the records checked below would
  // stay empty.
  EXPECT_EQ(versioncheck::run(versioncheck::userInterfaceOf(canvas)), kAnalysed);
  EXPECT_EQ(canvas.boxes, std::vector<Box>{OfferBox("1.2.10")});
  EXPECT_EQ(canvas.opened, std::vector<std::string>{kDownloadPage});
  EXPECT_FALSE(canvas.completionGiven);
  EXPECT_FALSE(canvas.extraTextsGiven);
}

}  // namespace
