// A real top-level window under the X server: created, shown, painted through WM_PAINT,
// resized from the server (WM_SIZE) and destroyed; its pixels checked in the backing store
// and as the server shows them. Skipped without a display.
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-wnd.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Painted
{
  int paints = 0, sizes = 0, destroys = 0;
  RECT client = {};
};
Painted g_painted;

// Blue background, a red box at (10, 10) and a line of black text.
LRESULT PaintingProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  switch (msg)
  {
    case WM_SIZE: g_painted.sizes++; return 0;
    case WM_DESTROY: g_painted.destroys++; return 0;
    case WM_PAINT:
    {
      g_painted.paints++;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      GetClientRect(h, &g_painted.client);
      HBRUSH blue = CreateSolidBrush(0x2040A0), red = CreateSolidBrush(0xE02020);
      SASH_FillRect(dc, &g_painted.client, blue);
      RECT box = {10, 10, 60, 40};
      SASH_FillRect(dc, &box, red);
      HFONT f = CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
      SelectObject(dc, f);
      SetTextColor(dc, 0xFFFFFF);
      RECT text = {10, 50, g_painted.client.right, 80};
      SASH_DrawText(dc, "Quavermill", -1, &text, DT_SINGLELINE);
      for (HGDIOBJ o : {(HGDIOBJ)blue, (HGDIOBJ)red, (HGDIOBJ)f}) DeleteObject(o);
      EndPaint(h, &ps);
      return 0;
    }
    default: return DefWindowProc(h, msg, w, l);
  }
}

TEST(SashRealWindow, CreatedShownPaintedResizedDestroyed)
{
  QM_REQUIRE_DISPLAY();
  g_painted = {};
  auto content = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, PaintingProc, 0);
  // Screen (100, 500): well inside the screen, so the larger size below stays on it.
  SetWindowPos(SASH_HandleOf(content.get()), nullptr, 100, 500, 200, 100, 0);
  HWND win = SASH_CreateModelessFrameForWindow(SASH_HandleOf(content.get()), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->IsRealised());
  ShowWindow(SASH_HandleOf(content.get()), SW_SHOW);
  // Shown: GTK has drawn the backing store at least once.
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0 && g_painted.paints > 0; }));
  EXPECT_EQ(g_painted.client, (RECT{0, 0, 200, 100}));
  EXPECT_EQ(w->BackingPixel(30, 20) & 0xFFFFFF, 0xE02020u);
  EXPECT_EQ(w->BackingPixel(150, 20) & 0xFFFFFF, 0x2040A0u);

  platform::Ref<platform::Image> shot;
  ASSERT_TRUE(qmtest::WaitFor([&] {
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelWidth() == 200 && (shot->PixelAt(30, 20) & 0xFFFFFF) == 0xE02020u;
  }));
  EXPECT_EQ(shot->PixelAt(150, 20) & 0xFFFFFF, 0x2040A0u);
  EXPECT_TRUE(qmtest::MatchesGolden(*shot, "sash", "real_window", 8, 20));

  // Resized by the server (no window manager under Xvfb): WM_SIZE, then a paint at the new size.
  const int sizesBefore = g_painted.sizes;
  ASSERT_TRUE(qmtest::XTest("windowsize --sync " + std::to_string(w->NativeId()) + " 320 160"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return g_painted.sizes > sizesBefore && g_painted.client.right == 320; }));
  EXPECT_EQ(w->Frame().w, 320);
  EXPECT_EQ(w->Frame().h, 160);
  ASSERT_TRUE(qmtest::WaitFor([&] {
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelWidth() == 320 && (shot->PixelAt(300, 150) & 0xFFFFFF) == 0x2040A0u;
  }));

  const unsigned long xid = w->NativeId();
  DestroyWindow(win);
  EXPECT_EQ(g_painted.destroys, 1);
  EXPECT_FALSE(IsWindow(win));
  ASSERT_TRUE(qmtest::WaitFor([&] { return !qmtest::GrabXWindow(xid); }));  // gone from the server
}

// What a command line writes (arguments are ours).
std::string OutputOf(const std::string& command)
{
  platform::SyncDisplay();
  std::string out;
  if (FILE* p = popen(command.c_str(), "r"))
  {
    char buf[1024];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The window procedure's size limits reach the window manager as size hints, and neither
// the layer nor the X server can size the window beyond them.
TEST(SashRealWindow, SizeLimitsFromTheContentBecomeSizeHints)
{
  QM_REQUIRE_DISPLAY();
  struct MinMax
  {
    POINT reserved, maxSize, maxPosition, minTrack, maxTrack;
  };
  static int s_asked = 0;
  auto content = Sash_vQuavermill_hwnd::InitChild(
    nullptr, nullptr,
    [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg != WM_GETMINMAXINFO) return DefWindowProc(h, msg, w, l);
      s_asked++;
      auto* mm = reinterpret_cast<MinMax*>(l);
      mm->minTrack = {200, 100};
      mm->maxTrack = {400, 300};
      return 0;
    },
    0);
  SetWindowPos(SASH_HandleOf(content.get()), nullptr, 100, 400, 300, 200, 0);
  HWND win = SASH_CreateModelessFrameForWindow(SASH_HandleOf(content.get()), nullptr, 15);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  ShowWindow(SASH_HandleOf(content.get()), SW_SHOW);
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0; }));
  EXPECT_GT(s_asked, 0);
  const std::string xid = std::to_string(w->NativeId());
  const std::string hints = OutputOf("xprop -id " + xid + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 200 by 100"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 400 by 300"), std::string::npos) << hints;

  // The server's idea of the window's size (xwininfo), as "W H".
  auto serverSize = [&] {
    const std::string info = OutputOf("xwininfo -id " + xid);
    auto field = [&](const char* name) {
      const size_t at = info.find(name);
      return at == std::string::npos ? -1 : atoi(info.c_str() + at + strlen(name));
    };
    return std::to_string(field("Width: ")) + " " + std::to_string(field("Height: "));
  };
  struct
  {
    const char* how;
    int w, h;
    const char* want;
  } cases[] = {
    {"layer", 50, 40, "200 100"},
    {"server", 900, 800, "400 300"},
    {"server", 20, 500, "200 300"},
  };
  for (auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.how) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    if (c.how[0] == 'l')
      SetWindowPos(win, nullptr, 0, 0, c.w, c.h, SWP_NOMOVE | SWP_NOZORDER);
    else  // as a client without a window manager would: a plain configure request
      ASSERT_TRUE(qmtest::XTest("windowsize " + xid + " " + std::to_string(c.w) + " " + std::to_string(c.h)));
    EXPECT_TRUE(qmtest::WaitFor([&] {
      const std::string frame = std::to_string((int)w->Frame().w) + " " + std::to_string((int)w->Frame().h);
      return frame == c.want && serverSize() == c.want;
    }))
      << (int)w->Frame().w << "x" << (int)w->Frame().h << ", server " << serverSize();
  }
  DestroyWindow(win);
}

}  // namespace
