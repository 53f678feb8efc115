// Signals delivered to the main loop through the self-pipe.
#include "platform/RunLoop.h"
#include "platform/Signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using platform::RunLoop;
using platform::SignalWatch;

namespace {

// Each test runs under a 10 second guard timer that quits the loop, so a signal that never arrives
// fails in TearDown instead of hanging the program.
class SignalWatchTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mGuard = RunLoop::AddTimer(10000, [this] {
      mTimedOut = true;
      RunLoop::Quit();
    });
  }
  void TearDown() override
  {
    // The callbacks capture locals of the finished test by reference, so the watch must end before
    // another signal can reach them.
    SignalWatch::Unwatch();
    RunLoop::RemoveTimer(mGuard);
    EXPECT_FALSE(mTimedOut) << "the loop had to be ended by the guard";
  }

  RunLoop::TimerId mGuard = 0;
  bool mTimedOut = false;
};

TEST_F(SignalWatchTest, TerminationSignalReachesTheMainLoopNotTheHandler)
{
  std::vector<int> seen;
  ASSERT_TRUE(SignalWatch::Watch({SIGINT, SIGTERM}, [&](int signo) {
    // Holds only if the callback is called from inside Run, not from the signal handler.
    EXPECT_TRUE(RunLoop::IsRunning());
    seen.push_back(signo);
    RunLoop::Quit();
  }));
  EXPECT_TRUE(SignalWatch::IsWatched(SIGTERM));
  // raise returns only after the handler has run in this thread, so the check that nothing was
  // seen yet does not depend on timing.
  ASSERT_EQ(raise(SIGTERM), 0);
  // Nothing has run yet: the signal handler only wrote to the pipe.
  EXPECT_TRUE(seen.empty());
  RunLoop::Run();
  EXPECT_EQ(seen, std::vector<int>{SIGTERM});
}

TEST_F(SignalWatchTest, SeveralSignalsArriveInOrder)
{
  std::vector<int> seen;
  ASSERT_TRUE(SignalWatch::Watch({SIGINT, SIGTERM}, [&](int signo) {
    seen.push_back(signo);
    // Quitting waits for the second signal, so a lost one shows up as the guard's timeout.
    if (seen.size() == 2) RunLoop::Quit();
  }));
  ASSERT_EQ(raise(SIGINT), 0);
  ASSERT_EQ(raise(SIGTERM), 0);
  RunLoop::Run();
  EXPECT_EQ(seen, (std::vector<int>{SIGINT, SIGTERM}));
}

TEST_F(SignalWatchTest, UnwatchPutsBackThePreviousDisposition)
{
  // SIG_IGN differs from the default action, so an Unwatch that merely reset the signal to its
  // default would be noticed.
  struct sigaction mine = {};
  mine.sa_handler = SIG_IGN;
  struct sigaction before;
  ASSERT_EQ(sigaction(SIGUSR1, &mine, &before), 0);
  ASSERT_TRUE(SignalWatch::Watch({SIGUSR1}, [](int) {}));
  struct sigaction during;
  // With a null new action, sigaction only reports the current one.
  sigaction(SIGUSR1, nullptr, &during);
  EXPECT_NE(during.sa_handler, SIG_IGN);
  SignalWatch::Unwatch();
  EXPECT_FALSE(SignalWatch::IsWatched(SIGUSR1));
  struct sigaction after;
  sigaction(SIGUSR1, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
  // Gives the test program back the disposition it had before this test.
  sigaction(SIGUSR1, &before, nullptr);
}

TEST_F(SignalWatchTest, RefusesWhatItCannotWatch)
{
  EXPECT_FALSE(SignalWatch::Watch({SIGTERM}, nullptr));
  EXPECT_FALSE(SignalWatch::IsWatched(SIGTERM));
  // SIGKILL cannot be caught: nothing of the call stays installed.
  EXPECT_FALSE(SignalWatch::Watch({SIGUSR2, SIGKILL}, [](int) {}));
  // SIGUSR2 stands before SIGKILL in the list, so this also catches a handler installed before the
  // refusal and then left in place.
  EXPECT_FALSE(SignalWatch::IsWatched(SIGUSR2));
}

}  // namespace
