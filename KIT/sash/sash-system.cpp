// System queries of the window layer: the version code, string conversion, right-click
// emulation, the quit request, keeping the system awake, and the monitors. Called by the
// host and the toolkit; the tests give it a screen source of their own.
#include "KIT/sash/sash-misc.h"

#include "KIT/KIT_Utf8.h"
#include "KIT/sash/sash.h"
#include "platform/RunLoop.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------------------
// System queries

bool g_sash_terminating = false;

namespace {

bool s_rightclickemulate = true;
void (*s_terminateHandler)(void*) = nullptr;
int s_appNapCount = 0;
bool s_appNapHeld = false;
SASH_ScreenListProc s_screenSource = nullptr;

constexpr int kMaxScreens = 32;

int ListScreens(SASH_ScreenDesc* out)
{
  if (!s_screenSource) return 0;
  int n = s_screenSource(out, kMaxScreens);
  if (n < 0) n = 0;
  return n > kMaxScreens ? kMaxScreens : n;
}

int RoundCoord(double v) { return (int)floor(v + 0.5); }

RECT ScreenRect(double x, double y, double w, double h)
{
  RECT r;
  r.left = RoundCoord(x);
  r.top = RoundCoord(y);
  r.right = RoundCoord(x + w);
  r.bottom = RoundCoord(y + h);
  return r;
}

}  // namespace

unsigned int SASH_GetOSXVersion()
{
  // There is no framework version to map on this system; the newest code is reported so
  // that every current code path is taken.
  static const unsigned int code = 0x1400;
  return code;
}

void SASH_CFStringToCString(const void* string, char* buffer, int size)
{
  if (!buffer || size < 1) return;
  buffer[0] = 0;
  if (size < 2 || !string) return;
  const char* s = static_cast<const char*>(string);
  size_t n = strlen(s);
  if (n > (size_t)size - 1)
  {
    n = (size_t)size - 1;
    // Never split a character: back up to the start of the one that does not fit.
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) --n;
  }
  memcpy(buffer, s, n);
  buffer[n] = 0;
}

char* SASH_CStringToCFString(const char* text)
{
  std::string scratch;
  return strdup(KIT_Utf8Shown(text, scratch));
}

bool IsRightClickEmulateEnabled() { return s_rightclickemulate; }

void SASH_EnableRightClickEmulate(bool on) { s_rightclickemulate = on; }

void SASH_Internal_SetTerminateHandler(void (*handler)(void* sender)) { s_terminateHandler = handler; }

void SASH_PostQuitMessage(void* sender)
{
  g_sash_terminating = true;
  if (s_terminateHandler)
  {
    s_terminateHandler(sender);
    return;
  }
  // The main loop ends once the loops above it have returned; when it does not run yet,
  // it ends as soon as it starts.
  if (platform::RunLoop::IsRunning())
    platform::RunLoop::Quit();
  else
    platform::RunLoop::Post([] { platform::RunLoop::Quit(); });
}

void SASH_DisableAppNap(int delta)
{
  if (g_sash_terminating) return;
  s_appNapCount += delta;
  // No throttling to switch off on this system; the activity is only accounted for.
  if (s_appNapCount <= 0)
    s_appNapHeld = false;
  else if (!s_appNapHeld)
    s_appNapHeld = true;
}

bool SASH_Internal_AppNapActivityHeld() { return s_appNapHeld; }

void SASH_Internal_SetScreenSource(SASH_ScreenListProc source) { s_screenSource = source; }

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC callback, LPARAM data)
{
  SASH_ScreenDesc screens[kMaxScreens];
  const int n = ListScreens(screens);
  for (int i = 0; i < n && callback; ++i)
  {
    RECT r = ScreenRect(screens[i].x, screens[i].y, screens[i].w, screens[i].h);
    if (clip)
    {
      RECT cut;
      if (!WinIntersectRect(&cut, &r, clip)) continue;
      r = cut;
    }
    if (!callback((HMONITOR)(intptr_t)(i + 1), dc, &r, data)) break;
  }
  return TRUE;
}

BOOL GetMonitorInfo(HMONITOR monitor, void* info)
{
  if (!monitor || !info) return FALSE;
  DWORD cbSize;
  memcpy(&cbSize, info, sizeof cbSize);
  if (cbSize < sizeof(MONITORINFO)) return FALSE;
  SASH_ScreenDesc screens[kMaxScreens];
  const int n = ListScreens(screens);
  const intptr_t idx = (intptr_t)monitor - 1;
  if (idx < 0 || idx >= n) return FALSE;
  const SASH_ScreenDesc& s = screens[idx];

  MONITORINFO mi;
  mi.cbSize = cbSize;
  mi.rcMonitor = ScreenRect(s.x, s.y, s.w, s.h);
  mi.rcWork = ScreenRect(s.vx, s.vy, s.vw, s.vh);
  mi.dwFlags = 0;
  memcpy(info, &mi, sizeof mi);
  if (cbSize == sizeof(MONITORINFO)) return TRUE;

  char* name = static_cast<char*>(info) + sizeof(MONITORINFO);
  const int nameSize = (int)(cbSize - sizeof(MONITORINFO));
  snprintf(name, (size_t)nameSize, "DisplayID %d", s.displayId);
  char product[sizeof s.productName];
  memcpy(product, s.productName, sizeof product);
  product[sizeof product - 1] = 0;
  if (product[0]) SASH_CFStringToCString(product, name, nameSize);
  return TRUE;
}
