// The vector controls' style and second base class: IVColorSpec (nine colour roles),
// IVStyle (flags, sizes, colours, label and value text styles) and IVectorBase, which lays
// a control out in widget, label and value rectangles, draws its background, label and
// value, and draws pressable shapes (rectangle, ellipse, triangle) with shadow, emboss,
// hover, pressed and disabled looks, and the click splash. The frame-rate display and the
// stock vector controls derive from it beside IControl. Main thread only.
#pragma once

#include <initializer_list>
#include <string>

#include "ICanvas/IControl.h"

namespace ideck::icanvas {

enum EVColor : int
{
  kBG = 0,
  kFG,
  kPR,
  kFR,
  kHL,
  kSH,
  kX1,
  kX2,
  kX3,
  kNumVColors
};

enum EVLabelPosition : int
{
  kLabelTop = 0,
  kLabelRight,
  kLabelBottom,
  kLabelLeft
};

enum EVShape : int
{
  kShapeRectangle = 0,
  kShapeEllipse,
  kShapeTriangle,
  kShapeEndsRounded,
  kShapeAllRounded
};

// The default colour of a role.
IColor GetDefaultIVColor(EVColor role);

struct IVColorSpec
{
  IColor mColors[kNumVColors];

  // The listed colours fill the roles from the first; the roles after them take their
  // defaults. Colours past the ninth are ignored.
  IVColorSpec(std::initializer_list<IColor> colors = {});
  const IColor& GetColor(EVColor role) const { return mColors[role]; }
  void SetColor(EVColor role, const IColor& c) { mColors[role] = c; }
};

struct IVStyle
{
  bool hideCursor = true;
  bool showLabel = true;
  bool showValue = true;
  bool drawFrame = true;
  bool drawShadows = true;
  bool emboss = false;
  float roundness = 0.f;
  float frameThickness = 1.f;
  float shadowOffset = 3.f;
  float widgetFraction = 1.f;
  float angle = 0.f;
  IVColorSpec colorSpec;
  IText labelText = DEFAULT_LABEL_TEXT;
  IText valueText = DEFAULT_VALUE_TEXT;
  EVLabelPosition labelPosition = kLabelTop;

  const IColor& GetColor(EVColor role) const { return colorSpec.GetColor(role); }
};

extern const IVColorSpec DEFAULT_COLOR_SPEC;
extern const IVStyle DEFAULT_STYLE;

class IVectorBase
{
public:
  IVectorBase(const IVStyle& style, bool labelInWidget = false, bool valueInWidget = false);
  virtual ~IVectorBase() = default;

  void AttachIControl(IControl* control, const char* label = "");

  // ---- style ----
  virtual void OnStyleChanged() {}
  // Copies the style; neither lays out nor redraws.
  virtual void SetStyle(const IVStyle& style);
  const IVStyle& GetStyle() const { return mStyle; }
  const IColor& GetColor(EVColor role) const { return mStyle.GetColor(role); }
  void SetColor(EVColor role, const IColor& c) { mStyle.colorSpec.SetColor(role, c); }
  void SetShape(EVShape shape) { mShape = shape; }
  EVShape GetShape() const { return mShape; }

  // ---- drawing ----
  virtual void DrawBackground(ICanvas& g, const IRECT& r);
  virtual void DrawWidget(ICanvas&) {}
  virtual void DrawLabel(ICanvas& g);
  virtual void DrawValue(ICanvas& g, bool mouseOver);
  virtual void DrawPressableShape(ICanvas& g, EVShape shape, const IRECT& bounds, bool pressed, bool mouseOver,
                                  bool disabled);
  IRECT DrawPressableRectangle(ICanvas& g, const IRECT& bounds, bool pressed, bool mouseOver, bool disabled,
                               bool roundTopLeft = true, bool roundTopRight = true, bool roundBottomLeft = true,
                               bool roundBottomRight = true);
  void DrawPressableEllipse(ICanvas& g, const IRECT& bounds, bool pressed, bool mouseOver, bool disabled);
  IRECT DrawPressableTriangle(ICanvas& g, const IRECT& bounds, bool pressed, bool mouseOver, float angle,
                              bool disabled);
  void DrawSplash(ICanvas& g, const IRECT& clip = IRECT());

  // ---- layout ----
  // Lays out the widget, label and value rectangles in parent; answers the clickable area.
  IRECT MakeRects(const IRECT& parent, bool hasHandle = false);
  // r inset for the frame stroke and the shadow's room.
  IRECT GetAdjustedHandleBounds(IRECT r) const;

  const IRECT& GetWidgetBounds() const { return mWidgetBounds; }
  const IRECT& GetLabelBounds() const { return mLabelBounds; }
  const IRECT& GetValueBounds() const { return mValueBounds; }
  void SetLabelStr(const char* s) { mLabelStr = s ? s : ""; }
  void SetValueStr(const char* s) { mValueStr = s ? s : ""; }
  const char* GetLabelStr() const { return mLabelStr.c_str(); }
  const char* GetValueStr() const { return mValueStr.c_str(); }
  IControl* GetControl() const { return mControl; }

  // The splash: a highlight circle that grows from the click point while the click's
  // animation runs.
  void SetSplashPoint(float x, float y)
  {
    mSplashX = x;
    mSplashY = y;
  }
  void SetSplashRadius(float r) { mSplashRadius = r; }
  float GetSplashRadius() const { return mSplashRadius; }
  float GetMaxSplashRadius() const { return mMaxSplashRadius; }

protected:
  // The face colour: darkened by a quarter for a disabled control.
  static IColor Faded(const IColor& c, bool disabled) { return c.WithContrast(disabled ? -0.25f : 0.f); }
  IBlend ControlBlend() const;
  bool ControlIsAnimating() const;

  IControl* mControl = nullptr;
  IVStyle mStyle;
  bool mLabelInWidget;
  bool mValueInWidget;
  float mSplashRadius = 0.f;
  float mSplashX = 0.f;
  float mSplashY = 0.f;
  float mMaxSplashRadius = 50.f;
  float mTrackSize = 2.f;
  float mValueDisplayFrac = 0.66f;
  IRECT mWidgetBounds;
  IRECT mLabelBounds;
  IRECT mValueBounds;
  std::string mLabelStr;
  std::string mValueStr;
  EVShape mShape = kShapeRectangle;
};

// The click action and animation of vector controls: the splash grows from the press point
// over 100 ms, then the animation ends.
void SplashClickActionFunc(IControl* caller);
void SplashAnimationFunc(IControl* caller);

}  // namespace ideck::icanvas
