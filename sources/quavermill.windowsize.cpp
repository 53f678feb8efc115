// The editor's window size: the size menu that a right click on the background opens, and
// the corner handle's look. The scaling is the graphics context's, the handle's behaviour
// its base's.
#include <string>

#include "ICanvas/ICanvas.h"
#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"

using ideck::icanvas::ICanvas;
using ideck::icanvas::IMouseMod;
using ideck::icanvas::IPopupMenu;
using ideck::icanvas::IRECT;

// ---------------------------------------------------------------------------------------
// Size menu

IHMSizeContextControl::IHMSizeContextControl(const IRECT& bounds, int paramIdx) : IControl(bounds, paramIdx) {}

IHMSizeContextControl::~IHMSizeContextControl() = default;

void IHMSizeContextControl::OnInit()
{
  // Clearing first keeps a repeated call from appending a second set of items. The order matters,
  // as OnMouseDown's menu reports its choice by index: sizes take 0 to 5, the separator 6 and the
  // save entry 7.
  mMenu.Clear();
  for (const char* size : {"50%", "75%", "100%", "200%", "400%", "800%"})
    mMenu.AddItem((std::string("Set Windows Size to ") + size).c_str());
  mMenu.AddSeparator();
  mMenu.AddItem("Save Window Size");
}

void IHMSizeContextControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (!mod.R || GetParamIdx() != kIdentifier || !GetUI()) return;
  // The empty rectangle anchors the menu at the pointer itself.
  GetUI()->CreatePopupMenu(*this, mMenu, IRECT(x, y, x, y));
  SetDirty(true);
}

void IHMSizeContextControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  if (menu != &mMenu) return;
  auto* plug = dynamic_cast<Quavermill*>(GetDelegate());
  const int item = menu->GetChosenItemIdx();
  // A negative index means that nothing was chosen.
  if (!plug || item < 0) return;
  // The index is cast straight to a GUISize, so the texts in OnInit must stay in that enum's
  // order: "100%" gives 2.
  if (item <= GUI::kSizeDouble)
    plug->resizeUI((GUI::GUISize)item);
  else if (item == kSaveItem)
    File::saveWindowSize(plug, GetUI());
}

// ---------------------------------------------------------------------------------------
// Corner handle

IHMCornerResizer::IHMCornerResizer(const IRECT& graphicsBounds, float size)
    : ICornerResizerControl(graphicsBounds, size)
{
  const IRECT& r = GetRECT();
  // For a handle spanning 100 to 120 on an axis, the triangle spans 68 to 112.
  mTriangle = IRECT(r.L - 32.f, r.T - 32.f, r.R - 8.f, r.B - 8.f);
}

IHMCornerResizer::~IHMCornerResizer() = default;

void IHMCornerResizer::Draw(ICanvas& g)
{
  // A drag keeps the highlight even when the pointer leaves the handle.
  const bool lit = mMouseIsOver || g.IsDragResizing();
  // The right angle sits at the bottom right.
  g.FillTriangle(lit ? mHighlightColor : mNormalColor, mTriangle.L, mTriangle.B, mTriangle.R, mTriangle.T, mTriangle.R,
                 mTriangle.B);
}
