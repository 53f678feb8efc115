// IBubbleControl: the value bubble shown beside or above a control while it is edited. It
// fades in over 200 ms, holds for a second (and as long as its caller stays pressed), fades
// out over 200 ms and hides. The graphics context keeps its bubbles outside the control
// list and shows them through ShowBubbleControl.
#pragma once

#include <cstdint>
#include <string>

#include "ICanvas/IControl.h"

namespace ideck::icanvas {

class IBubbleControl : public IControl
{
public:
  enum EState : int
  {
    kHidden = 0,
    kFadingIn,
    kShown,
    kFadingOut
  };

  IBubbleControl(const IText& text = DEFAULT_TEXT, const IColor& fillColor = COLOR_WHITE,
                 const IColor& strokeColor = COLOR_BLACK, float roundness = 5.f);

  void Draw(ICanvas& g) override;
  virtual void DrawContent(ICanvas& g, const IRECT& r);
  virtual void DrawBubble(ICanvas& g, const IRECT& r);
  virtual void MeasureText(const char* str, IRECT& bounds) const;

  // Places the bubble for caller at (x, y) and starts showing it when hidden.
  void ShowBubble(IControl* caller, float x, float y, const char* str, EDirection dir, const IRECT& minimumContent,
                  uint64_t touchID = 0);

  EState GetState() const { return mState; }
  float GetOpacity() const { return mBubbleBlend.mWeight; }
  int GetArrowDirection() const { return mArrowDir; }
  const IRECT& GetBubbleBounds() const { return mBubbleBounds; }
  IControl* GetCaller() const { return mCaller; }
  uint64_t GetTouchID() const { return mTouchID; }
  const char* GetStr() const { return mStr.c_str(); }

private:
  void Animation();
  void AnimationEnded();

  uint64_t mTouchID = 0;
  EDirection mDirection = kHorizontal;
  IRECT mMaxBounds;
  IRECT mBubbleBounds;
  IControl* mCaller = nullptr;
  int mArrowDir = 0;
  std::string mStr;
  IBlend mBubbleBlend{kBlendDefault, 0.f};
  float mRoundness;
  float mDropShadowSize = 10.f;
  float mArrowSize = 10.f;
  float mOpacity = 0.95f;
  float mStrokeThickness = 2.f;
  float mHorizontalTextPadding = 5.f;
  IColor mFillColor;
  IColor mStrokeColor;
  EState mState = kHidden;
};

}  // namespace ideck::icanvas
