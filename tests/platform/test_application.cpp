// The application's life cycle around the main loop: quit signals end it the way the user
// quitting does.
#include "platform/Application.h"
#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

using platform::Application;
using platform::RunLoop;

namespace {

// Raises one signal once launching has finished and records what reaches it.
class SignalDelegate : public platform::ApplicationDelegate
{
public:
  explicit SignalDelegate(int signo) : mSigno(signo) {}
  void DidFinishLaunching() override
  {
    mGuard = RunLoop::AddTimer(10000, [this] {
      mTimedOut = true;
      RunLoop::Quit();
    });
    raise(mSigno);
  }
  void QuitRequested(int signo) override
  {
    quits.push_back(signo);
    ApplicationDelegate::QuitRequested(signo);
  }
  void WillTerminate() override
  {
    ++terminations;
    RunLoop::RemoveTimer(mGuard);
  }

  std::vector<int> quits;
  int terminations = 0;
  bool mTimedOut = false;

private:
  int mSigno;
  RunLoop::TimerId mGuard = 0;
};

TEST(ApplicationTest, QuitSignalsEndTheApplicationThroughItsDelegate)
{
  // Headless, so that no display is looked for.
  unsetenv("DISPLAY");
  for (int signo : {SIGINT, SIGTERM, SIGHUP})
  {
    SignalDelegate delegate(signo);
    EXPECT_EQ(Application::Main(0, nullptr, &delegate), 0) << signo;
    EXPECT_EQ(delegate.quits, std::vector<int>{signo});
    EXPECT_EQ(delegate.terminations, 1) << signo;
    EXPECT_FALSE(delegate.mTimedOut) << signo;
    // The signal's own disposition is back once the application has ended.
    struct sigaction now;
    sigaction(signo, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signo;
  }
}

}  // namespace
