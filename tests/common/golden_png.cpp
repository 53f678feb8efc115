// PNG pictures and golden comparisons for the tests; see golden_png.h. stb_image and
// stb_image_write are compiled here, privately.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "common/golden_png.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace qmtest {

bool ReadPng(const std::string& path, Picture* picture)
{
  int w, h, n;
  // The final 4 asks for RGBA whatever the file stores; n receives the file's own channel count
  // and isn't needed.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  picture->width = w;
  picture->height = h;
  // Copies the pixels before stb's buffer is freed. A failed load returns earlier and leaves the
  // caller's picture untouched.
  picture->rgba.assign(data, data + (size_t)w * h * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& path, const Picture& picture)
{
  return stbi_write_png(path.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4) != 0;
}

PictureDiff Compare(const Picture& a, const Picture& b, int tolerance)
{
  PictureDiff d;
  // The loop below indexes both buffers with one offset, so unequal sizes return early with the
  // worst values. A 10x10 picture against a 20x20 one reports 400 pixels over tolerance.
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
  {
    d.max = 255;
    d.mean = 255;
    d.overTolerance = std::max(a.width * a.height, b.width * b.height);
    return d;
  }
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
  {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c)
    {
      int diff = std::abs((int)a.rgba[i + c] - (int)b.rgba[i + c]);
      sum += diff;
      worst = std::max(worst, diff);
    }
    d.max = std::max(d.max, worst);
    if (worst > tolerance) ++d.overTolerance;
  }
  // Averages over channels, not pixels: a single pixel differing by 4 in one channel gives mean 1
  // and max 4. The empty case avoids dividing zero by zero.
  d.mean = a.rgba.empty() ? 0 : sum / (double)a.rgba.size();
  return d;
}

Picture DiffPicture(const Picture& a, const Picture& b)
{
  // The result takes a's size. Pixels pair up by buffer offset, and any beyond the end of b stay
  // zero, which is transparent black.
  Picture out{a.width, a.height, std::vector<uint8_t>(a.rgba.size())};
  for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
  {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs((int)a.rgba[i + c] - (int)b.rgba[i + c]));
    uint8_t grey = (uint8_t)(64 + a.rgba[i + 1] / 4);
    // No tolerance applies here, so a difference of 1 already shows as red 129. Red reaches 255 at
    // a difference of 127 and is capped there, while the grey stays between 64 and 127.
    out.rgba[i] = worst ? (uint8_t)std::min(255, 128 + worst) : grey;
    out.rgba[i + 1] = worst ? 0 : grey;
    out.rgba[i + 2] = worst ? 0 : grey;
    out.rgba[i + 3] = 255;
  }
  return out;
}

::testing::AssertionResult MatchesGolden(const std::string& label, const std::string& name, const Picture& actual,
                                         int tolerance, int allowedPixels)
{
  std::string golden = std::string(QM_SOURCE_DIR) + "/tests/" + label + "/golden/" + name + ".png";
  const char* update = std::getenv("QM_UPDATE_GOLDENS");
  if (update && std::strcmp(update, "1") == 0)
  {
    // The golden folder must already exist, as writing the PNG doesn't create directories.
    if (!WritePng(golden, actual)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  Picture expected;
  if (!ReadPng(golden, &expected))
    return ::testing::AssertionFailure() << "no golden " << golden << " (QM_UPDATE_GOLDENS=1 writes it)";
  PictureDiff d = Compare(actual, expected, tolerance);
  if (d.overTolerance <= allowedPixels) return ::testing::AssertionSuccess();
  // The label isn't part of this path, so pictures of the same name under two labels overwrite
  // each other.
  std::string out = std::string(QM_BINARY_DIR) + "/test-output";
  mkdir(out.c_str(), 0755);
  WritePng(out + "/" + name + ".actual.png", actual);
  WritePng(out + "/" + name + ".diff.png", DiffPicture(actual, expected));
  return ::testing::AssertionFailure() << name << ": " << d.overTolerance << " pixels past " << tolerance << " (max "
                                       << d.max << ", mean " << d.mean << "); see " << out << "/" << name
                                       << ".diff.png";
}

}  // namespace qmtest
