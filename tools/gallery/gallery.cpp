// The gallery's table of sections, its layout (a card per section, a caption over each
// control), its plug-in with the parameters the sections bind, and the log of what the
// controls sent. The gallery's program and the tests call it.
#include "tools/gallery/gallery.h"

#include <cmath>

#include "ICanvas/Controls/ITextControl.h"
#include "ICanvas/IVectorBase.h"
#include "ICanvas/Platforms/ICanvasLinux.h"
#include "IDeck/IDeckParameter.h"

namespace qmgallery {

using namespace ideck::icanvas;

namespace {

// Adding a section: its file, its line here, its line in gallery.h and in CMakeLists.txt.
const std::vector<GallerySection> kGallerySections = {
  {"Buttons", AttachButtonsSection},
  {"Switches", AttachSwitchesSection},
  {"Knobs and sliders", AttachKnobsSection},
  {"Text and files", AttachTextSection},
  {"Bitmap extras", AttachBitmapExtrasSection},
  {"SVG controls", AttachSVGSection},
  {"Tracks", AttachTracksSection},
  {"Pads", AttachPadsSection},
};

// AttachGallery loads this file under the name "Roboto-Regular", which the text styles below refer
// to; the names must stay equal.
const char* kFontPath = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
const IColor kPanelColour(255, 236, 236, 236);
const IColor kCardColour = COLOR_WHITE;
const IColor kCardFrame(255, 204, 204, 204);
const IText kHeadingText(16.f, COLOR_DARK_GRAY, "Roboto-Regular", kAlignNear, kVAlignMiddle);
const IText kCaptionText(12.f, IColor(255, 110, 110, 110), "Roboto-Regular", kAlignCenter, kVAlignMiddle);
constexpr float kMargin = 10.f, kHeadingH = 28.f, kCaptionH = 16.f, kCellInset = 6.f;

// A section's card: a white rectangle with a thin frame, under the section's controls.
class Card : public IControl
{
public:
  // The card lies under a whole section and must not take mouse input meant for the controls on
  // it.
  explicit Card(const IRECT& r) : IControl(r) { SetIgnoreMouse(true); }
  void Draw(ICanvas& g) override
  {
    g.FillRect(kCardColour, mRECT);
    g.DrawRect(kCardFrame, mRECT.GetPadded(-0.5f), nullptr, 1.f);
  }
};

// Headings and captions are plain labels: they ignore the mouse, so a click on one does not reach
// the text control.
IControl* AttachText(ICanvas* g, const IRECT& r, const char* str, const IText& text)
{
  IControl* c = g->AttachControl(new ITextControl(r, str, text));
  c->SetIgnoreMouse(true);
  return c;
}

// Compares whole names, case included, and returns null when none matches. The name itself must
// not be null, which is why callers test onlySection first.
const GallerySection* Find(const char* name)
{
  for (const GallerySection& s : kGallerySections)
    if (std::string(s.name) == name) return &s;
  return nullptr;
}

// The card of a section at its place, its heading, then its controls below the heading.
void AttachSection(ICanvas* g, const GallerySection& s, const IRECT& card)
{
  // Attached first so that the heading and the controls are drawn over it.
  g->AttachControl(new Card(card));
  AttachText(g, IRECT(card.L + 12.f, card.T, card.R - 12.f, card.T + kHeadingH), s.name, kHeadingText);
  // A card of 400 x 250 loses 28 at the top for the heading and 6 on each side, which leaves the
  // section 388 x 210.
  s.attach(g, IRECT(card.L, card.T + kHeadingH, card.R, card.B).GetPadded(-kCellInset));
}

}  // namespace

const std::vector<GallerySection>& Sections() { return kGallerySections; }

IRECT GalleryBounds(const char* onlySection)
{
  // Null and unknown names both count every section; AttachGallery applies the same test, so size
  // and contents agree.
  const int n = onlySection && Find(onlySection) ? 1 : (int)kGallerySections.size();
  // Rows are rounded up: 8 sections in 3 columns need (8 + 2) / 3 = 3 rows. The size is then 10 +
  // 3 * 410 = 1240 by 10 + 3 * 260 = 790, and 420 x 270 for one section alone.
  const int columns = std::min(n, kSectionColumns), rows = (n + kSectionColumns - 1) / kSectionColumns;
  return IRECT(0.f, 0.f, kMargin + (float)columns * (kSectionW + kMargin),
               kMargin + (float)rows * (kSectionH + kMargin));
}

void AttachGallery(ICanvas* g, const char* onlySection)
{
  // The font comes before the sections because their headings and captions use it by name.
  g->LoadFont("Roboto-Regular", kFontPath);
  g->EnableMouseOver(true);
  g->AttachPanelBackground(kPanelColour);
  // Counts the sections attached, not their index in the table, so a section shown alone takes the
  // first place and fits the smaller bounds.
  int k = 0;
  for (const GallerySection& s : kGallerySections)
  {
    if (onlySection && Find(onlySection) && std::string(s.name) != onlySection) continue;
    // The fifth section has k = 4, so column 1 and row 1, and its card starts at (420, 270).
    const float x = kMargin + (float)(k % kSectionColumns) * (kSectionW + kMargin);
    const float y = kMargin + (float)(k / kSectionColumns) * (kSectionH + kMargin);
    AttachSection(g, s, IRECT(x, y, x + kSectionW, y + kSectionH));
    ++k;
  }
  // Controls show their hover states.
  g->EnableMouseOver(true);
  // The drawn text field and menu stand in for the platform's in every section.
  g->AttachTextEntryControl();
  g->AttachPopupMenuControl(DEFAULT_TEXT);
}

// Sets up the parameters, then stores two functions that create the canvas and fill it when they
// are called. The section's name is copied into mOnly because the layout function may run after
// the caller's string is gone; an empty string means every section.
GalleryPlug::GalleryPlug(const char* onlySection, float scale)
    : ICEditorDelegate(kNumGalleryParams), mOnly(onlySection ? onlySection : "")
{
  GetParam(kParamMenuChoice)->InitEnum("Wave", 0, {"Saw", "Square", "Noise", "Pulse"});
  GetParam(kParamSwitch)->InitEnum("Shape", 0, {"Sine", "Saw", "Square"});
  GetParam(kParamToggle)->InitBool("Sync", false);
  GetParam(kParamSlideSwitch)->InitBool("Loop", false);
  // The default is an index into the list, so 1 selects "1/8".
  GetParam(kParamTabs)->InitEnum("Division", 1, {"1/4", "1/8", "1/16", "1/32"});
  GetParam(kParamRadio)->InitEnum("Direction", 0, {"Forward", "Reverse", "Random"});
  GetParam(kParamKnob)->InitDouble("Cutoff", 50., 0., 100., 0.1, "%");
  GetParam(kParamBipolarKnob)->InitDouble("Pan", 0., -1., 1., 0.01);
  GetParam(kParamSlider)->InitDouble("Level", 0.8, 0., 1., 0.01);
  GetParam(kParamHSlider)->InitDouble("Glide", 100., 0., 1000., 1., "ms");
  GetParam(kParamLevel)->InitDouble("Level", 0.5, 0., 1., 0.);
  GetParam(kParamLamp)->InitBool("Lamp", false);
  GetParam(kParamTone)->InitDouble("Tone", 0.5, 0., 1., 0.);
  GetParam(kParamShape)->InitEnum("Shape", 0, {"Sine", "Square", "Noise"});
  GetParam(kParamMix)->InitDouble("Mix", 0.3, 0., 1., 0.);
  GetParam(kParamRangeLo)->InitDouble("Low", 0.25, 0., 1., 0.001);
  GetParam(kParamRangeHi)->InitDouble("High", 0.75, 0., 1., 0.001);
  GetParam(kParamVRangeLo)->InitDouble("Bottom", 0.2, 0., 1., 0.001);
  GetParam(kParamVRangeHi)->InitDouble("Top", 0.8, 0., 1., 0.001);
  // Counts on the four track parameters being consecutive in EGalleryParam. Their defaults rise in
  // steps: 0.2, 0.4, 0.6 and 0.8.
  for (int i = 0; i < 4; ++i)
    GetParam(kParamTrack1 + i)->InitDouble(("Track " + std::to_string(i + 1)).c_str(), 0.2 + 0.2 * i, 0., 1., 0.001);
  GetParam(kParamPadX)->InitDouble("X", 0.5, 0., 1., 0.001);
  GetParam(kParamPadY)->InitDouble("Y", 0.5, 0., 1., 0.001);
  const IRECT b = GalleryBounds(onlySection);
  // The bounds are worked out in the constructor and captured by value, so onlySection is not
  // needed later. Both functions capture this, so the plug-in has to stay at its address for as
  // long as they may be called.
  SetMakeGraphicsFunc([this, b, scale] { return new ICanvasLinux(*this, (int)b.W(), (int)b.H(), 60, scale); });
  SetLayoutFunc([this](ICanvas* g) { AttachGallery(g, mOnly.empty() ? nullptr : mOnly.c_str()); });
}

void GalleryPlug::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  events.push_back({GalleryEvent::kBegin, paramIdx, 0., ""});
}

void GalleryPlug::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // Logged before the base class handles the value, so this entry precedes any that the handling
  // itself adds. The begin and end of a gesture are only logged.
  events.push_back({GalleryEvent::kValue, paramIdx, normalizedValue, ""});
  ICEditorDelegate::SendParameterValueFromUI(paramIdx, normalizedValue);
}

void GalleryPlug::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  events.push_back({GalleryEvent::kEnd, paramIdx, 0., ""});
}

IControlActionFunc GalleryAction(const char* name)
{
  // The lambda keeps the pointer, not a copy of the text, so name must outlive the control; a
  // string literal does.
  return [name](IControl* caller) {
    // With a delegate of another type the cast gives null: nothing is logged, but the click
    // animation still runs.
    if (auto* plug = dynamic_cast<GalleryPlug*>(caller->GetDelegate()))
      plug->events.push_back({GalleryEvent::kAction, -1, caller->GetValue(), name});
    // Vector controls splash; the others take the default click animation, which releases
    // a momentary button as it ends.
    if (dynamic_cast<IVectorBase*>(caller))
      SplashClickActionFunc(caller);
    else
      DefaultClickActionFunc(caller);
  };
}

// Neither count may be zero, as Next divides by both. The area is copied, while the canvas is only
// pointed to and must outlive the grid.
GalleryGrid::GalleryGrid(ICanvas* g, const IRECT& area, int columns, int rows)
    : mG(g), mArea(area), mColumns(columns), mRows(rows)
{}

// Hands out cells in call order, so the order of a section's calls decides its layout. In an area
// of 388 x 210 with 3 columns and 2 rows a cell is about 129 x 105. After three single cells, a
// span of 3 starts at column 0 of row 1 and is 388 wide; its control gets 376 x 83 under the
// caption.
IRECT GalleryGrid::Next(const char* caption, int spanColumns)
{
  const float w = mArea.W() / (float)mColumns, h = mArea.H() / (float)mRows;
  const int col = mIndex % mColumns, row = mIndex / mColumns;
  // A span is neither wrapped nor cut at the last column, so it has to fit in what is left of its
  // row.
  mIndex += spanColumns;
  const IRECT cell(mArea.L + w * (float)col, mArea.T + h * (float)row, mArea.L + w * (float)(col + spanColumns),
                   mArea.T + h * (float)(row + 1));
  AttachText(mG, IRECT(cell.L, cell.T, cell.R, cell.T + kCaptionH), caption, kCaptionText);
  return IRECT(cell.L + kCellInset, cell.T + kCaptionH, cell.R - kCellInset, cell.B - kCellInset);
}

}  // namespace qmgallery
