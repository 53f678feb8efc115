// The Vellum back end's frame, scales, bitmaps and layers, checked by pixels read back from
// the headless GPU.
#include <fstream>
#include <future>

#include "ICanvas/Drawing/Vellum.h"
#include "ICanvas/Drawing/VellumGpu.h"
#include "canvas_fixture.h"

namespace qmtest {
namespace {

TEST_F(VellumCanvasTest, FramesFillExactlyAndCompositeTheMainFramebufferOntoTheDrawable)
{
  Make(40, 30);
  Paint(IRECT(0, 0, 40, 30), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_WHITE, r); });
  // The right edge at 20.5 covers half of pixel column 20, which the blend check below relies on.
  Paint(IRECT(10, 10, 20.5f, 20), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_RED, r); });
  auto img = Frame();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->PixelWidth(), 40);
  EXPECT_EQ(img->PixelHeight(), 30);
  EXPECT_EQ(img->PixelAt(15, 15), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(5, 5), 0xFFFFFFFFu);
  // Green is 255 in the white and 0 in the red, so half coverage gives about 128; the tolerance of
  // 8 leaves room for the rasteriser's rounding.
  EXPECT_NEAR(G(img->PixelAt(20, 15)), 128, 8) << "a half-covered column blends half white";
  auto shown = g->Presented();
  ASSERT_TRUE(shown) << "the frame was not presented";
  // A sparse grid, every third column and seventh row, is enough to compare the presented image
  // with the main framebuffer.
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 3) EXPECT_EQ(shown->PixelAt(x, y), img->PixelAt(x, y)) << x << "," << y;
}

TEST_F(VellumCanvasTest, OnlyDirtyControlsRedrawAndTheRestOfTheFrameSurvives)
{
  Make(40, 20);
  IColor left = COLOR_RED, right = COLOR_BLUE;
  // The colours are captured by reference, so changing a variable later shows up as soon as the
  // control is drawn again, and not before.
  Paint(IRECT(0, 0, 20, 20), [&](ICanvas& c, const IRECT& r) { c.FillRect(left, r); });
  IControl* b = Paint(IRECT(20, 0, 40, 20), [&](ICanvas& c, const IRECT& r) { c.FillRect(right, r); });
  Frame();
  left = COLOR_GREEN;  // not marked dirty: must not be seen
  right = COLOR_BLACK;
  // The false argument does not mean clean: the control is still marked for redrawing, as the
  // black pixel below shows.
  b->SetDirty(false);
  auto img = Frame();
  EXPECT_EQ(img->PixelAt(5, 10), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(35, 10), 0xFF000000u);
  EXPECT_FALSE(g->Render()) << "a tick with nothing dirty draws";
}

// The main framebuffer has the window's pixel size at every draw and screen scale.
TEST_F(VellumCanvasTest, MainFramebufferHasTheScaledPixelSize)
{
  struct Case
  {
    float drawScale, screenScale;
    int w, h;
  };
  // The pixel size is the window size times both scales, with fractions cut off: 50 x 0.25 = 12.5
  // gives 12, and 100 x 1.5 x 2 gives 300.
  for (const Case& c : {Case{1.f, 1.f, 100, 50}, Case{2.f, 1.f, 200, 100}, Case{1.f, 2.f, 200, 100},
                        Case{0.25f, 1.f, 25, 12}, Case{1.5f, 2.f, 300, 150}})
  {
    Make(100, 50, c.drawScale, c.screenScale);
    Paint(IRECT(0, 0, 100, 50), [](ICanvas& cv, const IRECT& r) { cv.FillRect(COLOR_WHITE, r); });
    Paint(IRECT(50, 0, 100, 50), [](ICanvas& cv, const IRECT& r) { cv.FillRect(COLOR_BLACK, r); });
    auto img = Frame();
    ASSERT_EQ(img->PixelWidth(), c.w) << c.drawScale << " " << c.screenScale;
    ASSERT_EQ(img->PixelHeight(), c.h);
    // A quarter and three quarters of the width fall in the middle of the white and black halves
    // at each scale, away from the edge between them.
    EXPECT_EQ(img->PixelAt(c.w / 4, c.h / 2), 0xFFFFFFFFu);
    EXPECT_EQ(img->PixelAt(c.w * 3 / 4, c.h / 2), 0xFF000000u);
  }
}

TEST_F(VellumCanvasTest, BitmapExtensionsAreTestedLowerCasedAnywhereInTheName)
{
  Make(10, 10);
  struct Case
  {
    const char* ext;
    bool ok;
  };
  // The test is a substring search, so "xpngx" passes because it contains "png", while "jpe"
  // contains no supported name in full.
  for (const Case& c : {Case{"png", true}, Case{"PNG", true}, Case{"JpEg", true}, Case{"jpg", true},
                        Case{"xpngx", true}, Case{"jpe", false}, Case{"gif", false}, Case{"", false}})
    EXPECT_EQ(g->BitmapExtSupported(c.ext), c.ok) << c.ext;
}

class VellumBitmaps : public VellumCanvasTest
{
protected:
  void SetUp() override { dir = MakeTempFolder("vellum-bitmaps"); }
  void TearDown() override
  {
    // The canvas is released before the folder that its bitmaps were loaded from is removed.
    g.reset();
    RemoveFolders({dir});
  }
  // A w x h picture of one colour, as a PNG file.
  std::string WritePng(const std::string& name, int w, int h, uint32_t argb)
  {
    // Pixels are packed 32-bit ARGB without row padding, hence the stride of w * 4 bytes below.
    std::vector<uint32_t> px((size_t)w * h, argb);
    const std::string path = dir + "/" + name;
    EXPECT_TRUE(platform::Image::FromPixels(px.data(), w, h, w * 4)->WritePng(path));
    return path;
  }
  std::string dir;
};

TEST_F(VellumBitmaps, ScaleVariantsAreFoundAndCachedByTheScaleTheirFileHas)
{
  const std::string one = WritePng("knob.png", 4, 4, 0xFFFF0000u);
  WritePng("knob@2x.png", 8, 8, 0xFF0000FFu);
  Make(10, 10, 1.f, 1.5f);  // screen scale 1.5: target scale 2
  // The caller passes the plain name; the loader itself finds the "@2x" file beside it.
  IBitmap b = g->LoadBitmap(one.c_str());
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetScale(), 2.f);
  EXPECT_EQ(b.GetAPIBitmap()->GetWidth(), 8);
  // Width is in points, not pixels: 8 pixels at scale 2 make 4.
  EXPECT_EQ(b.W(), 4);
  EXPECT_EQ(g->BitmapCacheSize(), 1);
  IBitmap again = g->LoadBitmap(one.c_str());
  // The same API bitmap for both loads shows that the second came from the cache.
  EXPECT_EQ(again.GetAPIBitmap(), b.GetAPIBitmap());
  EXPECT_EQ(g->BitmapCacheSize(), 1);
}

TEST_F(VellumBitmaps, AnImageFoundOnlyAtAnotherScaleIsLoadedOnce)
{
  const std::string one = WritePng("only1x.png", 4, 4, 0xFFFF0000u);
  Make(10, 10);
  // The last argument asks for scale 2, but just a 1x file exists. The second call must find the
  // entry although it is stored under scale 1; a lookup by the requested scale alone would load
  // the file again.
  IBitmap first = g->LoadBitmap(one.c_str(), 1, false, 2);
  IBitmap second = g->LoadBitmap(one.c_str(), 1, false, 2);
  ASSERT_TRUE(first.IsValid());
  EXPECT_EQ(first.GetScale(), 1.f) << "no scaling to the target scale";
  EXPECT_EQ(second.GetAPIBitmap(), first.GetAPIBitmap());
  EXPECT_EQ(g->BitmapCacheSize(), 1);
}

TEST_F(VellumBitmaps, MissingUnsupportedAndUndecodableFiles)
{
  const std::string gif = dir + "/picture.gif";
  // The temporary stream is closed at the end of the statement, so the contents are on disk before
  // the load.
  std::ofstream(gif) << "GIF89a";
  const std::string broken = dir + "/broken.png";
  std::ofstream(broken) << "not a png at all";
  Make(10, 10);
  EXPECT_FALSE(g->LoadBitmap((dir + "/absent.png").c_str()).IsValid());
  EXPECT_FALSE(g->LoadBitmap(gif.c_str()).IsValid());
  EXPECT_EQ(g->BitmapCacheSize(), 0) << "nothing is cached for files not found or not supported";
  // A file that is found but can't be decoded differs from a missing one: the result is valid and
  // cached, but has image 0 and no width. Callers can't rely on IsValid alone to know there are
  // pixels.
  IBitmap b = g->LoadBitmap(broken.c_str());
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetAPIBitmap()->GetBitmap(), 0);
  EXPECT_EQ(b.W(), 0);
  EXPECT_EQ(g->BitmapCacheSize(), 1);
  // Drawing it draws nothing.
  Paint(IRECT(0, 0, 10, 10), [&](ICanvas& c, const IRECT& r) { c.DrawBitmap(b, r, 0, 0, nullptr); });
  EXPECT_EQ(A(Frame()->PixelAt(5, 5)), 0);
}

// A bitmap keeps its pixel density: a 2x bitmap fills a rectangle with its own pixels.
TEST_F(VellumBitmaps, DrawBitmapShowsThePixelsOfItsScale)
{
  // 8 x 8 pixels at 2x: left half red, right half blue.
  std::vector<uint32_t> px(64);
  for (int i = 0; i < 64; ++i) px[(size_t)i] = (i % 8) < 4 ? 0xFFFF0000u : 0xFF0000FFu;
  const std::string path = dir + "/half@2x.png";
  ASSERT_TRUE(platform::Image::FromPixels(px.data(), 8, 8, 32)->WritePng(path));
  Make(20, 10, 1.f, 2.f);
  // No "half.png" exists; the 2x file is found from the plain name.
  IBitmap b = g->LoadBitmap((dir + "/half.png").c_str(), 1, false, 2);
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.W(), 4);
  // At screen scale 2 the points 2 to 6 become pixels 4 to 12: columns 4 to 7 are red and 8 to 11
  // blue, so 3 and 12 lie just outside.
  Paint(IRECT(0, 0, 20, 10), [&](ICanvas& c, const IRECT&) { c.DrawBitmap(b, IRECT(2, 2, 6, 6), 0, 0, nullptr); });
  auto img = Frame();  // 40 x 20 pixels
  EXPECT_EQ(img->PixelAt(5, 6), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(10, 6), 0xFF0000FFu);
  EXPECT_EQ(A(img->PixelAt(3, 6)), 0) << "outside the destination";
  EXPECT_EQ(A(img->PixelAt(12, 6)), 0);
}

TEST_F(VellumCanvasTest, LayerFramebuffersAreDeletedAtOnceBetweenFramesAndAfterTheFrameInside)
{
  Make(20, 20);
  auto* vg = (VLMcontext*)g->GetDrawContext();
  // A deleted image leaves the width at the 0 it was set to, which is how the test tells that it
  // is gone.
  const auto exists = [&](int image) {
    int w = 0, h = 0;
    vlmImageSize(vg, image, &w, &h);
    return w > 0;
  };
  std::unique_ptr<APIBitmap> outside(g->CreateAPIBitmap(8, 8, 1.f, 1.));
  // The number is copied out first, because the bitmap object that holds it is destroyed by the
  // reset.
  const int outsideImage = outside->GetBitmap();
  ASSERT_TRUE(exists(outsideImage));
  outside.reset();
  EXPECT_FALSE(exists(outsideImage));

  int insideImage = 0;
  bool aliveInFrame = false;
  Paint(IRECT(0, 0, 20, 20), [&](ICanvas& c, const IRECT& r) {
    c.FillRect(COLOR_RED, IRECT(0, 0, 10, 20));
    std::unique_ptr<APIBitmap> layer(c.CreateAPIBitmap(8, 8, 1.f, 1.));
    insideImage = layer->GetBitmap();
    // The owner lets go in the middle of the frame, but the image has to outlive it until the
    // frame ends. The fills before and after show that the deletion disturbs neither.
    layer.reset();
    aliveInFrame = exists(insideImage);
    c.FillRect(COLOR_BLUE, IRECT(10, 0, 20, 20));  // drawing goes on in the main framebuffer
    (void)r;
  });
  auto img = Frame();
  EXPECT_TRUE(aliveInFrame) << "deleted while the frame could still draw into it";
  EXPECT_FALSE(exists(insideImage)) << "not deleted when the frame ended";
  EXPECT_EQ(img->PixelAt(5, 10), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(15, 10), 0xFF0000FFu);
}

TEST_F(VellumCanvasTest, LayersTakeTheDrawingUntilPoppedAndTheirPixelsReadBack)
{
  Make(20, 20, 2.f);
  // 20 pixels at scale 2 cover 10 points, the size of the layer's rectangle from 5 to 15. The
  // layer takes ownership of the bitmap on the next line, so the raw pointer must not be deleted.
  auto* layerBitmap = g->CreateAPIBitmap(20, 20, 1.f, 2.);
  ILayer layer(std::unique_ptr<APIBitmap>(layerBitmap), IRECT(5, 5, 15, 15), nullptr, IRECT(5, 5, 15, 15));
  std::vector<unsigned char> data;
  Paint(IRECT(0, 0, 20, 20), [&](ICanvas& c, const IRECT&) {
    c.FillRect(COLOR_WHITE, c.GetBounds());
    c.PushLayer(&layer);
    c.FillRect(COLOR_GREEN, IRECT(5, 5, 10, 15));  // the layer's left half, in window points
    c.PopLayer();
    c.FillRect(COLOR_BLACK, IRECT(0, 0, 2, 2));
  });
  auto img = Frame();
  // Pixel (15, 20) is the point (7.5, 10), inside the area filled green, so it stays white only if
  // the fill went to the layer.
  EXPECT_EQ(img->PixelAt(15, 20), 0xFFFFFFFFu) << "the layer's drawing reached the window";
  EXPECT_EQ(img->PixelAt(1, 1), 0xFF000000u) << "drawing after the pop did not reach the window";
  g->GetLayerBitmapData(&layer, data);
  ASSERT_EQ(data.size(), 20u * 20u * 4u);
  // Four bytes per pixel in rows of 20 without padding; offset 1 is green and 3 is alpha. The
  // green fill is 5 points wide, so it covers columns 0 to 9: column 4 is inside, 15 outside.
  const auto at = [&](int x, int y) { return &data[(size_t)(y * 20 + x) * 4]; };
  EXPECT_EQ(at(4, 10)[1], 255) << "left half green";
  EXPECT_EQ(at(4, 10)[3], 255);
  EXPECT_EQ(at(15, 10)[3], 0) << "right half untouched";
}

// A flush with no frame begun (a layer read back between frames) draws nothing, even while the
// last frame is still on the GPU: committing that frame again drew its calls twice and let its
// first completion take the second one's command buffer away.
TEST_F(VellumCanvasTest, AFlushWithoutABegunFrameLeavesTheFrameStillOnTheGpuAlone)
{
  Make(4, 4);
  auto* vg = (VLMcontext*)g->GetDrawContext();
  // Holds the device's completions back until released, so that the frame stays in flight.
  auto device = mvlmDevice(vg);
  ASSERT_TRUE(device);
  auto gate = device->NewCommandQueue()->NewCommandBuffer();
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  // The handler blocks until the promise is set. It holds its own copy of the shared future.
  gate->AddCompletedHandler([opened](platform::gpu::CommandBuffer&) { opened.wait(); });
  gate->Commit();

  MVLMframebuffer* fb = mvlmCreateFramebuffer(vg, 4, 4, 0);
  ASSERT_TRUE(fb);
  mvlmBindFramebuffer(fb);
  mvlmClearWithColor(vg, vlmRGBAf(0, 0, 0, 0));
  vlmBeginFrame(vg, 4, 4, 1.f);
  vlmBeginPath(vg);
  vlmRect(vg, 0, 0, 4, 4);
  vlmFillColor(vg, vlmRGBAf(1, 0, 0, 0.5f));
  vlmFill(vg);
  vlmEndFrame(vg);
  // The first call ends the frame begun above; this one has no frame of its own and must leave the
  // earlier one alone.
  vlmEndFrame(vg);
  // The gate has to open before the read-back, which needs the finished frame.
  open.set_value();

  unsigned char px[4 * 4 * 4] = {};
  mvlmReadPixels(vg, fb->image, 0, 0, 4, 4, px);
  // Over a clear background one fill at half opacity gives an alpha of about 128; a second would
  // raise it to about 191.
  EXPECT_NEAR(px[3], 128, 2) << "the half-transparent fill was drawn more than once";
  // The framebuffer is unbound before it is deleted, so the context is not left pointing at it.
  mvlmBindFramebuffer(nullptr);
  mvlmDeleteFramebuffer(fb);
}

TEST_F(VellumCanvasTest, ClosingTheViewReleasesContextFramebufferAndBitmaps)
{
  Make(10, 10);
  std::vector<uint32_t> px(4, 0xFFFFFFFFu);
  const std::string dir = MakeTempFolder("vellum-close");
  const std::string path = dir + "/a.png";
  platform::Image::FromPixels(px.data(), 2, 2, 8)->WritePng(path);
  EXPECT_TRUE(g->LoadBitmap(path.c_str()).IsValid());
  Paint(IRECT(0, 0, 10, 10), [](ICanvas&, const IRECT&) {});
  EXPECT_EQ(g->BitmapCacheSize(), 1);
  // The canvas object outlives its window, so the getters below must still answer: null pointers,
  // zero counts, and black from GetPoint with no context to read from.
  g->CloseWindow();
  EXPECT_EQ(g->GetDrawContext(), nullptr);
  EXPECT_EQ(g->GetMainFrameBuffer(), nullptr);
  EXPECT_EQ(g->BitmapCacheSize(), 0);
  EXPECT_EQ(g->NControls(), 0);
  EXPECT_EQ(g->GetPoint(3, 4), COLOR_BLACK);
  RemoveFolders({dir});
}

}  // namespace
}  // namespace qmtest
