// ICanvas: construction and teardown, the control list and tag map, the background and
// frame-rate controls, the ways to visit controls, and scale and size changes.
#include "ICanvas/ICanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ICanvas/Controls/IBitmapControls.h"
#include "ICanvas/Controls/IBubbleControl.h"
#include "ICanvas/Controls/ICornerResizerControl.h"
#include "ICanvas/Controls/IFPSDisplayControl.h"
#include "ICanvas/Controls/IPanelControl.h"
#include "ICanvas/Controls/IPopupMenuControl.h"
#include "ICanvas/Controls/ISVGControl.h"
#include "ICanvas/Controls/ITextEntryControl.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/ICanvasStaticStorage.h"
#include "ICanvas/IControlBases.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

// ---- construction ----

ICanvas::ICanvas(ICEditorDelegate& dlg, int w, int h, int fps, float scale)
    : mDelegate(&dlg), mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale)
{
  // Both accessors live until the constructor returns, so the two Retain calls run while they are
  // held. The destructor gives each one back with a matching Release.
  StaticStorage<APIBitmap>::Accessor bitmapLock(BitmapCache());
  StaticStorage<SVGHolder>::Accessor svgLock(SVGCache());
  BitmapCache().Retain();
  SVGCache().Retain();
}

ICanvas::~ICanvas()
{
  // Cleared first so that EmptyCaptures, reached through RemoveAllControls, skips HideMouseCursor
  // during teardown.
  mCursorHidden = false;
  // The controls are destroyed while this canvas still has its hold on both caches; the Release
  // calls come only afterwards.
  RemoveAllControls();
  StaticStorage<APIBitmap>::Accessor bitmapLock(BitmapCache());
  BitmapCache().Release();
  StaticStorage<SVGHolder>::Accessor svgLock(SVGCache());
  SVGCache().Release();
}

// ---- controls and tags ----

IControl* ICanvas::AttachControl(IControl* control, int tag, const char* group)
{
  if (!control) return nullptr;
  // A negative tag means untagged. A tag already in use ends the call before the control is
  // touched, and since ownership passes only at the emplace_back below, a control refused here
  // still belongs to the caller.
  if (tag >= 0 && !mCtrlTags.emplace(tag, control).second) return nullptr;
  control->SetDelegate(*mDelegate);
  control->SetGraphics(this);
  control->OnInit();
  control->OnResize();
  control->OnRescale();
  // A null group is stored as the empty string, which ForControlInGroup refuses to look up, so
  // ungrouped controls are never visited as a group.
  control->SetGroup(group ? group : "");
  mControls.emplace_back(control);
  // Called once the control is in the list, so the hook can already find it by index. During
  // OnInit, OnResize and OnRescale only the tag lookup would find it.
  control->OnAttached();
  return control;
}

IControl* ICanvas::GetControlWithTag(int tag) const
{
  auto it = mCtrlTags.find(tag);
  return it == mCtrlTags.end() ? nullptr : it->second;
}

IControl* ICanvas::GetControlWithParamIdx(int paramIdx) const
{
  // The lowest index wins when several controls are linked to the same parameter; use
  // ForControlWithParam to reach them all.
  for (const auto& c : mControls)
    if (c->LinkedToParam(paramIdx) >= 0) return c.get();
  return nullptr;
}

int ICanvas::GetControlIdx(const IControl* control) const
{
  // Compares pointers in the main list only. Special controls such as the popup menu or the corner
  // resizer are owned elsewhere and give -1, so RemoveControl does not remove them.
  for (size_t i = 0; i < mControls.size(); ++i)
    if (mControls[i].get() == control) return (int)i;
  return -1;
}

void ICanvas::EmptyCaptures()
{
  mCapturedMap.clear();
  mCaptureOrder.clear();
  if (mCursorHidden) HideMouseCursor(false, true);
}

bool ICanvas::IsCaptured(const IControl* control) const
{
  // The map goes from touch to control, so one control can be held by several touches and the
  // search has to look at the values.
  for (const auto& [touch, c] : mCapturedMap)
    if (c == control) return true;
  return false;
}

// Forgets every reference to a control that is about to go (steps 1 to 4 of a removal).
void ICanvas::ReleaseControl(IControl* control)
{
  // This ends the captures of every touch, not just those on this control.
  if (IsCaptured(control)) EmptyCaptures();
  if (mMouseOver == control)
  {
    mMouseOver = nullptr;
    mMouseOverIdx = -1;
  }
  if (mInTextEntry == control) mInTextEntry = nullptr;
  if (mInPopupMenu == control) mInPopupMenu = nullptr;
  for (auto it = mCtrlTags.begin(); it != mCtrlTags.end(); ++it)
    if (it->second == control)
    {
      // The erase invalidates the iterator, so the loop has to stop here. One match is enough, as
      // AttachControl enters a control under a single tag.
      mCtrlTags.erase(it);
      break;
    }
}

// Also unlinks the control from its container and its children from it, so that no
// parent or child pointer outlives the control.
void ICanvas::RemoveFromList(int idx)
{
  IControl* gone = mControls[(size_t)idx].get();
  // The cast gives null both for a control without a parent and for a parent that is no container,
  // and then there is nothing to forget.
  if (auto* container = dynamic_cast<IContainerBase*>(gone->GetParent())) container->ForgetChild(gone);
  for (auto& c : mControls)
    if (c->GetParent() == gone) c->SetParent(nullptr);
  // Destroys the control, so the unlinking above must come first. Its former children stay in the
  // list without a parent, and every later control moves down by one index.
  mControls.erase(mControls.begin() + idx);
}

void ICanvas::RemoveControl(IControl* control)
{
  const int idx = GetControlIdx(control);
  if (idx >= 0)
  {
    // The references are cleared while the control still exists, as the next call destroys it.
    ReleaseControl(control);
    RemoveFromList(idx);
  }
  SetAllControlsDirty();
}

void ICanvas::RemoveControl(int idx)
{
  if (IControl* c = GetControl(idx))
  {
    ReleaseControl(c);
    RemoveFromList(idx);
  }
  SetAllControlsDirty();
}

void ICanvas::RemoveControlWithTag(int tag)
{
  auto it = mCtrlTags.find(tag);
  if (it != mCtrlTags.end())
  {
    const int idx = GetControlIdx(it->second);
    mCtrlTags.erase(it);
    if (idx >= 0) RemoveFromList(idx);
  }
  SetAllControlsDirty();
}

void ICanvas::RemoveControls(int fromIdx)
{
  // Runs from the back, so an erase shifts no index still to be visited. With five controls and
  // fromIdx 2 it removes 4, 3 and 2; a negative fromIdx counts as 0 and empties the list.
  for (int i = NControls() - 1; i >= std::max(fromIdx, 0); --i)
  {
    ReleaseControl(mControls[(size_t)i].get());
    RemoveFromList(i);
  }
  SetAllControlsDirty();
}

void ICanvas::RemoveAllControls()
{
  // Captures, hover and the text entry and popup targets are plain pointers, so they are dropped
  // before the controls they may point to are destroyed.
  EmptyCaptures();
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
  mInTextEntry = nullptr;
  mInPopupMenu = nullptr;
  mPopupControl.reset();
  mTextEntryControl.reset();
  mCornerResizer.reset();
  mPerfDisplay.reset();
  while (!mBubbleControls.empty()) mBubbleControls.pop_back();
  // Emptied before the list, so a tag lookup made while the controls go cannot return one already
  // destroyed.
  mCtrlTags.clear();
  while (!mControls.empty()) mControls.pop_back();
}

void ICanvas::SetControlPosition(IControl* control, float x, float y)
{
  control->SetPosition(x, y);
  // Everything is marked, not just this control, because what lay under its old place has to be
  // drawn again too. A hidden control changes nothing on screen.
  if (!control->IsHidden()) SetAllControlsDirty();
}

void ICanvas::SetControlSize(IControl* control, float w, float h)
{
  control->SetSize(w, h);
  if (!control->IsHidden()) SetAllControlsDirty();
}

void ICanvas::SetControlBounds(IControl* control, const IRECT& r)
{
  control->SetTargetAndDrawRECTs(r);
  if (!control->IsHidden()) SetAllControlsDirty();
}

void ICanvas::HideControl(int paramIdx, bool hide)
{
  ForControlWithParam(paramIdx, [hide](IControl* c) { c->Hide(hide); });
}

void ICanvas::DisableControl(int paramIdx, bool disable)
{
  ForControlWithParam(paramIdx, [disable](IControl* c) { c->SetDisabled(disable); });
}

// ---- special controls ----

void ICanvas::InitSpecialControl(IControl* control)
{
  // The same set-up calls as in AttachControl, but without tag, group, list entry or OnAttached.
  // The caller stores the control.
  control->SetDelegate(*mDelegate);
  control->SetGraphics(this);
  control->OnInit();
  control->OnResize();
  control->OnRescale();
}

void ICanvas::AttachBackgroundControl(IControl* control)
{
  InitSpecialControl(control);
  // Index 0 makes the background the first control that ForStandardControlsFunc visits.
  mControls.emplace(mControls.begin(), control);
  // Every list index moved up by one.
  if (mMouseOverIdx >= 0) ++mMouseOverIdx;
}

void ICanvas::AttachBackground(const char* fileName)
{
  AttachBackgroundControl(new IBitmapControl(0.f, 0.f, LoadBitmap(fileName, 1, false, 0), -1, kBlendDefault));
}

void ICanvas::AttachSVGBackground(const char* fileName)
{
  AttachBackgroundControl(new ISVGControl(GetBounds(), LoadSVG(fileName, "px", 72.f), true));
}

void ICanvas::AttachPanelBackground(const IPattern& pattern)
{
  AttachBackgroundControl(new IPanelControl(GetBounds(), pattern, false));
}

void ICanvas::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                  const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  AttachCornerResizer(new ICornerResizerControl(GetBounds(), size, color, mouseOverColor, dragColor), mode,
                      layoutOnResize);
}

void ICanvas::AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode, bool layoutOnResize)
{
  // Takes ownership before the check, so a second resizer is deleted on return while the first
  // stays, along with its mode and layout setting.
  std::unique_ptr<ICornerResizerControl> owned(control);
  if (mCornerResizer || !owned) return;
  mCornerResizer = std::move(owned);
  mGUISizeMode = mode;
  mLayoutOnResize = layoutOnResize;
  InitSpecialControl(mCornerResizer.get());
}

void ICanvas::AttachPopupMenuControl(const IText& text, const IRECT& bounds)
{
  // Only the first call has an effect; the text and bounds of a later one are ignored.
  if (mPopupControl) return;
  mPopupControl = std::make_unique<IPopupMenuControl>(-1, text, IRECT(), bounds);
  InitSpecialControl(mPopupControl.get());
}

void ICanvas::AttachTextEntryControl()
{
  if (mTextEntryControl) return;
  mTextEntryControl = std::make_unique<ITextEntryControl>();
  InitSpecialControl(mTextEntryControl.get());
}

void ICanvas::AttachBubbleControl(const IText& text)
{
  AttachBubbleControl(new IBubbleControl(text, COLOR_WHITE, COLOR_BLACK, 5.f));
}

void ICanvas::AttachBubbleControl(IBubbleControl* control)
{
  if (!control) return;
  mBubbleControls.emplace_back(control);
  InitSpecialControl(control);
}

IBubbleControl* ICanvas::GetBubbleControl(int i) const
{
  return i >= 0 && i < NBubbleControls() ? mBubbleControls[(size_t)i].get() : nullptr;
}

void ICanvas::ShowFPSDisplay(bool enable)
{
  if (!enable)
  {
    mPerfDisplay.reset();
    // The hover may point to the display just destroyed, so it is forgotten whichever control it
    // was on.
    mMouseOver = nullptr;
    mMouseOverIdx = -1;
  }
  else if (!mPerfDisplay)
  {
    mPerfDisplay =
      std::make_unique<IFPSDisplayControl>(IRECT(10.f, 10.f, 210.f, 60.f), IFPSDisplayControl::kFPS, "Frame Time");
    InitSpecialControl(mPerfDisplay.get());
  }
  SetAllControlsDirty();
}

// ---- visiting ----

void ICanvas::ForAllControlsFunc(const std::function<void(IControl*)>& func)
{
  ForStandardControlsFunc(func);
  if (mPerfDisplay) func(mPerfDisplay.get());
  if (mCornerResizer) func(mCornerResizer.get());
  if (mTextEntryControl) func(mTextEntryControl.get());
  if (mPopupControl) func(mPopupControl.get());
  // By index: a bubble may be attached while visiting.
  for (size_t i = 0; i < mBubbleControls.size(); ++i) func(mBubbleControls[i].get());
}

void ICanvas::ForStandardControlsFunc(const std::function<void(IControl*)>& func)
{
  // By index: a visited control may attach further controls.
  for (size_t i = 0; i < mControls.size(); ++i) func(mControls[i].get());
}

void ICanvas::ForControlWithParam(int paramIdx, const std::function<void(IControl*)>& func)
{
  for (size_t i = 0; i < mControls.size(); ++i)
    if (mControls[i]->LinkedToParam(paramIdx) >= 0) func(mControls[i].get());
}

void ICanvas::ForControlWithParam(const std::initializer_list<int>& params, const std::function<void(IControl*)>& func)
{
  // Calls follow list order, not the order of params. There is no break after a match, so a
  // control linked to two of the listed parameters is visited twice.
  for (size_t i = 0; i < mControls.size(); ++i)
    for (int p : params)
      if (mControls[i]->LinkedToParam(p) >= 0) func(mControls[i].get());
}

void ICanvas::ForControlInGroup(const char* group, const std::function<void(IControl*)>& func)
{
  // Without this an empty name would match every control that was attached without a group.
  if (!group || !*group) return;
  for (size_t i = 0; i < mControls.size(); ++i)
    if (strcmp(mControls[i]->GetGroup(), group) == 0) func(mControls[i].get());
}

void ICanvas::SetAllControlsDirty()
{
  ForAllControlsFunc([](IControl* c) { c->SetDirty(false, -1); });
}

void ICanvas::SetAllControlsClean()
{
  ForAllControlsFunc([](IControl* c) { c->SetClean(); });
}

void ICanvas::OnGUIIdle()
{
  ForAllControlsFunc([](IControl* c) { c->OnGUIIdle(); });
}

void ICanvas::AssignParamNameToolTips()
{
  ForStandardControlsFunc([](IControl* c) {
    // Only the control's first value counts. A control with no parameter there keeps the tooltip
    // it has.
    if (const IParam* p = c->GetParamIdx(0) >= 0 ? c->GetParam(0) : nullptr) c->SetTooltip(p->GetName());
  });
}

// ---- scale and size ----

int ICanvas::GetRoundedScreenScale() const { return (int)std::ceil(mScreenScale); }

void ICanvas::ApplyWindowSize(bool needsPlatformResize)
{
  // Truncates twice: the scaled size becomes whole before the window scale is applied. A width of
  // 333 at draw scale 1.5 gives 499, and at window scale 2 the window gets 998, not 999.
  const int w = (int)(GetPlatformWindowScale() * (float)(int)((float)mWidth * mDrawScale));
  const int h = (int)(GetPlatformWindowScale() * (float)(int)((float)mHeight * mDrawScale));
  PlatformResize(mDelegate->EditorResizeFromUI(w, h, needsPlatformResize));
}

void ICanvas::SetScreenScale(float scale)
{
  mScreenScale = scale;
  // Unlike Resize, there is no early return, so setting the same scale again still resizes,
  // rescales and redraws everything.
  ApplyWindowSize(true);
  ForAllControls(&IControl::OnRescale);
  SetAllControlsDirty();
  DrawResize();
}

void ICanvas::Resize(int w, int h, float scale, bool needsPlatformResize)
{
  mDelegate->ConstrainEditorResize(w, h);
  // Clamped before the comparison below. With limits 0.5 and 2 and the scale already at 2, a
  // request for 3 becomes 2 and, if the size is unchanged too, does nothing.
  scale = std::min(mMaxScale, std::max(mMinScale, scale));
  if (w == mWidth && h == mHeight && scale == mDrawScale) return;
  // Placed after the early return, so a request that changes nothing leaves a drag in progress
  // alone.
  EmptyCaptures();
  // Has to be read before mDrawScale is overwritten on the next line.
  const bool rescaled = scale != mDrawScale;
  mDrawScale = scale;
  mWidth = w;
  mHeight = h;
  // A new scale moves the handle to keep its size on screen at the window's corner; a new
  // size alone leaves it to OnResize, which keeps its hover (a drag by size goes on under it).
  if (mCornerResizer && rescaled) mCornerResizer->OnRescale();
  // Works from mWidth, mHeight and mDrawScale, so all three must be set by now.
  ApplyWindowSize(needsPlatformResize);
  ForAllControls(&IControl::OnResize);
  SetAllControlsDirty();
  DrawResize();
  // Comes last, so the delegate lays out a canvas that already has its new size and scale.
  if (mLayoutOnResize) mDelegate->LayoutUI(this);
}

void ICanvas::SetScaleConstraints(float lo, float hi)
{
  // The limits may come in either order: 2 and 0.5 are stored as 0.5 and 2. The current scale is
  // not touched; the limits take effect at the next Resize.
  mMinScale = std::min(lo, hi);
  mMaxScale = std::max(lo, hi);
}

ECursor ICanvas::SetMouseCursor(ECursor cursorType)
{
  // Handed back so that a caller can restore it later.
  const ECursor previous = mCursorType;
  mCursorType = cursorType;
  return previous;
}

}  // namespace ideck::icanvas
