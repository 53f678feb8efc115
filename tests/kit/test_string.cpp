// KIT_String: setting, appending, inserting, formatting and self-referencing edits.
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "KIT/KIT_String.h"

namespace {

TEST(String, FreshStringIsEmptyNeverNull)
{
  KIT_String s;
  ASSERT_NE(s.Get(), nullptr);
  EXPECT_STREQ(s.Get(), "");
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_EQ(s.GetBufferSize(), 0);
  // The shared empty text is reset on every call even if a caller wrote into it.
  s.Get()[0] = 'x';
  EXPECT_STREQ(s.Get(), "");
}

TEST(String, SetNullOrEmptyLeavesOneByteStorage)
{
  KIT_String a, b;
  a.Set(nullptr);
  b.Set("");
  for (KIT_String* s : {&a, &b})
  {
    EXPECT_EQ(s->GetBufferSize(), 1);
    EXPECT_STREQ(s->Get(), "");
  }
  // The text now lives in each string's own storage.
  EXPECT_NE(a.Get(), b.Get());

  KIT_String c("hello");
  c.Set(nullptr);
  EXPECT_STREQ(c.Get(), "");
  EXPECT_EQ(c.GetBufferSize(), 1);
}

struct SetCase
{
  const char* text;  // may hold a NUL inside textLen bytes
  int textLen;
  int maxlen;
  const char* expect;
};

class StringSet : public ::testing::TestWithParam<SetCase>
{};

TEST_P(StringSet, TakesAtMostMaxlenStoppingAtNul)
{
  const SetCase c = GetParam();
  std::string src(c.text, (size_t)c.textLen);
  KIT_String s("previous text that is longer");
  s.Set(src.c_str(), c.maxlen);
  EXPECT_STREQ(s.Get(), c.expect);
  EXPECT_EQ(s.GetBufferSize(), (int)strlen(c.expect) + 1);

  KIT_String a("pre-");
  a.Append(src.c_str(), c.maxlen);
  EXPECT_EQ(std::string(a.Get()), std::string("pre-") + c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, StringSet,
                         ::testing::Values(SetCase{"abcdef", 6, 3, "abc"}, SetCase{"ab\0def", 6, 4, "ab"},
                                           SetCase{"abcdef", 6, 0, "abcdef"}, SetCase{"abcdef", 6, -2, "abcdef"},
                                           SetCase{"abcdef", 6, 100, "abcdef"}, SetCase{"abcdef", 6, 6, "abcdef"},
                                           SetCase{"a", 1, 1, "a"}));

TEST(String, AppendOfEmptyText)
{
  KIT_String s("abc");
  const int size = s.GetBufferSize();
  s.Append("");
  s.Append(nullptr);
  EXPECT_STREQ(s.Get(), "abc");
  EXPECT_EQ(s.GetBufferSize(), size);

  KIT_String fresh;
  fresh.Append("");
  EXPECT_STREQ(fresh.Get(), "");
  EXPECT_EQ(fresh.GetBufferSize(), 1);
}

struct StringInsertCase
{
  const char* start;
  const char* piece;
  int position;
  const char* expect;
};

class StringInsert : public ::testing::TestWithParam<StringInsertCase>
{};

TEST_P(StringInsert, ClampsPosition)
{
  const StringInsertCase c = GetParam();
  KIT_String s(c.start);
  s.Insert(c.piece, c.position);
  EXPECT_STREQ(s.Get(), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
  Table, StringInsert,
  ::testing::Values(StringInsertCase{"hello", "XY", 2, "heXYllo"}, StringInsertCase{"hello", "XY", 0, "XYhello"},
                    StringInsertCase{"hello", "XY", 5, "helloXY"},
                    StringInsertCase{"hello", "XY", 99, "helloXY"},  // beyond the end appends
                    StringInsertCase{"hello", "XY", -3, "XYhello"},  // negative inserts at the front
                    StringInsertCase{"hello", "", 2, "hello"}, StringInsertCase{"", "XY", 4, "XY"}));

TEST(String, InsertNullChangesNothing)
{
  KIT_String s("abc");
  s.Insert(nullptr, 1);
  EXPECT_STREQ(s.Get(), "abc");
  KIT_String fresh;
  fresh.Insert("", 0);
  EXPECT_EQ(fresh.GetBufferSize(), 0);
}

// Appending the string to itself while the storage has to move copies the right bytes.
TEST(String, SelfAppendWhileGrowing)
{
  std::string model(100, ' ');
  for (int i = 0; i < 100; ++i) model[(size_t)i] = (char)('a' + i % 26);
  KIT_String s(model.c_str());
  for (int round = 0; round < 8; ++round)
  {
    s.Append(s.Get());
    model += model;
    ASSERT_EQ(s.GetLength(), (int)model.size());
    ASSERT_EQ(std::string(s.Get()), model) << "round " << round;
  }
  // A piece from the middle with a length limit.
  s.Set("0123456789");
  model = "0123456789";
  for (int round = 0; round < 30; ++round)
  {
    s.Append(s.Get() + 3, 4);
    model += model.substr(3, 4);
    ASSERT_EQ(std::string(s.Get()), model);
  }
}

struct SelfInsertCase
{
  const char* start;
  int pieceOffset;
  int position;
  const char* expect;
};

class StringSelfInsert : public ::testing::TestWithParam<SelfInsertCase>
{};

// Inserting a piece of the string's own text, including pieces that sit behind the
// insertion point and therefore move while the tail is shifted.
TEST_P(StringSelfInsert, CopiesTheOriginalPiece)
{
  const SelfInsertCase c = GetParam();
  KIT_String s(c.start);
  s.Insert(s.Get() + c.pieceOffset, c.position);
  EXPECT_STREQ(s.Get(), c.expect);
}

INSTANTIATE_TEST_SUITE_P(Table, StringSelfInsert,
                         ::testing::Values(SelfInsertCase{"abcdef", 0, 0, "abcdefabcdef"},
                                           SelfInsertCase{"abcdef", 2, 0, "cdefabcdef"},  // piece behind the point
                                           SelfInsertCase{"abcdef", 1, 3, "abcbcdefdef"},  // piece across the point
                                           SelfInsertCase{"abcdef", 0, 3, "abcabcdefdef"},
                                           SelfInsertCase{"abcdef", 4, 6, "abcdefef"},  // at the end: appends
                                           SelfInsertCase{"abcdef", 5, 2, "abfcdef"}));

TEST(String, SelfInsertInLongStringThatMoves)
{
  std::string model(200, 'x');
  for (size_t i = 0; i < model.size(); ++i) model[i] = (char)('A' + i % 50);
  KIT_String s(model.c_str());
  for (int round = 0; round < 6; ++round)
  {
    const int pos = s.GetLength() / 3;
    const int from = s.GetLength() / 2;
    s.Insert(s.Get() + from, pos);
    model.insert((size_t)pos, model.substr((size_t)from));
    ASSERT_EQ(std::string(s.Get()), model) << "round " << round;
  }
}

TEST(String, SetFromOwnTail)
{
  KIT_String s("hello world");
  s.Set(s.Get() + 6);
  EXPECT_STREQ(s.Get(), "world");
  EXPECT_EQ(s.GetBufferSize(), 6);
}

struct FormatCase
{
  const char* start;  // nullptr: a fresh string
  bool append;
  int maxlen;
  const char* arg;
  const char* expect;
};

class StringFormat : public ::testing::TestWithParam<FormatCase>
{};

// Formatting that would overflow is cut at maxlen characters and stays terminated.
TEST_P(StringFormat, CutsAndTerminates)
{
  const FormatCase c = GetParam();
  KIT_String s;
  if (c.start) s.Set(c.start);
  if (c.append)
    s.AppendFormatted(c.maxlen, "%s", c.arg);
  else
    s.SetFormatted(c.maxlen, "%s", c.arg);
  EXPECT_STREQ(s.Get(), c.expect);
  EXPECT_EQ(s.GetLength(), (int)strlen(c.expect));
  EXPECT_EQ(s.GetBufferSize(), (int)strlen(c.expect) + 1);
}

INSTANTIATE_TEST_SUITE_P(
  Table, StringFormat,
  ::testing::Values(FormatCase{nullptr, false, 5, "1234567", "12345"}, FormatCase{"old", false, 10, "abc", "abc"},
                    FormatCase{"old text", false, 0, "abc", ""}, FormatCase{"old", false, 3, "abc", "abc"},
                    FormatCase{"ab", true, 3, "xyz123", "abxyz"}, FormatCase{"ab", true, 10, "xyz", "abxyz"},
                    FormatCase{nullptr, true, 4, "xyz123", "xyz1"}, FormatCase{"ab", true, 0, "xyz", "ab"},
                    FormatCase{"ab", true, -5, "xyz", "ab"}, FormatCase{"old", false, -1, "abc", ""}));

TEST(String, SetFormattedNumbers)
{
  KIT_String s;
  s.SetFormatted(5, "%d", 1234567);
  EXPECT_STREQ(s.Get(), "12345");
  EXPECT_EQ(s.GetBufferSize(), 6);
  s.AppendFormatted(64, " %.2f|%i|%s", 0.125, -7, "end");
  EXPECT_STREQ(s.Get(), "12345 0.12|-7|end");
}

TEST(String, ManyFormattedAppends)
{
  KIT_String s;
  std::string model;
  char tmp[64];
  for (int i = 0; i < 2000; ++i)
  {
    s.AppendFormatted(16, "%d,", i * 7919);
    snprintf(tmp, sizeof(tmp), "%d,", i * 7919);
    model += tmp;
  }
  EXPECT_EQ(std::string(s.Get()), model);
}

TEST(String, CopyAndAssign)
{
  KIT_String empty;
  KIT_String copyOfEmpty(empty);
  EXPECT_EQ(copyOfEmpty.GetBufferSize(), 1);  // one-byte storage with a NUL
  EXPECT_STREQ(copyOfEmpty.Get(), "");

  KIT_String a("some text");
  KIT_String b(a);
  EXPECT_STREQ(b.Get(), "some text");
  EXPECT_NE(b.Get(), a.Get());
  a.Append("!");
  EXPECT_STREQ(b.Get(), "some text");

  KIT_String c("x");
  c = a;
  EXPECT_STREQ(c.Get(), "some text!");
  const KIT_String& same = c;
  c = same;  // self-assignment keeps the text
  EXPECT_STREQ(c.Get(), "some text!");
}

TEST(String, DoSetDirect)
{
  KIT_String s("abcdef");
  s.__doSet(2, "XY", 2, 0);  // write and end the text behind the piece
  EXPECT_STREQ(s.Get(), "abXY");
  s.__doSet(1, "Q", 1, 3);  // keep the three bytes that followed offs
  EXPECT_STREQ(s.Get(), "aQbXY");
  s.__doSet(3, "ignored", 0, 0);  // nothing to write
  EXPECT_STREQ(s.Get(), "aQbXY");
  s.__doSet(-1, "Z", 1, 0);
  EXPECT_STREQ(s.Get(), "aQbXY");
  s.__doSet(0, nullptr, 0, 0);
  EXPECT_STREQ(s.Get(), "");
  EXPECT_EQ(s.GetBufferSize(), 1);
  // An edit that cannot be held leaves the old text.
  s.Set("keep");
  s.__doSet(INT_MAX - 2, "x", 1, 1);
  EXPECT_STREQ(s.Get(), "keep");
}

TEST(String, EditsNeverShrinkStorage)
{
  KIT_String s;
  std::string big(5000, 'q');
  s.Set(big.c_str());
  const char* p = s.Get();
  s.Set("tiny");
  EXPECT_EQ(s.Get(), p);  // same storage, only the used size changed
  s.Append(big.c_str(), 4000);
  EXPECT_EQ(s.Get(), p);
  EXPECT_EQ(s.GetLength(), 4004);
}

}  // namespace
