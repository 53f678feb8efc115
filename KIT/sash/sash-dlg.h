// Dialogs of the window layer: the dialog resource list, modeless dialogs (a child view or a
// top-level window around the dialog view), modal dialog boxes with their nested loop and
// EndDialog, the default menus, and the dialog-box window class. The window classes'
// translation of platform events into messages lives in sash-dlg-frame.cpp.
//
// Main thread only.
#pragma once

#include "KIT/sash/sash-wnd.h"

// The application's dialog resources, linked into one list at start-up.
extern SASH_DialogResourceIndex* SASH_curmodule_dialogresource_head;

// Ids with their low 4 bits cleared equal to this make a dialog without a resource: bit 0
// a resizable window, bit 1 without the minimise button, bit 2 without the close button;
// all four bits clear a child view.
#define SASH_RESOURCELESS_DIALOG 0x400000

HWND SASH_CreateDialog(SASH_DialogResourceIndex* list, const char* resid, HWND parent, DLGPROC proc, LPARAM param);
// The value given to EndDialog; -1 when the resource is missing, is a child dialog, or no
// window can be made.
int SASH_DialogBox(SASH_DialogResourceIndex* list, const char* resid, HWND parent, DLGPROC proc, LPARAM param);
void EndDialog(HWND dialog, int result);

HMENU SASH_GetDefaultWindowMenu();
void SASH_SetDefaultWindowMenu(HMENU menu);
HMENU SASH_GetDefaultModalWindowMenu();
void SASH_SetDefaultModalWindowMenu(HMENU menu);
// The menu bar the application shows (set when a window becomes key).
HMENU SASH_Internal_GetApplicationMenu();
void SASH_Internal_SetApplicationMenu(HMENU menu);

// The menu a modeless window shows: the content view's own, else (not strict) the nearest
// owner's that has one.
HMENU sash_getEffectiveMenuForWindow(platform::View* view, platform::Window* window, bool strict);

// The top-level window that last resigned key status (null once it is destroyed).
extern platform::Window* last_key_window;

// The window of a modal dialog box: holds the modal result.
class Sash_vQuavermill_dialogbox : public Sash_vQuavermill_modelesswindow
{
public:
  Sash_vQuavermill_dialogbox(const platform::Rect& frame, unsigned styleMask)
      : Sash_vQuavermill_modelesswindow(frame, styleMask)
  {}
  bool SashIsDialogBox() const override { return true; }
  void SashSetModalRetVal(int v)
  {
    m_rv = v;
    m_hasrv = true;
  }
  int SashGetModalRetVal() const { return m_rv; }
  bool SashHasModalRetVal() const { return m_hasrv; }

protected:
  HMENU SashMenuWhenKey() override;

private:
  int m_rv = 0;
  bool m_hasrv = false;
};
