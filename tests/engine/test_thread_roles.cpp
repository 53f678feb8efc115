// Each entry point runs on its thread: called from a thread the host named for another role,
// it stops the process in a checked build with a message that names the way to reach it.
// Calls from the right thread, and from unnamed threads (tests that drive both sides), pass.
#include <functional>

#include "KIT/KIT_ThreadRole.h"
#include "test_state_fixture.h"

namespace {

using kit::ThreadRole;
using qmstate::MakeInstrument;

struct RoleCase
{
  const char* what;
  ThreadRole caller;
  std::function<void(Quavermill&)> call;
  const char* message;  // part of the fix the check names
};

void ProcessOneBlock(Quavermill& q)
{
  double l[64], r[64];
  double* outs[2] = {l, r};
  q.ProcessBlock(nullptr, outs, 64);
}

const RoleCase kWrongThread[] = {
  {"processing on the main thread", ThreadRole::kMain, ProcessOneBlock, "post other work with deferToProcessing"},
  {"processing on the MIDI input thread", ThreadRole::kMidiInput, ProcessOneBlock, "audio thread"},
  {"the editor's status polled on the audio thread", ThreadRole::kAudio, [](Quavermill& q) { q.pollSeqStatus(); },
   "read it on the main thread"},
  {"processing's state read by the editor", ThreadRole::kMain, [](Quavermill& q) { (void)q.isPlaying(); },
   "the editor polls pollSeqStatus"},
  {"the editor timer on the audio thread", ThreadRole::kAudio, [](Quavermill& q) { q.OnIdle(); },
   "main thread's timer"},
};

class ThreadRoleDeathTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!kit::kChecksOn) GTEST_SKIP() << "checks are off in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  qmstate::ScopedConfigHome home;
};

TEST_F(ThreadRoleDeathTest, AnEntryPointCalledFromAnotherRolesThreadStops)
{
  for (const RoleCase& c : kWrongThread)
  {
    EXPECT_DEATH(
      {
        auto q = MakeInstrument();
        q->SetSampleRate(48000.0);
        q->OnReset();
        kit::SetThreadRole(c.caller);
        c.call(*q);
      },
      c.message)
      << c.what;
  }
}

TEST(ThreadRoleTest, EntryPointsPassOnTheirOwnThreadAndOnUnnamedThreads)
{
  qmstate::ScopedConfigHome home;
  auto q = MakeInstrument();
  q->SetSampleRate(48000.0);
  q->OnReset();
  // Unnamed: every role.
  ProcessOneBlock(*q);
  q->OnIdle();
  {
    kit::ScopedThreadRole audio(ThreadRole::kAudio);
    ProcessOneBlock(*q);
    EXPECT_FALSE(q->isPlaying());
  }
  kit::ScopedThreadRole main(ThreadRole::kMain);
  q->OnIdle();
  EXPECT_EQ(q->pollSeqStatus().playing, 0);
}

}  // namespace
