// The gallery's first section: the vector label, push buttons of each shape (one disabled)
// and the menu button over the gallery's wave parameter.
#include "ICanvas/Controls/IVButtonControl.h"
#include "ICanvas/Controls/IVLabelControl.h"
#include "ICanvas/Controls/IVMenuButtonControl.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

// The one grid hands out the cells, so the order of the grid.Next calls settles which control gets
// which cell. The six calls match a grid built with 3 and 2; a further control needs a larger grid
// too.
void AttachButtonsSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  // One style serves the label and the push buttons, and only the vertical alignment of its value
  // text departs from the defaults. The menu button is given no style.
  IVStyle middle;
  middle.valueText.mVAlign = kVAlignMiddle;
  g->AttachControl(new IVLabelControl(grid.Next("IVLabelControl").GetCentredInside(110.f, 36.f), "Label", middle));
  auto* push = new IVButtonControl(grid.Next("IVButtonControl"), GalleryAction("push"), "Push", middle, false, true);
  push->SetValueStr("Press");
  g->AttachControl(push);
  auto* round =
    new IVButtonControl(grid.Next("ellipse"), GalleryAction("ellipse"), "", middle, false, true, kShapeEllipse);
  round->SetValueStr("Round");
  g->AttachControl(round);
  g->AttachControl(
    new IVButtonControl(grid.Next("triangle"), GalleryAction("triangle"), "", middle, false, false, kShapeTriangle));
  auto* off = new IVButtonControl(grid.Next("disabled"), GalleryAction("disabled"), "", middle, false, true);
  off->SetValueStr("Off");
  off->SetDisabled(true);
  g->AttachControl(off);
  g->AttachControl(
    new IVMenuButtonControl(grid.Next("IVMenuButtonControl").GetCentredInside(110.f, 60.f), kParamMenuChoice, "Wave"));
}

}  // namespace qmgallery
