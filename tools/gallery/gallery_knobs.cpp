// The gallery's continuous controls: a knob whose value text takes typed entry, a knob whose
// arc grows from the top to either side, and a vertical and a horizontal slider.
#include "ICanvas/Controls/IVKnobControl.h"
#include "ICanvas/Controls/IVSliderControl.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

void AttachKnobsSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 4, 1);
  g->AttachControl(new IVKnobControl(grid.Next("IVKnobControl"), kParamKnob, "", DEFAULT_STYLE, true));
  g->AttachControl(new IVKnobControl(grid.Next("anchored at the top"), kParamBipolarKnob, "", DEFAULT_STYLE, false,
                                     false, -135.f, 135.f, 0.f));
  g->AttachControl(new IVSliderControl(grid.Next("IVSliderControl"), kParamSlider, "", DEFAULT_STYLE, true));
  g->AttachControl(new IVSliderControl(grid.Next("horizontal"), kParamHSlider, "", DEFAULT_STYLE, false, kHorizontal));
}

}  // namespace qmgallery
