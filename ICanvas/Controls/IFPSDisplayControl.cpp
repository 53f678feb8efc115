// IFPSDisplayControl: the sample ring, the graph of the samples (newest first), and the
// readings.
#include "ICanvas/Controls/IFPSDisplayControl.h"

#include <algorithm>
#include <cstdio>

#include "ICanvas/ICanvas.h"

namespace ideck::icanvas {

// Keeps recent frame times in a fixed ring and draws them as a filled graph with text readings on
// top. Update writes the slot after the newest, Draw walks the ring starting at the newest slot,
// and Mean supplies the figure that GetReadings formats. The style picks both the graph's scale
// and the text, so a new style needs a case in Draw as well as in GetReadings.
IFPSDisplayControl::IFPSDisplayControl(const IRECT& bounds, EStyle style, const char* label)
    : IControl(bounds),
      IVectorBase(DEFAULT_STYLE),
      mStyle(style),
      mName(label ? label : ""),
      mAPIText(14.f, DEFAULT_FRCOLOR, "Roboto-Regular", kAlignNear, kVAlignTop, 0.f, DEFAULT_TEXTENTRY_BGCOLOR,
               DEFAULT_TEXTENTRY_FGCOLOR),
      mTopText(18.f, DEFAULT_FRCOLOR, "Roboto-Regular", kAlignFar, kVAlignTop, 0.f, DEFAULT_TEXTENTRY_BGCOLOR,
               DEFAULT_TEXTENTRY_FGCOLOR),
      mBottomText(15.f, DEFAULT_FRCOLOR, "Roboto-Regular", kAlignFar, kVAlignBottom, 0.f, DEFAULT_TEXTENTRY_BGCOLOR,
                  DEFAULT_TEXTENTRY_FGCOLOR)
{
  AttachIControl(this, label);
  SetColor(kBG, COLOR_WHITE);
  SetDirty(false);
  mText = IText(14.f, GetColor(kFR), "Roboto-Regular", kAlignNear, kVAlignBottom, 0.f, DEFAULT_TEXTENTRY_BGCOLOR,
                DEFAULT_TEXTENTRY_FGCOLOR);
}

void IFPSDisplayControl::OnMouseDown(float, float, const IMouseMod&)
{
  // The last style wraps to kFPS, so kPercentage has to stay the last enumerator.
  mStyle = (EStyle)(mStyle >= kPercentage ? kFPS : mStyle + 1);
}

void IFPSDisplayControl::Update(float seconds)
{
  mNewest = (mNewest + 1) % kNumSamples;
  mSamples[mNewest] = seconds;
}

float IFPSDisplayControl::Mean() const
{
  float sum = 0.f;
  for (float s : mSamples) sum += s;
  // Slots not yet written hold 0 and still count, so the mean covers real samples alone only after
  // 100 updates.
  return sum / (float)kNumSamples;
}

void IFPSDisplayControl::GetReadings(std::string& upper, std::string& lower) const
{
  char a[33] = "", b[33] = "";
  const float mean = Mean();
  switch (mStyle)
  {
    case kFPS:
      // A mean of 0.02 s reads as 50.00 FPS and 20.00 ms.
      snprintf(a, sizeof(a), "%.2f FPS", 1.f / mean);
      snprintf(b, sizeof(b), "%.2f ms", 1000.f * mean);
      break;
    case kFrameTime: snprintf(a, sizeof(a), "%.2f ms", 1000.f * mean); break;
    default: snprintf(a, sizeof(a), "%.1f %%", mean); break;
  }
  upper = a;
  lower = b;
}

void IFPSDisplayControl::Draw(ICanvas& g)
{
  g.FillRect(GetColor(kBG), mRECT);
  g.DrawRect(COLOR_BLACK, mRECT, nullptr, 1.f);
  const IRECT r = mRECT.GetPadded(-2.f);
  g.PathClear();
  g.PathMoveTo(r.L, r.B);
  for (int i = 0; i < kNumSamples; ++i)
  {
    const float v = mSamples[(mNewest + i) % kNumSamples];
    float c, m;
    switch (mStyle)
    {
      // The small addend keeps a sample of 0 from dividing by zero: it gives about 100000, cut to
      // 80, the top of the graph.
      case kFPS: c = std::min(1.f / (v + 0.00001f), 80.f), m = 80.f; break;
      case kFrameTime: c = std::min(1000.f * v, 20.f), m = 20.f; break;
      default: c = std::min(v, 100.f), m = 100.f; break;
    }
    // Dividing by 99 puts the last of the 100 points on the right edge, so this number goes with
    // kNumSamples.
    g.PathLineTo(r.L + ((float)i / 99.f) * r.W(), r.B - (c / m) * r.H());
  }
  g.PathLineTo(mRECT.R, mRECT.B);
  g.PathFill(GetColor(kFG));

  if (const char* api = g.GetDrawingAPIStr(); api && *api) g.DoDrawText(mAPIText, api, r);
  if (!mName.empty()) g.DoDrawText(mText, mName.c_str(), r);
  std::string upper, lower;
  GetReadings(upper, lower);
  g.DoDrawText(mTopText, upper.c_str(), r);
  if (!lower.empty()) g.DoDrawText(mBottomText, lower.c_str(), r);
}

}  // namespace ideck::icanvas
