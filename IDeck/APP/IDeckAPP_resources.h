// The standalone application's resources for the window layer: the main window's and the
// Preferences dialog's records, the menu template, and the ids of their controls and
// commands. The records are linked into the layer's resource lists before main() runs;
// the host's window side (IDeckAPP_mainwnd.cpp, IDeckAPP_prefs.cpp) uses the ids.
#pragma once

#include "KIT/sash/sash-dlg-tmpl.h"
#include "KIT/sash/sash-menu.h"

namespace ideck {

// Resource ids.
enum : int
{
  IDD_DIALOG_MAIN = 40001,
  IDD_DIALOG_PREF = 40002,
  IDR_MENU1 = 40004,
};

// Commands of the main window.
enum : int
{
  ID_ABOUT = 40005,
  ID_PREFERENCES = 40006,
  ID_QUIT = 40007,
  ID_SHOWMANUAL = 40008,
  ID_LIVE_EDIT = 40025,
  ID_SHOW_DRAWN = 40026,
  ID_SHOW_FPS = 40027,
  ID_SHOW_BOUNDS = 40028,
};

// Controls of the Preferences dialog.
enum : int
{
  IDC_COMBO_AUDIO_DRIVER = 40009,
  IDC_COMBO_AUDIO_IN_DEV = 40010,
  IDC_COMBO_AUDIO_OUT_DEV = 40011,
  IDC_COMBO_AUDIO_BUF_SIZE = 40012,
  IDC_COMBO_AUDIO_SR = 40013,
  IDC_COMBO_AUDIO_IN_L = 40014,
  IDC_COMBO_AUDIO_IN_R = 40015,
  IDC_COMBO_AUDIO_OUT_R = 40016,
  IDC_COMBO_AUDIO_OUT_L = 40017,
  IDC_COMBO_MIDI_IN_DEV = 40018,
  IDC_COMBO_MIDI_OUT_DEV = 40019,
  IDC_COMBO_MIDI_IN_CHAN = 40020,
  IDC_COMBO_MIDI_OUT_CHAN = 40021,
  IDC_BUTTON_AUDIO_SETUP = 40022,
  IDC_BUTTON_APPLY = 40024,
};

// A resource id as the layer's lookups take it.
inline const char* ResourceId(int id) { return (const char*)(uintptr_t)id; }

// The head of the dialog list with the application's records in it (the main record
// first, then Preferences), and the head of the menu list with the menu record.
SASH_DialogResourceIndex* HostDialogResources();
SASH_MenuResourceIndex* HostMenuResources();

// The Preferences template (without its all-zero header record) and its entry count.
const SASH_DialogTemplateEntry* PreferencesTemplate();
int PreferencesTemplateSize();

}  // namespace ideck
