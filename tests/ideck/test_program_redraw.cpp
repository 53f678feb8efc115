// Every way the current program changes marks every control of the open editor dirty, so
// that what no parameter drives (the program's number and name) is drawn again at the next
// frame; a program change from another thread does so only once the main thread's timer
// applies it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckTimer.h"
#include "common/other_thread.h"
#include "common/recording_canvas.h"
#include "test_preset_plugin.h"

namespace qmtest {
namespace {

using namespace ideck::icanvas;

// Draws nothing: only its dirty flag is of interest.
class Blank : public IControl
{
public:
  using IControl::IControl;
  void Draw(ICanvas&) override {}
};

// A plug-in with its editor open: a control bound to parameter 0 and two bound to none.
class ProgramRedraw : public ::testing::Test
{
protected:
  ProgramRedraw()
  {
    plug.SetMakeGraphicsFunc([this] { return g = new RecordingCanvas(plug); });
    plug.OpenWindow(nullptr);
    g->AttachControl(new Blank(IRECT(0, 0, 10, 10), 0));
    g->AttachControl(new Blank(IRECT(20, 0, 30, 10)));
    g->AttachControl(new Blank(IRECT(40, 0, 50, 10)));
    plug.Slot(3)->SetName("Third");
    plug.Scramble(1);
    plug.ModifyCurrentPreset();
    g->SetAllControlsClean();
  }
  int DirtyControls()
  {
    int n = 0;
    g->ForAllControlsFunc([&n](IControl* c) { n += c->IsDirty() ? 1 : 0; });
    return n;
  }

  TestPlug plug;
  RecordingCanvas* g = nullptr;
};

TEST_F(ProgramRedraw, EveryProgramChangeMarksEveryControlDirty)
{
  IByteChunk bank, program;
  ASSERT_TRUE(plug.MakeFXB(bank));
  ASSERT_TRUE(plug.MakeFXP(program));
  struct Case
  {
    const char* name;
    std::function<bool()> change;
    int dirty;
  };
  const Case cases[] = {
    {"a program by name", [&] { return plug.RestorePreset("Third"); }, 3},
    {"another program", [&] { return plug.RestorePreset(5); }, 3},
    {"the same program again", [&] { return plug.RestorePreset(plug.GetCurrentPresetIdx()); }, 3},
    {"renamed", [&] { return (plug.ModifyCurrentPreset("Renamed"), true); }, 3},
    {"a bank loaded", [&] { return plug.LoadBankFromFXBData(bank.GetData(), bank.Size()); }, 3},
    {"a program loaded", [&] { return plug.LoadPresetFromFXPData(program.GetData(), program.Size()); }, 3},
    {"captured without a new name", [&] { return (plug.ModifyCurrentPreset(), true); }, 0},
    {"a program outside the slots", [&] { return !plug.RestorePreset(64); }, 0},
    {"a damaged bank", [&] { return !plug.LoadBankFromFXBData(bank.GetData(), bank.Size() / 2); }, 0},
  };
  for (const Case& k : cases)
  {
    SCOPED_TRACE(k.name);
    g->SetAllControlsClean();
    const int before = plug.presetsModified;
    ASSERT_TRUE(k.change());
    EXPECT_EQ(DirtyControls(), k.dirty);
    EXPECT_EQ(plug.presetsModified - before, k.dirty ? 1 : 0) << "the instrument hears of it after the marking";
  }
}

TEST_F(ProgramRedraw, AProgramChangeFromProcessingMarksOnlyOnTheMainThread)
{
  RunOnThread(kit::ThreadRole::kAudio, [&] { plug.RestorePreset(3); });
  EXPECT_EQ(DirtyControls(), 0) << "the editor is not touched from another thread";
  EXPECT_NE(plug.GetCurrentPresetIdx(), 3);
  std::unique_ptr<Timer> tick(Timer::Create([](Timer&) {}, 1000));
  plug.OnTimer(*tick);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 3);
  EXPECT_EQ(DirtyControls(), 3);
}

TEST_F(ProgramRedraw, NothingIsMarkedWhileTheEditorIsClosed)
{
  plug.CloseWindow();
  EXPECT_TRUE(plug.RestorePreset(3));
  plug.ModifyCurrentPreset("Closed");
  EXPECT_EQ(plug.presetsModified, 2);
}

}  // namespace
}  // namespace qmtest
