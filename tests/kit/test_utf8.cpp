// Text as it is shown (KIT_Utf8Shown), its characters as offsets into the bytes, and cuts
// that split no character (KIT_Utf8CutLength): tables of valid UTF-8, Latin-1 bytes, stray
// and overlong forms, surrogates, sequences cut short, and the NUL that ends a text.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KIT/KIT_Utf8.h"

namespace {

// Each byte that is not UTF-8 is its Latin-1 character: a byte b of 0x80 to 0xFF written as
// UTF-8 is (0xC0 | b >> 6, 0x80 | b & 0x3F). The cases below spell them out.
TEST(Utf8Shown, BytesThatAreNotUtf8ShowAsTheirLatin1Characters)
{
  struct Case
  {
    const char* text;
    const char* shown;  // null: the text itself, not copied
  };
  const Case cases[] = {
    {"", nullptr},
    {"Plain Saw", nullptr},
    {"Caf\xc3\xa9 Nights!", nullptr},  // valid two-byte form
    {"\xe2\x82\xac 5", nullptr},  // three bytes
    {"\xf0\x9f\x8e\xb9 keys", nullptr},  // four bytes
    {"\xf4\x8f\xbf\xbf", nullptr},  // U+10FFFF, the last code point
    {"Caf\xe9 Nights!", "Caf\xc3\xa9 Nights!"},  // a Latin-1 name
    {"\xff\xfeLead", "\xc3\xbf\xc3\xbeLead"},  // a name starting with ff fe
    {"\x80", "\xc2\x80"},  // a lone continuation byte
    {"a\xbf\xbf-", "a\xc2\xbf\xc2\xbf-"},  // continuation bytes without a lead
    {"\xc0\xaf", "\xc3\x80\xc2\xaf"},  // overlong "/"
    {"\xe0\x80\xaf", "\xc3\xa0\xc2\x80\xc2\xaf"},  // overlong in three bytes
    {"\xf0\x80\x80\xaf", "\xc3\xb0\xc2\x80\xc2\x80\xc2\xaf"},  // overlong in four bytes
    {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate, U+D800
    {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},  // past U+10FFFF
    {"\xf8\x88\x80\x80\x80", "\xc3\xb8\xc2\x88\xc2\x80\xc2\x80\xc2\x80"},  // a five-byte form
    {"ok\xe2\x82", "ok\xc3\xa2\xc2\x82"},  // cut short at the end
    {"\xf0\x9f\x8e", "\xc3\xb0\xc2\x9f\xc2\x8e"},  // four bytes cut to three
    {"\xc3", "\xc3\x83"},  // a lead alone at the end
    {"\xe2(x", "\xc3\xa2(x"},  // a lead followed by ASCII: the ASCII stays
    {"\xe9\xc3\xa9", "\xc3\xa9\xc3\xa9"},  // a valid form right after a bad byte is kept
    {"x\xe9y\xe9", "x\xc3\xa9y\xc3\xa9"},  // bad bytes among good ones, to the end
  };
  for (const Case& c : cases)
  {
    std::string scratch;
    const char* shown = KIT_Utf8Shown(c.text, scratch);
    if (!c.shown)
      EXPECT_EQ(shown, c.text) << "valid text is answered as it is: " << c.text;
    else
      EXPECT_STREQ(shown, c.shown) << c.text;
    EXPECT_EQ(KIT_Utf8Shown(std::string(c.text)), std::string(c.shown ? c.shown : c.text)) << c.text;
    // The shown form is UTF-8 and shows as itself.
    std::string again;
    const std::string copy = shown;
    EXPECT_EQ(KIT_Utf8Shown(copy.c_str(), again), copy.c_str()) << c.text;
  }
}

TEST(Utf8Shown, TheTextEndsAtItsFirstNulAndNullIsEmpty)
{
  std::string scratch;
  EXPECT_STREQ(KIT_Utf8Shown(nullptr, scratch), "");
  EXPECT_STREQ(KIT_Utf8Shown("a\xe9\0b\xe9", scratch), "a\xc3\xa9");
  EXPECT_EQ(KIT_Utf8Shown(std::string("a\xe9\0b\xe9", 5)), "a\xc3\xa9");
  EXPECT_EQ(KIT_Utf8Shown(std::string("ok\0\xe9", 4)), "ok");
}

// Any bytes at all: the shown form is UTF-8 (it shows as itself), at most twice as long, and
// keeps every byte below 0x80 in its place among the others.
TEST(Utf8Shown, AnyBytesShowAsUtf8)
{
  std::mt19937 random(53);
  for (int round = 0; round < 2000; ++round)
  {
    std::string bytes(random() % 24, ' ');
    for (char& c : bytes) c = (char)(1 + random() % 255);
    const std::string shown = KIT_Utf8Shown(bytes);
    std::string again;
    ASSERT_EQ(KIT_Utf8Shown(shown.c_str(), again), shown.c_str()) << round;
    ASSERT_LE(shown.size(), 2 * bytes.size()) << round;
    std::string ascii, shownAscii;
    for (char c : bytes)
      if ((unsigned char)c < 0x80) ascii += c;
    for (char c : shown)
      if ((unsigned char)c < 0x80) shownAscii += c;
    ASSERT_EQ(shownAscii, ascii) << round;
  }
}

// Where the shown characters start in the bytes: each valid sequence is one, each byte that
// is not UTF-8 another (a stray continuation byte too, which a caret must not skip).
TEST(Utf8Shown, CharactersAsOffsetsIntoTheBytes)
{
  struct Case
  {
    const char* text;
    std::vector<size_t> starts;  // of every character, then the end
  };
  const Case cases[] = {
    {"abc", {0, 1, 2, 3}},
    {"Caf\xe9 b", {0, 1, 2, 3, 4, 5, 6}},
    {"x\xb0\xc3\xa9\xff", {0, 1, 2, 4, 5}},  // a stray continuation byte, é, a Latin-1 byte
    {"\xa9\xa9", {0, 1, 2}},
    {"\xe2\x82\xac\x82", {0, 3, 4}},  // € and a continuation byte beyond its sequence
    {"\xf0\x9f\x8e\xb9!", {0, 4, 5}},
    {"\xe2\x82x", {0, 1, 2, 3}},  // a sequence cut short is a byte each
    {"\xc0\xaf", {0, 1, 2}},  // an overlong form too
    {"", {0}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const size_t n = strlen(c.text);
    const size_t chars = c.starts.size() - 1;
    for (size_t i = 0; i < chars; ++i)
    {
      EXPECT_EQ(KIT_Utf8ShownCharLength(c.text, n, c.starts[i]), c.starts[i + 1] - c.starts[i]);
      EXPECT_EQ(KIT_Utf8ShownByteOffset(c.text, n, i), c.starts[i]);
      for (size_t at = c.starts[i]; at < c.starts[i + 1]; ++at)
      {
        EXPECT_EQ(KIT_Utf8ShownCharStart(c.text, n, at), c.starts[i]) << "byte " << at;
        EXPECT_EQ(KIT_Utf8ShownCharCount(c.text, n, at), at == c.starts[i] ? i : i + 1) << "byte " << at;
      }
    }
    EXPECT_EQ(KIT_Utf8ShownByteOffset(c.text, n, chars), n);
    EXPECT_EQ(KIT_Utf8ShownByteOffset(c.text, n, chars + 5), n);
    EXPECT_EQ(KIT_Utf8ShownCharCount(c.text, n, n + 5), chars);
    EXPECT_EQ(KIT_Utf8ShownCharStart(c.text, n, n), n);
    EXPECT_EQ(KIT_Utf8ShownCharLength(c.text, n, n), 0u);
    // As many characters as the shown text has.
    size_t shownChars = 0;
    for (char b : KIT_Utf8Shown(std::string(c.text))) shownChars += ((unsigned char)b & 0xC0) != 0x80;
    EXPECT_EQ(shownChars, chars);
  }
}

TEST(Utf8Cut, ACutSplitsNoValidCharacter)
{
  struct Case
  {
    const char* text;
    size_t max;
    size_t want;
  };
  const Case cases[] = {
    {"short", 30, 5},  // no longer than the cut
    {"abcdef", 3, 3},
    {"ab\xc3\xa9", 3, 2},  // inside a two-byte form: before it
    {"ab\xc3\xa9", 4, 4},
    {"a\xe2\x82\xac", 2, 1},  // inside a three-byte form, at either place
    {"a\xe2\x82\xac", 3, 1},
    {"a\xf0\x9f\x8e\xb9", 4, 1},  // inside a four-byte form
    {"ab\xe9\xe9", 3, 3},  // Latin-1 bytes are one character each
    {"ab\x80\x80\x80\x80", 3, 3},  // stray continuation bytes: no form to keep whole
    {"ab\xc3", 2, 2},
    {"\xc3\xa9", 1, 0},
    {"", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KIT_Utf8CutLength(c.text, strlen(c.text), c.max), c.want) << c.text << " cut to " << c.max;
}

}  // namespace
