// Real input given while something runs a loop of its own and blocks the test (a desktop
// dialog, a pop-up menu, a modal dialog box): steps taken from a run-loop timer, which
// fires inside those loops, each once its condition holds. A step still not ready after a
// generous time fails the test and presses Escape (again every few seconds), so that nothing
// waits for ever; so does a dialog or pop-up still shown long after the last step (its input
// was lost).
// Keys go only where they will be taken: a desktop dialog that lost the keyboard focus (to
// the root, under a busy X server) is given it again first.
#pragma once

#include "common/x11_window.h"
#include "platform/Application.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The desktop's file chooser keeps its settings through GSettings: in memory here.
#define REQUIRE_DIALOG_DISPLAY()                                                                                       \
  do {                                                                                                                 \
    setenv("GSETTINGS_BACKEND", "memory", 1);                                                                          \
    QM_REQUIRE_DISPLAY();                                                                                              \
  } while (0)

namespace sashtest {

class Script
{
public:
  struct Step
  {
    std::function<bool()> ready;
    std::function<void()> act;
    bool keys = false;  // the act types: the keyboard focus must be ours
    // The steps from this one are taken again when a desktop dialog is still shown 5 s after a
    // later one (a chooser busy loading drops what is typed and pressed; three times at most).
    bool retryFromHere = false;
  };
  // With focusDialog, the first step waits for a desktop dialog and gives it the keyboard.
  explicit Script(std::vector<Step> steps, bool focusDialog = true)
      : mSteps(std::move(steps)), mFocusDialog(focusDialog)
  {
    mTimer = platform::RunLoop::AddTimer(40, [this] { Tick(); });
  }
  ~Script() { platform::RunLoop::RemoveTimer(mTimer); }
  Script(const Script&) = delete;
  Script& operator=(const Script&) = delete;
  bool Done() const { return mNext == mSteps.size(); }

private:
  void Tick()
  {
    const auto now = std::chrono::steady_clock::now();
    if (Done() && !mGaveUp)
    {
      WatchAfterLastStep(now);
      return;
    }
    if (mGaveUp)
    {
      // Whatever still runs is asked to end again, now and then: a desktop dialog as by its
      // close box (it may have no Cancel button, and its keys may go elsewhere), a modal
      // dialog box by ending its loop, a pop-up menu by Escape.
      if (now - mSince > std::chrono::seconds(2))
      {
        mSince = now;
        if (!platform::testing::DismissDialogOnScreen() && platform::Application::ModalWindow())
          platform::Application::AbortModal();
        qmtest::XTest("key Escape");
      }
      return;
    }
    if (mNext != mWaitingFor)
    {
      mWaitingFor = mNext;
      mSince = now;
    }
    if (MayRetry(now)) return;
    if (now - mSince > std::chrono::seconds(20))
    {
      GiveUp(now, "step " + std::to_string(mNext) + " never became ready");
      return;
    }
    Step& s = mSteps[mNext];
    if (mFocusDialog && (mNext == 0 || s.keys) && !DialogHasKeys()) return;
    if (s.ready && !s.ready()) return;
    if (s.retryFromHere) mRetryFrom = mNext;
    mNext++;
    s.act();
  }
  // After the last step, whatever it ended should end soon.
  void WatchAfterLastStep(std::chrono::steady_clock::time_point now)
  {
    if (mNext != mWaitingFor)
    {
      mWaitingFor = mNext;
      mSince = now;
    }
    const bool open =
      platform::testing::DialogOnScreen() || platform::Application::ModalWindow() || platform::testing::PopUpShown();
    if (open && MayRetry(now)) return;
    if (open && now - mSince > std::chrono::seconds(20))
      GiveUp(now, "still open 20 s after the last step: its input was lost");
  }
  // Goes back to the last retry point passed, when a desktop dialog still shows 5 s on.
  bool MayRetry(std::chrono::steady_clock::time_point now)
  {
    if (mRetryFrom == kNone || mRetries >= 3 || now - mSince < std::chrono::seconds(5)) return false;
    if (!platform::testing::DialogOnScreen()) return false;
    std::fprintf(stderr, "the dialog did not take its input: steps from %zu again\n", mRetryFrom);
    mRetries++;
    mNext = mRetryFrom;
    mWaitingFor = kNone;
    return true;
  }
  void GiveUp(std::chrono::steady_clock::time_point now, const std::string& why)
  {
    std::string entry;
    const bool hasEntry = platform::testing::DialogEntryText(&entry);
    ADD_FAILURE() << why << (hasEntry ? " (the focused entry holds \"" + entry + "\")" : "");
    mGaveUp = true;
    mSince = now;
    qmtest::XTest("key Escape");
  }
  // Whether the shown desktop dialog takes the keys now; gives it the focus when no window
  // of ours has it (first for the first step, and again whenever the server moved it away).
  bool DialogHasKeys()
  {
    const unsigned long xid = platform::testing::DialogOnScreen();
    if (!xid) return false;
    if (xid == mFocused && platform::testing::KeysGoToThisProcess()) return true;
    mFocused = xid;
    EXPECT_TRUE(qmtest::XTest("windowfocus --sync " + std::to_string(xid)));
    return platform::testing::KeysGoToThisProcess();
  }
  std::vector<Step> mSteps;
  bool mFocusDialog;
  static constexpr size_t kNone = (size_t)-1;
  size_t mNext = 0;
  size_t mWaitingFor = kNone;
  size_t mRetryFrom = kNone;
  int mRetries = 0;
  unsigned long mFocused = 0;
  std::chrono::steady_clock::time_point mSince;
  bool mGaveUp = false;
  platform::RunLoop::TimerId mTimer = 0;
};

// Keys pressed, and text typed, as soon as the step comes.
inline Script::Step Keys(const std::string& keys)
{
  return {nullptr, [keys] { EXPECT_TRUE(qmtest::XTest("key --delay 40 " + keys)); }, true};
}
inline Script::Step Type(const std::string& text)
{
  return {nullptr, [text] { EXPECT_TRUE(qmtest::XTest("type --delay 40 '" + text + "'")); }, true};
}

// A click at a place on the X screen, once where() finds it. (Without --sync: a pointer
// already there would keep xdotool waiting for a move.)
inline Script::Step ClickAt(std::function<bool(int*, int*)> where, int button = 1)
{
  return {[where] {
            int x, y;
            return where(&x, &y);
          },
          [where, button] {
            int x = 0, y = 0;
            where(&x, &y);
            EXPECT_TRUE(qmtest::XTest("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click " +
                                      std::to_string(button)));
          }};
}

// A click on the shown desktop dialog's button with this label.
inline Script::Step Click(const std::string& label)
{
  return ClickAt([label](int* x, int* y) { return platform::testing::DialogButtonOnScreen(label, x, y); });
}

// Ctrl+L, which opens a file chooser's location entry and gives it the focus, once the chooser
// shows this folder (a name typed before it has loaded the folder is lost).
inline Script::Step OpenLocationEntry(const std::string& folder)
{
  // Ctrl+L hides the entry again when it has the focus already (a chooser that remembers it).
  Script::Step s = {nullptr,
                    [] {
                      std::string text;
                      if (!platform::testing::DialogEntryText(&text)) qmtest::XTest("key ctrl+l");
                    },
                    true};
  s.ready = [folder] {
    std::string now;
    return platform::testing::DialogFolderNow(&now) && now == folder;
  };
  s.retryFromHere = true;
  return s;
}

// Text typed in place of the location entry's once the entry has the focus. Ctrl+L is pressed
// again every few seconds while it has not (the chooser may still be mapping when the first
// one comes).
inline Script::Step TypeInLocationEntry(const std::string& text)
{
  Script::Step s = Type(text);
  s.act = [text] { EXPECT_TRUE(qmtest::XTest("key ctrl+a type --delay 40 '" + text + "'")); };
  // When Ctrl+L was last pressed: the first look counts as the first press.
  auto asked = std::make_shared<std::chrono::steady_clock::time_point>();
  s.ready = [asked] {
    std::string now;
    if (platform::testing::DialogEntryText(&now)) return true;
    const auto t = std::chrono::steady_clock::now();
    if (*asked == std::chrono::steady_clock::time_point{})
      *asked = t;
    else if (t - *asked > std::chrono::seconds(3))
    {
      *asked = t;
      EXPECT_TRUE(qmtest::XTest("key ctrl+l"));
    }
    return false;
  };
  return s;
}

// A step taken only once the dialog's focused entry holds this text, all of it typed and
// taken (a folder's name as the chooser completes it, with a slash, counts too).
inline Script::Step WhenEntryHolds(const std::string& text, Script::Step s)
{
  s.ready = [text] {
    std::string now;
    return platform::testing::DialogEntryText(&now) && (now == text || now == text + "/");
  };
  return s;
}

}  // namespace sashtest
