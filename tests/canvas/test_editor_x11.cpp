// A test editor in a real window under the X server: bitmap controls, text and a path drawn
// through the GPU into the window, turned, clicked and typed into with real input through
// XTEST, its parameters checked on the plug-in object, and the window compared with golden
// pictures at scale 1 and 2.
#include "ICanvas/Controls/IBitmapControls.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "IDeck/IDeckParameter.h"
#include "canvas_fixture.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/Cursor.h"
#include "platform/Display.h"
#include "platform/FieldEditor.h"
#include "platform/Pointer.h"
#include "platform/RunLoop.h"
#include "platform/Testing.h"
#include "platform/Window.h"
#include "platform/gpu/Gpu.h"

#include <set>

#include <sys/resource.h>

namespace qmtest {
namespace {

// A screen point as a comparable pair.
std::pair<double, double> XY(platform::Point p) { return {p.x, p.y}; }

// Filmstrips drawn at 1x and 2x: a knob of 5 frames whose bar grows with the value, and a
// switch of 2 frames, grey off and green on.
void WriteFilmstrips(const std::string& dir)
{
  for (int scale : {1, 2})
  {
    const std::string suffix = scale == 1 ? ".png" : "@2x.png";
    const int k = 30 * scale, frames = 5;
    std::vector<uint32_t> knob((size_t)k * k * frames, 0xFF303840u);
    for (int f = 0; f < frames; ++f)
      for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x)
        {
          const int dx = x - k / 2, dy = y - k / 2;
          const bool ring = dx * dx + dy * dy <= (k / 2 - scale) * (k / 2 - scale);
          const bool bar =
            x >= k / 2 - 2 * scale && x < k / 2 + 2 * scale && y >= k / 2 - (f * k / 2) / (frames - 1) && y <= k / 2;
          knob[(size_t)(f * k + y) * k + x] = bar ? 0xFFF0A020u : ring ? 0xFF5A6470u : 0xFF303840u;
        }
    platform::Image::FromPixels(knob.data(), k, k * frames, k * 4)->WritePng(dir + "/knob" + suffix);
    const int sw = 40 * scale, sh = 20 * scale;
    std::vector<uint32_t> sw2((size_t)sw * sh * 2);
    for (int y = 0; y < sh * 2; ++y)
      for (int x = 0; x < sw; ++x)
      {
        const bool on = y >= sh;
        const bool thumb = on ? x >= sw / 2 : x < sw / 2;
        sw2[(size_t)y * sw + x] = thumb ? (on ? 0xFF30C050u : 0xFF909090u) : 0xFF404040u;
      }
    platform::Image::FromPixels(sw2.data(), sw, sh * 2, sw * 4)->WritePng(dir + "/switch" + suffix);
  }
}

// Opens its parameter's value menu when clicked.
class MenuArea : public IControl
{
public:
  MenuArea(const IRECT& r, int paramIdx) : IControl(r, paramIdx) { DisablePrompt(false); }
  void Draw(ICanvas&) override {}
  void OnMouseDown(float, float, const IMouseMod&) override { PromptUserInput(0); }
};

// Opens a text field for its parameter's value when clicked; it takes three characters.
class ValueArea : public IControl
{
public:
  ValueArea(const IRECT& r, int paramIdx) : IControl(r, paramIdx)
  {
    DisablePrompt(false);
    SetTextEntryLength(3);
    SetText(IText(14.f, COLOR_BLACK, "Roboto-Regular", kAlignCenter, kVAlignMiddle, 0.f, IColor(255, 250, 250, 240),
                  IColor(255, 20, 30, 120)));
  }
  void Draw(ICanvas&) override {}
  void OnMouseDown(float, float, const IMouseMod&) override { PromptUserInput(mRECT, 0); }
};

// Opens a menu of its own when clicked, as the instrument's menu buttons do; the menu's
// function notes each choice, and whether the control it ran on was still alive.
class OwnMenuArea : public IControl
{
public:
  explicit OwnMenuArea(const IRECT& r) : IControl(r) { Live().insert(this); }
  ~OwnMenuArea() override { Live().erase(this); }
  void Draw(ICanvas&) override {}
  void OnMouseDown(float x, float y, const IMouseMod&) override
  {
    GetUI()->CreatePopupMenu(*this, mMenu, IRECT(x, y, x, y));
  }
  struct Choices
  {
    int onLive = 0, onDeleted = 0, item = -1;
  };
  static Choices& Chosen()
  {
    static Choices c;
    return c;
  }

private:
  static std::set<const IControl*>& Live()
  {
    static std::set<const IControl*> live;
    return live;
  }
  void Choose(const IPopupMenu& menu)
  {
    ++(Live().count(this) ? Chosen().onLive : Chosen().onDeleted);
    Chosen().item = menu.GetChosenItemIdx();
  }
  IPopupMenu mMenu{"Shape", {"Sine", "Triangle", "Pulse"}, [this](IPopupMenu* m) { Choose(*m); }};
};

class TestEditor : public ICEditorDelegate
{
public:
  explicit TestEditor(const std::string& dir) : ICEditorDelegate(4), mDir(dir)
  {
    GetParam(0)->InitDouble("Gain", 0., 0., 1., 0.);
    GetParam(1)->InitBool("On", false);
    GetParam(2)->InitEnum("Wave", 0, {"Saw", "Square", "Noise"});
    GetParam(3)->InitInt("Tempo", 120, 1, 960);
    SetMakeGraphicsFunc([this] { return new ICanvasLinux(*this, 220, 120, 60, 1.f); });
    SetLayoutFunc([this](ICanvas* g) { Layout(g); });
  }
  void BeginInformHostOfParamChangeFromUI(int) override {}
  void EndInformHostOfParamChangeFromUI(int) override {}

private:
  void Layout(ICanvas* g)
  {
    g->SetScaleConstraints(0.25f, 2.f);
    g->LoadFont("Roboto-Regular", kRoboto);
    g->AttachPanelBackground(IColor(255, 236, 232, 224));
    // Drawn under the controls, which take the mouse.
    g->AttachControl(new Painter(IRECT(0, 0, 220, 120), [](ICanvas& c, const IRECT&) {
      c.DrawText(IText(16.f, IColor(255, 40, 40, 60), "Roboto-Regular", kAlignCenter, kVAlignTop), "Quavermill",
                 IRECT(0, 8, 220, 28));
      c.FillTriangle(IColor(255, 200, 60, 60), 90, 95, 110, 75, 130, 95);
      c.DrawLine(IColor(255, 60, 60, 200), 10, 105, 210, 105, nullptr, 2.f);
    }));
    g->AttachControl(new IBKnobControl(IRECT(20, 40, 50, 70), g->LoadBitmap((mDir + "/knob.png").c_str(), 5), 0));
    g->AttachControl(new IBSwitchControl(IRECT(150, 45, 190, 65), g->LoadBitmap((mDir + "/switch.png").c_str(), 2), 1));
    // The wave's value menu opens on a click over the triangle (the control draws nothing).
    g->AttachControl(new MenuArea(IRECT(90, 75, 130, 95), 2));
    // The tempo is typed into a field that opens on a click between the knob and the switch.
    g->AttachControl(new ValueArea(IRECT(70, 40, 130, 60), 3));
    // A menu of its own opens on a click right of the triangle.
    g->AttachControl(new OwnMenuArea(IRECT(150, 75, 190, 95)));
  }
  std::string mDir;
};

// While it lives, new GPU devices are refused, or not, as on a machine whose driver went away.
struct DeviceRefusal
{
  explicit DeviceRefusal(bool refuse) { platform::gpu::testing::RefuseNewDevices(refuse); }
  ~DeviceRefusal() { platform::gpu::testing::RefuseNewDevices(false); }
  DeviceRefusal(const DeviceRefusal&) = delete;
  DeviceRefusal& operator=(const DeviceRefusal&) = delete;
};

// While it lives, notes the question of each alert shown and closes it (an alert runs the main
// loop itself, where this timer fires).
struct AlertReader
{
  std::vector<std::string> said;
  const platform::RunLoop::TimerId timer = platform::RunLoop::AddTimer(50, [this] {
    std::string text;
    if (platform::testing::DialogMessageText(&text) && platform::testing::DismissDialogOnScreen()) said.push_back(text);
  });
  AlertReader() = default;
  ~AlertReader() { platform::RunLoop::RemoveTimer(timer); }
  AlertReader(const AlertReader&) = delete;
  AlertReader& operator=(const AlertReader&) = delete;
};

class EditorWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    dir = MakeTempFolder("editor-x11");
    WriteFilmstrips(dir);
    plug = std::make_unique<TestEditor>(dir);
  }
  void TearDown() override
  {
    if (plug) plug->CloseWindow();
    if (window) window->Close();
    RemoveFolders({dir});
  }
  // Opens the editor in a shown window and waits until the server shows its first frame.
  // y: the window's bottom edge above the screen's (in screen points).
  void Open(double y = 500)
  {
    window = platform::MakeRef<platform::Window>(platform::Rect{100, y, 220, 120}, platform::Window::kTitled);
    plug->OpenWindow(window->ContentView());
    window->MakeKeyAndOrderFront();
    ASSERT_TRUE(window->IsRealised());
    ASSERT_TRUE(WaitFor([&] { return View()->FramesDrawn() > 0 && window->PresentCount() > 0; }));
  }
  ICanvasView* View() { return static_cast<ICanvasLinux*>(plug->GetUI())->GetView(); }
  std::string Xid() { return std::to_string(window->NativeId()); }
  // Clicks at a window point with the keyboard given to the window (nothing else gives it
  // under a bare X server) and waits for the text field; answers its place, or null. The
  // move is not awaited: the pointer may already be there, and the server takes the click
  // after the move anyway.
  platform::Ref<platform::View> OpenField(int x, int y)
  {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    if (!XTest("windowfocus --sync " + Xid() + " mousemove --window " + Xid() + " " + at + " click 1")) return nullptr;
    WaitFor([&] { return View()->GetTextFieldView() && platform::FieldEditor::IsEditing(View()->GetTextFieldView()); });
    return View()->GetTextFieldView();
  }
  uint32_t ShownPixel(int x, int y)
  {
    const platform::Ref<platform::Image> shot = GrabXWindow(window->NativeId());
    return shot && x < shot->PixelWidth() && y < shot->PixelHeight() ? shot->PixelAt(x, y) & 0xFFFFFF : 0u;
  }
  // The window as the server shows it, once it has the size and the background pixel.
  platform::Ref<platform::Image> Shot(int w, int h)
  {
    platform::Ref<platform::Image> shot;
    WaitFor([&] {
      shot = GrabXWindow(window->NativeId());
      return shot && shot->PixelWidth() == w && shot->PixelHeight() == h &&
             (shot->PixelAt(2, 2) & 0xFFFFFF) == 0xECE8E0u;
    });
    return shot;
  }

  std::string dir;
  std::unique_ptr<TestEditor> plug;
  platform::Ref<platform::Window> window;
};

TEST_F(EditorWindow, RealInputTurnsTheKnobAndClicksTheSwitch)
{
  QM_REQUIRE_DISPLAY();
  Open();
  auto shot = Shot(220, 120);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(MatchesGolden(*shot, "canvas", "editor_x1", 8, 20));

  // Drag the knob up by 60 points: the pointer is hidden and held where it was pressed, and
  // each move turns the knob.
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 35 55 mousedown 1"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetUI()->IsCursorHidden(); })) << "the press did not hide the pointer";
  const std::pair<double, double> press = XY(platform::pointer::Location());  // asks the X server
  double last = 0.;
  for (int i = 0; i < 6; ++i)
  {
    // Not --sync: the pointer is put back, so it never stays where xdotool moved it.
    ASSERT_TRUE(XTest("mousemove_relative -- 0 -10"));
    ASSERT_TRUE(WaitFor([&] { return plug->GetParam(0)->Value() > last; })) << "move " << i << " did not turn the knob";
    last = plug->GetParam(0)->Value();
    ASSERT_TRUE(WaitFor([&] { return XY(platform::pointer::Location()) == press; })) << "move " << i;
  }
  ASSERT_TRUE(XTest("mouseup 1"));
  ASSERT_TRUE(WaitFor([&] { return !plug->GetUI()->IsCursorHidden(); })) << "the release did not show the pointer";
  EXPECT_EQ(XY(platform::pointer::Location()), press) << "the pointer is back where the drag began";
  const double gain = plug->GetParam(0)->Value();
  EXPECT_GT(gain, 0.3) << "six moves of 10 points each";

  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 170 55 click 1"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetParam(1)->Value() == 1.; })) << "the switch did not turn on";
  EXPECT_EQ(plug->GetParam(0)->Value(), gain) << "the click reached only the switch";
  // The switch shows its on frame.
  ASSERT_TRUE(WaitFor([&] {
    shot = GrabXWindow(window->NativeId());
    return shot && (shot->PixelAt(185, 55) & 0xFFFFFF) == 0x30C050u;
  }));
}

// The server shows after many frames of one knob what it shows after a frame of every
// control: each frame presents and invalidates only the knob's cell, and nothing else of the
// window is left stale or drawn differently.
TEST_F(EditorWindow, APartlyRedrawnWindowShowsWhatAFullRedrawShows)
{
  QM_REQUIRE_DISPLAY();
  Open();
  // The server's picture, once it shows the backing store (what the last frames drew).
  const auto shown = [&] {
    platform::Ref<platform::Image> shot;
    const bool same = WaitFor([&] {
      shot = GrabXWindow(window->NativeId());
      if (!shot || shot->PixelWidth() != window->BackingWidth() || shot->PixelHeight() != window->BackingHeight())
        return false;
      for (int y = 0; y < shot->PixelHeight(); ++y)
        for (int x = 0; x < shot->PixelWidth(); ++x)
          if ((shot->PixelAt(x, y) & 0xFFFFFF) != (window->BackingPixel(x, y) & 0xFFFFFF)) return false;
      return true;
    });
    return same ? shot : nullptr;
  };
  ICanvas* g = plug->GetUI();
  IControl* knob = g->GetControlWithParamIdx(0);
  for (int i = 0; i <= 60; ++i)
  {
    knob->SetValue((i * 13 % 61) / 60.);
    knob->SetDirty(false);
    ASSERT_TRUE(View()->Render());
  }
  const platform::Ref<platform::Image> partial = shown();
  ASSERT_TRUE(partial) << "the server did not show the knob's frames";
  g->SetAllControlsDirty();
  ASSERT_TRUE(View()->Render());
  const platform::Ref<platform::Image> full = shown();
  ASSERT_TRUE(full) << "the server did not show the full frame";
  int differ = 0;
  for (int y = 0; y < full->PixelHeight(); ++y)
    for (int x = 0; x < full->PixelWidth(); ++x)
      differ += (full->PixelAt(x, y) & 0xFFFFFF) != (partial->PixelAt(x, y) & 0xFFFFFF);
  EXPECT_EQ(differ, 0) << "pixels that differ between the partly and the fully redrawn window";
}

TEST_F(EditorWindow, RealInputChoosesFromThePlatformMenu)
{
  QM_REQUIRE_DISPLAY();
  Open();
  // The menu runs a loop of its own; this timer runs inside it and picks the second item
  // with the keyboard once the menu has opened.
  bool picked = false;
  const platform::RunLoop::TimerId picker = platform::RunLoop::AddTimer(20, [&] {
    if (!picked && View()->MenusShown() > 0) picked = XTest("key Down Down Return");
  });
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 110 85 click 1"));
  const bool chosen = WaitFor([&] { return plug->GetParam(2)->Value() == 1.; });
  platform::RunLoop::RemoveTimer(picker);
  ASSERT_TRUE(chosen) << "menus shown: " << View()->MenusShown() << ", keys sent: " << picked;
  EXPECT_STREQ(plug->GetParam(2)->GetDisplayText(plug->GetParam(2)->Value()), "Square");
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.) << "only the menu's parameter changed";
  EXPECT_EQ(plug->GetParam(1)->Value(), 0.);
}

// The tempo's field: a click opens the desktop's entry over the control in its text entry
// colours, with the value selected; typing replaces it, only digits and signs go into an
// integer's field, at most three characters, and Return hands the value to the plug-in.
TEST_F(EditorWindow, RealInputTypesAValueIntoTheTextField)
{
  QM_REQUIRE_DISPLAY();
  Open();
  const platform::Ref<platform::View> field = OpenField(100, 50);
  ASSERT_TRUE(field) << "no text field opened";
  EXPECT_EQ(field->Frame(), (platform::Rect{70, 40, 60, 20}));
  EXPECT_EQ(plug->GetUI()->GetControlInTextEntry(), plug->GetUI()->GetControl(5));
  const bool shown = WaitFor([&] { return ShownPixel(74, 50) == 0xFAFAF0u; });
  if (const char* out = getenv("QM_FIELD_SHOT"))
    if (auto shot = GrabXWindow(window->NativeId())) shot->WritePng(out);
  ASSERT_TRUE(shown) << "the field's background over the control";
  EXPECT_EQ(ShownPixel(66, 50), 0xECE8E0u) << "the editor beside it";

  ASSERT_TRUE(XTest("type --delay 30 1.4a05"));
  ASSERT_TRUE(XTest("key Return"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetParam(3)->Value() != 120.; }));
  EXPECT_EQ(plug->GetParam(3)->Value(), 140.) << "'.', 'a' and a fourth digit are refused";
  EXPECT_EQ(View()->GetTextFieldView(), nullptr);
  EXPECT_FALSE(platform::FieldEditor::IsEditing(field.get()));
  EXPECT_EQ(plug->GetUI()->GetControlInTextEntry(), nullptr);
  EXPECT_EQ(plug->GetParam(0)->Value(), 0.) << "only the field's parameter changed";
  // The entry is gone from the window.
  ASSERT_TRUE(WaitFor([&] { return ShownPixel(74, 50) == 0xECE8E0u; }));
}

// How a field ends: Tab and a click elsewhere in the editor (the keyboard leaving the
// field) hand the text on like Return; the wheel elsewhere in the editor and Escape drop it.
TEST_F(EditorWindow, TheTextFieldEndsWithTabAClickElsewhereTheWheelOrEscape)
{
  QM_REQUIRE_DISPLAY();
  Open();
  struct Case
  {
    int x;  // where the field is clicked: each click elsewhere, so that none counts as a double click
    const char* typed;
    const char* end;  // xdotool commands that end the edit
    double tempo;  // afterwards
  };
  const std::string elsewhere = "mousemove --window " + Xid() + " 200 20 click 1";
  const std::string wheel = "mousemove --window " + Xid() + " 200 100 click 4";
  const Case cases[] = {
    {80, "64", "key Tab", 64.},
    {100, "99", elsewhere.c_str(), 99.},
    {110, "55", wheel.c_str(), 99.},
    {120, "300", "key Escape", 99.},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.end);
    const platform::Ref<platform::View> field = OpenField(c.x, 50);
    ASSERT_TRUE(field) << "no text field opened";
    ASSERT_TRUE(XTest(std::string("type --delay 30 ") + c.typed));
    ASSERT_TRUE(XTest(c.end));
    ASSERT_TRUE(WaitFor([&] { return !platform::FieldEditor::IsEditing(field.get()); }));
    EXPECT_EQ(View()->GetTextFieldView(), nullptr);
    EXPECT_EQ(plug->GetUI()->GetControlInTextEntry(), nullptr);
    EXPECT_EQ(plug->GetParam(3)->Value(), c.tempo);
  }
}

// Another window taking the keyboard is no end: the field stays open with its text, and
// takes the typing again once its window has the keyboard back.
TEST_F(EditorWindow, TheFieldOutlivesItsWindowLosingTheKeyboard)
{
  QM_REQUIRE_DISPLAY();
  Open();
  const platform::Ref<platform::View> field = OpenField(100, 50);
  ASSERT_TRUE(field);
  ASSERT_TRUE(XTest("type --delay 30 8"));
  const auto other = platform::MakeRef<platform::Window>(platform::Rect{400, 500, 100, 60}, platform::Window::kTitled);
  other->MakeKeyAndOrderFront();
  ASSERT_TRUE(WaitFor([&] { return other->PresentCount() > 0; }));
  ASSERT_TRUE(XTest("windowfocus --sync " + std::to_string(other->NativeId())));
  ASSERT_TRUE(WaitFor([&] { return platform::Window::KeyWindow() == other.get(); }));
  platform::RunLoop::RunPending();  // an end on its way would come here
  EXPECT_TRUE(platform::FieldEditor::IsEditing(field.get()));
  EXPECT_EQ(plug->GetParam(3)->Value(), 120.);
  ASSERT_TRUE(XTest("windowfocus --sync " + Xid() + " type --delay 30 5"));
  ASSERT_TRUE(XTest("key Return"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetParam(3)->Value() != 120.; }));
  EXPECT_EQ(plug->GetParam(3)->Value(), 85.);
  other->Close();
}

// A resize or closing the editor takes an open field away, its text dropped.
TEST_F(EditorWindow, ResizingOrClosingTheEditorTakesTheFieldAway)
{
  QM_REQUIRE_DISPLAY();
  Open();
  platform::Ref<platform::View> field = OpenField(100, 50);
  ASSERT_TRUE(field);
  ASSERT_TRUE(XTest("type --delay 30 77"));
  plug->GetUI()->Resize(220, 120, 1.5f);
  EXPECT_FALSE(platform::FieldEditor::IsEditing(field.get()));
  EXPECT_EQ(View()->GetTextFieldView(), nullptr);
  // At scale 1.5 the control's field is there too, in view points.
  ASSERT_TRUE(XTest("windowsize --sync " + Xid() + " 330 180"));
  ASSERT_TRUE(WaitFor([&] { return window->Frame().w == 330 && View()->Frame().w == 330; }));
  field = OpenField(150, 75);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->Frame(), (platform::Rect{105, 60, 90, 30}));
  plug->CloseWindow();
  EXPECT_FALSE(platform::FieldEditor::IsEditing(field.get()));
  EXPECT_EQ(field->Superview(), nullptr);
  EXPECT_EQ(plug->GetParam(3)->Value(), 120.);
}

// A click in a new editor window where one was just clicked in another is a first click,
// not the second of a double click: the new editor opens its field. A second click in the
// same window is a double click (the control's default again). The desktop's double-click
// time is made long, so that how fast the machine opens windows does not matter.
TEST_F(EditorWindow, AFirstClickInANewEditorWindowIsNoDoubleClick)
{
  QM_REQUIRE_DISPLAY();
  const LongDoubleClickTime longDoubleClick;
  for (const bool closeFirst : {true, false})
  {
    SCOPED_TRACE(closeFirst ? "the first editor closed" : "the first editor's window left under the new one");
    Open();
    ASSERT_TRUE(OpenField(100, 50));
    ASSERT_TRUE(XTest("type --delay 30 64"));
    ASSERT_TRUE(XTest("key Return"));
    ASSERT_TRUE(WaitFor([&] { return plug->GetParam(3)->Value() == 64.; }));
    std::unique_ptr<TestEditor> first = std::move(plug);
    platform::Ref<platform::Window> firstWindow = std::move(window);
    if (closeFirst)
    {
      first->CloseWindow();
      firstWindow->Close();
    }
    plug = std::make_unique<TestEditor>(dir);
    Open();  // at the same place on the screen
    ASSERT_TRUE(OpenField(100, 50)) << "the first click in the new window was taken for a double click";
    ASSERT_TRUE(XTest("type --delay 30 64"));
    ASSERT_TRUE(XTest("key Return"));
    ASSERT_TRUE(WaitFor([&] { return plug->GetParam(3)->Value() == 64.; }));
    ASSERT_TRUE(XTest("mousemove --window " + Xid() + " 100 50 click 1"));
    ASSERT_TRUE(WaitFor([&] { return plug->GetParam(3)->Value() == 120.; })) << "no double click in one window";
    EXPECT_EQ(View()->GetTextFieldView(), nullptr);
    if (!closeFirst)
    {
      first->CloseWindow();
      firstWindow->Close();
    }
    plug->CloseWindow();
    window->Close();
    window = nullptr;
    plug = std::make_unique<TestEditor>(dir);
  }
}

TEST_F(EditorWindow, ThePointerLeavingAndComingBackReachesTheControls)
{
  QM_REQUIRE_DISPLAY();
  Open();
  ICanvas* g = plug->GetUI();
  g->EnableMouseOver(true);
  const IControl* knob = g->GetControl(2);
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 35 55"));
  ASSERT_TRUE(WaitFor([&] { return g->GetMouseOverControl() == knob; }));
  g->SetMouseCursor(kSizeNS);
  // Out of the window (it sits away from the screen's corner): the mouse-over ends.
  ASSERT_TRUE(XTest("mousemove --sync 2 2"));
  ASSERT_TRUE(WaitFor([&] { return g->GetMouseOverControl() == nullptr; }))
    << "the editor did not see the pointer leave";
  EXPECT_EQ(platform::Cursor::Current()->GetShape(), platform::Cursor::Shape::Arrow);
  // Back in: the editor's cursor again.
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 200 100"));
  ASSERT_TRUE(
    WaitFor([&] { return platform::Cursor::Current()->GetShape() == platform::Cursor::Shape::ResizeUpDown; }));
}

TEST_F(EditorWindow, RescaledEditorIsCrispAtTwiceTheSize)
{
  QM_REQUIRE_DISPLAY();
  Open();
  plug->GetUI()->Resize(220, 120, 2.f);
  ASSERT_TRUE(XTest("windowsize --sync " + Xid() + " 440 240"));
  ASSERT_TRUE(WaitFor([&] { return window->Frame().w == 440; }));
  ASSERT_TRUE(WaitFor([&] { return View()->Frame().w == 440 && View()->FramesDrawn() > 1; }));
  // The server may show the new size's background before the frame's pixels reach it.
  WaitFor([&] { return ShownPixel(319, 110) != 0u; });
  auto shot = Shot(440, 240);
  ASSERT_TRUE(shot);
  // Bitmaps at 2x: the switch's thumb edge is one sharp pixel step.
  EXPECT_EQ(shot->PixelAt(319, 110) & 0xFFFFFF, 0x909090u);
  EXPECT_EQ(shot->PixelAt(341, 110) & 0xFFFFFF, 0x404040u);
  EXPECT_TRUE(MatchesGolden(*shot, "canvas", "editor_x2", 8, 40));
}

// The editor on a screen of scale 2 (GDK_SCALE=2): the window shows twice the pixels of its
// size in points, the bitmaps come from their 2x files, and real input at the server's pixel
// positions reaches the controls under it.
TEST_F(EditorWindow, OnAScreenOfScaleTwoItIsCrispAndTakesInputWhereItShows)
{
  QM_REQUIRE_SCALE_2_DISPLAY();
  Open(300);  // the screen is 540 points high
  ASSERT_EQ(window->BackingScale(), 2.);
  ASSERT_TRUE(WaitFor([&] { return plug->GetUI()->GetScreenScale() == 2.f; }));
  EXPECT_EQ(View()->Frame().w, 220.) << "the frame stays in points";
  auto shot = Shot(440, 240);
  ASSERT_TRUE(shot);
  // The switch's 2x bitmap: its thumb edge is one sharp step between two pixels.
  EXPECT_EQ(shot->PixelAt(339, 110) & 0xFFFFFF, 0x909090u);
  EXPECT_EQ(shot->PixelAt(340, 110) & 0xFFFFFF, 0x404040u);
  EXPECT_TRUE(MatchesGolden(*shot, "canvas", "editor_screen2", 8, 40));

  // Server pixels are twice the points: a click at pixel (340, 110) is the switch at (170, 55).
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 340 110 click 1"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetParam(1)->Value() == 1.; })) << "the switch did not turn on";
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 70 110 mousedown 1"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetUI()->IsCursorHidden(); })) << "the knob at (35, 55) was not pressed";
  ASSERT_TRUE(XTest("mousemove_relative -- 0 -20"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetParam(0)->Value() > 0.; }));
  ASSERT_TRUE(XTest("mouseup 1"));
  ASSERT_TRUE(WaitFor([&] { return !plug->GetUI()->IsCursorHidden(); }));
  EXPECT_EQ(plug->GetParam(2)->Value(), 0.) << "nothing else was hit";

  // The text field lies over its control in server pixels too.
  const platform::Ref<platform::View> field = OpenField(200, 100);
  ASSERT_TRUE(field) << "no text field opened at (100, 50)";
  EXPECT_EQ(field->Frame(), (platform::Rect{70, 40, 60, 20}));
  EXPECT_TRUE(WaitFor([&] { return ShownPixel(148, 100) == 0xFAFAF0u; })) << "the field's background at 2x";
  EXPECT_EQ(ShownPixel(136, 100), 0xECE8E0u) << "the editor beside it";
  ASSERT_TRUE(XTest("type --delay 30 96"));
  ASSERT_TRUE(XTest("key Return"));
  ASSERT_TRUE(WaitFor([&] { return plug->GetParam(3)->Value() == 96.; }));
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

// The CPU the open editor uses while nothing is dirty, over 10 s of the main loop. A
// measurement, not a check: run with QM_MEASURE_IDLE=1 to print the figure.
TEST_F(EditorWindow, IdleCostMeasurement)
{
  if (!getenv("QM_MEASURE_IDLE")) GTEST_SKIP() << "a measurement: set QM_MEASURE_IDLE=1";
  QM_REQUIRE_DISPLAY();
  Open();
  const int frames = View()->FramesDrawn();
  const auto cpu = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_utime.tv_sec + (double)u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  };
  const double before = cpu();
  platform::RunLoop::RunFor(10000);
  const double used = cpu() - before;
  printf("idle editor: %.3f s of CPU in 10 s (%.2f %% of one core), %d frames drawn\n", used, used * 10.,
         View()->FramesDrawn() - frames);
  EXPECT_EQ(View()->FramesDrawn(), frames);
}

// The GPU device lost under the editor, with nothing changing and in the middle of a knob
// drag held still (the turn drawn, the button down): the renderer is made again on a new
// device, the next frame shows the whole editor as before (the knob where its parameter is),
// and the editor goes on taking input. Held still, the locked pointer stays put and the view
// falls idle, where the driver is asked about the device.
TEST_F(EditorWindow, TheEditorDrawsAgainOnANewDeviceAfterLosingItsOwn)
{
  QM_REQUIRE_DISPLAY();
  struct Case
  {
    const char* what;
    bool dragging;
  };
  for (const Case c : {Case{"at idle", false}, Case{"in the middle of a knob drag", true}})
  {
    SCOPED_TRACE(c.what);
    plug = std::make_unique<TestEditor>(dir);
    Open();
    ASSERT_TRUE(Shot(220, 120));
    if (c.dragging)
    {
      ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 35 55 mousedown 1"));
      ASSERT_TRUE(WaitFor([&] { return plug->GetUI()->IsCursorHidden(); }));
      ASSERT_TRUE(XTest("mousemove_relative -- 0 -10"));
      ASSERT_TRUE(WaitFor([&] { return plug->GetParam(0)->Value() > 0.; })) << "the drag did not turn the knob";
    }
    ASSERT_TRUE(WaitFor([&] { return View()->IsIdle(); })) << "the editor never falls idle";
    const std::shared_ptr<platform::gpu::Device> lost = View()->GetLayer()->GetDevice();
    ASSERT_TRUE(lost);
    const int frames = View()->FramesDrawn();
    platform::testing::DestroyGpuContext(*lost);
    ASSERT_TRUE(WaitFor([&] {
      const std::shared_ptr<platform::gpu::Device> now = View()->GetLayer()->GetDevice();
      return now && now != lost && !now->IsLost() && View()->FramesDrawn() > frames;
    }))
      << "no frame on a new device";
    EXPECT_TRUE(lost->IsLost());
    if (c.dragging)
    {
      // The drag's control was made anew with the renderer: the drag ends with the release.
      ASSERT_TRUE(XTest("mouseup 1"));
      ASSERT_TRUE(WaitFor([&] { return !plug->GetUI()->IsCursorHidden(); }));
    }
    // The whole editor, drawn on the new device as on the old one: with the knob at zero, the
    // picture the first test compares; turned, the knob's own frame.
    const double gain = plug->GetParam(0)->Value();
    IControl* knob = plug->GetUI()->GetControlWithParamIdx(0);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->GetValue(), gain) << "the knob made anew shows its parameter";
    auto shot = Shot(220, 120);
    ASSERT_TRUE(shot);
    if (!c.dragging)
    {
      EXPECT_TRUE(MatchesGolden(*shot, "canvas", "editor_x1", 8, 20));
    }
    // Input still reaches the controls, and what they draw is shown.
    ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 170 55 click 1"));
    ASSERT_TRUE(WaitFor([&] { return plug->GetParam(1)->Value() == 1.; })) << "the switch did not turn on";
    ASSERT_TRUE(WaitFor([&] { return ShownPixel(185, 55) == 0x30C050u; })) << "the switch's on frame is not shown";
    EXPECT_EQ(plug->GetParam(0)->Value(), gain);
    plug->CloseWindow();
    window->Close();
    window = nullptr;
  }
}

// The device lost where no new one can be made: the user is told once, in an alert; the
// window, now without its controls, goes on taking clicks and keys without harm, so that the
// host's menus around it can still save and quit, and it closes as usual.
TEST_F(EditorWindow, TheEditorSaysOnceWhenNoNewDeviceCanBeMade)
{
  QM_REQUIRE_DISPLAY();
  Open();
  ASSERT_TRUE(Shot(220, 120));
  ASSERT_TRUE(WaitFor([&] { return View()->IsIdle(); })) << "the editor never falls idle";
  const std::shared_ptr<platform::gpu::Device> lost = View()->GetLayer()->GetDevice();
  ASSERT_TRUE(lost);
  AlertReader alerts;
  const std::vector<std::string>& said = alerts.said;
  const DeviceRefusal refusal(true);
  platform::testing::DestroyGpuContext(*lost);
  ASSERT_TRUE(WaitFor([&] { return !said.empty(); })) << "nobody was told that the editor cannot draw";
  EXPECT_EQ(said[0], "The editor cannot draw any more");
  // Many ticks later, still once.
  const int ticks = View()->Ticks();
  ASSERT_TRUE(WaitFor([&] { return View()->Ticks() > ticks + 5; }));
  EXPECT_EQ(said.size(), 1u) << "told more than once";
  // Clicks, a drag and keys where the controls were.
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " 170 55 click 1"));
  ASSERT_TRUE(XTest("mousemove --window " + Xid() + " 35 55 mousedown 1"));
  ASSERT_TRUE(XTest("mousemove_relative -- 0 -10 mouseup 1 key Tab Return"));
  const int after = View()->Ticks();
  ASSERT_TRUE(WaitFor([&] { return View()->Ticks() > after + 2; }));
  EXPECT_EQ(plug->GetParam(1)->Value(), 0.) << "no control was left to take the click";
  EXPECT_FALSE(plug->GetUI()->IsCursorHidden());
  // What the alert advises: the host's quit asks to save a changed bank through the editor's
  // window, which stays open and still shows a file chooser.
  ASSERT_TRUE(plug->EditorWindowIsOpen());
  bool chooserShown = false;
  const platform::RunLoop::TimerId closer = platform::RunLoop::AddTimer(50, [&] {
    if (platform::testing::DialogOnScreen() && platform::testing::DismissDialogOnScreen()) chooserShown = true;
  });
  KIT_String file("Quavermill"), folder(dir.c_str());
  plug->GetUI()->PromptForFile(file, folder, kFileSave, "fxb", "Save Bank");
  platform::RunLoop::RemoveTimer(closer);
  EXPECT_TRUE(chooserShown) << "no file chooser after the editor stopped drawing";
  plug->CloseWindow();
  window->Close();
  window = nullptr;
  EXPECT_EQ(said.size(), 1u);
}

// The device lost while a control's own pop-up menu is up, and an item chosen: the renderer,
// whose making deletes every control, is made again (or its failure told) only once the menu's
// loop has returned, so that the item's function runs on the live control that opened the
// menu. The loss is seen at idle, where the driver is asked: the editor falls idle under the
// open menu and the item is chosen after two of its ticks there.
TEST_F(EditorWindow, ALostDeviceWaitsUntilAnOpenMenuHasClosed)
{
  QM_REQUIRE_DISPLAY();
  for (const bool refused : {false, true})
  {
    SCOPED_TRACE(refused ? "no new device to be had" : "a new device made");
    plug = std::make_unique<TestEditor>(dir);
    OwnMenuArea::Chosen() = {};
    Open();
    const std::shared_ptr<platform::gpu::Device> lost = View()->GetLayer()->GetDevice();
    ASSERT_TRUE(lost);
    AlertReader alerts;
    const DeviceRefusal refusal(refused);
    // Inside the menu's loop.
    int lostAtTick = -1;
    bool keysSent = false;
    const platform::RunLoop::TimerId inMenu = platform::RunLoop::AddTimer(20, [&] {
      if (lostAtTick < 0 && View()->MenusShown() > 0 && View()->IsIdle())
      {
        platform::testing::DestroyGpuContext(*lost);
        lostAtTick = View()->Ticks();
      }
      else if (lostAtTick >= 0 && !keysSent && View()->Ticks() > lostAtTick + 2)
        keysSent = XTest("key Down Down Return");
    });
    ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 170 85 click 1"));
    const bool chosen = WaitFor([&] { return OwnMenuArea::Chosen().onLive + OwnMenuArea::Chosen().onDeleted > 0; });
    platform::RunLoop::RemoveTimer(inMenu);
    ASSERT_TRUE(chosen) << "menus shown: " << View()->MenusShown() << ", device lost: " << (lostAtTick >= 0);
    EXPECT_EQ(OwnMenuArea::Chosen().onLive, 1);
    EXPECT_EQ(OwnMenuArea::Chosen().onDeleted, 0) << "the item's function ran on a deleted control";
    EXPECT_EQ(OwnMenuArea::Chosen().item, 1);
    if (refused)
    {
      ASSERT_TRUE(WaitFor([&] { return !alerts.said.empty(); })) << "nobody was told that the editor cannot draw";
      EXPECT_EQ(alerts.said[0], "The editor cannot draw any more");
    }
    else
    {
      // Made again once the menu had closed: the editor draws and takes input.
      ASSERT_TRUE(WaitFor([&] {
        const std::shared_ptr<platform::gpu::Device> now = View()->GetLayer()->GetDevice();
        return now && now != lost && !now->IsLost();
      }))
        << "no new device after the menu closed";
      ASSERT_TRUE(XTest("mousemove --window " + Xid() + " --sync 170 55 click 1"));
      ASSERT_TRUE(WaitFor([&] { return ShownPixel(185, 55) == 0x30C050u; })) << "the switch's on frame is not shown";
    }
    plug->CloseWindow();
    window->Close();
    window = nullptr;
  }
}

}  // namespace
}  // namespace qmtest
