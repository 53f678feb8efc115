// The editor's selectors: controls that show a value as text and change it through a popup
// menu. The program number and name (with a program menu and renaming in place), the bank
// selection mode, the MIDI channel, the pivot key and the Control A/B targets (with a value
// tool menu for their step rows). The layout builds them; the graphics context owns them.
// Main thread only.
#pragma once

#include <string>

#include "ICanvas/ICanvas.h"
#include "ICanvas/IControlBases.h"

class Quavermill;

// The program number and the program's name. A click on the name renames the program in
// place; a click elsewhere opens the program menu.
class IHMPresetMenu : public ideck::icanvas::IButtonControlBase
{
public:
  IHMPresetMenu(const ideck::icanvas::IRECT& numberBounds, const ideck::icanvas::IRECT& nameBounds);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas& g) override;

  ideck::icanvas::IPopupMenu& GetMenu() { return mMenu; }

private:
  ideck::icanvas::IPopupMenu mMenu;
  std::string mNumberText;
  std::string mNameText;
  ideck::icanvas::IRECT mNumberRECT;
  ideck::icanvas::IRECT mNameRECT;
  int mNamedProgram = -1;  // the program whose name the open text entry edits, or -1
};

// A text menu over a choice: the bank selection mode (identifier -2194), or a parameter's
// display texts.
class IHMPopUpMenuControl : public ideck::icanvas::IControl
{
public:
  IHMPopUpMenuControl(const ideck::icanvas::IRECT& bounds, int index);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnInit() override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas& g) override;

  ideck::icanvas::IPopupMenu& GetMenu() { return mMenu; }

private:
  Quavermill* mPlug = nullptr;
  ideck::icanvas::IPopupMenu mMenu;
  ideck::icanvas::IRECT mTextRECT;
  int mIdentifier;
};

// The MIDI channel, 1 .. 16.
class IHMMidiChannelControl : public ideck::icanvas::IControl
{
public:
  IHMMidiChannelControl(const ideck::icanvas::IRECT& bounds, int paramIdx);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas& g) override;

  ideck::icanvas::IPopupMenu& GetMenu() { return mMenu; }

private:
  ideck::icanvas::IPopupMenu mMenu;
  ideck::icanvas::IRECT mTextRECT;
};

// A MIDI note by name (the pivot key), dimmed while disabled.
class IHMMidiNoteControl : public ideck::icanvas::IControl
{
public:
  IHMMidiNoteControl(const ideck::icanvas::IRECT& bounds, int paramIdx);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnInit() override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas& g) override;
  void SetValue(double value, int valIdx = 0) override;

  // The name of a MIDI note: "C-2" for 0, "C3" for 60, "G8" for 127 (at most 4 characters).
  static void setNoteName(char* buffer, int note);
  const char* GetNoteName() const { return mNoteName; }
  ideck::icanvas::IPopupMenu& GetMenu() { return mMenu; }

private:
  void UpdateNoteName(double normalized);

  ideck::icanvas::IPopupMenu mMenu;
  ideck::icanvas::IRECT mTextRECT;
  ideck::icanvas::IText mDisabledText;
  char mNoteName[5] = {};
};

// A Control A or B target: synth parameters and MIDI controllers in a two-level menu; a
// right click offers tools for the target's step row.
class IHMMidiCCControl : public ideck::icanvas::IControl
{
public:
  IHMMidiCCControl(const ideck::icanvas::IRECT& bounds, int paramIdx);

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnInit() override;
  void CreateContextMenu(ideck::icanvas::IPopupMenu& menu) override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void OnContextSelection(int itemSelected) override;
  void Draw(ideck::icanvas::ICanvas& g) override;

  ideck::icanvas::IPopupMenu& GetTargetMenu() { return mTargetMenu; }
  ideck::icanvas::IPopupMenu& GetToolMenu() { return mToolMenu; }

private:
  Quavermill* mPlug = nullptr;
  ideck::icanvas::IPopupMenu mTargetMenu;
  ideck::icanvas::IPopupMenu mToolMenu;
  ideck::icanvas::IRECT mTextRECT;
  int mParamIdx;
};
