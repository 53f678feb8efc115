// The editor's bitmap controls: knobs that print their value under the bitmap, the tempo
// knob with its three-digit display of the running tempo, switches with a label whose
// clicks also drive the sequencer, the MIDI learn switch, push buttons for program stepping
// and reset, and the two-digit step displays that double as skip switches. The layout
// (quavermill.layout.cpp) builds them; the graphics context owns them. Main thread only.
#pragma once

#include <string>

#include "ICanvas/Controls/IBitmapControls.h"
#include "ICanvas/ICanvas.h"

class Quavermill;

namespace qmeditor {

using ideck::icanvas::IBitmap;
using ideck::icanvas::ICanvas;
using ideck::icanvas::IMouseMod;
using ideck::icanvas::IPopupMenu;
using ideck::icanvas::IRECT;
using ideck::icanvas::IText;

// The instrument behind a control's editor delegate, or null.
Quavermill* InstrumentOf(const ideck::icanvas::IControl& control);
// The parameter an index names: a plug-in parameter up to 45, a step parameter above.
const ideck::IParam* EditorParam(Quavermill* plug, int index);
// The parameter's current value as a normalised 0..1 value (rounded to its step when stepped).
double NormalisedValueOf(const ideck::IParam& param);

}  // namespace qmeditor

// A filmstrip knob with its parameter's display text under it. Its drawing rectangle takes
// in the text, its hit rectangle is the knob alone. Edits never run an action function.
class IHMKnobControl : public ideck::icanvas::IBKnobControl
{
public:
  IHMKnobControl(float x, float y, int paramIdx, const ideck::icanvas::IBitmap& bitmap);

  void OnInit() override;
  void Draw(ideck::icanvas::ICanvas& g) override;
  const ideck::IParam* GetParam(int valIdx = 0) const override;
  void SetDirty(bool push = true, int valIdx = -1) override;

  const ideck::icanvas::IRECT& GetValueTextRECT() const { return mValueTextRECT; }
  const ideck::icanvas::IRECT& GetKnobRECT() const { return mKnobRECT; }

protected:
  Quavermill* Instrument() const;

  mutable Quavermill* mPlug = nullptr;
  ideck::icanvas::IRECT mValueTextRECT;
  ideck::icanvas::IRECT mKnobRECT;
};

// The tempo knob: the knob's frame, then the running tempo in three digits to its right.
class IHMTempoControl : public IHMKnobControl
{
public:
  IHMTempoControl(float x, float y, int paramIdx, const ideck::icanvas::IBitmap& knob,
                  const ideck::icanvas::IBitmap& digits);

  void Draw(ideck::icanvas::ICanvas& g) override;
  const ideck::icanvas::IRECT& GetDigitRECT(int i) const { return mDigitRECTs[i]; }

private:
  ideck::icanvas::IBitmap mDigits;
  ideck::icanvas::IRECT mDigitRECTs[3];
};

// A bitmap switch with an optional label. Its clicks also select banks, start and stop the
// sequencer and recording, pick the run mode and assign MIDI learn targets; a right click on
// a bank-select button offers to copy the bank.
class IHMSwitchControl : public ideck::icanvas::IBSwitchControl
{
public:
  IHMSwitchControl(float x, float y, int index, const ideck::icanvas::IBitmap& bitmap, const char* label = nullptr);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnInit() override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas& g) override;

  int GetIdentifier() const { return mIdentifier; }
  const std::string& GetLabel() const { return mLabel; }
  ideck::icanvas::IPopupMenu& GetBankCopyMenu() { return mBankCopyMenu; }

private:
  Quavermill* Instrument();
  void OnLeftPress(float x, float y, const ideck::icanvas::IMouseMod& mod);
  void OnRightPress(float x, float y);
  void StayLit();

  Quavermill* mPlug = nullptr;
  ideck::icanvas::IPopupMenu mBankCopyMenu;
  std::string mLabel;
  ideck::icanvas::IRECT mLabelReleased;
  ideck::icanvas::IRECT mLabelPressed;
  int mIdentifier;
};

// The MIDI learn switch: a left click enters or leaves learn (or unlearn) mode; a right
// click while it is off swaps between learn and unlearn.
class IHMSwitchMidiLearn : public ideck::icanvas::IBSwitchControl
{
public:
  IHMSwitchMidiLearn(float x, float y, const ideck::icanvas::IBitmap& bitmap);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnMouseOut() override;

  bool IsLearn() const { return mLearn; }

private:
  bool mLearn = true;
};

// A push button: previous and next program, and the sequencer's reset.
class IHMUtilityKick : public ideck::icanvas::IButtonControlBase, public ideck::icanvas::IBitmapBase
{
public:
  IHMUtilityKick(float x, float y, int identifier, const ideck::icanvas::IBitmap& bitmap);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnInit() override;
  void Draw(ideck::icanvas::ICanvas& g) override;
  void OnRescale() override { RescaleBitmap(*GetUI()); }

  int GetIdentifier() const { return mIdentifier; }

private:
  Quavermill* mPlug = nullptr;
  int mIdentifier;
};

// A button that toggles a plug-in parameter on release, drawn with one of two bitmaps. Part
// of the control set; the layout makes none.
class IHMButtonKick : public ideck::icanvas::IBButtonControl
{
public:
  IHMButtonKick(float x, float y, int paramIdx, const ideck::icanvas::IBitmap& off, const ideck::icanvas::IBitmap& on);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void Draw(ideck::icanvas::ICanvas& g) override;
  void setOn(bool overrideOn, bool overrideState);

private:
  ideck::icanvas::IBitmap mOff;
  ideck::icanvas::IBitmap mOn;
  int mParamIdx;
  bool mPressed = false;
  bool mOverrideOn = false;
  bool mOverrideState = false;
};

// A horizontal slider with a value bubble above it while the pointer is over it. Part of the
// control set; the layout makes none.
class IHMSliderControl : public ideck::icanvas::IBSliderControl
{
public:
  IHMSliderControl(float x, float y, float length, const ideck::icanvas::IBitmap& handle, int paramIdx);

  void OnInit() override;
  void Draw(ideck::icanvas::ICanvas& g) override;

private:
  Quavermill* mPlug = nullptr;
  ideck::icanvas::IRECT mBubbleRECT;
  float mLeft, mRight, mTop;
};

// Two digits of the digits filmstrip (frames 1 .. 10 are 0 .. 9).
class IHMDigitsControl : public ideck::icanvas::IControl
{
public:
  IHMDigitsControl(const ideck::icanvas::IRECT& bounds, const ideck::icanvas::IBitmap& digits, int paramIdx);

  void Draw(ideck::icanvas::ICanvas& g) override;
  void setNumber(int number) { mNumber = number; }
  int getNumber() const { return mNumber; }
  const ideck::icanvas::IBitmap& getDigits() const { return mDigits; }

protected:
  ideck::icanvas::IBitmap mDigits;
  ideck::icanvas::IRECT mTensRECT;
  ideck::icanvas::IRECT mUnitsRECT;
  int mNumber = 0;
};

// A step column's number, or the skip mark (frame 11) while the step is skipped; a click
// toggles the step's Skip parameter.
class IHMStepControl : public IHMDigitsControl
{
public:
  IHMStepControl(const ideck::icanvas::IRECT& bounds, const ideck::icanvas::IBitmap& digits, int index);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void Draw(ideck::icanvas::ICanvas& g) override;

private:
  ideck::icanvas::IRECT mSkipRECT;
};
