// Libraries called through lazy stubs: none is loaded at start, each is loaded by its first
// call, and calls give what the library gives (also through the stub of a variable of the
// library's that holds a function, the XML library's deallocator).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/platform/lazy/probe.h"

namespace {

bool Mapped(const char* library)
{
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

TEST(LazyLibraries, NoneLoadedAtStart)
{
  for (const char* library :
       {"librtaudio.so", "libxml2.so", "libicuuc.so", "libpulse.so", "libgtk-3.so", "libgio-2.0.so"})
    EXPECT_FALSE(Mapped(library)) << library;
}

TEST(LazyLibraries, FirstCallLoadsTheAudioLibrary)
{
  ASSERT_FALSE(Mapped("librtaudio.so"));
  EXPECT_EQ(qm_lazy_probe::AudioApiName(), "ALSA");
  EXPECT_TRUE(Mapped("librtaudio.so"));
  EXPECT_EQ(qm_lazy_probe::AudioApiName(), "ALSA");
}

// Every attribute read allocates a text that the library's deallocator frees: the first
// one goes through the lookup, the later ones straight to what the variable holds.
TEST(LazyLibraries, FirstCallLoadsTheXmlLibraryAndItsDeallocatorWorks)
{
  ASSERT_FALSE(Mapped("libxml2.so"));
  const struct
  {
    int width, height;
  } cases[] = {{4, 6}, {10, 3}, {1, 1}};
  for (const auto& c : cases)
  {
    const std::vector<float> pts = qm_lazy_probe::RectanglePoints(c.width, c.height);
    ASSERT_GE(pts.size(), 8u) << c.width << "x" << c.height;
    float maxX = pts[0], maxY = pts[1];
    for (size_t i = 0; i + 1 < pts.size(); i += 2)
    {
      maxX = std::max(maxX, pts[i]);
      maxY = std::max(maxY, pts[i + 1]);
    }
    EXPECT_FLOAT_EQ(pts[0], 1.f);
    EXPECT_FLOAT_EQ(pts[1], 2.f);
    EXPECT_FLOAT_EQ(maxX, 1.f + (float)c.width);
    EXPECT_FLOAT_EQ(maxY, 2.f + (float)c.height);
  }
  EXPECT_TRUE(Mapped("libxml2.so"));
}

}  // namespace
