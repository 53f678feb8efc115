// The Linux platform class of the graphics context (ICanvasLinux.h): opening and closing the
// editor's view, its size, the cursor-lock step, font loading, and the services that have no
// window-layer stand-in here yet, which answer as a closed panel would.
//
// Sections: lifetime; window; pointer and cursor; services; fonts.
#include "ICanvas/Platforms/ICanvasLinux.h"

#include <cmath>
#include <cstdio>

#include "ICanvas/ICanvasEditorDelegate.h"
#include "ICanvas/Platforms/ICanvasLinux_view.h"
#include "platform/Menu.h"
#include "platform/Screen.h"
#include "platform/TextClipboard.h"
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
  std::string text;
  const bool ok = platform::GetClipboardText(&text);
  str.Set(ok ? text.c_str() : "");
  return ok;
}

bool ICanvasLinux::SetTextInClipboard(const char* str)
{
  platform::SetClipboardText(str ? str : "");
  return true;
}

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

namespace {
// The platform menu of a menu model: the shown texts, separators, checks, disabled items
// and sub-menus; each item's data is its model item's index.
platform::Ref<platform::Menu> PlatformMenuOf(const IPopupMenu& menu)
{
  auto m = platform::MakeRef<platform::Menu>(menu.GetRootTitle());
  m->SetAutoEnables(false);
  for (int i = 0; i < menu.NItems(); ++i)
  {
    const IPopupMenu::Item* item = menu.GetItem(i);
    platform::MenuItem mi;
    mi.separator = item->GetIsSeparator();
    mi.title = (item->GetIsTitle() ? "    " : "") + menu.GetItemDisplayText(i);
    mi.enabled = item->GetEnabled();
    mi.checked = item->GetChecked();
    mi.tag = i;
    if (const IPopupMenu* sub = item->GetSubmenu()) mi.submenu = PlatformMenuOf(*sub);
    m->Insert(m->Count(), std::move(mi));
  }
  return m;
}

// Finds the model menu of the platform menu chosen from, walking the same sub-menu path.
IPopupMenu* ModelMenuOf(IPopupMenu& model, platform::Menu* shown, platform::Menu* chosen)
{
  if (shown == chosen) return &model;
  for (int i = 0; i < shown->Count() && i < model.NItems(); ++i)
    if (platform::Menu* sub = shown->Item(i).submenu.get())
      if (IPopupMenu* subModel = model.GetItem(i)->GetSubmenu())
        if (IPopupMenu* found = ModelMenuOf(*subModel, sub, chosen)) return found;
  return nullptr;
}
}  // namespace

IPopupMenu* ICanvasLinux::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& bounds, bool& isAsync)
{
  isAsync = false;
  if (!mView) return nullptr;
  const platform::Ref<platform::Menu> shown = PlatformMenuOf(menu);
  const float ds = GetDrawScale();
  const platform::Menu::Choice choice =
    shown->PopUp(mView.get(), {std::floor(bounds.L * ds), std::ceil(bounds.B * ds)});
  IPopupMenu* chosen = choice.menu ? ModelMenuOf(menu, shown.get(), choice.menu) : nullptr;
  if (!chosen || !chosen->GetItem(choice.index)) return nullptr;
  chosen->SetChosenItemIdx(choice.index);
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
}

}  // namespace ideck::icanvas
