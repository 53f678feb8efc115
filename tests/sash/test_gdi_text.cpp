// Fonts and text on device contexts, with the pinned DejaVu Sans: sizes, names and the
// name cache, DrawText's prefixes, lines, alignment and measuring, metrics at 72 dpi, face
// names and glyphs.
#include "KIT/sash/sash-gdi.h"
#include "sash_canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Checks font creation and text drawing by rendering onto small white canvases and reading the
// pixels back. Each drawing test makes a canvas and a font, selects the font into the canvas's
// device context, draws or measures, then judges the result from the box of dark pixels or from
// the returned numbers. Expected sizes derive from DejaVu Sans proportions, so another face would
// shift them. A font has to be selected before text is drawn or metrics are read, and each test
// deletes the fonts it made.
const char* kFace = "DejaVu Sans";

struct TextCanvas : sashtest::WhiteCanvas
{
  using WhiteCanvas::WhiteCanvas;
  // Looks at the low byte alone: white has 0xFF there and black text 0x00, so an antialiased pixel
  // counts as ink once it is more than about half covered (0x7F counts, 0x80 does not).
  bool Inked(int x, int y) const { return (At(x, y) & 0xFF) < 0x80; }
  // The rows and columns that hold ink: top, bottom (inclusive), left, right.
  RECT InkBox() const
  {
    // Starts inside out so that the first inked pixel sets all four sides. A canvas without ink
    // keeps this box, for example {200, 100, -1, -1}.
    RECT r = {w, h, -1, -1};
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (Inked(x, y))
          r = {std::min<int>(r.left, x), std::min<int>(r.top, y), std::max<int>(r.right, x),
               std::max<int>(r.bottom, y)};
    return r;
  }
};

// The caller owns the returned font and has to pass it to DeleteObject. The width stays 0, so the
// size comes from the height.
HFONT Face(int height, int weight = 400, bool italic = false, const char* face = kFace)
{
  return CreateFont(height, 0, 0, 0, weight, italic, 0, 0, 0, 0, 0, 0, 0, face);
}

TEST(SashFonts, SizesFromHeightAndWidth)
{
  struct Case
  {
    int height, width;
    double want;
  };
  // The sign of the height does not matter, and a height of 0 falls back to the width (0/20 gives
  // 20). Heights 1 and 9000, and 0 for both, end at size 10.
  const Case cases[] = {{-12, 0, 12}, {12, 0, 12}, {0, 20, 20}, {1, 0, 10}, {9000, 0, 10}, {0, 0, 10}};
  for (const Case& c : cases)
  {
    HFONT f = CreateFont(c.height, c.width, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, kFace);
    ASSERT_NE(SASH_GetNSFont(f), nullptr);
    EXPECT_EQ(SASH_GetNSFont(f)->Size(), c.want) << c.height << "/" << c.width;
    DeleteObject(f);
  }
  EXPECT_EQ(SASH_GetNSFont((HGDIOBJ)3), nullptr);
}

TEST(SashFonts, StyleSuffixesAndTheNameCache)
{
  // 700 and 699 sit on both sides of the weight at which the bold face is chosen.
  HFONT bold = Face(12, 700, true);
  EXPECT_EQ(SASH_GetNSFont(bold)->PostScriptName(), "DejaVuSans-BoldOblique");
  HFONT plain = Face(12, 699);
  EXPECT_EQ(SASH_GetNSFont(plain)->PostScriptName(), "DejaVuSans");
  // Taken after the plain face has been resolved once; size 30 then costs no lookup because the
  // cached name does not depend on the size.
  const int lookups = SASH_Internal_FontNameLookups();
  HFONT again = Face(30, 699);  // same face and style: a cache hit
  EXPECT_EQ(SASH_Internal_FontNameLookups(), lookups);
  HFONT missing = Face(12, 400, false, "No Such Face Anywhere");
  ASSERT_NE(SASH_GetNSFont(missing), nullptr);  // the label font stands in
  EXPECT_EQ(SASH_GetNSFont(missing)->Size(), 12);
  for (HFONT f : {bold, plain, again, missing}) DeleteObject(f);
}

// At 72 dpi a point is a pixel: the capital H of DejaVu Sans is 0.729 em tall.
TEST(SashFonts, PointsArePixels)
{
  for (int size : {12, 40, 100})
  {
    // Twice the font size leaves room for the whole letter; a clipped H would measure too short.
    TextCanvas c(size * 2, size * 2);
    HFONT f = Face(size);
    SelectObject(c.dc, f);
    RECT r = {0, 0, c.w, c.h};
    SASH_DrawText(c.dc, "H", -1, &r, DT_NOPREFIX);
    const RECT ink = c.InkBox();
    // Both rows are inclusive, hence the 1. At size 40 the height should be near 0.729 * 40 =
    // 29.16.
    const double capHeight = ink.bottom - ink.top + 1;
    EXPECT_NEAR(capHeight, 0.729 * size, 1.0) << size;
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(tm.tmAscent, 0.928 * size, 1.0) << size;  // DejaVu's ascender
    DeleteObject(f);
  }
}

TEST(SashText, PrefixesAndLineBreaks)
{
  TextCanvas c(300, 100);
  HFONT f = Face(14);
  SelectObject(c.dc, f);
  auto measure = [&](const char* text, int flags) {
    // The rectangle starts empty at 0, so after DT_CALCRECT its right side is the text width.
    RECT r = {0, 0, 0, 0};
    const int h = SASH_DrawText(c.dc, text, -1, &r, flags | DT_CALCRECT);
    return std::pair<int, int>(r.right, h);
  };
  EXPECT_EQ(measure("&File", 0), measure("File", 0));
  EXPECT_GT(measure("&File", DT_NOPREFIX).first, measure("File", 0).first);
  EXPECT_EQ(measure("a&&b", 0), measure("a&b", DT_NOPREFIX));
  const auto one = measure("a", 0);
  const auto two = measure("a\r\nb", 0);
  // With lines of 17, one line measures 18 and two measure 35, which is 2 * 18 - 1.
  EXPECT_EQ(two.second, 2 * one.second - 1);  // two line heights, plus 1 once
  EXPECT_EQ(measure("a\r\nb", DT_SINGLELINE), measure("a b", 0));
  RECT untouched = {1, 2, 3, 4};
  EXPECT_EQ(SASH_DrawText(c.dc, "", -1, &untouched, DT_CALCRECT), 0);
  EXPECT_EQ(untouched.right, 3);
  EXPECT_EQ(SASH_DrawText(c.dc, "&", -1, &untouched, DT_CALCRECT), 0);  // a trailing '&' ends the text
  // Height of one line: floor(ascent + descent + leading + 1.5) + 1.
  platform::Font* font = SASH_GetNSFont(f);
  EXPECT_EQ(one.second, (int)std::floor(font->Ascent() + font->Descent() + font->Leading() + 1.5) + 1);
  DeleteObject(f);
}

TEST(SashText, AlignmentFlags)
{
  struct Case
  {
    int flags;
    bool right, bottom, centreX, centreY;
  };
  // Where two flags compete, DT_RIGHT wins over DT_CENTER and DT_BOTTOM over DT_VCENTER.
  const Case cases[] = {
    {0, false, false, false, false},
    {DT_RIGHT, true, false, false, false},
    {DT_CENTER | DT_RIGHT, true, false, false, false},
    {DT_BOTTOM | DT_VCENTER, false, true, false, false},
    {DT_CENTER | DT_VCENTER, false, false, true, true},
  };
  for (const Case& k : cases)
  {
    // A new canvas for each row keeps earlier ink out of the box.
    TextCanvas c(200, 100);
    HFONT f = Face(20);
    SelectObject(c.dc, f);
    SetTextColor(c.dc, 0x000000);
    RECT r = {0, 0, 200, 100};
    SASH_DrawText(c.dc, "Ij", -1, &r, k.flags);
    const RECT ink = c.InkBox();
    if (k.right)
      EXPECT_GT(ink.left, 150) << k.flags;
    else if (k.centreX)
      EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 8) << k.flags;
    else
      EXPECT_LT(ink.left, 10) << k.flags;
    if (k.bottom)
      EXPECT_GT(ink.top, 60) << k.flags;
    else if (k.centreY)
      EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 8) << k.flags;
    else
      EXPECT_LT(ink.top, 10) << k.flags;
    DeleteObject(f);
  }
}

TEST(SashText, ColourClipAndOpaqueBackground)
{
  TextCanvas c(100, 40);
  HFONT f = Face(24);
  SelectObject(c.dc, f);
  SetTextColor(c.dc, 0xFF0000);
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, 0x00FF00);
  RECT r = {10, 5, 40, 35};  // narrower than the text: clipped
  SASH_DrawText(c.dc, "WWWW", -1, &r, 0);
  EXPECT_EQ(c.At(11, 6), 0x00FF00u);  // the background box behind the line
  EXPECT_EQ(c.At(60, 20), 0xFFFFFFu);  // clipped away
  // One fully red pixel is enough, since glyph edges blend with the green behind them.
  bool red = false;
  for (int y = 5; y < 35; y++)
    for (int x = 10; x < 40; x++) red |= c.At(x, y) == 0xFF0000u;
  EXPECT_TRUE(red);
  DeleteObject(f);
}

TEST(SashText, MetricsFacesAndGlyphs)
{
  TextCanvas c(4, 4);
  TEXTMETRIC tm;
  EXPECT_EQ(GetTextMetrics(nullptr, &tm), 0);
  EXPECT_EQ(tm.tmHeight, 16);  // the defaults are written first
  HFONT f = Face(20);
  SelectObject(c.dc, f);
  EXPECT_EQ(GetTextMetrics(c.dc, &tm), 1);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent + tm.tmInternalLeading + 1);
  // The extra 1 in the height is taken off first: a height of 25 gives 24 * 2 / 3 = 16.
  EXPECT_EQ(tm.tmAveCharWidth, (tm.tmHeight - 1) * 2 / 3);
  char name[64];
  EXPECT_EQ(GetTextFace(c.dc, sizeof name, name), (int)strlen("DejaVu Sans"));
  EXPECT_STREQ(name, "DejaVu Sans");
  // One byte has room for the terminator alone, so the name becomes empty and the length 0.
  EXPECT_EQ(GetTextFace(c.dc, 1, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(GetTextFace(c.dc, 0, name), 0);
  const unsigned short ab[2] = {'A', 'B'};
  unsigned short glyphs[2] = {};
  EXPECT_EQ(GetGlyphIndicesW(c.dc, ab, 2, glyphs, 0), 2);
  EXPECT_NE(glyphs[0], 0);
  EXPECT_NE(glyphs[0], glyphs[1]);
  const unsigned short missing[2] = {'A', 0xE000};
  // One character without a glyph fails the whole call: even the slot of 'A', which has a glyph,
  // is set to 0xFFFF.
  EXPECT_EQ(GetGlyphIndicesW(c.dc, missing, 2, glyphs, 1), 0);
  EXPECT_EQ(glyphs[0], 0xFFFF);
  EXPECT_EQ(glyphs[1], 0xFFFF);
  EXPECT_EQ(AddFontResourceEx("/no/such/font.ttf", 1, nullptr), 0);
  EXPECT_EQ(AddFontResourceEx(nullptr, 1, nullptr), 0);
  DeleteObject(f);
}

}  // namespace
