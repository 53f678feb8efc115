// The gallery's SVG controls: a button with an image for each state, a lamp toggle whose
// fill takes the state's colour, a knob, a switch with an image per wave shape and a slider.
#include "ICanvas/Controls/ISVGControl.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

void AttachSVGSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  auto svg = [g](const char* name) { return g->LoadSVG(StockArt(name).c_str()); };
  g->AttachControl(new ISVGButtonControl(grid.Next("ISVGButtonControl").GetCentredInside(60.f, 30.f),
                                         GalleryAction("svg button"), svg("stock_button_off.svg"),
                                         svg("stock_button_on.svg")));
  // Dark off, green on; each a little lighter under the pointer.
  const ISVGStateColors lamp = {IColor(255, 70, 80, 84), IColor(255, 60, 200, 90), IColor(255, 110, 120, 124),
                                IColor(255, 120, 230, 140)};
  g->AttachControl(new ISVGToggleControl(grid.Next("ISVGToggleControl").GetCentredInside(32.f, 32.f), kParamLamp,
                                         svg("stock_led.svg"), lamp, kColorReplaceFill));
  g->AttachControl(
    new ISVGKnobControl(grid.Next("ISVGKnobControl").GetCentredInside(56.f, 56.f), svg("stock_knob.svg"), kParamTone));
  g->AttachControl(new ISVGSwitchControl(grid.Next("ISVGSwitchControl").GetCentredInside(60.f, 45.f),
                                         {svg("stock_wave_0.svg"), svg("stock_wave_1.svg"), svg("stock_wave_2.svg")},
                                         kParamShape));
  g->AttachControl(new ISVGSliderControl(grid.Next("ISVGSliderControl", 2).GetCentredInside(220.f, 40.f),
                                         svg("stock_handle.svg"), svg("stock_track_h.svg"), kParamMix, kHorizontal));
}

}  // namespace qmgallery
