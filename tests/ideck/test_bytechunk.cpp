// Byte chunks: layout of what is put, reads at positions, strings and their failure answers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "IDeck/IDeckByteChunk.h"
#include "KIT/KIT_String.h"

using ideck::IByteChunk;

namespace {

// An empty chunk has no data pointer, so it is answered without touching the data.
std::vector<uint8_t> Bytes(const IByteChunk& c)
{
  return c.Size() ? std::vector<uint8_t>(c.GetData(), c.GetData() + c.Size()) : std::vector<uint8_t>();
}

TEST(IByteChunk, PutLaysValuesOutLittleEndianWithoutPadding)
{
  IByteChunk c;
  const int32_t i = 0x01020304;
  const uint32_t u = 0xA0B0C0D0u;
  const bool t = true;
  const double d = 1.0;
  // Put answers the chunk's new size: a bool takes 1 byte, so the next value starts at 5 with no
  // gap to align it.
  EXPECT_EQ(c.Put(&i), 4);
  EXPECT_EQ(c.Put(&t), 5);
  EXPECT_EQ(c.Put(&u), 9);
  EXPECT_EQ(c.Put(&d), 17);
  const std::vector<uint8_t> want = {0x04, 0x03, 0x02, 0x01, 0x01, 0xD0, 0xC0, 0xB0, 0xA0,
                                     0,    0,    0,    0,    0,    0,    0xF0, 0x3F};
  EXPECT_EQ(Bytes(c), want);

  int32_t i2 = 0;
  bool t2 = false;
  uint32_t u2 = 0;
  double d2 = 0;
  // Get answers the position behind the value read, which is where the next read starts.
  int pos = c.Get(&i2, 0);
  pos = c.Get(&t2, pos);
  pos = c.Get(&u2, pos);
  pos = c.Get(&d2, pos);
  EXPECT_EQ(pos, 17);
  EXPECT_EQ(i2, i);
  EXPECT_TRUE(t2);
  EXPECT_EQ(u2, u);
  EXPECT_EQ(d2, d);
}

TEST(IByteChunk, GetOutsideTheChunkAnswersMinusOneAndChangesNothing)
{
  IByteChunk c;
  for (int k = 0; k < 3; ++k) c.Put(&k);  // 12 bytes
  const int size = c.Size();
  // With 12 bytes, position 9 leaves 3, one too few for an int. Near INT_MAX, adding 4 to the
  // position would overflow, so the bounds test must not rely on that sum.
  const int cases[] = {size - 3, size - 1, size, size + 1, -1, -4, INT_MIN, INT_MAX, INT_MAX - 2};
  for (int pos : cases)
  {
    SCOPED_TRACE(pos);
    int32_t v = 77;
    EXPECT_EQ(c.Get(&v, pos), -1);
    EXPECT_EQ(v, 77);
  }
  int32_t v = 0;
  EXPECT_EQ(c.Get(&v, size - 4), size);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(c.Size(), size);

  IByteChunk empty;
  EXPECT_EQ(empty.Get(&v, 0), -1);
  EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(IByteChunk, ChainedReadsStopAtTheFirstMissingValue)
{
  IByteChunk c;
  const double d = 2.5;
  c.Put(&d);
  double a = 0, b = 9;
  int pos = c.Get(&a, 0);
  // The failed read's -1 goes into the next read and fails there as well, so a reader can check
  // once at the end of a chain.
  pos = c.Get(&b, pos);
  EXPECT_EQ(pos, -1);
  pos = c.Get(&a, pos);  // a -1 position stays -1
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(a, 2.5);
  EXPECT_EQ(b, 9.0);
}

TEST(IByteChunk, AnyNonZeroByteReadsAsTrue)
{
  IByteChunk c;
  const uint8_t raw[] = {0, 1, 2, 0xFF};
  c.PutBytes(raw, 4);
  const bool want[] = {false, true, true, true};
  for (int i = 0; i < 4; ++i)
  {
    // Starts as the opposite of what is wanted, so a read that writes nothing fails.
    bool b = !want[i];
    EXPECT_EQ(c.Get(&b, i), i + 1);
    EXPECT_EQ(b, want[i]);
  }
}

TEST(IByteChunk, BytesRefusedForBadArguments)
{
  IByteChunk c;
  const char src[] = "abcd";
  EXPECT_EQ(c.PutBytes(src, 4), 4);
  EXPECT_EQ(c.PutBytes(src, 0), 4);
  EXPECT_EQ(c.PutBytes(src, -1), 4);
  EXPECT_EQ(c.PutBytes(nullptr, 3), 4);
  EXPECT_EQ(c.Size(), 4);

  char dst[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(c.GetBytes(dst, 2, 1), 3);
  EXPECT_EQ(memcmp(dst, "bcxx", 4), 0);
  // Reading no bytes at the very end is in range; the failed reads that follow must leave dst
  // alone.
  EXPECT_EQ(c.GetBytes(dst, 0, 4), 4);
  EXPECT_EQ(c.GetBytes(dst, -1, 0), -1);
  EXPECT_EQ(c.GetBytes(nullptr, 1, 0), -1);
  EXPECT_EQ(c.GetBytes(dst, 5, 0), -1);
  EXPECT_EQ(c.GetBytes(dst, INT_MAX, 1), -1);
  EXPECT_EQ(memcmp(dst, "bcxx", 4), 0);
}

TEST(IByteChunk, StringsRoundTripAndEmptyIsFourZeroBytes)
{
  IByteChunk c;
  EXPECT_EQ(c.PutStr(""), 4);
  EXPECT_EQ(Bytes(c), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(c.PutStr(nullptr), 8);
  // A string is a 4-byte length and its characters without a closing zero: 8 bytes are there
  // already, then come 4 and 9. Null was written like an empty string.
  EXPECT_EQ(c.PutStr("Bass line"), 8 + 4 + 9);

  KIT_String s("keep");
  EXPECT_EQ(c.GetStr(s, 0), 4);
  EXPECT_STREQ(s.Get(), "");
  s.Set("keep");
  EXPECT_EQ(c.GetStr(s, 4), 8);
  EXPECT_STREQ(s.Get(), "");
  EXPECT_EQ(c.GetStr(s, 8), c.Size());
  EXPECT_STREQ(s.Get(), "Bass line");
}

TEST(IByteChunk, StringWithNulInsideIsCutButSkippedWhole)
{
  IByteChunk c;
  const int32_t n = 5;
  c.Put(&n);
  c.PutBytes("ab\0cd", 5);
  const int32_t after = 42;
  c.Put(&after);
  KIT_String s;
  // The position moves by the stored length, 4 + 5 = 9, while the text ends at the inner zero. The
  // value behind is therefore still found.
  const int pos = c.GetStr(s, 0);
  EXPECT_EQ(pos, 9);
  EXPECT_STREQ(s.Get(), "ab");
  int32_t v = 0;
  EXPECT_EQ(c.Get(&v, pos), 13);
  EXPECT_EQ(v, 42);
}

TEST(IByteChunk, StringLengthsThatDoNotFitAreRefused)
{
  struct Case
  {
    const char* what;
    int32_t length;
    int bytesBehind;
  };
  // The string's characters start at 8 of 14 bytes. A length of -8 would lead back to position 0,
  // and one near INT32_MAX would overflow when added to that 8, so lengths must be compared with
  // the bytes left.
  const Case cases[] = {
    {"runs past the end", 10, 6},
    {"one byte short", 7, 6},
    {"negative", -1, 6},
    {"negative, pointing back", -8, 6},
    {"most negative", INT32_MIN, 6},
    {"huge", INT32_MAX, 6},
    {"huge minus header", INT32_MAX - 4, 6},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    IByteChunk chunk;
    const int32_t lead = 1;
    chunk.Put(&lead);  // the string starts at 4
    chunk.Put(&c.length);
    chunk.PutBytes("abcdefgh", c.bytesBehind);
    KIT_String s("old");
    EXPECT_EQ(chunk.GetStr(s, 4), -1);
    EXPECT_STREQ(s.Get(), "old");
  }
  // A length that exactly fills the chunk is fine.
  IByteChunk exact;
  const int32_t six = 6;
  exact.Put(&six);
  exact.PutBytes("abcdef", 6);
  KIT_String s;
  EXPECT_EQ(exact.GetStr(s, 0), 10);
  EXPECT_STREQ(s.Get(), "abcdef");
  // A missing length, or a position outside the chunk.
  for (int pos : {-1, 7, 10, 11, INT_MAX})
  {
    SCOPED_TRACE(pos);
    s.Set("old");
    EXPECT_EQ(exact.GetStr(s, pos), -1);
    EXPECT_STREQ(s.Get(), "old");
  }
}

TEST(IByteChunk, ReadsAtEveryPositionOfArbitraryBytesStayInside)
{
  // Every start position of every prefix of a chunk full of length-like bytes: every
  // answer is -1 or lies within the chunk (AddressSanitizer watches the reads).
  IByteChunk c;
  // Position 0 reads as length 3 and gives xyz, 7 reads as INT32_MAX, 11 as a negative length, and
  // 15 as an empty string that ends exactly at the chunk's end.
  const uint8_t raw[] = {3, 0, 0, 0, 'x', 'y', 'z', 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0x80, 0, 0, 0, 0};
  c.PutBytes(raw, sizeof(raw));
  for (int pos = -2; pos <= c.Size() + 2; ++pos)
  {
    KIT_String s;
    const int end = c.GetStr(s, pos);
    EXPECT_TRUE(end == -1 || (end >= pos + 4 && end <= c.Size())) << pos << " -> " << end;
    double d;
    const int dend = c.Get(&d, pos);
    EXPECT_TRUE(dend == -1 || dend == pos + 8);
  }
}

TEST(IByteChunk, PutChunkAppendsAnotherOrItself)
{
  IByteChunk a, b;
  a.PutStr("ab");
  b.PutStr("cde");
  EXPECT_EQ(a.PutChunk(&b), 6 + 7);
  EXPECT_EQ(a.PutChunk(nullptr), 13);
  IByteChunk empty;
  EXPECT_EQ(a.PutChunk(empty), 13);

  KIT_String s;
  int pos = a.GetStr(s, 0);
  pos = a.GetStr(s, pos);
  EXPECT_EQ(pos, 13);
  EXPECT_STREQ(s.Get(), "cde");

  // Appending a chunk to itself while it has to grow copies its old bytes (5,000 bytes
  // fill less than one allocation; 10,000 need a new one).
  std::vector<uint8_t> pattern(8000);
  // Multiplying by 7 makes the bytes repeat every 256 places, with one zero in each run.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = (uint8_t)(i * 7);
  IByteChunk big;
  big.PutBytes(pattern.data(), 5000);
  big.PutChunk(&big);
  ASSERT_EQ(big.Size(), 10000);
  EXPECT_EQ(memcmp(big.GetData(), pattern.data(), 5000), 0);
  EXPECT_EQ(memcmp(big.GetData() + 5000, pattern.data(), 5000), 0);

  // The same for a string that lives in the chunk's own bytes.
  big.Clear();
  big.PutBytes(pattern.data(), 8000);
  const char* inside = (const char*)big.GetData() + 1;  // 7, 14, ... up to the first 0
  // Copied before PutStr, because growing the chunk may free the bytes that inside points to.
  const std::string want(inside);
  ASSERT_EQ(want.size(), 255u);
  big.PutStr(inside);
  ASSERT_EQ(big.Size(), 8000 + 4 + 255);
  EXPECT_EQ(big.GetStr(s, 8000), big.Size());
  EXPECT_EQ(std::string(s.Get()), want);
}

TEST(IByteChunk, VersionHeaderBytes)
{
  IByteChunk c;
  EXPECT_EQ(c.PutVersionHeader(), IByteChunk::kVersionHeaderSize);
  const std::vector<uint8_t> want = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(Bytes(c), want);
  int32_t magic = 0;
  // The first four bytes read back as the magic number, which ties the byte order to the constant.
  EXPECT_EQ(c.Get(&magic, 0), 4);
  EXPECT_EQ(magic, IByteChunk::kVersionMagic);
}

TEST(IByteChunk, ClearEmptiesAndTheChunkIsUsableAgain)
{
  IByteChunk c;
  for (int i = 0; i < 2000; ++i) c.Put(&i);
  c.Clear();
  EXPECT_EQ(c.Size(), 0);
  EXPECT_EQ(c.GetData(), nullptr);
  int v = 5;
  EXPECT_EQ(c.Get(&v, 0), -1);
  EXPECT_EQ(c.Put(&v), 4);
  EXPECT_EQ(c.Get(&v, 0), 4);
}

TEST(IByteChunk, AFixedChunkWritesIntoItsRoomOnlyAndSaysWhatDidNotFit)
{
  IByteChunk c;
  ASSERT_TRUE(c.Reserve(100));
  // Reserve may give more than was asked, so the test works from the real capacity.
  const int room = c.Capacity();
  ASSERT_GE(room, 100);
  c.SetFixed(true);
  // The 2 bytes left free are too few for each write below: an int, an empty string's length or
  // the header.
  const std::vector<uint8_t> fill((size_t)room - 2, 7);
  EXPECT_EQ(c.PutBytes(fill.data(), room - 2), room - 2);
  EXPECT_FALSE(c.Overflowed());
  // Every way of writing past the room is refused and leaves the chunk as it was.
  const int32_t four = 4;
  EXPECT_EQ(c.Put(&four), room - 2);
  EXPECT_EQ(c.PutStr(""), room - 2);
  EXPECT_EQ(c.PutVersionHeader(), room - 2);
  EXPECT_EQ(c.Resize(room + 1), nullptr);
  // The refused writes answered the unchanged size and not an error value; this flag is what tells
  // the caller that something is missing.
  EXPECT_TRUE(c.Overflowed());
  EXPECT_EQ(Bytes(c), fill);
  EXPECT_EQ(c.Capacity(), room);
  // Emptied, it keeps its room.
  c.Resize(0);
  c.Clear();
  EXPECT_EQ(c.Capacity(), room);

  // Exchanged bytes take their storage along; being fixed stays with the chunk.
  IByteChunk other;
  other.Put(&four);
  c.SwapBytes(other);
  EXPECT_EQ(c.Size(), 4);
  EXPECT_EQ(other.Capacity(), room);
  // With 4 bytes already in c, this many more make one byte over its capacity. c is still fixed
  // and refuses them; other now owns the reserved room and takes exactly that much.
  const int past = c.Capacity() - 3;
  const std::vector<uint8_t> big((size_t)(past + room), 9);
  EXPECT_EQ(c.PutBytes(big.data(), past), 4);
  EXPECT_EQ(other.PutBytes(big.data(), room), room);
  // Unfixed, it grows again.
  c.SetFixed(false);
  // Unfixing also clears the mark of earlier overflows.
  EXPECT_FALSE(c.Overflowed());
  EXPECT_EQ(c.PutBytes(big.data(), past), 4 + past);
}

}  // namespace
