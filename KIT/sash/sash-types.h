// Win32-style base types of the window layer, shared by every sash file and its users.
#pragma once

#include <cstdint>

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef int LONG;
typedef unsigned int ULONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* LPVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Kernel-object handles (threads, events, processes, files): every one starts with a
// SASH_HandleHeader.
typedef void* HANDLE;

// Window, menu, device-context, drawing-object and tree-item handles. The records behind
// them belong to the window, menu, drawing and tree-view code; elsewhere they are opaque.
struct HWND__;
struct HMENU__;
struct HDC__;
struct HGDIOBJ__;
struct HTREEITEM__;
typedef HWND__* HWND;
typedef HMENU__* HMENU;
typedef HDC__* HDC;
typedef HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ__* HBRUSH;
typedef HGDIOBJ__* HPEN;
typedef HGDIOBJ__* HFONT;
typedef HGDIOBJ__* HBITMAP;
typedef HGDIOBJ__* HICON;
typedef HTREEITEM__* HTREEITEM;

// A loaded module (see LoadLibrary).
struct SASH_HINSTANCE;
typedef SASH_HINSTANCE* HINSTANCE;
typedef SASH_HINSTANCE* HMODULE;

struct RECT
{
  int left;
  int top;
  int right;
  int bottom;
};

struct POINT
{
  int x;
  int y;
};

// 100-nanosecond intervals since 1 January 1601, split in two 32-bit halves.
struct FILETIME
{
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct GUID
{
  unsigned int Data1;
  unsigned short Data2;
  unsigned short Data3;
  unsigned char Data4[8];
};

#ifndef WM_TIMER
#define WM_TIMER 0x0113
#endif

// Procedures the layer calls back.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND window, UINT msg, UINT_PTR id, DWORD time);
typedef TIMERPROC SASH_TimerProc;
