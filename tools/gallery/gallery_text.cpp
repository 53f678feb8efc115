// The gallery's text section: the address text, the two-text toggle, the value caption over
// the gallery's wave parameter, a place holder (double-click renames it in the drawn text
// entry) and a file chooser built on the directory browser, which lists the program files
// of QM_GALLERY_FOLDER (or of the home folder) in the drawn popup menu.
#include <cstdlib>

#include "ICanvas/Controls/ICaptionControl.h"
#include "ICanvas/Controls/IDirBrowseControlBase.h"
#include "ICanvas/Controls/ITextToggleControl.h"
#include "ICanvas/Controls/IURLControl.h"
#include "ICanvas/Controls/PlaceHolder.h"
#include "ICanvas/IVectorBase.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

namespace {

// A box that shows the chosen file's name and opens the folder's menu of files when
// clicked, scanning the folder again each time.
class FileChooser : public IDirBrowseControlBase
{
public:
  FileChooser(const IRECT& r, const char* path) : IDirBrowseControlBase(r, "fxp", false)
  {
    AddPath(path, "");
    mText = DEFAULT_STYLE.valueText;
    mText.mVAlign = kVAlignMiddle;
    mIgnoreMouse = false;
  }

  void Draw(ICanvas& g) override
  {
    const IVStyle& s = DEFAULT_STYLE;
    g.FillRoundRect(s.GetColor(mMouseIsOver ? kHL : kBG), mRECT, 3.f);
    g.FillRoundRect(s.GetColor(kFG), mRECT.GetPadded(-1.f), 3.f);
    g.DrawRoundRect(s.GetColor(kFR), mRECT, 3.f);
    const IRECT arrow = IRECT(mRECT.R - 20.f, mRECT.MH() - 3.f, mRECT.R - 10.f, mRECT.MH() + 3.f);
    g.FillTriangle(s.GetColor(kX1), arrow.L, arrow.T, arrow.R, arrow.T, arrow.MW(), arrow.B);
    const IPopupMenu::Item* item = GetItem(GetSelectedItemIdx());
    g.DrawText(mText, item ? item->GetText() : "Programs", IRECT(mRECT.L + 8.f, mRECT.T, mRECT.R - 24.f, mRECT.B));
  }
  void OnMouseDown(float, float, const IMouseMod&) override
  {
    SetupMenu();
    SetSelectedFile(mChosen.Get());
    CheckSelectedItem();
    GetUI()->CreatePopupMenu(*this, mMainMenu, mRECT);
  }
  void OnPopupMenuSelection(IPopupMenu* menu, int) override
  {
    const IPopupMenu::Item* chosen = menu ? menu->GetChosenItem() : nullptr;
    for (int i = 0; chosen && i < NItems(); ++i)
      if (GetItem(i) == chosen)
      {
        mSelectedItemIndex = i;
        GetSelectedFile(mChosen);
        if (auto* plug = dynamic_cast<GalleryPlug*>(GetDelegate()))
          plug->events.push_back({GalleryEvent::kAction, -1, (double)i, mChosen.Get()});
      }
    SetDirty(false);
  }

private:
  KIT_String mChosen;
};

}  // namespace

void AttachTextSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  IText value = DEFAULT_STYLE.valueText;
  value.mVAlign = kVAlignMiddle;
  IText link = value;
  link.mFGColor = DEFAULT_STYLE.GetColor(kX1);
  g->AttachControl(new IURLControl(grid.Next("IURLControl").GetCentredInside(110.f, 24.f), "Read the manual",
                                   "https://quavermill.invalid/manual", link, COLOR_TRANSPARENT,
                                   DEFAULT_STYLE.GetColor(kX3), DEFAULT_STYLE.GetColor(kFR)));
  g->AttachControl(new ITextToggleControl(grid.Next("ITextToggleControl").GetCentredInside(90.f, 28.f),
                                          GalleryAction("toggle"), "Off", "On", value, DEFAULT_STYLE.GetColor(kFG)));
  g->AttachControl(new ICaptionControl(grid.Next("ICaptionControl").GetCentredInside(110.f, 28.f), kParamMenuChoice,
                                       value, DEFAULT_STYLE.GetColor(kFG), false));
  g->AttachControl(new PlaceHolder(grid.Next("PlaceHolder", 2), "Knob"));
  const char* folder = getenv("QM_GALLERY_FOLDER");
  if (!folder) folder = getenv("HOME");
  g->AttachControl(
    new FileChooser(grid.Next("IDirBrowseControlBase").GetCentredInside(112.f, 28.f), folder ? folder : "/"));
}

}  // namespace qmgallery
