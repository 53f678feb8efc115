// The thread-role registry and QM_ASSERT: roles are per thread, an unnamed thread plays
// every role, and a failed check names the fix before it stops the process.
#include <gtest/gtest.h>

#include <thread>

#include "KIT/KIT_ThreadRole.h"

using kit::ThreadRole;

namespace {

// Serves both as the names given and as the roles queried, so a role left out here is neither set
// nor checked by the first test.
constexpr ThreadRole kAll[] = {ThreadRole::kMain, ThreadRole::kAudio, ThreadRole::kMidiInput, ThreadRole::kMidiSender,
                               ThreadRole::kWorker};

TEST(ThreadRoleTest, AThreadHasExactlyItsOwnRoleAndAnUnnamedThreadHasAll)
{
  for (ThreadRole named : kAll)
  {
    // A fresh thread for each role starts unnamed, which the first loop relies on.
    std::thread t([named] {
      for (ThreadRole r : kAll) EXPECT_TRUE(kit::IsThreadRole(r)) << kit::ThreadRoleName(r);
      kit::SetThreadRole(named);
      for (ThreadRole r : kAll) EXPECT_EQ(kit::IsThreadRole(r), r == named) << kit::ThreadRoleName(r);
      // Clearing makes the thread unnamed again, so kAudio holds even where named was kMain.
      kit::ClearThreadRole();
      EXPECT_TRUE(kit::IsThreadRole(ThreadRole::kAudio));
    });
    t.join();
  }
}

TEST(ThreadRoleTest, RolesDoNotLeakBetweenThreadsAndScopesPutTheOldNameBack)
{
  kit::ScopedThreadRole main(ThreadRole::kMain);
  // Would fail if a new thread inherited kMain from its creator.
  std::thread([] { EXPECT_TRUE(kit::IsThreadRole(ThreadRole::kAudio)); }).join();
  {
    kit::ScopedThreadRole audio(ThreadRole::kAudio);
    EXPECT_FALSE(kit::IsThreadRole(ThreadRole::kMain));
  }
  // An unnamed thread would pass this too; the kAudio check below proves kMain was restored, not
  // cleared.
  EXPECT_TRUE(kit::IsThreadRole(ThreadRole::kMain));
  EXPECT_FALSE(kit::IsThreadRole(ThreadRole::kAudio));
}

TEST(ThreadRoleDeathTest, AFailedCheckNamesTheFixAndStops)
{
  if (!kit::kChecksOn) GTEST_SKIP() << "checks are off in this build";
  // The block runs in a child process, so kAudio does not stick to the test's own thread.
  EXPECT_DEATH(
    {
      kit::SetThreadRole(ThreadRole::kAudio);
      QM_ASSERT_ROLE(ThreadRole::kMain, "call it from the main thread");
    },
    "internal error.*call it from the main thread");
}

}  // namespace
