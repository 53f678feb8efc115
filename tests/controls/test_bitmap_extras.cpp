// The bitmap extras on the recording canvas: the rotating knob's angle about its centre, the
// bitmap-font text's cells and alignment, and the meter's messages (levels, responses, short
// and bad messages, which slots and redraws they touch), plus the sample pictures reloaded
// for a new screen scale.
#include <cmath>
#include <cstdio>
#include <limits>

#include "ICanvas/Controls/IBitmapControls.h"
#include "IDeck/IDeckPaths.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {
namespace {

// Parameter index, seen in the log as the 2 of "value 2 ...".
constexpr int kExtrasCutoff = 2;
// The meter is attached under this tag and messages are addressed to it, so both sides must use
// the same number.
constexpr int kExtrasMeterTag = 7;

class BitmapExtras : public CanvasTest
{
protected:
  // A back-end image of w x h points at scale 1 holding n frames.
  IBitmap Strip(const char* name, int w, int h, int n, bool horizontal = false)
  {
    // IBitmap gets the bare pointer, so this list has to keep the image while a control may still
    // draw it. Holding each one by unique_ptr keeps its address fixed when the vector grows.
    images.push_back(std::make_unique<TestBitmap>((int)images.size() + 1, w, h, 1.f, 1.f));
    return IBitmap(images.back().get(), n, horizontal, name);
  }
  // Calls Draw directly instead of running a frame, so the log holds the lines of this one
  // control.
  void DrawOnly(IControl* c)
  {
    g->log.clear();
    c->Draw(*g);
  }
  // The transform in force when the bitmap was drawn: the last matrix line before it.
  IMatrix MatrixAtBitmap() const
  {
    IMatrix m;
    for (const std::string& line : g->log)
    {
      // Stops at the first bitmap line; a matrix set afterwards, such as the restored one, must
      // not replace the one the bitmap was drawn with.
      if (line.rfind("bitmap", 0) == 0) break;
      double v[6];
      // Lines that do not yield all six numbers are passed over. If none does, the result is the
      // default matrix.
      if (sscanf(line.c_str(), "matrix %lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6)
        m = IMatrix(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    return m;
  }
  std::vector<std::unique_ptr<TestBitmap>> images;
};

TEST_F(BitmapExtras, RotaterTurnsTheWholeBitmapAboutItsCentre)
{
  // A single-frame cap and a three-frame strip: both are drawn whole, at their size.
  auto* cap = static_cast<IBKnobRotaterControl*>(
    g->AttachControl(new IBKnobRotaterControl(10, 20, Strip("cap", 40, 40, 1), kExtrasCutoff)));
  EXPECT_EQ(cap->GetRECT(), IRECT(10, 20, 50, 60));
  const struct
  {
    double value;
    double degrees;  // clockwise from upright
  } cases[] = {{0., -130.}, {0.25, -65.}, {0.5, 0.}, {0.75, 65.}, {1., 130.}};
  // The sweep is 260 degrees with 0.5 upright, so the angle is (value - 0.5) x 260: 0.75 gives 65.
  for (const auto& c : cases)
  {
    cap->SetValue(c.value);
    DrawOnly(cap);
    // The rectangle is given about the origin, half the size to each side, and is the same for
    // every value; position and angle come from the matrix alone.
    EXPECT_EQ(g->Lines("bitmap"), std::vector<std::string>{"bitmap cap -20,-20,20,20 from 0,0"}) << c.value;
    // The top middle of the bitmap lands turned about the centre (30, 40).
    float x = 0.f, y = -20.f;
    // At 0.75 the point (0, -20) should land at x = 30 + 20 sin 65 = 48.13 and y = 40 - 20 cos 65
    // = 31.55. The cosine is subtracted because y grows downwards.
    MatrixAtBitmap().Transform(x, y);
    const double a = c.degrees * M_PI / 180.;
    EXPECT_NEAR(x, 30. + 20. * std::sin(a), 1e-3) << c.value;
    EXPECT_NEAR(y, 40. - 20. * std::cos(a), 1e-3) << c.value;
    EXPECT_EQ(g->TransformStackDepth(), 0) << "the transform is restored";
  }
  auto* strip = static_cast<IBKnobRotaterControl*>(
    g->AttachControl(new IBKnobRotaterControl(IRECT(100, 0, 200, 100), Strip("strip", 40, 120, 3), kExtrasCutoff)));
  DrawOnly(strip);
  // The height runs from -60 to 60, all 120 points of the strip. Choosing a frame would have given
  // a height of 40.
  EXPECT_EQ(g->Lines("bitmap"), std::vector<std::string>{"bitmap strip -20,-60,20,60 from 0,0"});
}

TEST_F(BitmapExtras, RotaterTakesDragsAndWheelFromTheKnobBase)
{
  auto* knob = g->AttachControl(new IBKnobRotaterControl(0, 0, Strip("cap", 40, 40, 1), kExtrasCutoff));
  knob->SetValueFromDelegate(0.5);
  Down(20, 20);
  Drag(20, 10, 0, -10);  // 10 points up over a 40-point drag area at gearing 4
  Up(20, 10);
  // 10 points / (40 x 4) = 0.0625, so the drag ends at 0.5625, the start of the wheel step below.
  EXPECT_NEAR(knob->GetValue(), 0.5 + 10. / 40. / 4., 1e-9);
  g->OnMouseWheel(20, 20, IMouseMod(), 1.f);
  EXPECT_NEAR(knob->GetValue(), 0.5625 + 0.01, 1e-9);
  // Only the last line is compared, as the drag has already logged its own gesture and values.
  EXPECT_EQ(plug.log.back(), "value 2 " + Fmt(0.5725f));
}

TEST_F(BitmapExtras, BitmapTextPlacesOneCellPerCharacter)
{
  // 96 cells of 10 x 16 side by side: the cell of character c is frame c - 31.
  const IBitmap font = Strip("font", 960, 16, 96, true);
  const struct
  {
    const char* name;
    const char* str;
    ETextAlign align;
    int gap;
    bool multiLine;
    bool centre;
    std::vector<std::string> lines;
  } cases[] = {
    {"empty draws nothing", "", kAlignNear, 0, false, true, {}},
    {"far, no gap: ends at the right edge",
     "AB",
     kAlignFar,
     0,
     false,
     true,
     {"bitmap font 80,7,90,23 from 330,0", "bitmap font 90,7,100,23 from 340,0"}},
    {"near with a gap",
     "A1",
     kAlignNear,
     2,
     false,
     true,
     {"bitmap font 0,7,10,23 from 330,0", "bitmap font 12,7,22,23 from 170,0"}},
    {"centred, from the top", "Z", kAlignCenter, 0, false, false, {"bitmap font 45,0,55,16 from 580,0"}},
    {"a space and a character past the cells take the first cell",
     " \x80",
     kAlignNear,
     0,
     false,
     false,
     {"bitmap font 0,0,10,16 from 0,0", "bitmap font 10,0,20,16 from 0,0"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    g->RemoveAllControls();
    IText text = DEFAULT_TEXT;
    text.mAlign = c.align;
    auto* t = g->AttachControl(
      new IBTextControl(IRECT(0, 0, 100, 30), font, text, c.str, 10, 16, c.gap, c.multiLine, c.centre));
    DrawOnly(t);
    // Compares the whole log, not just its bitmap lines, so any other drawing call would fail the
    // case.
    EXPECT_EQ(g->log, c.lines) << "no background is filled";
  }
}

TEST_F(BitmapExtras, BitmapTextWrapsOverLinesWhenMultiLine)
{
  const IBitmap font = Strip("font", 960, 16, 96, true);
  IText near = DEFAULT_TEXT;
  near.mAlign = kAlignNear;
  auto* t = static_cast<IBTextControl*>(
    g->AttachControl(new IBTextControl(IRECT(0, 0, 30, 40), font, near, "", 10, 16, 0, true, false)));
  // The control was made with an empty string, so the cells drawn must come from the text set
  // here.
  t->SetStr("ABCD");
  DrawOnly(t);
  // The 30-point width holds three cells; the fourth starts again at the left, one cell height
  // (16) lower.
  EXPECT_EQ(g->Lines("bitmap"),
            (std::vector<std::string>{"bitmap font 0,0,10,16 from 330,0", "bitmap font 10,0,20,16 from 340,0",
                                      "bitmap font 20,0,30,16 from 350,0", "bitmap font 0,16,10,32 from 360,0"}));
  EXPECT_TRUE(t->GetIgnoreMouse()) << "a text control takes no mouse input";
}

class MeterMessages : public BitmapExtras
{
protected:
  IBMeterControl* Meter(int response)
  {
    // Messages go by tag, so the meter of the case before is removed and only one control carries
    // it.
    g->RemoveAllControls();
    return static_cast<IBMeterControl*>(
      g->AttachControl(new IBMeterControl(0, 0, Strip("meter", 14, 780, 13), 0.f, -60.f, response), kExtrasMeterTag));
  }
  // Sends a message through the editor delegate; true when the meter was drawn after it.
  bool Send(int msgTag, const void* data, int size)
  {
    IRECTList rects;
    // Draws whatever is still pending, such as a newly attached meter. Without this frame, the
    // answer of the second one could be true for reasons other than the message.
    Frame(rects);
    plug.SendControlMsgFromDelegate(kExtrasMeterTag, msgTag, size, data);
    return Frame(rects);
  }
  bool SendLevel(float x, int nChans = 1, int first = 0, int msgTag = 0)
  {
    // The whole struct is sent whatever the channel count and first channel claim, so a case can
    // make them disagree with the size. The 123 in pair[0] would show as a full meter if it were
    // taken for the level.
    IBMeterControl::Message m;
    m.nChans = nChans;
    m.firstChan = first;
    m.pair[0] = 123.f;  // not shown
    m.pair[1] = x;
    return Send(msgTag, &m, (int)sizeof(m));
  }
};

TEST_F(MeterMessages, LevelsMapByTheResponse)
{
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct
  {
    int response;
    float x;
    double value;
  } cases[] = {
    {IBMeterControl::kLogarithmic, 0.1f, 40. / 60.},
    {IBMeterControl::kLogarithmic, -0.1f, 40. / 60.},
    {IBMeterControl::kLogarithmic, 0.001f, 0.},
    {IBMeterControl::kLogarithmic, 0.f, 0.},
    {IBMeterControl::kLogarithmic, 1.f, 1.},
    {IBMeterControl::kLogarithmic, 4.f, 1.},
    {IBMeterControl::kLogarithmic, inf, 1.},
    {IBMeterControl::kLogarithmic, nan, 0.},
    {IBMeterControl::kLinear, 1.5f, 1.},
    {IBMeterControl::kLinear, -0.2f, 0.},
    {IBMeterControl::kLinear, 0.4f, (double)0.4f},
    {IBMeterControl::kLinear, nan, 0.},
    {7, 0.4f, (double)0.4f},  // any response but 1 is linear
  };
  for (const auto& c : cases)
  {
    IBMeterControl* m = Meter(c.response);
    // No case expects 0.3, so a message that failed to set the value cannot pass.
    m->SetValue(0.3);
    EXPECT_TRUE(SendLevel(c.x)) << "redrawn";
    EXPECT_NEAR(m->GetValue(), c.value, 1e-4) << "response " << c.response << " level " << c.x;
  }
  // Checked after the loop, so it covers the messages of every case.
  EXPECT_TRUE(plug.log.empty()) << "a meter sends nothing to the plug-in";
}

TEST_F(MeterMessages, MessagesThatSetNothing)
{
  IBMeterControl* m = Meter(IBMeterControl::kLinear);
  const float kept = 0.3f;
  // A message with the right tag redraws the meter even when it sets no slot; one with another tag
  // does neither. In the last case, adding the first channel to the count would overflow an int.
  const struct
  {
    const char* name;
    int msgTag;
    int nChans;
    int first;
    bool redraws;
  } cases[] = {
    {"another message tag", 1, 1, 0, false},
    {"no channels", 0, 0, 0, true},
    {"a first channel past the control's slots", 0, 1, 1, true},
    {"a negative first channel", 0, 1, -5, true},
    {"channels beyond any slot or message", 0, std::numeric_limits<int>::max(), 3, true},
  };
  for (const auto& c : cases)
  {
    m->SetValue(kept);
    EXPECT_EQ(SendLevel(0.9f, c.nChans, c.first, c.msgTag), c.redraws) << c.name;
    EXPECT_DOUBLE_EQ(m->GetValue(), kept) << c.name;
  }
  // Reaching slot 0 from a negative first channel: only the existing slot is read.
  IBMeterControl::Message wide;
  // Covers channels -1, 0 and 1, of which the meter has only 0. Its level is still taken from
  // pair[1], as when the first channel is 0, so a level is found by its slot and not by its
  // distance from the first channel.
  wide.nChans = 3;
  wide.firstChan = -1;
  wide.pair[1] = 0.8f;
  EXPECT_TRUE(Send(0, &wide, (int)sizeof(wide)));
  EXPECT_DOUBLE_EQ(m->GetValue(), (double)0.8f);

  // Any redraw caused by disabling is used up by the first frame in Send, so a false answer is
  // about the message alone.
  m->SetDisabled(true);
  m->SetValue(kept);
  EXPECT_FALSE(SendLevel(0.9f)) << "a disabled meter ignores its messages";
  EXPECT_DOUBLE_EQ(m->GetValue(), kept);
}

TEST_F(MeterMessages, AShortMessageShowsSilence)
{
  for (int response : {IBMeterControl::kLinear, IBMeterControl::kLogarithmic})
  {
    IBMeterControl* m = Meter(response);
    m->SetValue(0.7);
    // Too few bytes for a whole message, with a start that is not zero: the meter must fall to 0
    // and not use the part that did arrive.
    const char bytes[19] = {1, 2, 3};
    EXPECT_TRUE(Send(0, bytes, (int)sizeof(bytes)));
    EXPECT_EQ(m->GetValue(), 0.) << response;
    // Raised again, so that the empty message has to bring the value down by itself.
    m->SetValue(0.7);
    EXPECT_TRUE(Send(0, nullptr, 0));
    EXPECT_EQ(m->GetValue(), 0.) << response;
  }
}

TEST_F(MeterMessages, TheValueChoosesTheFrameCentred)
{
  IBMeterControl* m = Meter(IBMeterControl::kLinear);
  // Meter() makes a control just as large as a frame. Its successor gets a 40 x 100 rectangle,
  // which leaves room to see the centring, and takes over the tag.
  g->RemoveAllControls();
  m = static_cast<IBMeterControl*>(
    g->AttachControl(new IBMeterControl(IRECT(0, 0, 40, 100), Strip("meter", 14, 780, 13)), kExtrasMeterTag));
  SendLevel(0.5f);
  DrawOnly(m);
  // 0.5 x 12 = 6 picks the seventh of 13 frames, 6 x 60 = 360 down the strip. The 14 x 60 frame is
  // centred at (40 - 14) / 2 = 13 and (100 - 60) / 2 = 20.
  EXPECT_EQ(g->Lines("bitmap"), std::vector<std::string>{"bitmap meter 13,20,27,80 from 0,360"});  // frame 7
}

TEST_F(BitmapExtras, SamplePicturesReloadForANewScreenScale)
{
  KIT_String dir;
  ideck::PluginPath(dir, ideck::kAppBundleID);
  // File names are appended directly, so the path has to end with a separator.
  const std::string folder = dir.Get();
  const IBitmap font = g->LoadBitmap((folder + "stock_font.png").c_str(), 96, true, 1);
  const IBitmap meter = g->LoadBitmap((folder + "stock_meter.png").c_str(), 13, false, 1);
  const IBitmap cap = g->LoadBitmap((folder + "stock_rotater.png").c_str(), 1, false, 1);
  // Stops here when a picture is missing, before the frame sizes and the controls depend on it.
  ASSERT_TRUE(font.IsValid() && meter.IsValid() && cap.IsValid()) << "the sample pictures are in " << folder;
  EXPECT_EQ(font.FW(), 10);
  EXPECT_EQ(font.FH(), 16);
  EXPECT_EQ(meter.FH(), 60);
  auto* text = static_cast<IBTextControl*>(
    g->AttachControl(new IBTextControl(IRECT(0, 0, 100, 20), font, DEFAULT_TEXT, "", 10, 16)));
  auto* m = static_cast<IBMeterControl*>(g->AttachControl(new IBMeterControl(0, 0, meter)));
  auto* k = static_cast<IBKnobRotaterControl*>(g->AttachControl(new IBKnobRotaterControl(0, 0, cap, kExtrasCutoff)));
  // The controls must replace their bitmaps themselves; the checks below read each control's
  // bitmap, not the local ones loaded at scale 1.
  g->SetScreenScale(2.f);
  for (const IBitmapBase* b :
       {static_cast<IBitmapBase*>(text), static_cast<IBitmapBase*>(m), static_cast<IBitmapBase*>(k)})
  {
    EXPECT_EQ(b->GetBitmap().GetScale(), 2.f) << b->GetBitmap().GetResourceName();
    // The back-end width is in pixels and W() in points: the font is 96 x 10 = 960 points and so
    // 1920 pixels. A bitmap that merely reported scale 2 would still be 960 wide.
    EXPECT_EQ(b->GetBitmap().GetAPIBitmap()->GetWidth(), 2 * b->GetBitmap().W()) << "from the @2x picture";
  }
}

}  // namespace
}  // namespace qmtest
