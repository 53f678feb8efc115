// Cursors without a display: stock and built-in cursors, .cur files and registered
// resources, the current and last-set cursor, the mouse position and its packing, and the
// show/hide counter with the relative-mouse mode.
#include "KIT/sash/sash-input.h"
#include "common/temp_folders.h"
#include "platform/Cursor.h"
#include "platform/Event.h"
#include "platform/Pointer.h"
#include "wnd_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using platform::Cursor;

HCURSOR Load(intptr_t id) { return SASH_LoadCursor((const char*)id); }
Cursor* C(HCURSOR h) { return reinterpret_cast<Cursor*>(h); }

TEST(SashCursors, StockIdsGiveTheThemeShapesOnce)
{
  struct
  {
    int id;
    Cursor::Shape shape;
  } cases[] = {{IDC_ARROW, Cursor::Shape::Arrow},         {IDC_IBEAM, Cursor::Shape::IBeam},
               {IDC_UPARROW, Cursor::Shape::ResizeUp},    {IDC_SIZEWE, Cursor::Shape::ResizeLeftRight},
               {IDC_SIZENS, Cursor::Shape::ResizeUpDown}, {IDC_HAND, Cursor::Shape::OpenHand}};
  for (auto& c : cases)
  {
    HCURSOR h = Load(c.id);
    ASSERT_NE(h, nullptr) << c.id;
    EXPECT_EQ(C(h)->GetShape(), c.shape);
    EXPECT_EQ(Load(c.id), h);
  }
  EXPECT_EQ(Load(12345), nullptr);  // neither stock nor registered
}

TEST(SashCursors, BuiltInPicturesAndTheMirroredDiagonal)
{
  for (int id : {IDC_SIZENWSE, IDC_SIZEALL, IDC_NO})
  {
    HCURSOR h = Load(id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(C(h)->GetShape(), Cursor::Shape::Image);
    EXPECT_EQ(C(h)->HotSpot().x, 8);
    EXPECT_EQ(C(h)->HotSpot().y, 8);
    ASSERT_EQ(C(h)->GetImage()->PixelWidth(), 16);
  }
  HCURSOR mirrored = Load(IDC_SIZENESW);
  EXPECT_EQ(Load(IDC_SIZENESW), mirrored);
  platform::Image* diag = C(Load(IDC_SIZENWSE))->GetImage();
  platform::Image* mirror = C(mirrored)->GetImage();
  // Opaque black at the top left of the diagonal, clear at its top right; the mirror the
  // other way round, and every row reversed.
  EXPECT_EQ(diag->PixelAt(2, 2), 0xFF000000u);
  EXPECT_EQ(diag->PixelAt(13, 2), 0u);
  EXPECT_EQ(diag->PixelAt(0, 0), 0xFFFFFFFFu);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) ASSERT_EQ(mirror->PixelAt(x, y), diag->PixelAt(15 - x, y)) << x << "," << y;
  // Made once, the diagonal picture is left as it was: a new cursor from it would match.
  EXPECT_EQ(C(Load(IDC_SIZENWSE))->GetImage(), diag);
}

// A one-image 16 x 16 .cur file (32-bit pixels, all opaque red) with a hot spot.
std::vector<unsigned char> CurFile(int hotX, int hotY, int type = 2, int count = 1)
{
  std::vector<unsigned char> f;
  auto u16 = [&](int v) {
    f.push_back(v & 255);
    f.push_back((v >> 8) & 255);
  };
  auto u32 = [&](unsigned v) {
    for (int i = 0; i < 4; i++) f.push_back((v >> (8 * i)) & 255);
  };
  const unsigned bmpSize = 40 + 16 * 16 * 4 + 16 * 4;
  u16(0), u16(type), u16(count);
  f.push_back(16), f.push_back(16), f.push_back(0), f.push_back(0);
  u16(hotX), u16(hotY), u32(bmpSize), u32(22);
  u32(40), u32(16), u32(32), u16(1), u16(32), u32(0), u32(16 * 16 * 4), u32(0), u32(0), u32(0), u32(0);
  for (int i = 0; i < 16 * 16; i++) u32(0xFFFF0000u);
  for (int i = 0; i < 16 * 4; i++) f.push_back(0);  // the AND mask
  return f;
}

struct CursorFiles : ::testing::Test
{
  std::string dir = qmtest::MakeTempFolder("qm-cur-");
  void TearDown() override { qmtest::RemoveFolders({dir}); }
  std::string Write(const std::string& name, const std::vector<unsigned char>& bytes)
  {
    const std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
};

TEST_F(CursorFiles, CurFilesGiveTheirPictureAndHotSpot)
{
  HCURSOR h = SASH_LoadCursorFromFile(Write("pen.CUR", CurFile(3, 5)).c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(C(h)->HotSpot().x, 3);
  EXPECT_EQ(C(h)->HotSpot().y, 5);
  EXPECT_EQ(C(h)->GetImage()->PixelAt(7, 7), 0xFFFF0000u);
  HCURSOR again = SASH_LoadCursorFromFile(Write("pen.CUR", CurFile(3, 5)).c_str());
  EXPECT_NE(again, h);  // a new cursor each time, the caller's
  C(h)->Release();
  C(again)->Release();

  // Refused: not a one-image cursor file, and no image to fall back on.
  EXPECT_EQ(SASH_LoadCursorFromFile(Write("two.cur", CurFile(1, 1, 2, 2)).c_str()), nullptr);
  EXPECT_EQ(SASH_LoadCursorFromFile(Write("short.cur", {0, 0, 2, 0}).c_str()), nullptr);
  EXPECT_EQ(SASH_LoadCursorFromFile((dir + "/missing.cur").c_str()), nullptr);
  EXPECT_EQ(SASH_LoadCursorFromFile(nullptr), nullptr);
  // An icon file named .cur still loads as an image, with the hot spot at (0, 0).
  HCURSOR icon = SASH_LoadCursorFromFile(Write("icon.cur", CurFile(0, 0, 1)).c_str());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(C(icon)->HotSpot().x, 0);
  C(icon)->Release();
}

TEST_F(CursorFiles, RegisteredResourcesLoadOnceByTheirId)
{
  const std::string path = Write("knob.cur", CurFile(6, 2));
  static const char idA = 0, idB = 0;  // ids are addresses
  SASH_CursorRes* rec = SASH_Register_Cursor_Resource(&idA, strdup(path.c_str()), 1, 1);
  SASH_Register_Cursor_Resource(&idB, "no-such-cursor-resource", 4, 4);
  HCURSOR h = SASH_LoadCursor(&idA);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(rec->cachedCursor, h);
  EXPECT_EQ(C(h)->HotSpot().x, 6);  // the file's hot spot replaces the record's
  EXPECT_EQ(C(h)->HotSpot().y, 2);
  EXPECT_EQ(SASH_LoadCursor(&idA), h);
  EXPECT_EQ(SASH_LoadCursor(&idB), nullptr);
}

TEST(SashCursors, SetCursorRemembersOnlyRealCursors)
{
  HCURSOR ibeam = Load(IDC_IBEAM);
  SASH_SetCursor(ibeam);
  EXPECT_EQ(SASH_GetCursor(), ibeam);
  EXPECT_EQ(SASH_GetLastSetCursor(), ibeam);
  int notACursor = 0;
  SASH_SetCursor(reinterpret_cast<HCURSOR>(&notACursor));
  EXPECT_EQ(SASH_GetCursor(), Load(IDC_ARROW));
  EXPECT_EQ(SASH_GetLastSetCursor(), nullptr);
  SASH_SetCursor(ibeam);
  SASH_SetCursor(nullptr);
  EXPECT_EQ(SASH_GetCursor(), Load(IDC_ARROW));
  EXPECT_EQ(SASH_GetLastSetCursor(), nullptr);
}

TEST(SashMousePosition, PositionAndItsPacking)
{
  ASSERT_EQ(SASH_SetCursorPos(100, 700), 1);
  POINT p = {};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 700);
  EXPECT_EQ(GetMessagePos(), 700u * 65536u + 100u);
  SASH_SetCursorPos(-3, 20);
  EXPECT_EQ(GetMessagePos(), 20u * 65536u + 0xFFFDu);
  GetCursorPos(nullptr);  // ignored
}

TEST(SashMousePosition, HidingCountsAndHoldsTheVirtualPosition)
{
  SASH_SetCursorPos(50, 60);
  EXPECT_TRUE(SASH_IsCursorVisible());
  EXPECT_EQ(SASH_ShowCursor(false), -1);
  EXPECT_EQ(SASH_ShowCursor(false), -2);
  EXPECT_EQ(SASH_ShowCursor(true), -1);
  EXPECT_FALSE(SASH_IsCursorVisible());
  EXPECT_TRUE(Cursor::IsHidden());
  EXPECT_TRUE(platform::pointer::IsRelativeMode());

  // While hidden, moves add their motion to a virtual position; warps move only it.
  sashtest::Recorder rec;
  sashtest::TopLevel top(0, 0, 200, 200);
  platform::Event move;
  move.type = platform::Event::Type::MouseMoved;
  move.deltaX = 7.9;
  move.deltaY = 3;  // downward
  double x, y;
  sashProcessMouseEvent(WM_MOUSEMOVE, top.content.get(), move, &x, &y);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 57);
  EXPECT_EQ(p.y, 57);
  EXPECT_EQ(x, 57);
  EXPECT_EQ(y, 200 - 57);  // client coordinates, top down
  sashProcessMouseEvent(WM_LBUTTONDOWN, top.content.get(), move, &x, &y);  // only moves move it
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 57);
  SASH_SetCursorPos(10, 20);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(platform::pointer::Location().x, 50);  // the pointer stayed put

  EXPECT_EQ(SASH_ShowCursor(true), 0);
  EXPECT_TRUE(SASH_IsCursorVisible());
  EXPECT_FALSE(Cursor::IsHidden());
  EXPECT_FALSE(platform::pointer::IsRelativeMode());
  EXPECT_EQ(platform::pointer::Location().x, 10);  // warped to the virtual position
  EXPECT_EQ(platform::pointer::Location().y, 20);
  EXPECT_EQ(SASH_ShowCursor(true), 1);
  EXPECT_EQ(SASH_ShowCursor(false), 0);
}

}  // namespace
