// What the vector controls' tests share: a plain style, the recording canvas's log read
// back as painted shapes (each fill or stroke with its paint and the bounding box of the
// points its path went through since the last clear), and a fixture that ticks the display
// until a condition holds and draws a control alone.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ICanvas/IVectorBase.h"
#include "common/recording_canvas.h"
#include "icanvas/canvas_fixture.h"

namespace qmtest {

// No label, no shadows, a frame when asked: the widget is the control's rectangle.
inline IVStyle BareStyle(bool frame = true)
{
  IVStyle s;
  s.showLabel = false;
  s.drawShadows = false;
  s.drawFrame = frame;
  return s;
}

struct PaintedPath
{
  std::string op;  // "fill" or "stroke"
  std::string paint;  // "(a,r,g,b)"
  IRECT box;
  std::vector<std::pair<float, float>> points;
};

inline std::string PaintOf(const IColor& c)
{
  return "(" + std::to_string(c.A) + "," + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) +
         ")";
}

inline std::vector<PaintedPath> PaintedPaths(const std::vector<std::string>& log)
{
  std::vector<PaintedPath> out;
  std::vector<std::pair<float, float>> pts;
  for (const std::string& l : log)
  {
    float x, y;
    if (l == "clear")
      pts.clear();
    else if (sscanf(l.c_str(), "move %f,%f", &x, &y) == 2 || sscanf(l.c_str(), "line %f,%f", &x, &y) == 2)
      pts.emplace_back(x, y);
    else if (l.rfind("fill ", 0) == 0 || l.rfind("stroke ", 0) == 0)
    {
      PaintedPath p;
      p.op = l.substr(0, l.find(' '));
      const size_t open = l.find('('), close = l.find(')');
      p.paint = open != std::string::npos ? l.substr(open, close - open + 1) : "";
      p.points = pts;
      if (!pts.empty())
      {
        p.box = IRECT(pts[0].first, pts[0].second, pts[0].first, pts[0].second);
        for (auto [px, py] : pts)
          p.box = IRECT(std::min(p.box.L, px), std::min(p.box.T, py), std::max(p.box.R, px), std::max(p.box.B, py));
      }
      out.push_back(p);
    }
  }
  return out;
}

// The boxes of the fills (or strokes) in one colour, in drawing order.
inline std::vector<IRECT> BoxesPainted(const std::vector<std::string>& log, const std::string& op, const IColor& c)
{
  std::vector<IRECT> out;
  for (const PaintedPath& p : PaintedPaths(log))
    if (p.op == op && p.paint == PaintOf(c)) out.push_back(p.box);
  return out;
}

class VectorControlTest : public CanvasTest
{
protected:
  int Count(const std::string& prefix) const
  {
    return (int)std::count_if(g->log.begin(), g->log.end(),
                              [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  }
  bool Logged(const std::string& line) const { return std::find(g->log.begin(), g->log.end(), line) != g->log.end(); }
  void DrawOnly(IControl* c)
  {
    g->log.clear();
    c->Draw(*g);
  }
  void Click(float x, float y)
  {
    Down(x, y);
    Up(x, y);
  }
  // The recording canvas's line for a fill in a colour.
  static std::string FillOf(const IColor& c)
  {
    return "fill (" + std::to_string(c.A) + "," + std::to_string(c.R) + "," + std::to_string(c.G) + "," +
           std::to_string(c.B) + ")";
  }
  // A style without label, value, frame or shadows: the widget is the whole rectangle.
  static IVStyle Bare(bool shadows = false)
  {
    IVStyle s;
    s.showLabel = false;
    s.showValue = false;
    s.drawShadows = shadows;
    s.drawFrame = false;
    return s;
  }
};

}  // namespace qmtest
