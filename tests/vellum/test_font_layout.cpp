// Font atlas text layout: the UTF-8 decoder against an independent decoder, the glyph
// iterator on invalid and cut sequences, measuring and alignment, the state stack, the
// batch, and Roboto's glyph advances against FreeType's.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include "ICanvas/Drawing/FontAtlasFont.h"
#include "vellum/vellum_fonts.h"

using namespace vellumtest;

namespace {

using AtlasPtr = std::unique_ptr<FntContext, AtlasDeleter>;

// Code points of a byte string by the rules of UTF-8 written out plainly: no overlong forms,
// no surrogates, nothing above U+10FFFF; the walk stops at the first invalid byte.
std::vector<uint32_t> ReferenceDecode(const std::string& s)
{
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size())
  {
    unsigned b = (unsigned char)s[i];
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size() + (n == 0 ? 1 : 0)) break;
    if (i + n >= s.size()) break;
    uint32_t cp = n == 0 ? b : b & (0x3f >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k)
    {
      unsigned c = (unsigned char)s[i + k];
      if ((c & 0xc0) != 0x80) ok = false;
      cp = cp << 6 | (c & 0x3f);
    }
    uint32_t min[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < min[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) break;
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

std::vector<uint32_t> AtlasDecode(const std::string& s)
{
  std::vector<uint32_t> out;
  unsigned state = 0, cp = 0;
  for (unsigned char c : s)
  {
    if (fnt__decutf8(&state, &cp, c) == 0) out.push_back(cp);
    if (state == 12) break;
  }
  return out;
}

TEST(FontLayout, Utf8DecoderMatchesTheRules)
{
  const std::vector<std::string> cases = {
    "plain ASCII",
    "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9",  // é, €, a keyboard emoji
    "\xc0\xaf",  // overlong slash
    "\xe0\x80\xaf",  // overlong in three bytes
    "\xed\xa0\x80",  // a surrogate
    "\xf4\x90\x80\x80",  // above U+10FFFF
    "\xf4\x8f\xbf\xbf",  // U+10FFFF itself
    "a\xff"
    "b",  // an invalid byte
    "ab\xe2\x82",  // cut at the end
    "\xef\xbb\xbfx",  // a byte order mark
    "\x80\x80",  // lone continuations
    std::string("nul\0inside", 10),
  };
  for (const std::string& s : cases) EXPECT_EQ(AtlasDecode(s), ReferenceDecode(s)) << s;
}

class FontLayoutTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fctx.reset(MakeAtlas());
    bytes = ReadFile(kRoboto);
    ASSERT_EQ(fntAddFontMem(fctx.get(), "Roboto", bytes.data(), (int)bytes.size(), 0, 0), 0);
    fntSetFont(fctx.get(), 0);
    fntSetSize(fctx.get(), 20);
  }
  // The glyphs the iterator gives, as (x0, y0) of their quads.
  std::vector<std::pair<float, float>> Walk(const std::string& s)
  {
    std::vector<std::pair<float, float>> quads;
    FntTextIter iter;
    FntQuad q;
    if (!fntTextIterInit(fctx.get(), &iter, 0, 0, s.data(), s.data() + s.size(), FNT_BITMAP_REQUIRED)) return quads;
    while (fntTextIterNext(fctx.get(), &iter, &q))
      if (iter.prevGlyphIndex != -1) quads.push_back({q.x0, q.y0});
    return quads;
  }

  AtlasPtr fctx;
  std::vector<unsigned char> bytes;
};

TEST_F(FontLayoutTest, InvalidUtf8StopsTheWalk)
{
  EXPECT_EQ(Walk("a\xff"
                 "b")
              .size(),
            1u)
    << "only the a";
  EXPECT_EQ(Walk("ab\xe2\x82").size(), 2u) << "a cut sequence adds nothing";
  EXPECT_EQ(Walk("\xe2\x82\xac").size(), 1u);
  // Measuring agrees with the walk: the invalid tail adds no advance.
  float ab = fntTextBounds(fctx.get(), 0, 0, "a", nullptr, nullptr);
  EXPECT_EQ(fntTextBounds(fctx.get(), 0, 0,
                          "a\xff"
                          "b",
                          nullptr, nullptr),
            ab);
}

TEST_F(FontLayoutTest, MissingGlyphsTakeTheMissingShape)
{
  // U+4E2D is not in Roboto: it is measured and drawn as the missing-glyph shape.
  const std::string text = "a\xe4\xb8\xad"
                           "b";
  std::vector<std::pair<float, float>> quads = Walk(text);
  ASSERT_EQ(quads.size(), 3u);
  float withMissing = fntTextBounds(fctx.get(), 0, 0, text.c_str(), nullptr, nullptr);
  float without = fntTextBounds(fctx.get(), 0, 0, "ab", nullptr, nullptr);
  EXPECT_GT(withMissing, without) << "the missing shape has an advance of its own";
  FntGlyph* g = fnt__getGlyph(fctx.get(), fctx->fonts[0], 0x4e2d, 200, 0, FNT_BITMAP_OPTIONAL);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->index, 0);
}

TEST_F(FontLayoutTest, SizesCountInTenthsOfAPixel)
{
  fntSetSize(fctx.get(), 14.27f);
  FntTextIter iter;
  ASSERT_EQ(fntTextIterInit(fctx.get(), &iter, 0, 0, "x", nullptr, FNT_BITMAP_OPTIONAL), 1);
  EXPECT_EQ(iter.isize, 142);
  float a = fntTextBounds(fctx.get(), 0, 0, "Quavermill", nullptr, nullptr);
  fntSetSize(fctx.get(), 14.2f);
  EXPECT_EQ(fntTextBounds(fctx.get(), 0, 0, "Quavermill", nullptr, nullptr), a);
}

TEST_F(FontLayoutTest, AlignmentMovesTheStart)
{
  const char* text = "Tempo 120";
  float advance = fntTextBounds(fctx.get(), 0, 0, text, nullptr, nullptr);
  ASSERT_GT(advance, 0);
  struct Case
  {
    int align;
    float startx;
  };
  for (Case c : {Case{FNT_ALIGN_LEFT, 100}, Case{FNT_ALIGN_RIGHT, 100 - advance},
                 Case{FNT_ALIGN_CENTER, 100 - advance / 2}, Case{FNT_ALIGN_LEFT | FNT_ALIGN_RIGHT, 100}})
  {
    fntSetAlign(fctx.get(), c.align | FNT_ALIGN_BASELINE);
    FntTextIter iter;
    ASSERT_EQ(fntTextIterInit(fctx.get(), &iter, 100, 50, text, nullptr, FNT_BITMAP_OPTIONAL), 1);
    EXPECT_FLOAT_EQ(iter.x, c.startx) << c.align;
    float bounds[4];
    fntTextBounds(fctx.get(), 100, 50, text, nullptr, bounds);
    EXPECT_NEAR(bounds[2] - bounds[0], advance, 4.0f);
  }
  float asc, desc, lineh;
  fntVertMetrics(fctx.get(), &asc, &desc, &lineh);
  fntSetAlign(fctx.get(), FNT_ALIGN_LEFT | FNT_ALIGN_TOP);
  FntTextIter iter;
  fntTextIterInit(fctx.get(), &iter, 0, 50, text, nullptr, FNT_BITMAP_OPTIONAL);
  EXPECT_FLOAT_EQ(iter.y, 50 + asc) << "top alignment puts the baseline an ascender below y";
  float miny, maxy;
  fntLineBounds(fctx.get(), 50, &miny, &maxy);
  EXPECT_FLOAT_EQ(miny, 50);
  EXPECT_FLOAT_EQ(maxy - miny, lineh);
  float empty[4];
  EXPECT_EQ(fntTextBounds(fctx.get(), 3, 50, "", nullptr, empty), 0);
  EXPECT_EQ((std::vector<float>(empty, empty + 4)), (std::vector<float>{3, 50 + asc, 3, 50 + asc}));
}

TEST_F(FontLayoutTest, StateStackReportsOverAndUnderflow)
{
  std::vector<int> errors;
  fntSetErrorCallback(
    fctx.get(), [](void* up, int error, int) { static_cast<std::vector<int>*>(up)->push_back(error); }, &errors);
  for (int i = 0; i < 20; ++i) fntPushState(fctx.get());
  EXPECT_EQ(fctx->nstates, 20);
  EXPECT_EQ(errors, (std::vector<int>{FNT_ERROR_STATES_OVERFLOW}));
  for (int i = 0; i < 20; ++i) fntPopState(fctx.get());
  EXPECT_EQ(fctx->nstates, 1);
  EXPECT_EQ(errors, (std::vector<int>{FNT_ERROR_STATES_OVERFLOW, FNT_ERROR_STATES_UNDERFLOW}));
  fntClearState(fctx.get());
  EXPECT_EQ(fctx->states[0].size, 12.0f);
  EXPECT_EQ(fctx->states[0].align, 65);
}

TEST_F(FontLayoutTest, BatchFlushesBefore1024Vertices)
{
  std::vector<int> draws;
  fctx->params.userPtr = &draws;
  fctx->params.renderDraw = [](void* up, const float*, const float*, const unsigned int*, int n) {
    static_cast<std::vector<int>*>(up)->push_back(n);
  };
  fntSetSize(fctx.get(), 6);
  std::string text(171, 'i');
  fntDrawText(fctx.get(), 0, 20, text.c_str(), nullptr);
  EXPECT_EQ(draws, (std::vector<int>{170 * 6, 6})) << "the 171st glyph forces a flush before it";
  draws.clear();
  fntDrawDebug(fctx.get(), 0, 0);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0], 12 + 6 * fctx->atlas->nnodes);
}

// Every printable ASCII glyph's advance at the editor's sizes (10 and 14 at scale 1, 20 and
// 28 at scale 2, 14 the toolkit's default) against FreeType's unhinted advance of the same
// face at the same scale. Sizes here are pixel heights of ascent minus descent.
TEST_F(FontLayoutTest, AdvancesMatchFreeType)
{
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Memory_Face(lib, bytes.data(), (FT_Long)bytes.size(), 0, &face), 0);
  float units = (float)(face->ascender - face->descender);  // hhea ascent and descent
  double worst = 0;
  for (float size : {10.0f, 14.0f, 20.0f, 28.0f, 56.0f})
  {
    double em = size * face->units_per_EM / units;
    ASSERT_EQ(FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(em * 64), 72, 72), 0);
    double emScale = em / std::lround(em * 64) * 64;  // FreeType scales by the 26.6 size
    for (unsigned cp = 32; cp < 127; ++cp)
    {
      ASSERT_EQ(FT_Load_Char(face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
      double ft = face->glyph->linearHoriAdvance / 65536.0 * emScale;
      FntGlyph* g = fnt__getGlyph(fctx.get(), fctx->fonts[0], cp, (short)(size * 10), 0, FNT_BITMAP_OPTIONAL);
      ASSERT_NE(g, nullptr);
      double ours = g->xadv / 10.0;
      EXPECT_NEAR(ours, ft, 0.11) << "size " << size << " '" << (char)cp << "'";
      worst = std::max(worst, std::fabs(ours - ft));
    }
  }
  std::printf("worst advance difference against FreeType: %.3f px\n", worst);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
}

}  // namespace
