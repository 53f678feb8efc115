// Message boxes and the common dialogs of the window layer: MessageBox, the save, open and
// folder choosers with Win32-style filter lists, and the colour and font choosers. Each
// wraps a desktop dialog (platform/Dialogs.h) and translates arguments and answers.
//
// Main thread only; each function blocks until its dialog is answered.
#pragma once

#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-wnd.h"

#include <string>
#include <vector>

namespace platform {
struct AlertCloser;
}

#define MB_OK 0
#define MB_OKCANCEL 1
#define MB_ABORTRETRYIGNORE 2
#define MB_YESNOCANCEL 3
#define MB_YESNO 4
#define MB_RETRYCANCEL 5
#define MB_DEFBUTTON2 0x100
#define MB_DEFBUTTON3 0x200
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

int MessageBox(HWND window, const char* text, const char* caption, int type);
// A button of a message box and the text it shows instead of its stock title ("Yes",
// "Cancel"...): '&' marks the letter that presses it with Alt, "&&" shows an ampersand.
struct SASH_MessageBoxLabel
{
  int id;  // IDOK, IDCANCEL, IDYES, IDNO...
  const char* text;
};
// MessageBox whose buttons named in labels (count of them) show the labels' texts; the
// others keep their stock titles. The answers, the default and the cancel button are the
// type's, as for MessageBox.
int SASH_MessageBoxWithLabels(HWND window, const char* text, const char* caption, int type,
                              const SASH_MessageBoxLabel* labels, int count);
// MessageBox that code may end while it shows (a timer, say): closer's end answers it as
// Escape would (the cancel button's id, or the only button's).
int SASH_MessageBoxClosable(HWND window, const char* text, const char* caption, int type,
                            platform::AlertCloser* closer);
// The button ids a message box type puts in the default, alternate and other places
// (0: no button there).
void SASH_MessageBoxSlots(int type, int slots[3]);

BOOL BrowseForSaveFile(const char* title, const char* folder, const char* file, const char* filters, char* out,
                       int size);
char* BrowseForFiles(const char* title, const char* folder, const char* file, bool multiple, const char* filters);
BOOL BrowseForDirectory(const char* title, const char* folder, char* out, int size);
void BrowseFile_SetTemplate(const char* dialogId, SASH_DlgProc proc, SASH_DialogResourceIndex* head);
BOOL SASH_ChooseColor(HWND window, int* color, int customCount, int* customColors);
BOOL SASH_ChooseFont(HWND window, LOGFONT* font);

// The extensions of a filter list's patterns in order; one equal to preferred (without
// regard to case) goes to the front.
std::vector<std::string> SASH_ExtensionsFromList(const char* filters, const char* preferred);
