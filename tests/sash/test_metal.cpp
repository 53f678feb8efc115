// Window views switched to GPU drawing: the mode switch, the redraw list and its pass, the
// texture rules, the pixel writes, and the pixels shown, which must match ordinary drawing
// in the window's backing store (model windows) and on the X server (real windows).
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-metal.h"
#include "KIT/sash/sash-wnd.h"
#include "common/golden.h"
#include "common/x11_window.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using platform::Ref;
using sashtest::H;

bool HaveGpu() { return platform::gpu::Device::CreateSystemDefault() != nullptr; }

#define REQUIRE_GPU()                                                                                                  \
  do {                                                                                                                 \
    if (!HaveGpu()) GTEST_SKIP() << "no EGL / OpenGL ES 3 device";                                                     \
  } while (0)

// What each view paints: a function of (view, paint context) run inside WM_PAINT.
std::function<void(HWND, HDC)> g_paint;
std::vector<RECT> g_paintRects;

LRESULT PaintProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
  if (msg != WM_PAINT) return DefWindowProc(h, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  g_paintRects.push_back(ps.rcPaint);
  if (g_paint) g_paint(h, dc);
  EndPaint(h, &ps);
  return 0;
}

Ref<Sash_vQuavermill_hwnd> MakePaintView(HWND parent, double x, double y, double w, double h)
{
  auto v = Sash_vQuavermill_hwnd::InitChild(nullptr, parent, PaintProc, 0);
  v->SetFrame({x, y, w, h});
  ShowWindow(SASH_HandleOf(v.get()), SW_SHOW);
  return v;
}

void Fill(HDC dc, int l, int t, int r, int b, int color)
{
  HBRUSH brush = CreateSolidBrush(color);
  RECT rc = {l, t, r, b};
  SASH_FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

// A memory context of w x h filled by f(x, y) -> 0xAARRGGBB.
HDC Bitmap(int w, int h, const std::function<unsigned(int, int)>& f)
{
  HDC mem = SASH_CreateMemContext(nullptr, w, h);
  auto* px = static_cast<unsigned*>(SASH_GetCtxFrameBuffer(mem));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px[(size_t)y * w + x] = f(x, y);
  return mem;
}

// The scene every view of the comparison paints: background, boxes, pixels, an opaque
// bitmap, a stretched one and one blended with half alpha.
void PaintScene(HWND h, HDC dc)
{
  RECT all;
  GetClientRect(h, &all);
  Fill(dc, all.left, all.top, all.right, all.bottom, 0x204060);
  Fill(dc, 10, 10, 50, 30, 0xE02020);
  Fill(dc, -5, 90, 20, 120, 0x20E020);  // partly outside
  const RECT dialog = {70, 5, 95, 15};
  SASH_FillDialogBackground(dc, &dialog, 0);
  SASH_SetPixel(dc, 60, 5, 0xFFFF00);
  HDC grad = Bitmap(20, 20, [](int x, int y) { return 0xFF000000u | (unsigned)(x * 12) << 16 | (unsigned)(y * 12); });
  BitBlt(dc, 60, 35, 20, 20, grad, 0, 0, 0);
  StretchBlt(dc, 10, 40, 40, 20, grad, 0, 0, 20, 20, 0);
  HDC half = Bitmap(20, 20, [](int x, int) { return (x < 10 ? 0x80u : 0x40u) << 24 | 0xFFFFFF; });
  StretchBlt(dc, 55, 60, 20, 20, half, 0, 0, 20, 20, SASH_BLT_ALPHA);
  SASH_DeleteGfxContext(grad);
  SASH_DeleteGfxContext(half);
}

// Largest channel difference between two regions of a picture (pixel(x, y) -> 0xAARRGGBB)
// that start at columns ax and bx.
int RegionDistance(const std::function<uint32_t(int, int)>& pixel, int ax, int bx, int width, int height)
{
  int worst = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      worst = std::max(worst, qmtest::ChannelDistance(pixel(ax + x, y), pixel(bx + x, y)));
  return worst;
}

// Reads texel (x, y) of the view's texture (0xAARRGGBB), 0 without one.
unsigned Texel(Sash_vQuavermill_hwnd* v, int x, int y)
{
  const auto& t = v->Metal().m_metal_texture;
  unsigned p = 0;
  if (!t || !t->GetBytes(&p, 4, {x, y, 1, 1}, 0)) return 0;
  return p;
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

// ---------------------------------------------------------------------------------------

TEST(SashMetalPixels, BlendRuleAndDoubling)
{
  struct Case
  {
    unsigned s, d, want;
  } cases[] = {
    {0x80FF0000u, 0xFF0000FFu, 0x007F007Fu},  // half: each channel weighted by 128/256, alpha byte 0
    {0x00123456u, 0xFFABCDEFu, 0xFFABCDEFu},  // transparent source keeps the destination
    {0xFF123456u, 0x00ABCDEFu, 0xFF123456u},  // opaque source replaces it
    {0x01FFFFFFu, 0x00000000u, 0x00000000u},  // (255 * 1) >> 8 = 0
  };
  for (const Case& c : cases) EXPECT_EQ(SASH_Metal_BlendPixel(c.s, c.d), c.want) << std::hex << c.s << " over " << c.d;

  unsigned one = 0xFF102030u, block[2 * 2] = {};
  SASH_fastDoubleUpImage(block, &one, 1, 1, 1, 2);
  for (unsigned p : block) EXPECT_EQ(p, one);
  // Two rows of three, into rows eight apart: every source pixel covers its 2 x 2 block only.
  const unsigned in[2 * 4] = {1, 2, 3, 99, 4, 5, 6, 99};
  std::vector<unsigned> out(4 * 8, 0);
  SASH_fastDoubleUpImage(out.data(), in, 3, 2, 4, 8);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(out[y * 8 + x], x < 6 ? in[(y / 2) * 4 + x / 2] : 0u) << x << "," << y;
}

TEST(SashMetalMode, EnablingKeepsTheFirstModeAndRefusesOtherObjects)
{
  REQUIRE_GPU();
  auto a = MakePaintView(nullptr, 0, 0, 50, 50);
  EXPECT_EQ(SASH_EnableMetal(H(a), 5), 2);
  EXPECT_EQ(SASH_EnableMetal(H(a), 1), 2);
  EXPECT_TRUE(a->SashWantsMetal());
  auto b = MakePaintView(nullptr, 0, 0, 50, 50);
  EXPECT_EQ(SASH_EnableMetal(H(b), -1), -1);
  EXPECT_EQ(SASH_EnableMetal(H(b), 2), -1);
  EXPECT_FALSE(b->SashWantsMetal());
  auto c = MakePaintView(nullptr, 0, 0, 50, 50);
  EXPECT_EQ(SASH_EnableMetal(H(c), 0), 0);
  g_sash_nomiddleman_cocoa_override = 1;
  EXPECT_EQ(SASH_EnableMetal(H(c), 1), 0);
  g_sash_nomiddleman_cocoa_override = 0;
  EXPECT_EQ(SASH_EnableMetal(nullptr, 1), 0);
  platform::Ref<platform::Window> w = new platform::Window({0, 0, 10, 10}, 0);
  EXPECT_EQ(SASH_EnableMetal(SASH_HandleOf(w.get()), 1), 0);  // a window, not a view
  w->Close();
  for (auto* v : {a.get(), b.get(), c.get()}) DestroyWindow(H(v));
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
}

TEST(SashMetalMode, InvalidationGathersOnePendingArea)
{
  REQUIRE_GPU();
  Reset reset;
  auto v = MakePaintView(nullptr, 0, 0, 100, 50);
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  sash_removeMetalDirty(v.get());  // enabling lists the whole view
  ASSERT_EQ(SASH_Internal_MetalDirtyCount(), 0);

  const RECT empty = {5, 5, 5, 9};
  EXPECT_TRUE(InvalidateRect(H(v), &empty, 0));
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
  const RECT a = {10, 10, 20, 20}, b = {30, 30, 40, 40};
  InvalidateRect(H(v), &a, 0);
  InvalidateRect(H(v), &b, 0);
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 1);
  EXPECT_EQ(v->Metal().m_metal_in_needref_rect, (RECT{10, 10, 40, 40}));
  InvalidateRect(H(v), nullptr, 0);
  EXPECT_EQ(v->Metal().m_metal_in_needref_rect, (RECT{0, 0, 0x10000000, 0x10000000}));

  // Hidden: leaves the list, and invalidation answers true without listing it again.
  ShowWindow(H(v), SW_HIDE);
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
  EXPECT_TRUE(InvalidateRect(H(v), &a, 0));
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
  EXPECT_EQ(v->Metal().m_metal_in_needref_rect, (RECT{}));

  // The pass draws the pending area only (full mode), and empties the list.
  ShowWindow(H(v), SW_SHOW);  // draws at once
  ASSERT_EQ(g_paintRects.size(), 1u);
  EXPECT_EQ(g_paintRects[0], (RECT{0, 0, 100, 50}));
  InvalidateRect(H(v), &b, 0);
  sash_updateAllMetalDirty();
  ASSERT_EQ(g_paintRects.size(), 2u);
  EXPECT_EQ(g_paintRects[1], b);
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
  DestroyWindow(H(v));
}

TEST(SashMetalMode, DirectModePaintsTheWholeViewEveryTime)
{
  REQUIRE_GPU();
  Reset reset;
  auto v = MakePaintView(nullptr, 0, 0, 60, 40);
  ASSERT_EQ(SASH_EnableMetal(H(v), 1), 1);
  const RECT small = {5, 5, 10, 10};
  v->SashDrawMetal(&small);
  ASSERT_EQ(g_paintRects.size(), 1u);
  EXPECT_EQ(g_paintRects[0], (RECT{0, 0, 60, 40}));
  EXPECT_EQ(v->Metal().m_metal_texture, nullptr);  // lives only inside a paint
  DestroyWindow(H(v));
}

// Texture sizes of full mode, at retina scale: the paint blits a source twice its size.
TEST(SashMetalTexture, FullModeSizesFollowTheView)
{
  REQUIRE_GPU();
  Reset reset;
  g_paint = [](HWND h, HDC dc) {
    RECT c;
    GetClientRect(h, &c);
    HDC src = Bitmap(2 * c.right, 2 * c.bottom, [](int, int) { return 0xFF336699u; });
    StretchBlt(dc, 0, 0, c.right, c.bottom, src, 0, 0, 2 * c.right, 2 * c.bottom, 0);
    SASH_DeleteGfxContext(src);
  };
  auto v = MakePaintView(nullptr, 0, 0, 100, 50);
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  struct Step
  {
    double w, h;
    int texW, texH;
    bool sameTexture;
  } steps[] = {
    {100, 50, 200, 100, false}, {90, 50, 200, 100, true},  // 180 x 100 fits a texture of up to twice that
    {110, 50, 220, 100, false},  // 220 > 200: a new one
    {40, 20, 80, 40, false},  // 220 > 2 x 80: replaced
    {39, 19, 80, 40, true},  // 78 x 38 raised to multiples of 4: the same 80 x 40
  };
  std::shared_ptr<platform::gpu::Texture> last;  // held, so no new texture reuses its address
  for (const Step& s : steps)
  {
    v->SetFrame({0, 0, s.w, s.h});
    v->SashDrawMetal(nullptr);
    const auto& t = v->Metal().m_metal_texture;
    ASSERT_NE(t, nullptr) << s.w;
    if (!s.sameTexture)
    {
      EXPECT_EQ(t->Width(), s.texW) << s.w;
      EXPECT_EQ(t->Height(), s.texH) << s.w;
    }
    EXPECT_EQ(t == last, s.sameTexture) << s.w;
    EXPECT_EQ(v->Metal().m_metal_retina, 1);
    EXPECT_EQ(Texel(v.get(), 1, 1), 0xFF336699u);
    last = t;
  }
  // Sides are limited to 16384 pixels.
  g_paint = [](HWND, HDC dc) { Fill(dc, 0, 0, 10, 10, 0x123456); };
  v->SetFrame({0, 0, 20000, 4});
  v->SashDrawMetal(nullptr);
  ASSERT_NE(v->Metal().m_metal_texture, nullptr);
  EXPECT_EQ(v->Metal().m_metal_texture->Width(), 16384);
  EXPECT_EQ(v->Metal().m_metal_retina, 0);
  DestroyWindow(H(v));
}

// The pixel writes and the shapes of a GPU device context, read back from the texture.
TEST(SashMetalTexture, WritesAreClippedAndShapesBecomeFills)
{
  REQUIRE_GPU();
  Reset reset;
  std::vector<unsigned> source(10 * 2);
  for (int i = 0; i < 20; i++) source[i] = 0xFF000000u | (unsigned)(i % 10);
  g_paint = [&](HWND h, HDC dc) {
    Fill(dc, 0, 0, 64, 32, 0xFFFFFF);
    SASH_Metal_Blit(SASH_LayerViewOf(h), source.data(), -5, 20, 10, 2, 10, false, false);
    SASH_Metal_FillRect(SASH_LayerViewOf(h), 30, 20, 0, 5, 0xFF000000u);  // w = 0: nothing
    HPEN pen = CreatePen(0, 2, 0x0000FF);
    HBRUSH brush = CreateSolidBrush(0x00FF00);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    Rectangle(dc, 10, 2, 20, 12);  // green inside, blue bands of 2
    MoveToEx(dc, 30, 2, nullptr);
    SASH_LineTo(dc, 30, 6);  // vertical: both ends included
    SASH_LineTo(dc, 35, 9);  // slanted: nothing, position still moves
    SASH_LineTo(dc, 40, 9);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
  };
  auto v = MakePaintView(nullptr, 0, 0, 64, 32);
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  v->SashDrawMetal(nullptr);
  auto* p = v.get();
  struct Probe
  {
    int x, y;
    unsigned want;
  } probes[] = {
    {0, 20, 0xFF000005u},  {4, 21, 0xFF000009u},  {5, 20, 0xFFFFFFFFu},  // sixth source column first
    {30, 22, 0xFFFFFFFFu},  // the empty fill
    {10, 2, 0xFF0000FFu},  {11, 11, 0xFF0000FFu}, {19, 7, 0xFF0000FFu}, {12, 4, 0xFF00FF00u}, {17, 9, 0xFF00FF00u},
    {20, 7, 0xFFFFFFFFu},  {30, 2, 0xFF0000FFu},  {30, 6, 0xFF0000FFu}, {30, 7, 0xFFFFFFFFu}, {33, 8, 0xFFFFFFFFu},
    {35, 9, 0xFF0000FFu},  {40, 9, 0xFF0000FFu},  {41, 9, 0xFFFFFFFFu},
  };
  for (const Probe& q : probes) EXPECT_EQ(Texel(p, q.x, q.y), q.want) << q.x << "," << q.y;
  DestroyWindow(H(v));
}

TEST(SashMetalTexture, DrawingOutsideThePaintListsTheViewForTheNextPass)
{
  REQUIRE_GPU();
  Reset reset;
  platform::Ref<platform::Window> w = new platform::Window({0, 0, 80, 40}, 0);
  auto v = MakePaintView(SASH_HandleOf(w.get()), 0, 0, 80, 40);
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  g_paint = [](HWND, HDC dc) { Fill(dc, 0, 0, 80, 40, 0x000080); };
  w->OrderFront();
  sash_updateAllMetalDirty();
  EXPECT_EQ(w->BackingPixel(40, 20) & 0xFFFFFF, 0x000080u);
  const size_t paints = g_paintRects.size();

  HDC dc = GetDC(H(v));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(SASH_GetCtxGC(dc), nullptr);  // a texture, not a 2-D context
  Fill(dc, 0, 0, 10, 10, 0xFF8000);
  ReleaseDC(H(v), dc);
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 1);
  EXPECT_EQ(v->Metal().m_metal_in_needref_rect, (RECT{}));  // listed without an area
  sash_updateAllMetalDirty();
  EXPECT_EQ(g_paintRects.size(), paints);  // nothing to paint: only presented
  EXPECT_EQ(w->BackingPixel(5, 5) & 0xFFFFFF, 0xFF8000u);
  EXPECT_EQ(w->BackingPixel(40, 20) & 0xFFFFFF, 0x000080u);  // kept from the last paint
  w->Close();
}

TEST(SashMetalPass, HiddenWindowsKeepTheirViewsListed)
{
  REQUIRE_GPU();
  Reset reset;
  platform::Ref<platform::Window> w = new platform::Window({0, 0, 50, 50}, 0);
  auto v = MakePaintView(SASH_HandleOf(w.get()), 0, 0, 50, 50);
  w->OrderOut();
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  g_paintRects.clear();
  sash_updateAllMetalDirty();  // not shown
  EXPECT_TRUE(g_paintRects.empty());
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 1);
  w->OrderFront();
  sash_updateAllMetalDirty();
  EXPECT_EQ(g_paintRects.size(), 1u);
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
  w->Close();
}

TEST(SashMetalPass, DraggingTheLeftEdgeAnchorsTheRightEdge)
{
  REQUIRE_GPU();
  Reset reset;
  g_paint = [](HWND, HDC dc) { Fill(dc, 0, 0, 4, 4, 0); };
  auto v = MakePaintView(nullptr, 50, 10, 100, 50);
  ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
  v->SashDrawMetal(nullptr);
  v->SetFrame({40, 10, 110, 50});  // left edge moved out
  v->SashDrawMetal(nullptr);
  EXPECT_EQ(v->Metal().m_metal_gravity & 1, 1);
  v->SetFrame({40, 10, 120, 50});  // right edge moved
  v->SashDrawMetal(nullptr);
  EXPECT_EQ(v->Metal().m_metal_gravity & 1, 0);
  DestroyWindow(H(v));
}

// A GPU view resized and shown again before its next paint: its last presented pixels keep
// their own size and stay at the edges that did not move; what they no longer cover shows
// the parent, and what lies outside the view is cut off.
namespace gravity {

constexpr unsigned kParent = 0xFFFFFF, kBackground = 0x204060;
constexpr int kMark = 6;
constexpr unsigned kCorner[4] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020};  // TL, TR, BL, BR

// The content view paints white; the GPU view its background with a mark in each corner.
// Like a careful application, both paint only what lies in the paint's rectangle.
void Paint(HWND h, HDC dc)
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
std::string Check(const Case& c, const std::function<unsigned(int, int)>& pixel)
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
void Resize(Sash_vQuavermill_hwnd* v, const Case& c)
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

}  // namespace gravity

TEST(SashMetalPixels, ResizedViewsShowTheirLastPixelsAtTheEdgesThatStayed)
{
  REQUIRE_GPU();
  Reset reset;
  g_paint = gravity::Paint;
  for (const gravity::Case& c : gravity::kCases)
  {
    platform::Ref<platform::Window> w = new platform::Window({0, 0, 220, 130}, 0);
    auto content = MakePaintView(SASH_HandleOf(w.get()), 0, 0, 220, 130);
    auto v = MakePaintView(H(content), gravity::kStart.x, gravity::kStart.y, gravity::kStart.w, gravity::kStart.h);
    SASH_SetWindowFlip(H(v), c.flipped);
    ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
    w->OrderFront();
    gravity::Resize(v.get(), c);
    w->Display();
    EXPECT_EQ(gravity::Check(c, [&](int x, int y) { return w->BackingPixel(x, y); }), "") << c.what;
    if (HasFailure())
    {
      w->WriteBackingPng(qmtest::TestOutputFolder("sash") + "/metal_gravity.png");
      w->Close();
      break;
    }
    w->Close();
  }
}

TEST(SashMetalPixels, ResizedViewsOnTheXServerShowTheirLastPixelsAtTheEdgesThatStayed)
{
  QM_REQUIRE_DISPLAY();
  REQUIRE_GPU();
  Reset reset;
  g_paint = gravity::Paint;
  for (const gravity::Case& c : {gravity::kCases[0], gravity::kCases[2]})
  {
    auto content = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, PaintProc, 0);
    SetWindowPos(H(content), nullptr, 100, 400, 220, 130, 0);
    HWND win = SASH_CreateModelessFrameForWindow(H(content), nullptr, 0);
    platform::Window* w = SASH_WindowOf(win);
    ASSERT_NE(w, nullptr);
    auto v = MakePaintView(H(content), gravity::kStart.x, gravity::kStart.y, gravity::kStart.w, gravity::kStart.h);
    ASSERT_EQ(SASH_EnableMetal(H(v), 2), 2);
    ShowWindow(H(content), SW_SHOW);
    gravity::Resize(v.get(), c);
    // The server shows the resized view once the window has redrawn it.
    platform::Ref<platform::Image> shot;
    std::string faults = "never shown";
    qmtest::WaitFor([&] {
      shot = qmtest::GrabXWindow(w->NativeId());
      if (!shot || shot->PixelWidth() != 220) return false;
      faults = gravity::Check(c, [&](int x, int y) { return shot->PixelAt(x, y); });
      return faults.empty();
    });
    EXPECT_EQ(faults, "") << c.what;
    if (HasFailure() && shot) shot->WritePng(qmtest::TestOutputFolder("sash") + "/metal_gravity_x_server.png");
    DestroyWindow(win);
    if (HasFailure()) break;
  }
}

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

// Three views paint the same scene: ordinarily, in direct mode and in full mode.
struct SideBySide
{
  platform::Ref<platform::Window> window;
  Ref<Sash_vQuavermill_hwnd> content, plain, direct, full;
  SideBySide()
  {
    window = new platform::Window({100, 400, 300, 120}, 0);
    content = Sash_vQuavermill_hwnd::InitChild(nullptr, SASH_HandleOf(window.get()), PaintProc, 0);
    plain = MakePaintView(H(content), 0, 0, 100, 120);
    direct = MakePaintView(H(content), 100, 0, 100, 120);
    full = MakePaintView(H(content), 200, 0, 100, 120);
    ShowWindow(H(content), SW_SHOW);
  }
  ~SideBySide() { window->Close(); }
};

TEST(SashMetalPixels, GpuViewsShowWhatOrdinaryDrawingShows)
{
  REQUIRE_GPU();
  Reset reset;
  g_paint = PaintScene;
  SideBySide s;
  ASSERT_EQ(SASH_EnableMetal(H(s.direct), 1), 1);
  ASSERT_EQ(SASH_EnableMetal(H(s.full), 2), 2);
  s.window->OrderFront();
  s.window->Display();
  sash_updateAllMetalDirty();
  EXPECT_EQ(SASH_Internal_MetalDirtyCount(), 0);
  EXPECT_EQ(s.window->BackingPixel(20, 20) & 0xFFFFFF, 0xE02020u);
  EXPECT_EQ(s.window->BackingPixel(120, 20) & 0xFFFFFF, 0xE02020u);
  EXPECT_EQ(s.window->BackingPixel(220, 20) & 0xFFFFFF, 0xE02020u);
  auto backing = [&](int x, int y) { return s.window->BackingPixel(x, y); };
  const int dDirect = RegionDistance(backing, 0, 100, 100, 120);
  const int dFull = RegionDistance(backing, 0, 200, 100, 120);
  // Only the half-alpha blend may round differently.
  EXPECT_LE(dDirect, 2);
  EXPECT_LE(dFull, 2);

  // A partial redraw of full mode keeps the rest; the window redrawn under the views shows
  // the last presented pixels again.
  g_paint = [](HWND h, HDC dc) {
    PaintScene(h, dc);
    Fill(dc, 0, 100, 100, 120, 0xFFFFFF);
  };
  const RECT bottom = {0, 100, 100, 120};
  for (auto* v : {s.plain.get(), s.direct.get(), s.full.get()}) InvalidateRect(H(v), &bottom, 0);
  s.window->DisplayIfNeeded();
  sash_updateAllMetalDirty();
  s.window->Display();
  EXPECT_EQ(s.window->BackingPixel(250, 110) & 0xFFFFFF, 0xFFFFFFu);
  const int after = std::max(RegionDistance(backing, 0, 100, 100, 120), RegionDistance(backing, 0, 200, 100, 120));
  EXPECT_LE(after, 2);
  if (HasFailure()) s.window->WriteBackingPng(qmtest::TestOutputFolder("sash") + "/metal_side_by_side.png");
}

TEST(SashMetalPixels, GpuViewsOnTheXServerMatchOrdinaryDrawing)
{
  QM_REQUIRE_DISPLAY();
  REQUIRE_GPU();
  Reset reset;
  g_paint = PaintScene;
  auto content = Sash_vQuavermill_hwnd::InitChild(nullptr, nullptr, PaintProc, 0);
  SetWindowPos(H(content), nullptr, 100, 400, 300, 120, 0);
  HWND win = SASH_CreateModelessFrameForWindow(H(content), nullptr, 0);
  platform::Window* w = SASH_WindowOf(win);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->IsRealised());
  auto plain = MakePaintView(H(content), 0, 0, 100, 120);
  auto direct = MakePaintView(H(content), 100, 0, 100, 120);
  auto full = MakePaintView(H(content), 200, 0, 100, 120);
  ASSERT_EQ(SASH_EnableMetal(H(direct), 1), 1);
  ASSERT_EQ(SASH_EnableMetal(H(full), 2), 2);
  ShowWindow(H(content), SW_SHOW);
  // The 1 ms timer pass draws the GPU views; the server then shows all three.
  platform::Ref<platform::Image> shot;
  ASSERT_TRUE(qmtest::WaitFor([&] {
    if (SASH_Internal_MetalDirtyCount() != 0 || w->PresentCount() == 0) return false;
    shot = qmtest::GrabXWindow(w->NativeId());
    return shot && shot->PixelWidth() == 300 && (shot->PixelAt(230, 20) & 0xFFFFFF) == 0xE02020u &&
           (shot->PixelAt(130, 20) & 0xFFFFFF) == 0xE02020u;
  }));
  auto onScreen = [&](int x, int y) { return shot->PixelAt(x, y); };
  EXPECT_LE(RegionDistance(onScreen, 0, 100, 100, 120), 2);
  EXPECT_LE(RegionDistance(onScreen, 0, 200, 100, 120), 2);
  if (HasFailure()) shot->WritePng(qmtest::TestOutputFolder("sash") + "/metal_x_server.png");
  DestroyWindow(win);
}

}  // namespace
