// The gallery's switches: a stepping switch, a toggle, a slide switch, a row of tabs and a
// column of radio buttons, each on a parameter of its own.
#include "ICanvas/Controls/IVSwitchControl.h"
#include "ICanvas/Controls/IVTabSwitchControl.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

void AttachSwitchesSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  g->AttachControl(new IVSwitchControl(grid.Next("IVSwitchControl"), kParamSwitch));
  g->AttachControl(new IVToggleControl(grid.Next("IVToggleControl"), kParamToggle, "", DEFAULT_STYLE, "Free", "Sync"));
  g->AttachControl(new IVSlideSwitchControl(grid.Next("IVSlideSwitchControl"), kParamSlideSwitch, "", DEFAULT_STYLE,
                                            true, kHorizontal));
  g->AttachControl(new IVTabSwitchControl(grid.Next("IVTabSwitchControl", 2), kParamTabs, {}, "", DEFAULT_STYLE,
                                          kShapeRectangle, kHorizontal));
  // The chosen entry's text takes the pressed colour, which the default light grey leaves
  // unreadable on the white card: here it is the frame's dark grey.
  IVStyle radio;
  radio.colorSpec.SetColor(kPR, DEFAULT_FRCOLOR);
  g->AttachControl(new IVRadioButtonControl(grid.Next("IVRadioButtonControl"), kParamRadio, {}, "", radio,
                                            kShapeEllipse, kVertical, 10.f));
}

}  // namespace qmgallery
