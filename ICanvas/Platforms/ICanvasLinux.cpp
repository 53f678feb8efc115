// The Linux platform class of the graphics context (ICanvasLinux.h): opening and closing the
// editor's view, its size, the cursor-lock step, the platform pop-up menu, the opening of
// the platform text field (ICanvasLinux_textentry.cpp) and font loading.
// The dialogs and desktop services are in ICanvasLinux_services.cpp.
//
// Sections: lifetime; window; pointer and cursor; menus and text entry; fonts.
#include "ICanvas/Platforms/ICanvasLinux.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "ICanvas/Drawing/VellumGpu.h"
#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Image/ICanvasImagePreload.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "ICanvas/Platforms/ICanvasPlatformMenu.h"
#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_StartupTrace.h"
#include "KIT/KIT_ThreadRole.h"
#include "platform/Cursor.h"
#include "platform/Font.h"
#include "platform/Menu.h"
#include "platform/Pointer.h"
#include "platform/Screen.h"
#include "platform/Window.h"

namespace ideck::icanvas {

// ---- lifetime ----

ICanvasLinux::ICanvasLinux(ICEditorDelegate& dlg, int w, int h, int fps, float scale)
    : ICanvasVellum(dlg, w, h, fps, scale)
{
  FontDescriptorCache().Retain();
}

ICanvasLinux::~ICanvasLinux()
{
  StaticStorage<FontDescriptor>::Accessor lock(FontDescriptorCache());
  FontDescriptorCache().Release();
  CloseWindow();
}

// ---- window ----

ICanvasView* ICanvasLinux::GetView() const { return static_cast<ICanvasView*>(mView.get()); }

void* ICanvasLinux::GetWindow() { return mView.get(); }

bool ICanvasLinux::PresentMainFrameBuffer()
{
  // A moved frame is placed by the composite.
  if (!mView || mXTranslation != 0.f || mYTranslation != 0.f || !GetMainFrameBuffer()) return false;
  const std::shared_ptr<const platform::gpu::Texture> tex =
    mvlmImageTexture(static_cast<VLMcontext*>(GetDrawContext()), GetMainFrameBuffer()->image);
  return tex && GetView()->Present(*tex);
}

void ICanvasLinux::OnControlDirtied()
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain,
                 "controls are marked dirty on the main thread: processing queues values for the editor timer");
  if (mView) GetView()->Wake();
}

void* ICanvasLinux::OpenWindow(void* parent)
{
  CloseWindow();
  auto* parentView = static_cast<platform::View*>(parent);
  mView = platform::MakeRef<ICanvasView>(this);
  OnViewInitialized(GetView()->GetLayer());
  kit::StartupMark("editor renderer made");
  const platform::Window* window = parentView ? parentView->GetWindow() : nullptr;
  const std::vector<platform::Screen> screens = platform::Screens();
  SetScreenScale(window ? (float)window->BackingScale() : screens.empty() ? 1.f : (float)screens[0].scale);
  mDelegate->LayoutUI(this);
  // What was decoded ahead for the layout is taken by now.
  EndImagePreload();
  kit::StartupMark("editor laid out");
  UpdateTooltips();
  mDelegate->OnUIOpen();
  if (parentView)
  {
    parentView->AddSubview(mView.get());
    if (platform::Window* w = mView->GetWindow()) w->MakeFirstResponder(mView.get());
  }
  return mView.get();
}

void ICanvasLinux::CloseWindow()
{
  if (!mView) return;
  const platform::Ref<platform::View> view = mView;
  GetView()->EndUserInput();
  GetView()->Detach();
  view->RemoveFromSuperview();
  mView = nullptr;
  OnViewDestroyed();
}

bool ICanvasLinux::RebuildRenderer()
{
  if (!mView) return false;
  GetView()->EndUserInput();
  platform::gpu::Layer* layer = GetView()->GetLayer();
  // What was made on the lost device goes with it; the layer takes the new shared device.
  OnViewDestroyed();
  layer->SetDevice(nullptr);
  OnViewInitialized(layer);
  if (!GetDrawContext()) return false;
  DrawResize();
  mDelegate->LayoutUI(this);
  UpdateTooltips();
  // The controls made anew show their parameters, as on opening.
  for (int i = 0; i < mDelegate->NParams(); ++i)
    SendParameterValueFromDelegate(i, mDelegate->GetParam(i)->GetNormalized());
  SetAllControlsDirty();
  return true;
}

void ICanvasLinux::PlatformResize(bool)
{
  if (mView)
  {
    // An open text field would no longer sit over its control.
    GetView()->EndUserInput();
    const platform::Rect f = mView->Frame();
    mView->SetFrame(
      {f.x, f.y, (double)(int)((float)Width() * GetDrawScale()), (double)(int)((float)Height() * GetDrawScale())});
  }
  UpdateTooltips();
}

bool ICanvasLinux::GetRoomOnScreen(float& width, float& height)
{
  const platform::Window* window = mView ? mView->GetWindow() : nullptr;
  platform::Size room;
  if (!window || !window->RoomInWorkArea(&room)) return false;
  const platform::Rect frame = window->Frame(), view = mView->Frame();
  width = (float)(room.w - (frame.w - view.w)) / GetPlatformWindowScale();
  height = (float)(room.h - (frame.h - view.h)) / GetPlatformWindowScale();
  return true;
}

// ---- pointer and cursor ----

void ICanvasLinux::ScreenToPoint(float& x, float& y) const
{
  if (!mView) return;
  const platform::Window* w = mView->GetWindow();
  const platform::Point base = w ? w->ConvertScreenToBase({x, y}) : platform::Point{0, 0};
  const platform::Point p = mView->ConvertPointFromView(base, nullptr);
  x = (float)p.x / GetDrawScale();
  y = (float)p.y / GetDrawScale();
}

void ICanvasLinux::PointToScreen(float& x, float& y) const
{
  if (!mView) return;
  const platform::Window* w = mView->GetWindow();
  const platform::Point base = mView->ConvertPointToView({x * GetDrawScale(), y * GetDrawScale()}, nullptr);
  const platform::Point s = w ? w->ConvertBaseToScreen(base) : platform::Point{0, 0};
  x = (float)s.x;
  y = (float)s.y;
}

void ICanvasLinux::StoreCursorPosition()
{
  const platform::Point p = platform::pointer::Location();
  mCursorLockX = std::round(p.x);
  mCursorLockY = std::round(p.y);
  mCursorX = (float)mCursorLockX;
  mCursorY = (float)mCursorLockY;
  if (mView) ScreenToPoint(mCursorX, mCursorY);
}

void ICanvasLinux::RepositionCursor(double x, double y) { platform::pointer::Warp({x, y}); }

void ICanvasLinux::GetMouseLocation(float& x, float& y) const
{
  const platform::Point p = platform::pointer::Location();
  x = (float)p.x;
  y = (float)p.y;
  if (mView) ScreenToPoint(x, y);
}

void ICanvasLinux::HideMouseCursor(bool hide, bool lock)
{
  if (hide == mCursorHidden) return;
  mCursorHidden = hide;
  if (hide)
  {
    StoreCursorPosition();
    platform::Cursor::SetHidden(true);
    mCursorLock = lock;
  }
  else
  {
    platform::Cursor::SetHidden(false);
    mCursorLock = false;
  }
}

void ICanvasLinux::MoveMouseCursor(float x, float y)
{
  PointToScreen(x, y);
  RepositionCursor(x, y);
  StoreCursorPosition();
}

namespace {
// The theme's cursor that shows a cursor kind; the arrow where the theme has none.
platform::Cursor::Shape ShapeOf(ECursor kind)
{
  switch (kind)
  {
    case kIBeam: return platform::Cursor::Shape::IBeam;
    case kSizeNS: return platform::Cursor::Shape::ResizeUpDown;
    case kSizeWE: return platform::Cursor::Shape::ResizeLeftRight;
    case kUpArrow: return platform::Cursor::Shape::ResizeUp;
    case kSizeAll: return platform::Cursor::Shape::OpenHand;
    default: return platform::Cursor::Shape::Arrow;
  }
}
}  // namespace

ECursor ICanvasLinux::SetMouseCursor(ECursor cursorType)
{
  if (mView) platform::Cursor::Standard(ShapeOf(cursorType))->Set();
  return ICanvas::SetMouseCursor(cursorType);
}

void ICanvasLinux::DoCursorLock(float x, float y, float& prevX, float& prevY)
{
  if (!(mCursorHidden && mCursorLock))
  {
    prevX = mCursorX = x;
    prevY = mCursorY = y;
    return;
  }
  // The pointer never leaves the lock point; the next event's motion counts from there. A
  // pointer already there is not warped: the server reports a warp as a motion even when the
  // pointer stays put, which would come back as another drag, without end while it is held.
  const float tolerance = 0.25f / GetDrawScale();
  if (std::fabs(x - mCursorX) >= tolerance || std::fabs(y - mCursorY) >= tolerance)
    RepositionCursor(mCursorLockX, mCursorLockY);
  prevX = mCursorX;
  prevY = mCursorY;
}

// ---- menus and text entry ----

void ICanvasLinux::CreatePlatformTextEntry(int paramIdx, const IText& text, const IRECT& bounds, int length,
                                           const char* str)
{
  if (!mView)
  {
    ClearInTextEntryControl();
    return;
  }
  // The scaled-rectangle rule: outward to whole view points.
  const float ds = GetDrawScale();
  const float l = std::floor(bounds.L * ds), t = std::floor(bounds.T * ds);
  const float r = std::ceil(bounds.R * ds), b = std::ceil(bounds.B * ds);
  GetView()->CreateTextEntry(paramIdx, text, str ? str : "", length, {l, t, (double)(r - l), (double)(b - t)});
}

void ICanvasLinux::ForceEndUserEdit()
{
  if (mView) GetView()->EndUserInput();
}

IPopupMenu* ICanvasLinux::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync)
{
  isAsync = false;
  if (!mView) return nullptr;
  const platform::Ref<platform::Menu> shown = PlatformMenuOf(menu);
  const float ds = GetDrawScale();
  const platform::Ref<platform::View> view = mView;  // the menu's choice may close the editor
  const platform::Menu::Choice choice =
    shown->PopUp(view.get(), {std::floor(bounds.L * ds), std::ceil(bounds.B * ds)}, [&](platform::Menu* m) {
      if (m == shown.get()) static_cast<ICanvasView*>(view.get())->NoteMenuShown();
    });
  IPopupMenu* chosen = ModelMenuOfChoice(menu, *shown, choice);
  // The menu that holds the chosen item calls its completion function, also in a sub-menu.
  if (chosen) chosen->ExecFunction();
  return chosen;
}

// ---- fonts ----

PlatformFontPtr ICanvasLinux::LoadPlatformFont(const char* fontID, const char* fileNameOrResID)
{
  return FontHelpers::LoadPlatformFont(fontID, fileNameOrResID, GetBundleID(), GetSharedResourcesSubPath());
}

PlatformFontPtr ICanvasLinux::LoadPlatformFont(const char* fontID, void* data, int dataSize)
{
  return FontHelpers::LoadPlatformFont(fontID, data, dataSize);
}

PlatformFontPtr ICanvasLinux::LoadPlatformFont(const char* fontID, const char* fontName, ETextStyle style)
{
  return FontHelpers::LoadPlatformFont(fontID, fontName, style);
}

void ICanvasLinux::CachePlatformFont(const char* fontID, const PlatformFontPtr& font)
{
  FontHelpers::CachePlatformFont(fontID, font, FontDescriptorCache());
  // The text field finds a font file by its family once the desktop's fonts know the file.
  static std::set<std::string> registered;
  const auto* f = dynamic_cast<const LinuxFont*>(font.get());
  if (f && !f->IsSystem() && !f->GetPath().empty() && registered.insert(f->GetPath()).second)
    platform::Font::RegisterFile(f->GetPath());
}

}  // namespace ideck::icanvas
