// Device contexts and drawing objects: selection, pools, references, and the primitives
// checked pixel by pixel in memory contexts.
#include "KIT/sash/sash-gdi.h"
#include "sash_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A white memory context with pixel access.
struct Canvas : sashtest::WhiteCanvas
{
  using WhiteCanvas::WhiteCanvas;
  // The map of the canvas: '#' for pixels of colour c, '.' for white, '?' otherwise.
  std::string Map(uint32_t c) const
  {
    std::string s;
    for (int y = 0; y < h; y++)
    {
      for (int x = 0; x < w; x++) s += At(x, y) == c ? '#' : At(x, y) == 0xFFFFFF ? '.' : '?';
      s += '\n';
    }
    return s;
  }
  int Count(uint32_t c) const
  {
    int n = 0;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) n += At(x, y) == c;
    return n;
  }
};

TEST(SashGdiObjects, SelectionSlots)
{
  Canvas c(4, 4);
  HPEN pen = CreatePen(0, 1, 0);
  EXPECT_EQ(SelectObject(c.dc, pen), (HGDIOBJ)1);  // the empty pen slot
  EXPECT_EQ(SelectObject(c.dc, (HGDIOBJ)1), pen);  // empties it and gives the pen back
  EXPECT_EQ(SelectObject(c.dc, (HGDIOBJ)1), (HGDIOBJ)1);
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_EQ(SelectObject(c.dc, bmp), nullptr);  // bitmaps cannot be selected
  EXPECT_EQ(SelectObject(c.dc, (HGDIOBJ)0), nullptr);
  EXPECT_EQ(SelectObject(c.dc, (HGDIOBJ)4), nullptr);
  EXPECT_EQ(SelectObject(nullptr, pen), nullptr);
  DeleteObject(pen);
  DeleteObject(bmp);
  EXPECT_EQ(GetStockObject(NULL_PEN)->wid, -1);
  EXPECT_EQ(GetStockObject(NULL_BRUSH)->type, (unsigned)SASH_GDI_BRUSH);
  EXPECT_EQ(GetStockObject(3), nullptr);
}

TEST(SashGdiObjects, PoolsKeepAtMostTwoHundredObjectsAndAHundredContexts)
{
  // Start from empty pools by taking whatever they hold.
  std::vector<HGDIOBJ> drain;
  while (SASH_Internal_ObjectPoolSize() > 0) drain.push_back(GDP_OBJECT_NEW());
  std::vector<HGDIOBJ> objects;
  for (int i = 0; i < 250; i++) objects.push_back(CreateSolidBrush(i));
  for (HGDIOBJ o : objects) DeleteObject(o);
  EXPECT_EQ(SASH_Internal_ObjectPoolSize(), 200);
  HGDIOBJ reused = CreatePen(0, 2, 0x123456);
  EXPECT_EQ(SASH_Internal_ObjectPoolSize(), 199);
  EXPECT_EQ(reused->colorValue, 0x123456);
  EXPECT_FALSE(reused->_infreelist);
  DeleteObject(reused);
  for (HGDIOBJ o : drain) delete o;

  std::vector<HDC> contexts;
  for (int i = 0; i < 120; i++) contexts.push_back(SASH_CreateMemContext(nullptr, 2, 2));
  for (HDC dc : contexts) SASH_DeleteGfxContext(dc);
  EXPECT_EQ(SASH_Internal_ContextPoolSize(), 100);
}

TEST(SashGdiObjects, CloneKeepsTheObjectUntilTheLastDelete)
{
  HBRUSH b = CreateSolidBrush(0xFF0000);
  EXPECT_EQ(SASH_CloneGDIObject(b), b);
  DeleteObject(b);
  EXPECT_TRUE(SASH_IsValidObject(b, SASH_GDI_BRUSH));
  DeleteObject(b);
  EXPECT_FALSE(SASH_IsValidObject(b, SASH_GDI_BRUSH));  // pooled: stale calls do nothing
  Canvas c(2, 2);
  EXPECT_EQ(SelectObject(c.dc, b), nullptr);
  DeleteObject(b);  // a second release of a pooled record is ignored
  EXPECT_EQ(SASH_CloneGDIObject(b), nullptr);
  EXPECT_EQ(SASH_CloneGDIObject((HGDIOBJ)2), nullptr);
}

TEST(SashGdiObjects, StaleAndNullContextsAnswerNeutrally)
{
  HDC dc = SASH_CreateMemContext(nullptr, 2, 2);
  SASH_DeleteGfxContext(dc);
  for (HDC bad : {(HDC) nullptr, (HDC)3, dc})
  {
    EXPECT_EQ(GetTextColor(bad), -1);
    EXPECT_EQ(SASH_GetCtxGC(bad), nullptr);
    EXPECT_EQ(SASH_GetCtxFrameBuffer(bad), nullptr);
    EXPECT_EQ(SASH_IsRetinaDC(bad), 0);
    RECT r = {0, 0, 1, 1};
    EXPECT_EQ(SASH_DrawText(bad, "x", -1, &r, 0), 0);
    SetTextColor(bad, 1);
    Rectangle(bad, 0, 0, 1, 1);
    SASH_LineTo(bad, 1, 1);
    SASH_DeleteGfxContext(bad);
  }
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {-3, -3}, {1 << 20, 1 << 20}})
    EXPECT_EQ(SASH_CreateMemContext(nullptr, w, h), nullptr) << w << "x" << h;
}

// --- primitives --------------------------------------------------------------------------------

TEST(SashGdiDraw, FillRectIsExact)
{
  Canvas c(8, 6);
  HBRUSH red = CreateSolidBrush(0xFF0000);
  RECT r = {2, 1, 5, 4};
  SASH_FillRect(c.dc, &r, red);
  EXPECT_EQ(c.Map(0xFF0000), "........\n"
                             "..###...\n"
                             "..###...\n"
                             "..###...\n"
                             "........\n"
                             "........\n");
  SASH_FillRect(c.dc, &r, (HBRUSH)GetStockObject(NULL_BRUSH));  // draws nothing
  DeleteObject(red);
}

TEST(SashGdiDraw, RectangleFillsThenOutlinesWithThePen)
{
  Canvas c(8, 6);
  HBRUSH green = CreateSolidBrush(0x00FF00);
  HPEN black = CreatePen(0, -5, 0x000000);  // a negative width draws one point wide
  SelectObject(c.dc, green);
  SelectObject(c.dc, black);
  Rectangle(c.dc, 1, 1, 7, 5);
  EXPECT_EQ(c.At(4, 3), 0x00FF00u);  // inside
  // The one-point outline is centred on the edges: half-covered pixels on both sides.
  EXPECT_NE(c.At(1, 3), 0x00FF00u);
  EXPECT_NE(c.At(1, 3), 0xFFFFFFu);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  SelectObject(c.dc, GetStockObject(NULL_BRUSH));
  Canvas d(8, 6);
  SelectObject(d.dc, GetStockObject(NULL_PEN));
  Rectangle(d.dc, 1, 1, 7, 5);
  EXPECT_EQ(d.Count(0xFFFFFF), 48);  // nothing selected that draws
  DeleteObject(green);
  DeleteObject(black);
}

TEST(SashGdiDraw, LinesSitOnThePixelGrid)
{
  Canvas c(8, 5);
  HPEN pen = CreatePen(0, 1, 0x0000FF);
  SelectObject(c.dc, pen);
  POINT prev = {-1, -1};
  MoveToEx(c.dc, 1, 2, &prev);
  EXPECT_EQ(prev.x, 0);
  SASH_LineTo(c.dc, 6, 2);
  // Offset by half the width onto pixel centres: the butt ends cover half a pixel.
  EXPECT_EQ(c.Map(0x0000FF), "........\n"
                             "........\n"
                             ".?####?.\n"
                             "........\n"
                             "........\n");
  MoveToEx(c.dc, 0, 0, &prev);
  EXPECT_EQ(prev.x, 6);
  EXPECT_EQ(prev.y, 2);
  DeleteObject(pen);
}

TEST(SashGdiDraw, PolygonIsNotClosedAndRoundRectCutsItsCorners)
{
  Canvas c(10, 10);
  HPEN pen = CreatePen(0, 1, 0x000000);
  SelectObject(c.dc, pen);
  const POINT tri[3] = {{1, 1}, {8, 1}, {8, 8}};
  SASH_Polygon(c.dc, tri, 3);
  // Polygon points are not offset: edges on integer lines cover two pixels half each.
  EXPECT_NE(c.At(4, 1), 0xFFFFFFu);  // first edge
  EXPECT_NE(c.At(8, 4), 0xFFFFFFu);  // second edge
  EXPECT_EQ(c.At(4, 4), 0xFFFFFFu);  // no closing diagonal (it would pass near here)
  EXPECT_EQ(c.At(3, 3), 0xFFFFFFu);
  SASH_Polygon(c.dc, tri, 1);  // too few points: nothing
  Canvas r(31, 31);
  HBRUSH fill = CreateSolidBrush(0xFF0000);
  SelectObject(r.dc, fill);
  SelectObject(r.dc, GetStockObject(NULL_PEN));
  RoundRect(r.dc, 0, 0, 30, 30, 9, 9);
  EXPECT_EQ(r.At(15, 15), 0xFF0000u);
  EXPECT_EQ(r.At(0, 0), 0xFFFFFFu);  // the cut corners through (0, 3) and (3, 0)
  EXPECT_EQ(r.At(29, 29), 0xFFFFFFu);
  EXPECT_EQ(r.At(5, 5), 0xFF0000u);
  DeleteObject(pen);
  DeleteObject(fill);
}

TEST(SashGdiDraw, EllipseAndPixels)
{
  Canvas c(21, 21);
  HBRUSH b = CreateSolidBrush(0x0000FF);
  SelectObject(c.dc, b);
  Ellipse(c.dc, 0, 0, 21, 21);
  EXPECT_EQ(c.At(10, 10), 0x0000FFu);
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(c.At(20, 20), 0xFFFFFFu);
  Canvas p(4, 4);
  SASH_SetPixel(p.dc, 2, 1, 0x00FF00);
  EXPECT_EQ(p.Map(0x00FF00), "....\n..#.\n....\n....\n");  // exactly one pixel
  DeleteObject(b);
}

TEST(SashGdiDraw, ClipRegionsNest)
{
  Canvas c(6, 2);
  HBRUSH b = CreateSolidBrush(0);
  RECT all = {0, 0, 6, 2}, clip = {2, 0, 4, 2};
  SASH_PushClipRegion(c.dc);
  SASH_SetClipRegion(c.dc, &clip);
  SASH_FillRect(c.dc, &all, b);
  SASH_PopClipRegion(c.dc);
  EXPECT_EQ(c.Map(0), "..##..\n..##..\n");
  DeleteObject(b);
}

TEST(SashGdiBlit, SourcePositionsSizesAndModes)
{
  // Source: 50 x 4, columns coloured by their index.
  HDC src = SASH_CreateMemContext(nullptr, 50, 4);
  for (int x = 0; x < 50; x++)
  {
    HBRUSH b = CreateSolidBrush(x);
    RECT col = {x, 0, x + 1, 4};
    SASH_FillRect(src, &col, b);
    DeleteObject(b);
  }
  {
    Canvas c(80, 4);
    BitBlt(c.dc, 0, 0, 50, 4, src, -10, 0, 0);  // 40 source columns, 10 points to the right
    EXPECT_EQ(c.At(9, 1), 0xFFFFFFu);
    EXPECT_EQ(c.At(10, 1), 0u);
    EXPECT_EQ(c.At(49, 1), 39u);
    EXPECT_EQ(c.At(50, 1), 0xFFFFFFu);
  }
  {
    Canvas c(100, 8);
    StretchBlt(c.dc, 0, 0, 100, 8, src, 0, 0, 50, 4, 0);  // doubled, nearest neighbour
    EXPECT_EQ(c.At(0, 0), 0u);
    EXPECT_EQ(c.At(1, 7), 0u);
    EXPECT_EQ(c.At(2, 0), 1u);
    EXPECT_EQ(c.At(99, 7), 49u);
  }
  {
    Canvas c(10, 4);
    StretchBlt(c.dc, 0, 0, 10, 4, src, 0, 0, 0, 4, 0);  // sw 0
    HDC notMemory = SASH_CreateGfxContext(SASH_GetCtxGC(c.dc));
    StretchBlt(c.dc, 0, 0, 10, 4, notMemory, 0, 0, 10, 4, 0);
    SASH_DeleteGfxContext(notMemory);
    StretchBlt(c.dc, 0, 0, 10, 4, src, 60, 0, 10, 4, 0);  // outside the source
    EXPECT_EQ(c.Count(0xFFFFFF), 40);
  }
  SASH_DeleteGfxContext(src);
}

TEST(SashGdiColours, SystemColoursFollowTheAppearance)
{
  EXPECT_EQ(GetSysColor(3), 0x000000);
  EXPECT_EQ(GetSysColor(9), 0);
  SASH_SetDarkAppearance(true);
  EXPECT_EQ(GetSysColor(3), 0xFFFFFF);
  EXPECT_EQ(GetSysColor(2), 0x252525);
  Canvas c(2, 2);
  RECT all = {0, 0, 2, 2};
  SASH_FillDialogBackground(c.dc, &all, 0);
  EXPECT_EQ(c.At(1, 1), 0x252525u);
  SASH_SetDarkAppearance(false);
  SASH_FillDialogBackground(c.dc, &all, 0);
  EXPECT_EQ(c.At(1, 1), 0xE8E8E8u);
}

}  // namespace
