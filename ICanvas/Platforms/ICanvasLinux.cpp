// The Linux platform class of the graphics context (ICanvasLinux.h): opening and closing the
// editor's view, its size, the cursor-lock step, font loading, and the services that have no
// window-layer stand-in here yet, which answer as a closed panel would.
//
// Sections: lifetime; window; pointer and cursor; services; fonts.
#include "ICanvas/Platforms/ICanvasLinux.h"

#include <cstdio>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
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

void* ICanvasLinux::OpenWindow(void* parent)
{
  CloseWindow();
  auto* parentView = static_cast<platform::View*>(parent);
  mView = platform::MakeRef<ICanvasView>(this);
  OnViewInitialized(GetView()->GetLayer());
  const platform::Window* window = parentView ? parentView->GetWindow() : nullptr;
  const std::vector<platform::Screen> screens = platform::Screens();
  SetScreenScale(window ? (float)window->BackingScale() : screens.empty() ? 1.f : (float)screens[0].scale);
  mDelegate->LayoutUI(this);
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
  GetView()->Detach();
  view->RemoveFromSuperview();
  mView = nullptr;
  OnViewDestroyed();
}

void ICanvasLinux::PlatformResize(bool)
{
  if (mView)
  {
    const platform::Rect f = mView->Frame();
    mView->SetFrame(
      {f.x, f.y, (double)(int)((float)Width() * GetDrawScale()), (double)(int)((float)Height() * GetDrawScale())});
  }
  UpdateTooltips();
}

// ---- pointer and cursor ----

void ICanvasLinux::GetMouseLocation(float& x, float& y) const
{
  x = mCursorX;
  y = mCursorY;
}

void ICanvasLinux::HideMouseCursor(bool hide, bool lock)
{
  if (hide == mCursorHidden) return;
  mCursorHidden = hide;
  mCursorLock = hide && lock;
}

void ICanvasLinux::MoveMouseCursor(float x, float y)
{
  mCursorX = x;
  mCursorY = y;
}

ECursor ICanvasLinux::SetMouseCursor(ECursor cursorType) { return ICanvas::SetMouseCursor(cursorType); }

void ICanvasLinux::DoCursorLock(float x, float y, float& prevX, float& prevY)
{
  if (!(mCursorHidden && mCursorLock))
  {
    prevX = mCursorX = x;
    prevY = mCursorY = y;
    return;
  }
  prevX = mCursorX;
  prevY = mCursorY;
}

// ---- services ----

bool ICanvasLinux::GetTextFromClipboard(KIT_String& str)
{
  str.Set("");
  return false;
}

bool ICanvasLinux::SetTextInClipboard(const char*) { return false; }

EMsgBoxResult ICanvasLinux::ShowMessageBox(const char* str, const char* caption, EMsgBoxType type)
{
  fprintf(stderr, "%s: %s\n", caption ? caption : "", str ? str : "");
  switch (type)
  {
    case kMB_OK: return kOK;
    case kMB_YESNO: return kNO;
    default: return kCANCEL;
  }
}

void ICanvasLinux::PromptForFile(KIT_String& fileName, KIT_String& path, EFileAction, const char*)
{
  fileName.Set("");
  path.Set("");
}

void ICanvasLinux::PromptForDirectory(KIT_String& dir) { dir.Set(""); }

bool ICanvasLinux::PromptForColor(IColor&, const char*) { return false; }

bool ICanvasLinux::OpenURL(const char*, const char*, const char*, const char*) { return false; }

void ICanvasLinux::CreatePlatformTextEntry(int, const IText&, const IRECT&, int, const char*) {}

IPopupMenu* ICanvasLinux::CreatePlatformPopupMenu(IPopupMenu&, const IRECT&, bool& isAsync)
{
  isAsync = false;
  return nullptr;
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
}

}  // namespace ideck::icanvas
