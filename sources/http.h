// The online version check: asks the maker's endpoint for the number of the latest release,
// compares it with ours and tells the user in message boxes; when a newer release exists it
// offers to open the download page in the browser.
//
// It runs on the main thread and blocks it during the request (bounded by the time-outs below)
// and while each box is open. It touches nothing that the audio thread uses.
//
// Hooking it up: Synth::checkVersionAgainstWeb() calls versioncheck::run() with the editor's
// graphics context, which must be open:
//
//   int Synth::checkVersionAgainstWeb() {
//     ICanvas* ui = <the delegate's graphics context>;
//     if (!ui || !<its window is open>) return versioncheck::kNoReply;  // nobody to tell
//     return versioncheck::run(versioncheck::userInterfaceOf(*ui));
//   }
//
// userInterfaceOf() adapts any object with ShowMessageBox(text, caption, int type, completion)
// and OpenURL(url, title, confirmation, error); it keeps a reference, so use it only while the
// object lives. Where the box type is not an int, fill a UserInterface by hand instead.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "qm_version.h"

namespace versioncheck {

// Results of run().
constexpr int kAnalysed = 0;  // the reply was analysed and the transfer ended normally
constexpr int kNoReply = -1;  // nothing usable came back (no connection, no data, HTTP error)
constexpr int kInvalidCall = -3;  // the reply was a web page ('<') instead of a number
constexpr int kReadError = -5;  // analysed as for kAnalysed, but the transfer ended in an error

// Message box types and answers of the graphics context.
constexpr int kBoxOK = 0;
constexpr int kBoxYesNo = 4;
constexpr int kAnswerOK = 1;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;

// The maker's addresses.
inline constexpr const char* kMakerDomain = "tinderholmravir.com";
inline constexpr const char* kMakerWebAddress = "https://www.tinderholmravir.com";
inline constexpr const char* kEndpointURL = "https://www.tinderholmravir.com/ravir/version/?file=quavermill";
inline constexpr const char* kDownloadURL = "http://www.tinderholmravir.com/ravir/vst.html";

// Our own release, and the first published number that counts as newer.
// Published numbers are major * 1000 + minor * 100 + patch (1.2.10 is 1210).
inline constexpr const char* kOwnRelease = QM_VERSION_STRING;
constexpr int kFirstNewerNumber = QM_VERSION_MAJOR * 1000 + QM_VERSION_MINOR * 100 + QM_VERSION_PATCH + 1;

// Replies larger than this are cut there and count as a failed read.
constexpr size_t kMaxReplyBytes = 64 * 1024;

// How the check talks to the user.
struct UserInterface
{
  // A modal box with the given text, caption and type (kBoxOK, kBoxYesNo); returns the
  // answer. Left empty, nothing is shown and every question is answered No.
  std::function<int(const char* text, const char* caption, int type)> showMessageBox;
  // Opens a web address in the browser. Left empty, nothing is opened.
  std::function<void(const char* url)> openURL;
};

template <class Canvas>
UserInterface userInterfaceOf(Canvas& ui)
{
  UserInterface result;
  result.showMessageBox = [&ui](const char* text, const char* caption, int type) {
    return static_cast<int>(ui.ShowMessageBox(text, caption, type, {}));
  };
  result.openURL = [&ui](const char* url) { ui.OpenURL(url, nullptr, nullptr, nullptr); };
  return result;
}

// What the request brought back.
struct Reply
{
  long status = 0;  // HTTP status; 0 when no response arrived
  std::string body;  // the body, at most kMaxReplyBytes
  bool completed = false;  // the transfer ended normally
};

// Makes the request to the endpoint and reads the reply. Never longer than the total time-out.
Reply fetch();

// Tells the user what the reply means and returns one of the results above.
int analyse(const Reply& reply, const UserInterface& ui);

// fetch() and analyse(): the whole check.
int run(const UserInterface& ui);

// Where fetch() asks and how long it may take. The defaults are the product's; tests point
// the check at a server of their own ("http://127.0.0.1:<port>"), the path and query stay.
// Main thread only.
void setEndpointOrigin(const std::string& schemeAndHost);
void setTimeouts(long connectTimeoutMs, long totalTimeoutMs);
void restoreDefaults();

}  // namespace versioncheck
