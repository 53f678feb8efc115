// The application's child dialog that the file-chooser tests show under a chooser
// (BrowseFile_SetTemplate): a check box and a name field. Its procedure puts "copy" in the
// field when the dialog starts, and reads both controls when it goes.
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
};
inline ExtraLog g_extra;

inline const SASH_DialogTemplateEntry kExtra[] = {
  {"__SASH_CHECKBOX", 0, "Keep a copy", 101, 4, 4, 120, 16, 0},
  {"__SASH_EDIT", 0, nullptr, 102, 130, 2, 100, 20, 0},
};

inline void BuildExtra(HWND dlg, int)
{
  SASH_MakeSetCurParms(1, 1, 0, 0, dlg, false, false);
  SASH_GenerateDialogFromList(kExtra, 2);
  SASH_MakeSetCurParms(1, 1, 0, 0, nullptr, false, false);
}

// A child dialog (1) with top-down coordinates (4).
inline const char* const kExtraId = (const char*)(uintptr_t)700;
inline SASH_DialogResourceIndex g_extraRes = {kExtraId, "", 1 | 4, BuildExtra, 240, 26, nullptr};

inline LRESULT ExtraProc(HWND h, UINT msg, WPARAM, LPARAM)
{
  if (msg == WM_INITDIALOG)
  {
    g_extra.dialog = h;
    g_extra.inits++;
    SetDlgItemText(h, 102, "copy");
  }
  if (msg == WM_DESTROY)
  {
    g_extra.destroys++;
    g_extra.checked = IsDlgButtonChecked(h, 101);
    char text[64] = "";
    GetDlgItemText(h, 102, text, sizeof text);
    g_extra.name = text;
  }
  return 0;
}

}  // namespace sashtest
