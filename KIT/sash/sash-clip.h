// The clipboard calls of the window layer on the application's clipboard, and the calls
// that read a dropped-file list (the block WM_DROPFILES carries). Formats: 1 text (UTF-8),
// 2 a file list (a dropped-file list block), 3 and up type names registered at run time.
// Writes are queued and published at CloseClipboard; blocks read belong to the clipboard
// until the next CloseClipboard. Main thread only.
#pragma once

#include "KIT/sash/sash-types.h"

#define CF_TEXT 1
#define CF_HDROP 2

// The dropped-file list block's header; the paths follow at pFiles.
struct DROPFILES
{
  DWORD pFiles;
  POINT pt;
  BYTE fNC;
  BYTE fWide;
  WORD pad;
};
static_assert(sizeof(DROPFILES) == 16, "the dropped-file list's header");

bool OpenClipboard(HWND owner);
void EmptyClipboard();
void CloseClipboard();
// Queues a block (which the clipboard then owns) under a format.
void SetClipboardData(UINT format, void* block);
void* GetClipboardData(UINT format);
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormat(const char* name);

UINT DragQueryFile(void* drop, UINT index, char* buffer, UINT size);
BOOL DragQueryPoint(void* drop, POINT* pt);
void DragFinish(void* drop);
