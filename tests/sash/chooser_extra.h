// The application's child dialog that the file-chooser tests show under a chooser
// (BrowseFile_SetTemplate): a check box, a name field and a drop-down list. Its procedure
// puts "copy" in the field and fills the list when the dialog starts, counts the list's
// selection changes, and reads the controls when it goes.
#pragma once

#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg-tmpl.h"

#include <cstdint>
#include <string>

namespace sashtest {

struct ExtraLog
{
  HWND dialog = nullptr;
  int inits = 0, destroys = 0;
  int checked = -1;
  std::string name;
  int listChanges = 0;
  int listChoice = -2;
};
inline ExtraLog g_extra;

inline const SASH_DialogTemplateEntry kExtra[] = {
  {"__SASH_CHECKBOX", 0, "Keep a copy", 101, 4, 4, 120, 16, 0},
  {"__SASH_EDIT", 0, nullptr, 102, 130, 2, 100, 20, 0},
  {"__SASH_COMBO", 0, nullptr, 103, 240, 4, 110, 14, 3},
};

inline void BuildExtra(HWND dlg, int)
{
  SASH_MakeSetCurParms(1, 1, 0, 0, dlg, false, false);
  SASH_GenerateDialogFromList(kExtra, 3);
  SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
}

// A child dialog (1) with top-down coordinates (4).
inline const char* const kExtraId = (const char*)(uintptr_t)700;
inline SASH_DialogResourceIndex g_extraRes = {kExtraId, "", 1 | 4, BuildExtra, 360, 26, nullptr};

inline LRESULT ExtraProc(HWND h, UINT msg, WPARAM w, LPARAM)
{
  if (msg == WM_INITDIALOG)
  {
    g_extra.dialog = h;
    g_extra.inits++;
    SetDlgItemText(h, 102, "copy");
    for (const char* t : {"Program", "Bank", "Both"}) SASH_CB_AddString(h, 103, t);
    SASH_CB_SetCurSel(h, 103, 0);
  }
  if (msg == WM_COMMAND && w == (103 | CBN_SELCHANGE << 16)) g_extra.listChanges++;
  if (msg == WM_DESTROY)
  {
    g_extra.destroys++;
    g_extra.checked = IsDlgButtonChecked(h, 101);
    char text[64] = "";
    GetDlgItemText(h, 102, text, sizeof text);
    g_extra.name = text;
    g_extra.listChoice = SASH_CB_GetCurSel(h, 103);
  }
  return 0;
}

}  // namespace sashtest
