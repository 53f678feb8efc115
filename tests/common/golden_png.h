// Pictures in tests: PNG read and write, a per-pixel comparison that reports the mean and the
// largest channel difference, and the check of a picture against tests/<label>/golden/NAME.png.
// On a mismatch NAME.actual.png and NAME.diff.png are written to <build>/test-output/; with
// QM_UPDATE_GOLDENS=1 in the environment the golden is rewritten instead (never by default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qmtest {

struct Picture
{
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
};

bool ReadPng(const std::string& path, Picture* picture);
bool WritePng(const std::string& path, const Picture& picture);

struct PictureDiff
{
  double mean = 0;  // mean absolute difference over every channel, 0 to 255
  int max = 0;  // largest channel difference
  int overTolerance = 0;  // pixels with a channel further off than the tolerance
};

PictureDiff Compare(const Picture& a, const Picture& b, int tolerance);

// The difference picture: grey where the two agree, red where they differ (brighter for more).
Picture DiffPicture(const Picture& a, const Picture& b);

// Checks the picture against the golden of the test label; allows `allowedPixels` pixels past
// the per-channel tolerance.
::testing::AssertionResult MatchesGolden(const std::string& label, const std::string& name, const Picture& actual,
                                         int tolerance, int allowedPixels = 0);

}  // namespace qmtest
