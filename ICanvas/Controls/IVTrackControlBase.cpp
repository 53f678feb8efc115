// IVTrackControlBase: layout of the tracks and of the shared step cells, and the drawing of
// one track (background, name, fill or step cell, peak line, frame).
#include "ICanvas/Controls/IVTrackControlBase.h"

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Lays out one track per value slot and paints each from its current value. OnResize computes the
// track areas and one set of step cells shared by all tracks; DrawWidget then hands each track to
// DrawTrack, which calls the virtual drawing methods in turn. Whether mStepBounds is empty decides
// between a continuous fill with a peak line and a single lit cell. Hovering only records a track
// index, which DrawTrackHandle reads to add the highlight. Layout must have run before drawing or
// hit testing, as both use the stored areas.
IVTrackControlBase::IVTrackControlBase(const IRECT& bounds, const char* label, const IVStyle& style,
                                       const std::vector<int>& params, int nSteps, EDirection direction,
                                       const std::vector<const char*>& trackNames)
    : IControl(bounds, params), IVectorBase(style), mDirection(direction), mNSteps(nSteps)
{
  // Sized once here because MakeTrackRects assigns by index and does not append.
  mTrackBounds.resize(params.size());
  for (const char* name : trackNames) mTrackNames.emplace_back(name ? name : "");
  AttachIControl(this, label);
}

// ---- layout ----

void IVTrackControlBase::OnResize()
{
  // Comes before the two layout calls, which work inside mWidgetBounds.
  SetTargetRECT(MakeRects(mRECT));
  mMouseIsOver = false;
  MakeTrackRects(mWidgetBounds);
  MakeStepRects(mWidgetBounds, mNSteps);
  SetDirty(false);
}

// Splits the area evenly along the axis across the tracks, so vertical tracks stand side by side
// and horizontal ones are stacked.
void IVTrackControlBase::MakeTrackRects(const IRECT& r)
{
  const int n = NVals();
  for (int i = 0; i < n; ++i)
  {
    const float fi = (float)i;
    if (mDirection == kVertical)
    {
      const float w = r.W() / (float)n;
      // Padding comes off the right and bottom only: 4 tracks in a width of 100 with padding 2 put
      // track 1 at 25 to 48.
      mTrackBounds[(size_t)i] = IRECT(r.L + fi * w, r.T, r.L + (fi + 1.f) * w - mTrackPadding, r.B - mTrackPadding);
    }
    else
    {
      const float h = r.H() / (float)n;
      // Here padding comes off the top and bottom: the same numbers in a height of 100 put track 1
      // at 27 to 48, over the full width.
      mTrackBounds[(size_t)i] = IRECT(r.L, r.T + fi * h + mTrackPadding, r.R, r.T + (fi + 1.f) * h - mTrackPadding);
    }
  }
}

void IVTrackControlBase::MakeStepRects(const IRECT& r, int nSteps)
{
  // The list stays empty when there are no steps, and DrawTrack takes that as the sign to draw a
  // continuous fill.
  mStepBounds.clear();
  if (nSteps <= 0) return;
  // One more cell than steps: a value of 0 still shows the lowest cell.
  const int cells = nSteps + (mZeroValueStepHasBounds ? 1 : 0);
  // Cells run along the track; entry 0 is the bottom row or the rightmost column.
  for (int j = 0; j < cells; ++j) mStepBounds.push_back(r.SubRect(mDirection, cells, cells - 1 - j));
}

int IVTrackControlBase::GetValIdxForPos(float x, float y) const
{
  for (int i = 0; i < (int)mTrackBounds.size(); ++i)
    if (mTrackBounds[(size_t)i].Contains(x, y)) return i;
  return -1;
}

// ---- drawing ----

void IVTrackControlBase::DrawWidget(ICanvas& g)
{
  for (int i = 0; i < NVals(); ++i) DrawTrack(g, mTrackBounds[(size_t)i], i);
}

// Horizontal tracks fill from the left and vertical ones from the bottom up. A value of 0.25 on a
// vertical track 100 high fills the lowest 25.
IRECT IVTrackControlBase::FilledPart(const IRECT& r, int i) const
{
  const float v = (float)GetValue(i);
  if (mDirection == kHorizontal) return IRECT(r.L, r.T, r.L + r.W() * v, r.B);
  return IRECT(r.L, r.B - r.H() * v, r.R, r.B);
}

void IVTrackControlBase::DrawTrack(ICanvas& g, const IRECT& r, int chIdx)
{
  DrawTrackBackground(g, r, chIdx);
  // Without any names the call is skipped; with too few, the tracks past the end get an empty text
  // in DrawTrackName.
  if (!mTrackNames.empty()) DrawTrackName(g, r, chIdx);
  const double v = GetValue(chIdx);
  IRECT fill = FilledPart(r, chIdx);
  if (mStepBounds.empty())
  {
    DrawTrackHandle(g, fill, chIdx, v > 0.);
    // The peak line lies inside the value end of the fill: its right edge when horizontal, its top
    // edge when vertical.
    const IRECT peak = mDirection == kHorizontal ? IRECT(fill.R - mPeakSize, fill.T, fill.R, fill.B)
                                                 : IRECT(fill.L, fill.T, fill.R, fill.T + mPeakSize);
    DrawPeak(g, peak, chIdx, v > 0.);
  }
  else
  {
    // At 0 the fill has no height; moving its top to the lowest cell's top makes the search below
    // stop at entry 0 whatever the track padding.
    if (mDirection == kVertical && v == 0.) fill.T = mStepBounds[0].T;
    // The cell at the value end, edges included, replaces the fill along the track.
    for (const IRECT& cell : mStepBounds)
    {
      // With 4 steps there are 5 cells, each 20 high in a height of 100. A value of 0.5 puts the
      // fill's top at 50, inside entry 2 (40 to 60). On a shared edge the earlier entry wins,
      // because the loop stops at the first match.
      if (fill.R < cell.L || fill.R > cell.R || fill.T < cell.T || fill.T > cell.B) continue;
      if (mDirection == kHorizontal)
      {
        fill.L = cell.L;
        fill.R = cell.R;
      }
      else
      {
        fill.T = cell.T;
        fill.B = cell.B;
      }
      break;
    }
    // Stepped tracks get no peak line.
    DrawTrackHandle(g, fill, chIdx, v > 0.);
  }
  // Drawn last, so the frame lies over the fill, and around the whole track instead of the filled
  // part.
  if (mStyle.drawFrame && mDrawTrackFrame)
  {
    const IBlend blend = ControlBlend();
    g.DrawRect(GetColor(kFR), r, &blend, mStyle.frameThickness);
  }
}

void IVTrackControlBase::DrawTrackBackground(ICanvas& g, const IRECT& r, int) { g.FillRect(COLOR_TRANSPARENT, r); }

void IVTrackControlBase::DrawTrackName(ICanvas& g, const IRECT& r, int chIdx)
{
  const size_t i = (size_t)chIdx;
  g.DrawText(mText, i < mTrackNames.size() ? mTrackNames[i].c_str() : "", r);
}

void IVTrackControlBase::DrawTrackHandle(ICanvas& g, const IRECT& r, int chIdx, bool)
{
  const IBlend blend = ControlBlend();
  g.FillRect(GetColor(kFG), r, &blend);
  // The highlight is a second layer over the foreground colour.
  if (chIdx == mMouseOverTrack) g.FillRect(GetColor(kHL), r, &blend);
}

void IVTrackControlBase::DrawPeak(ICanvas& g, const IRECT& r, int, bool)
{
  const IBlend blend = ControlBlend();
  g.FillRect(GetColor(kFR), r, &blend);
}

// ---- mouse ----

void IVTrackControlBase::OnMouseOver(float x, float y, const IMouseMod&)
{
  mMouseOverTrack = GetValIdxForPos(x, y);
  SetDirty(false);
}

void IVTrackControlBase::OnMouseOut()
{
  mMouseOverTrack = -1;
  SetDirty(false);
}

}  // namespace ideck::icanvas
