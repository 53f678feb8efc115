// The clipboard calls and the dropped-file list readers without a display (the process's
// own clipboard store): queued writes published at close, formats found at open, blocks
// read, registered formats, and the file list block's bounds.
#include "KIT/sash/sash-clip.h"
#include "KIT/sash/sash.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the bytes into a global block of exactly that size. A block given to SetClipboardData is
// no longer the test's to free; one used directly, as in the dropped-file tests, is freed with
// GlobalFree.
void* Block(const void* data, size_t size)
{
  void* b = GlobalAlloc(0, (INT_PTR)size);
  memcpy(b, data, size);
  return b;
}

void* Text(const char* s) { return Block(s, strlen(s)); }  // without a terminator

// A dropped-file list as the layer makes it.
void* FileList(const std::vector<std::string>& paths, int x = 0, int y = 0)
{
  // The header is 16 bytes: where the list starts, then x and y, four bytes each. The rest stays
  // zero; byte 12 marks a drop outside the client area and byte 13 wide characters.
  std::vector<char> b(16, 0);
  const int32_t head[3] = {16, x, y};
  memcpy(b.data(), head, sizeof head);
  for (auto& p : paths) b.insert(b.end(), p.c_str(), p.c_str() + p.size() + 1);
  // Each path was copied with its terminator, and this extra zero ends the list. One path "/a"
  // makes 16 + 3 + 1 = 20 bytes.
  b.push_back(0);
  return Block(b.data(), b.size());
}

// Starts from 0 and passes each format back to get the next, until 0 comes back. Call it with the
// clipboard open.
std::vector<UINT> Formats()
{
  std::vector<UINT> out;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
  return out;
}

struct Clip : ::testing::Test
{
  // The store belongs to the process and outlasts a test, so it is emptied to keep one test's data
  // out of the next.
  void SetUp() override { platform::clipboard::Write({}); }
};

TEST_F(Clip, TextRoundTripAddsTheTerminator)
{
  OpenClipboard(nullptr);
  SetClipboardData(CF_TEXT, Text("abc"));
  CloseClipboard();
  std::string text;
  ASSERT_TRUE(platform::clipboard::GetText(text));
  EXPECT_EQ(text, "abc");
  OpenClipboard(nullptr);
  EXPECT_EQ(Formats(), std::vector<UINT>{CF_TEXT});
  void* b = GetClipboardData(CF_TEXT);
  ASSERT_NE(b, nullptr);
  // Three bytes went in without a terminator and four come back, so a reader can treat the block
  // as a C string.
  EXPECT_EQ(GlobalSize(b), 4u);
  EXPECT_STREQ(static_cast<const char*>(b), "abc");
  EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
  CloseClipboard();  // frees the block read
}

TEST_F(Clip, LaterTextWinsAndDiscardedWritesPublishNothing)
{
  OpenClipboard(nullptr);
  SetClipboardData(CF_TEXT, Text("first"));
  SetClipboardData(CF_TEXT, Text("second"));
  CloseClipboard();
  std::string text;
  platform::clipboard::GetText(text);
  EXPECT_EQ(text, "second");

  // Two ways to drop a queued write: emptying the clipboard in round 0, opening it again in round
  // 1. Closing then has nothing to publish, and the earlier text stays.
  for (int how = 0; how < 2; how++)
  {
    SetClipboardData(CF_TEXT, Text("lost"));
    if (how == 0)
      EmptyClipboard();
    else
      OpenClipboard(nullptr);
    CloseClipboard();
    platform::clipboard::GetText(text);
    EXPECT_EQ(text, "second");
  }
  // A format that is not registered publishes nothing either.
  SetClipboardData(77, Text("unknown"));
  CloseClipboard();
  platform::clipboard::GetText(text);
  EXPECT_EQ(text, "second");
}

TEST_F(Clip, FilesAndTextAreListedFilesFirst)
{
  OpenClipboard(nullptr);
  SetClipboardData(CF_TEXT, Text("notes"));
  // Queued after the text but listed before it, so the order of listing does not follow the order
  // of writing. The relative path is left out, which is why two files are counted below and not
  // three.
  SetClipboardData(CF_HDROP, FileList({"/tmp/a one.wav", "/tmp/b.mid", "relative/not-a-url"}));
  CloseClipboard();
  OpenClipboard(nullptr);
  EXPECT_EQ(Formats(), (std::vector<UINT>{CF_HDROP, CF_TEXT}));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
  // A format that is not on the clipboard has no successor, so the listing ends instead of
  // starting over.
  EXPECT_EQ(EnumClipboardFormats(99), 0u);
  void* drop = GetClipboardData(CF_HDROP);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char buf[64];
  EXPECT_EQ(DragQueryFile(drop, 0, buf, sizeof buf), 14u);
  EXPECT_STREQ(buf, "/tmp/a one.wav");
  // Set to values other than the expected 0, so the checks show that the call wrote both.
  POINT pt = {5, 5};
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, 0);
  EXPECT_EQ(pt.y, 0);
  CloseClipboard();
}

TEST_F(Clip, RegisteredFormatsCarryBytes)
{
  const UINT pattern = RegisterClipboardFormat("application/x-quavermill-pattern");
  EXPECT_GE(pattern, 3u);
  EXPECT_EQ(RegisterClipboardFormat("application/x-quavermill-pattern"), pattern);
  EXPECT_EQ(RegisterClipboardFormat("SASH__CF_TEXT"), (UINT)CF_TEXT);
  EXPECT_EQ(RegisterClipboardFormat(platform::clipboard::kTextType), (UINT)CF_TEXT);
  EXPECT_EQ(RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
  const UINT other = RegisterClipboardFormat("application/x-quavermill-other");
  EXPECT_EQ(other, pattern + 1);

  // Zeros at the start and in the middle show that the length comes from the block and not from a
  // terminator. Five bytes come back as five, with none added as there is for text.
  const unsigned char bytes[] = {0, 1, 2, 0, 255};
  OpenClipboard(nullptr);
  SetClipboardData(pattern, Block(bytes, sizeof bytes));
  CloseClipboard();
  OpenClipboard(nullptr);
  EXPECT_EQ(Formats(), std::vector<UINT>{pattern});
  void* b = GetClipboardData(pattern);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(GlobalSize(b), sizeof bytes);
  EXPECT_EQ(memcmp(b, bytes, sizeof bytes), 0);
  EXPECT_EQ(GetClipboardData(other), nullptr);
  EXPECT_EQ(GetClipboardData(0), nullptr);
  EXPECT_EQ(GetClipboardData(5000), nullptr);
  CloseClipboard();
}

TEST(DroppedFiles, QueriesOfTheList)
{
  void* drop = FileList({"/music/take 1.wav", "/music/beat.mid"}, 12, -4);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  // With no buffer the answer is the length the path needs, 15 here, without its terminator.
  EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), strlen("/music/beat.mid"));
  EXPECT_EQ(DragQueryFile(drop, 2, nullptr, 0), 0u);
  char small[5] = "zzzz";
  EXPECT_EQ(DragQueryFile(drop, 1, small, 0), 0u);  // no room: nothing copied
  EXPECT_STREQ(small, "zzzz");
  // Five bytes hold four characters and the terminator, so the path is cut to "/mus" and 4 is
  // returned, not the full length.
  EXPECT_EQ(DragQueryFile(drop, 1, small, sizeof small), 4u);
  EXPECT_STREQ(small, "/mus");
  POINT pt;
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.x, 12);
  EXPECT_EQ(pt.y, -4);
  static_cast<char*>(drop)[12] = 1;  // outside the client area
  EXPECT_FALSE(DragQueryPoint(drop, &pt));
  DragFinish(drop);  // the sender frees it
  GlobalFree(drop);
  EXPECT_EQ(DragQueryFile(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_FALSE(DragQueryPoint(nullptr, &pt));
}

TEST(DroppedFiles, MalformedBlocksListNothing)
{
  struct
  {
    const char* name;
    int32_t pFiles;
    char wide;
    bool truncate;
  } cases[] = {{"list starts outside the block", 4096, 0, false},
               {"list starts inside the header", 8, 0, false},
               {"wide characters", 16, 1, false},
               {"unterminated last path", 16, 0, true}};
  for (auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<char> b(16, 0);
    // Replaces the list's start in the header, while the path itself always lies at byte 16.
    // Starts of 4096 and 8 are therefore both refused, the first beyond the block and the second
    // inside the header.
    memcpy(b.data(), &c.pFiles, 4);
    b[13] = c.wide;
    const std::string path = "/tmp/x.wav";
    b.insert(b.end(), path.begin(), path.end());
    // One zero ends the path and the other ends the list. Without them the block is 16 + 10 = 26
    // bytes and its last byte is the path's last letter.
    if (!c.truncate) b.insert(b.end(), {0, 0});
    void* drop = Block(b.data(), b.size());
    const UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    char buf[64] = {};
    if (c.truncate)
    {
      // The path is read up to the block's end, never past it.
      EXPECT_EQ(n, 1u);
      EXPECT_EQ(DragQueryFile(drop, 0, buf, sizeof buf), path.size());
    }
    else
      EXPECT_EQ(n, 0u);
    GlobalFree(drop);
  }
}

}  // namespace
