// Small utilities: rectangles, MulDiv, movable memory, string copies, the temporary
// folder, file times, GUIDs and the optional globals.
#include "KIT/sash/sash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks helpers that need no window: rectangle arithmetic, scaling, movable memory, string
// copies, the temporary folder, file times, random identifiers and the optional globals. Tests
// either walk a table of cases or call the function directly, and they cover odd input such as
// null, zero, negative and oversized values. TMPDIR and the optional globals belong to the whole
// process, so the tests that change them also put them back or clear them. The comparison here
// takes each edge exactly, so two empty rectangles at different places count as different.
bool Same(const RECT& a, const RECT& b)
{
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Only a lower bound is checked, because the scheduler may stretch a sleep by any amount and an
// upper bound would fail at random.
TEST(SashUtil, SleepZeroStillSleeps)
{
  const auto t0 = std::chrono::steady_clock::now();
  Sleep(0);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::microseconds(100));
}

TEST(SashUtil, MulDivTruncatesTowardZero)
{
  struct Case
  {
    int a, b, c, want;
  };
  // 7 * 3 / 2 is 10.5 and gives 10, while -10.5 gives -10 and not -11. A zero divisor answers 0
  // instead of trapping. The last row needs a product wider than int, although its result fits.
  const Case cases[] = {
    {7, 3, 2, 10},
    {-7, 3, 2, -10},
    {7, -3, 2, -10},
    {5, 5, 0, 0},
    {1, 1, 3, 0},
    {INT_MAX, 2, 1, INT_MAX},  // saturates instead of overflowing
    {INT_MIN, 2, 1, INT_MIN},
    {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(SashUtil, PointInRect)
{
  const RECT r = {10, 20, 30, 40};
  const RECT upside = {10, 40, 30, 20};  // top below bottom
  struct Case
  {
    POINT p;
    BOOL want;
  };
  // The left and top edges belong to the rectangle, the right and bottom ones do not: x = 29 is
  // inside and x = 30 is outside.
  const Case cases[] = {
    {{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 25}, FALSE}, {{15, 40}, FALSE}, {{9, 25}, FALSE}, {{15, 19}, FALSE},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(SASH_PtInRect(&r, c.p), c.want) << c.p.x << "," << c.p.y;
    // The same answers are expected with top and bottom swapped, so y = 20 stays inside and y = 40
    // outside whichever field holds them.
    EXPECT_EQ(SASH_PtInRect(&upside, c.p), c.want) << "upside " << c.p.x << "," << c.p.y;
  }
  EXPECT_FALSE(SASH_PtInRect(nullptr, POINT{0, 0}));
}

TEST(SashUtil, IntersectRect)
{
  struct Case
  {
    RECT a, b, want;
    bool overlap;
  };
  const Case cases[] = {
    {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
    {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, false},  // touching
    {{0, 0, 10, 10}, {50, 50, 60, 60}, {0, 0, 0, 0}, false},  // apart
    {{0, 0, 0, 10}, {0, 0, 10, 10}, {0, 0, 0, 0}, false},  // a empty
    {{0, 0, 10, 10}, {2, 2, 3, 3}, {2, 2, 3, 3}, true},
  };
  for (const Case& c : cases)
  {
    // Starts with non-zero edges, so the all-zero result of a miss must have been written by the
    // call.
    RECT out = {1, 2, 3, 4};
    EXPECT_EQ(WinIntersectRect(&out, &c.a, &c.b) != 0, c.overlap);
    EXPECT_TRUE(Same(out, c.want)) << out.left << " " << out.top << " " << out.right << " " << out.bottom;
  }
  RECT out;
  EXPECT_EQ(WinIntersectRect(&out, nullptr, &cases[0].a), 0);
  EXPECT_EQ(WinIntersectRect(nullptr, &cases[0].a, &cases[0].b), 0);
}

TEST(SashUtil, UnionRect)
{
  // A rectangle with all edges equal adds nothing to a union. Plain minimum and maximum would give
  // {5, -5, 30, 5} with b instead of b itself.
  const RECT point = {5, 5, 5, 5};
  const RECT a = {0, 0, 10, 10};
  const RECT b = {20, -5, 30, 5};
  const RECT flat = {40, 40, 40, 50};  // zero width but not a point: not empty here
  RECT out;
  WinUnionRect(&out, &point, &b);
  EXPECT_TRUE(Same(out, b));
  WinUnionRect(&out, &a, &point);
  EXPECT_TRUE(Same(out, a));
  WinUnionRect(&out, &a, &b);
  EXPECT_TRUE(Same(out, RECT{0, -5, 30, 10}));
  WinUnionRect(&out, &a, &flat);
  EXPECT_TRUE(Same(out, RECT{0, 0, 40, 50}));
}

TEST(SashUtil, SetAndOffsetRect)
{
  RECT r;
  EXPECT_EQ(WinSetRect(&r, 1, 2, 3, 4), 1);
  EXPECT_EQ(WinOffsetRect(&r, 10, -20), 1);
  EXPECT_TRUE(Same(r, RECT{11, -18, 13, -16}));
  EXPECT_EQ(WinSetRect(nullptr, 1, 2, 3, 4), 0);
  EXPECT_EQ(WinOffsetRect(nullptr, 1, 1), 0);
}

TEST(SashUtil, MovableMemory)
{
  // A negative size acts as zero, yet yields a real handle that still has to be freed.
  void* h = GlobalAlloc(0, -5);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  GlobalFree(h);

  h = GlobalAlloc(0, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  // The lock returns the handle itself, which is why the block can be filled through h below.
  EXPECT_EQ(GlobalLock(h), h);
  memset(h, 0x5A, 100);  // the whole block is usable
  GlobalUnlock(h);
  GlobalFree(h);

  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  GlobalUnlock(nullptr);
  GlobalFree(nullptr);
}

TEST(SashUtil, Lstrcpyn)
{
  struct Case
  {
    int n;
    const char* want;
  };
  // The size counts the terminator: 4 leaves room for three letters and 7 just fits all six. Zero
  // or less writes nothing, not even a terminator.
  const Case cases[] = {{4, "abc"}, {1, ""}, {7, "abcdef"}, {100, "abcdef"}, {0, "untouched"}, {-3, "untouched"}};
  for (const Case& c : cases)
  {
    char buf[16] = "untouched";
    EXPECT_EQ(lstrcpyn(buf, "abcdef", c.n), buf);
    EXPECT_STREQ(buf, c.want) << "n = " << c.n;
  }
  char buf[4] = "xyz";
  // A null source still ends the buffer, leaving an empty string in place of the old text.
  lstrcpyn(buf, nullptr, 4);
  EXPECT_STREQ(buf, "");
}

class TempPathTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* t = getenv("TMPDIR");
    mHad = t != nullptr;
    if (t) mOld = t;
  }
  void TearDown() override
  {
    if (mHad)
      setenv("TMPDIR", mOld.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Tells an unset TMPDIR from an empty one, which mOld alone could not, so TearDown restores the
  // right one of the two.
  bool mHad = false;
  std::string mOld;
};

TEST_F(TempPathTest, TmpdirGetsATrailingSlash)
{
  struct Case
  {
    const char* tmpdir;  // nullptr: unset
    int size;
    const char* want;
  };
  // The size includes the terminator, so "/var/tmp/" needs 10 bytes and 9 loses the slash. An
  // empty variable falls back to /tmp/ like an unset one.
  const Case cases[] = {
    {"/var/tmp", 64, "/var/tmp/"}, {"/var/tmp/", 64, "/var/tmp/"},
    {nullptr, 64, "/tmp/"},        {"", 64, "/tmp/"},
    {"/var/tmp", 9, "/var/tmp"},  // no room for the '/'
    {"/var/tmp", 5, "/var"},       {"/var/tmp", 1, ""},
  };
  for (const Case& c : cases)
  {
    if (c.tmpdir)
      setenv("TMPDIR", c.tmpdir, 1);
    else
      unsetenv("TMPDIR");
    char buf[64];
    // Leaves no stray zero in the buffer, so the terminator has to come from the call.
    memset(buf, 'x', sizeof buf);
    GetTempPath(c.size, buf);
    EXPECT_STREQ(buf, c.want) << (c.tmpdir ? c.tmpdir : "(unset)") << " size " << c.size;
  }
  char untouched[4] = "abc";
  GetTempPath(0, untouched);
  EXPECT_STREQ(untouched, "abc");
}

TEST(SashUtil, FileTimesOfADescriptor)
{
  char path[] = "/tmp/sash_filetime_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The two times differ, so swapped outputs would be noticed.
  const timespec times[2] = {{1000000000, 0}, {1500000000, 0}};  // access, modification
  ASSERT_EQ(futimens(fd, times), 0);
  FILETIME access, write;
  EXPECT_TRUE(GetFileTime(fd, nullptr, &access, &write));
  const auto asU64 = [](const FILETIME& f) { return ((uint64_t)f.dwHighDateTime << 32) | f.dwLowDateTime; };
  // FILETIME counts 100-nanosecond ticks from 1601: Unix seconds are scaled by ten million, then
  // shifted by the ticks between 1601 and 1970.
  EXPECT_EQ(asU64(access), 1000000000ull * 10000000ull + 116444736000000000ull);
  EXPECT_EQ(asU64(write), 1500000000ull * 10000000ull + 116444736000000000ull);
  close(fd);
  unlink(path);
  EXPECT_FALSE(GetFileTime(-1, nullptr, &access, &write));
  EXPECT_FALSE(GetFileTime(fd, nullptr, &access, &write));  // closed now
}

TEST(SashUtil, GuidsAreNewRandomIdentifiers)
{
  unsigned char a[16], b[16];
  ASSERT_TRUE(SASH_GenerateGUID(a));
  ASSERT_TRUE(SASH_GenerateGUID(b));
  EXPECT_NE(memcmp(a, b, 16), 0);
  EXPECT_EQ(a[6] >> 4, 4);  // version 4
  EXPECT_EQ(a[8] & 0xC0, 0x80);  // RFC 4122 variant
  // A null buffer also reports success, so the result alone does not prove that an identifier was
  // written.
  EXPECT_TRUE(SASH_GenerateGUID(nullptr));
}

void HookLeave() {}

TEST(SashUtil, ExtendedApiSetsTheOptionalGlobals)
{
  // The global keeps this very pointer, so the string must outlive the call.
  static const char appname[] = "Quavermill";
  EXPECT_EQ(SASH_ExtendedAPI("APPNAME", (void*)appname), nullptr);
  EXPECT_EQ(g_sash_appname, appname);  // the pointer itself

  char ini[] = "/tmp/some.ini";
  EXPECT_EQ(SASH_ExtendedAPI("INIFILE", ini), nullptr);
  ASSERT_NE(g_sash_defini, nullptr);
  EXPECT_NE(g_sash_defini, ini);  // a copy
  EXPECT_STREQ(g_sash_defini, "/tmp/some.ini");
  EXPECT_EQ(SASH_ExtendedAPI("INIFILE", nullptr), nullptr);
  EXPECT_EQ(g_sash_defini, nullptr);

  void* hook = reinterpret_cast<void*>(&HookLeave);
  // This key answers with the hook now set, whereas APPNAME and INIFILE answer null even when they
  // succeed. A null result is therefore no sign of an unknown key.
  EXPECT_EQ(SASH_ExtendedAPI("SASH_DDrop_onDragLeave", hook), hook);
  EXPECT_EQ(reinterpret_cast<void*>(SASH_DDrop_onDragLeave), hook);
  EXPECT_EQ(SASH_ExtendedAPI("SASH_DDrop_onDragLeave", nullptr), nullptr);
  EXPECT_EQ(SASH_DDrop_onDragLeave, nullptr);

  EXPECT_EQ(SASH_ExtendedAPI("appname", (void*)"x"), nullptr);  // keys are exact
  EXPECT_EQ(g_sash_appname, appname);
  EXPECT_EQ(SASH_ExtendedAPI(nullptr, nullptr), nullptr);
  // Drops the name so that later tests in the process do not inherit it.
  SASH_ExtendedAPI("APPNAME", nullptr);
}

}  // namespace
