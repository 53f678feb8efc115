// The editor's view (ICanvasLinux_view.h): the redraw timer and render rule, presentation of
// the GPU layer's frames into the window's backing store, scale tracking, and the event road
// from platform events to the graphics context.
//
// Sections: lifetime; redraw and presentation; pointer events; keys.
#include "ICanvas/Platforms/ICanvasLinux_view.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "ICanvas/Platforms/ICanvasLinux.h"
#include "KIT/KIT_StartupTrace.h"
#include "platform/Event.h"
#include "platform/FieldEditor.h"
#include "platform/Graphics.h"
#include "platform/Window.h"
#include "platform/gpu/Gpu.h"

namespace ideck::icanvas {

// ---- lifetime ----

ICanvasView::ICanvasView(ICanvasLinux* graphics)
    : View(platform::Rect{0, 0, (double)graphics->WindowWidth(), (double)graphics->WindowHeight()}),
      mGraphics(graphics),
      mLayer(platform::gpu::Layer::Create())
{
  mLayer->SetPixelFormat(platform::gpu::PixelFormat::BGRA8Unorm);
  mLayer->SetPresentHandler([this](const std::shared_ptr<platform::gpu::Texture>&) { OnPresent(); });
  mPresenter.SetLostHandler([this] { mDeviceLost = true; });
  StartTimer(FrameIntervalMs());
}

ICanvasView::~ICanvasView()
{
  if (mTextFieldView) platform::FieldEditor::End(mTextFieldView.get());
  Detach();
}

void ICanvasView::Detach()
{
  if (mTimer) platform::RunLoop::RemoveTimer(mTimer);
  mTimer = 0;
  mGraphics = nullptr;
  if (mLayer) mLayer->SetPresentHandler(nullptr);
}

// ---- redraw and presentation ----

unsigned ICanvasView::FrameIntervalMs() const { return (unsigned)std::max(1, 1000 / std::max(1, mGraphics->FPS())); }

void ICanvasView::StartTimer(unsigned intervalMs)
{
  if (mTimer) platform::RunLoop::RemoveTimer(mTimer);
  // Drawn once no input waits: while every frame is wanted and slow to draw (the whole editor
  // after each MIDI program change on a loaded machine), a key still takes effect at once
  // instead of one frame later per input event.
  mTimer = platform::RunLoop::AddTimer(
    intervalMs, [this] { Tick(); }, -1, platform::RunLoop::Priority::kDrawing);
}

void ICanvasView::Tick()
{
  ++mTicks;
  if (RendererLost())
  {
    // Made again, the renderer comes with new controls: never under a pop-up menu's or a
    // dialog's loop, whose caller goes on with the control that opened it once the loop
    // returns. The first tick outside them makes it.
    if (platform::RunLoop::InNestedLoop()) return;
    RecoverRenderer();
  }
  if (Render())
    mIdleTicks = 0;
  else if (!mIdle && ++mIdleTicks >= std::max(1, mGraphics ? mGraphics->FPS() : 1))
  {
    mIdle = true;
    StartTimer(kIdleIntervalMs);
  }
}

bool ICanvasView::RendererLost()
{
  if (mRendererFailed || !mGraphics) return false;
  const std::shared_ptr<platform::gpu::Device> device = mLayer->GetDevice();
  if (mDeviceLost || (device && device->IsLost())) return true;
  // A frame's commit finds a loss; at idle nothing is drawn, so the driver is asked.
  return mIdle && device && device->CheckLost();
}

void ICanvasView::RecoverRenderer()
{
  mDeviceLost = false;
  // Audio and MIDI run on their own threads and never wait for the editor.
  if (mGraphics->RebuildRenderer())
  {
    Wake();
    return;
  }
  // Said once, to the user and on the terminal. The editor's controls and their menus are
  // gone with the renderer; the window's own menu still quits, asking first to save a changed
  // bank. Marked first: the box runs the main loop, whose ticks try no more.
  mRendererFailed = true;
  static const char kCaption[] = "The editor cannot draw any more";
  static const char kText[] =
    "Its graphics device was lost and no new one could be made, so the panel and its menus are "
    "gone. Sound and MIDI go on. To keep a changed bank, quit with File > Quit (Ctrl+Q), which "
    "asks whether to save it first, then start again.";
  fprintf(stderr, "%s: %s\n", kCaption, kText);
  mGraphics->ShowMessageBox(kText, kCaption, kMB_OK);
}

void ICanvasView::Wake()
{
  mIdleTicks = 0;
  if (!mIdle || !mGraphics) return;
  mIdle = false;
  StartTimer(FrameIntervalMs());
}

bool ICanvasView::Render()
{
  if (!mGraphics || mRendererFailed) return false;
  // The control a text field was opened for is no longer in text entry (removed, say).
  if (mTextFieldView && mGraphics->GetControlInTextEntry() != mTextFieldControl) EndUserInput();
  TrackBackingScale();
  // The drawable follows the frame's pixel size, as the main framebuffer does.
  const float ss = mGraphics->GetScreenScale();
  mLayer->SetDrawableSize((int)((float)mGraphics->FrameWidth() * ss), (int)((float)mGraphics->FrameHeight() * ss));
  mDirtyRects.Clear();
  if (!mGraphics->IsDirty(mDirtyRects)) return false;
  mGraphics->SetAllControlsClean();
  mGraphics->Draw(mDirtyRects);
  if (mFramesDrawn == 0) kit::StartupMark("first editor frame drawn");
  ++mFramesDrawn;
  return true;
}

void ICanvasView::TrackBackingScale()
{
  const platform::Window* w = GetWindow();
  if (w && (float)w->BackingScale() != mGraphics->GetScreenScale()) mGraphics->SetScreenScale((float)w->BackingScale());
}

void ICanvasView::OnPresent()
{
  if (const std::shared_ptr<platform::gpu::Texture> tex = mLayer->FrontTexture()) Present(*tex);
}

bool ICanvasView::Present(const platform::gpu::Texture& tex)
{
  if (!mGraphics) return false;
  const IRECTList& region = mGraphics->GetPresentRegion();
  mChanged.clear();
  for (int i = 0; i < region.Size(); ++i)
  {
    const IRECT& r = region.Get(i);
    mChanged.push_back({(int)r.L, (int)r.T, (int)r.W(), (int)r.H()});
  }
  const std::vector<platform::gpu::Region>& read = mPresenter.Update(tex, mChanged);
  mGraphics->TakePresentRegion();
  // Shown at once, as a presented drawable is; the window redraws and shows each piece alone.
  platform::Window* win = GetWindow();
  for (const platform::gpu::Region& r : read)
  {
    SetNeedsDisplayInRect(ToViewRect(r));
    if (win) win->DisplayIfNeeded(true);
  }
  return true;
}

platform::Rect ICanvasView::ToViewRect(const platform::gpu::Region& px) const
{
  // The frame's pixels cover the view as Draw shows them.
  const double sx = (double)mGraphics->WindowWidth() / mPresenter.Width();
  const double sy = (double)mGraphics->WindowHeight() / mPresenter.Height();
  return {px.x * sx, px.y * sy, px.width * sx, px.height * sy};
}

void ICanvasView::SetFrame(const platform::Rect& frame)
{
  View::SetFrame(frame);
  if (mGraphics) Wake();
  SetNeedsDisplay(true);
}

void ICanvasView::Draw(platform::Graphics& g, const platform::Rect&)
{
  if (!mGraphics) return;
  // The frame covers the view at the window's pixel density; the editor is opaque.
  mPresenter.Paint(g, {0, 0, (double)mGraphics->WindowWidth(), (double)mGraphics->WindowHeight()});
}

// ---- pointer events ----

IMouseInfo ICanvasView::MouseInfo(const platform::Event& e, bool right)
{
  Wake();
  const platform::Point p = ConvertPointFromView(e.location, nullptr);
  const float ds = mGraphics->GetDrawScale();
  IMouseInfo info;
  info.x = (float)p.x / ds;
  info.y = (float)p.y / ds;
  const float prevX = mPrevX, prevY = mPrevY;
  mGraphics->DoCursorLock(info.x, info.y, mPrevX, mPrevY);
  info.dX = info.x - prevX;
  info.dY = info.y - prevY;
  const unsigned m = e.modifiers;
  info.ms = IMouseMod(!right, right || (m & platform::Event::kCommand), m & platform::Event::kShift,
                      m & platform::Event::kControl, m & platform::Event::kOption);
  return info;
}

void ICanvasView::MouseDownOrDouble(const platform::Event& e, bool right)
{
  if (!mGraphics) return;
  const IMouseInfo info = MouseInfo(e, right);
  if (e.clickCount % 2 == 0)
    mGraphics->OnMouseDblClick(info.x, info.y, info.ms);
  else
    mGraphics->OnMouseDown({info});
}

void ICanvasView::MouseDown(const platform::Event& e) { MouseDownOrDouble(e, false); }
void ICanvasView::RightMouseDown(const platform::Event& e) { MouseDownOrDouble(e, true); }

void ICanvasView::MouseUp(const platform::Event& e)
{
  if (!mGraphics) return;
  mGraphics->OnMouseUp({MouseInfo(e, false)});
  if (mMouseOutDuringDrag && mGraphics)
  {
    mMouseOutDuringDrag = false;
    mGraphics->OnMouseOut();
  }
}

void ICanvasView::RightMouseUp(const platform::Event& e)
{
  if (mGraphics) mGraphics->OnMouseUp({MouseInfo(e, true)});
}

void ICanvasView::MouseDragged(const platform::Event& e)
{
  if (!mGraphics) return;
  const IMouseInfo info = MouseInfo(e, false);
  if (mGraphics->GetControlInTextEntry()) return;
  DragTo(info);
}

void ICanvasView::RightMouseDragged(const platform::Event& e)
{
  if (!mGraphics) return;
  const IMouseInfo info = MouseInfo(e, true);
  if (mGraphics->GetControlInTextEntry()) return;
  DragTo(info);
}

void ICanvasView::DragTo(const IMouseInfo& info)
{
  // A step of a corner drag resizes the window under the pointer: a live resize, which
  // keeps the window where it is.
  const platform::Ref<platform::Window> window = mGraphics->IsDragResizing() ? GetWindow() : nullptr;
  if (window) window->SetInLiveResize(true);
  mGraphics->OnMouseDrag({info});
  if (window) window->SetInLiveResize(false);
}

void ICanvasView::MouseEntered(const platform::Event&)
{
  if (!mGraphics) return;
  mMouseOutDuringDrag = false;
  // The control's cursor again, after whatever the pointer passed over.
  mGraphics->SetMouseCursor(mGraphics->GetCursorKind());
}

void ICanvasView::MouseExited(const platform::Event&)
{
  if (!mGraphics) return;
  if (mGraphics->ControlIsCaptured())
    mMouseOutDuringDrag = true;
  else
    mGraphics->OnMouseOut();
}

void ICanvasView::MouseMoved(const platform::Event& e)
{
  if (!mGraphics) return;
  const IMouseInfo info = MouseInfo(e, false);
  mGraphics->OnMouseOver(info.x, info.y, info.ms);
}

void ICanvasView::ScrollWheel(const platform::Event& e)
{
  if (!mGraphics) return;
  mGraphics->ForceEndUserEdit();
  const IMouseInfo info = MouseInfo(e, false);
  mGraphics->OnMouseWheel(info.x, info.y, info.ms, (float)e.deltaY);
}

// ---- keys ----

namespace {
struct KeyMap
{
  int key, vk;
};
// Platform key codes (numbered as in platform/Keys) of the keys with a virtual-key code.
constexpr KeyMap kKeys[] = {
  {51, 8},    {65, 110},  {67, 106},  {69, 107},  {75, 111},  {78, 109},  {81, 108},  {71, 144},  {76, 0x800D},
  {82, 96},   {83, 97},   {84, 98},   {85, 99},   {86, 100},  {87, 101},  {88, 102},  {89, 103},  {91, 104},
  {92, 105},  {122, 112}, {120, 113}, {99, 114},  {118, 115}, {96, 116},  {97, 117},  {98, 118},  {100, 119},
  {101, 120}, {109, 121}, {103, 122}, {111, 123}, {105, 124}, {107, 125}, {113, 126}, {106, 127}, {114, 45},
  {115, 36},  {119, 35},  {116, 33},  {121, 34},  {117, 46},  {123, 37},  {124, 39},  {125, 40},  {126, 38},
};

// The first UTF-16 unit of UTF-8 text (0 when empty).
int FirstUnit(const std::string& s)
{
  if (s.empty()) return 0;
  const auto* p = (const unsigned char*)s.data();
  if (p[0] < 0x80) return p[0];
  if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2) return (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3) return (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  return 0xFFFD;
}
}  // namespace

int PlatformKeyToVK(const platform::Event& e, int& flags)
{
  const unsigned m = e.modifiers;
  if (m & platform::Event::kShift) flags |= 4;
  if (m & platform::Event::kCommand) flags |= 8;
  if (m & platform::Event::kOption) flags |= 16;
  if (m & platform::Event::kControl) flags |= 32;
  for (const KeyMap& k : kKeys)
    if (k.key == e.keyCode)
    {
      flags |= 1;
      return k.vk;
    }
  if (e.charactersIgnoringModifiers.empty())
  {
    flags |= 1;
    return e.keyCode + 1024;
  }
  int c = FirstUnit(e.charactersIgnoringModifiers);
  if (c >= 0xF704 && c <= 0xF71B)
  {
    flags |= 1;
    return c - 0xF694;
  }
  if (c >= 'a' && c <= 'z') c -= 32;
  if (c == 25) c = (flags & 0x0B) ? 9 : 25;
  if ((c < 128 && std::isalnum(c)) || c == 9 || c == 10 || c == 13 || c == 27 || c == 32)
    flags |= 1;
  else
    flags &= ~(1 | 4);
  return c;
}

namespace {
IKeyPress KeyPressOf(const platform::Event& e)
{
  int flags = 0;
  const int code = PlatformKeyToVK(e, flags);
  // The text: one UTF-16 unit's worth of the characters, as UTF-8.
  const std::string& chars = e.charactersIgnoringModifiers;
  const int unit = FirstUnit(chars);
  const size_t n = unit == 0 ? 0 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  const std::string text = n <= chars.size() ? chars.substr(0, n) : std::string();
  return IKeyPress(text.c_str(), (flags & 1) ? code : 0, flags & 4, flags & 8, flags & 16);
}
}  // namespace

void ICanvasView::KeyDown(const platform::Event& e)
{
  Wake();
  if (mGraphics) mGraphics->OnKeyDown(mPrevX, mPrevY, KeyPressOf(e));
}

void ICanvasView::KeyUp(const platform::Event& e)
{
  if (mGraphics) mGraphics->OnKeyUp(mPrevX, mPrevY, KeyPressOf(e));
}

}  // namespace ideck::icanvas
