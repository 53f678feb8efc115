// The application's dialog and menu records, prepended to the window layer's resource
// lists by static initialisation: the main window (an empty template, the editor fills it)
// and the Preferences dialog (laid out in dialog units, scaled by 1.5 into points), and
// the menu template whose File and Debug submenus the main window's menu bar is built from.
#include "IDeck/APP/IDeckAPP_resources.h"

#include "KIT/sash/sash-dlg.h"

namespace ideck {

namespace {

// Window-type flags: 4 flipped, 8 no size-to-fit, 0x10 opaque.
constexpr int kMainWindowFlags = 4 | 8 | 0x10;
constexpr int kPrefWindowFlags = 4 | 8;
constexpr bool kSizeToFit = false;  // both records carry flag 8

// Labels are left-aligned (flag -1), combo boxes drop-down lists (style 3), OK the default
// button (flag 1). Entry 0 is the all-zero header the creation function skips. Every label
// starts at its list's left edge, lists side by side share their top, and each label is
// wide enough for its text in the desktop's font.
const SASH_DialogTemplateEntry kPreferences[] = {
  {nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0},
  {"__SASH_BUTTON", 1, "OK", 1, 110, 285, 50, 14, 0},
  {"__SASH_BUTTON", 0, "Apply", IDC_BUTTON_APPLY, 54, 285, 50, 14, 0},
  {"__SASH_BUTTON", 0, "Cancel", 2, 166, 285, 50, 14, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_DRIVER, 20, 35, 100, 100, 3},
  {"__SASH_LABEL", -1, "Driver Type", 0, 20, 25, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_IN_DEV, 20, 65, 100, 200, 3},
  {"__SASH_LABEL", -1, "Input Device", 0, 20, 55, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_OUT_DEV, 20, 95, 100, 200, 3},
  {"__SASH_LABEL", -1, "Output Device", 0, 20, 85, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_BUF_SIZE, 135, 35, 65, 100, 3},
  {"__SASH_LABEL", -1, "Buffer Size", 0, 135, 25, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_SR, 135, 95, 65, 200, 3},
  {"__SASH_LABEL", -1, "Sampling Rate", 0, 135, 85, 60, 8, 0},
  {"__SASH_GROUP", 0, "Audio Device Settings", 0, 5, 10, 210, 170, 0},
  {"__SASH_BUTTON", 0, "Config...", IDC_BUTTON_AUDIO_SETUP, 135, 155, 65, 14, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_IN_L, 20, 125, 40, 200, 3},
  {"__SASH_LABEL", -1, "Input 1 (L)", 0, 20, 115, 44, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_IN_R, 65, 125, 40, 200, 3},
  {"__SASH_LABEL", -1, "Input 2 (R)", 0, 65, 115, 44, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_OUT_L, 20, 155, 40, 200, 3},
  {"__SASH_LABEL", -1, "Output 1 (L)", 0, 20, 145, 44, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_AUDIO_OUT_R, 65, 155, 40, 200, 3},
  {"__SASH_LABEL", -1, "Output 2 (R)", 0, 65, 145, 44, 8, 0},
  {"__SASH_GROUP", 0, "MIDI Device Settings", 0, 5, 190, 210, 85, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_MIDI_OUT_DEV, 15, 250, 100, 200, 3},
  {"__SASH_LABEL", -1, "Output Device", 0, 15, 240, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_MIDI_IN_DEV, 15, 220, 100, 200, 3},
  {"__SASH_LABEL", -1, "Input Device", 0, 15, 210, 60, 8, 0},
  {"__SASH_LABEL", -1, "Input Channel", 0, 125, 210, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_MIDI_IN_CHAN, 125, 220, 50, 200, 3},
  {"__SASH_LABEL", -1, "Output Channel", 0, 125, 240, 60, 8, 0},
  {"__SASH_COMBO", 0, "", IDC_COMBO_MIDI_OUT_CHAN, 125, 250, 50, 200, 3},
};
constexpr int kPreferencesCount = (int)(sizeof kPreferences / sizeof kPreferences[0]) - 1;
static_assert(kPreferencesCount == 32);

// The same layout: entry 0 is an all-zero header.
const SASH_MenuTemplateEntry kMenu[] = {
  {nullptr, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&File", 0, 0},
  {"&Preferences...\tCtrl+,", ID_PREFERENCES, 0},
  {"&Quit", ID_QUIT, 0},
  {SASH_MENU_END_MARK, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&Debug", 0, 0},
  {"&Live Edit Mode\tCtrl+E", ID_LIVE_EDIT, 0},
  {"&Show Control Bounds\tCtrl+B", ID_SHOW_BOUNDS, 0},
  {"&Show Drawn Area\tCtrl+D", ID_SHOW_DRAWN, 0},
  {"&Show FPS\tCtrl+F", ID_SHOW_FPS, 0},
  {SASH_MENU_END_MARK, 0, 0},
  {SASH_MENU_SUBMENU_MARK "&Help", 0, 0},
  {"&About", ID_ABOUT, 0},
  {"&Read Manual", ID_SHOWMANUAL, 0},
  {SASH_MENU_END_MARK, 0, 0},
};
constexpr int kMenuCount = (int)(sizeof kMenu / sizeof kMenu[0]) - 1;
static_assert(kMenuCount == 14);

void CreateMainDialog(HWND dialog, int flags)
{
  SASH_MakeSetCurParms(1.0f, 1.0f, 0, 0, dialog, false, !(flags & 8));
  SASH_GenerateDialogFromList(kPreferences + 1, 0);
}

void CreatePreferencesDialog(HWND dialog, int flags)
{
  SASH_MakeSetCurParms(1.5f, 1.5f, 0, 0, dialog, false, !(flags & 8));
  SASH_GenerateDialogFromList(kPreferences + 1, kPreferencesCount);
  SASH_MakeSetCurParms(1.0f, 1.0f, 0, 0, nullptr, false, kSizeToFit);
}

void CreateMenu(HMENU menu) { SASH_GenerateMenuFromList(menu, kMenu + 1, kMenuCount); }

SASH_DialogResourceIndex gPrefRecord = {
  ResourceId(IDD_DIALOG_PREF), "Preferences", kPrefWindowFlags, CreatePreferencesDialog, 334, 463, nullptr};
SASH_DialogResourceIndex gMainRecord = {
  ResourceId(IDD_DIALOG_MAIN), "Quavermill", kMainWindowFlags, CreateMainDialog, 300, 300, &gPrefRecord};
SASH_MenuResourceIndex gMenuRecord = {ResourceId(IDR_MENU1), CreateMenu, nullptr};

// Links the records in front of whatever the lists hold, once.
struct Registration
{
  Registration()
  {
    gPrefRecord._next = SASH_curmodule_dialogresource_head;
    SASH_curmodule_dialogresource_head = &gMainRecord;
    gMenuRecord._next = SASH_curmodule_menuresource_head;
    SASH_curmodule_menuresource_head = &gMenuRecord;
  }
};
const Registration gRegistration;

}  // namespace

SASH_DialogResourceIndex* HostDialogResources() { return SASH_curmodule_dialogresource_head; }
SASH_MenuResourceIndex* HostMenuResources() { return SASH_curmodule_menuresource_head; }

const SASH_DialogTemplateEntry* PreferencesTemplate() { return kPreferences + 1; }
int PreferencesTemplateSize() { return kPreferencesCount; }

}  // namespace ideck
