// Bitmaps, icons and image lists: loading with the magenta key, raw pixels, drawing,
// measuring, and the image list's slots.
#include "KIT/sash/sash-gdi.h"
#include "common/temp_folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A 4 x 4 opaque image: a magenta border around a 2 x 2 blue middle (or all blue).
std::string WriteTestPng(const std::string& folder, bool magentaBorder)
{
  // Rows run top to bottom, so with the border on, only (1,1), (2,1), (1,2) and (2,2) stay blue;
  // the other twelve pixels are opaque magenta.
  std::vector<uint32_t> px(16);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
    {
      const bool border = x == 0 || y == 0 || x == 3 || y == 3;
      px[y * 4 + x] = border && magentaBorder ? 0xFFFF00FFu : 0xFF0000FFu;
    }
  auto img = platform::Image::FromPixels(px.data(), 4, 4, 16);
  const std::string path = folder + (magentaBorder ? "/bordered.png" : "/plain.png");
  // An ASSERT here would not compile, because it returns without a value. After a failed write the
  // path still goes back, and the caller's load then fails.
  EXPECT_TRUE(img->WritePng(path));
  return path;
}

TEST(SashBitmaps, LoadingAndTheMagentaKey)
{
  const std::string tmp = qmtest::MakeTempFolder("qm-bitmaps-");
  // With an empty folder name the images would be written to the root of the file system.
  ASSERT_FALSE(tmp.empty());
  const std::string bordered = WriteTestPng(tmp, true);
  const std::string plain = WriteTestPng(tmp, false);
  HBITMAP keyed = LoadNamedImage(bordered.c_str(), true);
  ASSERT_NE(keyed, nullptr);
  platform::Image* img = GetNSImageFromHICON(keyed);
  // The shift leaves only the alpha byte, so the colour kept under a keyed pixel is not checked.
  EXPECT_EQ(img->PixelAt(0, 0) >> 24, 0u);  // the border became transparent
  EXPECT_EQ(img->PixelAt(1, 1), 0xFF0000FFu);  // the middle stays
  HBITMAP unkeyed = LoadNamedImage(bordered.c_str(), false);
  EXPECT_EQ(GetNSImageFromHICON(unkeyed)->PixelAt(0, 0), 0xFFFF00FFu);
  HBITMAP blue = LoadNamedImage(plain.c_str(), true);  // nothing to key: kept as loaded
  EXPECT_EQ(GetNSImageFromHICON(blue)->PixelAt(0, 0), 0xFF0000FFu);
  EXPECT_EQ(LoadNamedImage("", false), nullptr);
  EXPECT_EQ(LoadNamedImage(nullptr, false), nullptr);
  EXPECT_EQ(LoadNamedImage((tmp + "/missing.png").c_str(), false), nullptr);
  for (HBITMAP b : {keyed, unkeyed, blue}) DeleteObject(b);
  qmtest::RemoveFolders({tmp});
}

TEST(SashBitmaps, RawPixelsDrawnAndMeasured)
{
  // The transparent pixel has blue colour bits: if drawing ignored alpha, (1,3) would come out
  // blue instead of white.
  const uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0x000000FFu, 0xFF0000FFu};  // one transparent pixel
  HBITMAP bmp = CreateBitmap(2, 2, 1, 32, reinterpret_cast<const unsigned char*>(px));
  ASSERT_NE(bmp, nullptr);
  HDC dc = SASH_CreateMemContext(nullptr, 4, 4);
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  RECT all = {0, 0, 4, 4};
  SASH_FillRect(dc, &all, white);
  // Each source pixel covers a 2 x 2 block, so (3,1) falls in source pixel (1,0), green, and (1,3)
  // in source pixel (0,1), the transparent one.
  DrawImageInRect(dc, bmp, &all);  // scaled twice, no smoothing, blended over white
  // The mask drops the top byte, so only colour is compared. The row length of 4 is the context's
  // width and must change with it.
  auto at = [dc](int x, int y) { return static_cast<uint32_t*>(SASH_GetCtxFrameBuffer(dc))[y * 4 + x] & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(3, 1), 0x00FF00u);
  EXPECT_EQ(at(1, 3), 0xFFFFFFu);  // transparent: the white shows
  EXPECT_EQ(at(3, 3), 0x0000FFu);
  BITMAP bm;
  // The fill pattern shows which fields a call leaves untouched.
  memset(&bm, 0x7F, sizeof bm);
  // The size chooses the answer: 8 bytes hold just width and height, the full size also fills in
  // the row bytes (2 pixels of 4 bytes make 8), and 7 is refused.
  EXPECT_EQ(GetObject(bmp, 8, &bm), 1);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmWidthBytes, 0x7F7F7F7F);  // only width and height written
  EXPECT_EQ(GetObject(bmp, sizeof bm, &bm), 1);
  EXPECT_EQ(bm.bmWidthBytes, 8);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(GetObject(bmp, 7, &bm), 0);
  EXPECT_EQ(GetObject(white, sizeof bm, &bm), 0);
  // Each case breaks one condition: zero width, negative width, a depth other than 32, and a width
  // of 1048576.
  for (auto [w, h, bpp] : {std::tuple{0, 2, 32}, {-1, 2, 32}, {2, 2, 24}, {1 << 20, 2, 32}})
    EXPECT_EQ(CreateBitmap(w, h, 1, bpp, nullptr), nullptr);
  ICONINFO info = {1, 0, 0, nullptr, bmp};
  HICON icon = CreateIconIndirect(&info);
  EXPECT_EQ(GetNSImageFromHICON(icon), GetNSImageFromHICON(bmp));  // shares the image
  info.fIcon = 0;
  EXPECT_EQ(CreateIconIndirect(&info), nullptr);
  DeleteObject(icon);
  DeleteObject(bmp);
  DeleteObject(white);
  SASH_DeleteGfxContext(dc);
}

TEST(SashImageLists, SlotsAndIndexes)
{
  const uint32_t px = 0xFF123456u;
  HBITMAP bmp = CreateBitmap(1, 1, 1, 32, reinterpret_cast<const unsigned char*>(&px));
  HIMAGELIST list = ImageList_CreateEx();
  EXPECT_EQ(ImageList_Add(list, bmp, nullptr), 0);
  EXPECT_EQ(ImageList_Add(list, bmp, nullptr), 1);
  // Add and ReplaceIcon differ in ownership of pixels: Add stores a copy of the image, while
  // ReplaceIcon keeps the same one. Index -1 makes ReplaceIcon append.
  EXPECT_NE(GetNSImageFromHICON(ImageList_GetImage(list, 0)), GetNSImageFromHICON(bmp));  // a copy
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, bmp), 2);
  EXPECT_EQ(GetNSImageFromHICON(ImageList_GetImage(list, 2)), GetNSImageFromHICON(bmp));  // shared
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, bmp), 0);
  // Removing one entry must not shift the rest, since callers hold on to indexes.
  EXPECT_EQ(ImageList_Remove(list, 0), 1);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);  // the slot stays, empty
  EXPECT_EQ(ImageList_GetImage(list, 0), nullptr);
  // With three slots the last valid index is 2, so 3 is just past the end.
  EXPECT_EQ(ImageList_Remove(list, 3), 0);
  EXPECT_EQ(ImageList_Add(nullptr, bmp, nullptr), -1);
  EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
  EXPECT_EQ(ImageList_Remove(nullptr, 0), 0);
  // Unlike a single removal, -1 drops the slots themselves, and the count falls to 0.
  EXPECT_EQ(ImageList_Remove(list, -1), 1);
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  ImageList_Destroy(list);
  ImageList_Destroy(nullptr);
  DeleteObject(bmp);
}

}  // namespace
