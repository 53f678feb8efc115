// The behaviour bases between IControl and the concrete controls: a knob (relative drag and
// wheel on one value), a slider (a value along a track that jumps to the pointer), a
// momentary button, an n-state switch, a container that lays out and hides its children,
// and the filmstrip mix-in that picks a bitmap frame from the value. The bitmap, vector and
// instrument controls derive from them; main thread only.
#pragma once

#include <functional>
#include <vector>

#include "ICanvas/ICanvasBitmap.h"
#include "ICanvas/IControl.h"

namespace ideck::icanvas {

// A relative drag along one axis: gearing pixels of the drag area change the value by 1.
class IKnobControlBase : public IControl
{
public:
  IKnobControlBase(const IRECT& bounds, int paramIdx = -1, EDirection direction = kVertical, double gearing = 4.)
      : IControl(bounds, paramIdx), mDirection(direction), mGearing(gearing)
  {}
  IKnobControlBase(const IRECT& bounds, IControlActionFunc action, EDirection direction = kVertical,
                   double gearing = 4.)
      : IControl(bounds, std::move(action)), mDirection(direction), mGearing(gearing)
  {}

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  virtual IRECT GetKnobDragBounds() { return mTargetRECT; }

  // Shift or Control makes drags and wheel steps ten times finer.
  virtual bool IsFineControl(const IMouseMod& mod, bool) const { return mod.S || mod.C; }
  bool GetHideCursorOnDrag() const { return mHideCursorOnDrag; }
  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }
  bool IsDragging() const { return mMouseDown; }

protected:
  bool mHideCursorOnDrag = true;
  EDirection mDirection;
  double mGearing;
  bool mMouseDown = false;
  double mMouseDragValue = 0.;
};

// A value along a track; a press jumps to the pointer unless the parameter is stepped.
class ISliderControlBase : public IControl
{
public:
  ISliderControlBase(const IRECT& bounds, int paramIdx = -1, EDirection direction = kVertical, double gearing = 4.,
                     float handleSize = 0.f)
      : IControl(bounds, paramIdx), mDirection(direction), mHandleSize(handleSize), mGearing(gearing)
  {}
  ISliderControlBase(const IRECT& bounds, IControlActionFunc action, EDirection direction = kVertical,
                     double gearing = 4., float handleSize = 0.f)
      : IControl(bounds, std::move(action)), mDirection(direction), mHandleSize(handleSize), mGearing(gearing)
  {}

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnResize() override;

  virtual bool IsFineControl(const IMouseMod& mod, bool) const { return mod.S || mod.C; }
  const IRECT& GetTrackBounds() const { return mTrack; }
  float GetHandleSize() const { return mHandleSize; }
  bool GetHideCursorOnDrag() const { return mHideCursorOnDrag; }
  void SetHideCursorOnDrag(bool hide) { mHideCursorOnDrag = hide; }

protected:
  bool ParamIsStepped() const;

  bool mHideCursorOnDrag = true;
  EDirection mDirection;
  IRECT mTrack;
  float mHandleSize;
  double mGearing;
  bool mMouseDown = false;
  double mMouseDragValue = 0.;
};

// A momentary press: value 1 and the action; back to 0 when the action's animation ends.
class IButtonControlBase : public IControl
{
public:
  IButtonControlBase(const IRECT& bounds, IControlActionFunc action = DefaultClickActionFunc);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnEndAnimation() override;
};

// A value stepping through n states on each press (wrapping to the first).
class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx = -1, IControlActionFunc action = nullptr, int numStates = 2);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnInit() override;

  int GetNumStates() const { return mNumStates; }
  void SetStateDisabled(int state, bool disabled);
  void SetAllStatesDisabled(bool disabled);
  bool GetStateDisabled(int state) const;
  bool IsPressed() const { return mMouseDown; }

protected:
  int mNumStates;
  std::vector<bool> mDisabledState;
  bool mMouseDown = false;
};

// A control that builds child controls when attached and lays them out on resize; hiding
// or disabling it does the same to every child. The children belong to the graphics context.
class IContainerBase : public IControl
{
public:
  using AttachFunc = std::function<void(IContainerBase*, const IRECT&)>;
  using ResizeFunc = std::function<void(IContainerBase*, const IRECT&)>;

  IContainerBase(const IRECT& bounds, AttachFunc attachFunc = nullptr, ResizeFunc resizeFunc = nullptr);
  ~IContainerBase() override { mChildren.clear(); }

  void OnAttached() override;
  void OnResize() override;
  void Draw(ICanvas&) override {}
  void Hide(bool hide) override;
  void SetDisabled(bool disable) override;

  // Attaches the child to the graphics context and keeps it as a child of this container.
  IControl* AddChildControl(IControl* child, int tag = -1, const char* group = "");
  int NChildren() const { return (int)mChildren.size(); }
  IControl* GetChild(int i) const { return i >= 0 && i < NChildren() ? mChildren[(size_t)i] : nullptr; }
  void ForAllChildrenFunc(const std::function<void(IControl*)>& func);
  // The graphics context calls it when it removes a child.
  void ForgetChild(IControl* child) { std::erase(mChildren, child); }

protected:
  AttachFunc mAttachFunc;
  ResizeFunc mResizeFunc;
  std::vector<IControl*> mChildren;
};

// The filmstrip mix-in: draws the frame of its bitmap that the owner's value selects.
class IBitmapBase
{
public:
  IBitmapBase(const IBitmap& bitmap) : mBitmap(bitmap) {}
  virtual ~IBitmapBase() = default;

  void AttachIControl(IControl* owner) { mOwner = owner; }
  // Frames are numbered from 1: value 0 shows frame 1, value 1 frame N.
  static int FrameForValue(double value, int nFrames);
  void DrawBitmap(ICanvas& g);
  // Takes the bitmap of the same name for the current screen scale.
  void RescaleBitmap(ICanvas& g);
  const IBitmap& GetBitmap() const { return mBitmap; }

protected:
  IBitmap mBitmap;
  IControl* mOwner = nullptr;
};

}  // namespace ideck::icanvas
