// The editor's bitmap switch: chain and mute switches, the synth and sequencer switches, and
// the switches whose clicks drive the sequencer (bank select, play, record, run modes), with
// the bank-copy menu of the bank-select buttons.
#include <string>

#include "IDeck/IDeckParameter.h"
#include "sources/IHMControls.h"
#include "sources/quavermill.h"
#include "sources/quavermill.tags.h"

using namespace ideck::icanvas;
using namespace qmeditor;
using ideck::IParam;

namespace {

const IText kLabelText(28.f, IColor(192, 0, 0, 0), "Roboto-Regular.ttf", kAlignCenter, kVAlignTop, 0.f);

// The bank of a bank-select identifier, or -1.
int BankOf(int identifier)
{
  const int bank = kIdBankSelect0 - identifier;
  return bank >= 0 && bank < Quavermill::kNumBanks ? bank : -1;
}

// The run mode of a run-mode identifier, or -1.
int RunModeOf(int identifier)
{
  const int mode = kIdRunMode0 - identifier;
  return mode >= 0 && mode < kNumRunModes ? mode : -1;
}

}  // namespace

IHMSwitchControl::IHMSwitchControl(float x, float y, int index, const IBitmap& bitmap, const char* label)
    : IBSwitchControl(x, y, bitmap, index), mLabel(label ? label : ""), mIdentifier(index)
{
  if (!mLabel.empty())
  {
    mLabelReleased = IRECT(mRECT.L, mRECT.T + 4.f, mRECT.R, mRECT.B);
    mLabelPressed = IRECT(mRECT.L, mRECT.T + 6.f, mRECT.R, mRECT.B);
    mText = kLabelText;
  }
}

Quavermill* IHMSwitchControl::Instrument()
{
  if (!mPlug) mPlug = InstrumentOf(*this);
  return mPlug;
}

void IHMSwitchControl::OnInit()
{
  IBSwitchControl::OnInit();
  if (mIdentifier < 0) return;
  if (const IParam* p = EditorParam(Instrument(), mIdentifier)) SetValue(NormalisedValueOf(*p), 0);
}

void IHMSwitchControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mod.R)
    OnRightPress(x, y);
  else if (mod.L)
    OnLeftPress(x, y, mod);
}

void IHMSwitchControl::OnLeftPress(float x, float y, const IMouseMod& mod)
{
  Quavermill* plug = Instrument();
  if (!plug)
  {
    IBSwitchControl::OnMouseDown(x, y, mod);
    return;
  }
  const Quavermill::SeqStatus& seq = plug->pollSeqStatus();
  if (mIdentifier == kIdRecord && seq.playing) return;
  if (mIdentifier == kIdPlay && seq.recording) return;
  IBSwitchControl::OnMouseDown(x, y, mod);
  const bool on = GetValue(0) >= 0.5;
  const bool learning = plug->isMidiLearnActive();

  if (const int bank = BankOf(mIdentifier); bank >= 0)
  {
    if (learning) plug->setMidiLearnParam(mIdentifier);
    if (on)
      plug->setBank(bank);
    else
      StayLit();  // a lit bank button stays lit
    return;
  }
  if (learning)
  {
    if (mIdentifier == kIdPlay || mIdentifier == kIdRecord || RunModeOf(mIdentifier) >= 0)
      plug->setMidiLearnParam(-mIdentifier);
    return;
  }
  if (const int mode = RunModeOf(mIdentifier); mode >= 0)
  {
    if (on)
    {
      IParam* p = plug->GetParam(Quavermill::kMode);
      p->Set((double)mode);
      plug->OnParamChange(Quavermill::kMode);
    }
    else
    {
      // The lit button was clicked: the mode stays, and so does its light.
      StayLit();
      plug->updateRunMode();
    }
    return;
  }
  if (mIdentifier == kIdRecord)
  {
    if (on)
      plug->seqStartRecord();
    else
      plug->seqStopRecord();
  }
  else if (mIdentifier == kIdPlay)
  {
    if (on)
      plug->seqStart();
    else
      plug->seqStop();
  }
}

void IHMSwitchControl::StayLit()
{
  // The control holds the pointer while its press is handled, so values from the delegate
  // do not reach it now: the light is set here.
  SetValue(1.0, 0);
  SetDirty(false);
}

void IHMSwitchControl::OnRightPress(float x, float y)
{
  const int bank = BankOf(mIdentifier);
  if (bank < 0 || !GetUI()) return;
  mBankCopyMenu.Clear();
  for (int j = 0; j < Quavermill::kNumBanks; ++j)
  {
    const std::string text = "Copy to Bank " + std::to_string(j + 1);
    mBankCopyMenu.AddItem(text.c_str(), -1, j == bank ? IPopupMenu::kDisabled : IPopupMenu::kNoFlags);
  }
  GetUI()->CreatePopupMenu(*this, mBankCopyMenu, IRECT(x, y, x, y));
}

void IHMSwitchControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  const int bank = BankOf(mIdentifier);
  Quavermill* plug = Instrument();
  if (!menu || bank < 0 || !plug) return;
  const int to = menu->GetChosenItemIdx();
  if (to >= 0 && to < Quavermill::kNumBanks) plug->copyBank(bank, to, true);
}

void IHMSwitchControl::Draw(ICanvas& g)
{
  DrawBitmap(g);
  if (!mLabel.empty()) g.DrawText(mText, mLabel.c_str(), GetValue(0) < 0.5 ? mLabelReleased : mLabelPressed);
}
