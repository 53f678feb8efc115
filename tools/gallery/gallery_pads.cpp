// The gallery's pad section: the XY pad over the gallery's two pad parameters, a plot of two
// functions cached in a layer, colour swatches of the swatch's own style roles (chosen
// through the platform's colour picker), and a group framing a control of its group.
#include <cmath>
#include <cstdio>

#include "ICanvas/Controls/IVColorSwatchControl.h"
#include "ICanvas/Controls/IVGroupControl.h"
#include "ICanvas/Controls/IVPlotControl.h"
#include "ICanvas/Controls/IVRangeSliderControl.h"
#include "ICanvas/Controls/IVXYPadControl.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

namespace {

// Notes a chosen colour in the gallery's log: an action of the swatch whose value is the
// cell, named after the colour ("colour #RRGGBB").
IVColorSwatchControl::ColorChosenFunc NoteChosenColour(ICanvas* g)
{
  return [g](int cell, IColor c) {
    char name[32];
    snprintf(name, sizeof(name), "colour #%02X%02X%02X", c.R, c.G, c.B);
    if (auto* plug = dynamic_cast<GalleryPlug*>(g->GetDelegate()))
      plug->events.push_back({GalleryEvent::kAction, -1, (double)cell, name});
  };
}

}  // namespace

void AttachPadsSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  g->AttachControl(new IVXYPadControl(grid.Next("IVXYPadControl"), {kParamPadX, kParamPadY}, "", DEFAULT_STYLE, 7.f));
  const IVPlotControl::Plot sine{IColor(255, 200, 40, 40), [](double x) { return std::sin(x * 2. * M_PI); }};
  const IVPlotControl::Plot ramp{IColor(255, 40, 80, 200), [](double x) { return 2. * x - 1.; }};
  g->AttachControl(
    new IVPlotControl(grid.Next("IVPlotControl", 2), {sine, ramp}, 64, "", DEFAULT_STYLE, -1.f, 1.f, true));
  // Cell labels beside their swatches, in the middle.
  IVStyle middle;
  middle.valueText.mVAlign = kVAlignMiddle;
  g->AttachControl(new IVColorSwatchControl(grid.Next("IVColorSwatchControl", 2), "", NoteChosenColour(g), middle,
                                            IVColorSwatchControl::ECellLayout::kHorizontal, {kFG, kPR, kFR, kX1, kX2},
                                            {"FG", "PR", "FR", "X1", "X2"}));
  // The group frames the controls of its group name, with room for its caption on top.
  const IRECT cell = grid.Next("IVGroupControl");
  auto* framed = new IVRangeSliderControl(IRECT(cell.L + 8.f, cell.T + 22.f, cell.R - 8.f, cell.B - 6.f), {-1, -1}, "",
                                          DEFAULT_STYLE, kHorizontal, 6.f);
  framed->SetValue(0.3, 0);
  framed->SetValue(0.7, 1);
  g->AttachControl(framed, -1, "gallery.group");
  g->AttachControl(new IVGroupControl("Group", "gallery.group", 8.f, 22.f, 8.f, 6.f));
}

}  // namespace qmgallery
