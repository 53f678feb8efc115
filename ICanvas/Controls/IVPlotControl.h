// IVPlotControl: a graph of one or more functions of x in 0..1 over a grid, each sampled at
// a fixed number of points and drawn in its own colour; the grid and graphs can be cached in
// a layer and redrawn only when a plot is added. The stock control library; main thread only.
#pragma once

#include <functional>
#include <vector>

#include "ICanvas/ICanvas.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVPlotControl : public IControl, public IVectorBase
{
public:
  struct Plot
  {
    IColor color;
    std::function<double(double)> func;
  };

  // A plot needs two samples at least: fewer are taken as two.
  IVPlotControl(const IRECT& bounds, const std::vector<Plot>& plots, int numPoints, const char* label = "",
                const IVStyle& style = DEFAULT_STYLE, float min = -1.f, float max = 1.f, bool useLayer = false);

  void Draw(ICanvas& g) override;
  void OnResize() override;
  void AddPlotFunc(const IColor& color, const std::function<double(double)>& func);

  int NPlots() const { return (int)mPlots.size(); }
  // The area the graphs span: the widget less one grid cell at its top and bottom.
  IRECT GetPlotBounds() const;

private:
  void DrawContent(ICanvas& g);

  ILayerPtr mLayer;
  std::vector<Plot> mPlots;
  float mMin;
  float mMax;
  bool mUseLayer;
  int mHorizontalDivisions = 10;
  int mVerticalDivisions = 10;
  std::vector<float> mPoints;
};

}  // namespace ideck::icanvas
