// Bitmap controls: frame-sized rectangles, the frame each value selects, the bitmap
// switch's stepping, the slider's track and handle, and bitmaps reloaded for a new scale.
#include <sys/stat.h>

#include <cmath>

#include "ICanvas/Controls/IBitmapControls.h"
#include "common/temp_folders.h"
#include "icanvas/canvas_fixture.h"
#include "platform/Image.h"

namespace qmtest {
namespace {

constexpr int kModeParam = 0, kCutoffParam = 2;

class BitmapControls : public CanvasTest
{
protected:
  // A back-end image of w x h points at scale 1 holding n frames.
  IBitmap Strip(const char* name, int w, int h, int n, bool horizontal = false)
  {
    images.push_back(std::make_unique<TestBitmap>((int)images.size() + 1, w, h, 1.f, 1.f));
    return IBitmap(images.back().get(), n, horizontal, name);
  }
  std::vector<std::unique_ptr<TestBitmap>> images;
};

TEST(Filmstrip, FrameForValue)
{
  const struct
  {
    int frames;
    double value;
    int frame;
  } cases[] = {
    {65, 0.0, 1}, {65, 0.5, 33}, {65, 1.0, 65}, {65, 0.0078, 1}, {65, 0.0079, 2}, {2, 0.49, 1},       {2, 0.5, 2},
    {1, 0.7, 1},  {0, 0.7, 1},   {65, -3.0, 1}, {65, 1e300, 65}, {65, NAN, 1},    {65, INFINITY, 65},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IBitmapBase::FrameForValue(c.value, c.frames), c.frame) << c.frames << " frames at " << c.value;
}

TEST_F(BitmapControls, ControlsTakeTheFrameSize)
{
  // 65 frames of 96 x 96 one above the other.
  const IBitmap knob = Strip("knob", 96, 6240, 65);
  IControl* atPoint = g->AttachControl(new IBKnobControl(10, 20, knob, kCutoffParam));
  EXPECT_EQ(atPoint->GetRECT(), IRECT(10, 20, 106, 116));
  EXPECT_EQ(atPoint->GetTargetRECT(), atPoint->GetRECT());
  // Side by side: 4 frames of 25 x 30, centred in the rectangle given.
  const IBitmap sw = Strip("switch", 100, 30, 4, true);
  IControl* centred = g->AttachControl(new IBSwitchControl(IRECT(0, 0, 100, 100), sw, kModeParam));
  EXPECT_EQ(centred->GetRECT(), IRECT(37.5f, 35, 62.5f, 65));
}

TEST_F(BitmapControls, EachValueDrawsItsFrameCentred)
{
  const IBitmap knob = Strip("knob", 96, 6240, 65);
  auto* c = static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(0, 0, knob, kCutoffParam)));
  const IBitmap strip = Strip("strip", 100, 30, 4, true);
  auto* h =
    static_cast<IBitmapControl*>(g->AttachControl(new IBitmapControl(IRECT(200, 0, 300, 100), strip, kModeParam)));
  const struct
  {
    IControl* control;
    double value;
    const char* line;
  } cases[] = {
    {c, 0.0, "bitmap knob 0,0,96,96 from 0,0"},
    {c, 0.5, "bitmap knob 0,0,96,96 from 0,3072"},  // frame 33
    {c, 1.0, "bitmap knob 0,0,96,96 from 0,6144"},  // frame 65
    {h, 1.0 / 3, "bitmap strip 237.5,35,262.5,65 from 25,0"},
    {h, 1.0, "bitmap strip 237.5,35,262.5,65 from 75,0"},
  };
  for (const auto& k : cases)
  {
    g->log.clear();
    k.control->SetValue(k.value);
    k.control->Draw(*g);
    EXPECT_EQ(g->Lines("bitmap"), std::vector<std::string>{k.line}) << k.value;
  }
}

TEST_F(BitmapControls, BitmapSwitchStepsByItsFrames)
{
  const struct
  {
    const char* name;
    int frames;
    int param;
    std::vector<double> clicks;
  } cases[] = {
    {"three frames", 3, -1, {0.5, 1.0, 0.0}},
    {"one frame", 1, -1, {1.0, 0.0}},
    // The parameter has three states, the bitmap two frames: the frames win.
    {"two frames on a three-state parameter", 2, kModeParam, {1.0, 0.0}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    g->RemoveAllControls();
    IControl* s = g->AttachControl(new IBSwitchControl(0, 0, Strip("sw", 20, 20 * c.frames, c.frames), c.param));
    for (double expected : c.clicks)
    {
      Down(5, 5);
      Up(5, 5);
      EXPECT_DOUBLE_EQ(s->GetValue(), expected);
    }
  }
}

TEST_F(BitmapControls, SliderPlacesItsHandleAlongTheTrack)
{
  const IBitmap handle = Strip("handle", 20, 10, 1);
  // Horizontal without a track bitmap: the track is the control's width, the handle's
  // height, centred vertically.
  auto* h = static_cast<IBSliderControl*>(
    g->AttachControl(new IBSliderControl(0, 0, 200, handle, IBitmap(), kCutoffParam, kHorizontal)));
  EXPECT_EQ(h->GetRECT(), IRECT(0, 0, 200, 10));
  EXPECT_EQ(h->GetTrackBounds(), IRECT(0, 0, 200, 10));
  EXPECT_EQ(h->GetHandleBounds(0.5), IRECT(90, 0, 110, 10));
  EXPECT_EQ(h->GetHandleBounds(1.0), IRECT(180, 0, 200, 10));
  EXPECT_FLOAT_EQ(h->GetHandleSize(), 20.f);

  // Vertical with a track bitmap: the track is the track bitmap centred; 1 is at the top.
  const IBitmap track = Strip("track", 6, 80, 1);
  auto* v = static_cast<IBSliderControl*>(
    g->AttachControl(new IBSliderControl(IRECT(300, 0, 320, 100), handle, track, kCutoffParam, kVertical)));
  EXPECT_EQ(v->GetTrackBounds(), IRECT(307, 10, 313, 90));
  EXPECT_EQ(v->GetHandleBounds(1.0), IRECT(307, 10, 327, 20));
  EXPECT_EQ(v->GetHandleBounds(0.0), IRECT(307, 80, 327, 90));
  v->SetValue(0.25);
  g->log.clear();
  v->Draw(*g);
  EXPECT_EQ(g->Lines("bitmap"), (std::vector<std::string>{"bitmap track 307,10,313,90 from 0,0",
                                                          "bitmap handle 307,62.5,327,72.5 from 0,0"}));
}

TEST_F(BitmapControls, ANewScreenScaleReloadsEveryBitmapButTheSlidersTrack)
{
  const std::string dir = MakeTempFolder("qm-bmp-");
  // Plain files standing for each scale: the loader decodes them with the toolkit's decoder.
  auto png = [&](const char* name, int side) {
    std::vector<uint8_t> px((size_t)side * side * 4, 128);
    platform::Image::FromPixels(px.data(), side, side, side * 4)->WritePng(dir + "/" + name);
  };
  png("k.png", 10);
  png("k@2x.png", 20);
  png("t.png", 4);
  png("t@2x.png", 8);
  const IBitmap k = g->LoadBitmap((dir + "/k.png").c_str(), 1, false, 1);
  const IBitmap t = g->LoadBitmap((dir + "/t.png").c_str(), 1, false, 1);
  ASSERT_TRUE(k.IsValid() && t.IsValid());
  auto* knob = static_cast<IBKnobControl*>(g->AttachControl(new IBKnobControl(0, 0, k, kCutoffParam)));
  auto* img = static_cast<IBitmapControl*>(g->AttachControl(new IBitmapControl(0, 0, k)));
  auto* slider = static_cast<IBSliderControl*>(g->AttachControl(new IBSliderControl(0, 0, 50, k, t, kCutoffParam)));
  g->SetScreenScale(2.f);
  EXPECT_EQ(knob->GetBitmap().GetScale(), 2.f);
  EXPECT_EQ(img->GetBitmap().GetScale(), 2.f);
  EXPECT_EQ(slider->GetBitmap().GetScale(), 2.f);
  EXPECT_EQ(knob->GetBitmap().W(), 10);  // the same size in points
  g->log.clear();
  slider->Draw(*g);
  ASSERT_EQ(g->Lines("bitmap").size(), 2u);
  EXPECT_EQ(t.GetAPIBitmap()->GetScale(), 1.f);
  RemoveFolders({dir});
}

}  // namespace
}  // namespace qmtest
