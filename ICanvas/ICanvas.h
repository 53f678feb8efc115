// ideck::icanvas::ICanvas: the graphics context of one open editor. It owns every attached
// control (in one list, which is the drawing order, and a map from tags), holds the size
// and both scales, finds and caches bitmaps, SVG documents and fonts, draws the dirty
// controls each frame, dispatches pointer and key events, and offers the drawing interface
// on top of a handful of path slots. It is abstract: a drawing back end fills the path,
// bitmap and text slots, and a platform class the window, cursor, menu and text-field ones.
// Main thread only.
//
// Sections: construction; controls and tags; special controls; visiting; the delegate's
// view; scale and size; drawing cycle; input dispatch; drawing interface; text, filmstrip
// and lines; SVG; resources; back-end slots; platform slots; fields.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ICanvas/ICanvasBitmap.h"
#include "ICanvas/ICanvasConstants.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/ICanvasSVG.h"
#include "ICanvas/IControl.h"
#include "ICanvas/IPopupMenu.h"
#include "IDeck/IDeckEditorView.h"
#include "KIT/KIT_String.h"

namespace ideck {
class IParam;
}

namespace ideck::icanvas {

class ICEditorDelegate;
class IBubbleControl;
class ICornerResizerControl;
class IFPSDisplayControl;
class IPopupMenuControl;
class ITextEntryControl;
struct IVStyle;

// An offscreen target: its back-end image, the rectangle it covers in GUI points, and the
// control that made it with a copy of that control's drawing rectangle; a cached layer is
// redrawn when that rectangle or the scale changed, or when it was marked invalid.
class ILayer
{
public:
  ILayer(std::unique_ptr<APIBitmap> bitmap, const IRECT& layerRect, IControl* control, const IRECT& controlRect)
      : mBitmap(std::move(bitmap)), mControl(control), mControlRECT(controlRect), mRECT(layerRect)
  {}

  APIBitmap* GetAPIBitmap() const { return mBitmap.get(); }
  std::unique_ptr<APIBitmap> TakeAPIBitmap() { return std::move(mBitmap); }
  // The layer as a one-frame bitmap of its pixel size over its scale.
  IBitmap GetBitmap() const { return IBitmap(mBitmap.get(), 1, false, ""); }
  const IRECT& Bounds() const { return mRECT; }
  IControl* GetControl() const { return mControl; }
  const IRECT& GetControlRECT() const { return mControlRECT; }
  void Invalidate() { mInvalid = true; }
  bool IsInvalid() const { return mInvalid; }

private:
  friend class ICanvas;
  std::unique_ptr<APIBitmap> mBitmap;
  IControl* mControl;
  IRECT mControlRECT;
  IRECT mRECT;
  bool mInvalid = false;
};
using ILayerPtr = std::unique_ptr<ILayer>;

// A drop shadow: the paint, blur size and offset in GUI points, the opacity, and whether
// the layer's own content stays (false leaves only the shadow).
struct IShadow
{
  IPattern mPattern = COLOR_BLACK_DROP_SHADOW;
  float mBlurSize = 0.f;
  float mXOffset = 0.f;
  float mYOffset = 0.f;
  float mOpacity = 1.f;
  bool mDrawForeground = true;

  IShadow() = default;
  IShadow(const IPattern& pattern, float blurSize, float xOffset, float yOffset, float opacity, bool drawForeground)
      : mPattern(pattern),
        mBlurSize(blurSize),
        mXOffset(xOffset),
        mYOffset(yOffset),
        mOpacity(opacity),
        mDrawForeground(drawForeground)
  {}
};

class ICanvas : public IEditorView
{
public:
  using IKeyHandlerFunc = std::function<bool(const IKeyPress& key, bool isUp)>;
  using IDisplayTickFunc = std::function<void()>;
  using IUIAppearanceChangedFunc = std::function<void(EUIAppearance)>;

  // ---- construction ----
  ICanvas(ICEditorDelegate& dlg, int w, int h, int fps = 60, float scale = 1.f);
  ~ICanvas() override;
  ICanvas(const ICanvas&) = delete;
  ICanvas& operator=(const ICanvas&) = delete;

  // ---- controls and tags ----
  // Takes ownership once attached; null (the caller keeps the control) when tag is taken.
  IControl* AttachControl(IControl* control, int tag = -1, const char* group = "");
  IControl* GetControlWithTag(int tag) const;
  IControl* GetControlWithParamIdx(int paramIdx) const;
  IControl* GetControl(int idx) const { return idx >= 0 && idx < NControls() ? mControls[(size_t)idx].get() : nullptr; }
  int NControls() const { return (int)mControls.size(); }
  int GetControlIdx(const IControl* control) const;
  void RemoveControl(IControl* control);
  void RemoveControl(int idx);
  void RemoveControlWithTag(int tag);
  void RemoveControls(int fromIdx);
  void RemoveAllControls();
  void SetControlPosition(IControl* control, float x, float y);
  void SetControlSize(IControl* control, float w, float h);
  void SetControlBounds(IControl* control, const IRECT& r);
  void HideControl(int paramIdx, bool hide);
  void DisableControl(int paramIdx, bool disable);

  // ---- special controls: the background goes to index 0 of the list ----
  void AttachBackground(const char* fileName);
  void AttachSVGBackground(const char* fileName);
  void AttachPanelBackground(const IPattern& pattern);
  // Inserts a background control made by the caller at index 0 (no tag, no group).
  void AttachBackgroundControl(IControl* control);
  // The resize handle in the bottom-right corner; a second one is deleted.
  void AttachCornerResizer(EUIResizerMode mode = kResizeModeScale, bool layoutOnResize = false,
                           const IColor& color = COLOR_TRANSLUCENT, const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.f);
  void AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode = kResizeModeScale,
                           bool layoutOnResize = false);
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  EUIResizerMode GetResizerMode() const { return mGUISizeMode; }
  // Value bubbles: any number; ShowBubbleControl uses them.
  void AttachBubbleControl(const IText& text = DEFAULT_TEXT);
  void AttachBubbleControl(IBubbleControl* control);
  int NBubbleControls() const { return (int)mBubbleControls.size(); }
  IBubbleControl* GetBubbleControl(int i) const;
  // A popup menu and a text field that the context draws itself, in place of the platform's;
  // once attached, every menu and text prompt goes to them. A second attach does nothing.
  void AttachPopupMenuControl(const IText& text = DEFAULT_TEXT, const IRECT& bounds = IRECT());
  IPopupMenuControl* GetPopupMenuControl() const { return mPopupControl.get(); }
  void AttachTextEntryControl();
  ITextEntryControl* GetTextEntryControl() const { return mTextEntryControl.get(); }
  void ShowFPSDisplay(bool enable);
  bool ShowingFPSDisplay() const { return mPerfDisplay != nullptr; }
  IFPSDisplayControl* GetFPSDisplay() const { return mPerfDisplay.get(); }

  // ---- visiting ----
  void ForAllControlsFunc(const std::function<void(IControl*)>& func);
  template <typename T, typename... Args>
  void ForAllControls(T method, Args... args)
  {
    ForAllControlsFunc([&](IControl* c) { (c->*method)(args...); });
  }
  void ForStandardControlsFunc(const std::function<void(IControl*)>& func);
  void ForControlWithParam(int paramIdx, const std::function<void(IControl*)>& func);
  void ForControlWithParam(const std::initializer_list<int>& params, const std::function<void(IControl*)>& func);
  void ForControlInGroup(const char* group, const std::function<void(IControl*)>& func);
  template <typename T, typename... Args>
  void ForMatchingControls(T method, int paramIdx, Args... args)
  {
    ForControlWithParam(paramIdx, [&](IControl* c) { (c->*method)(args...); });
  }
  void SetAllControlsDirty() override;
  void SetAllControlsClean();
  void OnGUIIdle();
  void AssignParamNameToolTips();

  // ---- the editor delegate's view of the context (ICanvasEditorView.cpp) ----
  void GetEditorSize(int& width, int& height, float& drawScale) const override;
  void ResizeEditor(int width, int height, float drawScale) override;
  bool KeyAtMouse(const IKeyPress& key, bool isUp) override;
  void SendControlValueFromDelegate(int ctrlTag, double normalizedValue) override;
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) override;
  void SendMidiMsgFromDelegate(const IMidiMsg& msg) override;
  void SendParameterValueFromDelegate(int paramIdx, double normalizedValue) override;

  // ---- scale and size ----
  void SetScreenScale(float scale) override;
  void Resize(int w, int h, float scale, bool needsPlatformResize = true);
  void SetScaleConstraints(float lo, float hi);
  void SetLayoutOnResize(bool layout) { mLayoutOnResize = layout; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int WindowWidth() const { return (int)((float)mWidth * mDrawScale); }
  int WindowHeight() const { return (int)((float)mHeight * mDrawScale); }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  int GetRoundedScreenScale() const;
  float GetMinScale() const { return mMinScale; }
  float GetMaxScale() const { return mMaxScale; }
  IRECT GetBounds() const { return {0.f, 0.f, (float)mWidth, (float)mHeight}; }
  ICEditorDelegate* GetDelegate() const { return mDelegate; }
  const char* GetSharedResourcesSubPath() const { return mSharedResourcesSubPath.Get(); }
  void SetSharedResourcesSubPath(const char* p) { mSharedResourcesSubPath.Set(p); }

  // ---- drawing cycle ----
  // Runs the display tick and animations, appends one padded rectangle per dirty control.
  bool IsDirty(IRECTList& rects);
  void Draw(IRECTList& rects);
  void SetStrictDrawing(bool strict);
  void SetDisplayTickFunc(IDisplayTickFunc f) { mDisplayTickFunc = std::move(f); }
  const IRECT& GetClipRegion() const { return mClipRECT; }
  // The passes of the frame being drawn (of the last one, between frames): rectangles in
  // points, pixel-aligned at the backing scale. The back end presents only these.
  const IRECTList& GetFrameRegion() const { return mFrameRegion; }

  // ---- input dispatch ----
  void OnMouseDown(const std::vector<IMouseInfo>& points);
  void OnMouseUp(const std::vector<IMouseInfo>& points);
  void OnMouseDrag(const std::vector<IMouseInfo>& points);
  void OnTouchCancelled(const std::vector<IMouseInfo>& points);
  bool OnMouseDblClick(float x, float y, const IMouseMod& mod);
  bool OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float delta);
  bool OnKeyDown(float x, float y, const IKeyPress& key);
  bool OnKeyUp(float x, float y, const IKeyPress& key);
  void OnDrop(const char* path, float x, float y);
  void OnDropMultiple(const std::vector<const char*>& paths, float x, float y);
  void OnDragResize(float x, float y);
  // Starts a drag of the corner resizer from the last press. The editor's bottom-right
  // corner then keeps its distance from the pointer, so that it follows the pointer.
  void StartDragResize();
  bool IsDragResizing() const { return mResizingInProcess; }
  void EndDragResize();
  void ReleaseMouseCapture();
  void EnableTooltips(bool enable);
  bool TooltipsEnabled() const { return mEnableTooltips; }
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  void EnableMultiTouch(bool enable) { mEnableMultiTouch = enable; }
  void SetKeyHandlerFunc(IKeyHandlerFunc f) { mKeyHandlerFunc = std::move(f); }
  // Letter keys play MIDI notes laid out like a piano from A, Z and X shift the octave;
  // the notes go to the plug-in object and then to func (which may be empty).
  void SetQwertyMidiKeyHandlerFunc(std::function<void(const IMidiMsg&)> func = nullptr);
  // Gives every vector control of the list the same style.
  void StyleAllVectorControls(const IVStyle& style);

  // ---- gestures (entry points for a platform that recognises them) ----
  virtual void AttachGestureRecognizer(EGestureType type);
  void AttachGestureRecognizerToRegion(const IRECT& bounds, EGestureType type, IGestureFunc func);
  void ClearGestureRegions();
  bool RespondsToGesture(float x, float y);
  void OnGestureRecognized(const IGestureInfo& info);
  const std::vector<EGestureType>& GetRegisteredGestures() const { return mRegisteredGestures; }
  void SetUIAppearanceChangedFunc(IUIAppearanceChangedFunc f) { mAppearanceChangedFunc = std::move(f); }
  void OnAppearanceChanged(EUIAppearance appearance);
  IControl* GetMouseControl(float x, float y, bool capture, bool mouseOver = false, uint64_t touchID = 0);
  int GetMouseControlIdx(float x, float y, bool mouseOver = false);
  IControl* GetMouseOverControl() const { return mMouseOver; }
  int GetMouseOverIdx() const { return mMouseOverIdx; }
  bool IsCaptured(const IControl* control) const;
  bool ControlIsCaptured() const { return !mCapturedMap.empty(); }
  void GetMouseDownPoint(float& x, float& y) const
  {
    x = mMouseDownX;
    y = mMouseDownY;
  }
  void PromptUserInput(IControl& control, const IRECT& bounds, int valIdx = 0);
  // Shows the value of caller in a bubble at (x, y): beside it (horizontal) or above it.
  void ShowBubbleControl(IControl* caller, float x, float y, const char* str, EDirection dir = kHorizontal,
                         const IRECT& minimumContentBounds = IRECT());
  void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
  void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "", int valIdx = 0);
  void SetControlValueAfterPopupMenu(IPopupMenu* menu);
  void SetControlValueAfterTextEdit(const char* str);
  void PopupHostContextMenuForParam(IControl* control, int paramIdx, float x, float y);
  void PopupHostContextMenuForParam(int controlIdx, int paramIdx, float x, float y);
  void UpdatePeers(IControl* caller, int callerValIdx);
  int GetParamIdxForPTAutomation(float x, float y);
  int GetLastClickedParamForPTAutomation();
  void SetPTParameterHighlight(int paramIdx, bool on, int colorIdx);
  IControl* GetControlInTextEntry() const { return mInTextEntry; }
  // Forgets the control in text entry without completing it (a dismissed drawn text entry).
  void ClearInTextEntryControl() { mInTextEntry = nullptr; }
  IControl* GetControlInPopupMenu() const { return mInPopupMenu; }
  IPopupMenu& GetPromptMenu() { return mPromptPopupMenu; }
  ECursor GetCursorKind() const { return mCursorType; }
  bool IsCursorHidden() const { return mCursorHidden; }

  // ---- drawing interface ----
  virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                        float thickness = 1.f);
  virtual void DrawDottedLine(const IColor& color, float x1, float y1, float x2, float y2,
                              const IBlend* blend = nullptr, float thickness = 1.f, float dashLen = 2.f);
  virtual void DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                            const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius = 5.f,
                             const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawRoundRect(const IColor& color, const IRECT& bounds, float cTL, float cTR, float cBL, float cBR,
                             const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawDottedRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr,
                              float thickness = 1.f, float dashLen = 2.f);
  virtual void DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                       const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr,
                          float thickness = 1.f);
  virtual void DrawEllipse(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr,
                           float thickness = 1.f);
  virtual void DrawEllipse(const IColor& color, float x, float y, float r1, float r2, float angle = 0.f,
                           const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawConvexPolygon(const IColor& color, const float* x, const float* y, int npoints,
                                 const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawGrid(const IColor& color, const IRECT& bounds, float gridSizeH, float gridSizeV,
                        const IBlend* blend = nullptr, float thickness = 1.f);
  virtual void DrawData(const IColor& color, const IRECT& bounds, const float* normYPoints, int nPoints,
                        const float* normXPoints = nullptr, const IBlend* blend = nullptr, float thickness = 1.f,
                        const IColor* fillColor = nullptr);
  virtual void DrawPoint(const IColor& color, float x, float y, const IBlend* blend = nullptr);
  virtual void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                            const IBlend* blend = nullptr);
  virtual void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  virtual void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius = 5.f,
                             const IBlend* blend = nullptr);
  virtual void FillRoundRect(const IColor& color, const IRECT& bounds, float cTL, float cTR, float cBL, float cBR,
                             const IBlend* blend = nullptr);
  virtual void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr);
  virtual void FillEllipse(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr);
  virtual void FillEllipse(const IColor& color, float x, float y, float r1, float r2, float angle = 0.f,
                           const IBlend* blend = nullptr);
  virtual void FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                       const IBlend* blend = nullptr);
  virtual void FillConvexPolygon(const IColor& color, const float* x, const float* y, int npoints,
                                 const IBlend* blend = nullptr);
  virtual void DrawFittedBitmap(const IBitmap& bitmap, const IRECT& bounds, const IBlend* blend = nullptr);
  virtual void DrawRotatedBitmap(const IBitmap& bitmap, float destCentreX, float destCentreY, double angle,
                                 const IBlend* blend = nullptr);
  virtual void DrawMultiLineText(const IText& text, const char* str, const IRECT& bounds,
                                 const IBlend* blend = nullptr);
  virtual void DrawFastDropShadow(const IRECT&, const IRECT&, float = 5.f, float = 5.f, float = 10.f,
                                  const IBlend* = nullptr)
  {}

  void PathTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
  void PathRect(const IRECT& bounds);
  // Radii in the order top-left, top-right, bottom-left, bottom-right.
  void PathRoundRect(const IRECT& bounds, float ctl, float ctr, float cbl, float cbr);
  void PathRoundRect(const IRECT& bounds, float cr) { PathRoundRect(bounds, cr, cr, cr, cr); }
  void PathConvexPolygon(const float* x, const float* y, int nPoints);
  void PathCircle(float cx, float cy, float r);
  void PathEllipse(const IRECT& bounds);
  void PathEllipse(float x, float y, float r1, float r2, float angle = 0.f);
  void PathTransformSave();
  void PathTransformRestore();
  void PathTransformReset(bool clearStates = false);
  void PathTransformTranslate(float x, float y);
  void PathTransformScale(float x, float y);
  void PathTransformScale(float s) { PathTransformScale(s, s); }
  void PathTransformRotate(float angle);
  void PathTransformSkew(float xAngle, float yAngle);
  void PathTransformMatrix(const IMatrix& m);
  void PathClipRegion(const IRECT& r = IRECT());
  const IMatrix& GetTransform() const { return mTransform; }
  int TransformStackDepth() const { return (int)mTransformStates.size(); }
  void CalculateTextRotation(const IText& text, const IRECT& bounds, IRECT& rect, double& tx, double& ty) const;
  void DoMeasureTextRotation(const IText& text, const IRECT& bounds, IRECT& rect) const;

  // ---- text, filmstrip and lines ----
  void DrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr);
  void DrawText(const IText& text, const char* str, float x, float y, const IBlend* blend = nullptr);
  virtual float MeasureText(const IText& text, const char* str, IRECT& bounds) const;
  // Frame counted from 1; out-of-range frames are clamped.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame = 1, const IBlend* blend = nullptr);
  void DrawBitmapedText(const IBitmap& bitmap, const IRECT& bounds, IText& text, IBlend* blend, const char* str,
                        bool vCenter = true, bool multiline = false, int charWidth = 6, int charHeight = 12,
                        int charOffset = 0);
  void DrawLineAcross(const IColor& color, const IRECT& bounds, EDirection dir, float pos,
                      const IBlend* blend = nullptr, float thickness = 1.f);
  void DrawVerticalLine(const IColor& color, const IRECT& bounds, float x, const IBlend* blend = nullptr,
                        float thickness = 1.f);
  void DrawHorizontalLine(const IColor& color, const IRECT& bounds, float y, const IBlend* blend = nullptr,
                          float thickness = 1.f);
  void DrawVerticalLine(const IColor& color, float xi, float yLo, float yHi, const IBlend* blend = nullptr,
                        float thickness = 1.f);
  void DrawHorizontalLine(const IColor& color, float yi, float xLo, float xHi, const IBlend* blend = nullptr,
                          float thickness = 1.f);
  void DrawRadialLine(const IColor& color, float cx, float cy, float angle, float rMin, float rMax,
                      const IBlend* blend = nullptr, float thickness = 1.f);
  void PathRadialLine(float cx, float cy, float angle, float rMin, float rMax);

  // ---- SVG ----
  // Scales the image uniformly into dest, at dest's top-left corner.
  virtual void DrawSVG(const ISVG& svg, const IRECT& dest, const IBlend* blend = nullptr,
                       const IColor* strokeColor = nullptr, const IColor* fillColor = nullptr);
  virtual void DrawRotatedSVG(const ISVG& svg, float destCentreX, float destCentreY, float width, float height,
                              double angle, const IBlend* blend = nullptr);
  void DoDrawSVG(const ISVG& svg, const IBlend* blend = nullptr, const IColor* strokeColor = nullptr,
                 const IColor* fillColor = nullptr);
  static IPattern GetSVGPattern(const SVGPaint& paint, float opacity);

  // ---- resources ----
  EResourceLocation SearchImageResource(const char* name, const char* type, KIT_String& result, int targetScale,
                                        int& sourceScale);
  virtual std::vector<unsigned char> LoadResource(const char* name, const char* type);
  virtual IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0);
  virtual IBitmap LoadBitmap(const char* name, const void* data, int dataSize, int nStates = 1,
                             bool framesAreHorizontal = false, int targetScale = 0);
  APIBitmap* SearchBitmapInCache(const char* name, int targetScale, int& sourceScale);
  virtual void RetainBitmap(const IBitmap& bitmap, const char* cacheName);
  virtual void ReleaseBitmap(const IBitmap& bitmap);
  virtual IBitmap ScaleBitmap(const IBitmap& srcBitmap, const char* cacheName, int targetScale);
  IBitmap GetScaledBitmap(IBitmap& src);
  virtual ISVG LoadSVG(const char* name, const char* units = "px", float dpi = 72.f);
  virtual ISVG LoadSVG(const char* name, const void* data, int dataSize, const char* units = "px", float dpi = 72.f);
  virtual bool LoadFont(const char* fontID, const char* fileNameOrResID);
  virtual bool LoadFont(const char* fontID, void* data, int dataSize);
  bool LoadFont(const char* fontID, const char* fontName, ETextStyle style);

  // ---- layers ----
  // Drawing goes to the top layer of the stack, or to the window when it is empty.
  void StartLayer(IControl* control, const IRECT& r, bool cacheable = false);
  ILayerPtr EndLayer();
  // The stack holds the pushed layer until it is popped; PopLayer hands it back.
  void PushLayer(ILayer* layer);
  ILayer* PopLayer();
  // Pushes a finished layer again (emptying the pointer) so that drawing adds to it.
  void ResumeLayer(ILayerPtr& layer);
  // Whether a cached layer can be composited as it is.
  bool CheckLayer(const ILayerPtr& layer);
  // Composites at the layer's own rectangle, whatever transform the caller has set.
  void DrawLayer(const ILayerPtr& layer, const IBlend* blend = nullptr);
  // Composites into bounds within the caller's transform.
  void DrawFittedLayer(const ILayerPtr& layer, const IRECT& bounds, const IBlend* blend = nullptr);
  void DrawRotatedLayer(const ILayerPtr& layer, double angle);
  // Blurs the layer's alpha and has the back end paint the shadow through it.
  void ApplyLayerDropShadow(ILayerPtr& layer, const IShadow& shadow);
  int LayerDepth() const { return (int)mLayers.size(); }

  // ---- back-end slots ----
  virtual void BeginFrame();
  virtual void OnViewInitialized(void*) {}
  virtual void OnViewDestroyed() {}
  virtual void EndFrame() {}
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY,
                          const IBlend* blend = nullptr) = 0;
  virtual IColor GetPoint(int x, int y) = 0;
  virtual void* GetDrawContext() = 0;
  virtual const char* GetDrawingAPIStr() = 0;
  virtual bool BitmapExtSupported(const char* ext) = 0;
  virtual void UpdateLayer() {}
  // A layer's pixels, four bytes each, rows of its pixel width; empty when they cannot be read.
  virtual void GetLayerBitmapData(const ILayerPtr&, std::vector<uint8_t>& data) { data.clear(); }
  // Paints the shadow through the blurred alpha in mask (the layer's colours kept).
  virtual void ApplyShadowMask(ILayerPtr&, std::vector<uint8_t>&, const IShadow&) {}
  virtual void PathClear() = 0;
  virtual void PathClose() = 0;
  virtual void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding = kCW) = 0;
  virtual void PathMoveTo(float x, float y) = 0;
  virtual void PathLineTo(float x, float y) = 0;
  virtual void PathSetWinding(bool) {}
  virtual void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) = 0;
  virtual void PathQuadraticBezierTo(float cx, float cy, float x2, float y2) = 0;
  virtual void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(),
                          const IBlend* blend = nullptr) = 0;
  virtual void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                        const IBlend* blend = nullptr) = 0;
  virtual void PathTransformSetMatrix(const IMatrix& m) = 0;
  virtual void CompleteRegion(const IRECT&) {}
  virtual void SetClipRegion(const IRECT& r) = 0;
  virtual void DrawResize() {}
  virtual float GetBackingPixelScale() const { return mScreenScale * mDrawScale; }
  virtual bool AssetsLoaded() { return true; }
  virtual APIBitmap* LoadAPIBitmap(const char* fileNameOrResID, int scale, EResourceLocation location,
                                   const char* ext) = 0;
  virtual APIBitmap* LoadAPIBitmap(const char* name, const void* data, int dataSize, int scale) = 0;
  virtual APIBitmap* CreateAPIBitmap(int width, int height, float scale, double drawScale, bool cacheable = false) = 0;
  virtual bool LoadAPIFont(const char* fontID, const PlatformFontPtr& font) = 0;
  virtual int AlphaChannel() const = 0;
  virtual bool FlippedBitmap() const = 0;
  virtual float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const = 0;
  virtual void DoDrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* blend = nullptr) = 0;

  // ---- platform slots ----
  virtual void AttachPlatformView(const IRECT&, void*) {}
  virtual void RemovePlatformView(void*) {}
  virtual void HidePlatformView(void*, bool) {}
  virtual void GetMouseLocation(float& x, float& y) const = 0;
  virtual void HideMouseCursor(bool hide = true, bool lock = true) = 0;
  virtual void MoveMouseCursor(float x, float y) = 0;
  // Stores the kind and answers the one shown before.
  virtual ECursor SetMouseCursor(ECursor cursorType = kArrow);
  virtual void ForceEndUserEdit() = 0;
  void* OpenWindow(void* parent) override = 0;
  void CloseWindow() override = 0;
  virtual void* GetWindow() = 0;
  bool WindowIsOpen() override { return GetWindow() != nullptr; }
  virtual bool GetTextFromClipboard(KIT_String& str) = 0;
  virtual bool SetTextInClipboard(const char* str) = 0;
  virtual bool SetFilePathInClipboard(const char*) { return false; }
  virtual bool InitiateExternalFileDragDrop(const char*, const IRECT&) { return false; }
  virtual void UpdateTooltips() = 0;
  virtual EMsgBoxResult ShowMessageBox(const char* str, const char* caption, EMsgBoxType type) = 0;
  // The panel's window carries the title (the command that opened it).
  virtual void PromptForFile(KIT_String& fileName, KIT_String& path, EFileAction action = kFileOpen,
                             const char* ext = "", const char* title = "") = 0;
  virtual void PromptForDirectory(KIT_String& dir) = 0;
  virtual bool PromptForColor(IColor& color, const char* str = "") = 0;
  virtual bool OpenURL(const char* url, const char* msgWindowTitle = nullptr, const char* confirmMsg = nullptr,
                       const char* errMsgOnFailure = nullptr) = 0;
  virtual const char* GetPlatformAPIStr() { return ""; }
  virtual bool RevealPathInExplorerOrFinder(KIT_String&, bool = false) { return false; }
  virtual void SetWinModuleHandle(void*) {}
  virtual void* GetWinModuleHandle() { return nullptr; }
  virtual void ClientToScreen(float&, float&) {}
  virtual PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fileNameOrResID) = 0;
  virtual PlatformFontPtr LoadPlatformFont(const char* fontID, void* data, int dataSize) = 0;
  virtual PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fontName, ETextStyle style) = 0;
  virtual void CachePlatformFont(const char* fontID, const PlatformFontPtr& font) = 0;
  virtual const char* GetBundleID() const { return ""; }
  virtual const char* GetAppGroupID() const { return ""; }
  virtual void ActivateGLContext() {}
  virtual void DeactivateGLContext() {}
  virtual void CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                       const char* str) = 0;
  // Shows the menu. A synchronous platform sets isAsync false and answers the menu with its
  // choice (or null when dismissed); an asynchronous one answers null and later calls
  // SetControlValueAfterPopupMenu itself.
  virtual IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync) = 0;
  virtual bool PlatformSupportsMultiTouch() const { return false; }
  virtual float GetPlatformWindowScale() const { return 1.f; }
  virtual void PlatformResize(bool) {}
  // The largest size, in window points, that the editor can take with its window's top-left
  // corner where it is and the window inside the work area of its screen; false when that is
  // not known (no window, no screens). A corner drag stops there.
  virtual bool GetRoomOnScreen(float&, float&) { return false; }
  virtual EUIAppearance GetUIAppearance() const { return kLight; }
  // Told when a control becomes dirty: a platform class whose redraw timer slows down while
  // nothing changes brings it back to the frame rate.
  virtual void OnControlDirtied() {}

protected:
  // The drawing cycle's steps.
  void DrawPass(const IRECT& bounds, float scale);
  void DrawControl(IControl* control, const IRECT& bounds, float scale);
  void PrepareRegion(const IRECT& r);
  void SetPathTransform(const IMatrix& m);
  // The shared path of every menu the context opens.
  void DoCreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx, bool isContext);
  void ClearPromptMenu();
  void EmptyCaptures();
  void ReleaseControl(IControl* control);
  void RemoveFromList(int idx);
  void InitSpecialControl(IControl* control);
  void ApplyWindowSize(bool needsPlatformResize);
  IBitmap UseImage(APIBitmap* image, bool loaded, int nStates, bool framesAreHorizontal, const char* name,
                   int targetScale);
  void BeginGesture(IControl* control);
  void EndGesture(IControl* control);

  ICEditorDelegate* mDelegate;
  std::vector<std::unique_ptr<IControl>> mControls;
  std::unordered_map<int, IControl*> mCtrlTags;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::vector<std::unique_ptr<IBubbleControl>> mBubbleControls;
  std::unique_ptr<IFPSDisplayControl> mPerfDisplay;
  std::unique_ptr<ITextEntryControl> mTextEntryControl;
  std::unique_ptr<IPopupMenuControl> mPopupControl;
  IPopupMenu mPromptPopupMenu;
  KIT_String mSharedResourcesSubPath;
  ECursor mCursorType = kArrow;
  int mWidth;
  int mHeight;
  int mFPS;
  float mScreenScale = 1.f;
  float mDrawScale;
  std::unordered_map<uint64_t, IControl*> mCapturedMap;
  std::vector<uint64_t> mCaptureOrder;  // touch ids in the order they captured
  IControl* mMouseOver = nullptr;
  IControl* mInTextEntry = nullptr;
  IControl* mInPopupMenu = nullptr;
  bool mIsContextMenu = false;
  int mTextEntryValIdx = -1;
  int mPopupMenuValIdx = -1;
  int mMouseOverIdx = -1;
  float mMouseDownX = -1.f;
  float mMouseDownY = -1.f;
  float mDragCornerX = 0.f;  // from the pointer to the corner, in window points, while drag-resizing
  float mDragCornerY = 0.f;
  float mMinScale = 0.5f;
  float mMaxScale = 4.f;
  int mLastClickedParam = -1;
  bool mEnableMouseOver = false;
  bool mStrict = false;
  IRECTList mFrameRegion;
  bool mEnableTooltips = false;
  bool mResizingInProcess = false;
  bool mLayoutOnResize = false;
  bool mEnableMultiTouch = false;
  EUIResizerMode mGUISizeMode = kResizeModeScale;
  double mPrevTimestamp = 0.;
  IKeyHandlerFunc mKeyHandlerFunc;
  std::vector<EGestureType> mRegisteredGestures;
  IRECTList mGestureRegions;
  std::unordered_map<int, IGestureFunc> mGestureRegionFuncs;
  IDisplayTickFunc mDisplayTickFunc;
  IUIAppearanceChangedFunc mAppearanceChangedFunc;
  bool mCursorHidden = false;
  bool mCursorLock = false;
  float mXTranslation = 0.f;
  float mYTranslation = 0.f;
  std::deque<ILayer*> mLayers;
  IRECT mClipRECT;
  IMatrix mTransform;
  std::deque<IMatrix> mTransformStates;
};

// The delegate's context is the one its make-graphics function made: an ICanvas.
inline ICanvas* ICEditorDelegate::GetUI() const { return static_cast<ICanvas*>(mGraphics); }

}  // namespace ideck::icanvas
