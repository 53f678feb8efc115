// IVTrackControlBase: the abstract base of vector controls that show several values side by
// side as tracks, one per value slot (multi-sliders, banks of meters). It lays the tracks
// out, optionally quantises each track's fill to a number of steps, and draws every track as
// background, name, filled part, peak line and frame. Derived controls add Draw and the
// mouse. The stock control library; main thread only.
#pragma once

#include <string>
#include <vector>

#include "ICanvas/IControl.h"
#include "ICanvas/IVectorBase.h"

namespace ideck::icanvas {

class IVTrackControlBase : public IControl, public IVectorBase
{
public:
  // One value slot per parameter index (-1 leaves a slot unbound); a null name is empty.
  IVTrackControlBase(const IRECT& bounds, const char* label, const IVStyle& style, const std::vector<int>& params,
                     int nSteps = 0, EDirection direction = kVertical, const std::vector<const char*>& trackNames = {});

  void Draw(ICanvas& g) override = 0;
  void DrawWidget(ICanvas& g) override;
  virtual void DrawTrack(ICanvas& g, const IRECT& r, int chIdx);
  virtual void DrawTrackBackground(ICanvas& g, const IRECT& r, int chIdx);
  virtual void DrawTrackName(ICanvas& g, const IRECT& r, int chIdx);
  virtual void DrawTrackHandle(ICanvas& g, const IRECT& r, int chIdx, bool aboveBaseValue);
  virtual void DrawPeak(ICanvas& g, const IRECT& r, int chIdx, bool aboveBaseValue);
  virtual void MakeTrackRects(const IRECT& r);
  virtual void MakeStepRects(const IRECT& r, int nSteps);

  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  // The first track that contains the point, -1 for none.
  int GetValIdxForPos(float x, float y) const override;

  EDirection GetDirection() const { return mDirection; }
  const IRECT& GetTrackBounds(int i) const { return mTrackBounds[(size_t)i]; }
  int NSteps() const { return mNSteps; }
  const std::vector<IRECT>& GetStepBounds() const { return mStepBounds; }
  int GetMouseOverTrack() const { return mMouseOverTrack; }

protected:
  // The part of track r that slot i's value fills, from the value 0.
  IRECT FilledPart(const IRECT& r, int i) const;

  EDirection mDirection;
  std::vector<IRECT> mTrackBounds;
  std::vector<IRECT> mStepBounds;
  std::vector<std::string> mTrackNames;
  int mNSteps;
  float mTrackPadding = 0.f;
  float mPeakSize = 1.f;
  int mMouseOverTrack = -1;
  bool mDrawTrackFrame = true;
  bool mZeroValueStepHasBounds = true;
};

}  // namespace ideck::icanvas
