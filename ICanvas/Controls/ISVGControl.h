// Controls drawn from SVG images. ISVGControl draws one image over its rectangle, directly or
// through a cached layer that is redrawn only after the control moved or resized or the scale
// changed (the graphics context's SVG background is one over the whole window). The stock
// SVG controls take their input from the behaviour bases and add which image they draw,
// where and in which colours: a momentary button, a two-state toggle, a knob turning its
// image, an n-state switch with an image per state, and a slider whose handle image slides
// over its track image. The images belong to the SVG cache.
#pragma once

#include <array>
#include <vector>

#include "ICanvas/ICanvas.h"
#include "ICanvas/IControlBases.h"

namespace ideck::icanvas {

class ISVGControl : public IControl
{
public:
  ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer = false)
      : IControl(bounds), mUseLayer(useLayer), mSVG(svg)
  {}

  void Draw(ICanvas& g) override;
  const ILayerPtr& GetLayer() const { return mLayer; }

private:
  bool mUseLayer;
  ILayerPtr mLayer;
  ISVG mSVG;
};

// Which paints of an image a button's or toggle's colour replaces; any other value is none.
enum EColorReplacement : int
{
  kColorReplaceNone = 0,
  kColorReplaceFill = 1,
  kColorReplaceStroke = 2
};

// Off, on, off with the mouse over, on with the mouse over.
using ISVGStateColors = std::array<IColor, 4>;

// The images, colours and colour replacement of a button or toggle: "on" above 0.5, the
// colour chosen by the state and the mouse-over flag.
class ISVGTwoStateImages
{
protected:
  ISVGTwoStateImages(const ISVG& offImage, const ISVG& onImage, const ISVGStateColors& colors = {},
                     int replacement = kColorReplaceNone)
      : mOffSVG(offImage), mOnSVG(onImage), mColors(colors), mColorReplacement(replacement)
  {}
  void DrawTwoState(ICanvas& g, const IControl& c) const;

  ISVG mOffSVG;
  ISVG mOnSVG;
  ISVGStateColors mColors;
  int mColorReplacement;
};

class ISVGButtonControl : public IButtonControlBase, protected ISVGTwoStateImages
{
public:
  ISVGButtonControl(const IRECT& bounds, IControlActionFunc action, const ISVG& offImage, const ISVG& onImage);
  ISVGButtonControl(const IRECT& bounds, IControlActionFunc action, const ISVG& image, const ISVGStateColors& colors,
                    int replacement);

  void Draw(ICanvas& g) override { DrawTwoState(g, *this); }
};

class ISVGToggleControl : public ISwitchControlBase, protected ISVGTwoStateImages
{
public:
  ISVGToggleControl(const IRECT& bounds, IControlActionFunc action, const ISVG& offImage, const ISVG& onImage);
  ISVGToggleControl(const IRECT& bounds, int paramIdx, const ISVG& offImage, const ISVG& onImage);
  ISVGToggleControl(const IRECT& bounds, IControlActionFunc action, const ISVG& image, const ISVGStateColors& colors,
                    int replacement);
  ISVGToggleControl(const IRECT& bounds, int paramIdx, const ISVG& image, const ISVGStateColors& colors,
                    int replacement);

  void Draw(ICanvas& g) override { DrawTwoState(g, *this); }
};

// Turns its image from the start angle at 0 to the end angle at 1, clockwise.
class ISVGKnobControl : public IKnobControlBase
{
public:
  ISVGKnobControl(const IRECT& bounds, const ISVG& image, int paramIdx = -1);

  void Draw(ICanvas& g) override;
  void SetSVG(const ISVG& image);

protected:
  ISVG mSVG;
  float mStartAngle = -135.f;
  float mEndAngle = 135.f;
};

// One image per state; the value picks the nearest.
class ISVGSwitchControl : public ISwitchControlBase
{
public:
  ISVGSwitchControl(const IRECT& bounds, const std::vector<ISVG>& images, int paramIdx = -1,
                    IControlActionFunc action = nullptr);

  void Draw(ICanvas& g) override;
  // The image drawn at the current value.
  int GetImageIndex() const;

protected:
  std::vector<ISVG> mSVGs;
};

// The track image fills the drawing rectangle across the direction of travel, and the handle
// image, scaled with it, travels exactly over it: at 0 it touches the bottom or left end, at
// 1 the top or right end.
class ISVGSliderControl : public ISliderControlBase
{
public:
  ISVGSliderControl(const IRECT& bounds, const ISVG& handleImage, const ISVG& trackImage, int paramIdx = -1,
                    EDirection direction = kVertical, double gearing = 4.);

  void Draw(ICanvas& g) override;
  void OnResize() override;
  // The handle's rectangle at a value; a negative value means the current one.
  IRECT GetHandleBounds(double value = -1.) const;
  const IRECT& GetTrackSVGBounds() const { return mTrackSVGBounds; }

protected:
  IRECT mTrackSVGBounds;
  IRECT mHandleBoundsAtMax;
  ISVG mHandleSVG;
  ISVG mTrackSVG;
};

}  // namespace ideck::icanvas
