// Growth, shrink and failure rules of KIT_HeapBuf, and the typed view KIT_TypedBuf.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "KIT/KIT_HeapBuf.h"

namespace {

struct GrowCase
{
  int granul;
  int newsize;
  int expectAlloc;
};

class HeapBufGrowth : public ::testing::TestWithParam<GrowCase>
{};

// First allocation from an empty buffer: at least half the size again, at least one
// granule; from 4096 up the block is whole pages less 96 bytes, and the extra is capped.
TEST_P(HeapBufGrowth, FirstAllocationSize)
{
  const GrowCase c = GetParam();
  KIT_HeapBuf hb(c.granul);
  void* p = hb.Resize(c.newsize, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(hb.GetSize(), c.newsize);
  EXPECT_EQ(hb.GetAlloc(), c.expectAlloc);
  EXPECT_GE(hb.GetAlloc(), c.newsize);
}

INSTANTIATE_TEST_SUITE_P(
  Table, HeapBufGrowth,
  ::testing::Values(GrowCase{4096, 8, 4000},  // a first pointer in a list
                    GrowCase{4096, 4000, 8096},  // g = 4096: (4000+4096+96) page-rounded
                    GrowCase{4096, 4001, 8096}, GrowCase{4096, 20000, 24480},  // g = 10000 -> 8192
                    GrowCase{4096, 20 * 1024 * 1024, 24 * 1024 * 1024 - 96},  // g capped at 4 MiB
                    GrowCase{128, 1, 129},  // small granularity: newsize + granul
                    GrowCase{128, 300, 450},  // newsize + newsize/2
                    GrowCase{16, 10, 26}, GrowCase{8192, 8, 8096}));  // large granularity rounds to pages

TEST(HeapBuf, StartsEmptyAndNegativeIsZero)
{
  KIT_HeapBuf hb;
  EXPECT_EQ(hb.Get(), nullptr);
  EXPECT_EQ(hb.GetSize(), 0);
  EXPECT_EQ(hb.GetAlloc(), 0);
  EXPECT_EQ(hb.GetGranul(), 4096);
  EXPECT_EQ(hb.Resize(-5, true), nullptr);
  EXPECT_EQ(hb.GetSize(), 0);
  ASSERT_NE(hb.Resize(10, false), nullptr);
  EXPECT_EQ(hb.Resize(-1, false), nullptr);
  EXPECT_EQ(hb.GetSize(), 0);
  EXPECT_EQ(hb.GetAlloc(), 4000);  // resizedown false never gives memory back
}

TEST(HeapBuf, GrowthKeepsContents)
{
  KIT_HeapBuf hb(16);
  unsigned char* p = (unsigned char*)hb.Resize(10, false);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) p[i] = (unsigned char)(i + 1);
  int reallocs = 0;
  int lastAlloc = hb.GetAlloc();
  for (int n = 11; n < 100000; n += 37)
  {
    p = (unsigned char*)hb.Resize(n, false);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(hb.GetSize(), n);
    if (hb.GetAlloc() != lastAlloc) ++reallocs;
    lastAlloc = hb.GetAlloc();
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], i + 1);
  // Geometric growth: a few dozen reallocations for ~2700 steps up to 100 KB.
  EXPECT_LT(reallocs, 40);
}

TEST(HeapBuf, SameSizeAndWithinAllocationOnlySetSize)
{
  KIT_HeapBuf hb(128);
  void* p = hb.Resize(100, false);
  ASSERT_NE(p, nullptr);
  const int alloc = hb.GetAlloc();
  EXPECT_EQ(hb.Resize(100, true), p);
  EXPECT_EQ(hb.Resize(alloc, true), p);  // grow within the allocation
  EXPECT_EQ(hb.GetAlloc(), alloc);
  EXPECT_EQ(hb.Resize(1, false), p);  // shrink without resizedown keeps everything
  EXPECT_EQ(hb.GetAlloc(), alloc);
  EXPECT_EQ(hb.GetSize(), 1);
}

TEST(HeapBuf, ShrinkToZero)
{
  KIT_HeapBuf keep;
  ASSERT_NE(keep.Resize(100, false), nullptr);
  EXPECT_EQ(keep.Resize(0, false), nullptr);  // only the size
  EXPECT_EQ(keep.GetSize(), 0);
  EXPECT_EQ(keep.GetAlloc(), 4000);
  EXPECT_EQ(keep.Get(), nullptr);

  KIT_HeapBuf drop;
  ASSERT_NE(drop.Resize(100, false), nullptr);
  EXPECT_EQ(drop.Resize(0, true), nullptr);  // frees the storage
  EXPECT_EQ(drop.GetSize(), 0);
  EXPECT_EQ(drop.GetAlloc(), 0);
  // It can grow again afterwards.
  ASSERT_NE(drop.Resize(5, true), nullptr);
  EXPECT_EQ(drop.GetAlloc(), 4000);
}

struct ShrinkCase
{
  int granul;
  int from;
  int to;
  bool reallocates;
};

class HeapBufShrink : public ::testing::TestWithParam<ShrinkCase>
{};

// With resizedown a shrink reallocates only below min(alloc - 4 granules, alloc / 2).
TEST_P(HeapBufShrink, Threshold)
{
  const ShrinkCase c = GetParam();
  KIT_HeapBuf hb(c.granul);
  char* p = (char*)hb.Resize(c.from, false);
  ASSERT_NE(p, nullptr);
  memset(p, 'x', (size_t)c.from);
  const int alloc = hb.GetAlloc();
  char* q = (char*)hb.Resize(c.to, true);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(hb.GetSize(), c.to);
  if (c.reallocates)
    EXPECT_LT(hb.GetAlloc(), alloc);
  else
    EXPECT_EQ(hb.GetAlloc(), alloc);
  for (int i = 0; i < c.to; ++i) ASSERT_EQ(q[i], 'x');
}

// granul 128, from 1000: alloc 1500, threshold min(988, 750) = 750.
// granul 4096, from 100000: alloc 147360 (g 49152), threshold min(130976, 73680) = 73680.
// granul 4096, from 8: alloc 4000, threshold min(-12384, 2000) -> 1.
INSTANTIATE_TEST_SUITE_P(Table, HeapBufShrink,
                         ::testing::Values(ShrinkCase{128, 1000, 750, false}, ShrinkCase{128, 1000, 749, true},
                                           ShrinkCase{128, 1000, 10, true}, ShrinkCase{4096, 100000, 73680, false},
                                           ShrinkCase{4096, 100000, 73679, true}, ShrinkCase{4096, 8, 1, false},
                                           ShrinkCase{4096, 4000, 3, false}));

// A request whose allocation cannot be represented fails and keeps what was held.
TEST(HeapBuf, OversizedRequestFailsWithoutLoss)
{
  for (int granul : {128, 4096})
  {
    KIT_HeapBuf hb(granul);
    char* p = (char*)hb.Resize(10, false);
    ASSERT_NE(p, nullptr);
    memcpy(p, "123456789", 10);
    EXPECT_EQ(hb.Resize(INT_MAX, false), p);
    EXPECT_EQ(hb.GetSize(), 10);
    EXPECT_STREQ((char*)hb.Get(), "123456789");

    KIT_HeapBuf empty(granul);
    EXPECT_EQ(empty.Resize(INT_MAX - 10, false), nullptr);
    EXPECT_EQ(empty.GetSize(), 0);
  }
}

TEST(HeapBuf, CopiesAreDeepAndMovesTakeOver)
{
  KIT_HeapBuf a(128);
  memcpy(a.Resize(6, false), "hello", 6);
  KIT_HeapBuf b(a);
  ASSERT_EQ(b.GetSize(), 6);
  EXPECT_NE(b.Get(), a.Get());
  EXPECT_STREQ((char*)b.Get(), "hello");
  EXPECT_EQ(b.GetGranul(), 128);
  ((char*)a.Get())[0] = 'j';
  EXPECT_STREQ((char*)b.Get(), "hello");

  KIT_HeapBuf c;
  c = a;
  EXPECT_STREQ((char*)c.Get(), "jello");

  void* storage = a.Get();
  KIT_HeapBuf d(std::move(a));
  EXPECT_EQ(d.Get(), storage);
  EXPECT_EQ(a.GetSize(), 0);  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(a.Get(), nullptr);
}

TEST(TypedBuf, CountsInElements)
{
  KIT_TypedBuf<double> tb;
  EXPECT_EQ(tb.Get(), nullptr);
  EXPECT_EQ(tb.GetSize(), 0);
  double* p = tb.Resize(10, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tb.GetSize(), 10);
  for (int i = 0; i < 10; ++i) p[i] = i * 0.5;
  p = tb.Resize(1000, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[9], 4.5);
  EXPECT_EQ(tb.Resize(0, false), nullptr);
  EXPECT_EQ(tb.Get(), nullptr);
  EXPECT_EQ(tb.GetSize(), 0);
}

TEST(TypedBuf, OversizedCountFailsWithoutLoss)
{
  KIT_TypedBuf<double> tb;
  double* p = tb.Resize(3, false);
  ASSERT_NE(p, nullptr);
  p[2] = 7.0;
  EXPECT_EQ(tb.Resize(INT_MAX / 4, false), p);  // byte size overflows an int
  EXPECT_EQ(tb.GetSize(), 3);
  EXPECT_EQ(tb.Get()[2], 7.0);
}

TEST(TypedBuf, AddCopiesEvenFromItself)
{
  KIT_TypedBuf<int> tb(16);
  ASSERT_NE(tb.Add(41), nullptr);
  for (int i = 0; i < 200; ++i)
  {
    // The element added is read from the buffer that may move while it grows.
    int* added = tb.Add(tb.Get()[tb.GetSize() - 1] + 1);
    ASSERT_NE(added, nullptr);
  }
  ASSERT_EQ(tb.GetSize(), 201);
  for (int i = 0; i < 201; ++i) ASSERT_EQ(tb.Get()[i], 41 + i);
}

}  // namespace
