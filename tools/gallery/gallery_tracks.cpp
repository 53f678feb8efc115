// The gallery's track section: range sliders across and upright over the gallery's range
// parameters, and the track base shown as a bank of sliders (continuous, and stepped in
// cells), where a press or a drag sets the track under the pointer.
#include "ICanvas/Controls/IVRangeSliderControl.h"
#include "ICanvas/Controls/IVTrackControlBase.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

namespace {

// The track base with a plain look and a pointer that sets the track it pressed.
class GalleryTrackBank : public IVTrackControlBase
{
public:
  using IVTrackControlBase::IVTrackControlBase;

  void Draw(ICanvas& g) override
  {
    DrawBackground(g, mRECT);
    DrawLabel(g);
    DrawWidget(g);
  }
  void OnMouseDown(float x, float y, const IMouseMod& mod) override
  {
    mPressedTrack = GetValIdxForPos(x, y);
    OnMouseDrag(x, y, 0.f, 0.f, mod);
  }
  void OnMouseDrag(float x, float y, float, float, const IMouseMod&) override
  {
    if (mPressedTrack >= 0) SnapToMouse(x, y, mDirection, GetTrackBounds(mPressedTrack), mPressedTrack);
  }
  void OnMouseUp(float, float, const IMouseMod&) override { mPressedTrack = -1; }

private:
  int mPressedTrack = -1;
};

}  // namespace

void AttachTracksSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  g->AttachControl(new IVRangeSliderControl(grid.Next("IVRangeSliderControl", 2), {kParamRangeLo, kParamRangeHi}, "",
                                            DEFAULT_STYLE, kHorizontal, 10.f));
  g->AttachControl(new IVRangeSliderControl(grid.Next("upright"), {kParamVRangeLo, kParamVRangeHi}, "", DEFAULT_STYLE,
                                            kVertical, 8.f));
  auto* bank =
    new GalleryTrackBank(grid.Next("IVTrackControlBase", 2), "", DEFAULT_STYLE,
                         {kParamTrack1, kParamTrack2, kParamTrack3, kParamTrack4}, 0, kVertical, {"1", "2", "3", "4"});
  // The names at the top of the tracks, clear of the fills below them.
  bank->SetText(IText(12.f, COLOR_DARK_GRAY, "Roboto-Regular", kAlignCenter, kVAlignTop));
  g->AttachControl(bank);
  auto* stepped = new GalleryTrackBank(grid.Next("in 4 steps"), "", DEFAULT_STYLE, {-1, -1, -1}, 4, kHorizontal);
  for (int i = 0; i < 3; ++i) stepped->SetValue(0.25 * (i + 1), i);
  g->AttachControl(stepped);
}

}  // namespace qmgallery
