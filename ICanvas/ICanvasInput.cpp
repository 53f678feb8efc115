// ICanvas input dispatch: which control receives each pointer, wheel, key and drop event,
// pointer capture from press to release, hover, gesture begin and end towards the plug-in
// object, and value prompts through popup menus and text fields with their completions.
// The platform view calls the entry points; controls call the prompts and UpdatePeers.
#include <cmath>
#include <cstring>

#include "ICanvas/Controls/IBubbleControl.h"
#include "ICanvas/Controls/ICornerResizerControl.h"
#include "ICanvas/Controls/IFPSDisplayControl.h"
#include "ICanvas/Controls/IPopupMenuControl.h"
#include "ICanvas/Controls/ITextEntryControl.h"
#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "IDeck/IDeckParameter.h"

namespace ideck::icanvas {

// ---- finding the control ----

int ICanvas::GetMouseControlIdx(float x, float y, bool mouseOver)
{
  // With mouse-over switched off a hover lookup finds nothing, while presses, wheel and keys still
  // look up as usual.
  if (mouseOver && !mEnableMouseOver) return -1;
  const int last = mouseOver ? 1 : 0;  // the background never gets mouse-over
  // The search runs from the last control down, so where two overlap the one with the higher index
  // wins.
  for (int i = NControls() - 1; i >= last; --i)
  {
    IControl* c = mControls[(size_t)i].get();
    if (c->IsHidden() || c->GetIgnoreMouse()) continue;
    // A disabled control is passed over unless it opts in, and it opts in separately for hover and
    // for the other events, so it can answer one and not the other.
    if (c->IsDisabled() && !(mouseOver ? c->GetMouseOverWhenDisabled() : c->GetMouseEventsWhenDisabled())) continue;
    if (c->IsHit(x, y)) return i;
  }
  return -1;
}

// Order matters here: a capture outranks everything, then an open menu or text field, then the
// corner handle and performance display, and only then the hit test over the control list.
IControl* ICanvas::GetMouseControl(float x, float y, bool capture, bool mouseOver, uint64_t touchID)
{
  // A touch that holds a control gets it back wherever the pointer is, without a hit test. This
  // path leaves mMouseOverIdx as it was.
  auto captured = mCapturedMap.find(touchID);
  if (captured != mCapturedMap.end()) return captured->second;

  IControl* control = nullptr;
  int idx = -1;
  // An open drawn menu, then an open drawn text field, take every pointer event.
  if (mPopupControl && mPopupControl->GetState() == IPopupMenuControl::kIdling)
    control = mPopupControl.get();
  else if (mTextEntryControl && mTextEntryControl->IsEditing())
    control = mTextEntryControl.get();
  else if (mCornerResizer && mCornerResizer->GetRECT().Contains(x, y))
    control = mCornerResizer.get();
  else if (mPerfDisplay && mPerfDisplay->GetRECT().Contains(x, y))
    control = mPerfDisplay.get();
  else
  {
    // For the special controls above, idx stays -1, so hovering over one of them sets
    // mMouseOverIdx to -1 even though a control is returned.
    idx = GetMouseControlIdx(x, y, mouseOver);
    control = idx >= 0 ? mControls[(size_t)idx].get() : nullptr;
  }

  if (capture && control)
  {
    // With multi-touch on, a second finger on a control that is already held gets nothing, unless
    // the control asks for several touches.
    if (mEnableMultiTouch && IsCaptured(control) && !control->GetWantsMultiTouch()) return nullptr;
    // The touch joins the order list only when the map took it as new, which keeps the two in
    // step. Code that erases from one must erase from the other.
    if (mCapturedMap.emplace(touchID, control).second) mCaptureOrder.push_back(touchID);
  }
  if (mouseOver) mMouseOverIdx = idx;
  return control;
}

// ---- gestures towards the plug-in object ----

void ICanvas::BeginGesture(IControl* control)
{
  // A value slot with a negative parameter index has no parameter behind it and is skipped.
  // EndGesture walks the slots in the same way, so that a begin is matched by an end.
  for (int v = 0; v < control->NVals(); ++v)
    if (control->GetParamIdx(v) >= 0) mDelegate->BeginInformHostOfParamChangeFromUI(control->GetParamIdx(v));
}

void ICanvas::EndGesture(IControl* control)
{
  for (int v = 0; v < control->NVals(); ++v)
    if (control->GetParamIdx(v) >= 0) mDelegate->EndInformHostOfParamChangeFromUI(control->GetParamIdx(v));
}

// ---- pointer ----

void ICanvas::OnMouseDown(const std::vector<IMouseInfo>& points)
{
  // StartDragResize later measures from this press point to the window corner, so it must be
  // stored before the handlers below run.
  if (points.size() == 1)
  {
    mMouseDownX = points[0].x;
    mMouseDownY = points[0].y;
  }
  for (const IMouseInfo& p : points)
  {
    // The lookup captures, so later drags and the release of this touch go to the same control
    // even when the pointer has left it.
    IControl* c = GetMouseControl(p.x, p.y, true, false, p.ms.touchID);
    if (!c) continue;
    const int v = c->GetValIdxForPos(p.x, p.y);
    // When no value slot lies under the pointer the index may be negative, and slot 0 then decides
    // whether the control counts as having a parameter.
    const int paramIdx = c->GetParamIdx(std::max(v, 0));
    // A right press on a control with a parameter asks for its context menu instead of pressing
    // it. The capture just taken is dropped, OnMouseDown is not called on the control, and the
    // remaining points are ignored, even if the menu turns out empty.
    if (paramIdx >= 0 && p.ms.R)
    {
      EmptyCaptures();
      ClearPromptMenu();
      c->CreateContextMenu(mPromptPopupMenu);
      if (mPromptPopupMenu.NItems() > 0) DoCreatePopupMenu(*c, mPromptPopupMenu, IRECT(p.x, p.y, p.x, p.y), -1, true);
      return;
    }
    // The begin goes out before the handler, so that value changes made in OnMouseDown already
    // fall inside the gesture.
    BeginGesture(c);
    c->OnMouseDown(p.x, p.y, p.ms);
  }
}

void ICanvas::OnMouseUp(const std::vector<IMouseInfo>& points)
{
  for (const IMouseInfo& p : points)
  {
    // The release is matched by touch ID and not by position. A touch without a capture is
    // ignored.
    auto it = mCapturedMap.find(p.ms.touchID);
    if (it == mCapturedMap.end()) continue;
    IControl* c = it->second;
    c->OnMouseUp(p.x, p.y, p.ms);
    // The end follows the handler, so a value set on release still belongs to the gesture.
    EndGesture(c);
    // The handler may have emptied the captures (a menu, a removal).
    if (mCapturedMap.erase(p.ms.touchID))
      mCaptureOrder.erase(std::remove(mCaptureOrder.begin(), mCaptureOrder.end(), p.ms.touchID), mCaptureOrder.end());
  }
  if (mResizingInProcess) EndDragResize();
  // The hover is looked up again only now, after the capture is gone. Earlier, GetMouseControl
  // would have returned the captured control instead of the one under the pointer.
  if (points.size() == 1 && points[0].ms.touchID == 0)
  {
    const IMouseInfo& p = points[0];
    IControl* c = GetMouseControl(p.x, p.y, false, true, 0);
    if (c != mMouseOver)
    {
      if (mMouseOver) mMouseOver->OnMouseOut();
      mMouseOver = c;
    }
    if (c) c->OnMouseOver(p.x, p.y, p.ms);
  }
}

void ICanvas::OnMouseDrag(const std::vector<IMouseInfo>& points)
{
  // During a window resize a single-point drag moves the corner only, and no control sees it.
  if (mResizingInProcess && points.size() == 1)
  {
    OnDragResize(points[0].x, points[0].y);
    return;
  }
  // With a platform text field open there is no drawn field that could follow the drag, so all of
  // it is dropped.
  if (mCapturedMap.empty() || (mInTextEntry && !mTextEntryControl)) return;
  for (const IMouseInfo& p : points)
  {
    auto it = mCapturedMap.find(p.ms.touchID);
    if (it == mCapturedMap.end() || (p.dX == 0.f && p.dY == 0.f)) continue;
    // While a text field is open, only the drawn one follows drags.
    if (mInTextEntry && it->second != mTextEntryControl.get()) continue;
    it->second->OnMouseDrag(p.x, p.y, p.dX, p.dY, p.ms);
  }
}

void ICanvas::StartDragResize()
{
  mResizingInProcess = true;
  // Keeps the distance from press to corner in scaled pixels: with width 400, a press at x 390 and
  // scale 2 it is 20.
  mDragCornerX = ((float)mWidth - mMouseDownX) * mDrawScale;
  mDragCornerY = ((float)mHeight - mMouseDownY) * mDrawScale;
}

void ICanvas::OnDragResize(float x, float y)
{
  // The corner goes where the pointer is, kept at the distance it had from the press; by
  // scale, the axis that gives the smaller scale sets it and the other follows the ratio.
  float cornerX = x * mDrawScale + mDragCornerX, cornerY = y * mDrawScale + mDragCornerY;
  // It stops where the window would leave the work area; a window that already reaches past
  // it does not grow further that way, nor shrinks for it.
  float roomX, roomY;
  if (GetRoomOnScreen(roomX, roomY))
  {
    // The limit is the larger of the room and the present size. With room 900 and a present width
    // of 1000, a corner at 1100 is held at 1000, while one at 950 passes.
    cornerX = std::min(cornerX, std::max(roomX, (float)(int)((float)mWidth * mDrawScale)));
    cornerY = std::min(cornerY, std::max(roomY, (float)(int)((float)mHeight * mDrawScale)));
  }
  // By scale, a 400 by 300 layout with its corner at 600, 600 gives ratios 1.5 and 2, and the
  // smaller, 1.5, is used so that both sides fit.
  if (mGUISizeMode == kResizeModeScale)
    Resize(mWidth, mHeight, std::min(cornerX / (float)mWidth, cornerY / (float)mHeight), true);
  else
    Resize((int)(cornerX / mDrawScale), (int)(cornerY / mDrawScale), mDrawScale, true);
}

void ICanvas::EndDragResize()
{
  mResizingInProcess = false;
  if (mGUISizeMode == kResizeModeScale)
  {
    ForAllControls(&IControl::OnRescale);
    SetAllControlsDirty();
  }
  // By size nothing else is redrawn: the handle drops its drag colour.
  else if (mCornerResizer)
    mCornerResizer->SetDirty(false);
}

void ICanvas::OnTouchCancelled(const std::vector<IMouseInfo>& points)
{
  for (const IMouseInfo& p : points)
  {
    // As in OnMouseUp, the control is found through its capture, so a cancelled touch that holds
    // nothing is ignored.
    auto it = mCapturedMap.find(p.ms.touchID);
    if (it == mCapturedMap.end()) continue;
    it->second->OnTouchCancelled(p.x, p.y, p.ms);
    if (mCapturedMap.erase(p.ms.touchID))
      mCaptureOrder.erase(std::remove(mCaptureOrder.begin(), mCaptureOrder.end(), p.ms.touchID), mCaptureOrder.end());
  }
}

bool ICanvas::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  // This captures under touch ID 0 before it is known how the control treats a double click. The
  // two branches below differ in whether that capture is kept.
  IControl* c = GetMouseControl(x, y, true, false, 0);
  if (!c) return false;
  if (c->GetMouseDblAsSingleClick())
  {
    IMouseInfo info;
    info.x = x;
    info.y = y;
    info.ms = mod;
    OnMouseDown({info});
  }
  else
  {
    c->OnMouseDblClick(x, y, mod);
    // The double click is complete in itself: with the captures emptied, a drag or release that
    // follows finds no control to go to.
    EmptyCaptures();
  }
  return true;
}

bool ICanvas::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  IControl* c = GetMouseControl(x, y, false, true, 0);
  // The old control hears that the pointer left before the new one hears that it arrived.
  // OnMouseOver below is still called on moves within the same control.
  if (c != mMouseOver)
  {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = c;
  }
  if (c) c->OnMouseOver(x, y, mod);
  return c != nullptr;
}

void ICanvas::OnMouseOut()
{
  mCursorType = SetMouseCursor(kArrow);
  // Not just the hovered control is told, so hover state left in another one is cleared too.
  ForAllControls(&IControl::OnMouseOut);
  mMouseOver = nullptr;
  mMouseOverIdx = -1;
}

void ICanvas::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta)
{
  if (IControl* c = GetMouseControl(x, y, false)) c->OnMouseWheel(x, y, mod, delta);
}

void ICanvas::OnDrop(const char* path, float x, float y)
{
  if (IControl* c = GetMouseControl(x, y, false)) c->OnDrop(path);
}

void ICanvas::OnDropMultiple(const std::vector<const char*>& paths, float x, float y)
{
  if (paths.empty()) return;
  if (IControl* c = GetMouseControl(x, y, false)) c->OnDropMultiple(paths);
}

void ICanvas::ReleaseMouseCapture() { EmptyCaptures(); }

void ICanvas::EnableTooltips(bool enable)
{
  mEnableTooltips = enable;
  // Tooltips depend on mouse-over, so enabling them turns it on. Disabling them leaves mouse-over
  // as it is.
  if (enable) mEnableMouseOver = true;
}

void ICanvas::OnAppearanceChanged(EUIAppearance appearance)
{
  if (mAppearanceChangedFunc) mAppearanceChangedFunc(appearance);
}

// ---- keys ----

bool ICanvas::OnKeyDown(float x, float y, const IKeyPress& key)
{
  IControl* c = GetMouseControl(x, y, false);
  // The control under the pointer has first say. The background, control 0, is never asked, and a
  // key nobody takes goes to the handler function, whose second argument tells release from press.
  if (c && c != GetControl(0) && c->OnKeyDown(x, y, key)) return true;
  return mKeyHandlerFunc ? mKeyHandlerFunc(key, false) : false;
}

bool ICanvas::OnKeyUp(float x, float y, const IKeyPress& key)
{
  IControl* c = GetMouseControl(x, y, false);
  if (c && c != GetControl(0) && c->OnKeyUp(x, y, key)) return true;
  return mKeyHandlerFunc ? mKeyHandlerFunc(key, true) : false;
}

// ---- value bubbles ----

void ICanvas::ShowBubbleControl(IControl* caller, float x, float y, const char* str, EDirection dir,
                                const IRECT& minimumContentBounds)
{
  if (mBubbleControls.empty()) return;
  // Without multi-touch the first bubble serves all callers, under touch ID 0.
  if (!mEnableMultiTouch)
  {
    mBubbleControls[0]->ShowBubble(caller, x, y, str, dir, minimumContentBounds, 0);
    return;
  }
  std::vector<uint64_t> touches;
  for (uint64_t t : mCaptureOrder)
    if (mCapturedMap[t] == caller) touches.push_back(t);
  // The bubble follows one finger. If the caller is held by none or by several, there is no single
  // touch to tie it to and nothing is shown.
  if (touches.size() != 1) return;
  // A touch that already has a bubble keeps it, so the value does not jump from one bubble to
  // another during a drag.
  for (auto& b : mBubbleControls)
    if (b->GetTouchID() == touches[0])
    {
      b->ShowBubble(caller, x, y, str, dir, minimumContentBounds, touches[0]);
      return;
    }
  // New touches take the bubbles in turn. The counter is shared by all graphics contexts, so it is
  // reduced before use: a 4 left by a context with five bubbles picks bubble 0 in one with two,
  // and the next is 1.
  static size_t next = 0;
  IBubbleControl* b = mBubbleControls[next % mBubbleControls.size()].get();
  next = (next + 1) % mBubbleControls.size();
  b->ShowBubble(caller, x, y, str, dir, minimumContentBounds, touches[0]);
}

// ---- peers and automation hooks ----

void ICanvas::UpdatePeers(IControl* caller, int callerValIdx)
{
  const double value = caller->GetValue(callerValIdx);
  const int paramIdx = caller->GetParamIdx(callerValIdx);
  ForStandardControlsFunc([&](IControl* c) {
    // The caller already has the value. The others are matched slot by slot, since one control may
    // show the parameter in any of its values.
    if (c == caller) return;
    for (int v = 0; v < c->NVals(); ++v)
      if (c->GetParamIdx(v) == paramIdx) c->SetValueFromDelegate(value, v);
  });
}

int ICanvas::GetParamIdxForPTAutomation(float x, float y)
{
  // This asks the control list directly, so captures, an open menu and the corner handle play no
  // part in the answer.
  const int idx = GetMouseControlIdx(x, y, false);
  mLastClickedParam = idx >= 0 ? mControls[(size_t)idx]->GetParamIdx(0) : -1;
  return mLastClickedParam;
}

int ICanvas::GetLastClickedParamForPTAutomation()
{
  const int p = mLastClickedParam;
  // Reading uses the answer up: a second call gives -1 until GetParamIdxForPTAutomation has run
  // again.
  mLastClickedParam = -1;
  return p;
}

void ICanvas::SetPTParameterHighlight(int paramIdx, bool on, int colorIdx)
{
  ForControlWithParam(paramIdx, [on, colorIdx](IControl* c) { c->SetPTParameterHighlight(on, colorIdx); });
}

// ---- value prompts ----

void ICanvas::ClearPromptMenu() { mPromptPopupMenu.Clear(); }

void ICanvas::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* param = control.GetParam(valIdx);
  if (!param) return;
  const int n = param->NDisplayTexts();
  KIT_String current;
  // An enum parameter is always offered as a menu, a bool only if it has display texts. Anything
  // else gets a text field.
  const bool menu = param->Type() == IParam::kTypeEnum || (param->Type() == IParam::kTypeBool && n > 0);
  param->GetDisplay(param->Value(), false, current, menu);
  if (menu)
  {
    ClearPromptMenu();
    for (int k = 0; k < n; ++k)
    {
      const char* text = param->GetDisplayText((double)k);
      // The current entry is found by comparing its text with the displayed value, not by index.
      const bool checked = strcmp(text, current.Get()) == 0;
      mPromptPopupMenu.AddItem(text, -1, checked ? IPopupMenu::kChecked : IPopupMenu::kNoFlags);
    }
    mPromptPopupMenu.SetRootTitle(param->GetName());
    DoCreatePopupMenu(control, mPromptPopupMenu, bounds, valIdx, false);
    return;
  }
  KIT_String text(current.Get());
  if (control.GetPromptShowsParamLabel())
  {
    text.Append(" ");
    text.Append(param->GetLabel());
  }
  CreateTextEntry(control, control.GetText(), bounds, text.Get(), valIdx);
}

void ICanvas::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx)
{
  // The control and slot are recorded before the field opens, because SetControlValueAfterTextEdit
  // reads them to deliver the answer.
  mInTextEntry = &control;
  mTextEntryValIdx = valIdx;
  const int paramIdx = valIdx >= 0 ? control.GetParamIdx(valIdx) : -1;
  if (mTextEntryControl)
    mTextEntryControl->CreateTextEntry(paramIdx, text, bounds, control.GetTextEntryLength(), str ? str : "");
  else
    CreatePlatformTextEntry(paramIdx, text, bounds, control.GetTextEntryLength(), str ? str : "");
  control.SetDirty(false, -1);
}

void ICanvas::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx)
{
  DoCreatePopupMenu(control, menu, bounds, valIdx, false);
}

void ICanvas::DoCreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx, bool isContext)
{
  // A drawn menu still open or closing drops the request before the control is recorded, so
  // that the open menu's answer still reaches the control that asked for it.
  if (mPopupControl && mPopupControl->GetState() != IPopupMenuControl::kCollapsed) return;
  // The press that opened the menu loses its capture here, so OnMouseUp will not end its gesture.
  // SetControlValueAfterPopupMenu does that once the answer is in.
  EmptyCaptures();
  mInPopupMenu = &control;
  mPopupMenuValIdx = valIdx;
  mIsContextMenu = isContext;
  if (mPopupControl)
  {
    mPopupControl->CreatePopupMenu(menu, bounds);
    return;
  }
  bool isAsync = false;
  IPopupMenu* answer = CreatePlatformPopupMenu(menu, bounds, isAsync);
  // A platform menu that blocks has its answer at once. An asynchronous one must deliver it later
  // through the same call, which also clears mInPopupMenu.
  if (!isAsync) SetControlValueAfterPopupMenu(answer);
}

void ICanvas::SetControlValueAfterPopupMenu(IPopupMenu* menu)
{
  IControl* c = mInPopupMenu;
  // With no menu pending there is nobody to answer, so a repeated answer does nothing.
  if (!c) return;
  // A context menu closed without a choice reports -1, a value menu reports null together with the
  // slot it was opened for.
  if (mIsContextMenu)
    c->OnContextSelection(menu ? menu->GetChosenItemIdx() : -1);
  else
    c->OnPopupMenuSelection(menu && menu->GetChosenItemIdx() != -1 ? menu : nullptr, mPopupMenuValIdx);
  // The selection may have removed the control.
  if (mInPopupMenu == c) EndGesture(c);
  mInPopupMenu = nullptr;
}

void ICanvas::SetControlValueAfterTextEdit(const char* str)
{
  IControl* c = mInTextEntry;
  if (!c) return;
  const int valIdx = mTextEntryValIdx;
  const IParam* param = valIdx >= 0 ? c->GetParam(valIdx) : nullptr;
  // Without a parameter there is no range or step to apply, so the control gets the text as typed.
  if (!param)
    c->OnTextEntryCompletion(str, valIdx);
  else
  {
    double v = param->StringToValue(str ? str : "");
    // A text such as "nan" or "inf" names no value: the parameter keeps its own.
    if (!std::isfinite(v))
    {
      mInTextEntry = nullptr;
      return;
    }
    // Rounds to whole steps counted from zero: with step 0.25, a typed 0.6 becomes 0.5.
    if (param->GetStepped() && param->GetStep() > 0.) v = std::round(v / param->GetStep()) * param->GetStep();
    // The clamp must follow the rounding, which can leave the range: with maximum 1 and step 0.4,
    // a typed 1.1 rounds to 1.2 and is brought back to 1.
    v = std::clamp(v, param->GetMin(), param->GetMax());
    const double n = std::clamp(param->GetShape()->ValueToNormalized(v, *param), 0.0, 1.0);
    c->SetValueFromUserInput(n, valIdx);
  }
  // The handler may have opened a text field for another control, and that request must not be
  // wiped.
  if (mInTextEntry == c) mInTextEntry = nullptr;
}

// Opens the same menu as a right press, at a zero-size rectangle on the given point. The parameter
// index is not used, since the control fills the menu itself.
void ICanvas::PopupHostContextMenuForParam(IControl* control, int, float x, float y)
{
  ClearPromptMenu();
  if (!control) return;
  control->CreateContextMenu(mPromptPopupMenu);
  if (mPromptPopupMenu.NItems() > 0) DoCreatePopupMenu(*control, mPromptPopupMenu, IRECT(x, y, x, y), -1, true);
}

void ICanvas::PopupHostContextMenuForParam(int controlIdx, int paramIdx, float x, float y)
{
  PopupHostContextMenuForParam(GetControl(controlIdx), paramIdx, x, y);
}

}  // namespace ideck::icanvas
