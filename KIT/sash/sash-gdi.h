// The layer's drawing interface: device contexts over a view's drawing context or a memory
// pixel buffer; pen, brush, font and bitmap objects; primitives, clipping and blits; system
// colours and the dialog background; fonts and text; bitmaps, icons and image lists.
//
// Handles 0 to 4 are never objects, and records released to their pool are ignored, so a
// stale or NULL handle does nothing and answers the neutral value. Contexts and objects may
// be made and released on any thread (the pools have a lock); drawing runs on the main
// thread. Coordinates are points, y downward.
#pragma once

#include "KIT/sash/sash-types.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/Ref.h"

#include <memory>

struct HDC__
{
  platform::Graphics* ctx;  // the 2-D context (null for none)
  std::unique_ptr<platform::Graphics> ownedCtx;  // memory contexts own theirs
  void* ownedBuffer;  // memory contexts: the raw allocation
  int bufferWidth, bufferHeight;
  void* metalTarget;  // no Metal on this platform: always null
  HGDIOBJ__* curpen;
  HGDIOBJ__* curbrush;
  HGDIOBJ__* curfont;
  int curtextcol;
  int curbkcol;
  int curbkmode;
  float lastpos_x, lastpos_y;
  void* GLgfxctx;
  bool _infreelist;
  HDC__* _next;
  bool textColorSet;  // the cached text colour exists
  platform::Color curtextcolor;
  int savedStates;  // states saved by GetDC, restored by ReleaseDC
};

struct HGDIOBJ__
{
  unsigned type;  // 1 pen, 2 brush, 3 font, 4 bitmap or icon
  int additional_refcnt;
  platform::Color color;
  int wid;  // pen width; -1 for the stock null pen and brush; bitmaps: owns its image
  int colorValue;
  platform::Ref<platform::Image> image;
  float rotation;
  bool _infreelist;
  HGDIOBJ__* _next;
  platform::Ref<platform::Font> font;
};

enum : unsigned
{
  SASH_GDI_PEN = 1,
  SASH_GDI_BRUSH = 2,
  SASH_GDI_FONT = 3,
  SASH_GDI_BITMAP = 4,
};

#define NULL_PEN 1
#define NULL_BRUSH 2
#define OPAQUE 1
#define TRANSPARENT 0
#define SASH_BLT_ALPHA ((int)0xDEADBEEF)

struct TEXTMETRIC
{
  int tmHeight;
  int tmAscent;
  int tmDescent;
  int tmInternalLeading;
  int tmAveCharWidth;
};

struct LOGFONT
{
  int lfHeight;
  int lfWidth;
  int lfEscapement;
  int lfOrientation;
  int lfWeight;
  char lfItalic;
  char lfUnderline;
  char lfStrikeOut;
  char lfCharSet;
  char lfOutPrecision;
  char lfClipPrecision;
  char lfQuality;
  char lfPitchAndFamily;
  char lfFaceName[32];
};

struct BITMAP
{
  int bmWidth;
  int bmHeight;
  int bmWidthBytes;
  unsigned short bmPlanes;
  unsigned short bmBitsPixel;
  void* bmBits;
};

struct ICONINFO
{
  int fIcon;
  unsigned xHotspot;
  unsigned yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};

struct HIMAGELIST__;
typedef HIMAGELIST__* HIMAGELIST;

// DrawText flags.
#define DT_CENTER 0x1
#define DT_RIGHT 0x2
#define DT_VCENTER 0x4
#define DT_BOTTOM 0x8
#define DT_SINGLELINE 0x20
#define DT_NOCLIP 0x100
#define DT_CALCRECT 0x400
#define DT_NOPREFIX 0x800

// ---------------------------------------------------------------------------------------
// Contexts

HDC SASH_GDP_CTX_NEW();
// A context drawing into g (not owned).
HDC SASH_CreateGfxContext(platform::Graphics* g);
HDC SASH_CreateMemContext(HDC ignored, int w, int h);
void SASH_DeleteGfxContext(HDC dc);
HDC GetDC(HWND h);
HDC GetWindowDC(HWND h);
void ReleaseDC(HWND h, HDC dc);
platform::Graphics* SASH_GetCtxGC(HDC dc);
void* SASH_GetCtxFrameBuffer(HDC dc);
int SASH_IsRetinaDC(HDC dc);
void SASH_PushClipRegion(HDC dc);
void SASH_SetClipRegion(HDC dc, const RECT* r);
void SASH_PopClipRegion(HDC dc);
// Whether the record is a live context (not NULL, not pooled).
bool SASH_IsValidDC(HDC dc);

// ---------------------------------------------------------------------------------------
// Objects

HGDIOBJ GDP_OBJECT_NEW();
HPEN CreatePen(int style, int width, int color);
HPEN CreatePenAlpha(int style, int width, int color, float alpha);
HBRUSH CreateSolidBrush(int color);
HBRUSH CreateSolidBrushAlpha(int color, float alpha);
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
void DeleteObject(HGDIOBJ obj);
HGDIOBJ SASH_CloneGDIObject(HGDIOBJ obj);
// A live object of the type (not 0 to 4, not pooled).
bool SASH_IsValidObject(HGDIOBJ obj, unsigned type);
// Replaces the colour of a pen or brush.
void SASH_SetBrushColor(HGDIOBJ obj, int color);
// How many records each pool holds now.
int SASH_Internal_ContextPoolSize();
int SASH_Internal_ObjectPoolSize();

// ---------------------------------------------------------------------------------------
// State and drawing

void SetTextColor(HDC dc, int color);
int GetTextColor(HDC dc);
void SetBkColor(HDC dc, int color);
void SetBkMode(HDC dc, int mode);
void MoveToEx(HDC dc, int x, int y, POINT* previous);
void SASH_LineTo(HDC dc, int x, int y);
void PolyPolyline(HDC dc, const POINT* points, const unsigned* counts, int ncounts);
void PolyBezierTo(HDC dc, const POINT* points, int count);
void Rectangle(HDC dc, int l, int t, int r, int b);
void Ellipse(HDC dc, int l, int t, int r, int b);
void RoundRect(HDC dc, int l, int t, int r, int b, int cornerw, int cornerh);
void SASH_Polygon(HDC dc, const POINT* points, int count);
void SASH_FillRect(HDC dc, const RECT* r, HBRUSH brush);
void SASH_SetPixel(HDC dc, int x, int y, int color);
void StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, int mode);
void BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int mode);
int GetSysColor(int index);
bool SASH_osx_is_dark_mode(int query);
void SASH_FillDialogBackground(HDC dc, const RECT* r, int unused);
// The appearance the layer follows: dark when on (a setting of the layer; light by default).
void SASH_SetDarkAppearance(bool dark);

// ---------------------------------------------------------------------------------------
// Fonts and text

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, char italic, char underline,
                 char strikeout, char charset, char outprecision, char clipprecision, char quality, char pitchandfamily,
                 const char* face);
HFONT CreateFontIndirect(const LOGFONT* lf);
platform::Font* SASH_GetNSFont(HGDIOBJ font);
int GetTextFace(HDC dc, int size, char* buf);
int GetTextMetrics(HDC dc, TEXTMETRIC* tm);
int GetGlyphIndicesW(HDC dc, const unsigned short* chars, int count, unsigned short* glyphs, int flags);
int SASH_DrawText(HDC dc, const char* text, int len, RECT* rect, int flags);
int AddFontResourceEx(const char* path, unsigned flags, void* reserved);
// How many distinct names the font-name cache has looked up on the platform.
int SASH_Internal_FontNameLookups();

// ---------------------------------------------------------------------------------------
// Bitmaps, icons and image lists

HBITMAP LoadNamedImage(const char* name, bool alphaFromMagenta);
HBITMAP CreateBitmap(int width, int height, int planes, int bitsPerPixel, const unsigned char* data);
HICON CreateIconIndirect(const ICONINFO* info);
void DrawImageInRect(HDC dc, HGDIOBJ bitmap, const RECT* r);
int GetObject(HGDIOBJ bitmap, int size, void* record);
platform::Image* GetNSImageFromHICON(HGDIOBJ bitmap);
HIMAGELIST ImageList_CreateEx();
int ImageList_Add(HIMAGELIST list, HGDIOBJ image, HGDIOBJ mask);
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
int ImageList_Remove(HIMAGELIST list, int index);
void ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
HGDIOBJ ImageList_GetImage(HIMAGELIST list, int index);
