// Font atlas: the skyline packer, the glyph cache (hits, metrics-only entries, missing glyphs,
// fallbacks, blur), atlas growth and reset, and fonts that are damaged or not fonts at all.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ICanvas/Drawing/FontAtlasFont.h"
#include "common/temp_folders.h"
#include "vellum/vellum_fonts.h"

using namespace vellumtest;

namespace {

using AtlasPtr = std::unique_ptr<FntContext, AtlasDeleter>;

// One skyline segment reduced to position and width. The defaulted comparison goes member by
// member, so a whole skyline can be checked against a literal vector in one expectation.
struct Node
{
  int x, y, w;
  bool operator==(const Node&) const = default;
};

std::vector<Node> Nodes(const FntAtlas* atlas)
{
  std::vector<Node> nodes;
  for (int i = 0; i < atlas->nnodes; ++i)
    nodes.push_back({atlas->nodes[i].x, atlas->nodes[i].y, atlas->nodes[i].width});
  return nodes;
}

// Each test starts from a fresh 512 by 512 atlas with Roboto as font 0. The literal row stride of
// 512 used in the tests depends on that size.
class FontAtlasTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fctx.reset(MakeAtlas());
    ASSERT_TRUE(fctx);
    // The last argument is 1 where a malloc'd copy is handed over and 0 where a vector in the test
    // keeps the bytes.
    roboto =
      fntAddFontMem(fctx.get(), "Roboto-Regular", MallocCopy(ReadFile(kRoboto)), (int)ReadFile(kRoboto).size(), 0, 1);
    ASSERT_EQ(roboto, 0);
  }
  FntFont* Font(int i) { return fctx->fonts[i]; }
  // isize counts tenths of a pixel, so the default 140 means 14 px. A required bitmap takes atlas
  // space; FNT_BITMAP_OPTIONAL accepts an entry with metrics alone.
  FntGlyph* Glyph(unsigned cp, short isize = 140, short iblur = 0, int option = FNT_BITMAP_REQUIRED)
  {
    return fnt__getGlyph(fctx.get(), Font(roboto), cp, isize, iblur, option);
  }

  AtlasPtr fctx;
  int roboto = -1;
};

TEST(FontAtlasPacker, NewAtlasHoldsTheWhiteRectangle)
{
  // Width and height differ so that a mix-up of the two shows. Rows are 512 bytes apart, so
  // tex[512] and tex[513] are the second row of the 2 by 2 white block.
  AtlasPtr fctx(MakeAtlas(512, 256));
  ASSERT_TRUE(fctx);
  const unsigned char* tex = fctx->texData;
  EXPECT_EQ(tex[0], 255);
  EXPECT_EQ(tex[1], 255);
  EXPECT_EQ(tex[512], 255);
  EXPECT_EQ(tex[513], 255);
  EXPECT_EQ(tex[2], 0);
  // The white block raises the skyline to y 2 over columns 0 and 1; the other 512 - 2 = 510
  // columns are still at 0.
  EXPECT_EQ((Nodes(fctx->atlas)), (std::vector<Node>{{0, 2, 2}, {2, 0, 510}}));
  int dirty[4];
  ASSERT_EQ(fntValidateTexture(fctx.get(), dirty), 1);
  EXPECT_EQ((std::vector<int>(dirty, dirty + 4)), (std::vector<int>{0, 0, 2, 2}));
  EXPECT_EQ(fntValidateTexture(fctx.get(), dirty), 0) << "validation empties the dirty rectangle";
}

TEST(FontAtlasPacker, BottomLeftSkyline)
{
  // The packer runs here without a context, on a stack array that starts as one segment across all
  // 64 columns.
  FntAtlasNode storage[8] = {{0, 0, 64}};
  FntAtlas atlas{64, 64, storage, 1, 8};
  struct Case
  {
    int w, h, x, y;
  };
  for (const Case& c : std::vector<Case>{{10, 10, 0, 0}, {10, 10, 10, 0}, {10, 10, 20, 0}})
  {
    int x = -1, y = -1;
    ASSERT_EQ(fnt__atlasAddRect(&atlas, c.w, c.h, &x, &y), 1);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  // Three squares side by side end at the same height, so their segments merge into one of width
  // 30 at y 10, leaving 64 - 30 = 34 columns at 0.
  EXPECT_EQ((Nodes(&atlas)), (std::vector<Node>{{0, 10, 30}, {30, 0, 34}}));
  int x, y;
  EXPECT_EQ(fnt__atlasAddRect(&atlas, 65, 1, &x, &y), 0) << "wider than the atlas";
  // On the left it would end at 10 + 60 = 70, past 64. Placed at x 30 it leaves columns 40 to 63
  // at height 0 for the next rectangle.
  ASSERT_EQ(fnt__atlasAddRect(&atlas, 10, 60, &x, &y), 1) << "too tall on the left, so it goes right";
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 0);
  ASSERT_EQ(fnt__atlasAddRect(&atlas, 24, 64, &x, &y), 1) << "a rectangle exactly as tall as the atlas fits";
  EXPECT_EQ(x, 40);
  // The lowest segment is now the left one at y 10, and 10 + 55 = 65 exceeds the height of 64 by
  // one.
  EXPECT_EQ(fnt__atlasAddRect(&atlas, 1, 55, &x, &y), 0) << "past the bottom edge everywhere";
}

TEST_F(FontAtlasTest, GlyphCacheHitsRasteriseOnce)
{
  FntGlyph* a = Glyph('a');
  ASSERT_NE(a, nullptr);
  EXPECT_GE(a->x0, 0);
  int count = Font(roboto)->nglyphs;
  int dirty[4];
  // Empties the dirty rectangle left by rasterising the first glyph; otherwise the zero expected
  // after the hits could not be told from old changes.
  fntValidateTexture(fctx.get(), dirty);
  int nodes = fctx->atlas->nnodes;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Glyph('a'), a);
  EXPECT_EQ(Font(roboto)->nglyphs, count) << "a hit adds no entry";
  EXPECT_EQ(fntValidateTexture(fctx.get(), dirty), 0) << "a hit rasterises nothing";
  EXPECT_EQ(fctx->atlas->nnodes, nodes);
  EXPECT_NE(Glyph('a', 141), a) << "another size in tenths is another entry";
  EXPECT_NE(Glyph('b'), a);
}

TEST_F(FontAtlasTest, MetricsOnlyEntryGetsItsBitmapLater)
{
  FntGlyph* m = Glyph('Q', 200, 0, FNT_BITMAP_OPTIONAL);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->x0, -1);
  EXPECT_EQ(m->y0, -1);
  // Saved by value because the second lookup returns the same entry, and comparing b->xadv with
  // m->xadv would compare a field with itself.
  short advance = m->xadv;
  FntGlyph* b = Glyph('Q', 200, 0, FNT_BITMAP_REQUIRED);
  EXPECT_EQ(b, m) << "the same entry is given its bitmap";
  EXPECT_GE(b->x0, 0);
  EXPECT_EQ(b->xadv, advance);
  // The box is half-open, so x1 and y1 are not read. The threshold of 255 * 20 = 5100 equals
  // twenty fully covered pixels, which an empty box or a stray speck does not reach.
  int coverage = 0;
  for (int y = b->y0; y < b->y1; ++y)
    for (int x = b->x0; x < b->x1; ++x) coverage += fctx->texData[y * 512 + x];
  EXPECT_GT(coverage, 255 * 20) << "the bitmap holds the glyph";
}

TEST_F(FontAtlasTest, BitmapBorderIsClearAndBlurIsCappedAt20)
{
  FntGlyph* g = Glyph('M', 300, 25);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->blur, 20) << "cached under the capped blur";
  EXPECT_EQ(Glyph('M', 300, 20), g);
  int gw = g->x1 - g->x0, gh = g->y1 - g->y0;
  for (int x = 0; x < gw; ++x)
  {
    EXPECT_EQ(fctx->texData[g->y0 * 512 + g->x0 + x], 0);
    EXPECT_EQ(fctx->texData[(g->y1 - 1) * 512 + g->x0 + x], 0);
  }
  for (int y = 0; y < gh; ++y)
  {
    EXPECT_EQ(fctx->texData[(g->y0 + y) * 512 + g->x0], 0);
    EXPECT_EQ(fctx->texData[(g->y0 + y) * 512 + g->x1 - 1], 0);
  }
  FntGlyph* sharp = Glyph('M', 300, 0);
  // The outline has the same size in both glyphs, so the widths differ by the pad alone: 20 more
  // pixels on each side, 40 in all.
  EXPECT_EQ(gw - (sharp->x1 - sharp->x0), 2 * 20) << "the pad grows by the blur on each side";
}

TEST_F(FontAtlasTest, TinySizesHaveNoGlyph)
{
  // In tenths of a pixel, 0 and 1 give null while 2, which is 0.2 px, gets an entry. Callers have
  // to handle the null.
  EXPECT_EQ(Glyph('a', 1), nullptr);
  EXPECT_EQ(Glyph('a', 0), nullptr);
  EXPECT_NE(Glyph('a', 2), nullptr);
}

TEST_F(FontAtlasTest, MissingCodepointsUseTheMissingGlyphOrAFallback)
{
  const unsigned snowman = 0x2603;  // in DejaVu Sans, not in Roboto
  FntGlyph* g = Glyph(snowman);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->index, 0) << "the base font's missing-glyph shape";
  EXPECT_EQ(Glyph(snowman), g) << "cached like any other";

  std::vector<unsigned char> dejavu = ReadFile(kDejaVu);
  int fallback = fntAddFontMem(fctx.get(), "DejaVu", MallocCopy(dejavu), (int)dejavu.size(), 0, 1);
  ASSERT_EQ(fallback, 1);
  ASSERT_EQ(fntAddFallbackFont(fctx.get(), roboto, fallback), 1);
  // Size 150 has not been looked up yet. Size 140 already holds the missing-glyph entry from
  // above, so asking for it again could answer from the cache without trying the fallback.
  FntGlyph* f = Glyph(snowman, 150);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->index, 0) << "taken from the fallback";
  EXPECT_EQ(f->index, fnt__tt_getGlyphIndex(&Font(fallback)->font, (int)snowman));
  EXPECT_EQ(Font(fallback)->nglyphs, 0) << "the entry lives in the base font's cache";
}

TEST_F(FontAtlasTest, TwentyFallbacksAtMost)
{
  // Roboto serves as its own fallback because just the number of entries matters here; repeats and
  // self-references are accepted.
  for (int i = 0; i < FNT_MAX_FALLBACKS; ++i) EXPECT_EQ(fntAddFallbackFont(fctx.get(), roboto, roboto), 1);
  EXPECT_EQ(fntAddFallbackFont(fctx.get(), roboto, roboto), 0);
  EXPECT_EQ(fntAddFallbackFont(fctx.get(), 7, roboto), 0) << "no such base font";
}

TEST_F(FontAtlasTest, NamesAreTruncatedTo63Bytes)
{
  std::string name(80, 'n');
  std::vector<unsigned char> bytes = ReadFile(kRoboto);
  int id = fntAddFontMem(fctx.get(), name.c_str(), bytes.data(), (int)bytes.size(), 0, 0);
  ASSERT_EQ(id, 1);
  // The name is cut when it is stored, not when it is looked up: 80 bytes do not equal the stored
  // 63, so the full name does not find the font.
  EXPECT_EQ(fntGetFontByName(fctx.get(), name.c_str()), -1);
  EXPECT_EQ(fntGetFontByName(fctx.get(), name.substr(0, 63).c_str()), 1);
  EXPECT_EQ(fntGetFontByName(fctx.get(), "Roboto-Regular"), 0);
  EXPECT_EQ(fntGetFontByName(fctx.get(), "Roboto"), -1) << "an exact match only";
}

// Glyphs until the atlas is full; the error callback grows it, and earlier glyphs stay valid.
TEST_F(FontAtlasTest, FullAtlasReportsOnceAndGrowsThroughTheCallback)
{
  // The callback captures nothing, so the context, the counter and the growth switch reach it
  // through the user pointer.
  struct Calls
  {
    FntContext* fctx;
    int full = 0;
    bool grow = true;
  } calls{fctx.get()};
  fntSetErrorCallback(
    fctx.get(),
    [](void* up, int error, int) {
      auto* c = static_cast<Calls*>(up);
      if (error != FNT_ERROR_ATLAS_FULL) return;
      ++c->full;
      // This runs inside the lookup that found no room. Once the height has doubled, that same
      // lookup succeeds, which the assertion in the loop below checks.
      if (c->grow) fntExpandAtlas(c->fctx, c->fctx->params.width, c->fctx->params.height * 2);
    },
    &calls);
  FntGlyph* first = Glyph('A', 600);
  ASSERT_NE(first, nullptr);
  FntGlyph firstCopy = *first;
  unsigned cp = 'B';
  while (calls.full == 0 && cp < 0x250) ASSERT_NE(Glyph(cp++, 600), nullptr) << "the callback made room";
  // The loop also ends at 0x250 without a report, so this check rules out an atlas that never
  // filled.
  ASSERT_EQ(calls.full, 1);
  EXPECT_EQ(fctx->params.height, 1024);
  EXPECT_FLOAT_EQ(fctx->ith, 1.0f / 1024);
  FntGlyph* again = Glyph('A', 600);
  EXPECT_EQ(again->x0, firstCopy.x0) << "growth keeps cached glyphs";
  EXPECT_EQ(again->y0, firstCopy.y0);

  // With growth off the callback still counts but makes no room. cp carries on where the first
  // loop stopped, so the lookups need new entries instead of hitting cached ones.
  calls.grow = false;
  int before = calls.full;
  FntGlyph* last = nullptr;
  do last = Glyph(cp++, 600);
  while (last && cp < 0x800);
  EXPECT_EQ(last, nullptr) << "without room the lookup fails";
  EXPECT_EQ(calls.full, before + 1) << "one report per failed glyph";
}

TEST_F(FontAtlasTest, ResetDropsGlyphsAndRestoresTheWhiteRectangle)
{
  for (unsigned cp = 'a'; cp <= 'z'; ++cp) ASSERT_NE(Glyph(cp, 300), nullptr);
  ASSERT_EQ(fntResetAtlas(fctx.get(), 1024, 512), 1);
  EXPECT_EQ(Font(roboto)->nglyphs, 0);
  // -1 marks an empty bucket. A stale index would lead to a glyph entry that the reset has
  // dropped.
  for (int bucket : Font(roboto)->lut) EXPECT_EQ(bucket, -1);
  int w, h;
  fntGetAtlasSize(fctx.get(), &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 512);
  EXPECT_EQ((Nodes(fctx->atlas)), (std::vector<Node>{{0, 2, 2}, {2, 0, 1022}}));
  EXPECT_EQ(fctx->texData[0], 255);
  // At the new width of 1024, byte 1025 is row 1, column 1, the last pixel of the white block. At
  // the old width it would fall in row 2.
  EXPECT_EQ(fctx->texData[1025], 255);
  EXPECT_EQ(fctx->texData[2], 0);
  FntGlyph* a = Glyph('a', 300);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Font(roboto)->nglyphs, 1) << "glyphs are rasterised anew";
}

TEST_F(FontAtlasTest, ExpandNeverShrinks)
{
  ASSERT_NE(Glyph('x'), nullptr);
  std::vector<unsigned char> before(fctx->texData, fctx->texData + 512 * 512);
  EXPECT_EQ(fntExpandAtlas(fctx.get(), 256, 128), 1);
  EXPECT_EQ(fctx->params.width, 512);
  EXPECT_EQ(fctx->params.height, 512);
  EXPECT_EQ(std::vector<unsigned char>(fctx->texData, fctx->texData + 512 * 512), before);

  ASSERT_EQ(fntExpandAtlas(fctx.get(), 768, 512), 1);
  // The stride grows from 512 to 768, so rows have to move: row 1 starts at byte 512 before and at
  // byte 768 after.
  for (int y = 0; y < 512; ++y)
    ASSERT_EQ(std::vector<unsigned char>(fctx->texData + y * 768, fctx->texData + y * 768 + 512),
              std::vector<unsigned char>(before.begin() + y * 512, before.begin() + (y + 1) * 512))
      << "row " << y;
  EXPECT_EQ(fctx->atlas->nodes[fctx->atlas->nnodes - 1].x, 512) << "a skyline node for the new columns";
  EXPECT_EQ(fctx->atlas->nodes[fctx->atlas->nnodes - 1].width, 256);
}

TEST(FontAtlasFonts, DamagedFilesFailClearly)
{
  std::vector<unsigned char> good = ReadFile(kRoboto);
  // The cases below slice off the first 12 and 400 bytes, and this bound keeps the slices inside
  // the file.
  ASSERT_GT(good.size(), 1000u);
  auto patched = [&](size_t at, std::vector<unsigned char> bytes) {
    std::vector<unsigned char> f = good;
    for (size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
    return f;
  };
  std::mt19937 rng(19);
  std::vector<unsigned char> noise(4096);
  for (auto& b : noise) b = (unsigned char)rng();
  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
  };
  // Font headers are big-endian: bytes 4 and 5 hold the table count, so 0xff 0xff claims 65535
  // tables. One case is completed by its index below, so inserting another before it shifts that
  // index.
  std::vector<Case> cases = {
    {"empty", {}},
    {"a text file", {'h', 'e', 'l', 'l', 'o'}},
    {"the header alone", std::vector<unsigned char>(good.begin(), good.begin() + 12)},
    {"cut after the table directory", std::vector<unsigned char>(good.begin(), good.begin() + 400)},
    {"cut in half", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)},
    {"a table count past the end", patched(4, {0xff, 0xff})},
    {"random bytes with a TrueType tag", patched(0, {0, 1, 0, 0})},
    {"noise", noise},
    {"a collection header with no fonts", {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0}},
    {"a collection whose font lies past the end", {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0x7f, 0, 0, 0}},
  };
  // Completes the case with the TrueType tag: the four tag bytes stay and the rest becomes noise.
  cases[6].bytes.resize(3000);
  for (size_t i = 4; i < 3000; ++i) cases[6].bytes[i] = noise[i];
  for (const Case& c : cases)
  {
    AtlasPtr fctx(MakeAtlas());
    EXPECT_EQ(fntAddFontMem(fctx.get(), c.what, MallocCopy(c.bytes), (int)c.bytes.size(), 0, 1), -1) << c.what;
    EXPECT_EQ(fctx->nfonts, 0) << c.what;
  }
  // One context takes all the failing loads, so the index 0 of the last load also shows that none
  // of them used up a font slot.
  AtlasPtr fctx(MakeAtlas());
  EXPECT_EQ(fntAddFont(fctx.get(), "none", "/nonexistent/font.ttf", 0), -1);
  // On Linux a folder can be opened for reading like a file and fails at the first read, so a
  // successful open proves nothing.
  EXPECT_EQ(fntAddFont(fctx.get(), "folder", "/usr/share", 0), -1);
  const qmtest::TempFolder folder("qm_fnt_file_");
  const std::string dir = folder.Path();
  ASSERT_FALSE(dir.empty());
  qmtest::WriteAll(dir + "/empty.ttf", "");
  EXPECT_EQ(fntAddFont(fctx.get(), "empty file", (dir + "/empty.ttf").c_str(), 0), -1);
  EXPECT_EQ(fntAddFont(fctx.get(), "no path", nullptr, 0), -1);
  EXPECT_EQ(fntAddFont(fctx.get(), "face 1 of a single font", kRoboto, 1), -1);
  EXPECT_EQ(fntAddFont(fctx.get(), "Roboto", kRoboto, 0), 0) << "the good file still loads";
}

// Every table offset pointed 8 bytes before the end of the file, its length kept, so that
// the table runs past the end: each such font is refused, whatever the table.
TEST(FontAtlasFonts, TablesPointingOutsideTheFileAreRefused)
{
  std::vector<unsigned char> good = ReadFile(kRoboto);
  ASSERT_GT(good.size(), 12u);
  unsigned tables = good[4] << 8 | good[5];
  ASSERT_GT(tables, 0u);
  for (unsigned t = 0; t < tables; ++t)
  {
    std::vector<unsigned char> f = good;
    // A 12-byte header is followed by 16-byte records with the tag at 0, the offset at 8 and the
    // length at 12. Table 2 has its record at 12 + 32 = 44.
    size_t rec = 12 + 16 * t;
    uint32_t length = (uint32_t)f[rec + 12] << 24 | f[rec + 13] << 16 | f[rec + 14] << 8 | f[rec + 15];
    std::string tag(f.begin() + rec, f.begin() + rec + 4);
    // Just 8 bytes remain after the new offset, so a table of 8 bytes or less would be in range
    // and the font could rightly load.
    ASSERT_GT(length, 8u) << tag << " would still fit in the file";
    uint32_t off = (uint32_t)f.size() - 8;
    f[rec + 8] = off >> 24, f[rec + 9] = off >> 16, f[rec + 10] = off >> 8, f[rec + 11] = off;
    AtlasPtr fctx(MakeAtlas());
    EXPECT_EQ(fntAddFontMem(fctx.get(), tag.c_str(), f.data(), (int)f.size(), 0, 0), -1) << tag;
    EXPECT_EQ(fctx->nfonts, 0) << tag;
  }
}

// Fonts the fuzzer made that load but hold damaged glyphs: drawing with them must stay within
// the atlas and the cache's 16-bit fields.
TEST(FontAtlasFonts, DamagedGlyphsDrawSafely)
{
  for (const char* name : {"box_inside_out.ttf", "advance_past_16_bits.ttf"})
  {
    std::vector<unsigned char> bytes =
      ReadFile((std::string(QM_SOURCE_DIR) + "/tests/vellum/data/damaged_fonts/" + name).c_str());
    ASSERT_FALSE(bytes.empty()) << name;
    AtlasPtr fctx(MakeAtlas(256, 256));
    // The face index comes from the first byte: 0 when it is even, as in the TrueType tag, and 1
    // when it is odd.
    int id = fntAddFontMem(fctx.get(), name, bytes.data(), (int)bytes.size(), bytes[0] % 2, 0);
    if (id < 0) continue;
    // No result is checked here: the test passes if the calls return, and a stray write shows as a
    // crash or a sanitizer report.
    for (float size : {14.0f, 33.3f, 90.0f})
    {
      fntSetFont(fctx.get(), id);
      fntSetSize(fctx.get(), size);
      float bounds[4];
      fntTextBounds(fctx.get(), 0, 0, "Quavermill 1.2.1", nullptr, bounds);
      fntDrawText(fctx.get(), 10, 10, "Quavermill 1.2.1", nullptr);
    }
  }
}

}  // namespace
