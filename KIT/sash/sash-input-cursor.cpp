// Cursors and the mouse position: stock cursors by id, the three built-in pictures,
// cursors from .cur files and images, registered cursor resources, the current and
// last-set cursor, the mouse position (screen coordinates, y upward) and cursor hiding,
// which turns on the relative-mouse mode: the pointer stays put while a virtual position
// follows the mouse's motion.
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-wnd.h"
#include "KIT/sash/sash.h"
#include "platform/Cursor.h"
#include "platform/Event.h"
#include "platform/Files.h"
#include "platform/Image.h"
#include "platform/Pointer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using platform::Cursor;

namespace {

// The handle most recently given to SASH_SetCursor, or null when that call fell back to the arrow.
// It holds no reference to the cursor.
HCURSOR m_last_setcursor = nullptr;
// Starts at 0, and the cursor counts as visible while this is 0 or more. Only the steps from 0 to
// -1 and from -1 to 0 switch anything, so hides and shows may nest.
int m_curvis_cnt = 0;
bool g_sash_mouse_relmode = false;
// The virtual position, meaningful only while g_sash_mouse_relmode is set. SASH_ShowCursor seeds
// it from the real pointer before that mode starts.
POINT g_sash_mouse_relmode_curpos = {0, 0};
SASH_CursorRes* SASH_curmodule_cursorresource_head = nullptr;

HCURSOR Handle(Cursor* c) { return reinterpret_cast<HCURSOR>(c); }
// The handle is looked up among the live cursors before it is used as a pointer, so a stale handle
// ends up as null.
Cursor* CursorOf(HCURSOR h) { return Cursor::IsLive(h) ? reinterpret_cast<Cursor*>(h) : nullptr; }

// --- built-in pictures ---------------------------------------------------------------------
// '#' black, 'o' white, '.' clear: grey and opacity nibbles 0x0F, 0xFF and 0x00.

const char* const kDiagonalArt[16] = {
  "oooooooo........", "o######o........", "o#####oo........", "o####oo.........",
  "o#####oo........", "o##oo##oo.......", "o#oooo##oo......", "ooo..oo##oo.....",
  "......oo##oo.ooo", ".......oo##ooo#o", "........oo##o##o", ".........oo####o",
  ".........oo####o", "........oo#####o", "........o######o", "........oooooooo",
};
const char* const kMoveArt[16] = {
  "......oooo......", ".....oo##oo.....", "....oo####oo....", "...oo######oo...",
  "..oo########oo..", ".oo##oo##oo##oo.", "oo###oo##oo###oo", "o##############o",
  "o##############o", "oo###oo##oo###oo", ".oo##oo##oo##oo.", "..oo########oo..",
  "...oo######oo...", "....oo####oo....", ".....oo##oo.....", "......oooo......",
};
const char* const kNoArt[16] = {
  "......oooo......", "...oooo##oooo...", "..oo########oo..", ".oo####oo####oo.",
  ".o####ooooo###o.", ".o#####oo.oo##o.", "oo##o###oo.o##oo", "o##ooo###oooo##o",
  "o##oooo###ooo##o", "oo##o.oo###o##oo", ".o##oo.oo#####o.", ".o###ooooo####o.",
  ".oo####oo####oo.", "..oo########oo..", "...oooo##oooo...", "......oooo......",
};

struct Picture
{
  unsigned char px[16][16];
};

// Any character other than '#' and 'o' becomes clear. The art must have 16 strings of at least 16
// characters, since no length is checked.
Picture FromArt(const char* const art[16])
{
  Picture p;
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) p.px[y][x] = art[y][x] == '#' ? 0x0F : art[y][x] == 'o' ? 0xFF : 0x00;
  return p;
}

// Returns the one shared picture by reference, so a caller that changes it must put it back before
// returning.
Picture& DiagonalPicture()
{
  static Picture p = FromArt(kDiagonalArt);
  return p;
}

void ReverseRows(Picture& p)
{
  for (auto& row : p.px)
    for (int x = 0; x < 8; x++) std::swap(row[x], row[15 - x]);
}

// A 16 x 16 cursor from a picture: each nibble n scaled to n x 17, hot spot (8, 8).
platform::Ref<Cursor> CursorFromPicture(const Picture& p)
{
  uint32_t argb[16 * 16];
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++)
    {
      // The high nibble is grey and the low one opacity: '#' (0x0F) gives grey 0 and alpha 15 x 17
      // = 255, so 0xFF000000; 'o' gives 0xFFFFFFFF and '.' gives 0.
      const uint32_t grey = (p.px[y][x] >> 4) * 17u, alpha = (p.px[y][x] & 15) * 17u;
      argb[y * 16 + x] = alpha << 24 | grey << 16 | grey << 8 | grey;
    }
  platform::Ref<platform::Image> img = platform::Image::FromPixels(argb, 16, 16, 16 * 4);
  return Cursor::FromImage(img.get(), {8, 8});
}

// Each cursor is made on first request and held by a static reference, so repeated calls return
// the same handle and the caller owns nothing. Null means the id is not a built-in one.
HCURSOR BuiltIn(int id)
{
  static platform::Ref<Cursor> diag, mirrored, move, no;
  switch (id)
  {
    case IDC_SIZENWSE:
      if (!diag) diag = CursorFromPicture(DiagonalPicture());
      return Handle(diag.get());
    case IDC_SIZENESW:
      if (!mirrored)
      {
        ReverseRows(DiagonalPicture());
        mirrored = CursorFromPicture(DiagonalPicture());
        // Reversing twice restores the shared picture. Without this, an IDC_SIZENWSE cursor first
        // requested after this one would come out mirrored.
        ReverseRows(DiagonalPicture());
      }
      return Handle(mirrored.get());
    case IDC_SIZEALL:
      if (!move) move = CursorFromPicture(FromArt(kMoveArt));
      return Handle(move.get());
    case IDC_NO:
      if (!no) no = CursorFromPicture(FromArt(kNoArt));
      return Handle(no.get());
    default: return nullptr;
  }
}

HCURSOR Stock(int id)
{
  using S = Cursor::Shape;
  switch (id)
  {
    case IDC_ARROW: return Handle(Cursor::Standard(S::Arrow));
    case IDC_IBEAM: return Handle(Cursor::Standard(S::IBeam));
    case IDC_UPARROW: return Handle(Cursor::Standard(S::ResizeUp));
    case IDC_SIZEWE: return Handle(Cursor::Standard(S::ResizeLeftRight));
    case IDC_SIZENS: return Handle(Cursor::Standard(S::ResizeUpDown));
    case IDC_HAND: return Handle(Cursor::Standard(S::OpenHand));
    default: return BuiltIn(id);
  }
}

// --- images from cursor names ----------------------------------------------------------------

bool EndsWithCur(const char* s)
{
  const size_t n = strlen(s);
  // The length test comes first so that s + n - 4 cannot point before the start of a short name.
  return n >= 4 && strcasecmp(s + n - 4, ".cur") == 0;
}

// The name is made once, on first use, and every conversion in this process reuses it. Conversions
// must therefore not overlap.
const std::string& TempIconName()
{
  static const std::string name = [] {
    char dir[1024];
    GetTempPath(sizeof dir, dir);
    char fn[64];
    snprintf(fn, sizeof fn, "sashcur%x%x.ico", (unsigned)GetTickCount(), (unsigned)getpid());
    return std::string(dir) + fn;
  }();
  return name;
}

uint16_t Le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// A one-image .cur file rewritten as an icon (the entry's hot-spot field becomes planes 1
// and bit count 0) and loaded; the hot spot from the entry. Null when it is no such file.
platform::Ref<platform::Image> ImageFromCur(FILE* in, POINT* hot)
{
  // 22 bytes are the 6-byte file header plus one 16-byte directory entry. The icon header written
  // later has the same size, so the image offset stored in the entry stays valid.
  unsigned char head[22];
  if (fread(head, 1, sizeof head, in) != sizeof head) return nullptr;
  if (Le16(head) != 0 || Le16(head + 2) != 2 || Le16(head + 4) != 1 || head[6 + 3] != 0) return nullptr;
  // Must be read before the memcpy below overwrites these same four bytes.
  const POINT entryHot = {Le16(head + 6 + 4), Le16(head + 6 + 6)};
  const std::string& tmp = TempIconName();
  FILE* out = fopen(tmp.c_str(), "wb");
  if (!out) return nullptr;
  head[2] = 1;  // type: icon
  const unsigned char planes[4] = {1, 0, 0, 0};
  memcpy(head + 6 + 4, planes, 4);
  bool ok = fwrite(head, 1, sizeof head, out) == sizeof head;
  char buf[4096];
  for (size_t n; ok && (n = fread(buf, 1, sizeof buf, in)) > 0;) ok = fwrite(buf, 1, n, out) == n;
  // fclose stands on the left of && so that the file is closed even after a failed write, and a
  // failure while flushing also counts.
  ok = fclose(out) == 0 && ok;
  platform::Ref<platform::Image> img = ok ? platform::Image::Load(tmp) : nullptr;
  unlink(tmp.c_str());
  if (img && hot) *hot = entryHot;
  return img;
}

// A .cur file that ImageFromCur turns down, such as one with several images, still gets a try with
// the platform's loader. In that case *hot keeps the caller's value.
platform::Ref<platform::Image> ImageFromPath(const char* path, POINT* hot)
{
  if (EndsWithCur(path))
    if (FILE* f = fopen(path, "rb"))
    {
      platform::Ref<platform::Image> img = ImageFromCur(f, hot);
      fclose(f);
      if (img) return img;
    }
  return platform::Image::Load(path);
}

// A name with a slash is taken as a path. A plain name such as "grab" is tried as grab.cur in the
// resource folder, then as a named image.
platform::Ref<platform::Image> sash_imageFromCursorString(const char* name, POINT* hot)
{
  if (strchr(name, '/') || strlen(name) >= 1024) return ImageFromPath(name, hot);
  const std::string file = platform::ResourceFolder() + "/" + name + ".cur";
  if (FILE* f = fopen(file.c_str(), "rb"))
  {
    platform::Ref<platform::Image> img = ImageFromCur(f, hot);
    fclose(f);
    if (img) return img;
  }
  return platform::Image::LoadNamed(name);
}

HCURSOR LoadResourceCursor(const char* id)
{
  for (SASH_CursorRes* r = SASH_curmodule_cursorresource_head; r; r = r->_next)
  {
    if (r->id != id) continue;
    if (r->cachedCursor) return r->cachedCursor;
    // The registered hot spot is the default; a .cur file read by ImageFromCur replaces it with
    // its own.
    POINT hot = {r->hotspot_x, r->hotspot_y};
    platform::Ref<platform::Image> img = r->resname ? sash_imageFromCursorString(r->resname, &hot) : nullptr;
    // A failed load is not cached, so the next request tries again. Older records with the same id
    // are not tried.
    if (!img) return nullptr;
    platform::Ref<Cursor> c = Cursor::FromImage(img.get(), {(double)hot.x, (double)hot.y});
    c->Retain();  // kept in the record for the process
    r->cachedCursor = Handle(c.get());
    return r->cachedCursor;
  }
  return nullptr;
}

POINT RoundedLocation()
{
  const platform::Point p = platform::pointer::Location();
  return {SASH_Round(p.x), SASH_Round(p.y)};
}

}  // namespace

HCURSOR SASH_LoadCursor(const char* id)
{
  const intptr_t n = (intptr_t)id;
  // The comparison rejects a pointer whose low 32 bits merely happen to equal a stock id; such an
  // id goes on to the registered resources.
  if (HCURSOR c = Stock((int)n); c && n == (int)n) return c;
  return LoadResourceCursor(id);
}

HCURSOR SASH_LoadCursorFromFile(const char* path)
{
  if (!path) return nullptr;
  POINT hot = {0, 0};
  platform::Ref<platform::Image> img = ImageFromPath(path, &hot);
  if (!img) return nullptr;
  platform::Ref<Cursor> c = Cursor::FromImage(img.get(), {(double)hot.x, (double)hot.y});
  c->Retain();  // the caller's
  return Handle(c.get());
}

// Only records the names; the image is loaded when the cursor is first requested. New records go
// to the front, so the latest registration of an id wins.
SASH_CursorRes* SASH_Register_Cursor_Resource(const char* id, const char* name, int hotspot_x, int hotspot_y)
{
  auto* r = new SASH_CursorRes{id, name, hotspot_x, hotspot_y, nullptr, SASH_curmodule_cursorresource_head};
  SASH_curmodule_cursorresource_head = r;
  return r;
}

void SASH_SetCursor(HCURSOR cursor)
{
  if (Cursor* c = CursorOf(cursor))
  {
    c->Set();
    m_last_setcursor = cursor;
    return;
  }
  Cursor::Standard(Cursor::Shape::Arrow)->Set();
  m_last_setcursor = nullptr;
}

// Asks the platform, so the answer can differ from SASH_GetLastSetCursor, for instance after the
// fallback to the arrow.
HCURSOR SASH_GetCursor() { return Handle(Cursor::Current()); }

HCURSOR SASH_GetLastSetCursor() { return m_last_setcursor; }

// ---------------------------------------------------------------------------------------
// The mouse position and hiding

void GetCursorPos(POINT* pt)
{
  if (!pt) return;
  *pt = g_sash_mouse_relmode ? g_sash_mouse_relmode_curpos : RoundedLocation();
}

DWORD GetMessagePos()
{
  POINT p;
  GetCursorPos(&p);
  // y fills the high 16 bits and x the low 16. The mask stops a negative x from borrowing from y:
  // x = -5, y = 10 gives 655360 + 65531, which still has 10 in its high half.
  return (DWORD)(p.y * 65536 + (p.x & 0xFFFF));
}

int SASH_SetCursorPos(int x, int y)
{
  if (g_sash_mouse_relmode)
  {
    // Only the virtual position moves here; the real pointer is warped to it when the cursor is
    // shown again.
    g_sash_mouse_relmode_curpos = {x, y};
    return 1;
  }
  return platform::pointer::Warp({(double)x, (double)y}) ? 1 : 0;
}

int SASH_ShowCursor(bool show)
{
  m_curvis_cnt += show ? 1 : -1;
  if (!show && m_curvis_cnt == -1)
  {
    if (!g_sash_mouse_relmode) g_sash_mouse_relmode_curpos = RoundedLocation();
    Cursor::SetHidden(true);
    platform::pointer::SetRelativeMode(true);
    g_sash_mouse_relmode = true;
  }
  else if (show && m_curvis_cnt == 0)
  {
    Cursor::SetHidden(false);
    platform::pointer::SetRelativeMode(false);
    g_sash_mouse_relmode = false;
    // Relative mode is ended first, then the real pointer is put where the virtual one finished,
    // so the position does not jump back to where hiding began.
    platform::pointer::Warp({(double)g_sash_mouse_relmode_curpos.x, (double)g_sash_mouse_relmode_curpos.y});
  }
  return m_curvis_cnt;
}

bool SASH_IsCursorVisible() { return m_curvis_cnt >= 0; }

// Gives the event's position in the view's coordinates. While the mouse is in relative mode it
// also advances the virtual position, so it must run just once for each move event.
void sashProcessMouseEvent(UINT msg, platform::View* view, const platform::Event& event, double* x, double* y)
{
  if (g_sash_mouse_relmode)
  {
    if (msg == WM_MOUSEMOVE)
    {
      g_sash_mouse_relmode_curpos.x += (int)event.deltaX;
      // The deltas count downward while screen y runs upward, hence the minus: from (100, 200), a
      // delta of (3, 5) leads to (103, 195).
      g_sash_mouse_relmode_curpos.y += (int)-event.deltaY;
    }
    // A copy, because ScreenToClient converts in place and the stored position must stay in screen
    // coordinates.
    POINT p = g_sash_mouse_relmode_curpos;
    ScreenToClient(SASH_HandleOf(view), &p);
    *x = p.x;
    *y = p.y;
    return;
  }
  const platform::Point p = view->ConvertPointFromView(event.location, nullptr);
  *x = p.x;
  *y = p.y;
}
