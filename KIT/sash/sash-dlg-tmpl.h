// Filling a dialog or window view with controls: the creation state (scale, offsets,
// parent, auto-right layout, size-to-fit), dialog templates, the control makers that turn
// Win32-style descriptions (class name, style bits, a rectangle in dialog units) into the
// layer's controls, and custom creators for window classes of the application's own.
//
// Main thread only: the creation state and the creator list are unguarded globals.
#pragma once

#include "KIT/sash/sash-wnd.h"

// One control of a template. For the generic kind (any kind string not listed in the
// makers below) kind is the caption, flag the id, text the window-class name, id the
// style and style the extended style.
struct SASH_DialogTemplateEntry
{
  const char* kind;
  int flag;
  const char* text;
  int id;
  int x, y, w, h;
  int style;
};

// Makes a control of a class it knows in parent (rectangle already in points), or NULL.
typedef HWND (*SASH_ControlCreator)(HWND parent, const char* caption, int id, const char* className, int style, int x,
                                    int y, int w, int h);

void SASH_MakeSetCurParms(float xscale, float yscale, float xoffset, float yoffset, HWND parent, bool doauto,
                          bool dosizetofit);
// Creates the controls of count consecutive entries in order; count <= 0 does nothing.
void SASH_GenerateDialogFromList(const void* entries, int count);

HWND SASH_MakeButton(int def, const char* caption, int id, int x, int y, int w, int h, int style);
HWND SASH_MakeEditField(int id, int x, int y, int w, int h, int style);
// align < 0 left, 0 centred, > 0 right.
HWND SASH_MakeLabel(int align, const char* text, int id, int x, int y, int w, int h, int style);
HWND SASH_MakeCheckBox(const char* caption, int id, int x, int y, int w, int h, int style);
HWND SASH_MakeListBox(int id, int x, int y, int w, int h, int style);
HWND SASH_MakeGroupBox(const char* caption, int id, int x, int y, int w, int h, int style);
// The height is not used: drop-down lists are 18 points high, editable combos 22.
HWND SASH_MakeCombo(int id, int x, int y, int w, int h, int style);
// NULL for a class name that no custom creator takes and the layer does not know.
HWND SASH_MakeControl(const char* caption, int id, const char* className, int style, int x, int y, int w, int h,
                      int exstyle);

void SASH_RegisterCustomControlCreator(SASH_ControlCreator creator);
void SASH_UnregisterCustomControlCreator(SASH_ControlCreator creator);
