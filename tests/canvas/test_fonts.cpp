// Fonts: the sfnt reader on small made-up fonts (names, metrics, collections, damage), the
// three ways of finding a font, the shared caches and their counts, and text drawn by the
// Vellum back end.
#include <cstring>
#include <string>
#include <vector>

#include "ICanvas/Drawing/Vellum.h"
#include "canvas_fixture.h"
#include "common/golden.h"

namespace qmtest {
namespace {

// ---- a tiny sfnt writer ----

void Put16(std::vector<unsigned char>& b, size_t at, int v)
{
  // Big-endian, high byte first. Negative values come out as two's complement: a descender of -500
  // is stored as FE 0C. The buffer must already reach at + 2, since nothing here grows it.
  b[at] = (unsigned char)(v >> 8);
  b[at + 1] = (unsigned char)v;
}
void Put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
  Put16(b, at, (int)(v >> 16));
  Put16(b, at + 2, (int)(v & 0xFFFF));
}

// Member order matters, because the tests fill this by position: Macintosh family, Windows family,
// style. An empty string leaves its name record out altogether, and the metrics keep these
// defaults unless given.
struct FaceSpec
{
  std::string macFamily, winFamily, style;
  int unitsPerEm = 2048, ascender = 1900, descender = -500;
};

// A 'name' table: Macintosh records for the family (when given), Windows ones (UTF-16BE) for
// the family and style (when given).
std::vector<unsigned char> NameTable(const FaceSpec& f)
{
  struct Rec
  {
    int platform, encoding, language, id;
    std::string bytes;
  };
  std::vector<Rec> recs;
  const auto utf16 = [](const std::string& s) {
    std::string out;
    // The braces make a two-character string, a zero byte and then c, so "Bold" becomes 8 bytes.
    // With parentheses the zero would be taken as a count and the result would be empty.
    for (char c : s) out += std::string{'\0', c};
    return out;
  };
  // Name ID 1 is the family and 2 the style. The style is written for Windows only, so a face with
  // just a Macintosh family still has its style in a Windows record.
  if (!f.macFamily.empty()) recs.push_back({1, 0, 0, 1, f.macFamily});
  if (!f.winFamily.empty()) recs.push_back({3, 1, 1033, 1, utf16(f.winFamily)});
  if (!f.style.empty()) recs.push_back({3, 1, 1033, 2, utf16(f.style)});
  std::vector<unsigned char> t(6 + 12 * recs.size());
  Put16(t, 2, (int)recs.size());
  // The strings start right after the records, and t ends there only until they are appended
  // below, so this has to be written first. Three records give 6 + 36 = 42.
  Put16(t, 4, (int)t.size());
  size_t offset = 0;
  for (size_t i = 0; i < recs.size(); ++i)
  {
    const size_t r = 6 + 12 * i;
    Put16(t, r, recs[i].platform);
    Put16(t, r + 2, recs[i].encoding);
    Put16(t, r + 4, recs[i].language);
    Put16(t, r + 6, recs[i].id);
    Put16(t, r + 8, (int)recs[i].bytes.size());
    // Counted from the start of the string area, not of the table. For MacName, WinName and Bold
    // the offsets are 0, 7 and 21, as the Windows strings take two bytes a character.
    Put16(t, r + 10, (int)offset);
    offset += recs[i].bytes.size();
  }
  // Must go through the records in the same order as the loop above, or the offsets just written
  // point at the wrong strings.
  for (const Rec& r : recs) t.insert(t.end(), r.bytes.begin(), r.bytes.end());
  return t;
}

// Appends one face (its table directory and tables) to the file; answers the directory's offset.
size_t AppendFace(std::vector<unsigned char>& file, const FaceSpec& f)
{
  std::vector<unsigned char> head(54), hhea(36);
  Put16(head, 18, f.unitsPerEm);
  Put16(head, 44, 1);
  Put16(hhea, 4, f.ascender);
  Put16(hhea, 6, f.descender);
  // The line gap is the same in every face made here; the metrics test expects this 67.
  Put16(hhea, 8, 67);
  const std::vector<std::pair<const char*, std::vector<unsigned char>>> tables = {
    {"head", head}, {"hhea", hhea}, {"name", NameTable(f)}};
  const size_t dir = file.size();
  // Makes room for the whole directory before any table is added, so each record can be filled in
  // while its table goes to the end of the file.
  file.resize(dir + 12 + 16 * tables.size());
  Put32(file, dir, 0x00010000);
  Put16(file, dir + 4, (int)tables.size());
  for (size_t i = 0; i < tables.size(); ++i)
  {
    const size_t rec = dir + 12 + 16 * i;
    memcpy(&file[rec], tables[i].first, 4);
    // Offsets count from the start of the file, not from dir, which is what lets a face sit
    // anywhere in a collection. In a single font the directory takes 60 bytes, so 'head' is at 60,
    // 'hhea' at 60 + 54 = 114 and 'name' at 150.
    Put32(file, rec + 8, (uint32_t)file.size());
    Put32(file, rec + 12, (uint32_t)tables[i].second.size());
    file.insert(file.end(), tables[i].second.begin(), tables[i].second.end());
  }
  return dir;
}

std::vector<unsigned char> SingleFont(const FaceSpec& f)
{
  std::vector<unsigned char> file;
  // The returned offset is not needed: the file is empty, so the directory is at 0.
  AppendFace(file, f);
  return file;
}

std::vector<unsigned char> Collection(const std::vector<FaceSpec>& faces)
{
  std::vector<unsigned char> file(12 + 4 * faces.size());
  memcpy(file.data(), "ttcf", 4);
  Put32(file, 4, 0x00010000);
  Put32(file, 8, (uint32_t)faces.size());
  // AppendFace grows the vector before Put32 runs, which is fine because Put32 gets the vector and
  // an index, not a pointer into the old storage. With one face the slot is at 12 and its
  // directory at 16.
  for (size_t i = 0; i < faces.size(); ++i) Put32(file, 12 + 4 * i, (uint32_t)AppendFace(file, faces[i]));
  return file;
}

// ---- the reader ----

TEST(FontInfo, ReadsNamesAndMetricsPreferringWindowsNames)
{
  struct Case
  {
    const char* what;
    FaceSpec face;
    const char* family;
  };
  // A missing family does not make the face invalid; it reads as an empty string.
  for (const Case& c :
       {Case{"both platforms", {"MacName", "WinName", "Bold"}, "WinName"},
        Case{"Macintosh only", {"MacOnly", "", "Regular"}, "MacOnly"}, Case{"no family", {"", "", "Regular"}, ""}})
  {
    const std::vector<unsigned char> bytes = SingleFont(c.face);
    const IFontInfo info(bytes.data(), bytes.size(), 0);
    ASSERT_TRUE(info.IsValid()) << c.what;
    EXPECT_STREQ(info.GetFamily(), c.family) << c.what;
    EXPECT_STREQ(info.GetStyle(), c.face.style.c_str()) << c.what;
    EXPECT_EQ(info.GetUnitsPerEM(), 2048);
    EXPECT_EQ(info.GetAscender(), 1900);
    EXPECT_EQ(info.GetDescender(), -500);
    EXPECT_EQ(info.GetLineGap(), 67);
    EXPECT_FALSE(IFontInfo(bytes.data(), bytes.size(), 1).IsValid()) << "a single font has only face 0";
  }
}

TEST(FontInfo, DamagedAndForeignDataIsNotAFace)
{
  const std::vector<unsigned char> good = SingleFont({"", "Family", "Regular"});
  std::vector<unsigned char> noHead = good;
  memcpy(&noHead[12], "xxxx", 4);  // the first table record is 'head'
  std::vector<unsigned char> farTable = good;
  // The offset plus the 54 bytes of 'head' passes the largest signed 32-bit value, so a range
  // check done in int would overflow instead of refusing the table.
  Put32(farTable, 12 + 8, 0x7FFFFFF0u);  // 'head' points past the end
  std::vector<unsigned char> hugeCount = good;
  Put16(hugeCount, 4, 0xFFFF);  // more table records than bytes
  std::vector<unsigned char> ttcPastEnd = Collection({{"", "A", "Regular"}});
  Put32(ttcPastEnd, 12, 0xFFFFFF00u);
  const struct
  {
    const char* what;
    std::vector<unsigned char> bytes;
    // Kept apart from the vector so that a good font can be passed with a short length: 20 bytes
    // cover the 12-byte header and only half of the first table record.
    size_t size;
  } cases[] = {
    {"truncated to the directory", good, 20},
    {"no head table", noHead, noHead.size()},
    {"table outside the file", farTable, farTable.size()},
    {"table count past the end", hugeCount, hugeCount.size()},
    {"collection face outside the file", ttcPastEnd, ttcPastEnd.size()},
    {"not a font", std::vector<unsigned char>(64, 'x'), 64},
    {"empty", {}, 0},
  };
  for (const auto& c : cases)
  {
    EXPECT_FALSE(IFontInfo(c.bytes.data(), c.size, 0).IsValid()) << c.what;
    EXPECT_FALSE(IFontData(c.bytes.data(), c.size, 0).IsValid()) << c.what;
  }
}

TEST(FontInfo, CollectionsChooseTheFaceByStyleName)
{
  const std::vector<unsigned char> ttc =
    Collection({{"", "Family", ""}, {"", "Family", "Regular"}, {"", "Family", "Bold"}});
  struct Case
  {
    const char* style;
    int face;
  };
  // An empty style finds the "Regular" face, not face 0, which has no style name at all. Matching
  // is exact and case-sensitive, and a style that is not there gives -1.
  for (const Case& c : {Case{"Bold", 2}, Case{"Regular", 1}, Case{"", 1}, Case{"Italic", -1}, Case{"bold", -1}})
    EXPECT_EQ(LinuxFont::GetFaceIdx(ttc.data(), ttc.size(), c.style), c.face) << c.style;
  EXPECT_STREQ(IFontInfo(ttc.data(), ttc.size(), 2).GetStyle(), "Bold");
  EXPECT_FALSE(IFontInfo(ttc.data(), ttc.size(), 3).IsValid());
  const std::vector<unsigned char> single = SingleFont({"", "Family", "Regular"});
  // A file with one face gets no fallback either: its style has to match too.
  EXPECT_EQ(LinuxFont::GetFaceIdx(single.data(), single.size(), "Bold"), -1);
}

// ---- finding fonts and the caches ----

class Fonts : public VellumCanvasTest
{};

TEST_F(Fonts, AFontFileLoadsOnceIntoTheSharedCachesAndLeavesWithTheLastContext)
{
  const int dataBefore = FontDataCache().Size(), descBefore = FontDescriptorCache().Size();
  // The sizes checked below are absolute, so the test means something only if it starts with an
  // empty data cache.
  ASSERT_EQ(dataBefore, 0) << "another test left fonts cached";
  Make(10, 10);
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
  EXPECT_EQ(FontDataCache().Size(), 1);
  EXPECT_EQ(FontDescriptorCache().Size(), descBefore + 1);
  const FontDescriptor* d =
    FontHelpers::GetFontDescriptor(IText(10.f, COLOR_BLACK, "Roboto-Regular"), FontDescriptorCache());
  ASSERT_TRUE(d);
  EXPECT_EQ(d->family, "Roboto");
  // Units per em over the height from descender to ascender: 2048 / 2400, about 0.853.
  EXPECT_NEAR(d->emRatio, 2048.0 / (1900.0 + 500.0), 0.01);
  EXPECT_EQ(FontHelpers::GetFontDescriptor(IText(10.f, COLOR_BLACK, "Unknown"), FontDescriptorCache()), nullptr);
  {
    OffscreenCanvas second(plug, 10, 10);
    ASSERT_TRUE(second.Open());
    EXPECT_TRUE(second.LoadFont("Roboto-Regular", kRoboto));
    EXPECT_EQ(FontDataCache().Size(), 1) << "a second context registers the cached bytes";
    EXPECT_EQ(FontDataCache().Users(), 2);
  }
  // The second canvas is gone by now, but g still uses the cache, so the bytes have to stay.
  EXPECT_EQ(FontDataCache().Size(), 1);
  g.reset();
  EXPECT_EQ(FontDataCache().Users(), 0);
  EXPECT_EQ(FontDataCache().Size(), 0) << "the last back end empties the font data cache";
}

TEST_F(Fonts, FindingFontsCanFail)
{
  Make(10, 10);
  const std::string dir = MakeTempFolder("fonts");
  const std::string otf = dir + "/Roboto.otf", fake = dir + "/fake.ttf";
  // The content is a good font, so a refusal can only come from the extension.
  WriteAll(otf, ReadAll(kRoboto));
  WriteAll(fake, "this is no font");
  struct Case
  {
    const char* what;
    std::function<bool()> load;
    bool ok;
  };
  // The installed-family cases depend on the machine: DejaVu Sans must be there with a bold face
  // and without one that answers to kStyleItalic.
  const Case cases[] = {
    {"a .ttf file", [&] { return g->LoadFont("a", kRoboto); }, true},
    {"another extension", [&] { return g->LoadFont("b", otf.c_str()); }, false},
    {"a .ttf that is no font", [&] { return g->LoadFont("c", fake.c_str()); }, false},
    {"a missing file", [&] { return g->LoadFont("d", (dir + "/none.ttf").c_str()); }, false},
    {"an installed family", [&] { return g->LoadFont("e", "DejaVu Sans", kStyleBold); }, true},
    {"a style the family lacks", [&] { return g->LoadFont("f", "DejaVu Sans", kStyleItalic); }, false},
    {"a family nobody has", [&] { return g->LoadFont("g", "Nonexistent Family Xyz", kStyleNormal); }, false},
    {"bytes of a font",
     [&] {
       std::string bytes = ReadAll(kRoboto);
       return g->LoadFont("h", bytes.data(), (int)bytes.size());
     },
     true},
    {"bytes of nothing", [&] { return g->LoadFont("i", (void*)"abc", 3); }, false},
  };
  // EXPECT rather than ASSERT, so that a failed case still lets the folder be removed at the end.
  for (const Case& c : cases) EXPECT_EQ(c.load(), c.ok) << c.what;
  // The loads named a, e and h succeed. a and h hold the same font bytes yet count as two entries.
  EXPECT_EQ(FontDataCache().Size(), 3) << "only fonts that loaded are cached";
  RemoveFolders({dir});
}

// ---- text ----

TEST_F(Fonts, TextIsPlacedByItsAlignment)
{
  Make(120, 40);
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
  const IRECT box(10, 5, 110, 35);
  struct Case
  {
    int align;
    float anchor;  // where the measured box must start, end or centre
  };
  for (const Case& c : {Case{kAlignNear, 10.f}, Case{kAlignCenter, 60.f}, Case{kAlignFar, 110.f}})
  {
    IText text(16.f, COLOR_BLACK, "Roboto-Regular", c.align, kVAlignTop);
    // MeasureText takes the box to align in and replaces it with the measured one, so each case
    // needs a fresh copy.
    IRECT r = box;
    const float w = g->MeasureText(text, "Hello", r);
    EXPECT_GT(w, 20.f);
    EXPECT_NEAR(r.W(), w, 0.01f);
    const float at = c.align == kAlignNear ? r.L : c.align == kAlignFar ? r.R : r.MW();
    EXPECT_NEAR(at, c.anchor, 1.5f) << c.align;  // the tight box of the glyphs' quads
    EXPECT_NEAR(r.T, 5.f, 0.5f);
  }
  IText unknown(16.f, COLOR_BLACK, "NotLoaded");
  IRECT r = box;
  EXPECT_EQ(g->MeasureText(unknown, "Hello", r), 0.f);
}

TEST_F(Fonts, MultiLineTextStacksLinesAboveTheBottom)
{
  Make(60, 120);
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
  const IText text(12.f, COLOR_BLACK, "Roboto-Regular", kAlignNear, kVAlignBottom);
  float lineHeight = 0.f;
  auto* vg = (VLMcontext*)g->GetDrawContext();
  // Size and face are context state that the metrics call reads, so both are set first, to the
  // same values as the text drawn below.
  vlmFontSize(vg, 12.f);
  vlmFontFace(vg, "Roboto-Regular");
  vlmTextMetrics(vg, nullptr, nullptr, &lineHeight);
  ASSERT_GT(lineHeight, 10.f);
  Paint(g->GetBounds(), [&](ICanvas& c, const IRECT&) {
    c.DrawMultiLineText(text, "one\ntwo\nthree\nfour\nfive", IRECT(0, 0, 60, 110));
  });
  auto img = Frame();
  int firstInk = -1, lastInk = -1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 60; ++x)
      if (A(img->PixelAt(x, y)) > 64)
      {
        // Rows are scanned from the top, so the first hit is the highest ink and the last one the
        // lowest. A blank frame leaves both at -1, which the lower bounds below reject.
        if (firstInk < 0) firstInk = y;
        lastInk = y;
      }
  // Each row is bottom-aligned at its anchor: the first at B - 5h, the last at B - h.
  EXPECT_GE(firstInk, (int)(110 - 6 * lineHeight)) << "the first row ends at B - 5h";
  // With a line height of 14, for example, the first ink must be in rows 26 to 39 and the last in
  // rows 83 to 97.
  EXPECT_LT(firstInk, (int)(110 - 5 * lineHeight));
  EXPECT_LE(lastInk, (int)(110 - lineHeight) + 1) << "the last row ends at B - h";
  EXPECT_GT(lastInk, (int)(110 - 2 * lineHeight));
}

// A name from an older tool, in Latin-1, is measured and drawn whole, exactly as the same
// name written in UTF-8; so is a name that starts with bytes no text starts with.
TEST_F(Fonts, TextThatIsNotUtf8IsMeasuredAndDrawnAsItsLatin1Characters)
{
  Make(200, 60);
  ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
  const IText text(16.f, COLOR_BLACK, "Roboto-Regular", kAlignCenter, kVAlignMiddle);
  // Captured by reference and read each time the painter draws, so one painter can show both
  // spellings in turn.
  const char* shown = "";
  Paint(g->GetBounds(), [&](ICanvas& c, const IRECT& r) {
    c.FillRect(COLOR_WHITE, r);
    c.DrawText(text, shown, r.GetFromTop(24.f));
    c.DrawMultiLineText(text, shown, r.GetFromBottom(30.f));
  });
  struct Case
  {
    const char* bytes;
    const char* utf8;
  };
  // Latin-1 E9 is C3 A9 in UTF-8, and FF FE is C3 BF C3 BE. A hex escape runs on over any hex
  // digits after it; here the space and the L end it.
  for (const Case& c : {Case{"Caf\xe9 Nights!", "Caf\xc3\xa9 Nights!"}, Case{"\xff\xfeLead", "\xc3\xbf\xc3\xbeLead"}})
  {
    IRECT a = g->GetBounds(), b = a;
    const float wa = g->MeasureText(text, c.bytes, a), wb = g->MeasureText(text, c.utf8, b);
    EXPECT_GT(wb, 30.f) << c.utf8;
    EXPECT_EQ(wa, wb) << c.utf8;
    EXPECT_EQ(a, b) << c.utf8;
    shown = c.bytes;
    // The canvas cannot see that the string behind the painter has changed, so the controls are
    // marked dirty before each frame.
    g->SetAllControlsDirty();
    auto asBytes = Frame();
    shown = c.utf8;
    g->SetAllControlsDirty();
    auto asUtf8 = Frame();
    int differ = 0, ink = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
      {
        differ += asBytes->PixelAt(x, y) != asUtf8->PixelAt(x, y);
        ink += R(asUtf8->PixelAt(x, y)) < 128;
      }
    // Guards the comparison below: two blank frames would also be equal.
    EXPECT_GT(ink, 100) << c.utf8;
    EXPECT_EQ(differ, 0) << c.utf8;
  }
}

TEST_F(Fonts, TextLooksRightAtScaleOneAndTwo)
{
  for (float scale : {1.f, 2.f})
  {
    Make(120, 40, scale);
    ASSERT_TRUE(g->LoadFont("Roboto-Regular", kRoboto));
    Paint(g->GetBounds(), [](ICanvas& c, const IRECT& r) {
      c.FillRect(COLOR_WHITE, r);
      c.DrawText(IText(16.f, COLOR_BLACK, "Roboto-Regular", kAlignCenter, kVAlignMiddle), "Quavermill", r);
      c.DrawText(IText(10.f, COLOR_RED, "Roboto-Regular", kAlignNear, kVAlignTop, 0.f), "ok", IRECT(2, 2, 40, 14));
    });
    auto img = Frame();
    // Each scale is compared with a golden image of its own.
    EXPECT_TRUE(MatchesGolden(*img, "canvas", scale == 1.f ? "text_x1" : "text_x2", 8, 4));
  }
}

}  // namespace
}  // namespace qmtest
