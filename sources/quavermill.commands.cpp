// The options menu's commands: programs copied, pasted and initialised, program and bank
// files loaded and saved, the startup bank, the folder for program files, the settings
// file, the global options and the version check. Run by the options button on the main
// thread; boxes and file panels are modal.
#include <cstdio>
#include <cstring>
#include <string>

#include "ICanvas/ICanvas.h"
#include "sources/quavermill.h"
#include "sources/quavermill.menus.h"

namespace File {

// The commands speak to the user through the toolkit's boxes and file panels.
using namespace ideck::icanvas;

namespace {

// Messages are formatted into at most this many characters.
constexpr int kMessageSize = 1024;
// The longest program name offered as a file name.
constexpr int kMaxProposedName = 63;

struct Folders
{
  bool started = false;
  KIT_String programs;  // where program and bank files are offered
  KIT_String startup;  // where a startup bank is offered
};

Folders& folders()
{
  static Folders f;
  return f;
}

// A box with a text made from format and one string.
int showBox(ICanvas* ui, const char* format, const char* arg, const char* caption, EMsgBoxType type)
{
  char text[kMessageSize];
  snprintf(text, sizeof(text), format, arg);
  return (int)ui->ShowMessageBox(text, caption, type);
}

// Anything but No (a box closed otherwise) lets the command go on.
bool unlessNo(ICanvas* ui, const char* format, const char* arg, const char* caption)
{
  return showBox(ui, format, arg, caption, kMB_YESNO) != kNO;
}

bool onYes(ICanvas* ui, const char* format, const char* arg, const char* caption)
{
  return showBox(ui, format, arg, caption, kMB_YESNO) == kYES;
}

// An open or save panel in folder, proposing name, titled with its command's name; the
// chosen file's full path, or empty when the user cancelled. The panel works on copies:
// the folder is taken from the path.
std::string promptForFile(ICanvas* ui, const char* name, const char* folder, EFileAction action, const char* ext,
                          const char* title)
{
  KIT_String file, path;
  file.Set(name);
  path.Set(folder);
  ui->PromptForFile(file, path, action, ext, title);
  return file.Get();
}

void reportLoad(ICanvas* ui, bool ok)
{
  if (!ok) ui->ShowMessageBox("Cannot load file!", "Error", kMB_OK);
}

void reportSave(ICanvas* ui, bool ok)
{
  if (!ok) ui->ShowMessageBox("Cannot save file!", "Error", kMB_OK);
}

// A write to the settings file that failed is said in a box naming the file and the reason
// (what was not saved, then what follows from it); true when it was written.
bool reportSettingsSave(Quavermill* plug, ICanvas* ui, bool ok, const std::string& what, const char* after = "")
{
  if (ok) return true;
  const std::string text =
    what + " could not be saved to \"" + plug->getIniPath() + "\": " + plug->lastSettingsError() + "." + after;
  ui->ShowMessageBox(text.c_str(), "Error", kMB_OK);
  return false;
}

// An option flipped for this run and written to the settings file.
void flipOption(Quavermill* plug, ICanvas* ui, int which, const char* name, bool (Synth::*get)() const,
                void (Synth::*set)(bool))
{
  (plug->*set)(!(plug->*get)());
  reportSettingsSave(plug, ui, plug->saveConfig(which) == 0, std::string("The option \"") + name + "\"",
                     " It holds until Quavermill quits.");
}

// The loaded programs reach the sequencer's playable steps and the step columns.
bool afterLoad(Quavermill* plug, bool ok)
{
  if (ok)
  {
    plug->calculateStepStates();
    plug->redrawParamControls();
  }
  return ok;
}

void loadFile(Quavermill* plug, ICanvas* ui, bool bank)
{
  const std::string file = promptForFile(ui, "", folders().programs.Get(), kFileOpen, bank ? "fxb" : "fxp",
                                         bank ? "Load Bank" : "Load Program");
  if (file.empty()) return;
  const bool ok = bank ? plug->LoadBankFromFXB(file.c_str()) : plug->LoadPresetFromFXP(file.c_str());
  makeNewFilePath(folders().programs, file.c_str());
  reportLoad(ui, afterLoad(plug, ok));
}

// True when the file was written; false when the user cancelled or the save failed (said
// in a box).
bool saveFile(Quavermill* plug, ICanvas* ui, bool bank)
{
  KIT_String name;
  if (bank)
    name.Set("Quavermill");
  else
  {
    char cut[kMaxProposedName + 1];
    snprintf(cut, sizeof(cut), "%s", plug->GetPresetName(plug->GetCurrentPresetIdx()));
    name.Set(cut);
    replaceIllegalFileChar(name);
  }
  const std::string file = promptForFile(ui, name.Get(), folders().programs.Get(), kFileSave, bank ? "fxb" : "fxp",
                                         bank ? "Save Bank" : "Save Program");
  if (file.empty()) return false;
  // The program as it is now, under its own name: no program change between the store and
  // the save.
  bool ok;
  {
    const auto held = plug->HoldPrograms();
    plug->ModifyCurrentPreset();
    ok = bank ? plug->SaveBankAsFXB(file.c_str()) : plug->SavePresetAsFXP(file.c_str());
  }
  makeNewFilePath(folders().programs, file.c_str());
  reportSave(ui, ok);
  return ok;
}

void selectStartupBank(Quavermill* plug, ICanvas* ui)
{
  const std::string file = promptForFile(ui, "", folders().startup.Get(), kFileOpen, "fxb", "Select Startup Bank");
  if (file.empty()) return;
  reportSettingsSave(plug, ui, plug->setStartupFxb(file.c_str()), "The startup bank");
  makeNewFilePath(folders().startup, file.c_str());
}

// The save chooser only points at a folder: its file is not written.
void chooseProgramFolder(Quavermill* plug, ICanvas* ui)
{
  const char* start = folders().programs.GetLength() ? folders().programs.Get() : plug->getHomePath();
  const std::string file =
    promptForFile(ui, "[file name is ignored]", start, kFileSaveLocation, " ", "Default Path for Program Files");
  if (file.empty()) return;
  makeNewFilePath(folders().programs, file.c_str());
  reportSettingsSave(plug, ui, plug->storeProgramPath(&folders().programs), "The folder for program files");
}

// The folders start where the settings file says, on the first command of the run.
void startFolders(Quavermill* plug)
{
  Folders& f = folders();
  if (f.started) return;
  f.started = true;
  f.programs.Set(plug->getProgramPath());
  f.startup.Set(plug->getHomePath());
}

}  // namespace

const char* programFolder() { return folders().programs.Get(); }
const char* startupFolder() { return folders().startup.Get(); }

void forgetFolders() { folders() = Folders(); }

void replaceIllegalFileChar(KIT_String& text)
{
  std::string s = text.Get();
  for (char& c : s)
    if (c && strchr("\"*/:<>?\\|", c)) c = '_';
  text.Set(s.c_str());
}

void makeNewFilePath(KIT_String& folder, const char* file)
{
  const std::string f = file ? file : "";
  const size_t cut = f.find_last_of("/\\");
  folder.Set(cut != std::string::npos && cut >= 1 ? f.substr(0, cut).c_str() : "");
}

bool saveBank(Quavermill* plug, ICanvas* ui)
{
  if (!plug || !ui) return false;
  startFolders(plug);
  return saveFile(plug, ui, true);
}

void saveWindowSize(Quavermill* plug, ICanvas* ui)
{
  if (!plug || !ui) return;
  // The confirmation only after a write that succeeded.
  if (!reportSettingsSave(plug, ui, plug->saveConfig(Synth::kSaveScale) == 0, "The window size")) return;
  showBox(ui, "The current window size was saved to the INI configuration file:\n%s", plug->getIniPath(),
          "Save Window Size", kMB_OK);
}

void runCommand(Quavermill* plug, IControl* caller, int command)
{
  ICanvas* ui = caller ? caller->GetUI() : nullptr;
  if (!plug || !ui) return;
  startFolders(plug);
  const char* startup = plug->getStartupFxb();
  const char* ini = plug->getIniPath();

  switch (command)
  {
    case kCopyProgram: plug->copyPreset(); break;
    case kPasteProgram:
      if (unlessNo(ui, "%s", "Do you really want to overwrite the current program?", "Paste Program"))
        plug->pastePreset();
      break;
    case kInitProgram:
      if (unlessNo(ui, "%s", "Do you really want to initialize the current program?", "Initialize Program"))
        plug->initProgram();
      break;
    case kLoadProgram: loadFile(plug, ui, false); break;
    case kSaveProgram: saveFile(plug, ui, false); break;
    case kLoadBank: loadFile(plug, ui, true); break;
    case kSaveBank: saveBank(plug, ui); break;
    case kSelectStartupBank: selectStartupBank(plug, ui); break;
    case kLoadStartupBank:
      if (unlessNo(ui, "The Startup Bank is:\n%s\n\nDo you really want to reload all programs?", startup,
                   "Load Startup Bank"))
        reportLoad(ui, afterLoad(plug, plug->LoadBankFromFXB(startup)));
      break;
    case kUnselectStartupBank:
      if (unlessNo(ui, "The Startup Bank is:\n%s\n\nDo you really want to unselect it?", startup,
                   "Unselect Startup Bank"))
        reportSettingsSave(plug, ui, plug->unsetStartupFxb(), "The unselected startup bank",
                           " It stays selected and is loaded at the next start.");
      break;
    case kDefaultProgramPath: chooseProgramFolder(plug, ui); break;
    case kReloadConfiguration:
      if (onYes(ui, "The INI configuration file is:\n%s\n\nDo you really want to reload it?", ini,
                "Reload Configuration"))
        plug->loadConfig();
      break;
    case kSaveConfiguration:
      if (onYes(ui, "The INI configuration file is:\n%s\n\nDo you really want to overwrite it?", ini,
                "Save Configuration"))
        reportSettingsSave(plug, ui, plug->saveConfig(Synth::kSaveAll) == 0, "The configuration");
      break;
    case kSynthAlwaysDisabled:
      flipOption(plug, ui, Synth::kSaveSynthDisabled, "Synth Is Always Disabled", &Synth::getSynthAlwaysDisabled,
                 &Synth::setSynthAlwaysDisabled);
      plug->showSynth();
      break;
    case kSaveWindowSize: saveWindowSize(plug, ui); break;
    case kMidiThru:
      flipOption(plug, ui, Synth::kSaveMidiThru, "MIDI Thru", &Synth::getMidiThru, &Synth::setMidiThru);
      break;
    case kIgnoreProgramChange:
      flipOption(plug, ui, Synth::kSaveIgnoreProgramChange, "Ignore Program Change", &Synth::getIgnoreProgramChange,
                 &Synth::setIgnoreProgramChange);
      break;
    case kCheckForUpdate: plug->checkVersionAgainstWeb(); break;
    default: break;  // separators, sub-menu items and unknown numbers
  }
}

}  // namespace File
