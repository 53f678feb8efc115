// The instrument started without its factory bank: the program it starts on is a program of
// its own, so edits stored into it are saved with the bank and played back when that bank is
// the startup bank.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/test_state_fixture.h"
#include "platform/Files.h"
#include "sources/quavermill.h"
#include "tools/render_lib.h"

namespace {

using qmstate::ScopedConfigHome;

// The pitch stored in step s of the first bank: all away from the pivot key, not all equal.
int StepPitch(int step) { return 2 + step % 7; }

bool FactoryBankIsMissing(const Quavermill& plug)
{
  const std::string factory = std::string(plug.getPluginPath()) + "init.fxb";
  return !platform::FileExists(factory);
}

class NoFactoryBankTest : public ::testing::Test
{
protected:
  ScopedConfigHome home;
};

TEST_F(NoFactoryBankTest, TheCurrentProgramHoldsTheStartingStateAndTheOthersStayUnset)
{
  testing::internal::CaptureStderr();
  const auto plug = qmstate::MakeInstrument();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(FactoryBankIsMissing(*plug)) << plug->getPluginPath();
  // Said once, naming the file and the reason.
  const std::string factory = std::string(plug->getPluginPath()) + "init.fxb";
  EXPECT_EQ(err, "Error: The factory bank \"" + factory +
                   "\" cannot be loaded: No such file or directory. The programs start empty.\n");
  EXPECT_STREQ(plug->getStartupFxb(), "");

  ASSERT_EQ(plug->GetCurrentPresetIdx(), 0);
  EXPECT_TRUE(plug->GetPreset(0)->mInitialized);
  EXPECT_GT(plug->GetPreset(0)->mChunk.Size(), 0);
  for (int i = 1; i < plug->NPresets(); ++i)
  {
    EXPECT_FALSE(plug->GetPreset(i)->mInitialized) << i;
    EXPECT_STREQ(plug->GetPresetName(i), "empty") << i;
  }
  for (int i = 0; i <= Quavermill::kLastParam; ++i)
    EXPECT_EQ(plug->getParameter(i)->Value(), plug->getParameter(i)->GetDefault()) << i;

  // The bank it starts with counts as unchanged; an edit is a change a quit asks about.
  EXPECT_FALSE(plug->HasUnsavedBankChanges());
  plug->getStepParam(Quavermill::kRowPitch, 2)->Set(StepPitch(2));
  EXPECT_TRUE(plug->HasUnsavedBankChanges());
}

TEST_F(NoFactoryBankTest, ABankSavedWithoutTheFactoryBankPlaysItsStepsAsTheStartupBank)
{
  const std::string bank = home.Root() + "/mine.fxb";
  {
    const auto plug = qmstate::MakeInstrument();
    ASSERT_TRUE(FactoryBankIsMissing(*plug)) << plug->getPluginPath();
    for (int step = 0; step < Quavermill::kStepsPerBank; ++step)
      plug->getStepParam(Quavermill::kRowPitch, step)->Set(StepPitch(step));
    // As the editor's save command: the current program stored first, then the bank.
    plug->ModifyCurrentPreset(nullptr);
    ASSERT_TRUE(plug->SaveBankAsFXB(bank.c_str()));
    ASSERT_TRUE(plug->setStartupFxb(bank.c_str()));
  }

  // A new instrument loads the bank at construction and plays the first bank's steps.
  qmrender::Session session;
  ASSERT_STREQ(session.Plug().getStartupFxb(), bank.c_str());
  for (int step = 0; step < Quavermill::kStepsPerBank; ++step)
    EXPECT_EQ(session.Plug().getStepParam(Quavermill::kRowPitch, step)->Value(), StepPitch(step)) << step;

  const double rate = 48000;
  session.Prepare(rate, 64);
  ASSERT_TRUE(session.StartSequencer());
  std::vector<double> left((size_t)session.BlockSize()), right((size_t)session.BlockSize());
  while (session.Position() < (int64_t)(2.5 * rate)) session.RenderBlock(left.data(), right.data());

  std::vector<int> notes;
  for (const qmrender::MidiEvent& e : session.Output())
    if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0) notes.push_back(e.bytes[1]);
  ASSERT_GE(notes.size(), (size_t)Quavermill::kStepsPerBank);
  for (int step = 0; step < Quavermill::kStepsPerBank; ++step)
    EXPECT_EQ(notes[(size_t)step], 60 + StepPitch(step)) << step;
}

}  // namespace
