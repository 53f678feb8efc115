// System queries: string conversion, switches, the quit request, monitors and the table
// of exported functions.
#include "KIT/sash/sash-clip.h"
#include "KIT/sash/sash-ctrl.h"
#include "KIT/sash/sash-dlg.h"
#include "KIT/sash/sash-gdi.h"
#include "KIT/sash/sash-ini.h"
#include "KIT/sash/sash-input.h"
#include "KIT/sash/sash-misc.h"
#include "KIT/sash/sash-shell.h"
#include "KIT/sash/sash.h"
#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using platform::RunLoop;

namespace {

TEST(SashStrings, PlatformStringToBuffer)
{
  struct Case
  {
    const char* text;
    int size;
    const char* want;
  };
  const Case cases[] = {
    {"hello", 64, "hello"},
    {"hello", 6, "hello"},
    {"hello", 5, "hell"},
    {"hello", 1, ""},  // only the terminator
    {"h\xc3\xa9llo", 3, "h"},  // never half a character
    {"h\xc3\xa9llo", 4, "h\xc3\xa9"},
    {"\xe2\x82\xac\xe2\x82\xac", 6, "\xe2\x82\xac"},
    {nullptr, 16, ""},
  };
  for (const Case& c : cases)
  {
    char buf[64];
    memset(buf, 'x', sizeof buf);
    SASH_CFStringToCString(c.text, buf, c.size);
    EXPECT_STREQ(buf, c.want) << (c.text ? c.text : "(null)") << " size " << c.size;
  }
  char untouched[4] = "abc";
  SASH_CFStringToCString("zz", untouched, 0);
  EXPECT_STREQ(untouched, "abc");
}

TEST(SashStrings, TextToPlatformString)
{
  struct Case
  {
    const char* text;
    const char* want;
  };
  // Text that is not UTF-8 is read as the rest of the system shows it: each bad byte as its
  // Latin-1 character.
  const Case cases[] = {
    {"plain", "plain"},
    {"caf\xc3\xa9", "caf\xc3\xa9"},
    {nullptr, ""},
    {"caf\xe9", "caf\xc3\xa9"},
    {"\xc0\xaf", "\xc3\x80\xc2\xaf"},  // overlong form
    {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate
    {"ok\xe2\x82", "ok\xc3\xa2\xc2\x82"},  // cut short
  };
  for (const Case& c : cases)
  {
    char* s = SASH_CStringToCFString(c.text);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, c.want);
    free(s);
  }
}

TEST(SashSwitches, RightClickEmulationStartsOn)
{
  EXPECT_TRUE(IsRightClickEmulateEnabled());
  SASH_EnableRightClickEmulate(false);
  EXPECT_FALSE(IsRightClickEmulateEnabled());
  SASH_EnableRightClickEmulate(true);
  EXPECT_TRUE(IsRightClickEmulateEnabled());
}

// The terminating flag is process-wide; tests that depend on it set and restore it.
class SashQuit : public ::testing::Test
{
protected:
  void SetUp() override { mWas = g_sash_terminating; }
  void TearDown() override
  {
    g_sash_terminating = mWas;
    SASH_Internal_SetTerminateHandler(nullptr);
  }
  bool mWas = false;
};

TEST_F(SashQuit, AppNapActivityIsHeldWhileRequested)
{
  g_sash_terminating = false;
  SASH_DisableAppNap(1);
  SASH_DisableAppNap(1);
  SASH_DisableAppNap(-1);
  EXPECT_TRUE(SASH_Internal_AppNapActivityHeld());
  SASH_DisableAppNap(-1);
  EXPECT_FALSE(SASH_Internal_AppNapActivityHeld());
  // Left alone once the application is ending.
  g_sash_terminating = true;
  SASH_DisableAppNap(1);
  EXPECT_FALSE(SASH_Internal_AppNapActivityHeld());
}

void* g_quitSender = nullptr;
int g_quitCalls = 0;

TEST_F(SashQuit, QuitGoesToTheApplicationsHandler)
{
  g_sash_terminating = false;
  g_quitCalls = 0;
  SASH_Internal_SetTerminateHandler([](void* sender) {
    g_quitSender = sender;
    g_quitCalls++;
  });
  int sender;
  SASH_PostQuitMessage(&sender);
  EXPECT_TRUE(g_sash_terminating);
  EXPECT_EQ(g_quitCalls, 1);
  EXPECT_EQ(g_quitSender, &sender);
}

TEST_F(SashQuit, WithoutAHandlerTheMainLoopEnds)
{
  bool guardFired = false;
  RunLoop::TimerId guard = RunLoop::AddTimer(10000, [&] {
    guardFired = true;
    while (RunLoop::StopNested())
    {}
    RunLoop::Quit();
  });
  // Asked before the loop runs: it ends as soon as it starts.
  SASH_PostQuitMessage(nullptr);
  RunLoop::Run();
  // Asked from inside the loop, here from a nested loop above it.
  RunLoop::Post([] {
    RunLoop::Post([] {
      SASH_PostQuitMessage(nullptr);
      RunLoop::StopNested();
    });
    RunLoop::RunNested();
  });
  RunLoop::Run();
  EXPECT_FALSE(RunLoop::IsRunning());
  RunLoop::RemoveTimer(guard);
  EXPECT_FALSE(guardFired);
}

// Two screens side by side; the second one has a product name.
int TwoScreens(SASH_ScreenDesc* out, int max)
{
  const SASH_ScreenDesc screens[2] = {
    {0, 0, 1920.4, 1080.5, 0, 0, 1920, 1050, 1, ""},
    {1920.5, 0, 1280, 1024, 1920.5, 24, 1280, 1000, 3, "Wide Panel 27"},
  };
  for (int i = 0; i < 2 && i < max; ++i) out[i] = screens[i];
  return 2;
}

struct SeenRects
{
  std::vector<RECT> rects;
  std::vector<HMONITOR> monitors;
  int stopAfter = 100;
};

BOOL CollectMonitor(HMONITOR m, HDC, RECT* r, LPARAM data)
{
  SeenRects* s = reinterpret_cast<SeenRects*>(data);
  s->rects.push_back(*r);
  s->monitors.push_back(m);
  return (int)s->rects.size() < s->stopAfter;
}

class SashMonitors : public ::testing::Test
{
protected:
  void SetUp() override { SASH_Internal_SetScreenSource(TwoScreens); }
  void TearDown() override { SASH_Internal_SetScreenSource(nullptr); }
};

TEST_F(SashMonitors, EnumeratesScreensWithRoundedRectangles)
{
  SeenRects s;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, (LPARAM)&s));
  ASSERT_EQ(s.rects.size(), 2u);
  EXPECT_EQ(s.rects[0].right, 1920);
  EXPECT_EQ(s.rects[0].bottom, 1081);  // 1080.5 rounds up
  EXPECT_EQ(s.rects[1].left, 1921);
  EXPECT_EQ(s.rects[1].right, 3201);

  SeenRects first;
  first.stopAfter = 1;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, (LPARAM)&first));
  EXPECT_EQ(first.rects.size(), 1u);
}

TEST_F(SashMonitors, ClipRectangleCutsAndSkips)
{
  const RECT onSecond = {2000, 100, 5000, 200};
  SeenRects s;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, &onSecond, CollectMonitor, (LPARAM)&s));
  ASSERT_EQ(s.rects.size(), 1u);
  EXPECT_EQ(s.rects[0].left, 2000);
  EXPECT_EQ(s.rects[0].right, 3201);
  EXPECT_EQ(s.rects[0].top, 100);
  EXPECT_EQ(s.rects[0].bottom, 200);

  const RECT nowhere = {-500, -500, -100, -100};
  SeenRects none;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, &nowhere, CollectMonitor, (LPARAM)&none));
  EXPECT_TRUE(none.rects.empty());
}

TEST_F(SashMonitors, MonitorInfoWithAndWithoutDeviceName)
{
  SeenRects s;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, (LPARAM)&s);
  ASSERT_EQ(s.monitors.size(), 2u);

  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfo(s.monitors[0], &mi));
  EXPECT_EQ(mi.rcMonitor.right, 1920);
  EXPECT_EQ(mi.rcWork.bottom, 1050);
  EXPECT_EQ(mi.dwFlags, 0u);

  MONITORINFOEX mx;
  mx.cbSize = sizeof mx;
  ASSERT_TRUE(GetMonitorInfo(s.monitors[0], &mx));
  EXPECT_STREQ(mx.szDevice, "DisplayID 1");
  ASSERT_TRUE(GetMonitorInfo(s.monitors[1], &mx));
  EXPECT_STREQ(mx.szDevice, "Wide Panel 27");
  EXPECT_EQ(mx.rcWork.top, 24);

  // A short name buffer: cut to fit.
  struct
  {
    MONITORINFO mi;
    char name[6];
  } shortName;
  shortName.mi.cbSize = sizeof(MONITORINFO) + 6;
  ASSERT_TRUE(GetMonitorInfo(s.monitors[1], &shortName));
  EXPECT_STREQ(shortName.name, "Wide ");
}

TEST_F(SashMonitors, BadRequestsWriteNothing)
{
  unsigned char buf[sizeof(MONITORINFO)];
  memset(buf, 0xAB, sizeof buf);
  DWORD small = 39;
  memcpy(buf, &small, sizeof small);
  EXPECT_FALSE(GetMonitorInfo((HMONITOR)1, buf));
  for (size_t i = sizeof small; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xAB);
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  EXPECT_FALSE(GetMonitorInfo(nullptr, &mi));
  EXPECT_FALSE(GetMonitorInfo((HMONITOR)7, &mi));  // no such screen
}

TEST(SashMonitorsHeadless, NoScreensNoCalls)
{
  SeenRects s;
  EXPECT_TRUE(EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, (LPARAM)&s));
  EXPECT_TRUE(s.rects.empty());
}

TEST(SashApiTable, LooksUpFunctionsByExactName)
{
  EXPECT_EQ(SASHAPI_GetFunc(nullptr), (void*)256);
  EXPECT_EQ(SASHAPI_GetFunc("SetTimer"), reinterpret_cast<void*>(&SetTimer));
  EXPECT_EQ(SASHAPI_GetFunc("WaitForSingleObject"), reinterpret_cast<void*>(&WaitForSingleObject));
  EXPECT_EQ(SASHAPI_GetFunc("lstrcpyn"), reinterpret_cast<void*>(&lstrcpyn));  // sorts after the capitals
  EXPECT_EQ(SASHAPI_GetFunc("_controlfp"), reinterpret_cast<void*>(&_controlfp));
  EXPECT_EQ(SASHAPI_GetFunc("GetPrivateProfileString"), reinterpret_cast<void*>(&GetPrivateProfileString));
  EXPECT_EQ(SASHAPI_GetFunc("settimer"), nullptr);
  EXPECT_EQ(SASHAPI_GetFunc("SetTimerX"), nullptr);
  EXPECT_EQ(SASHAPI_GetFunc(""), nullptr);
  EXPECT_EQ(SASHAPI_GetFunc("SASHAPI_GetFunc"), nullptr);  // not in the table itself
}

// The table's names are what modules may look up: tests/sash/api_names.txt lists them, one a
// line in name order. Every entry is found by its name and leads to a function; the two names
// that differ from their function's name lead to the layer's own drawing calls.
TEST(SashApiTable, TheNamesAreTheExportedSetAndEachIsFoundByItsName)
{
  std::ifstream file(std::string(QM_SOURCE_DIR) + "/tests/sash/api_names.txt");
  std::vector<std::string> want;
  for (std::string line; std::getline(file, line);) want.push_back(line);
  std::vector<std::string> names;
  for (const SASH_ApiEntry& e : SASH_ApiTable())
  {
    names.push_back(e.name);
    EXPECT_NE(e.func, nullptr) << e.name;
    EXPECT_EQ(SASHAPI_GetFunc(e.name), e.func) << e.name;
  }
  EXPECT_EQ(names, want);
  EXPECT_EQ(SASHAPI_GetFunc("LineTo"), reinterpret_cast<void*>(&SASH_LineTo));
  EXPECT_EQ(SASHAPI_GetFunc("SetPixel"), reinterpret_cast<void*>(&SASH_SetPixel));
}

TEST(SashApiTable, EntriesCompareByName)
{
  SASH_ApiEntry a = {"CloseHandle", nullptr}, b = {"CreateEvent", nullptr}, c = {"CloseHandle", &a};
  EXPECT_LT(compfunc(&a, &b), 0);
  EXPECT_GT(compfunc(&b, &a), 0);
  EXPECT_EQ(compfunc(&a, &c), 0);
}

}  // namespace
