// ideck::icanvas::ICanvasView: the editor's view, a flipped, opaque platform::View in the
// host's window. It owns the GPU layer the graphics context's frames are composited onto and
// the redraw timer on the main loop at the context's frame rate, which draws only when a
// control is dirty; the presented pixels are drawn into the window's backing store. Pointer
// and key events become calls of the graphics context. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ICanvas/ICanvasTypes.h"
#include "platform/RunLoop.h"
#include "platform/View.h"
#include "platform/gpu/Presenter.h"

namespace ideck::icanvas {

class ICanvasLinux;
class IControl;

class ICanvasView : public platform::View
{
public:
  explicit ICanvasView(ICanvasLinux* graphics);

  platform::gpu::Layer* GetLayer() const { return mLayer.get(); }
  // Stops the redraw timer and forgets the graphics context; later events are dropped.
  void Detach();
  // One tick of the redraw timer: draws the dirty controls; false when nothing was dirty.
  bool Render();
  // How many frames were drawn (ticks with something dirty), and how many ticks ran.
  int FramesDrawn() const { return mFramesDrawn; }
  int Ticks() const { return mTicks; }
  // Shows the graphics context's present region of a frame's pixels (the drawable's, or the
  // main framebuffer's) in the window, and takes the region; false without a context.
  bool Present(const platform::gpu::Texture& frame);
  // How many platform pop-up menus this view has shown (each counted as it opens).
  int MenusShown() const { return mMenusShown; }
  void NoteMenuShown() { ++mMenusShown; }

  // Redraw pacing: the timer ticks at the frame rate while things change. After a second of
  // ticks with nothing dirty it ticks every kIdleIntervalMs only (a control that changes by
  // itself is still seen), and a control becoming dirty or any input brings the frame rate
  // back at once.
  static constexpr unsigned kIdleIntervalMs = 250;
  bool IsIdle() const { return mIdle; }
  void Wake();

  // The platform text field (ICanvasLinux_textentry.cpp): the desktop's field editor laid
  // over a rectangle of the view (view points) with the text selected. Return, keypad Enter,
  // Tab and the keyboard going elsewhere hand the text to the graphics context; Escape and
  // EndUserInput drop it. The text goes only to the control the field was opened for: once
  // another control is in text entry, it is dropped. One at a time: a second is ignored.
  // Without a shown window no field opens and the control in text entry is cleared.
  void CreateTextEntry(int paramIdx, const IText& text, const std::string& initial, int maxLength,
                       const platform::Rect& rect);
  void EndUserInput();
  // The open field's place (a subview of this view), or null.
  platform::View* GetTextFieldView() const { return mTextFieldView.get(); }

  bool IsFlipped() const override { return true; }
  bool IsOpaque() const override { return mGraphics && mPresenter.HasFrame(); }
  bool AcceptsFirstResponder() const override { return true; }
  void SetFrame(const platform::Rect& frame) override;
  void Draw(platform::Graphics& g, const platform::Rect& dirty) override;
  void MouseDown(const platform::Event& e) override;
  void MouseUp(const platform::Event& e) override;
  void MouseDragged(const platform::Event& e) override;
  void MouseMoved(const platform::Event& e) override;
  void MouseEntered(const platform::Event& e) override;
  void MouseExited(const platform::Event& e) override;
  void RightMouseDragged(const platform::Event& e) override;
  void RightMouseDown(const platform::Event& e) override;
  void RightMouseUp(const platform::Event& e) override;
  void ScrollWheel(const platform::Event& e) override;
  void KeyDown(const platform::Event& e) override;
  void KeyUp(const platform::Event& e) override;

protected:
  ~ICanvasView() override;

private:
  // The event's position in GUI points, after the cursor-lock step.
  IMouseInfo MouseInfo(const platform::Event& e, bool right);
  void MouseDownOrDouble(const platform::Event& e, bool right);
  // A drag's step to the graphics context; the window is in a live resize while a step of a
  // corner drag resizes it.
  void DragTo(const IMouseInfo& info);
  // Follows the window's backing scale (a screen of another scale, GDK_SCALE).
  void TrackBackingScale();
  void OnPresent();
  // A rectangle of the presented frame's pixels in view points.
  platform::Rect ToViewRect(const platform::gpu::Region& px) const;
  void Tick();
  // Whether the renderer's device is lost, as a read-back found it or the driver says now;
  // and the renderer made again after that, at a tick outside every nested loop (when it
  // cannot be, the user is told once in an alert, and nothing more is drawn or tried).
  bool RendererLost();
  void RecoverRenderer();
  void StartTimer(unsigned intervalMs);
  unsigned FrameIntervalMs() const;
  void CommitTextEntry();
  bool TextEntryKey(const platform::Event& e);

  ICanvasLinux* mGraphics;
  std::shared_ptr<platform::gpu::Layer> mLayer;
  platform::RunLoop::TimerId mTimer = 0;
  IRECTList mDirtyRects;
  // The presented frames' pixels, 0xAARRGGBB premultiplied: each present reads back only
  // what its frame composited.
  platform::gpu::Presenter mPresenter;
  std::vector<platform::gpu::Region> mChanged;  // kept from frame to frame: no allocation per frame
  bool mDeviceLost = false;  // a read-back found the device lost
  bool mRendererFailed = false;  // no new device could be made: nothing more is tried
  float mPrevX = 0.f, mPrevY = 0.f;
  bool mMouseOutDuringDrag = false;  // left while a control held the mouse: OnMouseOut on release
  int mFramesDrawn = 0;
  int mTicks = 0;
  int mMenusShown = 0;
  int mIdleTicks = 0;  // ticks in a row with nothing dirty
  bool mIdle = false;
  platform::Ref<platform::View> mTextFieldView;  // where the open text field sits, or null
  std::string mTextFieldText;  // the open field's text as the user left it
  const IControl* mTextFieldControl = nullptr;  // the control it was opened for; compared only
};

// The virtual-key code and flags of a key event of the platform (codes numbered as in
// platform/Keys); flag 1: a virtual key, 4 Shift, 8 Command, 16 Option, 32 Control.
int PlatformKeyToVK(const platform::Event& e, int& flags);

}  // namespace ideck::icanvas
