// The editor's menu buttons and window size controls: the options button and the six step
// row tool buttons (IHMOptionMenu), the background's window size menu
// (IHMSizeContextControl), the corner handle (IHMCornerResizer), and the file and option
// commands the options menu runs. The layout attaches them; the graphics context owns them.
#pragma once

#include "ICanvas/Controls/ICornerResizerControl.h"
#include "ICanvas/IControl.h"
#include "ICanvas/IPopupMenu.h"
#include "KIT/KIT_String.h"

class Quavermill;

namespace File {

// The options menu's commands: the positions of its items; 24 and 25 are the items of the
// "Global MIDI Settings..." sub-menu, 26 and 27 those of "Go Online...".
enum Command : int
{
  kCopyProgram = 0,
  kPasteProgram = 1,
  kInitProgram = 2,
  kLoadProgram = 4,
  kSaveProgram = 5,
  kLoadBank = 6,
  kSaveBank = 7,
  kSelectStartupBank = 9,
  kLoadStartupBank = 10,
  kUnselectStartupBank = 11,
  kDefaultProgramPath = 13,
  kGlobalMidiSettings = 14,
  kReloadConfiguration = 15,
  kSaveConfiguration = 16,
  kSynthAlwaysDisabled = 18,
  kWindowSize = 20,
  kSaveWindowSize = 21,
  kGoOnline = 23,
  kMidiThru = 24,
  kIgnoreProgramChange = 25,
  kCheckForUpdate = 26,
  kVisitHomePage = 27
};

// Runs one command for the instrument; boxes and file prompts go through the caller's
// graphics context. Nothing without an instrument or a caller in an open editor.
void runCommand(Quavermill* plug, ideck::icanvas::IControl* caller, int command);

// The Save Bank command in the graphics context ui: the file chooser in the program folder,
// the bank written, "Cannot save file!" when that fails. True when the bank was written.
bool saveBank(Quavermill* plug, ideck::icanvas::ICanvas* ui);

// Each of " * / : < > ? \ | becomes an underscore, in place.
void replaceIllegalFileChar(KIT_String& text);
// folder becomes the part of file before its last slash or backslash (a separator at
// position 0 does not count); empty when there is none.
void makeNewFilePath(KIT_String& folder, const char* file);

// The folders the program and startup bank prompts open in, kept for the whole run.
// Empty until the first command sets them.
const char* programFolder();
const char* startupFolder();
// Forgets both, so that the next command starts them again.
void forgetFolders();

// "Save Window Size" of both menus: the scale into the settings file, then a box that names
// the file; when it could not be written, a box that says so and why instead.
void saveWindowSize(Quavermill* plug, ideck::icanvas::ICanvas* ui);

}  // namespace File

// The options button (identifier -2098) and the step row tool buttons (-2188 .. -2193): a
// click opens the button's menu at the pointer. The picture is the background's.
class IHMOptionMenu : public ideck::icanvas::IControl
{
public:
  static constexpr int kOptions = -2098;
  static constexpr int kSkipTools = -2188;
  static constexpr int kPitchTools = -2189;
  static constexpr int kOctaveTools = -2190;
  static constexpr int kVelocityTools = -2191;
  static constexpr int kGateTools = -2192;
  static constexpr int kMuteTools = -2193;

  IHMOptionMenu(const ideck::icanvas::IRECT& bounds, int identifier);
  ~IHMOptionMenu() override;

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnInit() override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas&) override {}

  int GetIdentifier() const { return mIdentifier; }
  ideck::icanvas::IPopupMenu& GetMenu() { return mMenu; }
  // The options menu as the instrument's state makes it now.
  void buildOptionsMenu();

private:
  bool isToolMenu() const { return mIdentifier <= kSkipTools && mIdentifier >= kMuteTools; }
  void fillToolMenu();
  void runTool(int item);
  void runOption(ideck::icanvas::IPopupMenu* menu);

  Quavermill* mPlug = nullptr;
  ideck::icanvas::IPopupMenu mMenu;
  int mIdentifier;
};

// The window size menu: a right click on the background (identifier -2094) opens it.
class IHMSizeContextControl : public ideck::icanvas::IControl
{
public:
  static constexpr int kIdentifier = -2094;
  static constexpr int kSaveItem = 7;

  IHMSizeContextControl(const ideck::icanvas::IRECT& bounds, int paramIdx);
  ~IHMSizeContextControl() override;

  void OnMouseDown(float x, float y, const ideck::icanvas::IMouseMod& mod) override;
  void OnInit() override;
  void OnPopupMenuSelection(ideck::icanvas::IPopupMenu* menu, int valIdx) override;
  void Draw(ideck::icanvas::ICanvas&) override {}

  ideck::icanvas::IPopupMenu& GetMenu() { return mMenu; }

private:
  ideck::icanvas::IPopupMenu mMenu;
};

// The corner handle, drawn as a yellow triangle that lights while hovered or dragged.
class IHMCornerResizer : public ideck::icanvas::ICornerResizerControl
{
public:
  IHMCornerResizer(const ideck::icanvas::IRECT& graphicsBounds, float size);
  ~IHMCornerResizer() override;

  void Draw(ideck::icanvas::ICanvas& g) override;

  const ideck::icanvas::IRECT& GetTriangleRect() const { return mTriangle; }

private:
  ideck::icanvas::IColor mNormalColor{32, 255, 255, 0};
  ideck::icanvas::IColor mHighlightColor{128, 255, 255, 0};
  ideck::icanvas::IRECT mTriangle;
};
