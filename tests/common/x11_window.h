// Real windows under an X server (Xvfb in the test command): open the display or skip,
// wait for events (never a fixed sleep), send real input through XTEST with xdotool, and
// take the window as the server shows it with xwd.
#pragma once

#include "platform/Display.h"
#include "platform/Image.h"
#include "platform/Testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace qmtest {

// Skips the test when no X display can be opened. Tests need no accessibility bus (its
// D-Bus connection would live, unreleased, until exit). Tests that read the screen or send
// real input run on a display of their own when the test command gives one
// (QM_INPUT_DISPLAY): no other test's window can cover theirs or take their clicks.
#define QM_REQUIRE_DISPLAY()                                                                                           \
  do {                                                                                                                 \
    setenv("NO_AT_BRIDGE", "1", 0);                                                                                    \
    if (const char* own = getenv("QM_INPUT_DISPLAY")) setenv("DISPLAY", own, 1);                                       \
    if (!platform::OpenDisplay()) GTEST_SKIP() << "no X display (the test command runs these under Xvfb)";             \
  } while (0)

// Opens the display at screen scale 2 (GDK_SCALE=2), or skips the test when this process
// has opened it at another scale already.
#define QM_REQUIRE_SCALE_2_DISPLAY()                                                                                   \
  do {                                                                                                                 \
    if (platform::IsDisplayOpen() && !getenv("QM_SCREEN_SCALE_2"))                                                     \
      GTEST_SKIP() << "the display was opened at another scale in this process";                                       \
    setenv("GDK_SCALE", "2", 1);                                                                                       \
    setenv("QM_SCREEN_SCALE_2", "1", 1);                                                                               \
    QM_REQUIRE_DISPLAY();                                                                                              \
  } while (0)

// Runs the main loop until done() holds; false after timeoutMs (generous: CI shares its
// machine).
inline bool WaitFor(const std::function<bool()>& done, unsigned timeoutMs = 20000)
{
  return platform::RunUntil(done, timeoutMs);
}

// The desktop's double-click time made long while it lives: clicks at one point count as
// a double click however slowly the machine sends them.
struct LongDoubleClickTime
{
  int old = platform::testing::SetDoubleClickTime(60000);
  ~LongDoubleClickTime() { platform::testing::SetDoubleClickTime(old); }
  LongDoubleClickTime() = default;
  LongDoubleClickTime(const LongDoubleClickTime&) = delete;
  LongDoubleClickTime& operator=(const LongDoubleClickTime&) = delete;
};

// Runs a command line (arguments are ours, never user text) and answers its exit status.
inline int RunTool(const std::string& command)
{
  const int rc = system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Real input through XTEST, for example XTest("mousemove --sync 10 20 click 1").
inline bool XTest(const std::string& xdotoolArgs)
{
  platform::SyncDisplay();
  return RunTool("xdotool " + xdotoolArgs) == 0;
}

namespace detail {
inline uint32_t Be32(const unsigned char* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
}  // namespace detail

// The window as the X server shows it (xwd of a 24-bit TrueColor window); null when the
// window does not exist or the dump cannot be read.
inline platform::Ref<platform::Image> GrabXWindow(unsigned long xid)
{
  platform::SyncDisplay();
  char path[] = "/tmp/qm-xwd-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return nullptr;
  close(fd);
  const bool ok = RunTool("xwd -silent -id " + std::to_string(xid) + " -out " + path) == 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path);
  if (!ok || f.size() < 100) return nullptr;
  const unsigned char* p = f.data();
  const uint32_t headerSize = detail::Be32(p), width = detail::Be32(p + 16), height = detail::Be32(p + 20);
  const uint32_t byteOrder = detail::Be32(p + 28), bpp = detail::Be32(p + 44), bytesPerLine = detail::Be32(p + 48);
  const uint32_t ncolors = detail::Be32(p + 76);
  const size_t start = (size_t)headerSize + (size_t)ncolors * 12;
  if (bpp != 32 || width == 0 || height == 0 || f.size() < start + (size_t)bytesPerLine * height) return nullptr;
  std::vector<uint32_t> px((size_t)width * height);
  for (uint32_t y = 0; y < height; y++)
    for (uint32_t x = 0; x < width; x++)
    {
      const unsigned char* q = p + start + (size_t)y * bytesPerLine + x * 4;
      const uint32_t v =
        byteOrder == 0 ? (uint32_t)q[0] | q[1] << 8 | q[2] << 16 | (uint32_t)q[3] << 24 : detail::Be32(q);
      px[(size_t)y * width + x] = 0xFF000000u | (v & 0xFFFFFF);
    }
  return platform::Image::FromPixels(px.data(), (int)width, (int)height, (int)width * 4);
}

}  // namespace qmtest
