// ideck::icanvas::IControl: the base of every control. It holds the drawing and hit
// rectangles, text style and blend, state flags, the links to the graphics context and the
// editor delegate, the action and animation functions and the value slots that bind it to
// parameters; it gives the default reaction to every event the graphics context delivers,
// and SetDirty with push is the one road by which an edit reaches the plug-in object.
// The graphics context owns attached controls; everything here runs on the main thread.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ICanvas/ICanvasConstants.h"
#include "ICanvas/IPopupMenu.h"
#include "IDeck/IDeckQueue.h"  // ideck::ParamTuple

namespace ideck {
class IParam;
struct IMidiMsg;
}  // namespace ideck

namespace ideck::icanvas {

class ICanvas;
class ICEditorDelegate;
class IControl;

using IControlActionFunc = std::function<void(IControl*)>;
using IGestureFunc = std::function<void(IControl*, const IGestureInfo&)>;

// Milliseconds of the monotonic clock.
double MonotonicMs();

class IControl
{
public:
  IControl(const IRECT& bounds, int paramIdx = -1, IControlActionFunc action = nullptr);
  IControl(const IRECT& bounds, IControlActionFunc action);
  IControl(const IRECT& bounds, const std::vector<int>& params, IControlActionFunc action = nullptr);
  virtual ~IControl() = default;

  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---- events (defaults as the base behaviour) ----
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float, float, const IMouseMod&) {}
  virtual void OnMouseDrag(float, float, float, float, const IMouseMod&) {}
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float, float, const IMouseMod&, float) {}
  virtual bool OnKeyDown(float, float, const IKeyPress&) { return false; }
  virtual bool OnKeyUp(float, float, const IKeyPress&) { return false; }
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  virtual void OnTouchCancelled(float, float, const IMouseMod&) {}
  virtual void OnDrop(const char*) {}
  virtual void OnDropMultiple(const std::vector<const char*>& paths);
  virtual void OnRescale() {}
  virtual void OnResize() {}
  virtual void OnInit() {}
  virtual void OnAttached() {}
  virtual void OnMsgFromDelegate(int, int, const void*) {}
  virtual void OnMidi(const IMidiMsg&) {}
  virtual bool OnGesture(const IGestureInfo& info);
  virtual void CreateContextMenu(IPopupMenu&) {}
  virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx);
  virtual void OnTextEntryCompletion(const char*, int) {}
  virtual void OnContextSelection(int) {}
  virtual void Draw(ICanvas& g) = 0;
  virtual void DrawPTHighlight(ICanvas& g);

  // ---- values ----
  virtual void SetParamIdx(int paramIdx, int valIdx = 0);
  virtual int GetValIdxForPos(float, float) const { return NVals() == 1 ? 0 : -1; }
  virtual const IParam* GetParam(int valIdx = 0) const;
  virtual void SetValueFromDelegate(double value, int valIdx = 0);
  virtual void SetValueFromUserInput(double value, int valIdx = 0);
  virtual void SetValueToDefault(int valIdx = -1);
  virtual void SetValue(double value, int valIdx = 0) { mVals[(size_t)valIdx].value = value; }
  virtual void SetText(const IText& text) { mText = text; }
  virtual void SetPosition(float x, float y);
  virtual void SetSize(float w, float h);
  // The state setters (Hide, SetDisabled, SetBlend, SetPTParameterHighlight) mark the
  // control dirty exactly when what it shows changes.
  virtual void Hide(bool hide);
  virtual void SetDisabled(bool disable);
  virtual void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  virtual bool IsHit(float x, float y) const;
  // Clamps the slot's value (every slot for a negative index; slot 0 for a one-slot
  // control) and marks the control dirty; with push, also sends the values to the
  // plug-in object and to every peer bound to the same parameter, then runs the action.
  virtual void SetDirty(bool push = true, int valIdx = -1);
  virtual void SetClean() { mDirty = false; }
  virtual bool IsDirty() { return mAnimationFunc ? true : mDirty; }
  virtual void OnGUIIdle() {}
  virtual bool GetWantsGestures() const { return !mGestureFuncs.empty() && !mAnimationFunc; }
  virtual void SnapToMouse(float x, float y, EDirection direction, const IRECT& bounds, int valIdx = -1,
                           double minClip = 0., double maxClip = 1.);
  virtual void OnEndAnimation();

  // ---- plain access ----
  int NVals() const { return (int)mVals.size(); }
  int GetParamIdx(int valIdx = 0) const { return valIdx >= 0 && valIdx < NVals() ? mVals[(size_t)valIdx].idx : -1; }
  int LinkedToParam(int paramIdx) const;
  double GetValue(int valIdx = 0) const { return mVals[(size_t)valIdx].value; }
  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  void SetTargetAndDrawRECTs(const IRECT& r)
  {
    mRECT = mTargetRECT = r;
    mMouseIsOver = false;
    OnResize();
  }
  const IText& GetText() const { return mText; }
  const IBlend& GetBlend() const { return mBlend; }
  // Marks the control dirty when the blend changes, so that it is drawn with it at once.
  void SetBlend(const IBlend& blend);
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int n) { mTextEntryLength = n; }
  bool IsHidden() const { return mHide; }
  bool IsDisabled() const { return mDisabled; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  bool GetMouseOverWhenDisabled() const { return mMouseOverWhenDisabled; }
  void SetMouseOverWhenDisabled(bool on) { mMouseOverWhenDisabled = on; }
  bool GetMouseEventsWhenDisabled() const { return mMouseEventsWhenDisabled; }
  void SetMouseEventsWhenDisabled(bool on) { mMouseEventsWhenDisabled = on; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetMouseDblAsSingleClick(bool on) { mDblAsSingleClick = on; }
  bool GetWantsMultiTouch() const { return mWantsMultiTouch; }
  void SetWantsMultiTouch(bool on) { mWantsMultiTouch = on; }
  // Whether the control receives the MIDI messages the plug-in object sends to the editor.
  bool GetWantsMidi() const { return mWantsMidi; }
  void SetWantsMidi(bool on) { mWantsMidi = on; }
  bool GetPromptShowsParamLabel() const { return mPromptShowsParamLabel; }
  void SetPromptShowsParamLabel(bool on) { mPromptShowsParamLabel = on; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  bool GetPromptDisabled() const { return mDisablePrompt; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  const char* GetTooltip() const { return mTooltip.c_str(); }
  void SetTooltip(const char* t) { mTooltip = t ? t : ""; }
  const char* GetGroup() const { return mGroup.c_str(); }
  void SetGroup(const char* g) { mGroup = g ? g : ""; }
  IControl* GetParent() const { return mParent; }
  void SetParent(IControl* p) { mParent = p; }
  ICEditorDelegate* GetDelegate() const { return mDelegate; }
  void SetDelegate(ICEditorDelegate& d) { mDelegate = &d; }
  ICanvas* GetUI() const { return mGraphics; }
  void SetGraphics(ICanvas* g) { mGraphics = g; }
  IControlActionFunc GetActionFunction() const { return mActionFunc; }
  void SetActionFunction(IControlActionFunc f) { mActionFunc = std::move(f); }
  IControlActionFunc GetAnimationFunction() const { return mAnimationFunc; }
  void SetAnimationEndActionFunction(IControlActionFunc f) { mAnimationEndActionFunc = std::move(f); }
  void SetAnimation(IControlActionFunc f) { mAnimationFunc = std::move(f); }
  void SetAnimation(IControlActionFunc f, int durationMs)
  {
    mAnimationFunc = std::move(f);
    StartAnimation(durationMs);
  }
  bool GetHighlighted() const { return mPTisHighlighted; }

  // Opens a value menu or text entry for a bound slot (nothing when prompting is disabled).
  void PromptUserInput(int valIdx = 0);
  void PromptUserInput(const IRECT& bounds, int valIdx = 0);
  void SetPTParameterHighlight(bool on, int colorIdx);
  void StartAnimation(int durationMs)
  {
    mAnimationStartTime = MonotonicMs();
    mAnimationDuration = durationMs;
  }
  double GetAnimationProgress() const;
  void Animate()
  {
    if (mAnimationFunc) mAnimationFunc(this);
  }
  IControl* AttachGestureRecognizer(EGestureType type, IGestureFunc func);

protected:
  // The plain value v of p as a normalised 0..1 value (rounded to the step when stepped).
  static double Normalise(const IParam& p, double v);
  void Redraw() { SetDirty(false, -1); }

  IRECT mRECT;
  IRECT mTargetRECT;
  std::string mGroup;
  IText mText = DEFAULT_TEXT;
  IBlend mBlend;
  int mTextEntryLength = 7;
  bool mDirty = true;
  bool mHide = false;
  bool mDisabled = false;
  bool mDisablePrompt = true;
  bool mDblAsSingleClick = false;
  bool mMouseOverWhenDisabled = false;
  bool mMouseEventsWhenDisabled = false;
  bool mIgnoreMouse = false;
  bool mWantsMultiTouch = false;
  bool mPromptShowsParamLabel = false;
  bool mWantsMidi = false;
  bool mMouseIsOver = false;
  std::string mTooltip;
  IColor mPTHighlightColor = COLOR_RED;
  bool mPTisHighlighted = false;
  IControl* mParent = nullptr;
  ICEditorDelegate* mDelegate = nullptr;
  ICanvas* mGraphics = nullptr;
  IControlActionFunc mActionFunc;
  IControlActionFunc mAnimationEndActionFunc;
  IControlActionFunc mAnimationFunc;
  double mAnimationStartTime = 0.;
  double mAnimationDuration = 0.;
  std::vector<ParamTuple> mVals;
  std::map<int, IGestureFunc> mGestureFuncs;
  int mLastGesture = kUnknownGesture;
};

void DefaultAnimationFunc(IControl* caller);
void DefaultClickActionFunc(IControl* caller);
void EmptyClickActionFunc(IControl* caller);

}  // namespace ideck::icanvas
