// The instrument's editor without a display: the instrument against the render host, its
// editor laid out on the recording canvas as the platform class lays it out (the layout,
// then every parameter's value), with the application's resources, and blocks rendered on
// the test's thread so that the sequencer really runs.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "ICanvas/ICanvas.h"
#include "IDeck/IDeckPaths.h"
#include "common/recording_canvas.h"
#include "engine/test_state_fixture.h"
#include "sources/quavermill.h"
#include "sources/quavermill.tags.h"
#include "tools/render_lib.h"

namespace editortest {

using namespace qmeditor;
using ideck::icanvas::IControl;

// The recording canvas finding the editor's pictures and fonts where the application does.
class EditorCanvas : public qmtest::RecordingCanvas
{
public:
  explicit EditorCanvas(Quavermill& plug) : RecordingCanvas(plug, 884, 670)
  {
    onOpen = [this, &plug] {
      plug.LayoutUI(this);
      plug.OnUIOpen();
    };
  }
  const char* GetBundleID() const override { return ideck::kAppBundleID; }
};

class EditorTest : public ::testing::Test
{
protected:
  static constexpr double kRate = 48000.0;
  static constexpr int kBlock = 256;

  void SetUp() override
  {
    session.Prepare(kRate, kBlock);
    plug().SetMakeGraphicsFunc([this] { return canvas = new EditorCanvas(plug()); });
  }
  void TearDown() override
  {
    plug().CloseWindow();
    plug().SetMakeGraphicsFunc(nullptr);
  }

  Quavermill& plug() { return session.Plug(); }
  void Open() { ASSERT_NE(plug().OpenWindow(nullptr), nullptr); }
  IControl* Tag(int tag) const { return canvas->GetControlWithTag(tag); }

  // A framework parameter to a plain value, through the change hook.
  void SetParam(int index, double value)
  {
    plug().GetParam(index)->Set(value);
    plug().OnParamChange(index);
  }
  // Renders blocks until the sequencer's current step is step (at most maxBlocks), then for a
  // fiftieth of a second more (a status leaves processing that often), with the idle refresh
  // running as the main thread's timer runs it, about every 20 ms of audio.
  void RenderUntilStep(int step, int maxBlocks = 4000)
  {
    for (int b = 0; b < maxBlocks && plug().getCurrentStep() != step; ++b) RenderBlock(b);
    ASSERT_EQ(plug().getCurrentStep(), step);
    Render((int)(kRate / 50) / kBlock + 1);
  }
  void Render(int blocks)
  {
    for (int b = 0; b < blocks; ++b) RenderBlock(b);
    plug().OnIdle();
  }
  void RenderBlock(int b)
  {
    double l[kBlock], r[kBlock];
    session.RenderBlock(l, r);
    if (b % 4 == 3) plug().OnIdle();
  }

  qmstate::ScopedConfigHome home;
  qmrender::Session session;
  EditorCanvas* canvas = nullptr;  // owned by the instrument while the editor is open
};

}  // namespace editortest
