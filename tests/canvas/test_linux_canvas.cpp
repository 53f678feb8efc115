// The Linux platform class and its view in a window of the window layer (a model window, no
// display): opening and closing, the redraw timer's render rule, the presented pixels at
// several scales, the event road from platform events to controls and parameters, and keys.
#include <chrono>

#include "ICanvas/Drawing/MVLMcontext.h"
#include "ICanvas/IControlBases.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "IDeck/IDeckParameter.h"
#include "canvas_fixture.h"
#include "common/alloc_counter.h"
#include "common/busy_main_loop.h"
#include "common/sanitizer.h"
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/Event.h"
#include "platform/Pointer.h"
#include "platform/Screen.h"
#include "platform/Testing.h"
#include "platform/Window.h"

namespace qmtest {
namespace {

// A plug-in object with one parameter, "Gain" (0..1), whose editor lays out a background, a
// drag control bound to the gain, and text.
class EditorPlug : public ICEditorDelegate
{
public:
  EditorPlug() : ICEditorDelegate(1)
  {
    GetParam(0)->InitDouble("Gain", 0., 0., 1., 0.);
    SetMakeGraphicsFunc([] { return new ICanvasLinux(*sPlug, 100, 60, 60, 1.f); });
    SetLayoutFunc([this](ICanvas* g) { Layout(g); });
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}
  void SendParameterValueFromUI(int idx, double value) override
  {
    values.push_back(value);
    ICEditorDelegate::SendParameterValueFromUI(idx, value);
  }
  // The host's part: the window resized around the editor (when a test gives a function).
  bool EditorResizeFromUI(int width, int height, bool needsPlatformResize) override
  {
    if (needsPlatformResize && onResize) onResize(width, height);
    return true;
  }
  std::vector<double> values;
  std::function<void(int, int)> onResize;
  static inline EditorPlug* sPlug = nullptr;

private:
  // Dragging up by 50 points turns the value from 0 to 1.
  class Drag : public IControl
  {
  public:
    Drag(const IRECT& r) : IControl(r, 0) {}
    void Draw(ICanvas& g) override
    {
      g.FillRect(COLOR_BLACK, mRECT);
      g.FillRect(COLOR_GREEN, mRECT.GetFromBottom(mRECT.H() * (float)GetValue()));
    }
    void OnMouseDrag(float, float, float, float dy, const IMouseMod&) override
    {
      SetValue(std::clamp(GetValue() - dy / 50., 0., 1.));
      SetDirty(true);
    }
  };
  void Layout(ICanvas* g)
  {
    g->LoadFont("Roboto-Regular", kRoboto);
    g->AttachPanelBackground(COLOR_WHITE);
    g->AttachControl(new Drag(IRECT(10, 5, 30, 55)), 1);
    g->AttachControl(new Painter(IRECT(40, 20, 100, 40), [](ICanvas& c, const IRECT& r) {
      c.DrawText(IText(14.f, COLOR_BLUE, "Roboto-Regular"), "Gain", r);
    }));
  }
};

class LinuxCanvas : public ::testing::Test
{
protected:
  LinuxCanvas()
  {
    EditorPlug::sPlug = &plug;
    window = platform::MakeRef<platform::Window>(platform::Rect{0, 0, 200, 120}, platform::Window::kTitled);
  }
  ~LinuxCanvas() override
  {
    plug.CloseWindow();
    window->Close();
  }
  ICanvasLinux* Open()
  {
    plug.OpenWindow(window->ContentView());
    return static_cast<ICanvasLinux*>(plug.GetUI());
  }
  ICanvasView* View() { return static_cast<ICanvasLinux*>(plug.GetUI())->GetView(); }
  // Waits for the redraw timer to draw a frame and the window to show it.
  bool WaitForFrame()
  {
    const int before = View()->FramesDrawn();
    const bool drawn = platform::RunUntil([&] { return View()->FramesDrawn() > before; }, 10000);
    window->DisplayIfNeeded();
    return drawn;
  }
  // A backing-store pixel at a point of the editor (top-left origin), 0xAARRGGBB.
  uint32_t Pixel(double x, double y)
  {
    const double s = window->BackingScale();
    const platform::Point base = View()->ConvertPointToView({x, y}, nullptr);  // y upward
    return window->BackingPixel((int)(base.x * s), (int)((window->ContentView()->Frame().h - base.y) * s));
  }
  void Send(platform::Event::Type type, double x, double y)
  {
    platform::Event e;
    e.type = type;
    const platform::Point base = View()->ConvertPointToView({x, y}, nullptr);
    e.location = base;
    window->SendEvent(e);
  }

  EditorPlug plug;
  platform::Ref<platform::Window> window;
};

TEST_F(LinuxCanvas, OpensIntoTheWindowAndShowsItsFrames)
{
  ICanvasLinux* g = Open();
  ASSERT_TRUE(g && g->WindowIsOpen());
  ASSERT_TRUE(g->GetDrawContext()) << "no GPU renderer on the headless device";
  EXPECT_EQ(View()->Superview(), window->ContentView());
  EXPECT_EQ(window->FirstResponder(), View());
  ASSERT_TRUE(WaitForFrame());
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu) << "background";
  EXPECT_EQ(Pixel(20, 30), 0xFF000000u) << "the control at value 0";
}

TEST_F(LinuxCanvas, TheTimerDrawsOnlyWhenSomethingIsDirty)
{
  Open();
  ASSERT_TRUE(WaitForFrame());
  const int frames = View()->FramesDrawn();
  platform::RunLoop::RunFor(150);  // several ticks with nothing dirty
  EXPECT_EQ(View()->FramesDrawn(), frames);
  plug.GetUI()->GetControlWithTag(1)->SetDirty(false);
  EXPECT_TRUE(WaitForFrame());
}

TEST_F(LinuxCanvas, AnIdleEditorTicksRarelyAndWakesOnTheFirstChange)
{
  Open();
  ASSERT_TRUE(WaitForFrame());
  ASSERT_TRUE(platform::RunUntil([&] { return View()->IsIdle(); }, 20000)) << "a second with nothing dirty";
  const int frames = View()->FramesDrawn(), ticks = View()->Ticks();
  const auto t0 = std::chrono::steady_clock::now();
  platform::RunLoop::RunFor(1000);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LE(View()->Ticks() - ticks, (int)(ms / ICanvasView::kIdleIntervalMs) + 1) << "idle ticks in " << ms << " ms";
  EXPECT_EQ(View()->FramesDrawn(), frames);
  {
    // A tick with nothing dirty draws nothing and allocates nothing.
    const bool hooked = AllocationCounter::Works();
    AllocationCounter count;
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(View()->Render());
    const long allocations = count.Stop();
    if (hooked)
    {
      EXPECT_EQ(allocations, 0);
    }
  }
  // A control that becomes dirty brings the frame rate back at once.
  plug.GetUI()->GetControlWithTag(1)->SetDirty(false);
  EXPECT_FALSE(View()->IsIdle());
  EXPECT_TRUE(WaitForFrame());
  // So does input.
  ASSERT_TRUE(platform::RunUntil([&] { return View()->IsIdle(); }, 20000));
  Send(platform::Event::Type::MouseMoved, 5, 5);
  EXPECT_FALSE(View()->IsIdle());
}

// A frame waits while other work is ready: a dirty editor draws nothing while posted calls
// keep the main loop busy (as input events do), so that a frame slow to draw never holds
// input back; then it draws.
TEST_F(LinuxCanvas, FramesWaitWhileOtherWorkIsReady)
{
  Open();
  ASSERT_TRUE(WaitForFrame());
  const int frames = View()->FramesDrawn();
  {
    const BusyMainLoop busy(std::chrono::milliseconds(300));
    plug.GetUI()->GetControlWithTag(1)->SetDirty(false);
    while (busy.Running()) platform::RunLoop::RunPending(1);
    EXPECT_EQ(View()->FramesDrawn(), frames) << "drawn while other work was ready";
  }
  EXPECT_TRUE(platform::RunUntil([&] { return View()->FramesDrawn() > frames; }, 10000));
}

TEST_F(LinuxCanvas, DraggingAControlSendsItsParameterAndRedraws)
{
  Open();
  ASSERT_TRUE(WaitForFrame());
  Send(platform::Event::Type::MouseDown, 20, 50);
  for (int y = 45; y >= 25; y -= 5) Send(platform::Event::Type::MouseDragged, 20, y);
  Send(platform::Event::Type::MouseUp, 20, 25);
  ASSERT_FALSE(plug.values.empty());
  EXPECT_NEAR(plug.values.back(), 0.5, 1e-6) << "25 points up is half the range";
  EXPECT_NEAR(plug.GetParam(0)->Value(), 0.5, 1e-6);
  ASSERT_TRUE(WaitForFrame());
  EXPECT_EQ(Pixel(20, 50), 0xFF00FF00u) << "the lower half shows the value";
  EXPECT_EQ(Pixel(20, 10), 0xFF000000u);
}

TEST_F(LinuxCanvas, ResizingAndRescalingKeepTheFrameCrispAtEverySize)
{
  ICanvasLinux* g = Open();
  g->SetScaleConstraints(0.25f, 2.f);
  for (float scale : {0.25f, 0.5f, 1.f, 1.5f, 2.f})
  {
    g->Resize(100, 60, scale);
    ASSERT_TRUE(WaitForFrame()) << scale;
    EXPECT_EQ(View()->Frame().w, (double)(int)(100 * scale));
    EXPECT_EQ(View()->Frame().h, (double)(int)(60 * scale));
    EXPECT_EQ(g->GetMainFrameBuffer() != nullptr, true);
    EXPECT_EQ(Pixel(5 * scale, 5 * scale), 0xFFFFFFFFu) << scale;
    EXPECT_EQ(Pixel(20 * scale, 30 * scale), 0xFF000000u) << scale;
  }
}

// Each frame reads back and shows only what it drew: many frames of one control leave the
// window exactly as a frame of every control does, at a whole and a fractional draw scale,
// and a frame shows nothing outside its control's rectangle.
TEST_F(LinuxCanvas, FramesOfOneControlLeaveTheWindowAsAFullRedrawDoes)
{
  ICanvasLinux* g = Open();
  ASSERT_TRUE(g->GetDrawContext()) << "no GPU renderer on the headless device";
  g->SetScaleConstraints(0.25f, 2.f);
  const auto backing = [&] {
    std::vector<uint32_t> px;
    for (int y = 0; y < window->BackingHeight(); ++y)
      for (int x = 0; x < window->BackingWidth(); ++x) px.push_back(window->BackingPixel(x, y));
    return px;
  };
  for (float scale : {1.f, 1.5f})
  {
    g->Resize(100, 60, scale);
    ASSERT_TRUE(WaitForFrame()) << scale;
    IControl* drag = g->GetControlWithTag(1);
    for (int i = 0; i <= 40; ++i)
    {
      drag->SetValue((i * 7 % 41) / 40.);
      drag->SetDirty(false);
      ASSERT_TRUE(View()->Render());
    }
    EXPECT_EQ(Pixel(20 * scale, 10 * scale), 0xFF000000u) << "the last value, " << 34 / 40.;
    const std::vector<uint32_t> partial = backing();
    g->SetAllControlsDirty();
    ASSERT_TRUE(View()->Render());
    EXPECT_TRUE(backing() == partial) << "scale " << scale;

    // A mark in the window beside the control survives the control's next frame.
    const platform::Point at = View()->ConvertPointToView({40 * scale, 2 * scale}, nullptr);  // y upward
    {
      auto mark = window->BackingGraphics();
      mark->SetFillColor({1, 0, 0, 1});
      mark->FillRect({at.x, window->ContentView()->Frame().h - at.y, 1, 1});
    }
    EXPECT_EQ(Pixel(40 * scale, 2 * scale), 0xFFFF0000u) << scale;
    drag->SetDirty(false);
    ASSERT_TRUE(View()->Render());
    EXPECT_EQ(Pixel(40 * scale, 2 * scale), 0xFFFF0000u) << scale;
    EXPECT_EQ(Pixel(20 * scale, 30 * scale), 0xFF00FF00u) << scale;
  }
}

// A control marked dirty whose drawing has not changed (the same value, again and again, as an
// idle refresh may mark it) leaves the framebuffer as it is: its frames are dropped before the
// GPU and nothing is read back or shown again; its next change is drawn, and the window shows
// what a full redraw shows.
TEST_F(LinuxCanvas, RedrawsThatWouldChangeNoPixelAreDropped)
{
  ICanvasLinux* g = Open();
  ASSERT_TRUE(g->GetDrawContext()) << "no GPU renderer on the headless device";
  ASSERT_TRUE(WaitForFrame());
  const MVLMcontext_vQuavermill_app* renderer = mtlvlm__renderer(static_cast<VLMcontext*>(g->GetDrawContext()));
  IControl* drag = g->GetControlWithTag(1);
  drag->SetValue(0.5);
  drag->SetDirty(false);
  ASSERT_TRUE(View()->Render());
  const int repeated = renderer->_repeatedFrames;
  // A mark over the control: a frame shown again would paint over it.
  const platform::Point at = View()->ConvertPointToView({20, 10}, nullptr);  // y upward
  {
    auto mark = window->BackingGraphics();
    mark->SetFillColor({1, 0, 0, 1});
    mark->FillRect({at.x, window->ContentView()->Frame().h - at.y, 1, 1});
  }
  for (int i = 0; i < 30; ++i)
  {
    drag->SetDirty(false);
    ASSERT_TRUE(View()->Render());
  }
  EXPECT_EQ(renderer->_repeatedFrames, repeated + 30);
  EXPECT_EQ(Pixel(20, 10), 0xFFFF0000u) << "nothing shown again";

  drag->SetValue(1.0);
  drag->SetDirty(false);
  ASSERT_TRUE(View()->Render());
  EXPECT_EQ(renderer->_repeatedFrames, repeated + 30) << "a change is drawn";
  EXPECT_EQ(Pixel(20, 10), 0xFF00FF00u);
  std::vector<uint32_t> partial;
  for (int y = 0; y < window->BackingHeight(); ++y)
    for (int x = 0; x < window->BackingWidth(); ++x) partial.push_back(window->BackingPixel(x, y));
  g->SetAllControlsDirty();
  ASSERT_TRUE(View()->Render());
  for (int y = 0, i = 0; y < window->BackingHeight(); ++y)
    for (int x = 0; x < window->BackingWidth(); ++x, ++i)
      ASSERT_EQ(window->BackingPixel(x, y), partial[(size_t)i]) << x << ", " << y;
}

TEST_F(LinuxCanvas, OpeningAndClosingManyTimesLeavesTheCachesCounted)
{
  // A hundred times; ten in the sanitizer builds, whose leak check at the end sees the rest.
  const int times = QM_TEST_SANITIZED ? 10 : 100;
  for (int i = 0; i < times; ++i)
  {
    ICanvasLinux* g = Open();
    ASSERT_TRUE(g);
    EXPECT_EQ(FontDataCache().Users(), 1);
    EXPECT_EQ(FontDescriptorCache().Users(), 1);
    View()->Render();
    plug.CloseWindow();
    EXPECT_EQ(plug.GetUI(), nullptr);
  }
  EXPECT_EQ(FontDataCache().Users(), 0);
  EXPECT_EQ(FontDataCache().Size(), 0);
  EXPECT_EQ(FontDescriptorCache().Size(), 0);
  EXPECT_TRUE(window->ContentView()->Subviews().empty());
}

// Opens a menu of its own on a click and logs the choice.
class MenuButton : public IControl
{
public:
  MenuButton(const IRECT& r, std::vector<std::string>& log) : IControl(r), mLog(log)
  {
    mMenu.AddItem("Saw");
    mMenu.AddSeparator();
    mMenu.AddItem("Square", -1, IPopupMenu::kChecked);
    auto* sub = new IPopupMenu("More");
    sub->AddItem("Noise");
    sub->AddItem("Pulse");
    mMenu.AddItem("More", sub);
  }
  void Draw(ICanvas&) override {}
  void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreatePopupMenu(*this, mMenu, mRECT); }
  void OnPopupMenuSelection(IPopupMenu* menu, int) override
  {
    mLog.push_back(menu ? std::string(menu->GetRootTitle()) + ":" + menu->GetChosenItem()->GetText() : "none");
  }

private:
  IPopupMenu mMenu{"Wave"};
  std::vector<std::string>& mLog;
};

TEST_F(LinuxCanvas, PopupMenusAnswerWithTheChosenItemOfTheirMenu)
{
  // With a display the menu would wait for the user; this test gives the answers itself.
  if (platform::IsDisplayOpen()) GTEST_SKIP() << "a display is open in this process";
  ICanvasLinux* g = Open();
  std::vector<std::string> log;
  g->AttachControl(new MenuButton(IRECT(40, 5, 90, 15), log));
  struct Case
  {
    int answer;
    const char* chosen;
  };
  for (const Case& c : {Case{2, "Wave:Square"}, Case{0, "Wave:Saw"}, Case{-1, "none"}})
  {
    platform::testing::SetMenuAnswer(c.answer);
    Send(platform::Event::Type::MouseDown, 50, 10);
    Send(platform::Event::Type::MouseUp, 50, 10);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.chosen);
  }
  platform::testing::ClearAnswers();
}

// Prompts for the gain's value in a text field when clicked.
class GainEntry : public IControl
{
public:
  explicit GainEntry(const IRECT& r) : IControl(r, 0) { DisablePrompt(false); }
  void Draw(ICanvas&) override {}
  void OnMouseDown(float, float, const IMouseMod&) override { PromptUserInput(0); }
};

// The window here is a model that is never shown: no field can open. The prompt says so by
// leaving no control in text entry, so drags (which wait while a field is open) still work.
TEST_F(LinuxCanvas, WithoutAShownWindowNoTextFieldOpensAndDragsGoOn)
{
  ICanvasLinux* g = Open();
  g->AttachControl(new GainEntry(IRECT(40, 45, 90, 55)));
  Send(platform::Event::Type::MouseDown, 50, 50);
  Send(platform::Event::Type::MouseUp, 50, 50);
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr);
  EXPECT_EQ(View()->GetTextFieldView(), nullptr);
  EXPECT_TRUE(View()->Subviews().empty()) << "no field's place is left in the view";
  g->ForceEndUserEdit();
  Send(platform::Event::Type::MouseDown, 20, 50);
  Send(platform::Event::Type::MouseDragged, 20, 25);
  Send(platform::Event::Type::MouseUp, 20, 25);
  EXPECT_NEAR(plug.GetParam(0)->Value(), 0.5, 1e-6) << "the drag reached the control";
  // A closed editor opens no field either, and its controls are gone.
  g->CloseWindow();
  g->CreatePlatformTextEntry(0, IText(), IRECT(40, 45, 90, 55), 7, "0.5");
  EXPECT_EQ(g->GetControlInTextEntry(), nullptr);
  g->ForceEndUserEdit();
}

// A screen point as a comparable pair.
std::pair<double, double> PointXY(platform::Point p) { return {p.x, p.y}; }

// A knob that hides the pointer while dragged (the default), and counts mouse-outs.
class HidingKnob : public IKnobControlBase
{
public:
  HidingKnob(const IRECT& r) : IKnobControlBase(r, 0) {}
  void Draw(ICanvas& g) override { g.FillRect(COLOR_GRAY, mRECT); }
  void OnMouseOut() override
  {
    ++outs;
    IKnobControlBase::OnMouseOut();
  }
  int outs = 0;
};

TEST_F(LinuxCanvas, ADraggedKnobHoldsTheHiddenPointerWhereItWasPressed)
{
  if (platform::IsDisplayOpen()) GTEST_SKIP() << "the pointer is the X server's here";
  ICanvasLinux* g = Open();
  g->AttachControl(new HidingKnob(IRECT(40, 40, 80, 80)));
  const platform::Point press = window->ConvertBaseToScreen(View()->ConvertPointToView({60, 60}, nullptr));
  platform::pointer::Warp(press);
  Send(platform::Event::Type::MouseDown, 60, 60);
  EXPECT_TRUE(g->IsCursorHidden());
  EXPECT_TRUE(platform::Cursor::IsHidden());
  // Each move is seen, then the pointer is put back: two moves of 10 points up from the
  // press point turn the knob twice as far as one.
  std::vector<double> values;
  for (int i = 0; i < 2; ++i)
  {
    Send(platform::Event::Type::MouseDragged, 60, 50);
    EXPECT_EQ(PointXY(platform::pointer::Location()), PointXY(press)) << "move " << i;
    values.push_back(plug.GetParam(0)->Value());
  }
  ASSERT_GT(values[0], 0.);
  EXPECT_NEAR(values[1], 2 * values[0], 1e-9) << "the second move counted from the lock point";
  Send(platform::Event::Type::MouseUp, 60, 50);
  EXPECT_FALSE(g->IsCursorHidden());
  EXPECT_FALSE(platform::Cursor::IsHidden());
  EXPECT_EQ(PointXY(platform::pointer::Location()), PointXY(press)) << "released where it was pressed";
  float x, y;
  g->GetMouseLocation(x, y);
  EXPECT_FLOAT_EQ(x, 60.f);
  EXPECT_FLOAT_EQ(y, 60.f);
}

TEST_F(LinuxCanvas, HidingTwiceKeepsTheLockAndShowingClearsIt)
{
  if (platform::IsDisplayOpen()) GTEST_SKIP() << "the pointer is the X server's here";
  ICanvasLinux* g = Open();
  platform::pointer::Warp(window->ConvertBaseToScreen(View()->ConvertPointToView({30, 30}, nullptr)));
  // Whether a move to (40, 40) is followed (unlocked) or held at the previous point (locked).
  const auto locked = [&] {
    float px = 0, py = 0;
    g->DoCursorLock(40, 40, px, py);
    return px != 40.f;
  };
  g->HideMouseCursor(true, false);
  EXPECT_FALSE(locked());
  g->HideMouseCursor(true, true);  // already hidden: nothing changes, not even the lock
  EXPECT_FALSE(locked());
  g->HideMouseCursor(false, true);
  g->HideMouseCursor(true, true);
  EXPECT_TRUE(locked());
  g->HideMouseCursor(false, true);
  EXPECT_FALSE(locked());
  EXPECT_FALSE(platform::Cursor::IsHidden());
}

TEST_F(LinuxCanvas, PointerMovesAreInGuiPointsAtEveryScale)
{
  if (platform::IsDisplayOpen()) GTEST_SKIP() << "the pointer is the X server's here";
  ICanvasLinux* g = Open();
  g->SetScaleConstraints(0.25f, 2.f);
  for (float scale : {1.f, 2.f, 0.5f})
  {
    g->Resize(100, 60, scale);
    g->MoveMouseCursor(25.f, 10.f);
    const platform::Point s = platform::pointer::Location();
    const platform::Point expected =
      window->ConvertBaseToScreen(View()->ConvertPointToView({25 * scale, 10 * scale}, nullptr));
    EXPECT_EQ(PointXY(s), PointXY(expected)) << scale;
    float x, y;
    g->GetMouseLocation(x, y);
    EXPECT_FLOAT_EQ(x, 25.f) << scale;
    EXPECT_FLOAT_EQ(y, 10.f) << scale;
  }
}

TEST_F(LinuxCanvas, LeavingTheEditorEndsMouseOverOnceNoControlHoldsTheMouse)
{
  ICanvasLinux* g = Open();
  auto* knob = static_cast<HidingKnob*>(g->AttachControl(new HidingKnob(IRECT(40, 40, 80, 80))));
  const auto sendWindow = [&](platform::Event::Type type) {
    platform::Event e;
    e.type = type;
    e.location = {-5, -5};  // outside the window
    window->SendEvent(e);
  };
  // Leaving without a held control: mouse-out at once.
  Send(platform::Event::Type::MouseMoved, 60, 60);
  sendWindow(platform::Event::Type::MouseExited);
  EXPECT_EQ(knob->outs, 1);
  // Leaving during a drag: mouse-out after the release, which the knob still gets.
  Send(platform::Event::Type::MouseDown, 60, 60);
  sendWindow(platform::Event::Type::MouseExited);
  EXPECT_EQ(knob->outs, 1) << "not while the knob holds the mouse";
  Send(platform::Event::Type::MouseUp, 60, 60);
  EXPECT_FALSE(g->IsCursorHidden()) << "the knob had its release";
  EXPECT_EQ(knob->outs, 2);
  // Coming back after a drag that left: no late mouse-out on the next release.
  Send(platform::Event::Type::MouseDown, 60, 60);
  sendWindow(platform::Event::Type::MouseExited);
  platform::Event back;  // the pointer comes back into the window
  back.type = platform::Event::Type::MouseEntered;
  back.location = View()->ConvertPointToView({60, 60}, nullptr);
  window->SendEvent(back);
  Send(platform::Event::Type::MouseUp, 60, 60);
  EXPECT_EQ(knob->outs, 2);
}

TEST_F(LinuxCanvas, EnteringTheEditorShowsItsCursorAgain)
{
  ICanvasLinux* g = Open();
  EXPECT_EQ(g->SetMouseCursor(kIBeam), kArrow);
  EXPECT_EQ(platform::Cursor::Current()->GetShape(), platform::Cursor::Shape::IBeam);
  platform::Event out;
  out.type = platform::Event::Type::MouseExited;
  window->SendEvent(out);
  platform::Cursor::Standard(platform::Cursor::Shape::Arrow)->Set();  // shown elsewhere
  Send(platform::Event::Type::MouseMoved, 20, 20);
  EXPECT_EQ(platform::Cursor::Current()->GetShape(), platform::Cursor::Shape::IBeam);
  EXPECT_EQ(g->SetMouseCursor(kSizeWE), kIBeam);
  plug.CloseWindow();
  auto closed = std::make_unique<ICanvasLinux>(plug, 100, 60, 60, 1.f);
  EXPECT_EQ(closed->SetMouseCursor(kHand), kArrow) << "recorded while closed";
  EXPECT_EQ(closed->SetMouseCursor(kArrow), kHand);
}

// A drag of the corner handle, its window low on a screen with a panel along the bottom: the
// window is in a live resize while each step resizes it (the window layer then keeps it where
// it is), and the editor stops growing where the window reaches the work area's bottom.
TEST_F(LinuxCanvas, ACornerDragIsALiveResizeThatStopsAtTheWorkArea)
{
  platform::Screen screen;
  screen.frame = {0, 0, 1920, 1080};
  screen.visibleFrame = {0, 60, 1920, 1020};
  platform::testing::SetScreens({screen});
  // The editor's 100 x 60 fills the window, whose top is at 260: 200 of room below it.
  window->SetFrame({100, 200, 100, 60}, false);
  ICanvasLinux* g = Open();
  g->SetScaleConstraints(0.5f, 4.f);
  g->AttachCornerResizer(kResizeModeScale, false);
  std::vector<bool> live;
  plug.onResize = [&](int w, int h) {
    live.push_back(window->InLiveResize());
    const platform::Rect f = window->Frame();
    window->SetFrame({f.x, f.MaxY() - h, (double)w, (double)h}, false);
  };
  Send(platform::Event::Type::MouseDown, 98, 58);
  EXPECT_TRUE(g->IsDragResizing());
  // Inside the room the corner follows the pointer (2 beyond it): 110 / 60 sets the scale.
  Send(platform::Event::Type::MouseDragged, 198, 108);
  EXPECT_NEAR(g->GetDrawScale(), 110.f / 60.f, 1e-4);
  // Past it the height stops at 200: scale 200 / 60, not the 4 the pointer asks.
  Send(platform::Event::Type::MouseDragged, 398, 398);
  EXPECT_NEAR(g->GetDrawScale(), 200.f / 60.f, 1e-4);
  Send(platform::Event::Type::MouseUp, 398, 398);
  EXPECT_EQ(window->Frame().MaxY(), 260.) << "the top edge stays";
  EXPECT_NEAR(window->Frame().y, 60., 1.) << "at the work area's bottom";
  EXPECT_EQ(live, (std::vector<bool>{true, true}));
  EXPECT_FALSE(window->InLiveResize());
  // A new size chosen otherwise is no live resize.
  g->Resize(100, 60, 1.f);
  EXPECT_EQ(live.back(), false);
  platform::testing::SetScreens({});
}

TEST(PlatformKeys, BecomeVirtualKeysAndText)
{
  struct Case
  {
    int keyCode;
    const char* chars;
    unsigned modifiers;
    int vk;
    int flags;
  };
  using E = platform::Event;
  const Case cases[] = {
    {0, "a", 0, 65, 1},
    {0, "a", E::kShift, 65, 1 | 4},
    {18, "!", E::kShift, 33, 0},  // punctuation: text only, Shift dropped
    {76, "\x03", 0, 0x800D, 1},  // keypad Enter
    {300, "", 0, 1324, 1},  // no characters: key code + 1024
    {0, "\xEF\x9C\x84", 0, 112, 1},  // U+F704, F1 as a character
    {48, "\x19", E::kCommand, 9, 1 | 8},  // back-tab with Command
    {48, "\x19", 0, 25, 0},
    {36, "\r", 0, 13, 1},
    {123, "", E::kOption, 37, 1 | 16},
  };
  for (const Case& c : cases)
  {
    E e;
    e.type = E::Type::KeyDown;
    e.keyCode = c.keyCode;
    e.charactersIgnoringModifiers = c.chars;
    e.modifiers = c.modifiers;
    int flags = 0;
    EXPECT_EQ(PlatformKeyToVK(e, flags), c.vk) << c.keyCode << " " << c.chars;
    EXPECT_EQ(flags, c.flags) << c.keyCode << " " << c.chars;
  }
}

}  // namespace
}  // namespace qmtest
