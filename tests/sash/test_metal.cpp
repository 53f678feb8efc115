// Window views switched to GPU drawing: the mode switch, the redraw list and its pass, the
// texture rules, the pixel writes, and the pixels shown, which must match ordinary drawing
// in the window's backing store (model windows) and on the X server (real windows).
#include "common/x11_window.h"
#include "metal_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace metaltest {
namespace {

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
    gravity::RealWindow r;
    ASSERT_NE(r.window, nullptr);
    ASSERT_EQ(r.view->Metal().m_use_metal, 2);
    gravity::Resize(r.view.get(), c);
    // The server shows the resized view once the window has redrawn it.
    EXPECT_EQ(r.ShownOnServer(c), "") << c.what;
    if (HasFailure() && r.shot) r.shot->WritePng(qmtest::TestOutputFolder("sash") + "/metal_gravity_x_server.png");
    if (HasFailure()) break;
  }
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
}  // namespace metaltest
