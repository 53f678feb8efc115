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

namespace {

struct Painted
{
  int paints = 0, sizes = 0, destroys = 0;
  RECT client = {};
};
Painted g_seen;

// Blue background, a red box at (10, 10) and a line of black text.
LRESULT PaintingProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  switch (msg)
  {
    case WM_SIZE: g_seen.sizes++; return 0;
    case WM_DESTROY: g_seen.destroys++; return 0;
    case WM_PAINT:
    {
      g_seen.paints++;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      GetClientRect(h, &g_seen.client);
      HBRUSH blue = CreateSolidBrush(0x2040A0), red = CreateSolidBrush(0xE02020);
      SASH_FillRect(dc, &g_seen.client, blue);
      RECT box = {10, 10, 60, 40};
      SASH_FillRect(dc, &box, red);
      HFONT f = CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
      SelectObject(dc, f);
      SetTextColor(dc, 0xFFFFFF);
      RECT text = {10, 50, g_seen.client.right, 80};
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
  g_seen = {};
  auto content = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, PaintingProc, 0);
  // Screen (100, 500): well inside the screen, so the larger size below stays on it.
  SetWindowPos(SASH_HandleOf(content.get()), nullptr, 100, 500, 200, 100, 0);
  HWND win = SASH_CreateModelessFrameForWindow(SASH_HandleOf(content.get()), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->IsRealised());
  ShowWindow(SASH_HandleOf(content.get()), SW_SHOW);
  // Shown: GTK has drawn the backing store at least once.
  ASSERT_TRUE(qmtest::WaitFor([&] { return w->PresentCount() > 0 && g_seen.paints > 0; }));
  EXPECT_EQ(g_seen.client, (RECT{0, 0, 200, 100}));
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
  const int sizesBefore = g_seen.sizes;
  ASSERT_TRUE(qmtest::XTest("windowsize --sync " + std::to_string(w->NativeId()) + " 320 160"));
  ASSERT_TRUE(qmtest::WaitFor([&] { return g_seen.sizes > sizesBefore && g_seen.client.right == 320; }));
  EXPECT_EQ(w->Frame().w, 320);
  EXPECT_EQ(w->Frame().h, 160);
  ASSERT_TRUE(qmtest::WaitFor([&] {
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelWidth() == 320 && (shot->PixelAt(300, 150) & 0xFFFFFF) == 0x2040A0u;
  }));

  const unsigned long xid = w->NativeId();
  DestroyWindow(win);
  EXPECT_EQ(g_seen.destroys, 1);
  EXPECT_FALSE(IsWindow(win));
  ASSERT_TRUE(qmtest::WaitFor([&] { return !qmtest::GrabXWindow(xid); }));  // gone from the server
}

}  // namespace
