// ICanvas drawing cycle: gathering the dirty controls' rectangles each display tick,
// reducing them (IRECTList::Optimize) and drawing each pass, every control clipped to the
// pass and to its parents. The platform view calls IsDirty, SetAllControlsClean and Draw.
#include "ICanvas/Controls/IFPSDisplayControl.h"
#include "ICanvas/ICanvas.h"
#include "KIT/KIT_Clock.h"
#include "KIT/KIT_ThreadRole.h"

namespace ideck::icanvas {

namespace {
constexpr float kDirtyPadding = 0.75f;

// Seconds since the first call: the frame timer's first interval is short.
double MonotonicSeconds()
{
  static const double start = kit::MonotonicSeconds();
  return kit::MonotonicSeconds() - start;
}
}  // namespace

// ---- IRECTList::Optimize ----

IRECT IRECTList::Shrink(const IRECT& r, const IRECT& x)
{
  if (x.L != r.L) return {r.L, r.T, x.L, r.B};
  if (x.T != r.T) return {r.L, r.T, r.R, x.T};
  if (x.R != r.R) return {x.R, r.T, r.R, r.B};
  return {r.L, x.B, r.R, r.B};
}

// r minus x as up to four pieces (above, below, left of and right of x): the first is
// answered, the others are appended. For x at a corner of r these are the two pieces the
// classic corner split makes; unlike it, they also cover r when x cuts through its middle.
IRECT IRECTList::Split(const IRECT& r, const IRECT& x)
{
  const IRECT pieces[4] = {{r.L, r.T, r.R, x.T}, {r.L, x.B, r.R, r.B}, {r.L, x.T, x.L, x.B}, {x.R, x.T, r.R, x.B}};
  IRECT first;
  bool haveFirst = false;
  for (const IRECT& p : pieces)
  {
    if (!(p.W() > 0.f) || !(p.H() > 0.f)) continue;
    if (haveFirst)
      Add(p);
    else
      first = p, haveFirst = true;
  }
  return haveFirst ? first : r;
}

// Whether cutting x off r leaves one rectangle: x spans r's whole width or height and
// lies at one end of it.
static bool CutsOffAnEnd(const IRECT& r, const IRECT& x)
{
  return (x.T == r.T && x.B == r.B && (x.L == r.L || x.R == r.R)) ||
         (x.L == r.L && x.R == r.R && (x.T == r.T || x.B == r.B));
}

void IRECTList::Optimize()
{
  // Pass 1: drop contained rectangles and cut overlaps away.
  for (int i = 0; i < Size(); ++i)
  {
    for (int j = i + 1; j < Size();)
    {
      const IRECT ri = Get(i), rj = Get(j);
      if (ri.Contains(rj))
      {
        Remove(j);
        continue;
      }
      if (rj.Contains(ri))
      {
        Remove(i);
        j = i + 1;
        continue;
      }
      if (ri.Intersects(rj))
      {
        const IRECT x = ri.Intersect(rj);
        if (ri.Mergeable(x) && CutsOffAnEnd(ri, x))
          Set(i, Shrink(ri, x));
        else if (rj.Mergeable(x) && CutsOffAnEnd(rj, x))
          Set(j, Shrink(rj, x));
        else if (rj.Area() > ri.Area())
          Set(i, Split(ri, x));
        else
          Set(j, Split(rj, x));
      }
      ++j;
    }
  }
  // Pass 2: merge neighbours.
  for (int i = 0; i < Size();)
  {
    int j = i + 1;
    while (j < Size() && !Get(i).Mergeable(Get(j))) ++j;
    if (j < Size())
    {
      Set(j, Get(i).Union(Get(j)));
      Remove(i);
      i = 0;
    }
    else
      ++i;
  }
}

// ---- the cycle ----

bool ICanvas::IsDirty(IRECTList& rects)
{
  if (mDisplayTickFunc) mDisplayTickFunc();
  ForAllControls(&IControl::Animate);
  bool dirty = false;
  ForAllControlsFunc([&](IControl* c) {
    if (!c->IsDirty()) return;
    IRECT r = c->GetRECT().GetPadded(kDirtyPadding);
    if (IControl* parent = c->GetParent()) r.Constrain(parent->GetRECT().GetPadded(kDirtyPadding));
    rects.Add(r);
    dirty = true;
  });
  return dirty;
}

void ICanvas::BeginFrame()
{
  if (!mPerfDisplay) return;
  const double t = MonotonicSeconds();
  mPerfDisplay->Update((float)(t - mPrevTimestamp));
  mPrevTimestamp = t;
}

void ICanvas::Draw(IRECTList& rects)
{
  QM_ASSERT_ROLE(kit::ThreadRole::kMain, "the editor draws on the main thread, from its display timer");
  if (rects.Size() == 0) return;
  const float scale = GetBackingPixelScale();
  BeginFrame();
  mFrameRegion.Clear();
  if (mStrict)
  {
    mFrameRegion.Add(rects.Bounds().GetPixelAligned(scale));
  }
  else
  {
    rects.PixelAlign(scale);
    rects.Optimize();
    mFrameRegion = rects;
  }
  for (int i = 0; i < mFrameRegion.Size(); ++i) DrawPass(mFrameRegion.Get(i), scale);
  EndFrame();
}

void ICanvas::DrawPass(const IRECT& bounds, float scale)
{
  ForAllControlsFunc([&](IControl* c) { DrawControl(c, bounds, scale); });
}

void ICanvas::DrawControl(IControl* control, const IRECT& bounds, float scale)
{
  if (!control) return;
  if (control->IsHidden() && !(NControls() > 0 && control == mControls[0].get())) return;
  IRECT clip = bounds.Intersect(control->GetRECT().GetPadded(kDirtyPadding).GetPixelAligned(scale));
  if (clip.W() <= 0.f || clip.H() <= 0.f) return;
  for (IControl* p = control->GetParent(); p; p = p->GetParent())
  {
    const IRECT pb = p->GetRECT().GetPadded(kDirtyPadding).GetPixelAligned(scale);
    if (!clip.Intersects(pb)) return;
    clip.Constrain(pb);
  }
  PrepareRegion(clip);
  control->Draw(*this);
  CompleteRegion(clip);
}

void ICanvas::PrepareRegion(const IRECT& r)
{
  mTransformStates.clear();
  mTransform = IMatrix();
  PathTransformSetMatrix(mTransform);
  PathClear();
  SetClipRegion(r);
  mClipRECT = r;
}

void ICanvas::SetStrictDrawing(bool strict)
{
  mStrict = strict;
  SetAllControlsDirty();
}

}  // namespace ideck::icanvas
