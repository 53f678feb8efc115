// The default parameter state: SerializeParams, UnserializeParams and CompareState.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "IDeck/IDeckByteChunk.h"
#include "IDeck/IDeckParameter.h"
#include "KIT/KIT_PtrList.h"

using ideck::IByteChunk;
using ideck::IParam;

namespace {

// A list of n parameters; parameter i is an integer over 1 .. 100 with the value i + 1, so
// a missing value (0) reads back as the clamped 1.
class ParamState : public ::testing::Test
{
protected:
  void Make(int n)
  {
    for (int i = 0; i < n; ++i)
    {
      // The list takes the raw pointer; the fixture's destructor deletes it through Empty(true),
      // so a test frees nothing itself.
      IParam* p = new IParam;
      p->InitInt("p", i + 1, 1, 100);
      params.Add(p);
    }
  }
  ~ParamState() override { params.Empty(true); }

  double V(int i) const { return params.Get(i)->Value(); }

  KIT_PtrList<IParam> params;
};

TEST_F(ParamState, SerializeWritesPlainValuesInIndexOrder)
{
  Make(3);
  params.Get(1)->Set(42);
  IByteChunk c;
  c.PutStr("head");
  EXPECT_TRUE(ideck::SerializeParams(params, c));
  // PutStr("head") takes 8 bytes, four more than its characters, and SerializeParams appends
  // behind them without touching what is there.
  ASSERT_EQ(c.Size(), 8 + 3 * 8);
  // Plain values, not normalised ones: 42 on 1 .. 100 would otherwise be stored as 41 / 99.
  const double want[] = {1, 42, 3};
  EXPECT_EQ(memcmp(c.GetData() + 8, want, sizeof(want)), 0);
}

TEST_F(ParamState, SerializeOfNoParametersIsTrue)
{
  IByteChunk c;
  EXPECT_TRUE(ideck::SerializeParams(params, c));
  EXPECT_EQ(c.Size(), 0);
}

TEST_F(ParamState, RoundTripRestoresEveryValue)
{
  Make(46);
  IByteChunk c;
  c.PutVersionHeader();
  for (int i = 0; i < 46; ++i) params.Get(i)->Set(100 - i);
  ideck::SerializeParams(params, c);
  // 50 is outside the stored 100 down to 55, so a parameter that was skipped on reading cannot
  // pass by accident.
  for (int i = 0; i < 46; ++i) params.Get(i)->Set(50);
  EXPECT_EQ(ideck::UnserializeParams(params, c, IByteChunk::kVersionHeaderSize), c.Size());
  for (int i = 0; i < 46; ++i) EXPECT_EQ(V(i), 100 - i) << i;
}

TEST_F(ParamState, ShortChunkSetsTheFirstMissingToZeroAndKeepsTheRest)
{
  Make(46);
  IByteChunk c;
  for (int i = 0; i < 10; ++i)
  {
    const double v = 60 + i;
    c.Put(&v);
  }
  c.PutBytes("\x01\x02\x03", 3);  // part of an eleventh double
  // The ten doubles fill 80 bytes and 3 more follow, so the eleventh read at offset 80 lacks 5
  // bytes and fails.
  EXPECT_EQ(ideck::UnserializeParams(params, c, 0), -1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(V(i), 60 + i) << i;
  EXPECT_EQ(V(10), 1.0);  // Set(0), clamped into 1 .. 100
  // Reading stops at the first missing value; from index 11 on, the values are still those from
  // Make.
  for (int i = 11; i < 46; ++i) EXPECT_EQ(V(i), i + 1) << i;
}

TEST_F(ParamState, NegativeStartReadsNothing)
{
  Make(4);
  IByteChunk c;
  const double v = 9;
  for (int i = 0; i < 4; ++i) c.Put(&v);
  for (int start : {-1, -8, std::numeric_limits<int>::min()})
  {
    SCOPED_TRACE(start);
    // A negative start is refused before the first Set. A start past the end differs: the first
    // parameter is then set to the clamped zero.
    EXPECT_EQ(ideck::UnserializeParams(params, c, start), -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(V(i), i + 1);
  }
  // A start beyond the end finds the first value missing.
  EXPECT_EQ(ideck::UnserializeParams(params, c, c.Size()), -1);
  EXPECT_EQ(V(0), 1.0);
  EXPECT_EQ(V(1), 2.0);
}

TEST_F(ParamState, StoredValuesAreRoundedClampedAndMended)
{
  Make(6);
  // A default of 77 tells the NaN case apart from the 4 that Make gave and from both limits.
  params.Get(3)->InitInt("p", 77, 1, 100);
  const double stored[] = {3.6,
                           1e9,
                           -5,
                           std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  IByteChunk c;
  c.PutBytes(stored, sizeof(stored));
  EXPECT_EQ(ideck::UnserializeParams(params, c, 0), c.Size());
  // 3.6 is rounded to the whole step 4; the finite and infinite values outside the range end at
  // the nearer limit.
  EXPECT_EQ(V(0), 4.0);
  EXPECT_EQ(V(1), 100.0);
  EXPECT_EQ(V(2), 1.0);
  EXPECT_EQ(V(3), 77.0);  // NaN: the default
  EXPECT_EQ(V(4), 100.0);
  EXPECT_EQ(V(5), 1.0);
}

TEST_F(ParamState, NullEntriesKeepTheLayout)
{
  Make(1);
  params.Add(nullptr);
  // Make counts from zero on each call, so the parameter at index 2 has the value 1, like the one
  // at index 0.
  Make(1);
  IByteChunk c;
  EXPECT_TRUE(ideck::SerializeParams(params, c));
  ASSERT_EQ(c.Size(), 24);
  double mid = 5;
  // The null entry's double sits at offset 8; mid starts at 5 so that the zero read must have come
  // from the chunk.
  c.Get(&mid, 8);
  EXPECT_EQ(mid, 0.0);
  params.Get(2)->Set(9);
  EXPECT_EQ(ideck::UnserializeParams(params, c, 0), 24);
  EXPECT_EQ(V(2), 1.0);
  EXPECT_TRUE(ideck::CompareState(params, c.GetData(), 0));
}

TEST_F(ParamState, CompareStateToleratesSinglePrecisionNoise)
{
  Make(2);
  for (int i = 0; i < 2; ++i) params.Get(i)->InitDouble("d", 0.1, -1, 1, 0.0001);

  struct Case
  {
    double second;
    bool same;
  };
  // A difference of 1e-7 passes as noise, while 0.1001 is one whole step of 0.0001 away and counts
  // as a change.
  const Case cases[] = {{0.1, true},
                        {0.1000001, true},
                        {0.1001, false},
                        {-0.1, false},
                        {std::numeric_limits<double>::quiet_NaN(), false},
                        {std::numeric_limits<double>::infinity(), false},
                        {1e300, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.second);
    const double data[] = {0.1, c.second};
    EXPECT_EQ(ideck::CompareState(params, (const uint8_t*)data, 0), c.same);
  }
}

TEST_F(ParamState, CompareStateCountsStartInDoublesAndReadsUnalignedData)
{
  Make(3);
  // The one spare byte in front puts the doubles at an odd address, so they have to be copied out
  // rather than read through a double pointer.
  std::vector<uint8_t> raw(1 + 5 * sizeof(double));
  const double values[] = {-7, -7, 1, 2, 3};
  memcpy(raw.data() + 1, values, sizeof(values));
  EXPECT_TRUE(ideck::CompareState(params, raw.data() + 1, 2));
  // Starting at 1 compares -7, 1, 2 with the parameters' 1, 2, 3, which fails at the first.
  EXPECT_FALSE(ideck::CompareState(params, raw.data() + 1, 1));
  EXPECT_FALSE(ideck::CompareState(params, raw.data() + 1, -1));
  EXPECT_FALSE(ideck::CompareState(params, nullptr, 0));
}

TEST(ParamStateEmpty, CompareStateWithoutParametersIsTrue)
{
  KIT_PtrList<IParam> none;
  // With no parameters nothing is read, so null data is acceptable here although it fails for a
  // list with entries.
  EXPECT_TRUE(ideck::CompareState(none, nullptr, 0));
  IByteChunk c;
  EXPECT_EQ(ideck::UnserializeParams(none, c, 0), 0);
  // The negative start is refused even when there is nothing to read.
  EXPECT_EQ(ideck::UnserializeParams(none, c, -1), -1);
}

}  // namespace
