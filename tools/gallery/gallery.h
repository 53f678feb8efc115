// The control gallery: one window that shows every stock control of the toolkit in a grid,
// a caption over each, in the vector style's default colours, with the drawn text entry and
// the drawn popup menu attached. Sections (one file each, gallery_<section>.cpp) fill their
// area; gallery.cpp lists them in one table and lays them out. The gallery's program opens
// it by hand, and the tests drive it with real input. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "ICanvas/ICanvas.h"
#include "ICanvas/ICanvasEditorDelegate.h"

namespace qmgallery {

using ideck::icanvas::ICanvas;
using ideck::icanvas::IControl;
using ideck::icanvas::IRECT;

struct GallerySection
{
  const char* name;
  void (*attach)(ideck::icanvas::ICanvas*, const ideck::icanvas::IRECT& area);
};

// The sections' attach functions, one line each.
void AttachButtonsSection(ICanvas* g, const IRECT& area);
void AttachSwitchesSection(ICanvas* g, const IRECT& area);
void AttachKnobsSection(ICanvas* g, const IRECT& area);
void AttachTextSection(ICanvas* g, const IRECT& area);
void AttachBitmapExtrasSection(ICanvas* g, const IRECT& area);
void AttachSVGSection(ICanvas* g, const IRECT& area);
void AttachTracksSection(ICanvas* g, const IRECT& area);
void AttachPadsSection(ICanvas* g, const IRECT& area);

// The gallery's parameters; each section binds its controls to its own.
enum EGalleryParam : int
{
  kParamMenuChoice = 0,
  kParamSwitch,
  kParamToggle,
  kParamSlideSwitch,
  kParamTabs,
  kParamRadio,
  kParamKnob,
  kParamBipolarKnob,
  kParamSlider,
  kParamHSlider,
  kParamLevel,  // the bitmap extras' knob
  kParamLamp,  // the SVG controls
  kParamTone,
  kParamShape,
  kParamMix,
  kParamRangeLo,
  kParamRangeHi,
  kParamVRangeLo,
  kParamVRangeHi,
  kParamTrack1,
  kParamTrack2,
  kParamTrack3,
  kParamTrack4,
  kParamPadX,
  kParamPadY,
  kNumGalleryParams
};

// Tags of controls that the gallery's plug-in side addresses.
enum EGalleryTag : int
{
  kTagLinearMeter = 1001,
  kTagLogMeter = 1002
};

// The path of one of the stock sample pictures (tools/stock_art) in the resource folder.
std::string StockArt(const char* name);

// A section's area and the gallery's size, in points.
inline constexpr float kSectionW = 400.f, kSectionH = 250.f;
inline constexpr int kSectionColumns = 3;

// The sections in the order they are shown.
const std::vector<GallerySection>& Sections();
// The size of the gallery: every section, or the named one alone (every section when no
// section has that name).
IRECT GalleryBounds(const char* onlySection = nullptr);
// Attaches the gallery's controls to a graphics context of GalleryBounds' size: every section,
// or only the named one as GalleryBounds says (for pictures of one section at a larger scale).
void AttachGallery(ICanvas* g, const char* onlySection = nullptr);

// What the gallery's controls told the plug-in: gestures, values and actions, in order.
struct GalleryEvent
{
  enum Kind
  {
    kBegin,
    kValue,
    kEnd,
    kAction
  } kind;
  int param;  // -1 for an action
  double value;  // normalised; the caller's value for an action
  std::string control;  // the action's name, empty otherwise
};

// The plug-in side of the gallery: its parameters, and a log of what the controls sent.
// By default its graphics context is the platform's, drawn in a window.
class GalleryPlug : public ideck::icanvas::ICEditorDelegate
{
public:
  explicit GalleryPlug(const char* onlySection = nullptr, float scale = 1.f);

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChangeFromUI(int paramIdx) override;

  std::vector<GalleryEvent> events;

private:
  std::string mOnly;
};

// An action that notes its caller under name in the gallery's log, then runs the splash (the
// default click animation for controls that are not vector controls).
ideck::icanvas::IControlActionFunc GalleryAction(const char* name);

// Lays a section's controls out in a grid of cells, left to right and top to bottom, each
// under a caption.
class GalleryGrid
{
public:
  GalleryGrid(ICanvas* g, const IRECT& area, int columns, int rows);
  // The next cell's rectangle for a control, with the caption attached over it.
  IRECT Next(const char* caption, int spanColumns = 1);

private:
  ICanvas* mG;
  IRECT mArea;
  int mColumns, mRows, mIndex = 0;
};

}  // namespace qmgallery
