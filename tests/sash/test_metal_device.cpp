// Window views drawn on the GPU while the devices change under them: a window moved onto a
// screen that another device draws, the X server's monitors changed for real (xrandr on the
// test display), and a device that loses its context. Each time the view takes the device it
// should have at its next paint, paints all of itself into it, and shows the same pixels.
#include "common/x11_window.h"
#include "metal_fixture.h"
#include "platform/Screen.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace metaltest {
namespace {

// Two screens side by side, the right one drawn by a device of its own: a GPU view whose
// window moves across takes the device of its new screen at its next paint, paints all of
// itself into the new device's texture, and shows the same pixels as before.
TEST(SashMetalDevice, MovingToAnotherScreenSwitchesDevicesAndKeepsDrawing)
{
  REQUIRE_GPU();
  Reset reset;
  std::shared_ptr<platform::gpu::Device> other = platform::gpu::Device::CreateSeparate();
  ASSERT_NE(other, nullptr);
  platform::Screen left, right;
  left.frame = left.visibleFrame = {0, 0, 1000, 800};
  right.frame = right.visibleFrame = {1000, 0, 1000, 800};
  right.displayId = 1;
  platform::testing::SetScreens({left, right});
  platform::gpu::Device::SetForScreen(1, other);

  g_paint = gravity::Paint;
  platform::Ref<platform::Window> w = new platform::Window({100, 100, 220, 130}, 0);
  auto content = MakePaintView(SASH_HandleOf(w.get()), 0, 0, 220, 130);
  auto v = MakePaintView(H(content), gravity::kStart.x, gravity::kStart.y, gravity::kStart.w, gravity::kStart.h);
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  w->OrderFront();
  const gravity::Case still = {"in place", {}, gravity::kStart, gravity::kStart, true};
  auto backing = [&](int x, int y) { return w->BackingPixel(x, y); };
  const RECT corner = {0, 0, 10, 10};
  struct Step
  {
    const char* what;
    platform::Rect frame;
    bool onOther, switched;
  } steps[] = {
    {"first paint, left screen", {100, 100, 220, 130}, false, true},
    {"moved within the left screen", {300, 100, 220, 130}, false, false},
    {"moved onto the right screen", {1100, 100, 220, 130}, true, true},
    {"back on the left screen", {200, 100, 220, 130}, false, true},
  };
  std::shared_ptr<platform::gpu::Texture> lastTexture;
  for (const Step& s : steps)
  {
    w->SetFrame(s.frame, false);
    InvalidateRect(H(v), &corner, 0);
    g_paintRects.clear();
    sash_updateAllMetalDirty();
    EXPECT_EQ(v->Metal().m_metal_device == other, s.onOther) << s.what;
    ASSERT_EQ(g_paintRects.size(), 1u) << s.what;
    // A new device's texture is painted whole; on the same device the corner is enough.
    const RECT whole = {0, 0, (int)gravity::kStart.w, (int)gravity::kStart.h};
    EXPECT_EQ(g_paintRects[0], s.switched ? whole : corner) << s.what;
    w->Display();
    EXPECT_EQ(v->Metal().m_metal_texture != lastTexture, s.switched) << s.what;
    lastTexture = v->Metal().m_metal_texture;
    EXPECT_EQ(gravity::Check(still, backing), "") << s.what;
    if (s.onOther)
    {
      EXPECT_GT(other->LiveObjects().textures, 0) << s.what;
    }
  }
  // A change of the screens that leaves the window's screen's device as it was keeps it.
  platform::testing::SetScreens({left, right});
  InvalidateRect(H(v), &corner, 0);
  sash_updateAllMetalDirty();
  EXPECT_EQ(v->Metal().m_metal_texture, lastTexture);
  if (HasFailure()) w->WriteBackingPng(qmtest::TestOutputFolder("sash") + "/metal_device_switch.png");
  w->Close();
  platform::gpu::Device::SetForScreen(1, nullptr);
  platform::testing::SetScreens({});
}

// The output of a command line (ours, never user text), without its trailing white space.
std::string Query(const std::string& command)
{
  std::string out;
  if (FILE* p = popen(command.c_str(), "r"))
  {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && isspace((unsigned char)out.back())) out.pop_back();
  return out;
}

// Changes of the X server's layout through xrandr, undone at the end: a mode of its own for
// the first output (a smaller screen) and a RandR monitor. GDK reads the monitors again when
// the server announces a change of the screen, which a switch of modes does; setting or
// deleting a monitor alone announces nothing. A monitor without an output is not one to GDK.
struct XrandrLayout
{
  static constexpr const char* kMode = "QM-1280x720";
  static constexpr const char* kMonitor = "QM-RIGHT";
  std::string output, mode;  // the first connected output, and its mode at the start

  XrandrLayout()
  {
    output = Query("xrandr 2>/dev/null | awk '/ connected/ {print $1; exit}'");
    mode = Query("xrandr 2>/dev/null | awk '/[*]/ {print $1; exit}'");
    Run("--newmode " + std::string(kMode) + " 74.25 1280 1390 1430 1650 720 725 730 750");  // kept from a run cut short
  }
  ~XrandrLayout()
  {
    Run("--delmonitor " + std::string(kMonitor));
    Run("--output " + output + " --mode " + mode);
    Run("--delmode " + output + " " + kMode);
    Run("--rmmode " + std::string(kMode));
  }
  bool Usable() { return !output.empty() && !mode.empty() && Run("--addmode " + output + " " + kMode); }
  static bool Run(const std::string& args) { return qmtest::RunTool("xrandr " + args) == 0; }
};

int s_screenChanges = 0;

bool ScreenIs(const platform::Rect& want)
{
  const std::vector<platform::Screen> s = platform::Screens();
  return s.size() == 1 && s[0].frame.x == want.x && s[0].frame.y == want.y && s[0].frame.w == want.w &&
         s[0].frame.h == want.h;
}

// The X server's monitors changed: the screen shrinks, a RandR monitor takes the right half
// of it, the monitor goes. Before each change the screen's device is set anew, which a view
// takes only after a change of the screens: so a paint before the change keeps the view's
// device and paints what was invalidated, and the first paint after it takes the screen's
// device and paints all of the view. The window layer's screen queries answer the new
// layout, and the server shows the same pixels throughout.
TEST(SashMetalDevice, MonitorChangesOnTheXServerChooseTheDeviceAgain)
{
  QM_REQUIRE_DISPLAY();
  REQUIRE_GPU();
  Reset reset;
  static bool counting = false;
  if (!counting) platform::AddScreenChangeHandler([] { s_screenChanges++; });
  counting = true;
  const std::vector<platform::Screen> start = platform::Screens();
  ASSERT_EQ(start.size(), 1u);
  const platform::Rect full = start[0].frame;
  std::shared_ptr<platform::gpu::Device> other = platform::gpu::Device::CreateSeparate();
  ASSERT_NE(other, nullptr);
  {
    XrandrLayout x;
    if (!x.Usable()) GTEST_SKIP() << "xrandr cannot add a mode to the display's output";

    g_paint = gravity::Paint;
    gravity::RealWindow r;
    ASSERT_NE(r.window, nullptr);
    Sash_vQuavermill_hwnd* v = r.view.get();
    ASSERT_EQ(v->Metal().m_use_metal, 2);
    const gravity::Case still = {"in place", {}, gravity::kStart, gravity::kStart, true};
    ASSERT_EQ(r.ShownOnServer(still), "");
    const std::shared_ptr<platform::gpu::Device> shared = v->Metal().m_metal_device;
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared, other);

    const std::string half = std::to_string((int)full.w / 2);
    const std::string monitor = std::string(XrandrLayout::kMonitor) + " " + half + "/254x" +
                                std::to_string((int)full.h) + "/286+" + half + "+0 " + x.output;
    const std::string toOwnMode = "--output " + x.output + " --mode " + XrandrLayout::kMode;
    const std::string back = "--output " + x.output + " --mode " + x.mode;
    struct Step
    {
      const char* what;
      std::vector<std::string> xrandr;
      platform::Rect screen;  // the one screen afterwards
      bool ownDevice;  // the screen is set to be drawn by the other device
    } steps[] = {
      {"the screen shrinks to 1280 x 720", {toOwnMode}, {0, 0, 1280, 720}, true},
      {"a monitor takes the right half of the full screen",
       {"--setmonitor " + monitor, back},
       {full.w / 2, 0, full.w / 2, full.h},
       false},
      {"the monitor is deleted", {"--delmonitor " + std::string(XrandrLayout::kMonitor), toOwnMode, back}, full, true},
    };
    const RECT corner = {0, 0, 10, 10}, whole = {0, 0, (int)gravity::kStart.w, (int)gravity::kStart.h};
    auto paintCorner = [&] {
      InvalidateRect(H(r.view), &corner, 0);
      g_paintRects.clear();
      sash_updateAllMetalDirty();
    };
    for (const Step& s : steps)
    {
      const std::shared_ptr<platform::gpu::Device> was = v->Metal().m_metal_device;
      platform::gpu::Device::SetForScreen(0, s.ownDevice ? other : nullptr);
      paintCorner();
      EXPECT_EQ(v->Metal().m_metal_device, was) << s.what << ": before the change";
      ASSERT_EQ(g_paintRects.size(), 1u) << s.what;
      EXPECT_EQ(g_paintRects[0], corner) << s.what << ": before the change";

      const int changesBefore = s_screenChanges;
      for (const std::string& args : s.xrandr) ASSERT_TRUE(XrandrLayout::Run(args)) << s.what << ": xrandr " << args;
      ASSERT_TRUE(qmtest::WaitFor([&] { return ScreenIs(s.screen); })) << s.what;
      // GDK reports one change several times: the later reports go before the next step.
      platform::SyncDisplay();
      platform::PumpDisplayEvents();
      EXPECT_GT(s_screenChanges, changesBefore) << s.what;
      RECT port = {};
      SASH_GetViewPort(&port, nullptr, false);
      EXPECT_EQ(
        port, (RECT{(int)s.screen.x, (int)s.screen.y, (int)(s.screen.x + s.screen.w), (int)(s.screen.y + s.screen.h)}))
        << s.what;
      EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), (int)s.screen.w) << s.what;

      const std::shared_ptr<platform::gpu::Texture> texture = v->Metal().m_metal_texture;
      paintCorner();
      EXPECT_EQ(v->Metal().m_metal_device, s.ownDevice ? other : shared) << s.what;
      ASSERT_EQ(g_paintRects.size(), 1u) << s.what;
      EXPECT_EQ(g_paintRects[0], whole) << s.what << ": a new device's texture is painted whole";
      EXPECT_NE(v->Metal().m_metal_texture, texture) << s.what;
      EXPECT_EQ(r.ShownOnServer(still), "") << s.what;
      if (HasFailure())
      {
        if (r.shot) r.shot->WritePng(qmtest::TestOutputFolder("sash") + "/metal_monitor_change.png");
        break;
      }
    }
    platform::gpu::Device::SetForScreen(0, nullptr);
  }
  // The layout as it was, for the tests after this one.
  EXPECT_TRUE(qmtest::WaitFor([&] { return ScreenIs(full); }));
}

// A GPU view whose device loses its context (the driver's report of a reset, made up here)
// paints all of itself on a fresh device and shows the same pixels, in both modes, wherever
// the loss is seen first: when the view presents, in other work on the device before the
// view paints again, or when the window redraws the view's last pixels. Nothing keeps the
// lost device: it goes once the test lets it go.
TEST(SashMetalDevice, AViewWhoseDeviceIsLostPaintsItselfOnAFreshOne)
{
  REQUIRE_GPU();
  Reset reset;
  g_paint = gravity::Paint;
  enum class SeenIn
  {
    Present,
    OtherWork,
    WindowRedraw,
  };
  struct Case
  {
    const char* what;
    int mode;
    SeenIn seen;
  } cases[] = {
    {"full mode, seen when the view presents", 2, SeenIn::Present},
    {"full mode, seen in other work", 2, SeenIn::OtherWork},
    {"full mode, seen when the window redraws", 2, SeenIn::WindowRedraw},
    {"direct mode, seen when the view presents", 1, SeenIn::Present},
    {"direct mode, seen when the window redraws", 1, SeenIn::WindowRedraw},
  };
  const gravity::Case still = {"in place", {}, gravity::kStart, gravity::kStart, true};
  const RECT corner = {0, 0, 10, 10}, whole = {0, 0, (int)gravity::kStart.w, (int)gravity::kStart.h};
  for (const Case& c : cases)
  {
    platform::Ref<platform::Window> w = new platform::Window({100, 100, 220, 130}, 0);
    auto content = MakePaintView(SASH_HandleOf(w.get()), 0, 0, 220, 130);
    auto v = MakePaintView(H(content), gravity::kStart.x, gravity::kStart.y, gravity::kStart.w, gravity::kStart.h);
    ASSERT_EQ(SASH_EnableMetal(H(v), c.mode), c.mode) << c.what;
    w->OrderFront();
    sash_updateAllMetalDirty();
    auto backing = [&](int x, int y) { return w->BackingPixel(x, y); };
    w->Display();
    ASSERT_EQ(gravity::Check(still, backing), "") << c.what;
    const int devicesBefore = platform::gpu::testing::LiveDevices();
    std::shared_ptr<platform::gpu::Device> lost = v->Metal().m_metal_device;
    ASSERT_NE(lost, nullptr);

    platform::gpu::testing::ResetDevice(*lost);
    g_paintRects.clear();
    switch (c.seen)
    {
      case SeenIn::Present:
        InvalidateRect(H(v), &corner, 0);
        sash_updateAllMetalDirty();
        break;
      case SeenIn::OtherWork:
        lost->NewCommandQueue()->NewCommandBuffer()->Commit();
        InvalidateRect(H(v), &corner, 0);
        break;
      case SeenIn::WindowRedraw: w->Display(); break;
    }
    EXPECT_TRUE(lost->IsLost()) << c.what;
    EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 1) << c.what << ": the view waits for its next paint";
    sash_updateAllMetalDirty();
    EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0) << c.what;
    const std::shared_ptr<platform::gpu::Device> now = v->Metal().m_metal_device;
    ASSERT_NE(now, nullptr) << c.what;
    EXPECT_NE(now, lost) << c.what;
    EXPECT_FALSE(now->IsLost()) << c.what;
    ASSERT_FALSE(g_paintRects.empty()) << c.what;
    EXPECT_EQ(g_paintRects.back(), whole) << c.what << ": the fresh device's texture is painted whole";
    if (c.mode == 2)
    {
      EXPECT_GT(now->LiveObjects().textures, 0) << c.what;
    }
    w->Display();
    EXPECT_EQ(gravity::Check(still, backing), "") << c.what;
    if (HasFailure()) w->WriteBackingPng(qmtest::TestOutputFolder("sash") + "/metal_device_lost.png");

    lost.reset();
    EXPECT_TRUE(qmtest::WaitFor([&] { return platform::gpu::testing::LiveDevices() == devicesBefore; }))
      << c.what << ": " << platform::gpu::testing::LiveDevices() << " devices, " << devicesBefore << " before";
    w->Close();
    if (HasFailure()) break;
  }
}

// Two views drawn in one pass, the device lost as the second of them presents: the first
// one's paint, which waited to be presented with the device's other work, was not shown
// either, so both are painted again on a fresh device.
TEST(SashMetalDevice, ViewsDrawnInThePassThatLostTheirDeviceArePaintedAgain)
{
  REQUIRE_GPU();
  Reset reset;
  unsigned color = 0x204060;
  HWND loseIn = nullptr;  // the view whose paint the device is lost in
  g_paint = [&](HWND h, HDC dc) {
    RECT c;
    GetClientRect(h, &c);
    Fill(dc, 0, 0, c.right, c.bottom, SASH_LayerViewOf(h)->SashWantsMetal() ? (int)color : 0xFFFFFF);
    if (h != loseIn) return;
    platform::gpu::testing::ResetDevice(*SASH_LayerViewOf(h)->Metal().m_metal_device);
    loseIn = nullptr;
  };
  platform::Ref<platform::Window> w = new platform::Window({100, 100, 200, 50}, 0);
  auto content = MakePaintView(SASH_HandleOf(w.get()), 0, 0, 200, 50);
  auto a = MakePaintView(H(content), 0, 0, 100, 50), b = MakePaintView(H(content), 100, 0, 100, 50);
  ASSERT_EQ(SASH_EnableMetal(H(a), 2), 2);
  ASSERT_EQ(SASH_EnableMetal(H(b), 2), 2);
  w->OrderFront();
  sash_updateAllMetalDirty();
  color = 0xE02020;
  InvalidateRect(H(a), nullptr, 0);  // listed first, drawn last
  InvalidateRect(H(b), nullptr, 0);
  loseIn = H(a);
  sash_updateAllMetalDirty();
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 2);
  sash_updateAllMetalDirty();
  w->Display();
  EXPECT_EQ(w->BackingPixel(50, 25) & 0xFFFFFF, 0xE02020u);
  EXPECT_EQ(w->BackingPixel(150, 25) & 0xFFFFFF, 0xE02020u);
  for (auto* v : {a.get(), b.get()}) EXPECT_FALSE(v->Metal().m_metal_device->IsLost());
  w->Close();
}

}  // namespace
}  // namespace metaltest
