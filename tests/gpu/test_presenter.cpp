// The presenter: only the changed regions of a presented texture reach the kept frame (all of
// it at a new size), the kept frame paints as it is, and a lost device is told to the owner
// once and leaves no frame.
#include "platform/gpu/Presenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Graphics.h"

using namespace platform::gpu;

namespace {

constexpr uint32_t kOld = 0xFF102030, kNew = 0xFFA0B0C0;

class PresenterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A device of its own: losing it leaves the shared one to the other tests.
    device = Device::CreateSeparate();
    ASSERT_TRUE(device) << "no EGL surfaceless device";
  }
  std::shared_ptr<Texture> Filled(int w, int h, uint32_t word)
  {
    TextureDescriptor desc;
    desc.pixelFormat = PixelFormat::BGRA8Unorm;
    desc.width = w;
    desc.height = h;
    desc.usage = TextureUsageRenderTarget | TextureUsageShaderRead;
    std::shared_ptr<Texture> t = device->NewTexture(desc);
    const std::vector<uint32_t> px((size_t)w * h, word);
    if (t)
    {
      EXPECT_TRUE(t->ReplaceRegion({0, 0, w, h}, 0, px.data(), (size_t)w * 4));
    }
    return t;
  }
  static bool Inside(const Region& r, int x, int y)
  {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
  }
  std::shared_ptr<Device> device;
};

bool SameRegions(const std::vector<Region>& a, const std::vector<Region>& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].height != b[i].height) return false;
  return true;
}

TEST_F(PresenterTest, ReadsOnlyTheChangedRegionsIntoTheKeptFrame)
{
  struct Case
  {
    const char* what;
    std::vector<Region> changed, read;
  };
  const Case cases[] = {
    {"one region", {{1, 1, 3, 2}}, {{1, 1, 3, 2}}},
    {"two regions", {{0, 0, 2, 2}, {6, 4, 2, 2}}, {{0, 0, 2, 2}, {6, 4, 2, 2}}},
    {"clipped to the frame", {{-2, 4, 4, 9}}, {{0, 4, 2, 2}}},
    {"outside the frame", {{8, 0, 4, 4}, {0, 0, 0, 3}}, {}},
    {"nothing changed", {}, {}},
  };
  const std::shared_ptr<Texture> before = Filled(8, 6, kOld), after = Filled(8, 6, kNew);
  ASSERT_TRUE(before && after);
  for (const Case& c : cases)
  {
    Presenter p;
    ASSERT_EQ(p.UpdateAll(*before).size(), 1u) << c.what;
    EXPECT_TRUE(SameRegions(p.Update(*after, c.changed), c.read)) << c.what;
    ASSERT_TRUE(p.HasFrame()) << c.what;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x)
      {
        bool changed = false;
        for (const Region& r : c.read) changed = changed || Inside(r, x, y);
        EXPECT_EQ(p.Pixels()[y * 8 + x], changed ? kNew : kOld) << c.what << " at " << x << "," << y;
      }
  }
}

TEST_F(PresenterTest, AFrameOfAnotherSizeIsReadWhole)
{
  const std::shared_ptr<Texture> small = Filled(4, 4, kOld), large = Filled(6, 5, kNew);
  ASSERT_TRUE(small && large);
  Presenter p;
  // The first frame, too, is read whole whatever it says changed.
  const Region one[] = {{0, 0, 1, 1}};
  EXPECT_TRUE(SameRegions(p.Update(*small, one), {{0, 0, 4, 4}}));
  EXPECT_TRUE(SameRegions(p.Update(*large, one), {{0, 0, 6, 5}}));
  ASSERT_EQ(p.Width(), 6);
  ASSERT_EQ(p.Height(), 5);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(p.Pixels()[i], kNew) << i;
}

TEST_F(PresenterTest, PaintsTheKeptFrameAsItIs)
{
  const std::shared_ptr<Texture> t = Filled(4, 4, kOld);
  ASSERT_TRUE(t);
  const uint32_t corner = 0xFF40C080;
  ASSERT_TRUE(t->ReplaceRegion({3, 0, 1, 1}, 0, &corner, 4));
  Presenter p;
  ASSERT_EQ(p.UpdateAll(*t).size(), 1u);
  // At twice the size, as on a screen of twice the density.
  std::vector<uint32_t> out(8 * 8, 0);
  auto g = platform::Graphics::CreateForPixels(out.data(), 8, 8, 8 * 4);
  ASSERT_TRUE(g);
  p.Paint(*g, {0, 0, 8, 8});
  g.reset();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(out[y * 8 + x] | 0xFF000000u, x >= 6 && y < 2 ? corner : kOld) << x << "," << y;
}

TEST_F(PresenterTest, ALostDeviceIsToldOnceAndLeavesNoFrame)
{
  const std::shared_ptr<Texture> t = Filled(4, 4, kOld);
  ASSERT_TRUE(t);
  Presenter p;
  int told = 0;
  p.SetLostHandler([&] { ++told; });
  ASSERT_EQ(p.UpdateAll(*t).size(), 1u);
  EXPECT_EQ(told, 0);
  platform::gpu::testing::ResetDevice(*device);
  const Region all[] = {{0, 0, 4, 4}};
  EXPECT_TRUE(p.Update(*t, all).empty());
  EXPECT_TRUE(device->IsLost());
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(p.HasFrame());
  EXPECT_TRUE(p.UpdateAll(*t).empty());
  EXPECT_EQ(told, 1) << "told once per loss";

  // A frame from a device that works again is read, and a later loss is told again.
  const std::shared_ptr<Device> other = Device::CreateSeparate();
  ASSERT_TRUE(other);
  device = other;
  const std::shared_ptr<Texture> fresh = Filled(4, 4, kNew);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(p.UpdateAll(*fresh).size(), 1u);
  EXPECT_EQ(p.Pixels()[0], kNew);
  platform::gpu::testing::ResetDevice(*other);
  EXPECT_TRUE(p.UpdateAll(*fresh).empty());
  EXPECT_EQ(told, 2);
}

}  // namespace
