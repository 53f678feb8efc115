// The online version check: request, reading of the reply and the user's boxes.
#include "sources/http.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "platform/Http.h"

namespace versioncheck {
namespace {

constexpr const char* kCaption = "Check Online for Update";
constexpr const char* kProduct = "Quavermill";

constexpr const char* kEndpointPath = "/ravir/version/?file=quavermill";

struct Settings
{
  std::string endpointURL = kEndpointURL;
  long connectTimeoutMs = 5000;
  long totalTimeoutMs = 10000;
};

Settings& settings()
{
  static Settings s;
  return s;
}

int ask(const UserInterface& ui, const std::string& text, const std::string& caption, int type)
{
  if (!ui.showMessageBox) return kAnswerNo;
  return ui.showMessageBox(text.c_str(), caption.c_str(), type);
}

void tell(const UserInterface& ui, const std::string& text) { ask(ui, text, kCaption, kBoxOK); }

std::string contactError() { return std::string("An error occurred while contacting ") + kMakerDomain + "."; }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Number
{
  int value = 0;  // clamped to the range of int
  size_t digitsAt = 0;  // where the digits begin
};

// Reads a decimal integer as atoi does (leading blanks, an optional sign, digits up to the
// first non-digit, 0 without digits), but saturates at the limits of int instead of
// overflowing: a huge number is a very high one and so counts as newer.
Number readNumber(std::string_view text)
{
  Number n;
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-'))
  {
    negative = text[i] == '-';
    ++i;
  }
  n.digitsAt = i;
  long long magnitude = 0;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < text.size() && isDigit(text[i]); ++i)
  {
    if (magnitude < limit) magnitude = std::min(limit, magnitude * 10 + (text[i] - '0'));
  }
  n.value = static_cast<int>(negative ? -magnitude : magnitude);
  return n;
}

// "1203" -> "1.2.3", "1210" -> "1.2.10", "1300" -> "1.3.0": the first two characters are the
// major and minor numbers, the rest the patch number without one leading zero. Whatever
// follows the digits stays in the text.
std::string releaseText(std::string_view digits)
{
  std::string text;
  text += digits[0];
  text += '.';
  text += digits[1];
  text += '.';
  text += digits.substr(digits.size() > 2 && digits[2] == '0' ? 3 : 2);
  return text;
}

}  // namespace

Reply fetch()
{
  platform::HttpOptions options;
  options.connectTimeoutMs = settings().connectTimeoutMs;
  options.totalTimeoutMs = settings().totalTimeoutMs;
  options.maxBodyBytes = kMaxReplyBytes;
  platform::HttpReply http = platform::HttpGet(settings().endpointURL, options);
  Reply reply;
  reply.status = http.status;
  reply.body = std::move(http.body);
  reply.completed = http.completed;
  return reply;
}

int analyse(const Reply& reply, const UserInterface& ui)
{
  // The reply is text: it ends at the first NUL, as it would for the message boxes.
  std::string_view text(reply.body);
  text = text.substr(0, text.find('\0'));

  // An HTTP error status is a failed contact, whatever page came with it.
  const bool statusOK = reply.status >= 200 && reply.status <= 299;
  if (!statusOK || text.empty())
  {
    tell(ui, contactError());
    return kNoReply;
  }
  if (text.find('<') != std::string_view::npos)
  {
    tell(ui, std::string("Invalid call to ") + kMakerDomain + ".");
    return kInvalidCall;
  }

  const Number number = readNumber(text);
  if (number.value < kFirstNewerNumber)
  {
    tell(ui, "Your version is up to date.");
  }
  else
  {
    std::string message = std::string("A new version of ") + kProduct + " is available.\n\n";
    message += std::string("\tYour version: \t") + kOwnRelease + "\n";
    message += "\tNew version: \t" + releaseText(text.substr(number.digitsAt)) + "\n";
    message += std::string("\nDo you want to go to ") + kMakerWebAddress + " to get the new version?";
    const std::string caption = std::string("New Version of ") + kProduct + " Detected";
    if (ask(ui, message, caption, kBoxYesNo) != kAnswerNo && ui.openURL) ui.openURL(kDownloadURL);
  }

  if (!reply.completed)
  {
    tell(ui, contactError());
    return kReadError;
  }
  return kAnalysed;
}

int run(const UserInterface& ui) { return analyse(fetch(), ui); }

void setEndpointOrigin(const std::string& schemeAndHost) { settings().endpointURL = schemeAndHost + kEndpointPath; }

void setTimeouts(long connectTimeoutMs, long totalTimeoutMs)
{
  settings().connectTimeoutMs = connectTimeoutMs;
  settings().totalTimeoutMs = totalTimeoutMs;
}

void restoreDefaults() { settings() = Settings(); }

}  // namespace versioncheck
