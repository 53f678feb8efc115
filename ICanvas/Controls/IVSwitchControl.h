// The stepping vector switches: IVSwitchControl (a pressable shape that moves to the next
// state on each click), IVToggleControl (two states, an off and an on text) and
// IVSlideSwitchControl (a handle that slides along a track to the next state's slot).
// The stock control library; main thread only.
#pragma once

#include <string>

#include "ICanvas/IControlBases.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

// The state a normalised value selects among n states.
inline int SelectedState(double value, int numStates) { return (int)((numStates - 1) * value + 0.5); }

class IVSwitchControl : public ISwitchControlBase, public IVectorBase
{
public:
  IVSwitchControl(const IRECT& bounds, int paramIdx = -1, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                  bool valueInButton = true);
  IVSwitchControl(const IRECT& bounds, IControlActionFunc action, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, int numStates = 2, bool valueInButton = true);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  // All value slots, whatever index is given; the value text follows the parameter.
  void SetDirty(bool push = true, int valIdx = -1) override;
  void OnInit() override;
  void OnResize() override;
  bool IsHit(float x, float y) const override;
  void OnMouseOut() override;

private:
  void MiddleAlignValue(bool valueInButton);
};

class IVToggleControl : public IVSwitchControl
{
public:
  IVToggleControl(const IRECT& bounds, int paramIdx = -1, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                  const char* offText = "OFF", const char* onText = "ON");
  IVToggleControl(const IRECT& bounds, IControlActionFunc action, const char* label = "",
                  const IVStyle& style = DEFAULT_STYLE, const char* offText = "OFF", const char* onText = "ON",
                  bool initialState = false);

  void DrawWidget(ICanvas& g) override;
  void DrawValue(ICanvas& g, bool mouseOver) override;

protected:
  std::string mOffText;
  std::string mOnText;
};

class IVSlideSwitchControl : public IVSwitchControl
{
public:
  IVSlideSwitchControl(const IRECT& bounds, int paramIdx = -1, const char* label = "",
                       const IVStyle& style = DEFAULT_STYLE, bool valueInButton = false,
                       EDirection direction = kHorizontal);
  // The action runs when the slide has finished. The initial state is a state number, 0 to
  // numStates - 1.
  IVSlideSwitchControl(const IRECT& bounds, IControlActionFunc action, const char* label = "",
                       const IVStyle& style = DEFAULT_STYLE, bool valueInButton = false,
                       EDirection direction = kHorizontal, int numStates = 2, int initialState = 0);

  void Draw(ICanvas& g) override;
  void DrawWidget(ICanvas& g) override;
  virtual void DrawHandle(ICanvas& g, const IRECT& bounds);
  virtual void DrawTrack(ICanvas& g, const IRECT& bounds);
  void SetDirty(bool push = true, int valIdx = -1) override;
  void OnResize() override;
  void OnEndAnimation() override;

  const IRECT& GetHandleBounds() const { return mHandleBounds; }
  const IRECT& GetStartRect() const { return mStartRect; }
  const IRECT& GetEndRect() const { return mEndRect; }

private:
  // The slots of the current state and the next, with the handle in the current one.
  void UpdateRects();
  static void StartSlide(IControl* caller);
  static void Slide(IControl* caller);

  IRECT mStartRect;
  IRECT mEndRect;
  IRECT mHandleBounds;
  EDirection mDirection;
};

}  // namespace ideck::icanvas
