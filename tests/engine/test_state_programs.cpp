// The programs: program files and banks, the factory and the startup bank, init, copy and
// paste, the editor's program change, and program changes that arrive on the audio thread.
//
// Sections: files and banks · the factory and the startup bank · program operations ·
// program changes from the audio thread.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "IDeck/IDeckMidi.h"
#include "common/other_thread.h"
#include "common/sanitizer.h"
#include "platform/Files.h"
#include "test_state_case.h"
#include "tools/render_lib.h"

namespace {

using namespace qmstate;

// ---------------------------------------------------------------------------------------
// Files and banks

TEST_F(StateTest, ProgramAndBankFilesCarryTheWholeState)
{
  scribble(*plug, 10);
  const std::vector<double> want = values(*plug);
  const std::string fxp = home.Root() + "/one.fxp";
  const std::string fxb = home.Root() + "/all.fxb";
  ASSERT_TRUE(plug->SavePresetAsFXP(fxp.c_str()));
  plug->ModifyCurrentPreset();  // a bank holds the programs, so the edits go into one first
  ASSERT_TRUE(plug->SaveBankAsFXB(fxb.c_str()));

  const auto a = MakeInstrument();
  ASSERT_TRUE(a->LoadPresetFromFXP(fxp.c_str()));
  EXPECT_EQ(values(*a), want);

  const auto b = MakeInstrument();
  ASSERT_TRUE(b->LoadBankFromFXB(fxb.c_str()));
  EXPECT_EQ(values(*b), want);
  EXPECT_EQ(b->getBankFollow(), plug->getBankFollow());
}

TEST_F(StateTest, BankImagesLoadFromMemoryWithOrWithoutTheVersionHeader)
{
  scribble(*plug, 11);
  const std::vector<double> want = values(*plug);
  plug->ModifyCurrentPreset();
  ideck::IByteChunk image;
  ASSERT_TRUE(plug->MakeFXB(image));

  const auto a = MakeInstrument();
  EXPECT_TRUE(a->loadFXBfromBlob(image.GetData(), image.Size()));
  EXPECT_EQ(values(*a), want);

  // The same bank chunk without the framework's version header after the file header.
  std::vector<uint8_t> bytes = bytesOf(image);
  int32_t magic = 0;
  memcpy(&magic, bytes.data() + 160, 4);
  if (magic == ideck::IByteChunk::kVersionMagic)
  {
    bytes.erase(bytes.begin() + 160, bytes.begin() + 168);
    const auto b = MakeInstrument();
    EXPECT_TRUE(b->loadFXBfromBlob(bytes.data(), (int)bytes.size()));
    EXPECT_EQ(values(*b), want);
  }

  // Too short, or damaged: refused, nothing changes.
  const auto c = MakeInstrument();
  const std::vector<uint8_t> live = Snapshot(*c);
  EXPECT_FALSE(c->loadFXBfromBlob(nullptr, 0));
  EXPECT_FALSE(c->loadFXBfromBlob(image.GetData(), 159));
  EXPECT_FALSE(c->loadFXBfromBlob(image.GetData(), image.Size() - 1));
  EXPECT_EQ(Snapshot(*c), live);
}

// ---------------------------------------------------------------------------------------
// The factory bank and the startup bank

TEST_F(StateTest, TheFactoryBankHoldsTheDefaultsInEveryProgram)
{
  const std::string factory = std::string(plug->getPluginPath()) + "init.fxb";
  ASSERT_TRUE(platform::FileExists(factory)) << factory;
  for (int i = 0; i < plug->NPresets(); ++i)
  {
    const ideck::IPreset* p = plug->GetPreset(i);
    ASSERT_TRUE(p->mInitialized) << i;
    EXPECT_STREQ(p->mName, "Init") << i;
  }
  for (int i = 0; i <= Quavermill::kLastParam; ++i)
    EXPECT_EQ(plug->getParameter(i)->Value(), plug->getParameter(i)->GetDefault()) << i;
  EXPECT_STREQ(plug->getStartupFxb(), "");
}

TEST_F(StateTest, TheStartupBankLoadsAtConstructionAndABrokenOneFallsBackToTheFactoryBank)
{
  scribble(*plug, 12);
  const std::vector<double> want = values(*plug);
  plug->ModifyCurrentPreset("Mine");
  const std::string bank = home.Root() + "/startup.fxb";
  ASSERT_TRUE(plug->SaveBankAsFXB(bank.c_str()));
  ASSERT_TRUE(plug->setStartupFxb(bank.c_str()));
  plug.reset();

  plug = MakeInstrument();
  EXPECT_STREQ(plug->getStartupFxb(), bank.c_str());
  EXPECT_EQ(values(*plug), want);
  EXPECT_STREQ(plug->GetPresetName(0), "Mine");

  // A damaged startup bank: the factory bank instead; the startup bank stays as the settings
  // file names it, for the options menu to load again or unselect.
  qmstate::WriteFile(bank, "not a bank at all");
  plug.reset();
  plug = MakeInstrument();
  EXPECT_STREQ(plug->getStartupFxb(), bank.c_str());
  EXPECT_STREQ(plug->GetPresetName(0), "Init");
  EXPECT_EQ(plug->getParameter(Quavermill::kTempo)->Value(), 120);
}

// A startup bank that cannot be loaded is said on the terminal, in one line that names the
// file and the reason, which waits to be shown over the editor as well, and the factory bank
// is used. Reading it neither hangs nor fills memory, whatever it is.
TEST_F(StateTest, AStartupBankThatCannotBeLoadedIsReportedInOneLine)
{
  const std::string root = home.Root();
  ASSERT_TRUE(plug->SaveBankAsFXB((root + "/good.fxb").c_str()));
  const std::string good = qmstate::ReadFile(root + "/good.fxb");
  const struct
  {
    const char* name;
    std::function<std::string()> make;  // the bank's path
    const char* reason;
  } cases[] = {
    {"a folder",
     [&] {
       fs::create_directories(root + "/folder.fxb");
       return root + "/folder.fxb";
     },
     "a folder"},
    {"a loop",
     [&] {
       fs::create_symlink("loop2.fxb", root + "/loop.fxb");
       fs::create_symlink("loop.fxb", root + "/loop2.fxb");
       return root + "/loop.fxb";
     },
     "Too many levels of symbolic links"},
    {"missing", [&] { return root + "/gone.fxb"; }, "No such file or directory"},
    {"empty",
     [&] {
       qmstate::WriteFile(root + "/empty.fxb", "");
       return root + "/empty.fxb";
     },
     "it is empty"},
    {"garbage",
     [&] {
       qmstate::WriteFile(root + "/garbage.fxb", std::string(5000, 'x'));
       return root + "/garbage.fxb";
     },
     "not a bank of this instrument"},
    {"cut short",
     [&] {
       qmstate::WriteFile(root + "/cut.fxb", good.substr(0, good.size() / 2));
       return root + "/cut.fxb";
     },
     "damaged or cut short"},
    {"one byte damaged",
     [&] {
       std::string bank = qmstate::ReadFile(std::string(plug->getPluginPath()) + "init.fxb");
       bank[176] = 0;  // program 0's flag
       qmstate::WriteFile(root + "/onebyte.fxb", bank);
       return root + "/onebyte.fxb";
     },
     "damaged or cut short"},
    {"/dev/zero", [] { return std::string("/dev/zero"); }, "not a regular file"},
    {"200 MB",
     [&] {
       const std::string big = root + "/big.fxb";
       qmstate::WriteFile(big, good);
       EXPECT_EQ(truncate(big.c_str(), 200LL << 20), 0);
       return big;
     },
     "larger than 16 MB"},
  };
  for (const auto& c : cases)
  {
    const std::string path = c.make();
    ASSERT_TRUE(plug->setStartupFxb(path.c_str())) << c.name;
    plug.reset();
    testing::internal::CaptureStderr();
    plug = MakeInstrument();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(plug->getStartupFxb(), path.c_str()) << c.name;
    EXPECT_STREQ(plug->GetPresetName(0), "Init") << c.name << ": the factory bank";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    // The same text waits for the editor's box.
    ASSERT_EQ(plug->pendingErrors().size(), 1u) << c.name;
    EXPECT_EQ("Error: " + plug->pendingErrors()[0] + "\n", err) << c.name;
    EXPECT_NE(err.find("\"" + path + "\""), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
  }
}

// ---------------------------------------------------------------------------------------
// Program operations

TEST_F(StateTest, InitProgramResetsEveryStepAndParameterAndNamesTheProgram)
{
  scribble(*plug, 13);
  plug->initProgram();
  for (int i = 0; i <= Quavermill::kLastParam; ++i)
    EXPECT_EQ(plug->getParameter(i)->Value(), plug->getParameter(i)->GetDefault()) << i;
  EXPECT_STREQ(plug->GetPresetName(plug->GetCurrentPresetIdx()), "Init");
  // Skip and mute off everywhere: the shown bank plays alone.
  for (int s = 0; s < Quavermill::kNumSteps; ++s)
  {
    EXPECT_EQ(plug->getStepParam(Row::kRowSkip, s)->Value(), 0.0);
    EXPECT_EQ(plug->getStepParam(Row::kRowMute, s)->Value(), 0.0);
  }
  // The program itself holds the defaults: restoring it after a change brings them back.
  const int current = plug->GetCurrentPresetIdx();
  plug->getStepParam(Row::kRowPitch, 0)->Set(7);
  ASSERT_TRUE(plug->RestorePreset(current));
  EXPECT_EQ(plug->getStepParam(Row::kRowPitch, 0)->Value(), 0.0);
}

TEST_F(StateTest, CopyAndPasteCarryTheStateAndTheName)
{
  scribble(*plug, 14);
  plug->ModifyCurrentPreset("Source");
  const std::vector<double> want = values(*plug);
  plug->copyPreset();

  plug->changePreset(5);
  scribble(*plug, 15);
  ASSERT_NE(values(*plug), want);
  plug->pastePreset();
  EXPECT_EQ(values(*plug), want);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 5);
  EXPECT_STREQ(plug->GetPresetName(5), "Source");
}

TEST_F(StateTest, PastingIntoTheProgramCopiedFromRestoresItUnderItsName)
{
  scribble(*plug, 17);
  plug->ModifyCurrentPreset("Keeper");
  const std::vector<double> want = values(*plug);
  plug->copyPreset();
  scribble(*plug, 18);
  plug->pastePreset();
  EXPECT_EQ(values(*plug), want);
  EXPECT_STREQ(plug->GetPresetName(plug->GetCurrentPresetIdx()), "Keeper");
}

TEST_F(StateTest, PastingWithoutACopyChangesNothing)
{
  scribble(*plug, 16);
  const std::vector<uint8_t> live = Snapshot(*plug);
  const std::string name = plug->GetPresetName(0);
  plug->pastePreset();
  EXPECT_EQ(Snapshot(*plug), live);
  EXPECT_EQ(plug->GetPresetName(0), name);
}

TEST_F(StateTest, ChangingProgramsKeepsTheEditsOfTheOneLeft)
{
  plug->getStepParam(Row::kRowVelocity, 17)->Set(33);
  plug->changePreset(2);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 2);
  EXPECT_EQ(plug->getStepParam(Row::kRowVelocity, 17)->Value(), 100);
  plug->changePreset(0);
  EXPECT_EQ(plug->getStepParam(Row::kRowVelocity, 17)->Value(), 33);
}

// ---------------------------------------------------------------------------------------
// Program changes from the audio thread. These cases run a second thread, and form a suite of
// their own: the thread-checking build runs them and leaves out the single-threaded rest.

using StateThreadTest = StateTest;

TEST_F(StateThreadTest, AProgramChangeOnAnotherThreadTakesEffectAtOnceAndKeepsTheProgramLeft)
{
  plug->getStepParam(Row::kRowPitch, 3)->Set(-5);
  plug->changePreset(4);  // program 4 holds the defaults; 0 holds the edit
  plug->changePreset(0);
  plug->getStepParam(Row::kRowPitch, 4)->Set(6);  // not stored yet
  const std::vector<uint8_t> live = Snapshot(*plug);
  const ideck::IByteChunk edited = serialize(*plug);

  // As processing does on a MIDI program change, without the main thread's timer.
  qmtest::RunOnThread(kit::ThreadRole::kAudio, [&] { plug->ProcessMidiMsg(ideck::IMidiMsg::ProgramChange(4, 0)); });
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 4);
  EXPECT_EQ(plug->getStepParam(Row::kRowPitch, 3)->Value(), 0.0);
  EXPECT_EQ(plug->getStepParam(Row::kRowPitch, 4)->Value(), 0.0);
  const ideck::IPreset* left = plug->GetPreset(0);
  ASSERT_EQ(left->mChunk.Size(), edited.Size());
  EXPECT_EQ(memcmp(left->mChunk.GetData(), edited.GetData(), (size_t)edited.Size()), 0);

  ASSERT_NE(plug->GetTimer(), nullptr);
  plug->OnTimer(*plug->GetTimer());
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 4);
  plug->changePreset(0);
  EXPECT_EQ(Snapshot(*plug), live);
}

TEST_F(StateThreadTest, TheEditorsProgramChangeLeavesTheSequencersStateToProcessing)
{
  qmrender::Session session;
  session.Prepare(48000.0, 64);
  Quavermill& seq = session.Plug();
  // Control A drives the pan (its default target): every step pans hard left.
  for (int s = 0; s < Quavermill::kNumSteps; ++s) seq.getStepParam(Row::kRowControlA, s)->Set(0);
  ASSERT_TRUE(session.StartSequencer());
  std::vector<double> left(64), right(64);
  const auto blocks = [&](int n) {
    std::thread audio([&] {
      for (int i = 0; i < n; ++i) session.RenderBlock(left.data(), right.data());
    });
    audio.join();
  };
  blocks(200);
  ASSERT_EQ(seq.getPanGain(0), 1.0);
  ASSERT_EQ(seq.getPanGain(1), 0.0);
  seq.seqStop();
  blocks(1);

  seq.changePreset(1);
  // Processing runs on its own thread: the gains are left to it.
  EXPECT_EQ(seq.getPanGain(0), 1.0);
  blocks(1);
  EXPECT_EQ(seq.getPanGain(0), Quavermill::kCenterPan);
  EXPECT_EQ(seq.getPanGain(1), Quavermill::kCenterPan);
  EXPECT_EQ(seq.GetCurrentPresetIdx(), 1);
}

TEST_F(StateThreadTest, ProgramChangesFromProcessingAndProgramWorkOnTheMainThreadKeepTheProgramsWhole)
{
  // Processing switches programs as fast as it can while the main thread loads banks,
  // changes programs and saves the bank: one side at a time, every program ends up holding
  // exactly one state, and the bank saved last loads.
  const std::string fxb = home.Root() + "/bank.fxb", saved = home.Root() + "/saved.fxb";
  ASSERT_TRUE(plug->SaveBankAsFXB(fxb.c_str()));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int i = 0; !stop; ++i)
    {
      plug->ProcessMidiMsg(ideck::IMidiMsg::ProgramChange(i % 64, 0));
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 40; ++i)
  {
    EXPECT_TRUE(plug->LoadBankFromFXB(fxb.c_str()));
    plug->changePreset((i * 7) % 64);
    EXPECT_TRUE(plug->SaveBankAsFXB(saved.c_str()));
    plug->OnTimer(*plug->GetTimer());
  }
  stop = true;
  audio.join();
  plug->OnTimer(*plug->GetTimer());
  ASSERT_EQ(plug->NPresets(), 64);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(plug->GetPreset(i)->mChunk.Size(), kChunkSize) << "program " << i;
  EXPECT_TRUE(plug->LoadBankFromFXB(saved.c_str()));
}

}  // namespace
