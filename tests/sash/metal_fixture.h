// Shared pieces of the GPU view tests: views whose WM_PAINT runs a test's paint function and
// records the paint rectangles, and a view that marks its corners, whose last presented
// pixels a check finds where a resize left them.
#pragma once

#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-metal.h"
#include "KIT/sash/sash-wnd.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace metaltest {

using platform::Ref;
using sashtest::H;

inline bool HaveGpu() { return platform::gpu::Device::CreateSystemDefault() != nullptr; }

#define REQUIRE_GPU()                                                                                                  \
  do {                                                                                                                 \
    if (!HaveGpu()) GTEST_SKIP() << "no EGL / OpenGL ES 3 device";                                                     \
  } while (0)

// What each view paints: a function of (view, paint context) run inside WM_PAINT.
inline std::function<void(HWND, HDC)> g_paint;
inline std::vector<RECT> g_paintRects;

inline LRESULT PaintProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg != WM_PAINT) return DefWindowProc(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  g_paintRects.push_back(ps.rcPaint);
  if (g_paint) g_paint(h, dc);
  EndPaint(h, &ps);
  return 0;
}

inline Ref<Sash_vQuavermill_hwnd> MakePaintView(HWND parent, double x, double y, double w, double h)
{
  auto v = Sash_vQuavermill_hwnd::InitChild(nullptr, parent, PaintProc, 0);
  v->SetFrame({x, y, w, h});
  ShowWindow(SASH_HandleOf(v.get()), SW_SHOW);
  return v;
}

inline void Fill(HDC dc, int l, int t, int r, int b, int color)
{
  HBRUSH brush = CreateSolidBrush(color);
  RECT rc = {l, t, r, b};
  SASH_FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

struct Reset
{
  Reset()
  {
    g_paint = nullptr;
    g_paintRects.clear();
  }
  ~Reset() { g_paint = nullptr; }
};

// A GPU view resized and shown again before its next paint: its last presented pixels keep
// their own size and stay at the edges that did not move; what they no longer cover shows
// the parent, and what lies outside the view is cut off.
namespace gravity {

constexpr unsigned kParent = 0xFFFFFF, kBackground = 0x204060;
constexpr int kMark = 6;
constexpr unsigned kCorner[4] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020};  // TL, TR, BL, BR

// The content view paints white; the GPU view its background with a mark in each corner.
// Like a careful application, both paint only what lies in the paint's rectangle.
inline void Paint(HWND h, HDC dc)
{
  RECT c;
  GetClientRect(h, &c);
  const RECT paint = g_paintRects.back();
  auto fill = [&](int l, int t, int r, int b, unsigned color) {
    l = std::max(l, (int)paint.left);
    t = std::max(t, (int)paint.top);
    r = std::min(r, (int)paint.right);
    b = std::min(b, (int)paint.bottom);
    if (l < r && t < b) Fill(dc, l, t, r, b, (int)color);
  };
  if (!SASH_LayerViewOf(h)->SashWantsMetal())
  {
    fill(c.left, c.top, c.right, c.bottom, kParent);
    return;
  }
  fill(c.left, c.top, c.right, c.bottom, kBackground);
  for (int i = 0; i < 4; i++)
  {
    const int x = i % 2 ? c.right - kMark : 0, y = i / 2 ? c.bottom - kMark : 0;
    fill(x, y, x + kMark, y + kMark, kCorner[i]);
  }
}

struct Case
{
  const char* what;
  platform::Rect repainted;  // painted at this frame after the first one (w 0: not repainted)
  platform::Rect shown;  // then resized to this and shown without a paint
  platform::Rect contents;  // where the stale contents must show, window coordinates
  bool flipped;
};

const platform::Rect kStart = {60, 40, 100, 50};

const Case kCases[] = {
  {"left edge dragged out", {50, 40, 110, 50}, {40, 40, 120, 50}, {50, 40, 110, 50}, true},
  {"right edge dragged out, no paint since the first", {}, {60, 40, 120, 50}, {60, 40, 100, 50}, true},
  {"top edge dragged up", {60, 30, 100, 60}, {60, 20, 100, 70}, {60, 30, 100, 60}, true},
  {"top edge dragged up, view not flipped", {60, 30, 100, 60}, {60, 20, 100, 70}, {60, 30, 100, 60}, false},
  {"bottom edge dragged down", {60, 40, 100, 60}, {60, 40, 100, 70}, {60, 40, 100, 60}, true},
  {"left edge dragged in", {70, 40, 90, 50}, {80, 40, 80, 50}, {70, 40, 90, 50}, true},
};

// Checks the picture (window coordinates) against the case: the corner marks where the
// contents sit (those inside the view), and the parent's white where the view's area has
// no contents. Returns the faults found.
inline std::string Check(const Case& c, const std::function<unsigned(int, int)>& pixel)
{
  std::string faults;
  auto expect = [&](int x, int y, unsigned want) {
    const unsigned got = pixel(x, y) & 0xFFFFFF;
    if (qmtest::ChannelDistance(got, want) > 2)
    {
      char line[128];
      snprintf(line, sizeof line, "(%d,%d): %06x, want %06x; ", x, y, got, want);
      faults += line;
    }
  };
  const platform::Rect v = c.shown, k = c.contents;
  auto inside = [&](int x, int y) { return x >= v.x && x < v.x + v.w && y >= v.y && y < v.y + v.h; };
  for (int i = 0; i < 4; i++)
  {
    const int x = (int)(i % 2 ? k.x + k.w - kMark / 2 : k.x + kMark / 2);
    const int y = (int)(i / 2 ? k.y + k.h - kMark / 2 : k.y + kMark / 2);
    if (inside(x, y)) expect(x, y, kCorner[i]);
  }
  expect((int)(k.x + k.w / 2), (int)(k.y + k.h / 2), kBackground);
  // One pixel in from each edge of the view that the contents no longer reach.
  if (k.x > v.x) expect((int)v.x + 1, (int)(v.y + v.h / 2), kParent);
  if (k.x + k.w < v.x + v.w) expect((int)(v.x + v.w) - 2, (int)(v.y + v.h / 2), kParent);
  if (k.y > v.y) expect((int)(v.x + v.w / 2), (int)v.y + 1, kParent);
  if (k.y + k.h < v.y + v.h) expect((int)(v.x + v.w / 2), (int)(v.y + v.h) - 2, kParent);
  // Cut off at the view: the parent right outside its left edge.
  if (v.x > 0) expect((int)v.x - 1, (int)(v.y + v.h / 2), kParent);
  return faults;
}

// Paints the GPU view at the start frame, then at the case's repaint frame, then resizes it;
// nothing is left on the redraw list, so no pass paints it at its last size.
inline void Resize(Sash_vQuavermill_hwnd* v, const Case& c)
{
  v->SetFrame(kStart);
  v->SashDrawMetal(nullptr);
  if (c.repainted.w > 0)
  {
    v->SetFrame(c.repainted);
    v->SashDrawMetal(nullptr);
  }
  sash_removeMetalDirty(v);
  v->SetFrame(c.shown);
}

// A real window of 220 x 130 at (100, 400), its content view painting white, with a GPU
// view in full mode at kStart; shown, so that the timer pass paints the view.
struct RealWindow
{
  Ref<Sash_vQuavermill_hwnd> content, view;
  HWND win = nullptr;
  platform::Window* window = nullptr;
  platform::Ref<platform::Image> shot;  // the last look at the server
  RealWindow()
  {
    content = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, PaintProc, 0);
    SetWindowPos(H(content), nullptr, 100, 400, 220, 130, 0);
    win = SASH_CreateModelessFrameForWindow(H(content), nullptr, 0);
    window = SASH_WindowOf(win);
    view = MakePaintView(H(content), kStart.x, kStart.y, kStart.w, kStart.h);
    SASH_EnableMetal(H(view), 2);
    ShowWindow(H(content), SW_SHOW);
  }
  ~RealWindow() { DestroyWindow(win); }
  // Waits until the server shows the window as the case says; "" then, else the faults of
  // the last look.
  std::string ShownOnServer(const Case& c)
  {
    std::string faults = "never shown";
    qmtest::WaitFor([&] {
      if (SASH_Internal_MetalDirtyCount() != 0) return false;
      shot = qmtest::GrabXWindow(window->NativeId());
      if (!shot || shot->PixelWidth() != 220) return false;
      faults = Check(c, [&](int x, int y) { return shot->PixelAt(x, y); });
      return faults.empty();
    });
    return faults;
  }
};

}  // namespace gravity

}  // namespace metaltest
