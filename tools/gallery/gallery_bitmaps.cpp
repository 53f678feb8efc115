// The gallery's bitmap extras: a knob that turns its whole cap, two filmstrip meters and a
// line of bitmap-font text. The knob plays the plug-in's part for the others: each change
// sends both meters its level as a message and writes it into the text.
#include <cmath>
#include <cstdio>

#include "ICanvas/Controls/IBitmapControls.h"
#include "platform/Files.h"
#include "tools/gallery/gallery.h"

namespace qmgallery {

using namespace ideck::icanvas;

std::string StockArt(const char* name) { return platform::ResourceFolder() + "/" + name; }

namespace {

constexpr float kLowDB = -60.f;

// The level in decibels that a normalised value stands for.
float LevelDB(double value) { return kLowDB + (float)value * -kLowDB; }

// The knob's action: the level goes to both meters as an amplitude, in the message the
// plug-in would send (the linear one shows the amplitude, the other its decibels), and into
// the text.
void ShowLevel(IControl* knob, IBTextControl* text)
{
  const double v = knob->GetValue();
  IBMeterControl::Message m;
  m.pair[1] = v > 0. ? std::pow(10.f, LevelDB(v) / 20.f) : 0.f;
  if (ICEditorDelegate* d = knob->GetDelegate())
    for (int tag : {kTagLinearMeter, kTagLogMeter}) d->SendControlMsgFromDelegate(tag, 0, (int)sizeof(m), &m);
  char str[32];
  snprintf(str, sizeof(str), "Level %+.1f dB", LevelDB(v));
  text->SetStr(str);
}

}  // namespace

void AttachBitmapExtrasSection(ICanvas* g, const IRECT& area)
{
  GalleryGrid grid(g, area, 3, 2);
  const IBitmap cap = g->LoadBitmap(StockArt("stock_rotater.png").c_str(), 1);
  const IBitmap meter = g->LoadBitmap(StockArt("stock_meter.png").c_str(), 13);
  const IBitmap font = g->LoadBitmap(StockArt("stock_font.png").c_str(), 96, true);
  auto* knob = new IBKnobRotaterControl(grid.Next("IBKnobRotaterControl"), cap, kParamLevel);
  g->AttachControl(knob);
  g->AttachControl(new IBMeterControl(FrameRectIn(grid.Next("IBMeterControl"), meter), meter), kTagLinearMeter);
  g->AttachControl(
    new IBMeterControl(FrameRectIn(grid.Next("logarithmic"), meter), meter, 0.f, kLowDB, IBMeterControl::kLogarithmic),
    kTagLogMeter);
  IText centred = DEFAULT_TEXT;
  centred.mAlign = kAlignCenter;
  auto* text = new IBTextControl(grid.Next("IBTextControl", 3).GetCentredInside(220.f, 24.f), font, centred, "",
                                 font.FW(), font.FH());
  g->AttachControl(text);
  knob->SetActionFunction([text](IControl* caller) { ShowLevel(caller, text); });
  knob->SetValue(0.5);  // the parameter's default
  ShowLevel(knob, text);
}

}  // namespace qmgallery
