// Resources: the scale variant an image is loaded from, the shared bitmap cache and its
// users, images that are missing or damaged, and the filmstrip and text drawing that reads
// them, and damaged JPEGs refused before the decoder sees them. Image files are PNGs and JPEGs
// written by the test.
#include <sys/stat.h>

#include "ICanvas/ICanvasStaticStorage.h"
#include "ICanvas/Image/ICanvasImage.h"
#include "canvas_fixture.h"
#include "common/alloc_counter.h"
#include "common/temp_folders.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "KIT/KIT_ThirdParty.h"
QM_THIRD_PARTY_BEGIN
#include <stb/stb_image_write.h>
QM_THIRD_PARTY_END

namespace {

using namespace qmtest;

// A w x h PNG whose pixels are all one colour.
std::string Png(int w, int h)
{
  std::vector<uint8_t> px((size_t)w * (size_t)h * 4, 200);
  std::string out;
  stbi_write_png_to_func(
    [](void* ctx, void* data, int size) { ((std::string*)ctx)->append((const char*)data, (size_t)size); }, &out, w, h,
    4, px.data(), w * 4);
  return out;
}

class Resources : public CanvasTest
{
protected:
  Resources() : dir(MakeTempFolder("qm-res-")) {}
  ~Resources() override { RemoveFolders({dir}); }
  std::string Path(const char* name) const { return dir + "/" + name; }
  void Write(const char* name, const std::string& data) const { WriteAll(Path(name), data); }
  std::string dir;
};

TEST_F(Resources, ScaleVariantIsChosenExactHigherLowerOrMissing)
{
  const struct
  {
    const char* what;
    std::vector<std::pair<const char*, int>> files;  // file name, its side in pixels
    int pointsWide;  // what the control will be told
    int loads;  // files decoded
    bool scaled;  // a copy made at scale 2
  } cases[] = {
    {"exact", {{"k.png", 10}, {"k@2x.png", 20}}, 10, 1, false},
    {"higher", {{"k.png", 10}, {"k@3x.png", 30}}, 10, 1, true},
    {"lower", {{"k.png", 10}}, 10, 1, true},
    {"missing", {}, 0, 0, false},
  };
  for (const auto& c : cases)
  {
    RemoveFolders({dir});
    mkdir(dir.c_str(), 0755);
    for (const auto& [name, side] : c.files) Write(name, Png(side, side));
    g->loadedImages = 0;
    g->log.clear();
    const IBitmap b = g->LoadBitmap(Path("k.png").c_str(), 1, false, 2);
    EXPECT_EQ(b.W(), c.pointsWide) << c.what;
    EXPECT_EQ(b.IsValid(), c.pointsWide > 0) << c.what;
    EXPECT_EQ(g->loadedImages, c.loads) << c.what;
    EXPECT_EQ(!g->Lines("bitmap").empty(), c.scaled) << c.what << ": the scaled copy is drawn from the source";
    if (b.IsValid())
    {
      EXPECT_EQ(b.GetScale(), 2.f) << c.what;
    }
    // A second load at the same scale comes from the cache.
    g->loadedImages = 0;
    const IBitmap again = g->LoadBitmap(Path("k.png").c_str(), 1, false, 2);
    EXPECT_EQ(again.GetAPIBitmap(), b.GetAPIBitmap()) << c.what;
    EXPECT_EQ(g->loadedImages, 0) << c.what;
    BitmapCache().Clear();
  }
}

TEST_F(Resources, DamagedOrUnsupportedImagesFailCleanly)
{
  const std::string good = Png(8, 8);
  const struct
  {
    const char* name;
    std::string data;
  } cases[] = {
    {"garbage.png", "not an image at all"},
    {"cut.png", good.substr(0, good.size() / 2)},
    {"empty.png", ""},
    {"huge.png",
     [] {
       std::string h = Png(1, 1);
       h[16] = 0x7F;  // width 0x7F000001: far beyond any editor
       return h;
     }()},
    {"knob", good},  // no extension: the whole name is asked for as one and refused
  };
  for (const auto& c : cases)
  {
    Write(c.name, c.data);
    const IBitmap b = g->LoadBitmap(Path(c.name).c_str(), 1, false, 1);
    EXPECT_FALSE(b.IsValid()) << c.name;
    EXPECT_EQ(b.W(), 0) << c.name;
    EXPECT_EQ(b.N(), 0) << c.name;
    // Drawing the empty bitmap draws nothing.
    g->log.clear();
    g->DrawBitmap(b, IRECT(0, 0, 10, 10), 1);
    EXPECT_TRUE(g->log.empty()) << c.name;
    // The same bytes from memory fail the same way.
    EXPECT_FALSE(g->LoadBitmap(c.name, c.data.data(), (int)c.data.size(), 1, false, 1).IsValid()) << c.name;
  }
  EXPECT_EQ(BitmapCache().Size(), 0);
}

// Empty image-data chunks add nothing to a PNG; the decoder must not trip over them (it once
// copied from a null buffer for them), wherever they sit.
TEST(ImageDecoder, EmptyImageDataChunksAreSkipped)
{
  const std::string good = Png(3, 2);
  const std::string emptyIdat("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12);
  const size_t firstIdat = good.find("IDAT") - 4, iend = good.find("IEND") - 4;
  DecodedImage expected;
  ASSERT_TRUE(DecodeImage(good.data(), (int)good.size(), expected));
  const struct
  {
    const char* what;
    std::string png;
    bool decodes;
  } cases[] = {
    {"before the data", std::string(good).insert(firstIdat, emptyIdat), true},
    {"after the data", std::string(good).insert(iend, emptyIdat), true},
    {"two in a row", std::string(good).insert(firstIdat, emptyIdat + emptyIdat), true},
    {"the only image data", good.substr(0, firstIdat) + emptyIdat + good.substr(iend), false},
    {"cut inside the chunk", std::string(good).insert(firstIdat, emptyIdat).substr(0, firstIdat + 6), false},
    {"cut inside its check sum at the end", good.substr(0, firstIdat) + emptyIdat.substr(0, 11), false},
  };
  for (const auto& c : cases)
  {
    DecodedImage out;
    EXPECT_EQ(DecodeImage(c.png.data(), (int)c.png.size(), out), c.decodes) << c.what;
    if (c.decodes)
    {
      EXPECT_EQ(out.rgba, expected.rgba) << c.what;
    }
  }
}

// An image-data chunk that claims more bytes than the file has left is a cut file: it is
// refused before anything is reserved for it (the decoder would reserve the whole claimed
// length first, up to 2 GB for an 85-byte file).
TEST(ImageDecoder, ImageDataLongerThanTheFileIsRefusedUpFront)
{
  QM_REQUIRE_ALLOCATION_HOOK();
  const std::string good = Png(3, 2);
  const size_t firstIdat = good.find("IDAT") - 4;
  for (uint32_t claimed : {0x7FFFFFF0u, 0x0A000000u, (uint32_t)(good.size() - firstIdat)})
  {
    std::string cut = good;
    for (int i = 0; i < 4; ++i) cut[firstIdat + (size_t)i] = (char)(claimed >> (24 - 8 * i));
    DecodedImage out;
    qmtest::AllocationCounter counter;
    EXPECT_FALSE(DecodeImage(cut.data(), (int)cut.size(), out)) << claimed;
    EXPECT_EQ(counter.Stop(), 0) << claimed;
  }
}

TEST_F(Resources, SharedCachesAreCountedByTheirUsersAndEmptiedByTheLast)
{
  Write("k.png", Png(4, 4));
  const int users = BitmapCache().Users();
  LogPlug other;
  auto second = std::make_unique<RecordingCanvas>(other);
  EXPECT_EQ(BitmapCache().Users(), users + 1);
  EXPECT_EQ(SVGCache().Users(), users + 1);
  ASSERT_TRUE(second->LoadBitmap(Path("k.png").c_str(), 1, false, 1).IsValid());
  EXPECT_EQ(BitmapCache().Size(), 1);
  // The first context closes: the cache keeps what the second loaded.
  plug.CloseWindow();
  EXPECT_EQ(BitmapCache().Size(), 1);
  ASSERT_EQ(second->LoadBitmap(Path("k.png").c_str(), 1, false, 1).GetAPIBitmap(),
            BitmapCache().Find(Path("k.png").c_str(), 1));
  second.reset();
  EXPECT_EQ(BitmapCache().Size(), 0);
  EXPECT_EQ(BitmapCache().Users(), users - 1);
}

TEST(StaticStorage, KeysCompareNameAndExactScale)
{
  StaticStorage<int> s;
  s.Add(new int(1), "knob.png", 2.0);
  s.Add(new int(2), "knob.png", 2.04);
  s.Add(new int(3), "knob.png", 2.0);  // a second entry of the same key: find answers the first
  EXPECT_EQ(StaticStorage<int>::Key("knob.png", 2.04), "knob.png-2.0x");
  EXPECT_EQ(*s.Find("knob.png", 2.0), 1);
  EXPECT_EQ(*s.Find("knob.png", 2.04), 2);
  EXPECT_EQ(s.Find("knob.png", 1.0), nullptr);
  EXPECT_EQ(s.Find("knob", 2.0), nullptr);
  int* first = s.Find("knob.png", 2.0);
  s.Remove(first);
  EXPECT_EQ(*s.Find("knob.png", 2.0), 3);
  int stranger = 0;
  s.Remove(&stranger);  // not cached: nothing changes
  EXPECT_EQ(s.Size(), 2);
}

TEST_F(Resources, FilmstripFramesAndBitmapText)
{
  const std::string strip = Png(30, 90);
  const IBitmap b = g->LoadBitmap("strip.png", strip.data(), (int)strip.size(), 3, false, 1);
  ASSERT_EQ(b.H(), 90);
  const struct
  {
    int frame;
    const char* from;
  } frames[] = {{0, "0,0"}, {1, "0,0"}, {2, "0,30"}, {3, "0,60"}, {9, "0,60"}};
  for (const auto& f : frames)
  {
    g->log.clear();
    g->DrawBitmap(b, IRECT(0, 0, 30, 30), f.frame);
    EXPECT_EQ(g->log, std::vector<std::string>{"bitmap strip.png 0,0,30,30 from " + std::string(f.from)}) << f.frame;
  }

  // A font of 96 cells, frame k holding character k + 31, laid out side by side.
  const std::string font = Png(960, 12);
  const IBitmap cells = g->LoadBitmap("font.png", font.data(), (int)font.size(), 96, true, 1);
  IText left(14.f, COLOR_BLACK, nullptr, kAlignNear);
  g->log.clear();
  g->DrawBitmapedText(cells, IRECT(0, 0, 100, 20), left, nullptr, "AB", false, false, 10, 12, 2);
  EXPECT_EQ(g->log, (std::vector<std::string>{"bitmap font.png 0,0,10,12 from 330,0",  // frame 34
                                              "bitmap font.png 12,0,22,12 from 340,0"}));
  g->log.clear();
  g->DrawBitmapedText(cells, IRECT(0, 0, 100, 40), left, nullptr, "abcdefghijklmnopqrstuvwxy", false, true, 10, 12, 0);
  const auto lines = g->Lines("bitmap");
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[9].substr(0, 26), "bitmap font.png 90,0,100,1");
  EXPECT_EQ(lines[24].substr(0, 27), "bitmap font.png 40,24,50,36");
}

TEST_F(CanvasTest, LinesPlacedByFractionAndAngle)
{
  const struct
  {
    std::function<void()> draw;
    const char* from;
    const char* to;
  } cases[] = {
    {[&] { g->DrawVerticalLine(COLOR_BLACK, IRECT(0, 0, 15, 10), 0.55f); }, "move 8,0", "line 8,10"},
    {[&] { g->DrawHorizontalLine(COLOR_BLACK, IRECT(0, 0, 10, 15), 0.55f); }, "move 0,6.75", "line 10,6.75"},
    {[&] { g->DrawLineAcross(COLOR_BLACK, IRECT(0, 0, 10, 10), kVertical, 2.f); }, "move 10,0", "line 10,10"},
    {[&] { g->DrawRadialLine(COLOR_BLACK, 50, 50, 90, 0, 10); }, "move 50,50", "line 60,50"},
  };
  for (const auto& c : cases)
  {
    g->log.clear();
    c.draw();
    ASSERT_EQ(g->log.size(), 4u);
    EXPECT_EQ(g->log[1], c.from);
    EXPECT_EQ(g->log[2], c.to);
  }
  g->log.clear();
  g->DrawText(DEFAULT_TEXT, "", IRECT(0, 0, 10, 10));
  IRECT r(1, 2, 3, 4);
  EXPECT_EQ(g->MeasureText(DEFAULT_TEXT, "", r), 0.f);
  EXPECT_EQ(r, IRECT(1, 2, 3, 4));
  EXPECT_TRUE(g->log.empty());
}

TEST_F(CanvasTest, FontsLoadThroughThePlatformAndAreCachedOnSuccess)
{
  EXPECT_TRUE(g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  EXPECT_FALSE(g->LoadFont("none", ""));
  EXPECT_EQ(g->log, (std::vector<std::string>{"font Roboto-Regular", "cache font Roboto-Regular"}));
}

// JPEG files the loader must refuse before the decoder reads them: Huffman tables whose code
// counts no canonical code can have, tables that run out of their segment, and segments longer
// than the file, wherever they sit (before the frame, between scans, after fill bytes). Valid
// tables and the same bytes inside a comment still decode.

// A small baseline JPEG with a gradient, so that its scan data is not trivial.
std::string Jpeg()
{
  const int w = 16, h = 8;
  std::vector<uint8_t> px((size_t)w * h * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = (uint8_t)(i * 7);
  std::string out;
  stbi_write_jpg_to_func(
    [](void* ctx, void* data, int size) { ((std::string*)ctx)->append((const char*)data, (size_t)size); }, &out, w, h,
    3, px.data(), 90);
  return out;
}

// A segment: marker, big-endian length (itself included), then the payload.
std::string Segment(uint8_t marker, const std::string& payload)
{
  const size_t length = payload.size() + 2;
  return std::string{'\xFF', (char)marker, (char)(length >> 8), (char)length} + payload;
}

// One Huffman table: class/number byte, 16 code counts (codes of 1 to 16 bits), then `symbols`
// symbol bytes (by default as many as the counts add up to).
std::string Table(uint8_t classAndNumber, std::vector<std::pair<int, int>> countsByBits, int symbols = -1)
{
  std::string t(17, '\0');
  t[0] = (char)classAndNumber;
  int total = 0;
  for (auto [bits, count] : countsByBits)
  {
    t[(size_t)bits] = (char)count;
    total += count;
  }
  t.append((size_t)(symbols < 0 ? total : symbols), '\x01');
  return t;
}

std::string Dht(const std::string& tables) { return Segment(0xC4, tables); }

// The file with `insert` after its start of image, or before its end of image (after the scan).
std::string AfterStart(const std::string& jpeg, const std::string& insert)
{
  return jpeg.substr(0, 2) + insert + jpeg.substr(2);
}
std::string BeforeEnd(const std::string& jpeg, const std::string& insert)
{
  return jpeg.substr(0, jpeg.size() - 2) + insert + jpeg.substr(jpeg.size() - 2);
}

// The damaged file a fuzzer found: a table segment longer than the file, after fill bytes,
// whose counts the decoder would have read from past its end.
std::string FoundByFuzzing()
{
  std::string s = "\xFF\xD8\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xC4\x04";
  s.append(124, '\0');
  s += "\x01\x60\xC0\xFF\xFF\xFF\xC1\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x1F\xFF\xFF\x2E";
  return s;
}

// Damaged JPEGs are refused whole; tables, segments and markers that are odd but harmless
// leave the picture as it was. The damaged files that fuzzing found (a shift by 32 and a
// signed overflow in the decoder once used) are among them.
TEST(JpegDecoding, DamagedFilesAreRefusedAndHarmlessOddsDecode)
{
  const std::string good = Jpeg();
  DecodedImage expected;
  ASSERT_TRUE(DecodeImage(good.data(), (int)good.size(), expected));
  ASSERT_EQ(expected.width, 16);
  ASSERT_EQ(expected.height, 8);
  // A valid table for an unused number: the file's own tables follow and are the ones used.
  const std::string spare = Table(0x13, {{2, 3}, {3, 2}});
  const std::string found = std::string(QM_SOURCE_DIR) + "/tests/fuzz/corpus/image/";
  const struct
  {
    const char* what;
    std::string jpeg;
    bool decodes;
  } cases[] = {
    {"a valid extra table", AfterStart(good, Dht(spare)), true},
    {"a valid extra table between the scan and the end", BeforeEnd(good, Dht(spare)), true},
    {"every code of 16 bits, 256 symbols", AfterStart(good, Dht(Table(0x13, {{16, 255}, {15, 1}}))), true},
    {"a bad table inside a comment is only text", AfterStart(good, Segment(0xFE, Dht(Table(0x13, {{1, 3}})))), true},
    {"fill bytes before the start of image", "\xFF\xFF" + good, true},
    {"a comment with a length shorter than itself", AfterStart(good, std::string("\xFF\xFE\x00\x01", 4)), true},
    {"257 symbols", AfterStart(good, Dht(Table(0x13, {{16, 255}, {15, 2}}))), false},
    {"symbols running past the segment", AfterStart(good, Dht(Table(0x13, {{2, 3}}, 2))), false},
    {"counts running past the segment", AfterStart(good, Dht(spare.substr(0, 10))), false},
    {"an unknown table class", AfterStart(good, Dht(Table(0x23, {{2, 3}}))), false},
    {"a segment longer than the file", good.substr(0, 2) + "\xFF\xFE\x7F\xFF" + good.substr(2), false},
    {"cut inside a segment's length", good.substr(0, 2) + "\xFF\xE1\x00", false},
    {"cut inside the scan", good.substr(0, good.size() - 40), false},
    {"cut before the end of image", good.substr(0, good.size() - 2), false},
    {"the start of image alone", good.substr(0, 2), false},
    {"the file a fuzzer found first", FoundByFuzzing(), false},
    {"a shift by 32 in the decoder once used (a)", qmtest::ReadAll(found + "jpeg_shift_a.jpg"), false},
    {"a shift by 32 in the decoder once used (b)", qmtest::ReadAll(found + "jpeg_shift_b.jpg"), false},
  };
  for (const auto& c : cases)
  {
    DecodedImage out;
    EXPECT_EQ(DecodeImage(c.jpeg.data(), (int)c.jpeg.size(), out), c.decodes) << c.what;
    if (c.decodes)
    {
      EXPECT_EQ(out.rgba, expected.rgba) << c.what;
    }
    else
    {
      EXPECT_EQ(out.width, 0) << c.what;
      EXPECT_TRUE(out.rgba.empty()) << c.what;
    }
  }
}

// Sizes beyond what a picture of the editor needs are refused from the header: too wide, and
// too many pixels in all.
TEST(JpegDecoding, OversizedImagesAreRefusedFromTheirHeader)
{
  const std::string good = Jpeg();
  const size_t sof = good.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (auto [w, h] : {std::pair{16385, 8}, std::pair{8192, 8192}})
  {
    std::string big = good;
    big[sof + 5] = (char)(h >> 8), big[sof + 6] = (char)h;
    big[sof + 7] = (char)(w >> 8), big[sof + 8] = (char)w;
    DecodedImage out;
    EXPECT_FALSE(DecodeImage(big.data(), (int)big.size(), out)) << w << " x " << h;
  }
}

}  // namespace
