// The editor's selectors: program number and name, bank selection mode, MIDI channel, pivot
// key and the Control A/B targets, each with the popup menu it builds.
#include "sources/IHMSelectors.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_String.h"
#include "KIT/KIT_Utf8.h"
#include "sources/IHMControls.h"
#include "sources/quavermill.h"
#include "sources/quavermill.tags.h"

using namespace ideck::icanvas;
using namespace qmeditor;
using ideck::IParam;

namespace {

// Shows program, bank mode, channel, key and controller target as text, and changes them through
// popup menus. A press rebuilds or re-checks the menu from the current value and opens it; the
// choice comes back later in OnPopupMenuSelection. There the row, and where menus nest also the
// position of the sub-menu in its root, is turned back into a plain value, so the building and
// decoding halves must agree on order and offsets. Parameter changes go on as normalised values,
// while program, bank mode and the value tools call the instrument directly.
const IText kSelectorText(28.f, IColor(192, 255, 255, 255), "Roboto-Regular.ttf", kAlignCenter, kVAlignMiddle, 0.f);

IText SelectorText(float size, const char* font = "Roboto-Regular.ttf")
{
  // Works on a copy, so colour and alignment stay those of kSelectorText.
  IText t = kSelectorText;
  t.mSize = size;
  t.SetFont(font);
  return t;
}

// Draws a selector's text; a text wider than its rectangle is drawn smaller, so that it
// shows whole instead of clipped at both ends.
void DrawFitted(ICanvas& g, const IText& text, const char* str, const IRECT& r)
{
  IRECT measured = r;
  // Keeps 8 pixels free, 4 on each side for centred text.
  const float w = g.MeasureText(text, str, measured), room = r.W() - 8.f;
  // The tests for zero or less keep an empty text or a rectangle under 8 pixels wide away from the
  // scaling below.
  if (w <= room || w <= 0.f || room <= 0.f)
  {
    g.DrawText(text, str, r);
    return;
  }
  IText smaller = text;
  // Text width grows roughly in step with size: at size 28, a text 200 wide with room for 100 is
  // drawn at 14.
  smaller.mSize = text.mSize * room / w;
  g.DrawText(smaller, str, r);
}

// The first bytes of a name, at most max, cut where no character is split: a name that is
// not UTF-8 keeps its bytes and is shown whole where it is drawn or listed.
std::string NameStart(const char* name, size_t max)
{
  const size_t n = strlen(name);
  return std::string(name, KIT_Utf8CutLength(name, n, max));
}

// Opens a control's menu at the pointer.
void OpenMenuAt(IControl& c, IPopupMenu& menu, float x, float y)
{
  if (c.GetUI()) c.GetUI()->CreatePopupMenu(c, menu, IRECT(x, y, x, y));
}

// The plain value a normalised one stands for, through the parameter's shape, rounding and range.
double PlainOf(const IParam& p, double normalized) { return p.FromNormalized(normalized); }

// The parameter's display text of a plain value, with its display texts.
std::string DisplayOf(const IParam& p, double plain)
{
  KIT_String text;
  p.GetDisplay(plain, false, text, true);
  return text.Get();
}

// The index of the root item whose sub-menu is menu, or -1.
int SubmenuPosition(const IPopupMenu& root, const IPopupMenu* menu)
{
  // Compares pointers, not titles, so the menu must be the very object held by the root. A null
  // menu gives -1.
  for (int i = 0; i < root.NItems(); ++i)
    if (menu && root.GetItem(i)->GetSubmenu() == menu) return i;
  return -1;
}

// Prompts may open from these controls, and a double click acts as a single one.
void MenuControlFlags(IControl& c)
{
  c.DisablePrompt(false);
  c.SetMouseDblAsSingleClick(true);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Program number and name

IHMPresetMenu::IHMPresetMenu(const IRECT& numberBounds, const IRECT& nameBounds)
    : IButtonControlBase(numberBounds.Union(nameBounds), nullptr), mNumberRECT(numberBounds), mNameRECT(nameBounds)
{
  mText = kSelectorText;
  mTextEntryLength = 253;
}

void IHMPresetMenu::Draw(ICanvas& g)
{
  Quavermill* plug = InstrumentOf(*this);
  if (!plug) return;
  char number[16];
  // At least two digits, so program 7 shows as 07.
  snprintf(number, sizeof number, "%02d", plug->GetCurrentPresetIdx());
  mNumberText = number;
  mNameText = NameStart(plug->GetPresetName(plug->GetCurrentPresetIdx()), 30);
  g.DrawText(mText, mNumberText.c_str(), mNumberRECT);
  DrawFitted(g, mText, mNameText.c_str(), mNameRECT);
}

void IHMPresetMenu::OnMouseDown(float x, float y, const IMouseMod&)
{
  Quavermill* plug = InstrumentOf(*this);
  if (!plug || !GetUI()) return;
  const int current = plug->GetCurrentPresetIdx();
  // A press on the name edits it; one elsewhere in the control opens the program list.
  if (mNameRECT.Contains(x, y))
  {
    // Noted before the entry opens, because the current program may differ by the time the text is
    // finished.
    mNamedProgram = current;
    GetUI()->CreateTextEntry(*this, mText, mNameRECT, plug->GetPresetName(current), 0);
    return;
  }
  static const char* const kTitles[4] = {"00 - 15", "16 - 31", "32 - 47", "48 - 63"};
  mMenu.Clear();
  IPopupMenu* sub = nullptr;
  for (int i = 0; i < plug->NPresets(); ++i)
  {
    // A sub-menu starts at 0, 16, 32 and 48. Presets past 63 would join the fourth, where the
    // arithmetic in OnPopupMenuSelection still finds them.
    if (i % 16 == 0 && i / 16 < 4) sub = mMenu.AddItem(kTitles[i / 16], -1, new IPopupMenu())->GetSubmenu();
    if (!sub) continue;
    char number[16];
    snprintf(number, sizeof number, "%02u: ", (unsigned)i);
    // Names are cut to 27 bytes here, the same limit as for a typed name, while Draw allows 30.
    const std::string text = number + NameStart(plug->GetPresetName(i), 27);
    sub->AddItem(text.c_str(), -1, i == current ? IPopupMenu::kChecked : IPopupMenu::kNoFlags);
  }
  OpenMenuAt(*this, mMenu, x, y);
}

void IHMPresetMenu::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  Quavermill* plug = InstrumentOf(*this);
  if (!menu || !plug) return;
  const int pos = SubmenuPosition(mMenu, menu);
  // Row 5 of the third sub-menu is 16 * 2 + 5 = program 37. In the first sub-menu, or a menu not
  // found in the root, the row is the program.
  const int index = menu->GetChosenItemIdx() + (pos >= 1 && pos <= 3 ? 16 * pos : 0);
  plug->changePreset(index);
  SetDirty(false);
}

void IHMPresetMenu::OnTextEntryCompletion(const char* str, int)
{
  Quavermill* plug = InstrumentOf(*this);
  if (!plug) return;
  const std::string name = NameStart(str ? str : "", 27);
  // The program the name was typed for, even when a MIDI program change came meanwhile.
  const int program = mNamedProgram >= 0 ? mNamedProgram : plug->GetCurrentPresetIdx();
  // Cleared so that the next completion cannot reuse an old program number.
  mNamedProgram = -1;
  // An empty entry is passed as null rather than as an empty string.
  plug->NamePresetTypedFor(program, name.empty() ? nullptr : name.c_str());
  SetDirty(false);
}

// ---------------------------------------------------------------------------------------
// Bank selection mode (or a parameter's display texts)

IHMPopUpMenuControl::IHMPopUpMenuControl(const IRECT& bounds, int index)
    : IControl(bounds, index), mTextRECT(bounds.L, bounds.T + 2.f, bounds.R, bounds.B), mIdentifier(index)
{
  mText = SelectorText(index == kIdBankMode ? 28.f : 24.f);
  MenuControlFlags(*this);
}

void IHMPopUpMenuControl::OnInit()
{
  mPlug = InstrumentOf(*this);
  if (!mPlug) return;
  // Set first for the bank mode; a control with a parameter index then overwrites it with the
  // parameter's value.
  SetValue(mPlug->getBankFollow() ? 1.0 : 0.0, 0);
  if (mIdentifier >= 0)
    if (const IParam* p = EditorParam(mPlug, mIdentifier)) SetValue(NormalisedValueOf(*p), 0);
}

void IHMPopUpMenuControl::Draw(ICanvas& g)
{
  std::string text;
  if (mIdentifier == kIdBankMode)
    text = mPlug && mPlug->getBankFollow() ? "AUTO SELECT" : "MANUAL SELECT";
  else if (const IParam* p = EditorParam(mPlug, mIdentifier))
    text = DisplayOf(*p, PlainOf(*p, GetValue(0)));
  DrawFitted(g, mText, text.c_str(), mTextRECT);
}

void IHMPopUpMenuControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!mPlug) return;
  mMenu.Clear();
  if (mIdentifier == kIdBankMode)
  {
    const bool autoSelect = mPlug->getBankFollow();
    mMenu.AddItem("Select Bank manually", -1, autoSelect ? IPopupMenu::kNoFlags : IPopupMenu::kChecked);
    mMenu.AddItem("Auto-select Bank while playing", -1, autoSelect ? IPopupMenu::kChecked : IPopupMenu::kNoFlags);
  }
  else if (const IParam* p = EditorParam(mPlug, mIdentifier))
  {
    // The check mark is found by comparing display texts, so it follows what Draw shows for the
    // same value.
    const std::string current = DisplayOf(*p, PlainOf(*p, GetValue(0)));
    for (int i = 0; i < p->NDisplayTexts(); ++i)
    {
      // Row numbers serve as plain values 0, 1, 2 and so on, and OnPopupMenuSelection converts the
      // chosen row on that basis.
      const std::string text = DisplayOf(*p, (double)i);
      mMenu.AddItem(text.c_str(), -1, text == current ? IPopupMenu::kChecked : IPopupMenu::kNoFlags);
    }
  }
  OpenMenuAt(*this, mMenu, x, y);
}

void IHMPopUpMenuControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  if (!menu || !mPlug) return;
  const int chosen = menu->GetChosenItemIdx();
  if (mIdentifier == kIdBankMode)
  {
    // Row 1 is the automatic entry, so the order of the two items in OnMouseDown must not change.
    mPlug->setBankFollow(chosen == 1);
    SetValue(chosen == 1 ? 1.0 : 0.0, 0);
    SetDirty(true, -1);
  }
  else if (const IParam* p = EditorParam(mPlug, mIdentifier))
    SetValueFromUserInput(p->ToNormalized((double)chosen), 0);
}

// ---------------------------------------------------------------------------------------
// MIDI channel

IHMMidiChannelControl::IHMMidiChannelControl(const IRECT& bounds, int paramIdx)
    : IControl(bounds, paramIdx), mTextRECT(bounds)
{
  mText = kSelectorText;
  MenuControlFlags(*this);
  // The channel list is fixed, so it is built once; later presses just move the check mark.
  for (int i = 1; i <= 16; ++i) mMenu.AddItem(std::to_string(i).c_str());
}

void IHMMidiChannelControl::Draw(ICanvas& g)
{
  if (const IParam* p = GetParam(0)) g.DrawText(mText, DisplayOf(*p, PlainOf(*p, GetValue(0))).c_str(), mTextRECT);
}

void IHMMidiChannelControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  const IParam* p = GetParam(0);
  if (!p) return;
  // Channels count from 1 and rows from 0: channel 10 checks row 9, and the selection adds the 1
  // back.
  const int checked = (int)PlainOf(*p, GetValue(0)) - 1;
  // Goes through all the rows, since the menu is reused and the previous mark has to be cleared.
  for (int i = 0; i < mMenu.NItems(); ++i) mMenu.GetItem(i)->SetChecked(i == checked);
  OpenMenuAt(*this, mMenu, x, y);
}

void IHMMidiChannelControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  const IParam* p = GetParam(0);
  if (!menu || !p) return;
  SetValueFromUserInput(p->ToNormalized((double)(menu->GetChosenItemIdx() + 1)), 0);
}

// ---------------------------------------------------------------------------------------
// MIDI note (pivot key)

IHMMidiNoteControl::IHMMidiNoteControl(const IRECT& bounds, int paramIdx)
    : IControl(bounds, paramIdx), mTextRECT(bounds.L, bounds.T + 1.f, bounds.R, bounds.B)
{
  mText = kSelectorText;
  mDisabledText = kSelectorText;
  // Same colour with alpha 64 instead of 192, for the disabled state.
  mDisabledText.mFGColor = IColor(64, 255, 255, 255);
  MenuControlFlags(*this);
}

void IHMMidiNoteControl::setNoteName(char* buffer, int note)
{
  // Two characters per semitone; a blank second one marks a natural.
  static const char kNames[] = "C C#D D#E F F#G G#A A#B ";
  // The remainder of a negative number is negative in C++, so 12 is added and reduced again: -1
  // gives 11, the cell of B.
  const int cell = ((note % 12) + 12) % 12;
  const char a = kNames[2 * cell], b = kNames[2 * cell + 1];
  // Rounds down rather than towards zero, to match the cell. 60 gives 5 - 2 = 3, so C3, and 61 is
  // C#3.
  const int octave = (int)std::floor(note / 12.0) - 2;
  char text[16];
  if (b == ' ')
    snprintf(text, sizeof text, "%c%i", a, octave);
  else
    snprintf(text, sizeof text, "%c%c%i", a, b, octave);
  // The buffer must hold 5 bytes. The longest name in the MIDI range, such as C#-2 for note 1,
  // fills the four characters exactly.
  snprintf(buffer, 5, "%.4s", text);
}

void IHMMidiNoteControl::UpdateNoteName(double normalized)
{
  if (const IParam* p = GetParam(0)) setNoteName(mNoteName, (int)std::round(PlainOf(*p, normalized)));
}

void IHMMidiNoteControl::OnInit()
{
  // Reads the parameter itself, so the name is right before the control's own value has been set.
  if (const IParam* p = GetParam(0)) setNoteName(mNoteName, (int)std::round(p->Value()));
}

void IHMMidiNoteControl::SetValue(double value, int valIdx)
{
  // Compares with the stored value, so it must run before the base replaces it. The NVals test
  // avoids reading a value that does not exist.
  if (valIdx == 0 && NVals() > 0 && value != GetValue(0)) UpdateNoteName(value);
  IControl::SetValue(value, valIdx);
}

void IHMMidiNoteControl::Draw(ICanvas& g)
{
  // An empty name draws nothing.
  if (mNoteName[0]) g.DrawText(IsDisabled() ? mDisabledText : mText, mNoteName, mTextRECT);
}

void IHMMidiNoteControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  const IParam* p = GetParam(0);
  if (!p) return;
  const int current = (int)std::round(PlainOf(*p, GetValue(0)));
  mMenu.Clear();
  IPopupMenu* sub = nullptr;
  for (int n = 0; n < 128; ++n)
  {
    // Note 0 meets this test, so sub is set before its first use.
    if (n % 12 == 0)
    {
      char title[32];
      const int octave = n / 12 - 2;
      if (n < 120)
        snprintf(title, sizeof title, "C%i - B%i", octave, octave);
      else
        snprintf(title, sizeof title, "C8 - G8");
      sub = mMenu.AddItem(title, -1, new IPopupMenu())->GetSubmenu();
    }
    char name[5];
    setNoteName(name, n);
    sub->AddItem(name, -1, n == current ? IPopupMenu::kChecked : IPopupMenu::kNoFlags);
  }
  // Marks the octave as well as the note: 61 checks root item 5, C3 - B3.
  for (int j = 0; j < mMenu.NItems(); ++j) mMenu.GetItem(j)->SetChecked(j == current / 12);
  OpenMenuAt(*this, mMenu, x, y);
}

void IHMMidiNoteControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  const IParam* p = GetParam(0);
  if (!menu || !p) return;
  const int pos = SubmenuPosition(mMenu, menu);
  // The reverse of the grouping above: sub-menu 5, row 1 is 60 + 1 = 61. A menu not found in the
  // root counts as the first octave.
  const double plain = 12.0 * (pos < 0 ? 0 : pos) + menu->GetChosenItemIdx();
  SetValueFromUserInput(p->ToNormalized(plain), 0);
}

// ---------------------------------------------------------------------------------------
// Control A/B targets

IHMMidiCCControl::IHMMidiCCControl(const IRECT& bounds, int paramIdx)
    : IControl(bounds, paramIdx), mTextRECT(bounds.L, bounds.T + 6.f, bounds.R, bounds.B - 4.f), mParamIdx(paramIdx)
{
  mText = SelectorText(24.f, "RobotoCondensed-Light.ttf");
  MenuControlFlags(*this);
}

namespace {

// The value tool menu's entries; null marks a separator.
const char* const kToolItems[12] = {"Set to 0", "Set to 64", "Set to 127", "Randomize", nullptr,   "Minus 64",
                                    "Minus 16", "Minus 1",   nullptr,      "Plus 1",    "Plus 16", "Plus 64"};

void AddToolItems(IPopupMenu& menu)
{
  for (const char* item : kToolItems)
    if (item)
      menu.AddItem(item);
    else
      menu.AddSeparator();
}

}  // namespace

void IHMMidiCCControl::OnInit()
{
  mPlug = InstrumentOf(*this);
  // Emptied first so that a second OnInit does not double the entries.
  mToolMenu.Clear();
  AddToolItems(mToolMenu);
}

void IHMMidiCCControl::Draw(ICanvas& g)
{
  const IParam* p = GetParam(0);
  if (!p) return;
  const int v = (int)PlainOf(*p, GetValue(0));
  std::string text = DisplayOf(*p, (double)v);
  // For targets 16 to 135 the first seven bytes of the display text are left out; a text no longer
  // than that shows as empty.
  if (v >= 16 && v <= 135) text = text.size() > 7 ? text.substr(7) : std::string();
  DrawFitted(g, mText, text.substr(0, 63).c_str(), mTextRECT);
}

void IHMMidiCCControl::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  const IParam* p = GetParam(0);
  if (!p || !GetUI()) return;
  // The right button opens the value tools and the left one the target list; other buttons do
  // nothing.
  if (mod.R)
  {
    OpenMenuAt(*this, mToolMenu, x, y);
    return;
  }
  if (!mod.L) return;
  static const int kStarts[5] = {0, 16, 46, 76, 106};
  static const char* const kTitles[5] = {"Synthesizer", "000 - 029", "030 - 059", "060 - 089", "090 - 119"};
  const int current = (int)PlainOf(*p, GetValue(0));
  mTargetMenu.Clear();
  IPopupMenu* sub = nullptr;
  for (int v = 0; v < Quavermill::kNumControlTargets; ++v)
  {
    for (int j = 0; j < 5; ++j)
      if (v == kStarts[j]) sub = mTargetMenu.AddItem(kTitles[j], -1, new IPopupMenu())->GetSubmenu();
    const std::string text = DisplayOf(*p, (double)v);
    const int flags = v == current ? IPopupMenu::kChecked : IPopupMenu::kNoFlags;
    if (v == Quavermill::kControlTargetOff)
      mTargetMenu.AddItem(text.c_str(), -1, flags);
    else
      sub->AddItem(text.c_str(), -1, flags);
  }
  // Finds the root item holding the current target: 50 checks item 2, and anything above 135
  // checks item 5, which is Off. The limits are each one less than the next entry of kStarts, so
  // both must change together.
  const int rootChecked = current <= 15    ? 0
                          : current <= 45  ? 1
                          : current <= 75  ? 2
                          : current <= 105 ? 3
                          : current <= 135 ? 4
                                           : 5;
  for (int j = 0; j < mTargetMenu.NItems(); ++j) mTargetMenu.GetItem(j)->SetChecked(j == rootChecked);
  OpenMenuAt(*this, mTargetMenu, x, y);
}

// Uses the same list as the tool menu, so OnContextSelection can decode rows from either.
void IHMMidiCCControl::CreateContextMenu(IPopupMenu& menu) { AddToolItems(menu); }

void IHMMidiCCControl::OnContextSelection(int item)
{
  if (!mPlug) return;
  // The edits act on a sequencer row, not on this control's parameter. Any parameter other than
  // kControlB selects the row of Control A.
  const int row =
    Quavermill::rowIndex(mParamIdx == Quavermill::kControlB ? Quavermill::kRowControlB : Quavermill::kRowControlA);
  // Rows count the separators, which is why 4 and 8 have no case. Moving an entry in kToolItems
  // means renumbering here.
  switch (item)
  {
    case 0: mPlug->setToValue(row, 0); break;
    case 1: mPlug->setToValue(row, 64); break;
    case 2: mPlug->setToValue(row, 127); break;
    case 3: mPlug->randomize(row); break;
    case 5: mPlug->addMidiCC(row, -64); break;
    case 6: mPlug->addMidiCC(row, -16); break;
    case 7: mPlug->addMidiCC(row, -1); break;
    case 9: mPlug->addMidiCC(row, 1); break;
    case 10: mPlug->addMidiCC(row, 16); break;
    case 11: mPlug->addMidiCC(row, 64); break;
    default: break;
  }
}

void IHMMidiCCControl::OnPopupMenuSelection(IPopupMenu* menu, int)
{
  const IParam* p = GetParam(0);
  if (!menu || !p) return;
  // A choice from the value tool menu opened by a right press.
  if (menu == &mToolMenu)
  {
    // Handled before the target menus, because its rows are commands and not values.
    OnContextSelection(menu->GetChosenItemIdx());
    return;
  }
  // Must match the table in OnMouseDown, which decides where each sub-menu begins.
  static const int kStarts[5] = {0, 16, 46, 76, 106};
  double plain;
  if (menu == &mTargetMenu)
    plain = p->GetMax();
  else if (const int j = SubmenuPosition(mTargetMenu, menu); j >= 0 && j < 5)
    plain = kStarts[j] + menu->GetChosenItemIdx();
  else
    return;
  SetValueFromUserInput(p->ToNormalized(plain), 0);
  SetDirty(true, -1);
}
