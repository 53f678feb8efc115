// The graphics context's drawn controls through the Vellum back end on the headless GPU,
// against golden pictures: the drawn popup menu with a sub-menu open, the drawn text entry
// with its selection and with its caret, a value bubble at full opacity and the frame-rate
// display.
#include <chrono>

#include "ICanvas/Controls/IBubbleControl.h"
#include "ICanvas/Controls/IFPSDisplayControl.h"
#include "ICanvas/Controls/IPopupMenuControl.h"
#include "ICanvas/Controls/ITextEntryControl.h"
#include "canvas/canvas_fixture.h"
#include "common/golden.h"

namespace qmtest {
namespace {

const IColor kBackground(255, 236, 232, 224);

class BuiltinPixels : public VellumCanvasTest
{
protected:
  void Open(int w, int h)
  {
    Make(w, h);
    ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
    g->AttachPanelBackground(kBackground);
  }
  // Frames until state() holds while a frame is drawn (animations move on between frames, so
  // the state is checked before and after); null when it never does within a generous time.
  platform::Ref<platform::Image> FrameWhile(const std::function<bool()>& state)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
      g->Render();
      if (!state()) continue;
      g->SetAllControlsDirty();
      auto img = Frame();
      if (state()) return img;
    }
    return nullptr;
  }
};

TEST_F(BuiltinPixels, DrawnPopupMenuWithASubmenuOpen)
{
  Open(240, 190);
  g->AttachPopupMenuControl(IText(14.f, COLOR_BLACK, "Roboto-Regular"));
  IPopupMenuControl* pm = g->GetPopupMenuControl();
  Painter* owner = Paint(IRECT(20, 10, 90, 30), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_GRAY, r); });
  IPopupMenu menu("Wave");
  menu.AddItem("Saw", -1, IPopupMenu::kChecked);
  menu.AddSeparator();
  menu.AddItem("Square", -1, IPopupMenu::kDisabled);
  menu.AddItem("Heading", -1, IPopupMenu::kTitle);
  menu.AddItem("More", new IPopupMenu("More", {"Noise", "Pulse"}, nullptr));
  g->CreatePopupMenu(*owner, menu, owner->GetRECT());
  pm->OnEndAnimation();
  ASSERT_EQ(pm->GetState(), IPopupMenuControl::kIdling);
  // Over "More": its sub-menu opens beside it; then over "Pulse" there.
  const IRECT more = *pm->GetPanel(0)->Cell(4);
  g->OnMouseOver(more.MW(), more.MH(), IMouseMod());
  ASSERT_EQ(pm->NPanels(), 2);
  pm->OnEndAnimation();
  ASSERT_EQ(pm->GetState(), IPopupMenuControl::kIdling);
  const IRECT pulse = *pm->GetPanel(1)->Cell(1);
  g->OnMouseOver(pulse.MW(), pulse.MH(), IMouseMod());
  auto img = FrameWhile([&] { return pm->GetState() == IPopupMenuControl::kIdling; });
  ASSERT_TRUE(img);
  EXPECT_TRUE(MatchesGolden(*img, "controls", "drawn_popup_menu", 3, 12));
}

TEST_F(BuiltinPixels, DrawnTextEntrySelectionAndCaret)
{
  Open(170, 44);
  g->AttachTextEntryControl();
  ITextEntryControl* entry = g->GetTextEntryControl();
  Painter* owner = Paint(IRECT(10, 10, 160, 34), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_GRAY, r); });
  IText style(14.f, COLOR_BLACK, "Roboto-Regular", kAlignNear, kVAlignMiddle);
  style.mTextEntryBGColor = COLOR_WHITE;
  style.mTextEntryFGColor = IColor(255, 20, 40, 120);
  // Opened with the whole text selected.
  g->CreateTextEntry(*owner, style, owner->GetRECT(), "-12.50 dB", -1);
  auto selected = FrameWhile([] { return true; });
  ASSERT_TRUE(selected);
  EXPECT_TRUE(MatchesGolden(*selected, "controls", "text_entry_selected", 3, 12));
  // End: no selection, the caret after the text (while the blink shows it).
  g->OnKeyDown(0, 0, ideck::IKeyPress("", 0x23, false, false));
  auto caret = FrameWhile([&] { return entry->CaretVisible(); });
  ASSERT_TRUE(caret);
  EXPECT_TRUE(MatchesGolden(*caret, "controls", "text_entry_caret", 3, 12));
}

TEST_F(BuiltinPixels, ValueBubbleAtFullOpacity)
{
  Open(170, 90);
  g->AttachBubbleControl(IText(14.f, COLOR_BLACK, "Roboto-Regular"));
  IBubbleControl* bubble = g->GetBubbleControl(0);
  IControl* caller = Paint(IRECT(10, 30, 40, 60), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_GRAY, r); });
  platform::Ref<platform::Image> img;
  // The bubble holds its full opacity for a second; under load a frame may miss it, so it is
  // shown again until one does not.
  for (int attempt = 0; attempt < 5 && !img; ++attempt)
  {
    g->ShowBubbleControl(caller, 40, 45, "0.75 dB", kHorizontal);
    img = FrameWhile([&] { return bubble->GetState() == IBubbleControl::kShown; });
  }
  ASSERT_TRUE(img);
  EXPECT_FLOAT_EQ(bubble->GetOpacity(), 0.95f);
  EXPECT_TRUE(MatchesGolden(*img, "controls", "value_bubble", 3, 12));
}

TEST_F(BuiltinPixels, FrameRateDisplayGraphsItsSamples)
{
  Open(220, 70);
  auto* fps = new IFPSDisplayControl(IRECT(10, 10, 210, 60));
  // A steady 60 frames per second with ten slow frames (30 per second) in the middle: the
  // filled graph stands at 60/80 of the height with a notch down to 30/80.
  for (int i = 0; i < IFPSDisplayControl::kNumSamples; ++i) fps->Update(i >= 45 && i < 55 ? 1.f / 30.f : 1.f / 60.f);
  g->AttachControl(fps);
  auto img = Frame();
  ASSERT_TRUE(img);
  EXPECT_TRUE(MatchesGolden(*img, "controls", "fps_display", 3, 12));
}

}  // namespace
}  // namespace qmtest
