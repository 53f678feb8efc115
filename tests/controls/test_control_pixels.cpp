// Controls drawn by the Vellum back end on the headless GPU and read back by pixels: the
// frame of a numbered filmstrip each value selects, a cached layer redrawn only when it is
// invalid, and the pressable shapes and splash in their normal, hover, pressed and disabled
// looks against a golden picture.
#include "ICanvas/Controls/IBitmapControls.h"
#include "ICanvas/IVectorBase.h"
#include "canvas/canvas_fixture.h"
#include "common/golden.h"

namespace qmtest {
namespace {

// A filmstrip of n frames of 24 x 24 whose frame k shows k dark squares in a row on white.
std::string WriteNumberedStrip(const std::string& dir, int n, bool horizontal)
{
  const int fw = 24, fh = 24, w = horizontal ? fw * n : fw, h = horizontal ? fh : fh * n;
  std::vector<uint32_t> px((size_t)w * h, 0xFFFFFFFFu);
  for (int k = 1; k <= n; ++k)
  {
    const int ox = horizontal ? (k - 1) * fw : 0, oy = horizontal ? 0 : (k - 1) * fh;
    for (int i = 0; i < k; ++i)
      for (int y = 10; y < 13; ++y)
        for (int x = 1 + 4 * i; x < 4 + 4 * i; ++x) px[(size_t)((oy + y) * w + ox + x)] = 0xFF000000u;
  }
  const std::string path = dir + (horizontal ? "/strip_h.png" : "/strip_v.png");
  platform::Image::FromPixels(px.data(), w, h, w * 4)->WritePng(path);
  return path;
}

// The number of dark runs along row y from x0 over 24 pixels: the frame number shown.
int FrameShown(const platform::Image& img, int x0, int y)
{
  int runs = 0;
  bool dark = false;
  for (int x = x0; x < x0 + 24; ++x)
  {
    const bool d = G(img.PixelAt(x, y)) < 100;
    runs += d && !dark;
    dark = d;
  }
  return runs;
}

class ControlPixels : public VellumCanvasTest
{
protected:
  ControlPixels() : dir(MakeTempFolder("qm-ctl-px-")) {}
  ~ControlPixels() override
  {
    g.reset();
    RemoveFolders({dir});
  }
  std::string dir;
};

TEST_F(ControlPixels, EachValueShowsItsFrameOfANumberedFilmstrip)
{
  Make(100, 40);
  Paint(IRECT(0, 0, 100, 40), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_WHITE, r); });
  const IBitmap vertical = g->LoadBitmap(WriteNumberedStrip(dir, 5, false).c_str(), 5, false, 1);
  const IBitmap horizontal = g->LoadBitmap(WriteNumberedStrip(dir, 5, true).c_str(), 5, true, 1);
  ASSERT_TRUE(vertical.IsValid() && horizontal.IsValid());
  IControl* knob = g->AttachControl(new IBKnobControl(0, 0, vertical, -1));
  g->AttachControl(new IBSwitchControl(50, 0, horizontal, -1));
  const struct
  {
    double value;
    int frame;
  } cases[] = {{0.0, 1}, {0.25, 2}, {0.5, 3}, {0.74, 4}, {1.0, 5}, {0.1, 1}, {0.9, 5}};
  for (const auto& c : cases)
  {
    knob->SetValue(c.value);
    knob->SetDirty(false);
    auto img = Frame();
    ASSERT_TRUE(img);
    EXPECT_EQ(FrameShown(*img, 0, 11), c.frame) << c.value;
  }
  // Clicks step the switch through its frames and back to the first.
  for (int frame : {2, 3, 4, 5, 1})
  {
    g->OnMouseDown({IMouseInfo{60, 10, 0, 0, IMouseMod(true)}});
    g->OnMouseUp({IMouseInfo{60, 10, 0, 0, IMouseMod(true)}});
    auto img = Frame();
    EXPECT_EQ(FrameShown(*img, 50, 11), frame);
  }
}

// Draws a red square through a cached layer and counts how often it draws the content.
class CachedSquare : public IControl
{
public:
  explicit CachedSquare(const IRECT& r) : IControl(r) {}
  void Draw(ICanvas& g) override
  {
    if (!g.CheckLayer(mLayer))
    {
      g.StartLayer(this, mRECT);
      g.FillRect(COLOR_RED, mRECT.GetPadded(-2));
      ++contentDraws;
      mLayer = g.EndLayer();
    }
    g.DrawLayer(mLayer);
  }
  int contentDraws = 0;

private:
  ILayerPtr mLayer;
};

TEST_F(ControlPixels, LayerIsRedrawnOnlyWhenInvalid)
{
  Make(60, 40);
  Paint(IRECT(0, 0, 60, 40), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_WHITE, r); });
  auto* sq = static_cast<CachedSquare*>(g->AttachControl(new CachedSquare(IRECT(0, 0, 20, 20))));
  auto img = Frame();
  EXPECT_EQ(sq->contentDraws, 1);
  EXPECT_EQ(img->PixelAt(10, 10), 0xFFFF0000u);
  for (int i = 0; i < 3; ++i)
  {
    sq->SetDirty(false);
    img = Frame();
  }
  EXPECT_EQ(sq->contentDraws, 1) << "composited from the cache";
  EXPECT_EQ(img->PixelAt(10, 10), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(1, 1), 0xFFFFFFFFu);

  g->SetControlPosition(sq, 30, 10);
  img = Frame();
  EXPECT_EQ(sq->contentDraws, 2) << "moved: drawn afresh";
  EXPECT_EQ(img->PixelAt(40, 20), 0xFFFF0000u);
  EXPECT_EQ(img->PixelAt(10, 10), 0xFFFFFFFFu);

  g->SetScreenScale(2.f);
  img = Frame();
  EXPECT_EQ(sq->contentDraws, 3) << "a new scale: drawn afresh at it";
  EXPECT_EQ(img->PixelWidth(), 120);
  EXPECT_EQ(img->PixelAt(80, 40), 0xFFFF0000u);
}

// A square drawn once into a layer with a drop shadow, then composited on every frame.
class ShadowedSquare : public IControl
{
public:
  ShadowedSquare(const IRECT& r, const IShadow& shadow) : IControl(r), mShadow(shadow) {}
  void Draw(ICanvas& g) override
  {
    if (!g.CheckLayer(mLayer))
    {
      g.StartLayer(this, mRECT);
      g.FillRect(COLOR_BLACK, IRECT(mRECT.L + 10, mRECT.T + 10, mRECT.L + 30, mRECT.T + 30));
      mLayer = g.EndLayer();
      g.ApplyLayerDropShadow(mLayer, mShadow);
    }
    g.DrawLayer(mLayer);
  }

private:
  IShadow mShadow;
  ILayerPtr mLayer;
};

TEST_F(ControlPixels, DropShadowBlursTheLayersAlphaBehindItsContent)
{
  Make(100, 50);
  Paint(IRECT(0, 0, 100, 50), [](ICanvas& c, const IRECT& r) { c.FillRect(COLOR_WHITE, r); });
  g->AttachControl(new ShadowedSquare(IRECT(0, 0, 50, 50), IShadow(COLOR_BLUE, 3.f, 6, 6, 1.f, true)));
  g->AttachControl(new ShadowedSquare(IRECT(50, 0, 100, 50), IShadow(COLOR_BLUE, 3.f, 6, 6, 1.f, false)));
  auto img = Frame();
  ASSERT_TRUE(img);
  // With the content: black square, blue shadow below and right of it, fading outwards.
  EXPECT_EQ(img->PixelAt(20, 20), 0xFF000000u);
  EXPECT_EQ(img->PixelAt(5, 5), 0xFFFFFFFFu) << "no shadow up and left";
  const uint32_t near = img->PixelAt(33, 25), farther = img->PixelAt(37, 25), outside = img->PixelAt(45, 25);
  EXPECT_GT(B(near), R(near) + 100) << "blue shadow just right of the square";
  EXPECT_GT(R(farther), R(near)) << "lighter further out: the edge is blurred";
  EXPECT_LT(R(farther), 250);
  EXPECT_EQ(outside, 0xFFFFFFFFu);
  // Without the content only the shadow is left, where the square was and moved by 6.
  const uint32_t centre = img->PixelAt(50 + 26, 26);
  EXPECT_GT(B(centre), 200);
  EXPECT_LT(R(centre), 60) << "the square's place shows the shadow, not black";
  EXPECT_EQ(img->PixelAt(50 + 11, 11), img->PixelAt(50 + 2, 2)) << "nothing of the content is left at its corner";
  EXPECT_TRUE(MatchesGolden(*img, "controls", "drop_shadow", 3, 8));
}

// Draws one pressable shape in one state, with a splash when pressed.
class ShapeCell : public IControl, public IVectorBase
{
public:
  ShapeCell(const IRECT& r, const IVStyle& style, EVShape shape, bool pressed, bool over, bool disabled)
      : IControl(r), IVectorBase(style), mShapeKind(shape), mPressed(pressed), mOver(over)
  {
    AttachIControl(this);
    if (disabled) SetDisabled(true);
    if (pressed)
    {
      // A splash frozen part-way: a long animation that nothing advances.
      SetAnimation([](IControl*) {});
      StartAnimation(1000000);
      SetSplashPoint(r.L + r.W() * 0.4f, r.T + r.H() * 0.4f);
      SetSplashRadius(r.W() * 0.25f);
    }
  }
  void Draw(ICanvas& g) override
  {
    DrawBackground(g, mRECT);
    DrawPressableShape(g, mShapeKind, mRECT.GetPadded(-6), mPressed, mOver, IsDisabled());
  }

private:
  EVShape mShapeKind;
  bool mPressed, mOver;
};

TEST_F(ControlPixels, PressableShapesFollowTheStyleInEachState)
{
  const int cell = 56;
  Make(cell * 4, cell * 4);
  IVStyle style;
  style.roundness = 0.3f;
  style.frameThickness = 2.f;
  style.colorSpec = IVColorSpec{COLOR_WHITE,
                                IColor(255, 70, 130, 200),
                                IColor(255, 30, 70, 140),
                                COLOR_BLACK,
                                IColor(90, 255, 255, 255),
                                IColor(80, 0, 0, 0),
                                COLOR_BLACK,
                                COLOR_BLACK,
                                COLOR_BLACK};
  style.colorSpec.SetColor(kHL, IColor(120, 255, 220, 0));
  IVStyle embossed = style;
  embossed.emboss = true;
  IVStyle triangle = style;
  triangle.angle = 90.f;
  const struct
  {
    const IVStyle* style;
    EVShape shape;
  } rows[] = {
    {&style, kShapeAllRounded}, {&style, kShapeEllipse}, {&triangle, kShapeTriangle}, {&embossed, kShapeEndsRounded}};
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
    {
      // Columns: normal, hover, pressed (with its splash), disabled.
      const IRECT r((float)(col * cell), (float)(row * cell), (float)((col + 1) * cell), (float)((row + 1) * cell));
      g->AttachControl(new ShapeCell(r, *rows[row].style, rows[row].shape, col == 2, col == 1, col == 3));
    }
  auto img = Frame();
  ASSERT_TRUE(img);
  EXPECT_TRUE(MatchesGolden(*img, "controls", "pressable_shapes", 3, 8));
}

}  // namespace
}  // namespace qmtest
