// Picture checks of GUI tests: an image compared with tests/<label>/golden/NAME.png within a
// per-channel tolerance. On a mismatch NAME.actual.png and NAME.diff.png (differing pixels
// red over a faded copy) are written to <build>/test-output/<label>/. With
// QM_UPDATE_GOLDENS=1 in the environment the golden is rewritten instead, on purpose only.
#pragma once

#include "platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qmtest {

inline std::string GoldenPath(const std::string& label, const std::string& name)
{
  return std::string(QM_SOURCE_DIR) + "/tests/" + label + "/golden/" + name + ".png";
}

// mkdir makes one level at a time, so the parent comes first. Its results are ignored because the
// folders usually exist already; the build folder itself must exist.
inline std::string TestOutputFolder(const std::string& label)
{
  const std::string dir = std::string(QM_BINARY_DIR) + "/test-output/" + label;
  mkdir((std::string(QM_BINARY_DIR) + "/test-output").c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  return dir;
}

// Largest difference of one channel (alpha included) between two 0xAARRGGBB pixels.
inline int ChannelDistance(uint32_t a, uint32_t b)
{
  // The bytes are compared as ints, since an unsigned subtraction would wrap. For 0xFF102030 and
  // 0xFF0F2835 the channel differences are 0, 1, 8 and 5, so the distance is 8.
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8)
    d = std::max(d, std::abs((int)((a >> shift) & 255) - (int)((b >> shift) & 255)));
  return d;
}

inline ::testing::AssertionResult MatchesGolden(const platform::Image& actual, const std::string& label,
                                                const std::string& name, int tolerance = 2, int allowedPixels = 0)
{
  const std::string golden = GoldenPath(label, name);
  const char* update = getenv("QM_UPDATE_GOLDENS");
  // Only the exact value "1" rewrites; unset or anything else compares.
  if (update && std::string(update) == "1")
  {
    mkdir((std::string(QM_SOURCE_DIR) + "/tests/" + label + "/golden").c_str(), 0755);
    if (!actual.WritePng(golden)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  const std::string out = TestOutputFolder(label) + "/" + name;
  auto want = platform::Image::Load(golden);
  if (!want)
  {
    actual.WritePng(out + ".actual.png");
    return ::testing::AssertionFailure() << "no golden " << golden << " (actual written to " << out
                                         << ".actual.png; QM_UPDATE_GOLDENS=1 makes it)";
  }
  const int w = actual.PixelWidth(), h = actual.PixelHeight();
  // Sizes must agree before the loop, which reads both images at the same coordinates.
  if (want->PixelWidth() != w || want->PixelHeight() != h)
  {
    actual.WritePng(out + ".actual.png");
    return ::testing::AssertionFailure() << name << ": size " << w << "x" << h << ", golden " << want->PixelWidth()
                                         << "x" << want->PixelHeight();
  }
  std::vector<uint32_t> diff((size_t)w * h);
  int bad = 0, worst = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
    {
      const uint32_t a = actual.PixelAt(x, y), b = want->PixelAt(x, y);
      const int d = ChannelDistance(a, b);
      worst = std::max(worst, d);
      // The faded copy uses the green channel alone: 0xC0 plus at most 63 gives 192 to 255, so the
      // value stays within its byte when shifted into red and green.
      const uint32_t grey = 0xC0 + ((a >> 8) & 255) / 4;
      diff[(size_t)y * w + x] = d > tolerance ? 0xFFFF0000u : (0xFF000000u | grey << 16 | grey << 8 | grey);
      // Adds 1 for a pixel beyond the tolerance. With tolerance 2, a distance of 2 passes and 3
      // counts.
      bad += d > tolerance;
    }
  // A pass writes no pictures, though files from an earlier failure stay in the output folder.
  if (bad <= allowedPixels) return ::testing::AssertionSuccess();
  actual.WritePng(out + ".actual.png");
  // The row stride is in bytes, four per pixel. If no image can be made, the diff is skipped and
  // the check still fails.
  if (auto d = platform::Image::FromPixels(diff.data(), w, h, w * 4)) d->WritePng(out + ".diff.png");
  return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                       << " (worst " << worst << "); see " << out << ".diff.png";
}

}  // namespace qmtest
