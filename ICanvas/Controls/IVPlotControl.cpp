// IVPlotControl: the grid, the sampled graphs and the frame, drawn directly or through the
// cached layer.
#include "ICanvas/Controls/IVPlotControl.h"

#include <algorithm>

namespace ideck::icanvas {

// Samples each function at evenly spaced x, scales the results to the range mMin to mMax and draws
// them as lines over a grid. mPoints is one buffer refilled for each plot, so its contents hold
// only until the next plot is sampled. With mUseLayer set, Draw runs DrawContent only when
// CheckLayer turns the layer down, and otherwise reuses the stored picture.
IVPlotControl::IVPlotControl(const IRECT& bounds, const std::vector<Plot>& plots, int numPoints, const char* label,
                             const IVStyle& style, float min, float max, bool useLayer)
    : IControl(bounds), IVectorBase(style), mMin(min), mMax(max), mUseLayer(useLayer)
{
  AttachIControl(this, label);
  mPoints.resize((size_t)std::max(numPoints, 2));
  for (const Plot& p : plots) AddPlotFunc(p.color, p.func);
}

void IVPlotControl::OnResize()
{
  SetTargetRECT(MakeRects(mRECT));
  mMouseIsOver = false;
  SetDirty(false);
}

void IVPlotControl::AddPlotFunc(const IColor& color, const std::function<double(double)>& func)
{
  mPlots.push_back({color, func});
  // A cached picture lacks the new plot, so it is dropped; before the first cached draw there is
  // no layer yet.
  if (mLayer) mLayer->Invalidate();
  SetDirty(false);
}

IRECT IVPlotControl::GetPlotBounds() const
{
  // Ten divisions plus two spare rows make twelve: a widget 120 high has rows of 10, and the
  // graphs span the middle 100.
  const float gh = mWidgetBounds.H() / (float)(mVerticalDivisions + 2);
  IRECT p = mWidgetBounds;
  p.T += gh;
  p.B -= gh;
  return p;
}

void IVPlotControl::Draw(ICanvas& g)
{
  DrawBackground(g, mRECT);
  DrawLabel(g);
  if (!mUseLayer)
  {
    DrawContent(g);
    return;
  }
  if (!g.CheckLayer(mLayer))
  {
    g.StartLayer(this, mRECT);
    DrawContent(g);
    mLayer = g.EndLayer();
  }
  const IBlend blend = ControlBlend();
  g.DrawLayer(mLayer, &blend);
}

void IVPlotControl::DrawContent(ICanvas& g)
{
  const IBlend blend = ControlBlend();
  const float gw = mWidgetBounds.W() / (float)mHorizontalDivisions;
  const float gh = mWidgetBounds.H() / (float)(mVerticalDivisions + 2);
  g.DrawGrid(GetColor(kSH), mWidgetBounds, gw, gh, &blend);
  const IRECT area = GetPlotBounds();
  const size_t n = mPoints.size();
  // An empty range would divide by zero: its graphs run along the middle.
  const double range = mMax - mMin;
  for (const Plot& plot : mPlots)
  {
    for (size_t j = 0; j < n; ++j)
    {
      // Dividing by n - 1 puts the last sample at exactly x = 1: five points give 0, 0.25, 0.5,
      // 0.75 and 1. A plot with no function is drawn as zero.
      const double y = plot.func ? plot.func((double)j / (double)(n - 1)) : 0.;
      mPoints[j] = range != 0. ? (float)((y - mMin) / range) : 0.5f;
    }
    g.DrawData(plot.color, area, mPoints.data(), (int)n, nullptr, &blend, mTrackSize);
  }
  if (mStyle.drawFrame) g.DrawRect(GetColor(kFR), mWidgetBounds, &blend, mStyle.frameThickness);
}

}  // namespace ideck::icanvas
