// Base64 of preset blobs against the test vectors of RFC 4648 (section 10), the alphabet's
// last two characters, and text the decoder must refuse.
#include <gtest/gtest.h>

#include <string>

#include "IDeck/IDeckBase64.h"

namespace {

std::string Encode(const std::string& bytes)
{
  KIT_String out;
  ideck::EncodeBase64((const uint8_t*)bytes.data(), (int)bytes.size(), out);
  return out.Get();
}

bool Decode(const char* text, std::string& bytes)
{
  ideck::IByteChunk chunk;
  const bool ok = ideck::DecodeBase64(text, chunk);
  bytes.assign((const char*)chunk.GetData(), (size_t)chunk.Size());
  return ok;
}

TEST(Base64, KnownVectorsBothWays)
{
  const struct
  {
    std::string bytes;
    const char* text;
  } cases[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {std::string("\xFB\xFF\xBF", 3), "+/+/"},  // the last two characters of the alphabet
    {std::string("\0\0\0\0", 4), "AAAAAA=="},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
    std::string back;
    EXPECT_TRUE(Decode(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
}

TEST(Base64, PaddingIsOptionalAndOtherCharactersAreRefused)
{
  std::string bytes;
  EXPECT_TRUE(Decode("Zm9vYg", bytes));
  EXPECT_EQ(bytes, "foob");
  EXPECT_TRUE(Decode("Zm8", bytes));
  EXPECT_EQ(bytes, "fo");
  for (const char* bad : {"Zm9v Yg==", "Zm9v\nYg==", "Zm9-", "Zm9_", "!!!!"}) EXPECT_FALSE(Decode(bad, bytes)) << bad;
}

}  // namespace
