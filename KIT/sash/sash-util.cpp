// Small utilities of the window layer (sleeping, tick counts, rectangles, movable memory,
// string copies, GUIDs, the temporary folder, file times) and its optional globals, set
// through SASH_ExtendedAPI. Called throughout the window layer and by its users.
//
// Sections: utilities · optional globals.
#include "KIT/sash/sash.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>

// ---------------------------------------------------------------------------------------
// Utilities

void Sleep(int ms)
{
  // A ms of zero or less still pauses briefly. Other values are split into seconds and
  // nanoseconds, so 2500 becomes 2 s and 500000000 ns; nanosleep rejects a tv_nsec of a full
  // second or more.
  timespec ts;
  if (ms <= 0)
  {
    ts.tv_sec = 0;
    ts.tv_nsec = 100000;  // 100 microseconds
  }
  else
  {
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
  }
  // nanosleep writes the time still left back into ts, so a sleep cut short by a signal goes on
  // with the remainder instead of starting over.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
  {}
}

// The milliseconds are cut to 32 bits, so the count wraps about every 49.7 days. Compare readings
// by unsigned subtraction, which holds across a wrap: 5 minus 0xFFFFFFFB is 10.
DWORD GetTickCount()
{
  timeval tv;
  gettimeofday(&tv, nullptr);
  return (DWORD)((uint64_t)tv.tv_sec * 1000u + (uint64_t)tv.tv_usec / 1000u);
}

BOOL SASH_PtInRect(const RECT* r, POINT p)
{
  if (!r) return FALSE;
  // Top and bottom may come in either order, left and right may not. With top 100 and bottom 20, y
  // from 20 to 99 is inside; the larger edge is excluded.
  const int top = r->top < r->bottom ? r->top : r->bottom;
  const int bottom = r->top < r->bottom ? r->bottom : r->top;
  return p.x >= r->left && p.x < r->right && p.y >= top && p.y < bottom;
}

int WinOffsetRect(RECT* r, int dx, int dy)
{
  if (!r) return 0;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return 1;
}

int WinSetRect(RECT* r, int left, int top, int right, int bottom)
{
  if (!r) return 0;
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
  return 1;
}

int WinIntersectRect(RECT* out, const RECT* a, const RECT* b)
{
  if (!out) return 0;
  // Cleared before a and b are read, so out must be a separate rectangle from both. Every failure
  // below leaves it all zero.
  memset(out, 0, sizeof(*out));
  if (!a || !b) return 0;
  if (a->left >= a->right || a->top >= a->bottom) return 0;
  if (b->left >= b->right || b->top >= b->bottom) return 0;
  RECT r;
  r.left = a->left > b->left ? a->left : b->left;
  r.top = a->top > b->top ? a->top : b->top;
  r.right = a->right < b->right ? a->right : b->right;
  r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
  // Rectangles that do not overlap leave out empty rather than turned inside out.
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  *out = r;
  return 1;
}

void WinUnionRect(RECT* out, const RECT* a, const RECT* b)
{
  if (!out || !a || !b) return;
  // Only a rectangle with neither width nor height is ignored; one that is 10 wide and 0 high
  // still takes part in the union.
  if (a->left == a->right && a->top == a->bottom)
  {
    *out = *b;
    return;
  }
  if (b->left == b->right && b->top == b->bottom)
  {
    *out = *a;
    return;
  }
  RECT r;
  r.left = a->left < b->left ? a->left : b->left;
  r.top = a->top < b->top ? a->top : b->top;
  r.right = a->right > b->right ? a->right : b->right;
  r.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
  *out = r;
}

int MulDiv(int a, int b, int c)
{
  if (c == 0) return 0;
  // The product is formed in double, so it cannot overflow int. The final cast drops the fraction:
  // 7 * 1 / 2 gives 3.
  const double v = (double)b * a / c;
  // Out-of-range results saturate instead of overflowing the conversion.
  if (v >= (double)INT_MAX) return INT_MAX;
  if (v <= (double)INT_MIN) return INT_MIN;
  return (int)v;
}

unsigned int _controlfp(unsigned int, unsigned int) { return 0; }

namespace {

// Stored in the 8 bytes just before the address handed out. The handle is the data pointer itself,
// and GlobalHdr steps back to reach the header and the start of the malloc block.
struct GlobalHeader
{
  uint32_t size;
  int32_t lockCount;
};
static_assert(sizeof(GlobalHeader) == 8, "movable-memory header is 8 bytes");

GlobalHeader* GlobalHdr(void* h) { return reinterpret_cast<GlobalHeader*>(static_cast<char*>(h) - 8); }

}  // namespace

void* GlobalAlloc(int, INT_PTR size)
{
  if (size < 0) size = 0;
  // Size plus header must fit in 32 bits, because the header keeps the size in a uint32_t.
  if ((uint64_t)size > (uint64_t)UINT32_MAX - 8) return nullptr;
  char* p = static_cast<char*>(malloc((size_t)size + 8));
  if (!p) return nullptr;
  GlobalHeader hdr = {(uint32_t)size, 0};
  memcpy(p, &hdr, sizeof hdr);
  return p + 8;
}

void* GlobalLock(void* h)
{
  // The block does not move, so locking only counts and returns the handle. GlobalFree releases
  // the block whatever the count is.
  if (h) GlobalHdr(h)->lockCount++;
  return h;
}

void GlobalUnlock(void* h)
{
  if (h) GlobalHdr(h)->lockCount--;
}

size_t GlobalSize(void* h) { return h ? GlobalHdr(h)->size : 0; }

void GlobalFree(void* h)
{
  if (h) free(GlobalHdr(h));
}

char* lstrcpyn(char* dst, const char* src, int n)
{
  if (!dst || n <= 0) return dst;
  int i = 0;
  if (src)
  {
    // n counts the terminator: with n = 4, "hello" is copied as "hel". A null src gives an empty
    // string.
    for (; i < n - 1 && src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
  return dst;
}

bool SASH_GenerateGUID(void* out)
{
  unsigned char b[16];
  size_t got = 0;
  while (got < sizeof b)
  {
    // getrandom may deliver fewer bytes than asked for, so the loop goes on from b + got until all
    // 16 are there.
    const ssize_t n = getrandom(b + got, sizeof b - got, 0);
    if (n < 0)
    {
      if (errno == EINTR) continue;
      return false;
    }
    got += (size_t)n;
  }
  // A random (version 4, RFC 4122 variant) identifier.
  b[6] = (unsigned char)((b[6] & 0x0F) | 0x40);
  // Keeps the low six bits and forces the top two to binary 10: 0xFF becomes 0xBF.
  b[8] = (unsigned char)((b[8] & 0x3F) | 0x80);
  if (out) memcpy(out, b, sizeof b);
  return true;
}

void GetTempPath(int size, char* buffer)
{
  if (!buffer || size < 1) return;
  buffer[0] = 0;
  if (size == 1) return;
  const char* tmp = getenv("TMPDIR");
  if (!tmp || !*tmp) tmp = "/tmp/";
  lstrcpyn(buffer, tmp, size);
  const size_t len = strlen(buffer);
  // The slash is added only if it and the terminator both fit. "/tmp" gets one with size 6, but
  // stays as it is with size 5.
  if (len > 0 && buffer[len - 1] != '/' && (int)len < size - 1)
  {
    buffer[len] = '/';
    buffer[len + 1] = 0;
  }
}

static void SetFileTime(FILETIME* ft, time_t seconds)
{
  if (!ft) return;
  // Unix seconds become 100-nanosecond units, then move from the 1970 epoch to the 1601 one;
  // second 0 gives exactly the added constant.
  const uint64_t v = (uint64_t)((int64_t)seconds * 10000000LL + 116444736000000000LL);
  ft->dwLowDateTime = (DWORD)(v & 0xFFFFFFFFu);
  ft->dwHighDateTime = (DWORD)(v >> 32);
}

BOOL GetFileTime(int fd, FILETIME* creation, FILETIME* access, FILETIME* write)
{
  if (fd < 0) return FALSE;
  struct stat st;
  if (fstat(fd, &st) != 0) return FALSE;
  SetFileTime(creation, st.st_ctime);
  SetFileTime(access, st.st_atime);
  SetFileTime(write, st.st_mtime);
  return TRUE;
}

// ---------------------------------------------------------------------------------------
// Optional globals

const char* g_sash_appname = nullptr;
char* g_sash_defini = nullptr;
const char* g_sash_fontpangram = nullptr;
SASH_DDrop_onDragEnterProc SASH_DDrop_onDragEnter = nullptr;
SASH_DDrop_onDragOverProc SASH_DDrop_onDragOver = nullptr;
SASH_DDrop_onDragLeaveProc SASH_DDrop_onDragLeave = nullptr;
SASH_DDrop_getDroppedFileTargetPathProc SASH_DDrop_getDroppedFileTargetPath = nullptr;

// APPNAME and FONTPANGRAM keep the caller's pointer, so that text must outlive its use; INIFILE is
// copied. The string keys and unknown keys return null, the drag-and-drop keys return value.
void* SASH_ExtendedAPI(const char* key, void* value)
{
  if (!key) return nullptr;
  if (!strcmp(key, "APPNAME"))
  {
    g_sash_appname = static_cast<const char*>(value);
    return nullptr;
  }
  if (!strcmp(key, "INIFILE"))
  {
    // The previous copy is freed before the new one is made, so value must not point into the
    // current g_sash_defini.
    free(g_sash_defini);
    g_sash_defini = value ? strdup(static_cast<const char*>(value)) : nullptr;
    return nullptr;
  }
  if (!strcmp(key, "FONTPANGRAM"))
  {
    g_sash_fontpangram = static_cast<const char*>(value);
    return nullptr;
  }
  if (!strcmp(key, "SASH_DDrop_onDragLeave"))
  {
    SASH_DDrop_onDragLeave = reinterpret_cast<SASH_DDrop_onDragLeaveProc>(value);
    return value;
  }
  if (!strcmp(key, "SASH_DDrop_onDragOver"))
  {
    SASH_DDrop_onDragOver = reinterpret_cast<SASH_DDrop_onDragOverProc>(value);
    return value;
  }
  if (!strcmp(key, "SASH_DDrop_onDragEnter"))
  {
    SASH_DDrop_onDragEnter = reinterpret_cast<SASH_DDrop_onDragEnterProc>(value);
    return value;
  }
  if (!strcmp(key, "SASH_DDrop_getDroppedFileTargetPath"))
  {
    SASH_DDrop_getDroppedFileTargetPath = reinterpret_cast<SASH_DDrop_getDroppedFileTargetPathProc>(value);
    return value;
  }
  return nullptr;
}
