// Vellum text without a GPU: what reaches renderTriangles, the text scale under transforms,
// font images that fill up and are compacted at the frame's end, line breaking and boxes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ICanvas/Drawing/FontAtlasFont.h"
#include "vellum/recording_renderer.h"
#include "vellum/vellum_fonts.h"

using namespace vellumtest;

namespace {

using ContextPtr = std::unique_ptr<VLMcontext, ContextDeleter>;

// Every test starts with a fresh recorder and context, one font loaded, and a frame already open
// at pixel ratio 1 with that font set at 14 px. A test can therefore call the text functions at
// once and read the result from rec or from the context's own fields.
class VellumTextTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    VLMrenderParams params = rec.Params();
    ctx.reset(vlmCreateInternal(&params));
    ASSERT_TRUE(ctx);
    font = vlmCreateFont(ctx.get(), "Roboto-Regular", kRoboto);
    // The first font gets index 0, which CachedSizes later uses as an index into fs->fonts.
    ASSERT_EQ(font, 0);
    vlmBeginFrame(ctx.get(), 884, 670, 1);
    vlmFontFace(ctx.get(), "Roboto-Regular");
    vlmFontSize(ctx.get(), 14);
  }
  // Breaks text at width and copies each row into a string of its own, so tests compare plain
  // strings. maxRows is both the buffer's size and the limit given to the breaker.
  std::vector<std::string> Rows(const std::string& text, float width, int maxRows = 16)
  {
    std::vector<VLMtextBreakRow> rows(maxRows);
    int n = vlmTextBreakLines(ctx.get(), text.data(), text.data() + text.size(), width, rows.data(), maxRows);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.emplace_back(rows[i].start, rows[i].end);
    return out;
  }
  // The size in tenths of a pixel of the glyphs cached for 'H'.
  std::vector<short> CachedSizes()
  {
    // There is one entry per cached size, so comparing with a one-element vector also shows that
    // no second size of 'H' was cached.
    std::vector<short> sizes;
    FntFont* f = ctx->fs->fonts[font];
    for (int i = 0; i < f->nglyphs; ++i)
      if (f->glyphs[i].codepoint == 'H') sizes.push_back(f->glyphs[i].size);
    return sizes;
  }

  // Declared before ctx, so it is destroyed after it: the context is built from this recorder's
  // parameters.
  Recorder rec;
  ContextPtr ctx;
  int font = -1;
};

// Text without glyphs leaves x where it was, yet one triangle call with no vertices is still
// recorded.
TEST_F(VellumTextTest, EmptyTextStillSubmits)
{
  EXPECT_EQ(vlmText(ctx.get(), 12, 30, "", nullptr), 12.0f);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].kind, RecordedCall::Triangles);
  EXPECT_TRUE(rec.calls[0].verts.empty());
}

TEST_F(VellumTextTest, TextIsTexturedQuadsOfTheFillPaint)
{
  vlmFillColor(ctx.get(), vlmRGBA(10, 20, 30, 255));
  vlmGlobalAlpha(ctx.get(), 0.5f);
  float end = vlmText(ctx.get(), 10, 30, "Hi!", nullptr);
  ASSERT_EQ(rec.calls.size(), 1u);
  const RecordedCall& c = rec.calls[0];
  // Three glyphs at two triangles each: 3 * 6 = 18 vertices.
  EXPECT_EQ(c.verts.size(), 18u);
  EXPECT_EQ(c.paint.image, ctx->fontImages[0]);
  // The colour's alpha of 255 becomes 1, and the global alpha halves it.
  EXPECT_FLOAT_EQ(c.paint.innerColor.a, 0.5f);
  EXPECT_FLOAT_EQ(end, 10 + vlmTextBounds(ctx.get(), 0, 0, "Hi!", nullptr, nullptr));
  EXPECT_GT(rec.updates, 0) << "the glyphs were uploaded to the font image";
  const Texture& tex = rec.textures[ctx->fontImages[0]];
  // Counts the well-covered pixels, so an upload of blank data would fail.
  int covered = 0;
  for (unsigned char b : tex.data) covered += b > 128;
  EXPECT_GT(covered, 20);

  rec.calls.clear();
  vlmText(ctx.get(), 10, 30,
          "H\xff"
          "i",
          nullptr);
  // Six vertices are the quad of 'H' alone; the 'i' after the bad byte is not drawn.
  EXPECT_EQ(rec.calls[0].verts.size(), 6u) << "invalid UTF-8 draws what came before it, once";
}

TEST_F(VellumTextTest, TextScaleFollowsTheTransform)
{
  struct Case
  {
    float scale, ratio;
    short isize;  // 14 px times the text scale, in tenths
  };
  // The text scale is the transform's scale rounded to hundredths, times the ratio, and stops at
  // 4. Scale 5 thus gives 14 * 4 = 56 px, or 560, rather than 700. 1.004 rounds to 1.00 and stays
  // at 140, while 1.006 rounds to 1.01 and gives 14.14 px, cached as 141.
  for (Case c :
       {Case{1, 1, 140}, Case{2, 1, 280}, Case{1, 2, 280}, Case{5, 1, 560}, Case{1.004f, 1, 140}, Case{1.006f, 1, 141}})
  {
    // A new frame drops the scale of the case before, which would otherwise multiply into this
    // one, so the font and size are set again.
    vlmBeginFrame(ctx.get(), 884, 670, c.ratio);
    vlmFontFace(ctx.get(), "Roboto-Regular");
    vlmFontSize(ctx.get(), 14);
    vlmScale(ctx.get(), c.scale, c.scale);
    // Empties the glyph cache, or the sizes of earlier cases would show up in CachedSizes.
    fntResetAtlas(ctx->fs, 512, 512);
    vlmText(ctx.get(), 0, 20, "H", nullptr);
    EXPECT_EQ(CachedSizes(), (std::vector<short>{c.isize})) << c.scale << " at ratio " << c.ratio;
  }
}

TEST_F(VellumTextTest, FullFontImageMovesToALargerOneAndIsCompacted)
{
  int first = ctx->fontImages[0];
  vlmFontSize(ctx.get(), 90);
  std::string text;
  for (unsigned cp = 0x21; cp < 0x7f; ++cp) text += (char)cp;
  // Encodes each code point as two UTF-8 bytes: 0xc0 becomes 0xc3 0x80, and 0xff becomes 0xc3
  // 0xbf.
  for (unsigned cp = 0xc0; cp < 0x100; ++cp) text += std::string{(char)(0xc0 | cp >> 6), (char)(0x80 | (cp & 0x3f))};
  vlmText(ctx.get(), 0, 100, text.c_str(), nullptr);
  ASSERT_GE(ctx->fontImageIdx, 1) << "the 512 x 512 image filled within the call";
  int second = ctx->fontImages[1];
  EXPECT_EQ(rec.textures[second].w, 1024);
  EXPECT_EQ(rec.textures[second].h, 512);
  EXPECT_GE(rec.calls.size(), 2u) << "what was gathered before the switch went with the first image";
  EXPECT_EQ(rec.calls.front().paint.image, first);
  EXPECT_EQ(rec.calls.back().paint.image, ctx->fontImages[ctx->fontImageIdx]);
  // Noted before the frame ends, because vlmEndFrame sets fontImageIdx back to 0 and moves this
  // image to slot 0.
  int largest = ctx->fontImages[ctx->fontImageIdx];
  vlmEndFrame(ctx.get());
  EXPECT_EQ(ctx->fontImageIdx, 0);
  EXPECT_EQ(ctx->fontImages[0], largest);
  EXPECT_EQ(rec.textures.count(first), 0u) << "the smaller image is deleted";
  for (int i = 1; i < VLM_MAX_FONTIMAGES; ++i) EXPECT_EQ(ctx->fontImages[i], 0);
  rec.calls.clear();
  vlmBeginFrame(ctx.get(), 884, 670, 1);
  vlmFontFace(ctx.get(), "Roboto-Regular");
  vlmFontSize(ctx.get(), 90);
  int updates = rec.updates;
  // The last 8 bytes are four whole two-byte characters. They were drawn last, so their glyphs are
  // in the largest image, the one that was kept.
  vlmText(ctx.get(), 0, 100, text.substr(text.size() - 8).c_str(), nullptr);
  EXPECT_EQ(rec.updates, updates) << "the glyphs stay cached in the image now in slot 0";
}

TEST_F(VellumTextTest, RefusedFontImageCutsTheText)
{
  // Sets the limit to the number of textures created so far, so the next request for a font image
  // is refused.
  rec.refuseTextureAfter = rec.created;
  vlmFontSize(ctx.get(), 120);
  std::string text;
  for (unsigned cp = 0x21; cp < 0x7f; ++cp) text += (char)cp;
  vlmText(ctx.get(), 0, 130, text.c_str(), nullptr);
  EXPECT_EQ(ctx->fontImageIdx, 0) << "no image to move to";
  for (const RecordedCall& c : rec.calls) EXPECT_EQ(c.paint.image, ctx->fontImages[0]);
}

// At 0.1 px neither drawing nor line breaking may ask for another image; the one texture is the
// font image made with the context.
TEST_F(VellumTextTest, TinyTextTakesNoFontImage)
{
  vlmFontSize(ctx.get(), 0.1f);
  vlmText(ctx.get(), 0, 10, "tiny", nullptr);
  VLMtextBreakRow rows[2];
  vlmTextBreakLines(ctx.get(), "tiny text", nullptr, 100, rows, 2);
  EXPECT_EQ(ctx->fontImageIdx, 0);
  EXPECT_EQ(rec.textures.size(), 1u);
}

TEST_F(VellumTextTest, LineBreaking)
{
  EXPECT_EQ(Rows("a b\nc", 1000), (std::vector<std::string>{"a b", "c"}));
  EXPECT_EQ(Rows("a b\r\nc", 1000), (std::vector<std::string>{"a b", "c"})) << "CR LF is one newline";
  EXPECT_EQ(Rows("   lead and trail   ", 1000), (std::vector<std::string>{"lead and trail"}));
  // The row has room for one word and 2 px more, so the second word moves down and the space
  // between them belongs to neither row.
  float w = vlmTextBounds(ctx.get(), 0, 0, "Velocity", nullptr, nullptr);
  EXPECT_EQ(Rows("Velocity Velocity", w + 2), (std::vector<std::string>{"Velocity", "Velocity"}));
  std::vector<std::string> split = Rows("Filterenvelope", w);
  ASSERT_EQ(split.size(), 2u) << "a word longer than the row is split where it overflows";
  // Joining the halves shows that the split neither loses nor repeats a character.
  EXPECT_EQ(split[0] + split[1], "Filterenvelope");
  float cjk = vlmTextBounds(ctx.get(), 0, 0, "\xe4\xb8\xad\xe4\xb8\xad", nullptr, nullptr);
  // Four CJK characters without spaces in a row just wide enough for two: a break is allowed
  // between them, giving two and two.
  std::vector<std::string> cjkRows = Rows("\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", cjk + 0.5f);
  EXPECT_EQ(cjkRows, (std::vector<std::string>{"\xe4\xb8\xad\xe4\xb8\xad", "\xe4\xb8\xad\xe4\xb8\xad"}));
  EXPECT_EQ(Rows("one\ntwo\nthree", 1000, 1), (std::vector<std::string>{"one"}));
  EXPECT_TRUE(Rows("", 100).empty());
}

TEST_F(VellumTextTest, GlyphPositionsAndBoxes)
{
  VLMglyphPos pos[4];
  // Even with a limit of 0 one position is reported, so the buffer needs room for one.
  EXPECT_EQ(vlmTextGlyphPositions(ctx.get(), 5, 20, "abc", nullptr, pos, 0), 1) << "at least one";
  EXPECT_EQ(vlmTextGlyphPositions(ctx.get(), 5, 20, "abc", nullptr, pos, 4), 3);
  EXPECT_FLOAT_EQ(pos[0].x, 5);
  EXPECT_LT(pos[0].x, pos[1].x);
  float bounds[4] = {1, 1, 1, 1};
  vlmTextBoxBounds(ctx.get(), 10, 10, 60, "Gate length and swing", nullptr, bounds);
  // More than 28 px, twice the font size, which a single row of 14 px text does not reach.
  EXPECT_GT(bounds[3] - bounds[1], 2 * 14.0f) << "several rows";
  EXPECT_LE(bounds[2], 10 + 60 + 1.0f);
  rec.calls.clear();
  vlmTextBox(ctx.get(), 10, 10, 60, "Gate length and swing", nullptr);
  EXPECT_GE(rec.calls.size(), 2u) << "one text call per row";
  // No font is selected from here on, so these checks come last. Bounds become zeros in place of
  // the numbers left by the earlier call, and vlmText returns its x unchanged.
  vlmFontFaceId(ctx.get(), -1);
  vlmTextBoxBounds(ctx.get(), 10, 10, 60, "x", nullptr, bounds);
  EXPECT_EQ((std::vector<float>(bounds, bounds + 4)), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(vlmText(ctx.get(), 7, 7, "x", nullptr), 7.0f);
  EXPECT_EQ(vlmFindFont(ctx.get(), nullptr), -1);
  // An unknown fallback name is reported as 0, whereas a failed vlmFindFont gives -1.
  EXPECT_EQ(vlmAddFallbackFont(ctx.get(), "Roboto-Regular", "missing"), 0);
}

}  // namespace
